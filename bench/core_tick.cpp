// One fixed tick of a scene of 200 objects, 60 of them with colliders, one a moving sphere.

#include <benchmark/benchmark.h>

#include <cmath>

#include "CountingAllocator.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace {

class Spin : public engine::Component {
public:
    void fixedUpdate(float dt) override { transform().rotate({0, 90.0f * dt, 0}); }
};

// Falls a little faster each tick until a contact sets the speed upwards again, so the sphere
// keeps moving without a rigid body or input.
class Bounce : public engine::Component {
public:
    float speed = 0.0f;
    void fixedUpdate(float dt) override {
        // The speed drops before the move, so the first tick after a contact moves at 12.0, not
        // 12.5. The 0.5 is per tick and is not scaled by dt.
        speed -= 0.5f;
        transform().translate({0, speed * dt, 0});
    }
    void onContact(engine::GameObject&) override { speed = 12.5f; }
};

void buildScene(engine::Engine& e) {
    engine::GameObject& tower = e.createObject("tower");
    tower.addComponent<Spin>();
    int colliders = 0;
    for (int i = 0; i < 199; ++i) {
        // Objects 0 to 119 hang under the spinning tower and turn with it; the other 79 have no
        // parent.
        engine::GameObject& o = e.createObject("o" + std::to_string(i), i < 120 ? &tower : nullptr);
        o.transform.setLocalPosition({1.6f * std::sin(i * 0.7f), 2.0f * (i % 30), 1.6f * std::cos(i * 0.7f)});
        // The first 59 objects get boxes, all of them under the tower; the ball's sphere makes 60.
        if (colliders < 59) {
            engine::addBoxCollider(o, {1.3f, 0.2f, 1.0f}, {0, -0.1f, 0}, i % 5 == 0);
            ++colliders;
        }
    }
    engine::GameObject& ball = e.createObject("ball");
    ball.transform.setLocalPosition({0, 3, 1.6f});
    engine::addSphereCollider(ball, 0.3f).mover = true;
    ball.addComponent<Bounce>();
}

void BM_FixedTick(benchmark::State& state) {
    engine::Engine e;
    buildScene(e);
    for (int i = 0; i < 200; ++i) e.step(engine::Engine::fixedDeltaTime);  // reach steady state
    // Read after the warm-up, so allocations from building the scene and the first 200 steps stay
    // out of the figure.
    const long before = bench::allocations.load();
    long ticks = 0;
    for (auto _ : state) {
        e.step(engine::Engine::fixedDeltaTime);
        ++ticks;
    }
    state.counters["allocs/tick"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(ticks);
    state.counters["colliders"] = e.collisions().colliderCount();
}
BENCHMARK(BM_FixedTick);

}  // namespace

BENCHMARK_MAIN();
