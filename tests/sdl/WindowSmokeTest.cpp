/*
 * Draws in a real window and checks the pixels that come back, beside a few tests that need no
 * display. The drawing tests are skipped where there is none. One fixed scene serves them, except
 * the batch test, which reads its own quads straight from the framebuffer. That scene is either
 * run through runWindowed, which writes the screenshot itself, or drawn by a renderer the test
 * makes on its own window; the PNG is then read back and probed or compared. Tests that open a
 * window themselves start SDL's video first and let go of the GL objects, the window and SDL in
 * that order.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Ui.h"
#include "platform/gl/QuadBatch.h"
#include "platform/gl/Renderer.h"
#include "platform/gl/SceneTarget.h"
#include "platform/gl/Screenshot.h"
#include "platform/gl/ShaderProgram.h"
#include "platform/render/UiLayout.h"
#include "platform/sdl/RunWindowed.h"
#include "platform/sdl/Window.h"

namespace engine::sdl {
namespace {

// A decoded picture with three bytes a pixel and its rows from the top down, so probes use window
// coordinates. After a failed read rgb is empty, which is why the tests assert the size before
// probing.
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // The bounds are not checked, so x and y must lie inside the picture. In a picture 540 wide,
    // (270, 480) starts at byte (480 * 540 + 270) * 3 = 778410.
    glm::ivec3 at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Png readPng(const std::string& path) {
    Png png;
    int channels = 0;
    // The last argument makes stb_image deliver three channels whatever the file holds, which the
    // stride of 3 in at() relies on.
    unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (!data) return png;
    // The bytes are copied because the decoder's buffer has to go back through stbi_image_free.
    png.rgb.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 3);
    stbi_image_free(data);
    return png;
}

// True as soon as either variable exists, whether it names an X11 or a Wayland display. It opens
// nothing, so a display that is named but not reachable fails the test instead of skipping it.
bool haveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// A camera looking at a red slab in front of a dark blue sky, and a canvas with a green
// square in the bottom-left corner, a title and a button.
struct SmokeScene {
    Engine engine;
    // Points at a component inside the engine above, so that a test can read its press count after
    // the run.
    Button* button = nullptr;

    SmokeScene() {
        GameObject& cam = engine.createObject("Camera");
        cam.tag = "MainCamera";
        // Ten units in front of the origin, where the slab stands; the slab therefore falls on the
        // middle pixel of the picture.
        cam.transform.setLocalPosition({0, 0, -10});
        cam.addComponent<Camera>().background = Color{0.05f, 0.1f, 0.5f, 1};
        GameObject& slab = engine.createObject("Slab");
        slab.addComponent<MeshRenderer>("slab", Material{"", Color::rgb255(220, 30, 30), "", {0, 0, 0, 1}})
            .meshScale = {4, 2, 0.5f};
        for (int i = 0; i < 3; ++i) {
            GameObject& step = engine.createObject("Step");
            // The steps stand at x = -2, 0 and 2. The middle one is straight below the slab, where
            // the screenshot test probes column 270.
            step.transform.setLocalPosition({-2.0f + 2.0f * static_cast<float>(i), -4.0f, 0});
            step.addComponent<MeshRenderer>("slab", Material{"", Color::rgb255(63, 166, 92), "", {0, 0, 0, 1}})
                .meshScale = {1.3f, 0.2f, 1};
        }
        GameObject& ball = engine.createObject("Ball");
        ball.transform.setLocalPosition({0, 3.2f, 0});
        ball.addComponent<MeshRenderer>("sphere", Material{"", Color::white(), "ball/basic", {0, 0, 0, 1}});

        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<Canvas>();
        // Canvas units are two to a pixel in a 540 x 960 window. This position is 200 / 2 = 100
        // pixels from the left and 960 - 200 / 2 = 860 from the top, the point the screenshot test
        // probes.
        GameObject& square = rect(canvas, {0, 0}, {200, 200}, {200, 200});
        square.addComponent<Image>().color = Color{0, 1, 0, 1};
        // Hung 150 units below the top edge, which is row 75 at 540 x 960, the row the screenshot
        // test scans for bright pixels.
        auto& title = rect(canvas, {0.5f, 1}, {0, -150}, {1000, 200}).addComponent<TextLabel>("RINGHOP");
        title.fontSize = 150;
        title.bold = true;
        title.color = Color::white();
        GameObject& b = rect(canvas, {1, 0}, {-200, 200}, {200, 200});
        b.addComponent<Image>().color = Color{1, 1, 0, 1};
        button = &b.addComponent<Button>();
    }

    // Makes a child with its layout filled in and returns it, so the caller can add the graphic.
    // The anchor is a fraction of the parent, (0, 0) being the bottom left and (1, 0) the bottom
    // right; the position is an offset from there in canvas units.
    GameObject& rect(GameObject& parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        GameObject& o = engine.createObject("Rect", &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchor = anchor;
        rt.anchoredPosition = position;
        rt.size = size;
        return o;
    }
};

// Queues a left button event as if the mouse had sent it. SDL copies the event into its queue, so
// the local may go at once. The same union member serves for presses and releases, and the type
// tells them apart.
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// Runs the whole loop for eight frames with one click in the middle, then checks the log, the
// statistics and single pixels of the picture.
TEST(WindowSmoke, DrawsTheSceneAndCanvasIntoTheScreenshot) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    SmokeScene scene;
    const std::string path = std::string(RINGHOP_TEST_OUTPUT_DIR) + "/smoke.png";
    // A picture left by an earlier run would otherwise pass for this one if none were written.
    std::filesystem::remove(path);
    WindowOptions options;
    options.vsync = false;
    options.frames = 8;
    // A fixed step keeps the scene's time the same on a fast and a slow machine.
    options.fixedDt = 0.02;
    options.screenshot = path;
    // A click on the yellow button (its centre is at 430, 860 in the 540 x 960 window).
    long frame = 0;
    // Used as a hook into the running loop: it answers false throughout, so the run ends by its
    // frame count. Counting calls from 0, the third presses and the fifth releases, which keeps
    // the two apart as in a real click. The release is a pixel off and must still count.
    options.shouldStop = [&] {
        if (frame == 2) pushMouse(SDL_MOUSEBUTTONDOWN, 430, 860);
        if (frame == 4) pushMouse(SDL_MOUSEBUTTONUP, 431, 861);
        ++frame;
        return false;
    };
    FrameStats stats;
    // Has to exist before the run, since the lines checked below are logged during it.
    LogCapture log;
    ASSERT_EQ(runWindowed(scene.engine, options, &stats), kExitOk);
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_EQ(stats.frames, 8);
    EXPECT_GT(stats.drawCalls, 0);
    // The press and the release together make one press of the button, not two.
    EXPECT_EQ(scene.button->pressCount, 1);
    EXPECT_TRUE(log.contains("the scene is drawn with 4 samples a pixel, in one piece at 540x960"))
        << "llvmpipe multisamples";
    EXPECT_GT(stats.residentKb, 0);

    const Png png = readPng(path);
    ASSERT_EQ(png.width, 540);
    ASSERT_EQ(png.height, 960);
    // The slab is lit, so its colour is given as a range and not as the exact 220, 30, 30 of its
    // material.
    const glm::ivec3 centre = png.at(270, 480);
    EXPECT_GT(centre.r, 140) << "the lit red slab";
    EXPECT_LT(centre.g, 90);
    EXPECT_LT(centre.b, 90);
    const glm::ivec3 square = png.at(100, 860);
    EXPECT_EQ(square, glm::ivec3(0, 255, 0)) << "UI colours are drawn exactly";
    const glm::ivec3 sky = png.at(20, 300);
    EXPECT_GT(sky.b, sky.r + 40) << "the blue sky";
    int bright = 0;
    // Counts the bright columns of one row and asks for more than 30 of 420, so the test does not
    // depend on the exact shape of the letters. Red and green are tested because the sky is low in
    // both.
    for (int x = 60; x < 480; ++x) bright += png.at(x, 75).r > 200 && png.at(x, 75).g > 200;
    EXPECT_GT(bright, 30) << "the white title across the top";
    const glm::ivec3 step = png.at(270, 812);
    EXPECT_GT(step.g, step.r + 30) << "a green stair below the slab";
}

// Needs no skip: a video driver name that SDL does not know makes the start of video fail on a
// machine with a display as well.
TEST(RunWindowed, WithoutADisplayItSaysSoAndPointsAtHeadless) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    Engine engine;
    LogCapture log;
    const int code = runWindowed(engine, WindowOptions{});
    // Taken back before the checks, because the variable belongs to the whole process and would
    // stop later tests from opening their windows.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, kExitNoDisplay);
    EXPECT_TRUE(log.contains("--headless"));
}

// 720 x 1280 is 921,600 pixels, more than the 518,400 of a 540 x 960 scene. The scale is
// sqrt(518400 / 921600) = 0.75 on each side, which gives the 540 x 960 expected in the log.
TEST(WindowSmoke, ATallWindowHasItsSceneDrawnOnceWithinTheBudgetAndScaledUpWithoutASeam) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    SmokeScene scene;
    const std::string path = std::string(RINGHOP_TEST_OUTPUT_DIR) + "/scaled.png";
    std::filesystem::remove(path);
    WindowOptions options;
    options.width = 720;
    options.height = 1280;
    options.vsync = false;
    options.frames = 2;
    options.fixedDt = 0.02;
    options.screenshot = path;
    // Asks for the statistics line that the second log check looks for.
    options.printStats = true;
    LogCapture log;
    ASSERT_EQ(runWindowed(scene.engine, options), kExitOk);
    EXPECT_TRUE(log.contains("in one piece at 540x960, scaled up to 720x1280"));
    EXPECT_TRUE(
        log.contains("scene drawn at 540x960 with 4 samples a pixel, the window and its interface at 720x1280;"));
    const Png png = readPng(path);
    ASSERT_EQ(png.height, 1280);
    // Down the sky at the left edge no step is bigger than the gradient's own (and its dither's).
    for (int y = 0; y + 1 < 1280; ++y) {
        // The differences of the three channels are added up, so a step of 2 in each just passes.
        // A seam between separately drawn pieces would show as one larger jump. ASSERT stops at
        // the first bad row, where EXPECT could report over a thousand.
        const glm::ivec3 a = png.at(20, y), b = png.at(20, y + 1);
        ASSERT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 6) << "row " << y;
    }
    const glm::ivec3 centre = png.at(360, 640);
    EXPECT_GT(centre.r, 140) << "the lit red slab";
}

// Pure arithmetic on sizes, with neither window nor GL. Exact answers are given where the numbers
// come out even; the other rows are held to the bounds below.
TEST(SceneTarget, TheSceneKeepsTheWindowsShapeWithinItsPixelBudget) {
    struct Case {
        int width, height;
        glm::ivec2 scene;  // (0, 0): only the shape and the budget are checked
    };
    // 540 x 960, 1080 x 480 and 960 x 540 each hold 518,400 pixels. 1080 x 1920 holds four times
    // that, so each side is halved. A window of no size still gets a scene of one pixel.
    const Case cases[] = {{540, 960, {540, 960}},   {1080, 480, {1080, 480}}, {1080, 1920, {540, 960}},
                          {1280, 720, {960, 540}},  {541, 960, {0, 0}},       {1080, 481, {0, 0}},
                          {2160, 3840, {540, 960}}, {1, 1, {1, 1}},           {0, 0, {1, 1}},
                          {16384, 64, {0, 0}},      {64, 16384, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const glm::ivec2 scene = gl::SceneTarget::sizeFor(c.width, c.height);
        // (0, 0) can stand for "not given" because the smallest size expected is 1 x 1.
        if (c.scene != glm::ivec2(0)) {
            EXPECT_EQ(scene, c.scene);
        }
        // Widened before multiplying, so the product is not formed in int.
        EXPECT_LE(static_cast<long>(scene.x) * scene.y, gl::SceneTarget::kPixelBudget);
        // The scene may shrink but not outgrow the window. The 1 covers the 0 x 0 row, whose scene
        // is still a pixel wide.
        EXPECT_LE(scene.x, std::max(c.width, 1));
        EXPECT_LE(scene.y, std::max(c.height, 1));
        // As large as the budget lets it be, within a pixel on each side, and of the same shape.
        const double w = std::max(c.width, 1), h = std::max(c.height, 1);
        // The scale for each side is the square root of the ratio of the areas, since both sides
        // shrink together, and it stops at 1 for windows within the budget. For 1280 x 720 it is
        // 0.75, so the width must be at least 960 - 1 = 959.
        const double most = std::min(1.0, std::sqrt(static_cast<double>(gl::SceneTarget::kPixelBudget) / (w * h)));
        EXPECT_GE(scene.x, std::floor(w * most) - 1.0);
        EXPECT_GE(scene.y, std::floor(h * most) - 1.0);
    }
    // A budget of exactly the window's area leaves the size alone. One pixel less puts the scale
    // just under 1, and both sides round down: 1079 x 1919.
    EXPECT_EQ(gl::SceneTarget::sizeFor(1080, 1920, 1080L * 1920L), glm::ivec2(1080, 1920));
    EXPECT_EQ(gl::SceneTarget::sizeFor(1080, 1920, 1080L * 1920L - 1), glm::ivec2(1079, 1919));
}

// A frame that would draw the same scene as the one before (the game held, time standing
// still) lays that picture down again; anything that moves, or time going on, draws it anew.
TEST(WindowSmoke, AnUnchangedSceneIsLaidDownAgainInsteadOfRedrawn) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    // The window comes before the renderer because GL calls need its context.
    std::unique_ptr<Window> window = Window::open(540, 960, false, error);
    ASSERT_TRUE(window) << error;
    SmokeScene scene;
    scene.engine.step(0.02f);
    const glm::ivec2 pixels = window->drawableSize();
    const auto frame = render::CanvasFrame::forScreen(pixels.x, pixels.y);
    std::vector<Png> pictures;
    std::vector<bool> reused;
    {
        // Lives in a block of its own so that its GL objects are deleted while the window's
        // context still exists.
        gl::Renderer renderer;
        ASSERT_TRUE(renderer.init(RINGHOP_TEST_FONT));
        // Draws one frame without interface, notes whether the scene was reused, and keeps the
        // picture. Files are numbered from 1 by the flags noted so far, while the pictures count
        // from 0.
        const auto draw = [&] {
            reused.push_back(renderer.render(scene.engine, pixels.x, pixels.y, {}, frame).sceneReused);
            const std::string path =
                std::string(RINGHOP_TEST_OUTPUT_DIR) + "/reuse-" + std::to_string(reused.size()) + ".png";
            ASSERT_TRUE(gl::saveScreenshot(path, pixels.x, pixels.y));
            pictures.push_back(readPng(path));
        };
        draw();  // the first frame draws
        draw();  // nothing changed
        // The step still runs, but at scale 0 it moves the clock by nothing, so the kept picture
        // must do.
        scene.engine.setTimeScale(0.0f);
        scene.engine.step(0.02f);
        draw();  // held: time stood still
        scene.engine.setTimeScale(1.0f);
        scene.engine.step(0.02f);
        draw();  // time went on
        GameObject* slab = scene.engine.findByName("Slab");
        ASSERT_NE(slab, nullptr);
        slab->transform.setLocalPosition({0.5f, 0, 0});
        draw();  // the slab moved
        draw();
        // Under a backdrop over the whole screen the picture of the scene stays as it was.
        GameObject& canvas = scene.engine.createObject("Cover");
        canvas.addComponent<Canvas>();
        GameObject& dim = scene.engine.createObject("dim", &canvas);
        dim.addComponent<RectTransform>().size = {4000, 4000};
        dim.addComponent<Image>().color = Color{0.1f, 0.1f, 0.2f, 0.62f};
        const std::vector<render::UiElement> covering = render::collectUi(scene.engine, frame);
        // Moved under the cover on purpose: the next frame may keep the old picture although the
        // scene has changed, because the backdrop hides it.
        slab->transform.setLocalPosition({-0.5f, 0, 0});
        reused.push_back(renderer.render(scene.engine, pixels.x, pixels.y, covering, frame).sceneReused);
        // Without the cover the stale picture would show the slab at 0.5 when it stands at -0.5,
        // so a redraw is due.
        reused.push_back(renderer.render(scene.engine, pixels.x, pixels.y, {}, frame).sceneReused);  // gone: drawn anew
    }
    // The window goes before the video subsystem it was opened on.
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // In order: first frame, unchanged, held, time went on, slab moved, unchanged, covered,
    // uncovered. The last two were not saved, so there are eight flags but six pictures.
    EXPECT_EQ(reused, (std::vector<bool>{false, true, true, false, false, true, true, false}));
    EXPECT_EQ(pictures[1].rgb, pictures[0].rgb);
    EXPECT_EQ(pictures[2].rgb, pictures[0].rgb);
    // Guards against a scene that is reported as redrawn while the old pixels stay: moving the
    // slab has to change the picture.
    EXPECT_NE(pictures[4].rgb, pictures[3].rgb);
    EXPECT_EQ(pictures[5].rgb, pictures[4].rgb);
}

TEST(SceneCover, APlainBackdropAtLeastHalfOpaqueOverTheWholeScreenCoversTheScene) {
    struct Case {
        glm::vec2 size;
        float alpha;
        const char* sprite;
        float fill;
        bool covers;
    };
    // The limits are tried from both sides: alpha 0.5 covers and 0.49 does not; 1920 units of
    // height cover and 1919 leave a gap. A sprite that may have holes or a fill below 1 rules a
    // panel out even when it is opaque.
    const Case cases[] = {{{4000, 4000}, 0.62f, "", 1.0f, true},          {{1080, 1920}, 0.5f, "", 1.0f, true},
                          {{4000, 4000}, 0.49f, "", 1.0f, false},         {{1080, 1919}, 0.9f, "", 1.0f, false},
                          {{4000, 4000}, 1.0f, "ui/circle", 1.0f, false}, {{4000, 4000}, 1.0f, "", 0.99f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.y) + " " + std::to_string(c.alpha) + " " + c.sprite);
        Engine engine;
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<Canvas>();
        GameObject& dim = engine.createObject("dim", &canvas);
        dim.addComponent<RectTransform>().size = c.size;
        auto& image = dim.addComponent<Image>();
        image.color = Color{0.1f, 0.1f, 0.2f, c.alpha};
        image.sprite = c.sprite;
        image.fillAmount = c.fill;
        // The same frame goes to the collecting and to the check, so sizes are measured against
        // the canvas they were laid out on.
        const auto frame = render::CanvasFrame::fit(540, 960);
        EXPECT_EQ(gl::coveredByPanel(render::collectUi(engine, frame), frame), c.covers);
    }
}

// WebGL 2 has no multisampled textures, so there a blit averages the samples before the
// composite pass. Drawn here beside the desktop's way, the two pictures agree, and both smooth
// the edges that one sample a pixel leaves hard. The page draws straight into its canvas instead
// (the browser multisamples it): that too is the same picture.
TEST(WindowSmoke, EachWayOfDrawingTheSceneGivesTheSamePicture) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    // Larger than the scene's budget, which the first four ways lift to draw it at the window's size.
    std::unique_ptr<Window> window = Window::open(720, 1280, false, error);
    ASSERT_TRUE(window) << error;
    SmokeScene scene;
    // Stepped once and not again in the loop below, so the five ways draw the same moment and
    // their pictures can be compared.
    scene.engine.step(0.02f);
    const glm::ivec2 pixels = window->drawableSize();
    // The window's own area, 921,600 pixels; with it as the budget the scene is not scaled down.
    const long kWhole = 720L * 1280L;
    const struct {
        // The rows' order matters: the comparisons below use the index, 0 composite, 1 blit, 2
        // single, 3 straight, 4 scaled. The logged text proves that the way asked for was the one
        // used.
        const char* name;
        gl::SceneBuffer buffer;
        const char* logged;
    } ways[] = {
        {"composite",
         {4, gl::SceneTarget::Resolve::InComposite, kWhole},
         "4 samples a pixel, in one piece at 720x1280"},
        {"blit",
         {4, gl::SceneTarget::Resolve::ByBlit, kWhole},
         "4 samples a pixel (resolved by a blit), in one piece at 720x1280"},
        {"single", {1, gl::SceneTarget::Resolve::ByBlit, kWhole}, "1 samples a pixel, in one piece at 720x1280"},
        {"straight", {0}, "straight into the framebuffer, with 1 samples a pixel"},
        {"scaled",
         {4, gl::SceneTarget::Resolve::InComposite},
         "4 samples a pixel, in one piece at 540x960, scaled up to 720x1280"}};
    std::vector<Png> pictures;
    for (const auto& way : ways) {
        // A new capture for each way, so that a line logged by an earlier one cannot satisfy this
        // one's check.
        LogCapture log;
        {
            gl::Renderer renderer(way.buffer);
            ASSERT_TRUE(renderer.init(RINGHOP_TEST_FONT));
            renderer.render(scene.engine, pixels.x, pixels.y, {}, render::CanvasFrame::forScreen(pixels.x, pixels.y));
            const std::string path = std::string(RINGHOP_TEST_OUTPUT_DIR) + "/resolve-" + way.name + ".png";
            ASSERT_TRUE(gl::saveScreenshot(path, pixels.x, pixels.y));
            pictures.push_back(readPng(path));
        }
        for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::Error) << way.name << ": " << line.text;
        EXPECT_TRUE(log.contains(way.logged)) << way.name;
    }
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    // Returns how many pixels differ by more than the tolerance in their worst channel, and the
    // largest difference found. A pixel off by (3, 0, 1) counts at a tolerance of 2 but not at 3.
    // The walk follows the first picture's size, so both must be equally large.
    const auto differing = [](const Png& a, const Png& b, int by) {
        int n = 0, most = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const glm::ivec3 d = glm::abs(a.at(x, y) - b.at(x, y));
                const int largest = std::max({d.r, d.g, d.b});
                most = std::max(most, largest);
                n += largest > by;
            }
        return std::pair{n, most};
    };
    ASSERT_EQ(pictures[0].width, pixels.x);
    const auto [apart, most] = differing(pictures[0], pictures[1], 2);
    EXPECT_EQ(apart, 0) << "pixels where the blit's picture differs by more than rounding (at most " << most << ")";
    // Along the slab's, the steps' and the ball's outlines one sample a pixel gives hard steps.
    EXPECT_GT(differing(pictures[0], pictures[2], 24).first, 200) << "the multisampled edges are smoothed";
    EXPECT_GT(differing(pictures[1], pictures[2], 24).first, 200) << "the blit's edges are smoothed";
    // Without a buffer of its own the scene is the same picture, its sky drawn as bands.
    const auto [straightApart, straightMost] = differing(pictures[2], pictures[3], 3);
    EXPECT_EQ(straightApart, 0) << "pixels where the picture drawn straight into the window differs (at most "
                                << straightMost << ")";
    // Drawn within the budget and scaled up, the picture is the same but for its edges, which the
    // filtering softens a little; they stay smooth, no harder than at full size.
    const int total = pictures[0].width * pictures[0].height;
    // One pixel in a hundred, 9,216 of 921,600, may differ by more than 48, which leaves room for
    // the softened outlines but not for a shifted picture.
    EXPECT_LT(differing(pictures[0], pictures[4], 48).first, total / 100)
        << "pixels where the scaled scene differs by much";
    EXPECT_GT(differing(pictures[4], pictures[2], 24).first, 200) << "the scaled scene's edges are smoothed";
}

}  // namespace
}  // namespace engine::sdl

namespace engine::sdl {
namespace {

struct Quad {
    glm::vec4 rect;  // left, top, width, height in pixels
    gl::QuadKind kind;
    glm::vec4 colour;
};

// The quads drawn over a cleared window in the batch's order; the pixels and the calls made.
std::pair<std::vector<unsigned char>, int> drawQuads(
    const std::vector<Quad>& quads, gl::QuadBatch::Order order,
    const std::array<const gl::ShaderProgram*, render::shaders::kQuadPrograms>& programs, glm::ivec2 size) {
    // The order given here is the one thing that differs between the two drawings a test compares.
    gl::QuadBatch batch(order);
    for (const Quad& q : quads) {
        gl::QuadStyle style;
        style.kind = q.kind;
        style.colour = q.colour;
        style.cornerRadius = 12.0f;
        // The ball preview is the one kind here that is given a second colour.
        if (q.kind == gl::QuadKind::BallPreview) style.secondary = {0.9f, 0.9f, 0.2f, 1.0f};
        batch.addScreenRect(q.rect, style);
    }
    // The state is set anew for each drawing, so that two calls start alike and their bytes can be
    // compared.
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.2f, 0.1f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque: ink of 0.8 over 1 gives
    // 0.8 + 0.2 * 1 = 1, where the colour's factors would give 0.64 + 0.2 = 0.84.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Bottom and top are swapped so that y grows downwards, as the quads' left and top corners
    // expect.
    const glm::mat4 screen =
        glm::ortho(0.0f, static_cast<float>(size.x), static_cast<float>(size.y), 0.0f, -1.0f, 1.0f);
    const int calls = batch.flush(programs, screen);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) * size.y * 4);
    // GL returns the rows from the bottom up. That does not matter here, since these pictures are
    // compared with each other and not probed by position.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels, calls};
}

}  // namespace

TEST(WindowSmoke, TheInterfaceBatchDrawsDisjointQuadsOfAProgramInOneCallAndTheSamePicture) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    std::unique_ptr<Window> window = Window::open(540, 960, false, error);
    ASSERT_TRUE(window) << error;
    const glm::ivec2 size = window->drawableSize();
    {
        // Owns the programs, while the array after it holds the pointers that flush takes; the two
        // must stay alive together. The block ends before the window is closed.
        std::array<gl::ShaderProgram, render::shaders::kQuadPrograms> built;
        std::array<const gl::ShaderProgram*, render::shaders::kQuadPrograms> programs{};
        for (int i = 0; i < render::shaders::kQuadPrograms; ++i) {
            ASSERT_TRUE(built[static_cast<std::size_t>(i)].build(
                "quad", render::shaders::quadVertex(),
                render::shaders::quadFragment(static_cast<render::shaders::QuadProgram>(i))));
            // Slot i must hold the program numbered i in QuadProgram.
            programs[static_cast<std::size_t>(i)] = &built[static_cast<std::size_t>(i)];
        }
        const glm::vec4 card(0.9f, 0.9f, 0.95f, 1.0f), ink(0.2f, 0.15f, 0.3f, 0.8f), ball(0.8f, 0.1f, 0.1f, 1.0f);
        // A store's cards: each a card, a ball on it, an icon and a label's block beside them.
        std::vector<Quad> shelf;
        for (int i = 0; i < 6; ++i) {
            // Two columns at x = 20 and 270, three rows at y = 20, 190 and 360. Cards of 230 x 150
            // leave 20 pixels between them, so no card touches another.
            const float x = 20.0f + static_cast<float>(i % 2) * 250.0f, y = 20.0f + static_cast<float>(i / 2) * 170.0f;
            shelf.push_back({{x, y, 230, 150}, gl::QuadKind::Rect, card});
            shelf.push_back({{x + 10, y + 30, 90, 90}, gl::QuadKind::BallPreview, ball});
            shelf.push_back({{x + 110, y + 90, 40, 40}, gl::QuadKind::LockIcon, {1, 1, 1, 1}});
            shelf.push_back({{x + 110, y + 20, 100, 40}, gl::QuadKind::Rect, ink});
        }
        // As added, the shelf's 24 quads need 19 calls, because the label of one card and the next
        // card are both Rects and join five times. Joined, they need 3: the Rects, the balls and
        // the icons. A label can move ahead of the balls and icons because it touches neither, and
        // it still follows its own card.
        const struct {
            const char* name;
            std::vector<Quad> quads;
            int asAdded, joined;
        } cases[] = {
            {"cards on a shelf", shelf, 19, 3},
            // Each on the one before: the order is the picture.
            {"a stack",
             {{{100, 100, 200, 200}, gl::QuadKind::Rect, card},
              {{150, 150, 200, 200}, gl::QuadKind::BallPreview, ball},
              {{200, 200, 200, 200}, gl::QuadKind::Rect, ink}},
             3,
             3},
            // An edge that meets the next quad's counts as touching it; a pixel's gap does not.
            {"edges that meet",
             {{{0, 400, 100, 100}, gl::QuadKind::Rect, card},
              {{100, 400, 100, 100}, gl::QuadKind::CoinIcon, {1, 1, 1, 1}},
              {{50, 450, 50, 100}, gl::QuadKind::Rect, ink}},
             3,
             3},
            {"a pixel apart",
             {{{0, 600, 100, 100}, gl::QuadKind::Rect, card},
              {{101, 600, 100, 100}, gl::QuadKind::CoinIcon, {1, 1, 1, 1}},
              {{50, 650, 50, 100}, gl::QuadKind::Rect, ink}},
             3,
             2},
        };
        // An empty batch leaves just the cleared colour, the measure for "nothing drawn" below.
        const std::vector<unsigned char> blank = drawQuads({}, gl::QuadBatch::Order::AsAdded, programs, size).first;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto [before, callsBefore] = drawQuads(c.quads, gl::QuadBatch::Order::AsAdded, programs, size);
            const auto [after, callsAfter] = drawQuads(c.quads, gl::QuadBatch::Order::JoinDisjoint, programs, size);
            EXPECT_EQ(callsBefore, c.asAdded);
            EXPECT_EQ(callsAfter, c.joined);
            // Fewer calls are worth nothing if the order of overlapping quads is lost, so the
            // pictures must agree byte for byte.
            EXPECT_TRUE(before == after) << "the picture changed";
            EXPECT_TRUE(before != blank) << "nothing drawn";
        }
    }
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace engine::sdl
