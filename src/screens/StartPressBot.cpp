/*
 * Taps the menu's start control over two updates: one finds the control and presses its centre,
 * the next releases, so a press is never left held.
 */
#include "screens/StartPressBot.h"

#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"

void StartPressBot::update(float) {
    engine::Input& in = engine().input();
    if (holding_) {
        in.release();
        holding_ = false;
        return;
    }
    // The start control only shows while the menu holds the run.
    if (in.pointerHeld || !LocalDBManager::paused) return;
    const engine::render::CanvasFrame frame = engine::render::CanvasFrame::fit(in.screenWidth, in.screenHeight);
    const auto found = engine::render::findReachable(engine::render::collectUi(engine(), frame), startText);
    // No match, several matches or a disabled button press nothing, and the search runs again on
    // the next update.
    if (found.size() != 1 || !found.front().button || !found.front().button->interactable) return;
    const glm::vec4 px = frame.toScreen(found.front().rect);
    in.press(px.x + px.z / 2.0f, px.y + px.w / 2.0f);
    holding_ = true;
    ++presses_;
}
