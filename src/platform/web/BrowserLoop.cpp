#include "platform/web/BrowserLoop.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/render/SoundCues.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "platform/web/BrowserSound.h"
#include "platform/web/TouchPointer.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kMaxFrameDt = 0.1;  // a page that was hidden does not replay the time away
// The scene in a buffer of the renderer's own, as on the desktop: at most its budget of pixels,
// multisampled, laid over the sky at that size and scaled up to the canvas (see start()).
constexpr engine::gl::SceneBuffer kScene{4, engine::gl::SceneTarget::Resolve::ByBlit,
                                         engine::gl::SceneTarget::kPixelBudget};

}  // namespace

// The browser's back button comes as a step back in the page's history: one extra entry is kept
// on top, and each step back onto the page's own entry is the game's back key. The entry goes
// back on after the game has taken the key, unless the game asked to quit: then the page steps
// back once more and leaves.
// clang-format off
EM_JS(void, ringhop_back_button_watch, (), {
    history.pushState({ringhop : true}, "");
    window.addEventListener("popstate", function() { _ringhop_back_button(); });
});
// clang-format on
// clang-format off
EM_JS(void, ringhop_back_button_rearm, (int leave), {
    if (leave)
        history.back();
    else
        history.pushState({ringhop : true}, "");
});
// clang-format on
// clang-format off
EM_JS(void, ringhop_first_frame, (), {
    if (Module.firstFrame) Module.firstFrame();
});
// clang-format on

namespace engine::web {
namespace {

class Loop;
Loop* running = nullptr;

class Loop {
public:
    Loop(Engine& engine, const BrowserOptions& options) : engine_(engine), options_(options), ui_(*options.ui) {}

    bool start() {
        EmscriptenWebGLContextAttributes a;
        emscripten_webgl_init_context_attributes(&a);
        a.majorVersion = 2;
        a.minorVersion = 0;
        a.alpha = false;
        a.depth = true;
        a.stencil = false;
        // The canvas itself has one sample a pixel: the scene comes smoothed from its own buffer
        // and the UI smooths its own edges. A phone's canvas is some 1080 x 2400 pixels; drawn
        // straight into it with the browser's four samples, the scene and the sky under it
        // cost every one of those samples each frame, where the buffer holds a fifth of the
        // pixels (still more than the page's CSS pixels) and the sky goes under it once a pixel.
        a.antialias = false;
        a.preserveDrawingBuffer = false;
        a.enableExtensionsByDefault = true;
        // Sized before the context exists, so that its buffers are made once, at their size.
        resize();
        context_ = emscripten_webgl_create_context(kCanvas, &a);
        if (context_ <= 0) {
            Log::error("renderer: this browser gives the page no WebGL 2");
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        renderer_ = std::make_unique<gl::Renderer>(kScene);
        if (!renderer_->init(options_.fontPath)) {
            Log::error("renderer: can't start (see the errors above)");
            return false;
        }
        listen();
        ui_.trackHeld(true);
        last_ = emscripten_get_now();
        return true;
    }

    void frame() {
        const double now = emscripten_get_now();
        const double dt = std::min(kMaxFrameDt, std::max(0.0, (now - last_) / 1000.0));
        last_ = now;
        resize();
        const auto w = static_cast<float>(pixels_[0]), h = static_cast<float>(pixels_[1]);
        ui_.setScreen(render::CanvasFrame::forScreen(w, h));
        engine_.step(static_cast<float>(dt));
        playSounds();
        const render::CanvasFrame frame = render::CanvasFrame::forScreen(w, h);
        render::collectUi(engine_, frame, ui_.heldButton(), elements_);
        if (!contextLost_) renderer_->render(engine_, pixels_[0], pixels_[1], elements_, frame);
        if (!drawn_ && !contextLost_) {
            drawn_ = true;
            ringhop_first_frame();
        }
        if (options_.afterFrame) options_.afterFrame();
        if (backButton_) {
            backButton_ = false;
            ringhop_back_button_rearm(engine_.quitRequested() ? 1 : 0);
        }
    }

    void backButton() {
        engine_.input().pressBack();
        backButton_ = true;
    }

    SoundState soundState() const {
        return sound_ ? SoundState{sound_->recentPeak(), sound_->effectsPlaying(), sound_->musicGain()} : SoundState{};
    }

private:
    // The canvas takes the size the page gives it, in device pixels.
    void resize() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
        const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
        touch_.setPixelRatio(static_cast<float>(ratio));
        if (width == pixels_[0] && height == pixels_[1]) return;
        pixels_[0] = width;
        pixels_[1] = height;
        emscripten_set_canvas_element_size(kCanvas, width, height);
        engine_.input().screenWidth = static_cast<float>(width);
        engine_.input().screenHeight = static_cast<float>(height);
    }

