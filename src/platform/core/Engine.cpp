/*
 * Drives the frame and owns the objects, the tick lists, the timed routines and the scenes. An
 * attached component goes into the lists, is created at once or when the outermost build ends,
 * then started, and only then ticked. Destruction is a mark now and a free at the end of the
 * frame; until then searches and ticks pass marked objects by. Loops over components go by index
 * and empty slots become null, so callbacks may add entries while a loop runs; endOfFrame closes
 * the gaps. Object lists stay sorted by serial, which lets freeTrees find entries by binary
 * search.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Collider.h"
#include "platform/core/Log.h"
#include "platform/core/Ui.h"

namespace engine {

double engineTime(const Engine& engine) { return engine.time(); }
long engineFrame(const Engine& engine) { return engine.frameCount(); }

namespace {

template <class T>
void dropNulls(std::vector<T*>& v) {
    // Keeps the order of what remains, so components go on ticking in the order they were listed.
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}

template <class T>
void forgetPointer(std::vector<T*>& v, const T* p) {
    std::replace(v.begin(), v.end(), const_cast<T*>(p), static_cast<T*>(nullptr));
}

// Keeps the list in creation order: objects are mostly listed as they are made, so this is
// mostly a push at the end.
void insertInOrder(std::vector<GameObject*>& list, GameObject* obj) {
    // An object tagged or unparented late still lands by its serial: 8 goes between 7 and 9 in a
    // list of 3, 7, 9.
    const auto at = std::upper_bound(list.begin(), list.end(), obj->serial(),
                                     [](std::uint64_t serial, const GameObject* o) { return serial < o->serial(); });
    list.insert(at, obj);
}

// Takes the objects whose serials are in `gone` (sorted) out of a list kept in creation order:
// each is found by a binary search and the runs between them move down, so freeing the oldest
// ring of a tall tower looks at no other object.
template <class T, class SerialOf>
void eraseSerials(std::vector<T>& list, const std::vector<std::uint64_t>& gone, SerialOf serialOf) {
    std::vector<std::size_t> at;
    auto from = list.begin();
    for (const std::uint64_t serial : gone) {
        // Both sides are sorted, so each search can begin where the last one ended. A serial that
        // is not in the list is passed over.
        from = std::lower_bound(from, list.end(), serial, [&](const T& o, std::uint64_t s) { return serialOf(o) < s; });
        if (from == list.end()) break;
        if (serialOf(*from) == serial) at.push_back(static_cast<std::size_t>(from - list.begin()));
    }
    if (at.empty()) return;
    // With serials 1 to 6 and 2 and 5 gone, `at` is {1, 4}: 3 and 4 move down to index 1, 6 moves
    // to index 3, and the last two slots are cut off, leaving 1, 3, 4, 6.
    auto out = list.begin() + static_cast<std::ptrdiff_t>(at.front());
    for (std::size_t k = 0; k < at.size(); ++k) {
        const auto begin = list.begin() + static_cast<std::ptrdiff_t>(at[k] + 1);
        const auto end = k + 1 < at.size() ? list.begin() + static_cast<std::ptrdiff_t>(at[k + 1]) : list.end();
        out = std::move(begin, end, out);
    }
    list.erase(out, list.end());
}

}  // namespace

Engine::Engine() {
    // Starting capacities only, to spare early regrowth; the lists may grow past them.
    objects_.reserve(512);
    fixedTicking_.reserve(1024);
    frameTicking_.reserve(1024);
    pendingStart_.reserve(512);
    routines_.reserve(64);
    destroyQueue_.reserve(64);
    soundEvents_.reserve(32);
}

Engine::~Engine() {
    // Routines end first, while the components that own them still exist.
    for (RoutineEntry& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Children before parents, so no component outlives the collision world's view of it.
    std::vector<GameObject*> roots;
    // Gathered before anything is freed, because freeTrees takes entries out of objects_.
    for (const auto& o : objects_)
        if (!o->parent()) roots.push_back(o.get());
    freeTrees(roots);
    while (!objects_.empty()) {
        GameObject* const rest[] = {objects_.back().get()};  // only a broken parent link leaves any
        freeTrees(rest);
    }
}

// ---- objects -------------------------------------------------------------------------------

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_shared<GameObject>(*this, std::move(name)));
    GameObject& obj = *objects_.back();
    // Serials only rise and are not reused, so pushing at the end keeps objects_ and roots_
    // sorted, as the binary searches require.
    obj.serial_ = ++objectsMade_;
    // A new object is listed as a root even when a parent is given; it leaves through leftRoots
    // once it has one.
    roots_.push_back(&obj);
    if (parent) obj.setParent(parent, false);
    return obj;
}

void Engine::leftRoots(GameObject& obj) {
    const auto at = std::lower_bound(roots_.begin(), roots_.end(), obj.serial(),
                                     [](const GameObject* o, std::uint64_t serial) { return o->serial() < serial; });
    // The search finds only where the serial would stand; the pointer test makes this do nothing
    // for an object that is not listed.
    if (at != roots_.end() && *at == &obj) roots_.erase(at);
}

void Engine::becameRoot(GameObject& obj) { insertInOrder(roots_, &obj); }

GameObject& Engine::instantiate(const Template& t, GameObject* parent) {
    // Holds back onCreate until endBuild, so that a component's onCreate finds the whole copy
    // built. Inside another build it waits for the outermost one.
    beginBuild();
    GameObject& root = createObject(t.name, parent);
    if (t.build) t.build(root);
    endBuild();
    return root;
}

GameObject& Engine::instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                GameObject* parent) {
    beginBuild();
    // Made without a parent, so that the local position and rotation set below are the world ones.
    // The parent comes after, and endBuild last, so onCreate sees the final placement.
    GameObject& root = createObject(t.name, nullptr);
    if (t.build) t.build(root);
    root.transform.setLocalPosition(position);
    root.transform.setLocalRotation(rotation);
    if (parent) root.setParent(parent, true);
    endBuild();
    return root;
}

void Engine::destroy(GameObject& obj) {
    // A second call does nothing, so an object is queued only once.
    if (obj.destroyRequested_) return;
    struct Mark {
        static void run(GameObject& o) {
            o.destroyRequested_ = true;
            for (GameObject* c : o.children_) run(*c);
        }
    };
    // The whole tree is marked at once, but only its top is queued. A child destroyed earlier in
    // the frame is queued as well, and freeTrees copes with the overlap.
    Mark::run(obj);
    destroyQueue_.push_back(&obj);
}

void Engine::dontDestroyOnLoad(GameObject& obj) {
    // The flag goes on the root because buildScene looks at roots alone when it decides what to
    // free.
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    if (tag.empty()) {  // untagged objects are not indexed
        for (const auto& o : objects_)
            if (o->tag.empty() && !o->destroyRequested_ && o->activeInHierarchy()) return o.get();
        return nullptr;
    }
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    // Destroyed objects stay in the index until the end of the frame, so they have to be skipped
    // here.
    for (GameObject* o : it->second)
        if (!o->destroyRequested_ && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    if (tag.empty()) {
        for (const auto& o : objects_)
            if (o->tag.empty() && !o->destroyRequested_ && o->activeInHierarchy()) found.push_back(o.get());
        return found;
    }
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return found;
    for (GameObject* o : it->second)
        if (!o->destroyRequested_ && o->activeInHierarchy()) found.push_back(o);
    return found;
}

std::span<GameObject* const> Engine::allWithTag(std::string_view tag) const {
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return {};
    // This is a view of the index's own list: setting this tag on an object, taking it off one or
    // freeing one can make it stale. An empty tag gives an empty span, as untagged objects are not
    // indexed.
    return it->second;
}

void Engine::retagged(GameObject& obj, std::string_view old) {
    // Must be called after obj.tag has its new value: `old` says which list to leave, obj.tag
    // which one to join.
    ++taggings_;
    if (!old.empty())
        if (const auto it = tagged_.find(old); it != tagged_.end()) {
            std::erase(it->second, &obj);
            // Lists that run empty are dropped, so the map holds only tags in use.
            if (it->second.empty()) tagged_.erase(it);
        }
    if (!obj.tag.empty()) {
        auto it = tagged_.find(obj.tag.str());
        if (it == tagged_.end()) it = tagged_.emplace(obj.tag.str(), std::vector<GameObject*>{}).first;
        insertInOrder(it->second, &obj);
    }
}

GameObject* Engine::findByName(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroyRequested_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::mainCamera() const { return findWithTag("MainCamera"); }

// ---- component moments ---------------------------------------------------------------------

void Engine::noteUiPart(GameObject& owner, Component& c) {
    // Which UI kinds a component's class is, worked out once per class: six casts on every
    // attach made building a tower half as slow again.
    enum : std::uint8_t { kCanvas = 1, kRect = 2, kImage = 4, kButton = 8, kScroll = 16, kLabel = 32 };
    // typeid of a reference to a polymorphic object gives its real class, so a derived kind of
    // button has its own entry and is still found to be a button by the casts.
    const std::type_info* type = &typeid(c);
    auto known = uiKinds_.find(type);
    if (known == uiKinds_.end()) {
        std::uint8_t kinds = 0;
        if (dynamic_cast<Canvas*>(&c)) kinds |= kCanvas;
        if (dynamic_cast<RectTransform*>(&c)) kinds |= kRect;
        if (dynamic_cast<Image*>(&c)) kinds |= kImage;
        if (dynamic_cast<Button*>(&c)) kinds |= kButton;
        if (dynamic_cast<ScrollView*>(&c)) kinds |= kScroll;
        if (dynamic_cast<TextLabel*>(&c)) kinds |= kLabel;
        known = uiKinds_.emplace(type, kinds).first;
    }
    const std::uint8_t kinds = known->second;
    if (!kinds) return;
    UiParts& ui = owner.ui_;
    const auto note = [&c, kinds]<class T>(T*& slot, std::uint8_t kind) {
        // The first component of a kind keeps the slot; later ones do not replace it. The bit came
        // from a dynamic_cast on the same class, so a static_cast is enough.
        if (!slot && (kinds & kind)) slot = static_cast<T*>(&c);
    };
    const bool hadCanvas = ui.canvas;
    note(ui.canvas, kCanvas);
    note(ui.rect, kRect);
    note(ui.image, kImage);
    note(ui.button, kButton);
    note(ui.scrollView, kScroll);
    note(ui.label, kLabel);
    // Only the first canvas lists the owner, so a second one on the same object cannot list it
    // twice.
    if (!hadCanvas && ui.canvas) insertInOrder(canvasHolders_, &owner);
}

void Engine::componentAttached(Component& c) {
    // Asked once, at attachment: a later change in what ticks() returns has no effect on the
    // lists.
    if (c.ticks()) {
        fixedTicking_.push_back(&c);
        frameTicking_.push_back(&c);
        pendingStart_.push_back(&c);
    } else {
        c.started_ = true;  // nothing to start
    }
    // Registered before create, so the collision world already knows the collider when its
    // onCreate runs.
    if (auto* collider = dynamic_cast<Collider*>(&c)) collisions_.add(*collider);
    noteUiPart(*c.owner_, c);
    if (buildDepth_ > 0)
        pendingCreate_.push_back(&c);
    else
        create(c);
}

void Engine::create(Component& c) {
    // On an inactive object the component stays uncreated, and objectActivated tries again when
    // the object is switched on.
    if (c.created_ || !c.owner_->activeInHierarchy()) return;
    // Set before the call, so that an activation from inside onCreate cannot create the component
    // twice.
    c.created_ = true;
    c.onCreate();
    // Asked again because onCreate may have switched its own object off.
    if (c.owner_->activeInHierarchy()) c.onEnable();
}

void Engine::endBuild() {
    if (--buildDepth_ > 0) return;
    std::vector<Component*> batch;
    // Taken out first, since an onCreate may itself instantiate templates. Those fill the emptied
    // list and run their own batch without disturbing this loop.
    batch.swap(pendingCreate_);
    for (Component* c : batch) create(*c);
}

void Engine::objectActivated(GameObject& obj) {
    collisions_.objectActivated();
    struct Walk {
        static void run(Engine& e, GameObject& o) {
            // A child switched off by itself stays inactive whatever its parents do, so the walk
            // leaves out its whole subtree.
            if (!o.activeSelf_) return;
            // By index with the size read afresh, as the callbacks may add components or children.
            for (std::size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                // create calls onEnable itself, so a component gets it once per activation on
                // either branch.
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
    // The count is fixed here, so components attached by an onStart wait for the next run.
    for (std::size_t i = 0, n = pendingStart_.size(); i < n; ++i) {
        Component* c = pendingStart_[i];
        // Skipped components stay in the list: one that is disabled now gets its start in the
        // first run after it is enabled.
        if (!c || !c->created_ || !c->enabled) continue;
        const GameObject& o = *c->owner_;
        if (o.destroyRequested_ || !o.activeInHierarchy()) continue;
        c->started_ = true;
        // Cleared before onStart, which may grow the list; the component is held in a local from
        // here on.
        pendingStart_[i] = nullptr;
        any = true;
        c->onStart();
    }
    if (any) dropNulls(pendingStart_);
}

void Engine::runFixedStep() {
    ++fixedSteps_;
    // Components listed during this step, new or resumed, wait for the next one, since the count
    // is taken beforehand.
    for (std::size_t i = 0, n = fixedTicking_.size(); i < n; ++i) {
        Component* c = fixedTicking_[i];
        if (!c || !c->started_ || !c->enabled) continue;
        const GameObject& o = *c->owner_;
        if (o.destroyRequested_ || !o.activeInHierarchy()) continue;
        c->fixedUpdate(fixedDeltaTime);
        // The default fixedUpdate has just set this flag. The slot is nulled rather than erased,
        // so the indexes of the running loop hold.
        if (c->noFixedTick_) {
            fixedTicking_[i] = nullptr;
            componentsDirty_ = true;
        }
    }
    // After all the ticks, so contacts are judged on the positions they left.
    collisions_.step();
}

void Engine::resumeFixedTicks(Component& c) {
    if (!c.noFixedTick_) return;
    c.noFixedTick_ = false;
    // A tick called by hand leaves the component listed; it must not tick twice.
    if (std::find(fixedTicking_.begin(), fixedTicking_.end(), &c) == fixedTicking_.end()) fixedTicking_.push_back(&c);
}

void Engine::runUpdates(float dt) {
    // The same scheme as in runFixedStep, with its own flag: a component may leave one list and
    // stay in the other.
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
    // The handle now belongs to the engine, which must destroy it: here if the routine finishes at
    // once, otherwise in runRoutines, freeTrees or the destructor.
    Routine::Handle h = routine.release();
    if (!h) return;
    h.promise().engine = this;
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    // Listed only after its first run, so a routine started from within that run stands ahead of
    // this one if both wait.
    routines_.push_back({h, &owner});
}

int Engine::routineCount() const {
    int n = 0;
    // Finished routines leave a null handle until the end of the frame, so the list's size would
    // count too many.
    for (const RoutineEntry& r : routines_) n += r.handle ? 1 : 0;
    return n;
}

void Engine::runRoutines() {
    bool finished = false;
    // Routines started by a resumed one lie past this count. The push may move the entries, so
    // they are reached by index and the handle is kept as a copy.
    for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        Routine::promise_type& p = h.promise();
        // A routine that suspended in frame 10 resumes in frame 11 at the earliest, even if its
        // time has come. With a wakeTime of 2.5 it waits for the first frame whose time_ is at
        // least 2.5.
        if (p.suspendFrame >= frameCount_ || p.wakeTime > time_) continue;
        // Left suspended here; freeTrees destroys it together with its owner.
        if (routines_[i].owner->owner_->destroyRequested_) continue;
        p.resumeFrame = frameCount_;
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
    GameObject* const roots[] = {&obj};
    freeTrees(roots);
}

void Engine::freeTrees(std::span<GameObject* const> roots) {
    // The trees, children before their parents, as they are freed; a root inside another's tree
    // goes with that tree.
    std::vector<GameObject*> doomed;
    std::unordered_set<const GameObject*> goneObjects;
    // Each entry is a node and the index of its next child. An explicit stack keeps deep trees
    // from using up the call stack.
    std::vector<std::pair<GameObject*, size_t>> stack;
    for (GameObject* root : roots) {
        if (!root || goneObjects.contains(root)) continue;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < node->children_.size()) {
                // The index moves on before the push below, because emplace_back may reallocate
                // the stack and leave `node` and `next` dangling.
                GameObject* child = node->children_[next++];
                // A child may already be gone if it was an earlier root: for the roots {child,
                // parent} the order is child, then parent.
                if (!goneObjects.contains(child)) stack.emplace_back(child, 0);
                continue;
            }
            if (goneObjects.insert(node).second) doomed.push_back(node);
            stack.pop_back();
        }
    }
    if (doomed.empty()) return;
    // One pass over each list for all the trees, so freeing n objects costs time in n, not n^2.
    std::unordered_set<const Component*> gone;
    std::vector<Collider*> colliders;
    for (GameObject* o : doomed) {
        for (const auto& comp : o->components_) {
            Component* c = comp.get();
            gone.insert(c);
            if (auto* collider = dynamic_cast<Collider*>(c)) colliders.push_back(collider);
        }
    }
    // Colliders leave the collision world while they are still whole objects.
    collisions_.remove(colliders);
    for (RoutineEntry& r : routines_)
        if (r.handle && gone.contains(r.owner)) {
            r.handle.destroy();
            r.handle = nullptr;
        }
    // Only nulls the entries; the flag set below has endOfFrame close the gaps in the tick, start
    // and routine lists.
    const auto forget = [&gone](std::vector<Component*>& list) {
        for (Component*& c : list)
            if (c && gone.contains(c)) c = nullptr;
    };
    forget(fixedTicking_);
    forget(frameTicking_);
    forget(pendingStart_);
    forget(pendingCreate_);
    componentsDirty_ = true;
    // An object freed here while still queued must not be freed again; freeTrees passes over null
    // roots.
    for (GameObject*& o : destroyQueue_)
        if (o && goneObjects.contains(o)) o = nullptr;
    // Out of the indexes, one sweep per list touched. Every list is in creation order, so the
    // doomed are found by their serials, without a lookup for each entry.
    std::vector<std::uint64_t> serials;
    serials.reserve(doomed.size());
    for (const GameObject* o : doomed) serials.push_back(o->serial_);
    // `doomed` runs children first, which is seldom creation order, and eraseSerials needs
    // ascending serials.
    std::sort(serials.begin(), serials.end());
    const auto serialOf = [](const GameObject* o) { return o->serial(); };
    std::unordered_map<std::string_view, std::vector<std::uint64_t>> tags;
    std::vector<std::uint64_t> canvases;
    for (const GameObject* o : doomed) {
        if (!o->tag.empty()) tags[o->tag].push_back(o->serial_);
        if (o->holdsCanvas()) canvases.push_back(o->serial_);
    }
    // The keys view the tags of doomed objects, so this has to be finished before the objects are
    // freed at the end.
    for (auto& [tag, gone] : tags)
        if (const auto it = tagged_.find(tag); it != tagged_.end()) {
            std::sort(gone.begin(), gone.end());
            eraseSerials(it->second, gone, serialOf);
            if (it->second.empty()) tagged_.erase(it);
        }
    std::sort(canvases.begin(), canvases.end());
    eraseSerials(canvasHolders_, canvases, serialOf);
    // Out of the lists of the parents that stay, one pass per parent.
    std::unordered_map<GameObject*, std::vector<GameObject*>> parents;
    // Parents that are going too are left out, as their child lists vanish with them.
    for (GameObject* o : doomed)
        if (o->parent_ && !goneObjects.contains(o->parent_)) parents[o->parent_].push_back(o);
    for (auto& [parent, gone] : parents) {
        auto& children = parent->children_;
        if (gone.size() <= 4) {
            // A trimmed ring or two among a tower's thousands: found by a scan that compares
            // pointers, not a lookup per child.
            for (GameObject* child : gone) children.erase(std::find(children.begin(), children.end(), child));
        } else {
            // One pass with a set lookup per child, which pays once many go; the children that
            // stay keep their order.
            children.erase(std::remove_if(children.begin(), children.end(),
                                          [&](GameObject* c) { return goneObjects.contains(c); }),
                           children.end());
        }
        parent->transform.forgetChildren(goneObjects);
    }
    std::vector<std::uint64_t> wereRoots;
    // A null parent_ is what tells a root here, so the links may be cleared only after this loop.
    for (const GameObject* o : doomed)
        if (!o->parent_) wereRoots.push_back(o->serial_);
    std::sort(wereRoots.begin(), wereRoots.end());
    eraseSerials(roots_, wereRoots, serialOf);
    for (GameObject* o : doomed) o->parent_ = nullptr;
    // Out of the object list in one sweep, then freed, children first.
    std::unordered_map<const GameObject*, size_t> order;
    // Serials are walked in ascending order, but objects must be freed in the order of `doomed`;
    // this gives each its place there.
    order.reserve(doomed.size());
    for (size_t i = 0; i < doomed.size(); ++i) order.emplace(doomed[i], i);
    std::vector<std::shared_ptr<GameObject>> freed(doomed.size());
    for (std::uint64_t serial : serials) {
        const auto it =
            std::lower_bound(objects_.begin(), objects_.end(), serial,
                             [](const std::shared_ptr<GameObject>& o, std::uint64_t s) { return o->serial() < s; });
        // The copy keeps the object alive while eraseSerials drops the list's own pointer, so no
        // destructor runs with objects_ half edited.
        freed[order.at(it->get())] = *it;
    }
    eraseSerials(objects_, serials, [](const std::shared_ptr<GameObject>& o) { return o->serial(); });
    for (auto& o : freed) o.reset();
}

void Engine::endOfFrame() {
    if (!destroyQueue_.empty()) {
        // Moved out, so that a destroy called while these are being freed goes into a new queue
        // for the next frame's end.
        const std::vector<GameObject*> queued = std::move(destroyQueue_);
        destroyQueue_.clear();
        freeTrees(queued);
    }

    if (pendingScene_ >= 0) {
        const int index = pendingScene_;
        // Cleared before the build, so that a scene load requested by the build function itself is
        // kept for the next end of frame.
        pendingScene_ = -1;
        buildScene(index);
    }
    if (componentsDirty_) {
        dropNulls(fixedTicking_);
        dropNulls(frameTicking_);
        dropNulls(pendingStart_);
        routines_.erase(
            std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
            routines_.end());
        componentsDirty_ = false;
    }
}

void Engine::addScene(std::string name, std::function<void(Engine&)> build) {
    scenes_.push_back({std::move(name), std::move(build)});
}

void Engine::loadScene(int buildIndex) {
    // A bad index leaves an earlier request of the same frame standing; among valid requests the
    // last one wins.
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
    // Nothing is pending after a bad index, unless an earlier request was waiting, which is then
    // the scene that gets built.
    if (pendingScene_ < 0) return;
    endOfFrame();
}

const std::string& Engine::sceneName() const {
    static const std::string none;
    // A static empty string gives the returned reference something lasting to refer to before the
    // first scene.
    return sceneIndex_ >= 0 ? scenes_[sceneIndex_].name : none;
}

void Engine::buildScene(int index) {
    std::vector<GameObject*> doomed;
    for (const auto& o : objects_)
        if (!o->parent_ && !o->persistent_) doomed.push_back(o.get());
    // The old scene is freed before the new one is built, so the build function finds only
    // persistent objects.
    freeTrees(doomed);  // the end of the frame drops what they leave

    sceneIndex_ = index;
    ++sceneLoads_;
    // Components of the whole scene get onCreate together, after the build function returns, so
    // they can find one another.
    beginBuild();
    scenes_[index].build(*this);
    endBuild();
}

// ---- the frame -----------------------------------------------------------------------------

void Engine::playSound(const std::string& clip, float pitch, float volume) {
    soundEvents_.push_back({clip, pitch, volume});
}

void Engine::step(float frameDt) {
    ++frameCount_;
    unscaledDeltaTime_ = frameDt;
    unscaledTime_ += frameDt;
    const float dt = frameDt * timeScale_;
    deltaTime_ = dt;
    time_ += dt;
    // Cleared at the start of a frame, not its end, so the frame's sounds can be read between two
    // steps.
    soundEvents_.clear();

    mainThread_.drain();
    runStarts();

    accumulator_ += dt;
    int steps = 0;
    // A 0.05 s frame runs two ticks and carries 0.01 s over. The 1e-9 lets a sum that rounding
    // left just short still count as a full tick. A 0.5 s stall runs ten ticks, 0.2 s, and the
    // other 0.3 s is dropped.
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
    const int loads = sceneLoads_;
    endOfFrame();
    // A scene loaded in this frame starts before the frame is drawn: no picture ever shows one
    // built but not yet set up (no tower, no camera placed, labels at their first text).
    if (sceneLoads_ != loads) runStarts();
    // Comes after all the game code of the frame, so ticks, UI and routines see the same frame's
    // input.
    input_.endFrame();
    Log::flush();
}

}  // namespace engine
