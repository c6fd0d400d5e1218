#include "platform/core/CollisionWorld.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include <btBulletCollisionCommon.h>

#include "platform/core/Collider.h"
#include "platform/core/GameObject.h"

namespace engine {

struct Collider::Body {
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    std::uint64_t id = 0;
    std::size_t slot = 0;     // where the world keeps it
    std::uint64_t stamp = 0;  // of the object's world matrix when last looked at; 0: never
    bool inWorld = false;     // taking part in the search this tick
    bool inBullet = false;    // a still shape in Bullet's world (movers never are: they ask it)
    bool hasPrevious = false;
    glm::vec3 appliedScale{1.0f};
    btVector3 previousMin;
    btVector3 previousMax;
};

namespace {

// A body standing this far above a one-way shape's top still counts as coming from above.
constexpr float kOneWaySlack = 0.02f;
// Still shapes further than this (beyond their own size) from every mover, up or down, take no
// part; a mover's path since the previous tick is searched as well.
constexpr float kReach = 4.0f;
// A solid mover that moved further than this part of its own size in one tick is swept along its
// path, so it cannot step over a thin shape between two ticks. Closer steps overlap each other.
constexpr float kSweepFraction = 0.5f;
// How far a swept mover is set into the shape it struck, so that the contact test finds it.
constexpr float kSweepPenetration = 0.01f;

// The lowest and highest world heights the shape reaches, from the height row of its object's
// world matrix alone.
void heightBand(const Collider& c, const glm::mat4& m, float& low, float& high) {
    const glm::vec3 row{m[0][1], m[1][1], m[2][1]};
    const float middle = glm::dot(row, c.center) + m[3][1];
    const glm::vec3 a = glm::abs(row);
    float reach = 0.0f;
    switch (c.shape) {
        case ShapeType::Sphere:
            reach = c.size.x * glm::length(row);
            break;
        case ShapeType::Box:
            reach = 0.5f * glm::dot(a, c.size);
            break;
        case ShapeType::Cylinder:
            reach = 0.5f * c.size.y * a.y + c.size.x * std::sqrt(row.x * row.x + row.z * row.z);
            break;
        case ShapeType::ConvexHull:
            for (const glm::vec3& p : c.points) reach = std::max(reach, std::abs(glm::dot(row, p)));
            break;
    }
    low = middle - reach;
    high = middle + reach;
}

std::unique_ptr<btCollisionShape> makeShape(const Collider& c) {
    switch (c.shape) {
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(c.size.x);
        case ShapeType::Box:
            return std::make_unique<btBoxShape>(btVector3(c.size.x, c.size.y, c.size.z) * 0.5f);
        case ShapeType::Cylinder:
            return std::make_unique<btCylinderShape>(btVector3(c.size.x, c.size.y * 0.5f, c.size.x));
        case ShapeType::ConvexHull: {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const glm::vec3& p : c.points) hull->addPoint(btVector3(p.x, p.y, p.z), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.005f);
            return hull;
        }
    }
    return nullptr;
}

struct Pair {
    Collider* a;
    Collider* b;
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
};

bool pairLess(const Pair& x, const Pair& y) {
    if (x.a->body->id != y.a->body->id) return x.a->body->id < y.a->body->id;
    return x.b->body->id < y.b->body->id;
}

void deliver(GameObject& self, GameObject& other, bool trigger) {
    if (self.destroyRequested() || other.destroyRequested()) return;
    const auto& components = self.components();
    for (std::size_t i = 0, n = components.size(); i < n; ++i) {
        Component* c = components[i].get();
        if (!c->created()) continue;
        if (trigger)
            c->onTriggerContact(other);
        else
            c->onContact(other);
        if (self.destroyRequested() || other.destroyRequested()) return;
    }
}

// Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms, several
// megabytes cleared at start-up; a ball, an opponent and a catcher touch a few shapes at a time,
// and a pool that runs out hands its overflow to the heap.
btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}

}  // namespace

