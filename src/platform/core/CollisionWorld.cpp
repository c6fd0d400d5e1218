#include "platform/core/CollisionWorld.h"

#include <algorithm>

#include <btBulletCollisionCommon.h>

#include "platform/core/Collider.h"
#include "platform/core/GameObject.h"

namespace engine {

struct Collider::Body {
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    std::uint64_t id = 0;
    std::uint64_t stamp = 0;        // of the object's world matrix when last looked at; 0: never
    std::uint64_t heightStamp = 0;  // of its height row when the band below was worked out
    float low = 0.0f;               // the heights the shape reaches, down and up
    float high = 0.0f;
    bool inWorld = false;
    bool hasPrevious = false;
    bool moved = true;
    glm::vec3 appliedScale{1.0f};
    btVector3 previousMin;
    btVector3 previousMax;
};

namespace {

// A body standing this far above a one-way shape's top still counts as coming from above.
constexpr float kOneWaySlack = 0.02f;
// Still shapes further than this (beyond their own size) from every mover, up or down, take no
// part; nothing in the game moves anywhere near this far in one tick.
constexpr float kReach = 4.0f;

// The lowest and highest world heights the shape reaches, from the height row of its object's
// world matrix alone.
void heightBand(const Collider& c, const glm::mat4& m, float& low, float& high) {
    const glm::vec3 row{m[0][1], m[1][1], m[2][1]};
    const float middle = glm::dot(row, c.center) + m[3][1];
    const glm::vec3 a = glm::abs(row);
    float reach = 0.0f;
    switch (c.shape) {
        case ShapeType::Sphere: reach = c.size.x * glm::length(row); break;
        case ShapeType::Box: reach = 0.5f * glm::dot(a, c.size); break;
        case ShapeType::Cylinder: reach = 0.5f * c.size.y * a.y + c.size.x * std::sqrt(row.x * row.x + row.z * row.z); break;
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

}  // namespace

struct CollisionWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    // Sweep and prune suits a scene whose shapes move a little every tick (the turning tower):
    // it keeps its sorted ends from tick to tick instead of rebuilding a tree.
    bt32BitAxisSweep3 broadphase{btVector3(-1.0e6f, -1.0e6f, -1.0e6f), btVector3(1.0e6f, 1.0e6f, 1.0e6f), 4096, nullptr, true};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<Collider*> colliders;
    // The movers among them, gathered again after shapes come or go.
    std::vector<Collider*> movers;
    bool moversStale = true;
    std::vector<Pair> previous;
    std::vector<Pair> current;
    std::vector<Pair> entered;
    std::uint64_t nextId = 1;

    Impl() {
        world.setForceUpdateAllAabbs(false);
        colliders.reserve(256);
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

    void leaveWorld(Collider& c) {
        Collider::Body& body = *c.body;
        if (body.inWorld) {
            world.removeCollisionObject(&body.object);
            auto touches = [&c](const Pair& p) { return p.a == &c || p.b == &c; };
            previous.erase(std::remove_if(previous.begin(), previous.end(), touches), previous.end());
        }
        body.inWorld = false;
        body.hasPrevious = false;
    }

    // The band of heights around the movers in which still shapes take part this tick.
    void measureReach() {
        reachLow = 0.0f;
        reachHigh = -1.0f;
        if (moversStale) {
            movers.clear();
            for (Collider* c : colliders)
                if (c->mover) movers.push_back(c);
            moversStale = false;
        }
        for (Collider* c : movers) {
            if (!live(*c)) continue;
            const float y = c->gameObject().transform.localToWorld()[3].y;
            if (reachHigh < reachLow) {
                reachLow = reachHigh = y;
            } else {
                reachLow = std::min(reachLow, y);
                reachHigh = std::max(reachHigh, y);
            }
        }
        reachLow -= kReach;
        reachHigh += kReach;
    }

    bool outOfReach(const Collider::Body& body) const { return body.high < reachLow || body.low > reachHigh; }

    // Most shapes in a tall scene stand still or are switched off: far from the ball or off they
    // stay out of the search, near it they stay in, asleep, so Bullet passes over them. None of
    // them needs a closer look. Far shapes keep their heights while the tower turns, so they
    // stay out then too.
    bool standsStill(Collider& c) {
        Collider::Body& body = *c.body;
        const Transform& t = c.gameObject().transform;
        if (!body.inWorld) {
            if (!c.mover && t.heightUnchangedSince(body.heightStamp) && outOfReach(body)) return true;
            return !live(c);
        }
        if (!t.unchangedSince(body.stamp)) return false;
        if (!live(c) || (!c.mover && outOfReach(body))) return false;
        body.moved = false;
        sleep(body);
        return true;
    }

    static void sleep(Collider::Body& body) {
        if (body.object.getActivationState() != ISLAND_SLEEPING) body.object.setActivationState(ISLAND_SLEEPING);
    }

    void sync(Collider& c) {
        Collider::Body& body = *c.body;
        const Transform& transform = c.gameObject().transform;
        if (!c.mover && !transform.heightUnchangedSince(body.heightStamp)) {
            heightBand(c, transform.localToWorld(), body.low, body.high);
            body.heightStamp = transform.heightStamp();
        }
        if (!live(c) || (!c.mover && outOfReach(body))) {
            leaveWorld(c);
            return;
        }
        if (!body.shape) {
            // Made on first use: the shape's fields are set after the component is attached.
            body.shape = makeShape(c);
            body.object.setCollisionShape(body.shape.get());
        }
        const std::uint64_t stamp = transform.worldStamp();
        if (body.inWorld && stamp == body.stamp) {
            body.moved = false;
            sleep(body);
            return;
        }
        body.stamp = stamp;
        const glm::mat4& m = transform.localToWorld();
        const glm::vec3 scale{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
        const glm::vec3 origin = glm::vec3(m * glm::vec4(c.center, 1.0f));
        const glm::quat q = glm::normalize(
            glm::quat_cast(glm::mat3(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z)));
        btTransform t;
        t.setOrigin(btVector3(origin.x, origin.y, origin.z));
        t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        body.moved = !body.inWorld || scale != body.appliedScale || !(t == body.object.getWorldTransform());
        if (!body.moved) {
            sleep(body);
            return;
        }
        body.object.setActivationState(ACTIVE_TAG);
        body.object.setWorldTransform(t);
        if (scale != body.appliedScale) {
            body.shape->setLocalScaling(btVector3(scale.x, scale.y, scale.z));
            body.appliedScale = scale;
        }
        if (!body.inWorld) {
            if (c.mover)
                world.addCollisionObject(&body.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            else
                world.addCollisionObject(&body.object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
            body.inWorld = true;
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

    void collectTouching() {
        current.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            bool touching = false;
            for (int k = 0; k < m->getNumContacts() && !touching; ++k)
                touching = m->getContactPoint(k).getDistance() <= 0.0f;
            if (!touching) continue;
            auto* a = static_cast<Collider*>(m->getBody0()->getUserPointer());
            auto* b = static_cast<Collider*>(m->getBody1()->getUserPointer());
            if (a->body->id > b->body->id) std::swap(a, b);
            current.push_back({a, b});
        }
        // Bullet skips a pair whose bodies both stood still; their touch is as it was.
        for (const Pair& p : previous)
            if (!p.a->body->moved && !p.b->body->moved) current.push_back(p);
        std::sort(current.begin(), current.end(), pairLess);
        current.erase(std::unique(current.begin(), current.end()), current.end());
        current.erase(std::remove_if(current.begin(), current.end(), [this](const Pair& p) { return !oneWayAllows(p); }),
                      current.end());
    }

    void rememberBounds() {
        const btCollisionObjectArray& inWorld = world.getCollisionObjectArray();
        for (int i = 0, n = inWorld.size(); i < n; ++i) {
            Collider::Body& body = *static_cast<Collider*>(inWorld[i]->getUserPointer())->body;
            body.shape->getAabb(body.object.getWorldTransform(), body.previousMin, body.previousMax);
            body.hasPrevious = true;
        }
    }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}

CollisionWorld::~CollisionWorld() {
    for (Collider* c : impl_->colliders) {
        if (c->body->inWorld) impl_->world.removeCollisionObject(&c->body->object);
        delete c->body;
        c->body = nullptr;
    }
}

void CollisionWorld::add(Collider& c) {
    auto* body = new Collider::Body();
    body->object.setUserPointer(&c);
    body->id = impl_->nextId++;
    c.body = body;
    impl_->colliders.push_back(&c);
    impl_->moversStale = true;
}

void CollisionWorld::remove(Collider& c) {
    if (!c.body) return;
    auto& cs = impl_->colliders;
    cs.erase(std::remove(cs.begin(), cs.end(), &c), cs.end());
    impl_->moversStale = true;
    auto touches = [&c](const Pair& p) { return p.a == &c || p.b == &c; };
    impl_->previous.erase(std::remove_if(impl_->previous.begin(), impl_->previous.end(), touches),
                          impl_->previous.end());
    if (c.body->inWorld) impl_->world.removeCollisionObject(&c.body->object);
    delete c.body;
    c.body = nullptr;
}

void CollisionWorld::step() {
    Impl& w = *impl_;
    w.measureReach();
    for (std::size_t i = 0; i < w.colliders.size(); ++i) {
        Collider& c = *w.colliders[i];
        if (!w.standsStill(c)) w.sync(c);
    }
    // Contact points are kept from tick to tick for dynamics, which we don't run; stale points
    // deep inside a shape would report a touch that is over, so every tick starts afresh.
    for (int i = 0; i < w.dispatcher.getNumManifolds(); ++i) w.dispatcher.getManifoldByIndexInternal(i)->clearManifold();
    w.world.performDiscreteCollisionDetection();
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

int CollisionWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int CollisionWorld::touchingPairCount() const { return static_cast<int>(impl_->previous.size()); }

}  // namespace engine
