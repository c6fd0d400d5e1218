#pragma once

#include <functional>
#include <string>

namespace engine {
class Engine;
namespace render {
class UiInput;
}
}  // namespace engine

namespace engine::web {

struct BrowserOptions {
    // The UI's answer to the pointer, already the engine's UI step.
    render::UiInput* ui = nullptr;
    std::string fontPath;
    // Runs after each frame is drawn.
    std::function<void()> afterFrame;
};

// Runs the engine in the page: a WebGL 2 context on the canvas (#canvas), drawn once per
// animation frame at the canvas's CSS size times the device pixel ratio; touches and the mouse
// as the pointer; Escape and the browser's back button as the back key; the page's visibility
// and focus as the window's; sound through Web Audio. Returns once the loop is set up (false,
// logged, when WebGL 2 or the renderer can't start); the browser then calls each frame. Calls
// the page's Module.firstFrame() once the first frame is drawn.
//
// When the game asks to quit (the back button on its main menu) the page goes back in the
// browser's history, leaving the game as a phone's back button leaves an app.
bool runInBrowser(Engine& engine, const BrowserOptions& options);

// What the page's sound is doing (see BrowserSound): the loudest sample sent to the speakers
// lately, the effects sounding and the music's gain; all 0 before the loop runs.
struct SoundState {
    float peak = 0.0f;
    int effects = 0;
    float music = 0.0f;
};
SoundState soundState();

}  // namespace engine::web
