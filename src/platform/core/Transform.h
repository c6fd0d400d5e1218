#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class Space { Self, World };

// Position, rotation and scale of an object relative to its parent. The world matrix is kept
// from one use to the next and worked out again only after this transform or one above it
// changed, so a still object costs nothing however often it is asked.
//
// Euler angles are in degrees and follow one fixed order: a turn about z, then about x, then
// about y. A turn by t about the vertical axis takes local +z to world (sin t, 0, cos t).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    // Writing the value already held changes nothing.
    void setLocalPosition(const glm::vec3& position);
    void setLocalRotation(const glm::quat& rotation);
    void setLocalScale(const glm::vec3& scale);

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);

    // Degrees, each in [0, 360).
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    // The turn about the vertical alone: eulerAngles().y, without working out the other two.
    float yaw() const { return yawOf(rotation()); }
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
    const glm::mat4& localToWorld() const {
        if (dirty_) refresh();
        return world_;
    }
    // A number that is new each time the world matrix is worked out again: equal stamps mean
    // the object has not moved (nor turned, nor been scaled, nor moved with a parent) between.
    std::uint64_t worldStamp() const {
        if (dirty_) refresh();
        return stamp_;
    }
    // Whether the world matrix is still the one that had this stamp; works nothing out.
    bool unchangedSince(std::uint64_t stamp) const { return !dirty_ && stamp_ == stamp; }

    // The same for the height row of the world matrix alone (a local point's world y): it is
    // kept through turns about the vertical, of this object or of any above it, so the heights
    // a tall tower's parts reach stay known while the tower turns.
    std::uint64_t heightStamp() const {
        if (heightChanged_) refresh();
        return heightStamp_;
    }
    bool heightUnchangedSince(std::uint64_t stamp) const { return !heightChanged_ && heightStamp_ == stamp; }

    // A watched transform counts its changes of height in one shared number, so a reader of
    // many watched transforms can tell at a glance that none of them went up or down. Each
    // reader watches on a channel of its own (0: contacts, 1: the ball's shadow), so the moves
    // of what one watches do not tell the other to look again.
    static constexpr int kHeightWatchChannels = 2;
    void setHeightWatched(bool watched, int channel = 0) {
        const auto bit = static_cast<std::uint8_t>(1u << channel);
        heightWatched_ = watched ? static_cast<std::uint8_t>(heightWatched_ | bit)
                                 : static_cast<std::uint8_t>(heightWatched_ & ~bit);
    }
    static std::uint64_t watchedHeightChanges(int channel = 0);

    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);
    static float yawOf(const glm::quat& q);

private:
    friend class GameObject;
    friend class Engine;
    // Marks the world matrix of this transform and of everything below it as out of date, and
    // with height set its height row too. Whatever is out of date here is out of date below.
    void changed(bool height);
    void refresh() const;
    // Leaves the parent's list of refreshed children, before the object leaves the parent.
    void unlist();
    // The children among these leave the list, as they are freed.
    void forgetChildren(const std::unordered_set<const GameObject*>& gone);

    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable std::uint64_t stamp_ = 0;
    mutable std::uint64_t heightStamp_ = 0;
    mutable bool dirty_ = true;
    mutable bool heightChanged_ = true;
    std::uint8_t heightWatched_ = 0;  // a bit per channel
    // The children whose world matrix was worked out since this one last changed; every other
    // child is out of date already. A turn marks these alone, so turning a tower of thousands of
    // rings costs the few rings some reader looked at since the last turn.
    mutable std::vector<Transform*> refreshed_;
    mutable bool listed_ = false;  // in the parent's refreshed_
};

// Brings an angle in degrees into [0, 360).
float wrapDegrees(float degrees);

}  // namespace engine
