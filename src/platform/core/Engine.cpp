#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Collider.h"
#include "platform/core/Log.h"

namespace engine {

double engineTime(const Engine& engine) { return engine.time(); }
long engineFrame(const Engine& engine) { return engine.frameCount(); }

namespace {

template <class T>
void dropNulls(std::vector<T*>& v) {
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}

template <class T>
void forgetPointer(std::vector<T*>& v, const T* p) {
    std::replace(v.begin(), v.end(), const_cast<T*>(p), static_cast<T*>(nullptr));
}

}  // namespace

Engine::Engine() {
    objects_.reserve(512);
    fixedTicking_.reserve(1024);
    frameTicking_.reserve(1024);
    pendingStart_.reserve(512);
    routines_.reserve(64);
    destroyQueue_.reserve(64);
    soundEvents_.reserve(32);
}

Engine::~Engine() {
    for (RoutineEntry& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Children before parents, so no component outlives the collision world's view of it.
    while (!objects_.empty()) {
        GameObject* root = nullptr;
        for (const auto& o : objects_)
            if (!o->parent()) {
                root = o.get();
                break;
            }
        if (!root) root = objects_.back().get();
        freeTree(*root);
    }
}

// ---- objects -------------------------------------------------------------------------------

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_shared<GameObject>(*this, std::move(name)));
    GameObject& obj = *objects_.back();
    obj.serial_ = ++objectsMade_;
    if (parent) obj.setParent(parent, false);
    return obj;
}

GameObject& Engine::instantiate(const Template& t, GameObject* parent) {
    beginBuild();
    GameObject& root = createObject(t.name, parent);
    if (t.build) t.build(root);
    endBuild();
    return root;
}

GameObject& Engine::instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                GameObject* parent) {
    beginBuild();
    GameObject& root = createObject(t.name, nullptr);
    if (t.build) t.build(root);
    root.transform.setLocalPosition(position);
    root.transform.setLocalRotation(rotation);
    if (parent) root.setParent(parent, true);
    endBuild();
    return root;
}

void Engine::destroy(GameObject& obj) {
    if (obj.destroyRequested_) return;
    struct Mark {
        static void run(GameObject& o) {
            o.destroyRequested_ = true;
            for (GameObject* c : o.children_) run(*c);
        }
    };
    Mark::run(obj);
    destroyQueue_.push_back(&obj);
}

void Engine::dontDestroyOnLoad(GameObject& obj) {
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroyRequested_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroyRequested_ && o->activeInHierarchy()) found.push_back(o.get());
    return found;
}

GameObject* Engine::findByName(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroyRequested_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::mainCamera() const { return findWithTag("MainCamera"); }

// ---- component moments ---------------------------------------------------------------------

void Engine::componentAttached(Component& c) {
    if (c.ticks()) {
        fixedTicking_.push_back(&c);
        frameTicking_.push_back(&c);
        pendingStart_.push_back(&c);
    } else {
        c.started_ = true;  // nothing to start
    }
    if (auto* collider = dynamic_cast<Collider*>(&c)) collisions_.add(*collider);
    if (buildDepth_ > 0)
        pendingCreate_.push_back(&c);
    else
        create(c);
}

void Engine::create(Component& c) {
    if (c.created_ || !c.owner_->activeInHierarchy()) return;
    c.created_ = true;
    c.onCreate();
    if (c.owner_->activeInHierarchy()) c.onEnable();
}

void Engine::endBuild() {
    if (--buildDepth_ > 0) return;
    std::vector<Component*> batch;
    batch.swap(pendingCreate_);
    for (Component* c : batch) create(*c);
}

void Engine::objectActivated(GameObject& obj) {
    collisions_.objectActivated();
    struct Walk {
        static void run(Engine& e, GameObject& o) {
            if (!o.activeSelf_) return;
            for (std::size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                if (!c.created_)
                    e.create(c);
                else
                    c.onEnable();
            }
            for (std::size_t i = 0; i < o.children_.size(); ++i) run(e, *o.children_[i]);
        }
    };
    Walk::run(*this, obj);
}

void Engine::runStarts() {
    bool any = false;
    for (std::size_t i = 0, n = pendingStart_.size(); i < n; ++i) {
        Component* c = pendingStart_[i];
        if (!c || !c->created_ || !c->enabled) continue;
        const GameObject& o = *c->owner_;
        if (o.destroyRequested_ || !o.activeInHierarchy()) continue;
        c->started_ = true;
        pendingStart_[i] = nullptr;
        any = true;
        c->onStart();
    }
    if (any) dropNulls(pendingStart_);
}

void Engine::runFixedStep() {
    ++fixedSteps_;
    for (std::size_t i = 0, n = fixedTicking_.size(); i < n; ++i) {
        Component* c = fixedTicking_[i];
        if (!c || !c->started_ || !c->enabled) continue;
        const GameObject& o = *c->owner_;
        if (o.destroyRequested_ || !o.activeInHierarchy()) continue;
        c->fixedUpdate(fixedDeltaTime);
        if (c->noFixedTick_) {
            fixedTicking_[i] = nullptr;
            componentsDirty_ = true;
        }
    }
    collisions_.step();
}

void Engine::runUpdates(float dt) {
    for (std::size_t i = 0, n = frameTicking_.size(); i < n; ++i) {
        Component* c = frameTicking_[i];
        if (!c || !c->started_ || !c->enabled) continue;
        const GameObject& o = *c->owner_;
        if (o.destroyRequested_ || !o.activeInHierarchy()) continue;
        c->update(dt);
        if (c->noFrameTick_) {
            frameTicking_[i] = nullptr;
            componentsDirty_ = true;
        }
    }
}

// ---- routines ------------------------------------------------------------------------------

void Engine::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    h.promise().engine = this;
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({h, &owner});
}

