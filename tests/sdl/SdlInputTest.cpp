/*
 * Feeds hand-built SDL events to SdlInput and checks what they leave in the engine's Input: the
 * pointer's flags and place, the screen size, the back key and the focus. Mouse and touch cases
 * run from a table, each on a fresh pair of objects. A further test sends events through SDL's own
 * queue to follow a press over several frames. Flags last for one frame, so they are read before
 * endFrame() clears them. Mouse positions are pixels while finger positions are fractions of the
 * window, so the expected finger values rest on the window size in force.
 */
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Input.h"
#include "platform/sdl/SdlInput.h"

namespace engine::sdl {
namespace {

// Expected finger positions are fractions of these: 0.25 of 540 is 135 and 0.5 of 960 is 480.
constexpr int kWidth = 540, kHeight = 960;

// The defaults make an ordinary left click; a `which` of SDL_TOUCH_MOUSEID marks a mouse event
// that SDL made out of a touch. The event starts zeroed, so fields not set here hold no stray
// values.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// x and y are fractions of the window from 0 to 1, as SDL reports touches.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// What the game sees after a frame's events, before the engine clears the frame flags.
struct Seen {
    // down and up tell what happened during the frame, held how it ended. A click within one frame
    // therefore has down and up set and held clear.
    bool down, held, up;
    float x, y;
};

struct InputCase {
    // Also becomes the test's name, so it must be unique within the table.
    const char* what;
    std::vector<SDL_Event> events;
    Seen expected;
};

class SdlInputCases : public testing::TestWithParam<InputCase> {};

TEST_P(SdlInputCases, ReachTheEnginePointer) {
    Input input;
    SdlInput sdl(kWidth, kHeight);
    // Puts the screen size into Input, which the constructor is not given; the last check of this
    // test relies on it.
    sdl.setWindowSize(kWidth, kHeight, input);
    for (const SDL_Event& e : GetParam().events) sdl.apply(e, input);
    const Seen& want = GetParam().expected;
    EXPECT_EQ(input.pointerDown, want.down);
    EXPECT_EQ(input.pointerHeld, want.held);
    EXPECT_EQ(input.pointerUp, want.up);
    EXPECT_FLOAT_EQ(input.pointerX, want.x);
    EXPECT_FLOAT_EQ(input.pointerY, want.y);
    EXPECT_FLOAT_EQ(input.screenWidth, static_cast<float>(kWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Events, SdlInputCases,
    testing::Values(
        InputCase{"left press", {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)}, {true, true, false, 100, 200}},
        InputCase{"press then drag",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), mouseMotion(260, 210)},
                  {true, true, false, 260, 210}},
        InputCase{"click within one frame",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseButton(SDL_MOUSEBUTTONUP, 12, 22)},
                  {true, false, true, 12, 22}},
        InputCase{"right button is not the pointer",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 50, 60, SDL_BUTTON_RIGHT)},
                  {false, false, false, 0, 0}},
        InputCase{"hover moves without pressing", {mouseMotion(33, 44)}, {false, false, false, 33, 44}},
        InputCase{"touch copies of mouse events are ignored",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 70, 80, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
                  {false, false, false, 0, 0}},
        InputCase{"finger down scales to the window",
                  {finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f)},
                  {true, true, false, 135, 480}},
        InputCase{"finger drag",
                  {finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f)},
                  {true, true, false, 405, 480}},
        InputCase{"finger lifted",
                  {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERUP, 7, 1.0f, 0.25f)},
                  {true, false, true, 540, 240}},
        InputCase{"a second finger doesn't take over",
                  {finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f), finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f),
                   finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f), finger(SDL_FINGERUP, 2, 0.8f, 0.8f)},
                  {true, true, false, 54, 96}},
        InputCase{"the mouse waits while a finger holds the pointer",
                  {finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), mouseMotion(10, 10), mouseButton(SDL_MOUSEBUTTONUP, 10, 10)},
                  {true, true, false, 270, 480}}),
    [](const testing::TestParamInfo<InputCase>& info) {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores here, so "finger drag" becomes
        // "finger_drag". The cast is needed because isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(SdlInput, WindowResizeChangesScreenSizeAndFingerScale) {
    Input input;
    SdlInput sdl(kWidth, kHeight);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1080;
    resize.window.data2 = 1920;
    EXPECT_TRUE(sdl.apply(resize, input));
    EXPECT_FLOAT_EQ(input.screenWidth, 1080.0f);
    EXPECT_FLOAT_EQ(input.screenHeight, 1920.0f);
    // Half of the new width is 540; scaling by the old width would give 270.
    sdl.apply(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), input);
    EXPECT_FLOAT_EQ(input.pointerX, 540.0f);
}

