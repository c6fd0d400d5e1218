#include "actors/BotHand.h"

#include "actors/ActiveRun.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"

namespace {

// The menu's start control, shown while the menu holds the run (after the draw in VS play).
constexpr std::string_view kStart = "PLAY";
// The pause overlay, up when an ad or the window took the player away from a run.
constexpr std::string_view kResume = "resume";
// The chest is not a button: any tap opens it.
constexpr std::string_view kChest = "the chest";
// In the order a player reaches for them: the continue offer (once a run), then the way on.
constexpr std::string_view kContinue = "Continue";
constexpr std::string_view kPlainButtons[] = {"Next", "Retry"};

engine::render::CanvasFrame screenOf(const engine::Input& in) { return engine::render::screenFrame(in); }

bool visible(const std::vector<engine::render::UiElement>& screen, std::string_view text) {
    for (const engine::render::Tappable& t : engine::render::findTappable(screen, text))
        if (t.button && t.button->interactable) return true;
    return false;
}

}  // namespace

void BotHand::onStart() { run_ = ActiveRun::Find(engine()); }

bool BotHand::tapAt(float x, float y) {
    engine::Input& in = engine().input();
    // A finger already down (or just lifted this frame) would turn this into another gesture.
    if (releaseNext_ || in.pointerHeld || in.pointerUp) return false;
    in.press(x, y);
    releaseNext_ = true;
    ++taps_;
    return true;
}

bool BotHand::pressButton(std::string_view text) {
    const engine::render::CanvasFrame frame = screenOf(engine().input());
    for (const engine::render::Tappable& t :
         engine::render::findTappable(engine::render::collectUi(engine(), frame), text)) {
        if (!t.button || !t.button->interactable) continue;
        const glm::vec4 r = frame.toScreen(t.rect);
        return tapAt(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    }
    return false;
}

std::string BotHand::nextTarget(const ActiveRun& run) const {
    if (!run.finish) {
        // The pause overlay stops the game's clock and the menu holds the run: while neither
        // is so, the run is on and there is nothing to tap.
        if (!LocalDBManager::paused && engine().timeScale() > 0.0f) return {};
        const std::vector<engine::render::UiElement> screen =
            engine::render::collectUi(engine(), screenOf(engine().input()));
        if (LocalDBManager::paused && visible(screen, kStart)) return std::string(kStart);
        if (visible(screen, kResume)) return std::string(kResume);
        return {};
    }
    if (run.successFinish && run.chestExists) return std::string(kChest);
    if (!run.endShown()) return {};
    const std::vector<engine::render::UiElement> screen =
        engine::render::collectUi(engine(), screenOf(engine().input()));
    if (!continued_ && visible(screen, kContinue)) return std::string(kContinue);
    for (std::string_view plain : kPlainButtons)
        if (visible(screen, plain)) return std::string(plain);
    return {};
}

void BotHand::update(float) {
    if (releaseNext_) {
        engine().input().release();
        releaseNext_ = false;
        return;
    }
    const ActiveRun* run = run_.get();
    const std::string target = run ? nextTarget(*run) : std::string();
    if (target != target_) {
        target_ = target;
        seenFor_ = 0.0f;
        return;
    }
    // Reactions take time as it passes: a paused game stands still, the hand doesn't.
    seenFor_ += engine().unscaledDeltaTime();
    if (target_.empty() || seenFor_ < reaction) return;
    const engine::Input& in = engine().input();
    bool pressed = false;
    if (target_ == kChest)
        pressed = tapAt(in.screenWidth * 0.5f, in.screenHeight * 0.5f);
    else
        pressed = pressButton(target_);
    if (!pressed) return;
    if (target_ == kContinue) continued_ = true;
    target_.clear();
    seenFor_ = 0.0f;
}
