#include "actors/RunView.h"

#include <algorithm>
#include <cmath>

#include "actors/ActiveRun.h"
#include "actors/Ball.h"
#include "actors/BallFlight.h"
#include "actors/CircleGold.h"
#include "actors/RingLayout.h"
#include "platform/core/Engine.h"

float signedAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

RunView RunWatcher::look(engine::Engine& e, ActiveRun& sc) {
    using namespace ringlayout;
    RunView v;
    v.time = e.time();
    if (!sc.ball) return v;
    const float y = sc.ball->transform.position().y;
    // The ball moves once per fixed tick; frames come at their own pace, so some hold no tick
    // and the speed is the move over the ticks it took, not over the frames.
    const long steps = e.fixedStepCount();
    if (seenBall_ && y != lastBallY_ && steps > lastSteps_)
        velocity_ = (y - lastBallY_) / (static_cast<float>(steps - lastSteps_) * engine::Engine::fixedDeltaTime);
    if (!seenBall_ || y != lastBallY_) {
        lastBallY_ = y;
        lastSteps_ = steps;
    }
    seenBall_ = true;
    v.ballBottom = y - kBallRadius;
    v.ballSpeed = velocity_;

    if (ball_.get() == nullptr || &ball_->gameObject() != sc.ball.get()) ball_ = sc.ball->getComponent<Ball>();
    if (const Ball* ball = ball_.get(); ball && ball->finalRise()) {
        v.finalRise = true;
        if (coinRings_.empty()) {
            for (const auto& o : e.objects())
                if (auto* ring = o->getComponent<CircleGold>()) coinRings_.emplace_back(ring);
            // From the bottom up: the spiral only turns with the tower, so this order holds.
            std::stable_sort(coinRings_.begin(), coinRings_.end(), [](const auto& a, const auto& b) {
                return a->transform().position().y < b->transform().position().y;
            });
        }
        for (const engine::Ref<CircleGold>& ref : coinRings_) {
            const CircleGold* ring = ref.get();
            if (!ring || !ring->gold || !ring->gold->activeInHierarchy()) continue;
            if (ring->transform().position().y < y) continue;
            v.hasCoin = true;
            v.coinHeight = ring->transform().position().y;
            v.coinYaw = signedAngle(ring->transform().yaw());
            break;
        }
        return v;
    }

    // The tower only turns about its axis, so a ring's height is the tower's plus its own.
    const float towerY = sc.Cylinder ? sc.Cylinder->transform.position().y : 0.0f;
    // The run keeps its rings from the bottom up, so the first one above the ball is the next.
    for (const engine::ObjectRef& ref : sc.stairs) {
        engine::GameObject* ring = ref.get();
        if (!ring) continue;
        const float h = towerY + ring->transform.localPosition().y;
        const float yaw = signedAngle(ring->transform.yaw());
        if (h > v.ballBottom + 0.02f) {
            v.hasNext = true;
            v.nextHeight = h;
            v.nextYaw = yaw;
            break;
        }
        v.hasSupport = true;
        v.supportHeight = h;
        v.supportYaw = yaw;
    }
    return v;
}

Aim aimFor(const RunView& v, float clearance) {
    using namespace ringlayout;
    if (v.finalRise) {
        if (!v.hasCoin) return {};
        return {-v.coinYaw, Aim::kCoin, v.coinHeight};
    }
    if (v.hasNext && v.ballSpeed > 0.0f) {
        const float peakBottom = v.ballBottom + v.ballSpeed * v.ballSpeed / (2.0f * ballflight::kGravity);
        if (v.ballBottom < v.nextHeight && peakBottom > v.nextHeight - kStairThickness - 0.05f) {
            // Rising into the next ring's height: its stair must be out of the way.
            const float a = v.nextYaw;
            const float turn = std::abs(a) >= clearance ? 0.0f : (a >= 0.0f ? clearance - a : -clearance - a);
            return {turn, Aim::kClearNext, v.nextHeight};
        }
    }
    if (!v.hasSupport) return {};
    return {-v.supportYaw, Aim::kOntoStair, v.supportHeight};
}
