// What the browser's touches and mouse presses mean for the game's one pointer: the first finger
// owns it until it lifts, other fingers and the mouse meanwhile are ignored, and CSS pixels
// become device pixels.

#include <gtest/gtest.h>

#include "platform/web/TouchPointer.h"

using engine::Input;
using engine::web::TouchPointer;

namespace {

struct Pointer : ::testing::Test {
    TouchPointer touch;
    Input input;
    void SetUp() override { touch.setPixelRatio(2.625f); }
    void start(long id, float x, float y) {
        const TouchPointer::Touch t{id, x, y};
        touch.touchesStarted(&t, 1, input);
    }
    void move(long id, float x, float y) {
        const TouchPointer::Touch t{id, x, y};
        touch.touchesMoved(&t, 1, input);
    }
    void end(long id, float x, float y) {
        const TouchPointer::Touch t{id, x, y};
        touch.touchesEnded(&t, 1, input);
    }
};

}  // namespace

TEST_F(Pointer, TheFirstFingerOwnsThePointerInDevicePixels) {
    start(7, 100, 200);
    EXPECT_TRUE(input.pointerDown);
    EXPECT_TRUE(input.pointerHeld);
    EXPECT_FLOAT_EQ(input.pointerX, 262.5f);
    EXPECT_FLOAT_EQ(input.pointerY, 525.0f);
    input.endFrame();
    move(7, 120, 200);
    EXPECT_FLOAT_EQ(input.pointerX, 315.0f);
    EXPECT_FALSE(input.pointerDown);
    end(7, 130, 210);
    EXPECT_TRUE(input.pointerUp);
    EXPECT_FALSE(input.pointerHeld);
    EXPECT_FLOAT_EQ(input.pointerX, 341.25f);  // where the finger lifted
    // The touch-down stays known through the drag and its lift.
    EXPECT_FLOAT_EQ(input.pressX, 262.5f);
    EXPECT_FLOAT_EQ(input.pressY, 525.0f);
}

TEST_F(Pointer, TheTouchDownIsKeptWhenMotionFollowsItWithinOneFrame) {
    start(3, 100, 200);
    move(3, 140, 200);
    EXPECT_TRUE(input.pointerDown);
    EXPECT_FLOAT_EQ(input.pointerX, 367.5f);
    EXPECT_FLOAT_EQ(input.pressX, 262.5f);
    start(4, 10, 10);  // a second finger is no new touch-down
    EXPECT_FLOAT_EQ(input.pressX, 262.5f);
    end(3, 140, 200);
    input.endFrame();
    touch.mouseDown(20, 40, input);
    touch.mouseMoved(60, 40, input);
    EXPECT_FLOAT_EQ(input.pressX, 52.5f);
    EXPECT_FLOAT_EQ(input.pointerX, 157.5f);
}

TEST_F(Pointer, OtherFingersAndTheMouseWaitUntilTheFirstFingerLifts) {
    start(1, 10, 10);
    input.endFrame();
    start(2, 300, 300);  // a second finger: ignored, not a second press
    move(2, 310, 300);
    end(2, 310, 300);
    touch.mouseDown(50, 50, input);
    EXPECT_FALSE(input.pointerDown);
    EXPECT_FALSE(input.pointerUp);
    EXPECT_TRUE(input.pointerHeld);
    EXPECT_FLOAT_EQ(input.pointerX, 26.25f);
    end(1, 10, 10);
    EXPECT_TRUE(input.pointerUp);
    input.endFrame();
    // Once it lifted, the next finger down takes the pointer, though one touch event brings two.
    const TouchPointer::Touch both[] = {{3, 40, 40}, {4, 80, 80}};
    touch.touchesStarted(both, 2, input);
    EXPECT_TRUE(input.pointerDown);
    EXPECT_FLOAT_EQ(input.pointerX, 105.0f);
    end(4, 80, 80);
    EXPECT_TRUE(input.pointerHeld);
}

TEST_F(Pointer, TheMousePressesWhenNoFingerIsDownAndAHiddenPageLetsGo) {
    touch.mouseMoved(10, 20, input);
    EXPECT_FALSE(input.pointerHeld);
    EXPECT_FLOAT_EQ(input.pointerX, 26.25f);
    touch.mouseDown(10, 20, input);
    EXPECT_TRUE(input.pointerDown);
    start(9, 5, 5);  // a finger while the mouse holds it: ignored
    EXPECT_FLOAT_EQ(input.pointerX, 26.25f);
    touch.letGo(input);
    EXPECT_TRUE(input.pointerUp);
    EXPECT_FALSE(input.pointerHeld);
    input.endFrame();
    touch.mouseUp(10, 20, input);  // the release after the page came back is nothing now
    EXPECT_FALSE(input.pointerUp);
}
