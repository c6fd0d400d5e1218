/*
 * Plays the engine in an SDL window until the user or the game quits, the caller's callback stops
 * it, or a frame or time limit is reached. runWindowed brings up video and the window, then lets a
 * Loop run the frames. Each frame polls events, steps the engine, plays its sounds, lays out the
 * interface, renders and swaps, timing the work for FrameStats. The Loop must be gone before the
 * window, and the window before SDL's video, which the nesting and order of the locals ensure.
 */
#include "platform/sdl/RunWindowed.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <SDL.h>

#include "platform/core/AssetFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/gl/Screenshot.h"
#include "platform/render/FrameTimes.h"
#include "platform/render/SoundCues.h"
#include "platform/render/UiInput.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/Sound.h"
#include "platform/sdl/Window.h"

namespace engine::sdl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
// The frame is drawn by the GL renderer the web build shares.
using gl::Renderer;
using gl::RenderStats;
using gl::saveScreenshot;
namespace {

constexpr double kMaxFrameDt = 0.1;  // a stall (window drag, breakpoint) is not replayed
// Readings fall on frames 1, 31, 61 and so on, so even a short run gets one if its first frame is
// swapped.
constexpr long kResidentEvery = 30;  // frames between two readings of resident memory

double secondsSince(Uint64 start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Without an X or Wayland display SDL may still bring up a console video driver, which on a
// headless machine can block; a driver has to be asked for by name there.
bool displayAvailable() {
    // Only the presence of a variable is tested, so one set to nothing still counts.
    return std::getenv("SDL_VIDEODRIVER") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Owns SDL's video for the life of a run.
struct SdlVideo {
    // Without a display the && stops before SDL is touched, and the destructor then has nothing to
    // undo. SDL counts the inits of a subsystem, so a failed one must not be matched by a quit.
    bool ok = displayAvailable() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void playSounds(Engine& engine, Sound& sound) {
    const SoundCues cues = takeSoundCues(engine);
    for (const Engine::SoundEvent& e : cues.effects) sound.play(e.clip, e.pitch, e.volume);
    sound.setMusic(cues.music);
}

// Holds what one run needs. The engine, options and window are borrowed and must outlive it.
// Pointer input goes through the caller's UiInput when the options give one, otherwise through
// own_ui_.
class Loop {
public:
    Loop(Engine& engine, const WindowOptions& options, Window& window)
        : engine_(engine),
          options_(options),
          window_(window),
          input_(window.size().x, window.size().y),
          ui_input_(options.ui ? *options.ui : own_ui_) {
        input_.setWindowSize(window.size().x, window.size().y, engine.input());
        // The step captures this, so the destructor takes it out again and the class can't be
        // copied. With a caller's UiInput the engine's step is left as the caller set it.
        if (!options.ui) engine.setUiStep([this] { ui_input_.step(engine_); });
        ui_input_.trackHeld(true);
    }
    ~Loop() {
        if (!options_.ui) engine_.setUiStep(nullptr);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    bool start() { return renderer_.init(assetPath("fonts/DejaVuSans.ttf")); }

    // Expects stats.frames to start at zero. Fails only when the final screenshot can't be saved.
    int run(FrameStats& stats) {
        Uint64 last = SDL_GetPerformanceCounter();
        const Uint64 begin = last;
        double updateSeconds = 0, drawSeconds = 0, drawCalls = 0, triangles = 0;
        RenderStats render;
        FrameTimes times;
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        while (true) {
            const Uint64 frameStart = SDL_GetPerformanceCounter();
            // The first frame has no frame before it, so there is no interval to record yet.
            if (stats.frames > 0)
                times.add(static_cast<double>(frameStart - last) / frequency,
                          static_cast<double>(frameStart - begin) / frequency);
            if (!pollEvents() || (options_.shouldStop && options_.shouldStop())) break;
            // A stall of 0.75 s moves the game on by 0.1 s only, while the frame times above keep
            // the full interval.
            const double realDt = std::min(kMaxFrameDt, static_cast<double>(frameStart - last) / frequency);
            last = frameStart;
            update(options_.fixedDt > 0 ? options_.fixedDt : realDt);
            updateSeconds += secondsSince(frameStart);

            const Uint64 drawStart = SDL_GetPerformanceCounter();
            const glm::ivec2 pixels = window_.drawableSize();
            const glm::ivec2 points = window_.size();
            // The drawable may have more pixels than the window has points: 2560 over 1280 gives a
            // density of 2. A window of no width falls back to 1.
            renderer_.setPixelDensity(points.x > 0 ? static_cast<float>(pixels.x) / static_cast<float>(points.x)
                                                   : 1.0f);
            render = renderer_.render(engine_, pixels.x, pixels.y, ui_, drawFrame_);
            ++stats.frames;
            // The picture is taken before the swap, because the back buffer's contents are
            // undefined after it.
            if (options_.screenshotNow) {
                const std::string path = options_.screenshotNow();
                if (!path.empty()) {
                    const bool saved = saveScreenshot(path, pixels.x, pixels.y);
                    if (options_.screenshotSaved) options_.screenshotSaved(path, saved);
                }
            }
            if (engine_.quitRequested()) break;
            drawCalls += render.drawCalls;
            stats.sceneReusedFrames += render.sceneReused ? 1 : 0;
            triangles += render.triangles;
            // The last frame isn't swapped, so it is still in the back buffer for the screenshot
            // taken after the loop.
            if (limitReached(stats.frames)) {
                drawSeconds += secondsSince(drawStart);
                break;
            }
            window_.swap();
            drawSeconds += secondsSince(drawStart);
            // Memory is read while the run goes on, where it counts, not after the renderer is gone.
            if (stats.frames % kResidentEvery == 1) stats.residentKb = std::max(stats.residentKb, residentKilobytes());
        }
        stats.wallSeconds = secondsSince(begin);
        // A run that stops before its first frame would otherwise divide by zero.
        const double frames = static_cast<double>(std::max(1L, stats.frames));
        stats.fps = stats.wallSeconds > 0 ? static_cast<double>(stats.frames) / stats.wallSeconds : 0;
        stats.updateMs = updateSeconds * 1000.0 / frames;
        stats.drawMs = drawSeconds * 1000.0 / frames;
        stats.drawCalls = drawCalls / frames;
        // From here the draw calls, meshes, triangles and culled count are those of the last
        // frame, beside the averages over the run.
        stats.lastDrawCalls = render.drawCalls;
        stats.meshInstances = render.meshInstances;
        stats.triangles = render.triangles;
        stats.culled = render.culled;
        stats.averageTriangles = triangles / frames;
        stats.spread = times.spread();
        stats.sceneWidth = render.sceneWidth;
        stats.sceneHeight = render.sceneHeight;
        stats.samples = render.samples;
        stats.windowWidth = window_.drawableSize().x;
        stats.windowHeight = window_.drawableSize().y;
        // A run that quits short of its limits writes no final screenshot.
        if (!options_.screenshot.empty() && limitReached(stats.frames)) {
            const glm::ivec2 pixels = window_.drawableSize();
            if (!saveScreenshot(options_.screenshot, pixels.x, pixels.y)) return kExitFailure;
        }
        return kExitOk;
    }

private:
    bool pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            // Key repeats are skipped, so holding F11 toggles once rather than flickering.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) window_.toggleFullscreen();
            input_.apply(e, engine_.input());
        }
        return true;
    }

    void update(double dt) {
        // The pointer's pixels are window coordinates, which may differ from the drawable's.
        const glm::ivec2 size = window_.size();
        // Set before the step, so that pointer positions are matched to the window's present size.
        ui_input_.setScreen(CanvasFrame::forScreen(static_cast<float>(size.x), static_cast<float>(size.y)));
        engine_.step(static_cast<float>(dt));
        playSounds(engine_, sound_);
        const glm::ivec2 pixels = window_.drawableSize();
        drawFrame_ = CanvasFrame::forScreen(static_cast<float>(pixels.x), static_cast<float>(pixels.y));
        // Laid out again after the step, so the picture shows its results, and in drawable pixels,
        // which the renderer draws in.
        collectUi(engine_, drawFrame_, ui_input_.heldButton(), ui_);
    }

    bool limitReached(long frames) const {
        // A negative limit means none. The check comes after drawing, so a limit of 0 frames still
        // draws one. Seconds are counted on the engine's unscaled clock, not the wall clock.
        return (options_.frames >= 0 && frames >= options_.frames) ||
               (options_.seconds >= 0 && engine_.unscaledTime() >= options_.seconds);
    }

    Engine& engine_;
    const WindowOptions& options_;
    Window& window_;
    SdlInput input_;
    UiInput own_ui_;
    UiInput& ui_input_;
    Sound sound_;
    Renderer renderer_;
    std::vector<UiElement> ui_;
    CanvasFrame drawFrame_;
};

void logStats(const FrameStats& s) {
    // One buffer serves all three messages, so each is logged before the next overwrites it.
    char line[384];
    std::snprintf(line, sizeof line,
                  "frames %ld in %.2f s: %.1f fps, %.3f ms update + %.3f ms draw per frame, %.1f draw calls, %.0f mesh "
                  "triangles a "
                  "frame; last frame %d meshes drawn, %d off screen, %d triangles; %ld MB resident at most",
                  s.frames, s.wallSeconds, s.fps, s.updateMs, s.drawMs, s.drawCalls, s.averageTriangles,
                  s.meshInstances, s.culled, s.triangles, s.residentKb / 1024);
    Log::notice(line);
    if (s.spread.frames > 0)
        std::snprintf(line, sizeof line,
                      "frame times after the first second (%ld frames): median %.2f ms, p99 %.2f ms, worst %.2f ms",
                      s.spread.frames, s.spread.medianMs, s.spread.p99Ms, s.spread.worstMs);
    else
        std::snprintf(line, sizeof line, "frame times: none after the first second");
    Log::notice(line);
    std::snprintf(
        line, sizeof line,
        "scene drawn at %dx%d with %d samples a pixel, the window and its interface at %dx%d; the scene of the frame "
        "before laid down again in %ld frames",
        s.sceneWidth, s.sceneHeight, s.samples, s.windowWidth, s.windowHeight, s.sceneReusedFrames);
    Log::notice(line);
}

}  // namespace

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // The second number in statm counts resident pages: 25600 pages of 4096 bytes make 102400 kB.
    // Where the file can't be read the result is 0, which leaves the caller's maximum as it was.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int runWindowed(Engine& engine, const WindowOptions& options, FrameStats* stats) {
    SdlVideo video;
    if (!video.ok) {
        const std::string why = displayAvailable() ? SDL_GetError() : "neither DISPLAY nor WAYLAND_DISPLAY is set";
        Log::error("no display: the window can't open (" + why + "); run with --headless to play without one");
        return kExitNoDisplay;
    }
    std::string error;
    std::unique_ptr<Window> window = Window::open(options.width, options.height, options.vsync, error);
    if (!window) {
        Log::error("no display: " + error + "; run with --headless to play without one");
        return kExitNoDisplay;
    }
    FrameStats local;
    FrameStats& out = stats ? *stats : local;
    // Cleared because the loop counts on from what it finds. When no window opens, the function
    // has returned by now and the caller's stats are untouched.
    out = {};
    int code = kExitFailure;
    {
        // The inner block ends the loop, and its renderer with it, while the window is still open.
        Loop loop(engine, options, *window);
        if (!loop.start()) {
            Log::error("renderer: can't start (see the errors above)");
            return kExitFailure;
        }
        code = loop.run(out);
    }
    if (options.printStats) logStats(out);
    return code;
}

}  // namespace engine::sdl