struct CollisionWorld::Impl {
    btDefaultCollisionConfiguration config{smallPools()};
    btCollisionDispatcher dispatcher{&config};
    // Bullet's world holds only the handful of still shapes near the movers and is only asked
    // box queries, which the simple broadphase answers with one scan and no upkeep when a
    // shape moves.
    btSimpleBroadphase broadphase{4096};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // What the pass over every shape each tick reads, side by side, so that passing over the
    // many that stay out of the search touches little memory.
    struct Slot {
        Collider* collider;  // null once removed, until the slots are packed again
        Transform* transform;
        std::uint64_t heightStamp = 0;  // of the height row when the band was worked out; 0: never
        float low = 0.0f;               // the heights the shape reaches, down and up
        float high = 0.0f;
        bool out = true;  // not in Bullet's world, and not a mover
        // Seen to go up or down while still: always watched, with its height unwatched, so its
        // moves set off no full pass (the catcher follows the climb a ring at a time).
        bool restless = false;
    };
    // At most this many shapes are made restless; past it, a move sets off a full pass again.
    static constexpr int kMaxRestless = 16;
    int restlessCount = 0;
    std::vector<Slot> slots;
    // Removed shapes leave their slots empty, so that the indices below stay good and a trimmed
    // ring costs its own shapes only; the slots are packed again once half of them are empty.
    std::size_t emptySlots = 0;
    // Slots added since the movers were last gathered.
    std::vector<std::size_t> fresh;
    // Between full passes over the slots only these are looked at: the others are parked, far
    // from the ball with their heights known, or on switched-off objects. A full pass comes when
    // the slots are packed, when an object is switched on or when a watched transform changes
    // height; the movers' reach getting to a parked band wakes that band's shapes alone, a new
    // shape joins the watched ones, and a watched one that leaves the reach is parked.
    std::vector<std::size_t> watched;
    bool slotsChanged = true;
    std::uint64_t seenHeightChanges = 0;
    float parkedBelow = 0.0f;  // the highest top of a parked band below the reach
    float parkedAbove = 0.0f;  // the lowest bottom of a parked band above it
    // The parked shapes as heaps, nearest band first, so that the reach coming to a band
    // wakes the shapes it reaches rather than a pass over them all: the ball climbing a tall
    // tower reaches a new ring every bounce. Slot indices, good until the next full pass.
    struct Parked {
        float edge;  // the band's bottom (above the reach) or top (below it)
        std::size_t slot;
    };
    std::vector<Parked> above;  // a min-heap on edge
    std::vector<Parked> below;  // a max-heap on edge
    static bool nearerAbove(const Parked& x, const Parked& y) { return x.edge > y.edge; }
    static bool nearerBelow(const Parked& x, const Parked& y) { return x.edge < y.edge; }
    // The movers among them, in slot order, gathered again after the slots are packed.
    std::vector<Collider*> movers;
    bool moversStale = true;
    std::vector<Pair> previous;
    std::vector<Pair> current;
    std::vector<Pair> entered;
    std::uint64_t nextId = 1;

    Impl() {
        slots.reserve(256);
        watched.reserve(64);
        movers.reserve(8);
        previous.reserve(64);
        current.reserve(64);
        entered.reserve(64);
    }

    float reachLow = 0.0f;
    float reachHigh = -1.0f;

    static bool live(const Collider& c) {
        const GameObject& obj = c.gameObject();
        return c.enabled && obj.activeInHierarchy() && !obj.destroyRequested();
    }

    void forgetPairs(const Collider& c) {
        previous.erase(
            std::remove_if(previous.begin(), previous.end(), [&c](const Pair& p) { return p.a == &c || p.b == &c; }),
            previous.end());
    }

    void leaveWorld(Slot& slot) {
        Collider& c = *slot.collider;
        Collider::Body& body = *c.body;
        if (body.inBullet) {
            world.removeCollisionObject(&body.object);
            body.inBullet = false;
        }
        if (body.inWorld) {
            forgetPairs(c);
        }
        body.inWorld = false;
        body.hasPrevious = false;
        slot.out = !c.mover;
    }

