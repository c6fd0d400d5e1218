// The windowed game under Xvfb: a bot run of 300 frames and a look at its last picture.
// scripts/smoke-window runs the game and hands the picture and log over through
// RINGHOP_SMOKE_PNG and RINGHOP_SMOKE_LOG; without them the test runs the game itself.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The test decodes the picture itself; nothing else in this binary uses stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "levels/GameType.h"
#include "scene/LevelPalette.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * w + x)]; }
};

bool load(const std::string& path, Picture& p) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (!data) return false;
    p.rgb.assign(data, data + 3 * static_cast<std::size_t>(p.w) * p.h);
    stbi_image_free(data);
    return true;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool onPath(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

TEST(GameWindowSmoke, TheTowerAndTheBallAreWhereTheyShouldBe) {
    std::string png = std::getenv("RINGHOP_SMOKE_PNG") ? std::getenv("RINGHOP_SMOKE_PNG") : "";
    std::string log = std::getenv("RINGHOP_SMOKE_LOG") ? std::getenv("RINGHOP_SMOKE_LOG") : "";
    if (png.empty()) {
        if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
        const fs::path dir = fs::temp_directory_path() / ("ringhop-window-smoke-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        png = (dir / "game.png").string();
        log = (dir / "game.log").string();
        const std::string cmd =
            "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1080x1920x24' " +
            std::string(RINGHOP_BIN_DIR) + "/ringhop --autoplay --seed 1 --frames 300 --screenshot " + png +
            " --data-dir " + (dir / "data").string() + " --config-dir " + (dir / "config").string() + " >" + log +
            " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << readAll(log);
    }
    Picture p;
    ASSERT_TRUE(load(png, p)) << png;
    EXPECT_EQ(p.w, 540);
    EXPECT_EQ(p.h, 960);

    // Not blank: a sky gradient, a tower and a HUD make many colours.
    std::set<unsigned> colours;
    for (int y = 0; y < p.h; y += 4)
        for (int x = 0; x < p.w; x += 4) {
            const unsigned char* c = p.at(x, y);
            colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
        }
    EXPECT_GT(colours.size(), 200u);

    // The tower stands in the middle: its stair pieces, in the first level's colour until climbed
    // and green after, fill the middle half of the picture from top to bottom. A lit or shaded
    // piece keeps its colour's proportions, whatever its brightness.
    const engine::Color stairColour = LevelPalette::forLevel(0, Levels).stair;
    const auto sameHue = [](const unsigned char* c, const engine::Color& want) {
        const float sum = static_cast<float>(c[0] + c[1] + c[2]) / 255.0f, wantSum = want.r + want.g + want.b;
        if (sum < 0.5f) return false;
        const float dr = c[0] / 255.0f / sum - want.r / wantSum, dg = c[1] / 255.0f / sum - want.g / wantSum,
                    db = c[2] / 255.0f / sum - want.b / wantSum;
        return dr * dr + dg * dg + db * db < 0.004f;
    };
    int stairRows = 0;
    for (int y = 0; y < p.h; y += 8) {
        bool seen = false;
        for (int x = p.w / 4; x < 3 * p.w / 4 && !seen; ++x) {
            const unsigned char* c = p.at(x, y);
            const bool unclimbed = sameHue(c, stairColour);
            const bool green = c[1] > 130 && c[0] < 110 && c[2] < 130 && c[1] > c[0] + 40;
            seen = unclimbed || green;
        }
        stairRows += seen;
    }
    EXPECT_GT(stairRows, 12);

    // The ball (the basic red skin) is in the middle third of the width and the middle of the
    // height, where the camera keeps it. The shaded edges of the thin pink stair pieces come
    // close to its red, but keep about half as much blue as red; the ball keeps under a third.
    int red = 0, redLeft = p.w, redRight = 0;
    for (int y = p.h / 4; y < 3 * p.h / 4; ++y)
        for (int x = 0; x < p.w; ++x) {
            const unsigned char* c = p.at(x, y);
            if (c[0] > 120 && c[0] > 2 * c[1] && c[0] > 3 * c[2] && c[1] < 70) {
                ++red;
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
            }
        }
    EXPECT_GT(red, 400);
    EXPECT_GT(redLeft, p.w / 4);
    EXPECT_LT(redRight, 3 * p.w / 4);

    const std::string text = readAll(log);
    EXPECT_EQ(text.find("OpenGL"), std::string::npos) << text;
    EXPECT_EQ(text.find("error:"), std::string::npos) << text;
}