int Engine::routineCount() const {
    int n = 0;
    for (const RoutineEntry& r : routines_) n += r.handle ? 1 : 0;
    return n;
}

void Engine::runRoutines() {
    bool finished = false;
    for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        const Routine::promise_type& p = h.promise();
        if (p.suspendFrame >= frameCount_ || p.wakeTime > time_) continue;
        if (routines_[i].owner->owner_->destroyRequested_) continue;
        h.resume();
        if (h.done()) {
            h.destroy();
            routines_[i].handle = nullptr;
            finished = true;
        }
    }
    if (finished) componentsDirty_ = true;  // the end of the frame drops them
}

// ---- destruction and scenes ----------------------------------------------------------------

void Engine::freeTree(GameObject& obj) {
    while (!obj.children_.empty()) freeTree(*obj.children_.back());

    for (const auto& comp : obj.components_) {
        Component* c = comp.get();
        for (RoutineEntry& r : routines_)
            if (r.handle && r.owner == c) {
                r.handle.destroy();
                r.handle = nullptr;
            }
        forgetPointer(fixedTicking_, c);
        forgetPointer(frameTicking_, c);
        forgetPointer(pendingStart_, c);
        forgetPointer(pendingCreate_, c);
        if (auto* collider = dynamic_cast<Collider*>(c)) collisions_.remove(*collider);
    }
    componentsDirty_ = true;
    forgetPointer(destroyQueue_, &obj);
    if (obj.parent_) {
        auto& siblings = obj.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &obj), siblings.end());
        obj.parent_ = nullptr;
    }
    auto it = std::find_if(objects_.begin(), objects_.end(), [&obj](const auto& p) { return p.get() == &obj; });
    if (it != objects_.end()) objects_.erase(it);  // the object is freed here
}

void Engine::endOfFrame() {
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i)
        if (GameObject* o = destroyQueue_[i]) freeTree(*o);
    destroyQueue_.clear();

    if (pendingScene_ >= 0) {
        const int index = pendingScene_;
        pendingScene_ = -1;
        buildScene(index);
    }
    if (componentsDirty_) {
        dropNulls(fixedTicking_);
        dropNulls(frameTicking_);
        dropNulls(pendingStart_);
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RoutineEntry& r) { return !r.handle; }),
                        routines_.end());
        componentsDirty_ = false;
    }
}

void Engine::addScene(std::string name, std::function<void(Engine&)> build) {
    scenes_.push_back({std::move(name), std::move(build)});
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        Log::error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    pendingScene_ = buildIndex;
}

void Engine::loadScene(std::string_view name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            pendingScene_ = static_cast<int>(i);
            return;
        }
    Log::error("no scene named " + std::string(name));
}

void Engine::loadSceneNow(int buildIndex) {
    loadScene(buildIndex);
    if (pendingScene_ < 0) return;
    endOfFrame();
}

const std::string& Engine::sceneName() const {
    static const std::string none;
    return sceneIndex_ >= 0 ? scenes_[sceneIndex_].name : none;
}

void Engine::buildScene(int index) {
    std::vector<GameObject*> doomed;
    for (const auto& o : objects_)
        if (!o->parent_ && !o->persistent_) doomed.push_back(o.get());
    for (GameObject* o : doomed) freeTree(*o);  // the end of the frame drops what they leave

    sceneIndex_ = index;
    ++sceneLoads_;
    beginBuild();
    scenes_[index].build(*this);
    endBuild();
}

// ---- the frame -----------------------------------------------------------------------------

void Engine::playSound(const std::string& clip) { soundEvents_.push_back(clip); }

void Engine::step(float frameDt) {
    ++frameCount_;
    unscaledDeltaTime_ = frameDt;
    unscaledTime_ += frameDt;
    const float dt = frameDt * timeScale_;
    deltaTime_ = dt;
    time_ += dt;
    soundEvents_.clear();

    mainThread_.drain();
    runStarts();

    accumulator_ += dt;
    int steps = 0;
    while (accumulator_ + 1e-9 >= fixedDeltaTime && steps < maxFixedSteps) {
        runFixedStep();
        accumulator_ -= fixedDeltaTime;
        ++steps;
    }
    // After a long stall the backlog is dropped rather than replayed in later frames.
    if (accumulator_ >= fixedDeltaTime) accumulator_ = 0.0;

    runUpdates(dt);
    if (uiStep_) uiStep_();
    runRoutines();
    endOfFrame();
    input_.endFrame();
}

}  // namespace engine