    void playSounds() {
        const render::SoundCues cues = render::takeSoundCues(engine_);
        // The sounds are synthesized once the first frame is up: the page shows the game that
        // much sooner, and the browser holds audio back until the player's first touch anyway.
        if (!sound_) {
            if (drawn_) sound_ = std::make_unique<BrowserSound>();
            return;
        }
        sound_->pump();
        for (const Engine::SoundEvent& e : cues.effects) sound_->play(e.clip, e.pitch, e.volume);
        sound_->setMusic(cues.music);
    }

    static std::vector<TouchPointer::Touch> changed(const EmscriptenTouchEvent& e) {
        std::vector<TouchPointer::Touch> out;
        for (int i = 0; i < e.numTouches; ++i)
            if (e.touches[i].isChanged)
                out.push_back({e.touches[i].identifier, static_cast<float>(e.touches[i].targetX),
                               static_cast<float>(e.touches[i].targetY)});
        return out;
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        const std::vector<TouchPointer::Touch> touches = changed(*e);
        Input& input = loop.engine_.input();
        const int n = static_cast<int>(touches.size());
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
            loop.touch_.touchesStarted(touches.data(), n, input);
        else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
            loop.touch_.touchesMoved(touches.data(), n, input);
        else
            loop.touch_.touchesEnded(touches.data(), n, input);
        // Taken here: no scrolling, no zoom and no mouse events made up from the touch.
        return EM_TRUE;
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        Input& input = loop.engine_.input();
        const auto x = static_cast<float>(e->clientX), y = static_cast<float>(e->clientY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            loop.touch_.mouseMoved(x, y, input);
            return EM_FALSE;
        }
        if (e->button != 0) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
            loop.touch_.mouseDown(x, y, input);
        else
            loop.touch_.mouseUp(x, y, input);
        return EM_TRUE;
    }

    static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        if (std::string_view(e->key) != "Escape") return EM_FALSE;
        if (!e->repeat) loop.engine_.input().pressBack();
        return EM_TRUE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        loop.hidden_ = e->hidden;
        loop.updateFocus();
        return EM_FALSE;
    }

    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        loop.blurred_ = type == EMSCRIPTEN_EVENT_BLUR;
        loop.updateFocus();
        return EM_FALSE;
    }

    static EM_BOOL onContext(int type, const void*, void* self) {
        auto& loop = *static_cast<Loop*>(self);
        if (type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST) {
            Log::error("renderer: the browser took the WebGL context away; drawing stops until it gives it back");
            loop.contextLost_ = true;
            return EM_TRUE;  // asks for it back
        }
        // Everything the renderer made went with the old context.
        emscripten_webgl_make_context_current(loop.context_);
        loop.renderer_ = std::make_unique<gl::Renderer>(kScene);
        loop.contextLost_ = !loop.renderer_->init(loop.options_.fontPath);
        return EM_TRUE;
    }

    void updateFocus() {
        const bool focused = !hidden_ && !blurred_;
        if (!focused) touch_.letGo(engine_.input());
        engine_.input().focused = focused;
    }

    void listen() {
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &Loop::onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &Loop::onTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &Loop::onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &Loop::onTouch);
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &Loop::onMouse);
        // Moves and releases outside the canvas still belong to a press that began on it.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Loop::onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Loop::onMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Loop::onKey);
        emscripten_set_visibilitychange_callback(this, EM_TRUE, &Loop::onVisibility);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Loop::onFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Loop::onFocus);
        emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE,
                                                 reinterpret_cast<em_webgl_context_callback>(&Loop::onContext));
        emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE,
                                                     reinterpret_cast<em_webgl_context_callback>(&Loop::onContext));
        ringhop_back_button_watch();
    }

    Engine& engine_;
    const BrowserOptions options_;
    render::UiInput& ui_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<gl::Renderer> renderer_;
    std::unique_ptr<BrowserSound> sound_;
    TouchPointer touch_;
    std::vector<render::UiElement> elements_;
    int pixels_[2] = {0, 0};
    double last_ = 0;
    bool drawn_ = false;
    bool contextLost_ = false;
    bool hidden_ = false;
    bool blurred_ = false;
    bool backButton_ = false;
};

void frameOf(void* loop) { static_cast<Loop*>(loop)->frame(); }

}  // namespace

bool runInBrowser(Engine& engine, const BrowserOptions& options) {
    // The page has one game, for as long as it is open.
    static std::unique_ptr<Loop> loop;
    loop = std::make_unique<Loop>(engine, options);
    if (!loop->start()) return false;
    running = loop.get();
    emscripten_set_main_loop_arg(&frameOf, loop.get(), 0, false);
    return true;
}

SoundState soundState() { return running ? running->soundState() : SoundState{}; }

}  // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_back_button() {
    if (engine::web::running) engine::web::running->backButton();
}
