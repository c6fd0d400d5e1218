/*
 * Keeps the scene tree consistent: parent and child links, the cached active flags and the tag,
 * with the engine told of each change. Both setActive and setParent store their new state first,
 * then go through updateActive, which recomputes the flags down the tree. Parent and child
 * pointers don't own; components are owned by their object.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace engine {

Tag& Tag::operator=(std::string_view value) {
    if (value_ == value) return *this;
    std::string old = std::move(value_);
    value_ = std::string(value);
    owner_.engine().retagged(owner_, old);
    return *this;
}

GameObject::GameObject(Engine& engine, std::string objectName) : name(std::move(objectName)), engine_(engine) {}

GameObject::~GameObject() = default;

void GameObject::refreshActive() {
    // Reads the parent's cached flag, so a parent must be up to date before its children; the
    // recursion runs top down for that reason.
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (GameObject* child : children_) child->refreshActive();
}

void GameObject::updateActive() {
    const bool was = activeInHierarchy_;
    refreshActive();
    // Called once for the top of the changed subtree, after its descendants' flags are set.
    if (!was && activeInHierarchy_) engine_.objectActivated(*this);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    updateActive();
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    const glm::vec3 worldPos = transform.position();
    const glm::quat worldRot = transform.rotation();
    transform.unlist();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    const GameObject* oldParent = parent_;
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    // A move between two parents calls neither hook, since the object was not a root and does not
    // become one.
    if (!oldParent) engine_.leftRoots(*this);
    if (!parent_) engine_.becameRoot(*this);
    transform.changed(true);
    updateActive();
    if (worldPositionStays) {
        transform.setPosition(worldPos);
        transform.setRotation(worldRot);
    }
}

GameObject* GameObject::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* child : children_) {
        if (child->name != head) continue;
        if (slash == std::string_view::npos) return child;
        // For "a/b", a first child "a" without a "b" doesn't end the search: the next sibling
        // named "a" is tried.
        if (GameObject* found = child->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool GameObject::isChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    // Taken before the move empties the pointer; it stays valid as the vector grows, because the
    // component itself stays put.
    Component& c = *component;
    components_.push_back(std::move(component));
    engine_.componentAttached(c);
}

}  // namespace engine
