#include "actors/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "actors/Ball.h"
#include "actors/CircleGold.h"
#include "actors/StairBase.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "run/StairCreator.h"
#include "scene/Templates.h"

namespace {

// An angle in degrees brought into (-180, 180].
float signedAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

// Speed lost per second by a bouncing ball: 0.5 per 0.02 s tick.
constexpr float kGravity = 25.0f;

}  // namespace

void AutoPlayer::onStart() {
    if (engine::GameObject* cam = engine().mainCamera()) creator_ = cam->getComponent<StairCreator>();
}

void AutoPlayer::update(float dt) {
    engine::Input& in = engine().input();
    StairCreator* sc = creator_.get();
    if (!sc || !sc->ball || sc->finish || LocalDBManager::paused) {
        if (holding_) in.release();
        holding_ = false;
        return;
    }
    drag(wantedTurn(dt));
}

float AutoPlayer::wantedTurn(float dt) {
    using namespace ringlayout;
    StairCreator& sc = *creator_;
    const float y = sc.ball->transform.position().y;
    // The ball moves on fixed ticks, which some frames don't have: keep the last seen speed then.
    if (seenBall_ && y != lastBallY_) {
        velocity_ = (y - lastBallY_) / (dt + sinceMove_);
        sinceMove_ = 0.0f;
    } else {
        sinceMove_ += dt;
    }
    const float vy = velocity_;
    lastBallY_ = y;
    seenBall_ = true;
    const float bottom = y - kBallRadius;

    // The final rise: steer the coins of the spiral into the ball's path.
    if (ball_.get() == nullptr || &ball_->gameObject() != sc.ball.get()) ball_ = sc.ball->getComponent<Ball>();
    if (const Ball* ball = ball_.get(); ball && ball->finalRise()) {
        if (coinRings_.empty()) {
            for (const auto& o : engine().objects())
                if (auto* ring = o->getComponent<CircleGold>()) coinRings_.emplace_back(ring);
            // From the bottom up: the spiral only turns with the tower, so this order holds.
            std::stable_sort(coinRings_.begin(), coinRings_.end(), [](const auto& a, const auto& b) {
                return a->transform().position().y < b->transform().position().y;
            });
        }
        // The lowest coin left at or above the ball.
        for (const engine::Ref<CircleGold>& ref : coinRings_) {
            const CircleGold* ring = ref.get();
            if (!ring || !ring->gold || !ring->gold->activeInHierarchy()) continue;
            if (ring->transform().position().y < y) continue;
            return -signedAngle(ring->transform().yaw());
        }
        return 0.0f;
    }

    // The rings just above and just below the ball's underside.
    engine::GameObject* next = nullptr;
    engine::GameObject* support = nullptr;
    // The tower only turns about its axis, so a ring's height is the tower's plus its own.
    const float towerY = sc.Cylinder ? sc.Cylinder->transform.position().y : 0.0f;
    float nextH = 0.0f;
    // The run keeps its rings from the bottom up, so the first one above the ball is the next.
    for (const engine::ObjectRef& ref : sc.stairs) {
        engine::GameObject* ring = ref.get();
        if (!ring) continue;
        const float h = towerY + ring->transform.localPosition().y;
        if (h > bottom + 0.02f) {
            next = ring;
            nextH = h;
            break;
        }
        support = ring;
    }

    if (next && vy > 0.0f) {
        const float h = nextH;
        const float peakBottom = bottom + vy * vy / (2.0f * kGravity);
        if (bottom < h && peakBottom > h - kStairThickness - 0.05f) {
            // Rising into the next ring's height: its stair must be out of the way.
            const float a = signedAngle(next->transform.yaw());
            if (std::abs(a) >= clearance) return 0.0f;
            return a >= 0.0f ? clearance - a : -clearance - a;
        }
    }
    if (!support) return 0.0f;
    return -signedAngle(support->transform.yaw());
}

void AutoPlayer::drag(float turn) {
    engine::Input& in = engine().input();
    const StairCreator& sc = *creator_;
    if (!sc.Cylinder) return;
    const float yaw = sc.Cylinder->transform.yaw();
    const float width = in.screenWidth > 0.0f ? in.screenWidth : 1080.0f;
    const float degreesPerWidth = LocalDBManager::rotSpeed;

    if (!holding_) {
        if (std::abs(turn) < 0.5f) return;
        // Press on the side that leaves the most room for the drag: the yaw grows as the finger
        // moves left.
        pressX_ = turn > 0.0f ? width * 0.95f : width * 0.05f;
        pressYaw_ = yaw;
        in.press(pressX_);
        holding_ = true;
        ++presses_;
        return;  // the press frame fixes the drag's origin; the move comes next frame
    }
    if (std::abs(turn) < 0.5f) return;  // hold still
    float fromPress = signedAngle(yaw + turn - pressYaw_);
    // A half turn reads +180 either way round; for a finger pressed to turn the other way that
    // is out of reach, and the press would be made again for ever.
    if (std::abs(fromPress) > 179.99f && (fromPress < 0.0f) != (turn < 0.0f)) fromPress = -fromPress;
    const float x = pressX_ - fromPress / degreesPerWidth * width;
    if (x < 0.0f || x > width) {
        in.release();  // out of reach of this press: lift the finger and press again
        holding_ = false;
        return;
    }
    in.moveTo(x);
}
