#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace engine {

class Engine;
class GameObject;
class Canvas;
class RectTransform;
class Image;
class Button;
class ScrollView;
class TextLabel;

// An object's UI components (the first of each kind, as getComponent finds it), noted as they
// are attached: the UI is laid out from them every frame, without a search of each object.
struct UiParts {
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    ScrollView* scrollView = nullptr;
    TextLabel* label = nullptr;
};

// An object's tag. Setting it tells the engine, which keeps its objects indexed by tag, so a
// search by tag costs the objects that carry it, not the whole scene.
class Tag {
public:
    explicit Tag(GameObject& owner) : owner_(owner) {}
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;
    Tag& operator=(std::string_view value);

    const std::string& str() const { return value_; }
    operator std::string_view() const { return value_; }
    bool empty() const { return value_.empty(); }
    friend bool operator==(const Tag& t, std::string_view s) { return t.value_ == s; }

private:
    GameObject& owner_;
    std::string value_;
};

// A node of the scene: name, tag, active flag, parent and children, a transform and the
// components it owns. Made by the engine (createObject, instantiate), never directly.
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    Tag tag{*this};
    Transform transform{*this};
    // Above 0: all that this object and its children draw stays within this many world units of
    // the object's origin, so a renderer may leave the whole tree out once that sphere is off
    // screen without looking at its parts.
    float drawReach = 0.0f;
    // Set: the children that have a drawReach come one after another in the list of children,
    // all with the same reach, stand on this object's up axis (local x and z within a few
    // hundredths of 0) and climb it in list order. A renderer may then find the few of a tall
    // stack its view reaches by a search, without looking at the others; children before and
    // after that run are looked at as usual.
    bool stackedChildren = false;

    Engine& engine() const { return engine_; }
    // Counts the objects an engine made, from 1: the same in every run that makes the same objects.
    std::uint64_t serial() const { return serial_; }
    std::weak_ptr<GameObject> weak() { return weak_from_this(); }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and under active parents; kept up to date as flags and parents change.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // With worldPositionStays the object keeps its world position and rotation.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // A direct child by name, or a path of names separated by '/'.
    GameObject* find(std::string_view path) const;
    bool isChildOf(const GameObject& ancestor) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    template <class T>
    T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) return t;
        for (GameObject* child : children_)
            if (T* t = child->getComponentInChildren<T>()) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Destruction was asked for; the object goes at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }
    bool persistent() const { return persistent_; }
    const UiParts& ui() const { return ui_; }
    // A Canvas is among its components (the engine keeps these objects listed).
    bool holdsCanvas() const { return ui_.canvas != nullptr; }

private:
    friend class Engine;
    void attach(std::unique_ptr<Component> component);
    void refreshActive();
    // Brings the hierarchy flags up to date and, if this object just became active, tells the
    // engine (its components are made or enabled).
    void updateActive();

    Engine& engine_;
    std::uint64_t serial_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    UiParts ui_;
};

}  // namespace engine
