/*
 * Drives the small moving parts of the menu and the first run's hint, each from its own per-frame
 * step. The slide hint asks the run for a cue: without one the finger slides freely, with one it
 * swipes, holds or rests to match the ball. The other components keep a name's plate, a refused
 * price's shake and the active skin's preview up to date. Linked labels, images and objects may be
 * absent, and the part that needs them is then skipped.
 */
#include "screens/MenuLooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/Stair.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"

#include "actors/RingLayout.h"
#include "run/StairCreator.h"
#include "screens/StoreItem.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

namespace {
// Canvas units kept clear on both sides of the hint, so besideTower asks for the hint's width plus
// 80.
constexpr float kHintMargin = 40.0f;
// The hint's colours: the finger, its tip swiping, lined up and resting; the timing words lit and not.
constexpr engine::Color kFinger = engine::Color{1.0f, 1.0f, 1.0f, 0.95f};
constexpr engine::Color kAccent = engine::Color::rgb255(255, 118, 87);
constexpr engine::Color kLinedUpColor = engine::Color::rgb255(63, 166, 92);
constexpr engine::Color kResting = engine::Color{1.0f, 0.46f, 0.34f, 0.45f};
constexpr engine::Color kLit = engine::Color::rgb255(255, 214, 90);
constexpr engine::Color kQuiet = engine::Color{1.0f, 1.0f, 1.0f, 0.7f};
}  // namespace

void NamePlate::onStart() { startRoutine(Follow()); }

engine::Routine NamePlate::Follow() {
    while (true) {
        follow();
        co_await engine::NextFrame{};
    }
}

// The plate hides when the label is missing, disabled or empty, and its colour is worked out again
// only while it shows.
void NamePlate::follow() {
    engine::Image* p = plate.get();
    const engine::TextLabel* n = name.get();
    if (!p) return;
    p->enabled = n && n->enabled && !n->text.empty();
    if (p->enabled) p->color = engine::plateFor(n->color);
}

// The resting place is read only when no shake is running. A second tap mid-shake would otherwise
// take a displaced x as home and leave the button off its place; it just restarts the clock
// instead.
void ShortOfCoins::Show() {
    engine::RectTransform* rt = shaken.get();
    if (rt && t_ < 0.0f) homeX_ = rt->anchoredPosition.x;
    t_ = 0.0f;
    if (notice) notice->setActive(true);
}

void ShortOfCoins::update(float dt) {
    if (t_ < 0.0f) return;
    t_ += dt;
    if (engine::RectTransform* rt = shaken.get()) {
        // A few quick swings either side, dying away.
        const float left = std::max(0.0f, 1.0f - t_ / kShakeSeconds);
        // Nine swings a second, up to 14 units wide and shrinking evenly: at 0.2 seconds the limit
        // is 7 units. From 0.4 seconds on the factor is 0, so the button sits at home while the
        // notice stays until 1.6 seconds.
        rt->anchoredPosition.x = homeX_ + 14.0f * left * std::sin(t_ * 2.0f * std::numbers::pi_v<float> * 9.0f);
    }
    if (t_ >= kNoticeSeconds) {
        t_ = -1.0f;
        if (engine::RectTransform* rt = shaken.get()) rt->anchoredPosition.x = homeX_;
        if (notice) notice->setActive(false);
    }
}

// Measured from the canvas middle. With a canvas of 2000, a hint of 400 and a reach of 300, the
// free side is 700, more than the 480 needed, so the result is 300 + 350 = 650. A canvas of 1400
// leaves only 400 and gives 0.
float SlideHint::besideTower(float canvasWidth, float hintWidth, float reachOfStairs) {
    const float freeSide = canvasWidth * 0.5f - reachOfStairs;
    if (freeSide < hintWidth + 2.0f * kHintMargin) return 0.0f;
    return reachOfStairs + freeSide * 0.5f;
}

// Nothing returned means there is no run to follow and the finger slides freely; an empty Cue
// means the ball is low and the finger should rest.
std::optional<SlideHint::Cue> SlideHint::cueOf(const StairCreator& run) {
    const engine::GameObject* ball = run.ball.get();
    if (!ball || !run.Cylinder) return std::nullopt;
    const glm::vec3 b = ball->transform.position();
    const float bottom = b.y - ringlayout::kBallRadius;
    // The highest stair under the ball's underside: the one it would land on if it were under it.
    const engine::GameObject* support = nullptr;
    for (const engine::ObjectRef& ref : run.stairs) {
        const engine::GameObject* ring = ref.get();
        const engine::GameObject* piece = ring ? ring->find("stair") : nullptr;
        if (!piece) continue;
        // The small allowance keeps a stair level with the ball's underside counted as below it.
        // Stopping early relies on the stairs being ordered by height.
        if (piece->transform.position().y > bottom + 1e-3f) break;  // kept from the bottom up
        support = piece;
    }
    const Stair* stair = support ? support->getComponent<Stair>() : nullptr;
    if (!stair || stair->finished) return Cue{};
    const glm::vec3 p = support->transform.position();
    // Both angles are taken about the vertical axis through the world origin, so the difference is
    // the turn that brings the stair to the ball's column.
    float turn = glm::degrees(std::atan2(b.x, b.z) - std::atan2(p.x, p.z));
    // Brings the turn within half a circle either way, so the hint shows the shorter way round: a
    // ball at 170 degrees and a stair at -170 differ by 340, which becomes -20.
    turn = std::remainder(turn, 360.0f);
    return Cue{true, turn};
}