    // The band of heights around the movers in which still shapes take part this tick.
    void measureReach() {
        // Empty until a live mover is seen: with none, nothing takes part.
        reachLow = std::numeric_limits<float>::infinity();
        reachHigh = -std::numeric_limits<float>::infinity();
        if (moversStale) {
            movers.clear();
            for (Slot& slot : slots) {
                if (!slot.collider) continue;
                if (slot.collider->mover) movers.push_back(slot.collider);
                slot.out = !slot.collider->body->inWorld && !slot.collider->mover;
                slot.transform->setHeightWatched(false);
            }
            for (Slot& slot : slots)
                if (slot.collider && !slot.collider->mover && !slot.restless) slot.transform->setHeightWatched(true);
            moversStale = false;
        } else if (!fresh.empty()) {
            // New shapes are the last slots: movers among them come after the others, as a
            // gathering over all the slots would put them. A transform shared with an older
            // shape keeps its watch if either stands still.
            for (const std::size_t i : fresh) {
                Slot& slot = slots[i];
                if (!slot.collider) continue;
                if (slot.collider->mover) movers.push_back(slot.collider);
                slot.out = !slot.collider->body->inWorld && !slot.collider->mover;
            }
            for (const std::size_t i : fresh)
                if (slots[i].collider && !slots[i].collider->mover) slots[i].transform->setHeightWatched(true);
        }
        fresh.clear();
        for (Collider* c : movers) {
            if (!live(*c)) continue;
            const float y = c->gameObject().transform.localToWorld()[3].y;
            const float from = y - c->travel.y;
            reachLow = std::min(reachLow, std::min(y, from) - kReach);
            reachHigh = std::max(reachHigh, std::max(y, from) + kReach);
        }
    }

    bool outOfReach(const Slot& slot) const { return slot.high < reachLow || slot.low > reachHigh; }

    // Far from the ball, with its height as it was: out of the search and staying out.
    bool staysOut(const Slot& slot) const {
        return slot.out && slot.transform->heightUnchangedSince(slot.heightStamp) && outOfReach(slot);
    }

    // Most shapes in a tall scene stand still or are switched off: far from the ball or off they
    // stay out of the search, near it they stay in as they are. None of them needs a closer
    // look. Far shapes keep their heights while the tower turns, so they stay out then too.
    bool standsStill(Slot& slot) {
        Collider& c = *slot.collider;
        Collider::Body& body = *c.body;
        if (!body.inWorld) return !live(c);  // visit has found it within reach or moved
        if (!slot.transform->unchangedSince(body.stamp)) return false;
        return live(c) && (c.mover || !outOfReach(slot));
    }

    // Out of the search on an object that is off or going: it stays out until some object is
    // switched on (a shape's own enabled flag can change unseen, so that alone does not park).
    static bool switchedOff(const Slot& slot) {
        const GameObject& obj = slot.collider->gameObject();
        return !slot.collider->body->inWorld && (!obj.activeInHierarchy() || obj.destroyRequested());
    }

    void visit(Slot& slot) {
        if (!staysOut(slot) && !standsStill(slot)) sync(slot);
    }

    // A full pass set off by a move finds the still shapes that moved; they become restless, and
    // so does every shape on the same transform, whose height is no longer watched.
    void findRestless() {
        std::vector<Transform*> moved;
        for (const Slot& slot : slots)
            if (slot.collider && !slot.collider->mover && !slot.restless && slot.heightStamp != 0 &&
                !slot.transform->heightUnchangedSince(slot.heightStamp))
                moved.push_back(slot.transform);
        if (moved.empty() || restlessCount + static_cast<int>(moved.size()) > kMaxRestless) return;
        for (Slot& slot : slots)
            if (slot.collider && !slot.restless &&
                std::find(moved.begin(), moved.end(), slot.transform) != moved.end()) {
                slot.restless = true;
                ++restlessCount;
                slot.transform->setHeightWatched(false);
            }
    }

