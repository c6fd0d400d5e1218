#include "actors/HumanPlayer.h"

#include <algorithm>
#include <cmath>

#include "actors/ActiveRun.h"
#include "actors/BallFlight.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"

namespace {

// Remembered frames reach back this far: well past the slowest reaction.
constexpr double kMemorySeconds = 1.0;

}  // namespace

void HumanPlayer::onStart() {
    creator_ = ActiveRun::Find(engine());
    // One draw from the engine's generator, so that --seed makes the player's hand repeatable too.
    rng_.seed(static_cast<std::uint32_t>(engine().random().rangeInt(0, 1 << 30)));
    newDecision();
}

float HumanPlayer::width() const {
    const float w = engine().input().screenWidth;
    return w > 0.0f ? w : 1080.0f;
}

void HumanPlayer::newDecision() {
    reaction_ = std::uniform_real_distribution<float>(kReactionMin, kReactionMax)(rng_);
    aimError_ = std::normal_distribution<float>(0.0f, kAimErrorSigma)(rng_);
    moving_ = false;
}

const HumanPlayer::Seen* HumanPlayer::perceived(double now) {
    // The newest frame at least a reaction old; never one older than the last acted on, since
    // what has been seen cannot be unseen when the next reaction happens to be slower.
    const double latest = std::max(perceivedTime_, now - reaction_);
    const Seen* found = nullptr;
    for (const Seen& s : seen_) {
        if (s.view.time > latest + 1e-9) break;
        found = &s;
    }
    if (found) perceivedTime_ = found->view.time;
    return found;
}

void HumanPlayer::update(float dt) {
    engine::Input& in = engine().input();
    ActiveRun* sc = creator_.get();
    if (!sc || !sc->ball || sc->finish || LocalDBManager::paused) {
        if (holding_) in.release();
        holding_ = false;
        regrip_ = 0.0f;
        seen_.clear();
        perceivedTime_ = -1.0;
        decisionKind_ = Aim::kNone;
        return;
    }
    const double now = engine().time();
    seen_.push_back({watcher_.look(engine(), *sc), drag_});
    while (seen_.size() > 2 && seen_[1].view.time <= now - kMemorySeconds) seen_.pop_front();

    if (const Seen* s = perceived(now)) {
        const RunView& v = s->view;
        const Aim aim = aimFor(v, kClearance);
        const float turn = aim.turn;
        // A new decision whenever what to do, or the ring it is about, changes.
        if (aim.target != decisionKind_ || aim.height != decisionHeight_) {
            decisionKind_ = aim.target;
            decisionHeight_ = aim.height;
            newDecision();
        }
        if (!moving_ && std::abs(turn) >= kDeadband && !tooLate(v, aim, now)) moving_ = true;
        if (moving_) {
            // Where the finger must get to, from where it was when the view was seen: only the
            // finger turns the tower, so its travel stands for the tower's turn.
            targetDrag_ = s->drag - (turn + aimError_) / LocalDBManager::rotSpeed * width();
            actedAge_ = now - v.time;
        }
    }
    moveFinger(targetDrag_, dt);
}

bool HumanPlayer::tooLate(const RunView& v, const Aim& aim, double now) const {
    // The rhythm of a bounce is what a player learns first: a ball seen over a stair has fallen
    // past it by the time the move is done if its arc says so, and a stair turned under it then
    // would only meet it from below on the next rise.
    if (aim.target != Aim::kOntoStair) return false;
    const float move = std::abs(aim.turn) / (kMaxDragSpeed * LocalDBManager::rotSpeed);
    const float t = static_cast<float>(now - v.time) + move;
    const float bottom = v.ballBottom + v.ballSpeed * t - 0.5f * ballflight::kGravity * t * t;
    return bottom < aim.height;
}

void HumanPlayer::moveFinger(float targetDrag, float dt) {
    engine::Input& in = engine().input();
    const float w = width();
    if (regrip_ > 0.0f) {
        regrip_ -= dt;
        return;
    }
    const float need = targetDrag - drag_;
    const float x = pressX_ + (drag_ - dragAtPress_);
    if (holding_ && std::abs(need) < 1.0f) {
        // Nothing to do: a thumb that has wandered towards an edge is lifted, so that the next
        // move, whichever way it goes, has room.
        if (x < w * kRestMargin || x > w * (1.0f - kRestMargin)) {
            in.release();
            holding_ = false;
            regrip_ = kRegripSeconds;
        }
        return;
    }
    if (!holding_) {
        if (std::abs(need) < 1.0f) return;
        // Down where the move fits on the screen, as a thumb finds room for it.
        pressX_ = std::clamp(w * 0.5f - need * 0.5f, w * 0.05f, w * 0.95f);
        in.press(pressX_);
        holding_ = true;
        dragAtPress_ = drag_;
        ++presses_;
        return;
    }
    const float step = kMaxDragSpeed * w * dt;
    const float to = std::clamp(x + std::clamp(need, -step, step), 0.0f, w);
    drag_ += to - x;
    in.moveTo(to);
    if (std::abs(targetDrag - drag_) > 1.0f && (to <= 0.0f || to >= w)) {
        // Out of screen: lift the finger and put it down again further back.
        in.release();
        holding_ = false;
        regrip_ = kRegripSeconds;
    }
}