void SlideHint::onStart() {
    if (auto* rt = gameObject().getComponent<engine::RectTransform>()) homeX_ = rt->anchoredPosition.x;
    run_ = StairCreator::Find(engine());
}

void SlideHint::update(float dt) {
    if (auto* rt = gameObject().getComponent<engine::RectTransform>()) {
        const engine::render::CanvasFrame f = engine::render::screenFrame(engine().input());
        // Sideways the hint is laid out narrower, to fit beside the stairs.
        if (f.wide && rt->wide)
            rt->wide->anchoredPosition.x =
                homeX_ + besideTower(f.extent.x, rt->wide->size.x * rt->wide->scale, stairReach * f.extent.y);
        else
            rt->anchoredPosition.x = homeX_;
    }
    const StairCreator* run = run_.get();
    // A paused or finished run gives no cue, which is why the finger slides freely under the menu.
    cue_ = run && !LocalDBManager::paused && !run->finish ? cueOf(*run) : std::nullopt;
    if (cue_) {
        follow(*cue_, dt);
        return;
    }
    t_ = std::fmod(t_ + dt, period);
    if (finger) finger->anchoredPosition.x = reach * std::sin(2.0f * std::numbers::pi_v<float> * t_ / period);
    // The last cue may have left the finger and tip faded or green, so their colours are set back
    // here.
    if (finger)
        if (auto* disc = finger->gameObject().getComponent<engine::Image>()) disc->color = kFinger;
    if (tip) tip->color = kAccent;
    if (timing) timing->color = kQuiet;
}

// Three states: swiping while the stair still has to turn, holding where it is at full strength
// once lined up, and easing back to the middle while the ball is low.
void SlideHint::follow(const Cue& cue, float dt) {
    float x = finger ? finger->anchoredPosition.x : 0.0f;
    float shown = 1.0f;  // how opaque the finger is
    const bool linedUp = cue.high && std::abs(cue.turn) <= kLinedUp;
    if (cue.high && !linedUp) {
        // Out from the middle the way the finger should go, fading at the end of the stroke, and
        // again from the middle: never a stroke back, which would show the wrong way.
        t_ = std::fmod(t_ + dt, swipe);
        // The stroke takes the first 0.36 of 0.6 seconds and slows as it goes: halfway, at 0.18
        // seconds, the finger is already at 195 of 260 units. The rest of the time fades it out,
        // half gone at 0.48 seconds.
        const float stroke = swipe * 0.6f;
        const float out = std::min(1.0f, t_ / stroke);
        // A positive turn is made by moving the finger left, hence the reversed sign.
        const float side = cue.turn > 0.0f ? -1.0f : 1.0f;
        x = side * reach * (1.0f - (1.0f - out) * (1.0f - out));
        shown = t_ < stroke ? 1.0f : 1.0f - (t_ - stroke) / (swipe - stroke);
    } else if (!cue.high) {
        // Clearing the clock makes the next swipe start from the middle. The exponential easing
        // shrinks the offset at the same rate whatever the frame length.
        t_ = 0.0f;
        x *= std::exp(-dt * 8.0f);  // back to rest in the middle while the ball is low
    }
    if (finger) {
        finger->anchoredPosition.x = x;
        if (auto* disc = finger->gameObject().getComponent<engine::Image>())
            disc->color = kFinger.withAlpha(kFinger.a * shown);
    }
    if (tip) {
        const engine::Color c = linedUp ? kLinedUpColor : cue.high ? kAccent : kResting;
        tip->color = c.withAlpha(c.a * shown);
    }
    if (timing) timing->color = cue.high ? kLit : kQuiet;
}

// Read afresh each frame, so a change of skin shows without being announced. The first active item
// wins; with none active the previous picture and name stay.
void ActiveSkinPreview::update(float) {
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) {
        if (!item.active) continue;
        if (picture) picture->sprite = item.storeImagePath;
        if (name) name->text = StoreItem::DisplayName(item.name);
        return;
    }
}