    void fullPass(bool moved) {
        if (moved && restlessCount < kMaxRestless) findRestless();
        seenHeightChanges = Transform::watchedHeightChanges();
        slotsChanged = false;
        watched.clear();
        above.clear();
        below.clear();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (!slot.collider) continue;
            visit(slot);
            if (slot.restless) {
                if (!switchedOff(slot)) watched.push_back(i);
            } else if (!staysOut(slot)) {
                if (!switchedOff(slot)) watched.push_back(i);
            } else if (slot.high < reachLow)
                below.push_back({slot.high, i});
            else
                above.push_back({slot.low, i});
        }
        std::make_heap(above.begin(), above.end(), nearerAbove);
        std::make_heap(below.begin(), below.end(), nearerBelow);
        noteParkedEdges();
    }

    void noteParkedEdges() {
        parkedAbove = above.empty() ? std::numeric_limits<float>::infinity() : above.front().edge;
        parkedBelow = below.empty() ? -std::numeric_limits<float>::infinity() : below.front().edge;
    }

    // The parked shapes the reach has come to join the watched ones, looked at as a full pass
    // would look at them; the rest stay parked.
    void wakeReached() {
        const std::size_t first = watched.size();
        while (!above.empty() && above.front().edge <= reachHigh) {
            std::pop_heap(above.begin(), above.end(), nearerAbove);
            if (slots[above.back().slot].collider) watched.push_back(above.back().slot);
            above.pop_back();
        }
        while (!below.empty() && below.front().edge >= reachLow) {
            std::pop_heap(below.begin(), below.end(), nearerBelow);
            if (slots[below.back().slot].collider) watched.push_back(below.back().slot);
            below.pop_back();
        }
        noteParkedEdges();
        // In slot order, as the full pass keeps them.
        std::sort(watched.begin() + static_cast<std::ptrdiff_t>(first), watched.end());
        std::inplace_merge(watched.begin(), watched.begin() + static_cast<std::ptrdiff_t>(first), watched.end());
    }

    // Looks at the watched shapes, and parks those that have left the reach or been switched
    // off, as a full pass would: a climbing ball leaves a ring behind every bounce.
    void pass() {
        const bool moved = Transform::watchedHeightChanges() != seenHeightChanges;
        if (slotsChanged || moved) {
            fullPass(moved);
            return;
        }
        if (reachLow <= parkedBelow || reachHigh >= parkedAbove) wakeReached();
        bool parked = false;
        std::size_t kept = 0;
        for (const std::size_t i : watched) {
            Slot& slot = slots[i];
            if (!slot.collider) continue;
            visit(slot);
            if (slot.restless || !staysOut(slot)) {
                if (!switchedOff(slot)) watched[kept++] = i;
            } else if (slot.high < reachLow) {
                below.push_back({slot.high, i});
                std::push_heap(below.begin(), below.end(), nearerBelow);
                parked = true;
            } else {
                above.push_back({slot.low, i});
                std::push_heap(above.begin(), above.end(), nearerAbove);
                parked = true;
            }
        }
        watched.resize(kept);
        if (parked) noteParkedEdges();
    }

    // Empties the slot of a shape going away; the pairs it was in are forgotten by the caller.
    void empty(Collider& c) {
        Slot& slot = slots[c.body->slot];
        if (slot.restless) --restlessCount;
        if (c.mover) movers.erase(std::remove(movers.begin(), movers.end(), &c), movers.end());
        slot.collider = nullptr;
        slot.transform = nullptr;
        ++emptySlots;
        if (c.body->inBullet) world.removeCollisionObject(&c.body->object);
        delete c.body;
        c.body = nullptr;
    }

    // Once half the slots are empty they are packed, and the next pass is a full one.
    void packIfSparse() {
        if (emptySlots < 64 || emptySlots * 2 < slots.size()) return;
        std::size_t kept = 0;
        for (Slot& slot : slots) {
            if (!slot.collider) continue;
            slot.collider->body->slot = kept;
            slots[kept++] = slot;
        }
        slots.resize(kept);
        emptySlots = 0;
        fresh.clear();
        moversStale = true;
        slotsChanged = true;
    }

    void sync(Slot& slot) {
        Collider& c = *slot.collider;
        Collider::Body& body = *c.body;
        const Transform& transform = *slot.transform;
        if (!c.mover && !transform.heightUnchangedSince(slot.heightStamp)) {
            heightBand(c, transform.localToWorld(), slot.low, slot.high);
            slot.heightStamp = transform.heightStamp();
        }
        if (!live(c) || (!c.mover && outOfReach(slot))) {
            leaveWorld(slot);
            return;
        }
        if (!body.shape) {
            // Made on first use: the shape's fields are set after the component is attached.
            body.shape = makeShape(c);
            body.object.setCollisionShape(body.shape.get());
        }
        const std::uint64_t stamp = transform.worldStamp();
        if (body.inWorld && stamp == body.stamp) return;
        body.stamp = stamp;
        const glm::mat4& m = transform.localToWorld();
        const glm::vec3 scale = transform.lossyScale();
        const glm::vec3 origin = glm::vec3(m * glm::vec4(c.center, 1.0f));
        const glm::quat q = glm::normalize(
            glm::quat_cast(glm::mat3(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z)));
        btTransform t;
        t.setOrigin(btVector3(origin.x, origin.y, origin.z));
        t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        if (body.inWorld && scale == body.appliedScale && t == body.object.getWorldTransform()) return;
        body.object.setWorldTransform(t);
        if (scale != body.appliedScale) {
            body.shape->setLocalScaling(btVector3(scale.x, scale.y, scale.z));
            body.appliedScale = scale;
        }
        body.inWorld = true;
        slot.out = false;
        if (c.mover) return;  // movers look for their contacts themselves
        if (body.inBullet) {
            world.updateSingleAabb(&body.object);
        } else {
            world.addCollisionObject(&body.object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
            body.inBullet = true;
        }
    }

    // A one-way shape is touched only by a body that was above it at the previous tick, or
    // that was already touching it.
    bool oneWayAllows(const Pair& p) const {
        const bool aOne = p.a->oneWay;
        const bool bOne = p.b->oneWay;
        if (!aOne && !bOne) return true;
        if (aOne && bOne) return false;
        if (std::binary_search(previous.begin(), previous.end(), p, pairLess)) return true;
        const Collider::Body& platform = aOne ? *p.a->body : *p.b->body;
        const Collider::Body& mover = aOne ? *p.b->body : *p.a->body;
        if (!platform.hasPrevious || !mover.hasPrevious) return false;
        return mover.previousMin.y() >= platform.previousMax.y() - kOneWaySlack;
    }

    // Gathers the touching pairs Bullet finds for one query.
    struct Touching : btCollisionWorld::ContactResultCallback {
        std::vector<Pair>& out;
        explicit Touching(std::vector<Pair>& pairs) : out(pairs) {}
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                                 const btCollisionObjectWrapper* second, int, int) override {
            if (point.getDistance() > 0.0f) return 0.0f;
            auto* a = static_cast<Collider*>(first->getCollisionObject()->getUserPointer());
            auto* b = static_cast<Collider*>(second->getCollisionObject()->getUserPointer());
            if (a->body->id > b->body->id) std::swap(a, b);
            if (out.empty() || !(out.back() == Pair{a, b})) out.push_back({a, b});
            return 0.0f;
        }
    };

    // Each mover asks Bullet which still shapes it touches now, and movers are tried against
    // each other; nothing that stands still is looked at twice.
    void collectTouching() {
        current.clear();
        Touching touching(current);
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Collider::Body& body = *movers[i]->body;
            if (!body.inWorld) continue;
            world.contactTest(&body.object, touching);
            for (std::size_t k = i + 1; k < movers.size(); ++k)
                if (movers[k]->body->inWorld) world.contactPairTest(&body.object, &movers[k]->body->object, touching);
        }
        std::sort(current.begin(), current.end(), pairLess);
        current.erase(std::unique(current.begin(), current.end()), current.end());
        current.erase(
            std::remove_if(current.begin(), current.end(), [this](const Pair& p) { return !oneWayAllows(p); }),
            current.end());
    }

    // The closest solid shape a mover strikes along its path, leaving out triggers, shapes it was
    // already touching and one-way shapes it did not come down onto.
    struct FirstStruck : btCollisionWorld::ClosestConvexResultCallback {
        const Impl& world;
        const Collider& mover;
        bool falling;
        FirstStruck(const Impl& w, const Collider& m, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), world(w), mover(m), falling(to.y() < from.y()) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* other = static_cast<const Collider*>(object->getUserPointer());
            if (other == &mover || other->isTrigger || (other->oneWay && !falling)) return false;
            Pair p{const_cast<Collider*>(&mover), const_cast<Collider*>(other)};
            if (p.a->body->id > p.b->body->id) std::swap(p.a, p.b);
            return !std::binary_search(world.previous.begin(), world.previous.end(), p, pairLess);
        }
    };

    // A solid mover that travelled far in one tick is stopped where its path first strikes a
    // solid shape, as a real body would be, so falls of any speed land on what lies in the way.
    void sweepMovers() {
        for (Collider* c : movers) {
            Collider::Body& body = *c->body;
            const glm::vec3 travel = std::exchange(c->travel, glm::vec3(0.0f));
            if (c->isTrigger || !body.inWorld) continue;
            const btVector3 to = body.object.getWorldTransform().getOrigin();
            const btVector3 path(travel.x, travel.y, travel.z);
            const btVector3 from = to - path;
            btVector3 extentMin, extentMax;
            body.shape->getAabb(btTransform::getIdentity(), extentMin, extentMax);
            const btVector3 extent = extentMax - extentMin;
            const btScalar size = std::min({extent.x(), extent.y(), extent.z()});
            const btScalar length = path.length();
            if (length <= kSweepFraction * size) continue;
            const auto* convex = dynamic_cast<const btConvexShape*>(body.shape.get());
            if (!convex) continue;
            btTransform start = body.object.getWorldTransform();
            start.setOrigin(from);
            FirstStruck struck(*this, *c, from, to);
            world.convexSweepTest(convex, start, body.object.getWorldTransform(), struck);
            if (!struck.hasHit() || struck.m_closestHitFraction <= 0) continue;
            const btScalar along = std::min(length, struck.m_closestHitFraction * length + kSweepPenetration);
            const btVector3 stop = from + path * (along / length);
            Transform& transform = c->gameObject().transform;
            const btVector3 shift = stop - to;
            transform.setPosition(transform.position() + glm::vec3(shift.x(), shift.y(), shift.z()));
            btTransform placed = body.object.getWorldTransform();
            placed.setOrigin(stop);
            body.object.setWorldTransform(placed);
            body.stamp = transform.worldStamp();
        }
    }

    // Only one-way shapes and the movers coming onto them need the bounds of the previous tick.
    void rememberBounds() {
        auto remember = [](Collider::Body& body) {
            body.shape->getAabb(body.object.getWorldTransform(), body.previousMin, body.previousMax);
            body.hasPrevious = true;
        };
        for (Collider* m : movers)
            if (m->body->inWorld) remember(*m->body);
        const btCollisionObjectArray& inBullet = world.getCollisionObjectArray();
        for (int i = 0, n = inBullet.size(); i < n; ++i) {
            const Collider& c = *static_cast<Collider*>(inBullet[i]->getUserPointer());
            if (c.oneWay) remember(*c.body);
        }
    }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}

