#pragma once

#include <memory>

#include "platform/core/GameObject.h"

namespace engine {

// A reference to an object or to a component of one that turns null once the object has been
// destroyed, so a stale reference is an ordinary null test rather than a dangling pointer.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { assign(target); }
    Ref(T& target) { assign(&target); }

    T* get() const { return object_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }

private:
    void assign(T* target) {
        target_ = target;
        if (!target) return;
        if constexpr (std::is_same_v<T, GameObject>)
            object_ = target->weak();
        else
            object_ = target->gameObject().weak();
    }
    std::weak_ptr<GameObject> object_;
    T* target_ = nullptr;
};

using ObjectRef = Ref<GameObject>;

// Shows or hides an object that may be gone (or was never given).
inline void setActive(GameObject* obj, bool active) {
    if (obj) obj->setActive(active);
}
inline void setActive(const ObjectRef& obj, bool active) { setActive(obj.get(), active); }

}  // namespace engine
