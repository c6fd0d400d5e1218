#pragma once

#include <functional>
#include <string>

#include "platform/render/FrameTimes.h"

namespace engine {
class Engine;
namespace render {
class UiInput;
}
}  // namespace engine

namespace engine::sdl {

struct WindowOptions {
    int width = 540;  // window size in window coordinates; portrait by default
    int height = 960;
    bool vsync = true;
    long frames = -1;        // stop after this many frames (-1: run until closed)
    double seconds = -1;     // stop once this much time has passed, pauses included (-1: no limit)
    double fixedDt = 0;      // > 0: step every frame by this instead of the real frame time
    std::string screenshot;  // with frames or seconds: a PNG of the last frame
    // Asked once per frame, after the window's events and before the step; true ends the loop.
    // A script sets the engine's input for the coming step here.
    std::function<bool()> shouldStop;
    // Asked after each frame is drawn and before it is shown: a path to save that picture to as
    // a PNG, or empty; screenshotSaved then hears whether the save worked.
    std::function<std::string()> screenshotNow;
    std::function<void(const std::string& path, bool saved)> screenshotSaved;
    bool printStats = false;  // log the frame figures when the loop ends
    // The UI's answer to the pointer, already the engine's UI step; without one the window
    // installs its own for the run.
    render::UiInput* ui = nullptr;
};

// What one run measured. Times are per frame, averaged over the run.
struct FrameStats {
    long frames = 0;
    double wallSeconds = 0;
    double fps = 0;
    double updateMs = 0;   // CPU outside drawing: events, UI input, engine.step, sounds, layout
    double drawMs = 0;     // CPU spent issuing the frame's drawing (and waiting on the driver)
    double drawCalls = 0;  // average draw calls per frame
    int lastDrawCalls = 0;
    int meshInstances = 0;        // in the last frame
    int triangles = 0;            // mesh triangles submitted in the last frame
    int culled = 0;               // mesh instances left out as off screen in the last frame
    double averageTriangles = 0;  // mesh triangles submitted per frame, on average
    long residentKb = 0;          // the most resident memory read while the run went on
    // Frame times, from one frame's start to the next, after the run's first second.
    render::FrameSpread spread;
    int sceneWidth = 0, sceneHeight = 0;    // the 3D scene's own resolution
    int samples = 0;                        // its samples a pixel
    int windowWidth = 0, windowHeight = 0;  // the window's drawable pixels, where the interface is drawn
    long sceneReusedFrames = 0;  // frames that laid down the scene drawn for an earlier one (nothing in it changed)
};

// Exit codes of runWindowed.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the renderer couldn't start, or the screenshot failed
constexpr int kExitNoDisplay = 2;

// Opens the window and runs the engine's frame loop in it until the window closes, the game
// asks to quit (Engine::requestQuit), or a frame/time limit is reached. The back key (Escape)
// reaches the game as Input::backPressed; the game decides what it does. Without a display it logs an error that
// points at --headless and returns kExitNoDisplay.
int runWindowed(Engine& engine, const WindowOptions& options, FrameStats* stats = nullptr);

// Resident memory of this process in kilobytes (0 where it can't be read).
long residentKilobytes();

}  // namespace engine::sdl