CollisionWorld::~CollisionWorld() {
    for (Impl::Slot& slot : impl_->slots) {
        Collider* c = slot.collider;
        if (!c) continue;
        if (c->body->inBullet) impl_->world.removeCollisionObject(&c->body->object);
        delete c->body;
        c->body = nullptr;
    }
}

void CollisionWorld::add(Collider& c) {
    auto* body = new Collider::Body();
    body->object.setUserPointer(&c);
    body->id = impl_->nextId++;
    body->slot = impl_->slots.size();
    c.body = body;
    impl_->slots.push_back({&c, &c.gameObject().transform});
    // The new shape is looked at in the next pass, after the movers are gathered with it; the
    // last slot keeps the watched list in slot order.
    impl_->fresh.push_back(body->slot);
    impl_->watched.push_back(body->slot);
}

void CollisionWorld::remove(std::span<Collider* const> colliders) {
    // One pass over the shapes and the pairs for the lot, so freeing a tower costs time in its size.
    std::unordered_set<const Collider*> gone;
    for (Collider* c : colliders)
        if (c && c->body) gone.insert(c);
    if (gone.empty()) return;
    auto& previous = impl_->previous;
    previous.erase(std::remove_if(previous.begin(), previous.end(),
                                  [&](const Pair& p) { return gone.contains(p.a) || gone.contains(p.b); }),
                   previous.end());
    for (Collider* c : colliders)
        if (c && c->body) impl_->empty(*c);
    impl_->packIfSparse();
}

void CollisionWorld::remove(Collider& c) {
    if (!c.body) return;
    impl_->forgetPairs(c);
    impl_->empty(c);
    impl_->packIfSparse();
}

void CollisionWorld::step() {
    Impl& w = *impl_;
    w.measureReach();
    w.pass();
    w.sweepMovers();
    w.collectTouching();

    w.entered.clear();
    std::set_difference(w.current.begin(), w.current.end(), w.previous.begin(), w.previous.end(),
                        std::back_inserter(w.entered), pairLess);
    w.previous.swap(w.current);
    w.rememberBounds();

    for (const Pair& p : w.entered) {
        const bool trigger = p.a->isTrigger || p.b->isTrigger;
        deliver(p.a->gameObject(), p.b->gameObject(), trigger);
        deliver(p.b->gameObject(), p.a->gameObject(), trigger);
    }
}

void CollisionWorld::objectActivated() { impl_->slotsChanged = true; }

int CollisionWorld::colliderCount() const { return static_cast<int>(impl_->slots.size() - impl_->emptySlots); }
int CollisionWorld::touchingPairCount() const { return static_cast<int>(impl_->previous.size()); }

}  // namespace engine
