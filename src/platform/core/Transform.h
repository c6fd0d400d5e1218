#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class Space { Self, World };

// Position, rotation and scale of an object relative to its parent. World values are derived
// from the parent chain on demand; hierarchies in the game are shallow.
//
// Euler angles are in degrees and follow one fixed order: a turn about z, then about x, then
// about y. A turn by t about the vertical axis takes local +z to world (sin t, 0, cos t).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);

    // Degrees, each in [0, 360).
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    // Turns by Euler angles in degrees, about the object's own axes or the world's.
    void rotate(const glm::vec3& degrees, Space space = Space::Self);
    void translate(const glm::vec3& worldDelta);
    // Turns the object so that its forward axis (+z) points at the target.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    glm::vec3 forward() const;
    glm::vec3 up() const;
    glm::vec3 right() const;
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    // The same, remembered per pass: while nothing moves, a pass that asks for many objects
    // under one parent works the parent out once. A new pass number forgets what was remembered.
    const glm::mat4& localToWorldInPass(unsigned long pass) const;
    // Whether that matrix differs from the one of the previous pass that asked for it.
    bool movedInPass() const { return movedInPass_; }

    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);

private:
    GameObject& owner_;
    mutable glm::mat4 passMatrix_{1.0f};
    mutable unsigned long pass_ = 0;
    mutable bool movedInPass_ = true;
    mutable bool passValid_ = false;
    mutable glm::vec3 passPosition_{0.0f};
    mutable glm::quat passRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 passScale_{1.0f};
    mutable const Transform* passParent_ = nullptr;
};

// Brings an angle in degrees into [0, 360).
float wrapDegrees(float degrees);

}  // namespace engine