// A press, a hold across frames and a release, with the engine's end of frame in between,
// going through SDL's own event queue.
TEST(SdlInput, PressHoldReleaseThroughTheSdlQueue) {
    // The event queue must be running before anything is pushed to it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    Input input;
    SdlInput sdl(kWidth, kHeight);
    const auto frame = [&](std::vector<SDL_Event> events) {
        for (SDL_Event& e : events) SDL_PushEvent(&e);
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.apply(e, input);
        // Copied before endFrame(), which clears the flags the checks below look at.
        const Input seen = input;
        input.endFrame();
        return seen;
    };
    // The first frame brings the touch-down and the motion after it: both are kept.
    const Input first = frame({finger(SDL_FINGERDOWN, 5, 0.5f, 0.9f), finger(SDL_FINGERMOTION, 5, 0.55f, 0.9f)});
    // A later motion moves the pointer to 0.6 * 540 = 324 but leaves the press position at 270.
    const Input second = frame({finger(SDL_FINGERMOTION, 5, 0.6f, 0.9f)});
    const Input third = frame({finger(SDL_FINGERUP, 5, 0.6f, 0.9f)});
    // A mouse press after the finger lifted is a new touch-down.
    const Input fourth = frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), mouseMotion(150, 210)});
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    EXPECT_TRUE(first.pointerDown && first.pointerHeld);
    // The pointer has followed the motion to 0.55 * 540 = 297, while the press stays where the
    // finger landed: 0.5 * 540 = 270 and 0.9 * 960 = 864.
    EXPECT_FLOAT_EQ(first.pointerX, 297.0f);
    EXPECT_FLOAT_EQ(first.pressX, 270.0f);
    EXPECT_FLOAT_EQ(first.pressY, 864.0f);
    EXPECT_TRUE(!second.pointerDown && second.pointerHeld);
    EXPECT_FLOAT_EQ(second.pointerX, 324.0f);
    EXPECT_FLOAT_EQ(second.pressX, 270.0f);
    EXPECT_TRUE(!third.pointerHeld && third.pointerUp);
    // The press position outlasts the release; the next press replaces it, as the fourth frame
    // shows.
    EXPECT_FLOAT_EQ(third.pressX, 270.0f);
    EXPECT_FLOAT_EQ(fourth.pressX, 100.0f);
    EXPECT_FLOAT_EQ(fourth.pointerX, 150.0f);
}

// A repeat other than zero marks a key held down, which SDL reports as further key-down events.
SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Escape (and a phone's back button) is the back key, once per press; the window's focus
// follows it going to the background, being minimised and coming back.
TEST(SdlInput, TheBackKeyAndTheWindowsFocusReachTheGame) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        bool back;
        bool focused;
    };
    // A new Input counts as focused, so the key cases expect focus without any window event.
    const Case cases[] = {
        {"escape", {key(SDLK_ESCAPE)}, true, true},
        {"phone back button", {key(SDLK_AC_BACK)}, true, true},
        {"a held escape repeating", {key(SDLK_ESCAPE, 1)}, false, true},
        {"another key", {key(SDLK_SPACE)}, false, true},
        {"focus lost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, false, false},
        {"minimised", {windowEvent(SDL_WINDOWEVENT_MINIMIZED)}, false, false},
        {"hidden", {windowEvent(SDL_WINDOWEVENT_HIDDEN)}, false, false},
        {"lost then gained",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         false,
         true},
        {"minimised then restored",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
         false,
         true},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so a lost focus doesn't carry over into the next one.
        Input input;
        SdlInput sdl(kWidth, kHeight);
        for (const SDL_Event& e : c.events) sdl.apply(e, input);
        EXPECT_EQ(input.backPressed, c.back) << c.what;
        EXPECT_EQ(input.focused, c.focused) << c.what;
        input.endFrame();
        EXPECT_FALSE(input.backPressed) << c.what << ": the back key counts in its own frame only";
    }
}

}  // namespace
}  // namespace engine::sdl
