#pragma once

#include "platform/core/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

// Behaviour attached to an object. The engine calls the moments in this order each frame:
// fixed ticks (each followed by its contact events), per-frame ticks, then timed routines.
// On creation runs when the object is made (or first made active); on scene start runs once
// before the component's first tick, on the frame after its creation.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // A disabled component gets no ticks; text labels and renderers are not drawn.
    bool enabled = true;

    virtual void onCreate() {}
    virtual void onStart() {}
    // The defaults do nothing, and tell the engine so: a component that keeps one of them is
    // not asked for that tick again.
    virtual void update(float /*dt*/) { noFrameTick_ = true; }
    virtual void fixedUpdate(float /*dt*/) { noFixedTick_ = true; }
    virtual void onContact(GameObject& /*other*/) {}
    virtual void onTriggerContact(GameObject& /*other*/) {}
    // Each time the object becomes active in the hierarchy, including at creation.
    virtual void onEnable() {}

    // Data-only components (renderers, colliders, UI) say no, and the frame loop passes them by.
    virtual bool ticks() const { return true; }

    // Runs the routine at once up to its first wait; it then resumes as game time passes.
    // It ends when this component's object is destroyed.
    void startRoutine(Routine routine);

    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool created_ = false;
    bool started_ = false;
    bool noFrameTick_ = false;
    bool noFixedTick_ = false;
};

}  // namespace engine
