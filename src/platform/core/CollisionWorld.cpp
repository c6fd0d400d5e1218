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
    bool inWorld = false;
    bool hasPrevious = false;
    bool moved = true;
    float radius = 0.0f;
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

// Half the largest extent of the shape, scale included.
float boundingRadius(const Collider& c, const glm::vec3& scale) {
    switch (c.shape) {
        case ShapeType::Sphere: return c.size.x * std::max({scale.x, scale.y, scale.z});
        case ShapeType::Box: return 0.5f * glm::length(c.size * scale);
        case ShapeType::Cylinder: return glm::length(glm::vec3(c.size.x * scale.x, 0.5f * c.size.y * scale.y, c.size.x * scale.z));
        case ShapeType::ConvexHull: {
            float r = 0.0f;
            for (const glm::vec3& p : c.points) r = std::max(r, glm::length(p * scale));
            return r;
        }
    }
    return 0.0f;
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
    std::vector<Pair> previous;
    std::vector<Pair> current;
    std::vector<Pair> entered;
    std::uint64_t nextId = 1;
    unsigned long pass = 0;

    Impl() {
        world.setForceUpdateAllAabbs(false);
        colliders.reserve(256);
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
        for (Collider* c : colliders) {
            if (!c->mover || !live(*c)) continue;
            const float y = c->gameObject().transform.localToWorldInPass(pass)[3].y;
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

    void sync(Collider& c) {
        Collider::Body& body = *c.body;
        GameObject& obj = c.gameObject();
        if (!live(c)) {
            leaveWorld(c);
            return;
        }
        if (!body.shape) {
            // Made on first use: the shape's fields are set after the component is attached.
            body.shape = makeShape(c);
            body.object.setCollisionShape(body.shape.get());
        }
        // One walk up the parent chain gives position, turn and scale together.
        const glm::mat4& m = obj.transform.localToWorldInPass(pass);
        if (!c.mover) {
            if (obj.transform.movedInPass() || !body.inWorld) {
                const glm::vec3 s{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
                body.radius = boundingRadius(c, s);
            }
            const float y = m[3].y;
            if (y + body.radius < reachLow || y - body.radius > reachHigh) {
                leaveWorld(c);
                return;
            }
        }
        if (body.inWorld && !obj.transform.movedInPass()) {
            body.moved = false;
            body.object.setActivationState(ISLAND_SLEEPING);  // Bullet passes over it
            return;
        }
        const glm::vec3 scale{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
        const glm::vec3 origin = glm::vec3(m * glm::vec4(c.center, 1.0f));
        const glm::quat q = glm::normalize(
            glm::quat_cast(glm::mat3(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z)));
        btTransform t;
        t.setOrigin(btVector3(origin.x, origin.y, origin.z));
        t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        body.moved = !body.inWorld || scale != body.appliedScale || !(t == body.object.getWorldTransform());
        if (!body.moved) {
            // Bullet passes over sleeping objects when it updates bounds and pairs.
            body.object.setActivationState(ISLAND_SLEEPING);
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
        for (Collider* c : colliders) {
            Collider::Body& body = *c->body;
            if (!body.inWorld) continue;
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
}

void CollisionWorld::remove(Collider& c) {
    if (!c.body) return;
    auto& cs = impl_->colliders;
    cs.erase(std::remove(cs.begin(), cs.end(), &c), cs.end());
    auto touches = [&c](const Pair& p) { return p.a == &c || p.b == &c; };
    impl_->previous.erase(std::remove_if(impl_->previous.begin(), impl_->previous.end(), touches),
                          impl_->previous.end());
    if (c.body->inWorld) impl_->world.removeCollisionObject(&c.body->object);
    delete c.body;
    c.body = nullptr;
}

void CollisionWorld::step() {
    Impl& w = *impl_;
    // Pass numbers start above the default of a transform that has never been asked.
    ++w.pass;
    if (w.pass == 0) w.pass = 1;
    w.measureReach();
    for (std::size_t i = 0; i < w.colliders.size(); ++i) w.sync(*w.colliders[i]);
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
