// The UI script driver: what it reads and refuses, naming the line, and how it drives a
// headless game through the pointer a finger uses.

#include <gtest/gtest.h>

#include "app/ScriptDriver.h"
#include "data/LocalDBManager.h"
#include "platform/core/Ui.h"
#include "support/SceneFixture.h"

using Kind = ScriptDriver::Kind;

TEST(ScriptParse, ReadsEachCommandWithItsLineAndTexts) {
    std::vector<ScriptDriver::Command> c;
    const char* script =
        "# a comment\n"
        "\n"
        "tap \"PLAY\"\n"
        "tap 540 700\n"
        "drag 200 800 0.5\n"
        "drag 100 900 100 300 1\n"
        "wait 2.5\n"
        "wait-for \"READY TO GO!\"\n"
        "wait-for \"x\" 3\n"
        "expect \"Level\\n15\"\n"
        "expect-not \"say \\\"hi\\\" \\\\ bye\"\n"
        "  screenshot shots/menu.png  \n"
        "back\n"
        "focus off\n"
        "quit\n";
    // The windowed flag is true because a screenshot line is refused without a window, and the
    // path "dir/s.txt" gives that line's file the folder it is relative to.
    ASSERT_EQ(ScriptDriver::parse(script, "dir/s.txt", true, c), std::nullopt);
    ASSERT_EQ(c.size(), 13u);
    const Kind kinds[] = {Kind::TapText, Kind::TapPoint, Kind::Drag,   Kind::Drag,      Kind::Wait,
                          Kind::WaitFor, Kind::WaitFor,  Kind::Expect, Kind::ExpectNot, Kind::Screenshot,
                          Kind::Back,    Kind::Focus,    Kind::Quit};
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].kind, kinds[i]) << i;
        EXPECT_EQ(c[i].line, static_cast<int>(i) + 3) << i;
    }
    EXPECT_EQ(c[0].text, "PLAY");
    EXPECT_EQ(c[1].numbers[1], 700.0f);
    // A horizontal drag runs across the middle of the canvas.
    EXPECT_EQ((std::vector<float>(c[2].numbers, c[2].numbers + 5)), (std::vector<float>{200, 960, 800, 960, 0.5f}));
    // The five-number form keeps its points as written. Both forms end up in the same order, X1 Y1
    // X2 Y2 SECONDS, so whoever runs a drag needs no second case.
    EXPECT_EQ((std::vector<float>(c[3].numbers, c[3].numbers + 5)), (std::vector<float>{100, 900, 100, 300, 1}));
    // A wait-for without a number gets the default timeout in the slot where a written one goes,
    // as the 3 of the next command shows.
    EXPECT_EQ(c[5].numbers[0], ScriptDriver::kDefaultTimeout);
    EXPECT_EQ(c[6].numbers[0], 3.0f);
    // The script holds a backslash followed by an n here, two characters, since the C++ literal
    // doubles the backslash; parsing turns them into one line break.
    EXPECT_EQ(c[7].text, "Level\n15");
    EXPECT_EQ(c[8].text, "say \"hi\" \\ bye");
    // The blanks around the line are dropped, and the name is joined to the folder of the script
    // path passed in, not to the working directory.
    EXPECT_EQ(c[9].text, "dir/shots/menu.png");
    EXPECT_FALSE(c[11].on);
}

TEST(ScriptParse, AMistakeNamesTheFileTheLineAndWhatIsWrong) {
    // Only the plain screenshot case runs with windowed false. The other screenshot lines need it
    // true, so that their path is what gets refused.
    const struct {
        const char* line;
        bool windowed;
        const char* message;
    } cases[] = {
        {"frobnicate", true, "unknown command 'frobnicate'"},
        {"tap", true, "tap takes a text in quotes or two numbers"},
        {"tap PLAY", true, "tap takes a text in quotes or two numbers"},
        {"tap 1", true, "tap takes a text in quotes or two numbers"},
        {"tap \"A\" \"B\"", true, "tap takes a text in quotes or two numbers"},
        {"tap \"PLAY", true, "no closing \""},
        {"expect \"a\\q\"", true, "unknown escape \\q"},
        {"drag 1 2", true, "drag takes X1 X2 SECONDS or X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 -1", true, "the seconds can't be negative"},
        {"wait", true, "wait takes a number of seconds"},
        {"wait -0.5", true, "wait takes a number of seconds"},
        {"wait soon", true, "wait takes a number of seconds"},
        {"wait nan", true, "wait takes a number of seconds"},
        {"wait-for READY", true, "wait-for needs a text in double quotes"},
        {"wait-for \"READY\" later", true, "wait-for takes a text and at most a timeout"},
        {"expect Level", true, "expect needs a text in double quotes"},
        {"expect \"a\" \"b\"", true, "expect takes one text in quotes"},
        {"screenshot a.png", false, "screenshot needs a window; this run is --headless"},
        {"screenshot /tmp/a.png", true, "must be a path relative to the script's folder"},
        {"screenshot ../a.png", true, "must not leave the script's folder"},
        {"screenshot shots/../../a.png", true, "must not leave the script's folder"},
        {"screenshot a.jpg", true, "must end in .png"},
        {"focus maybe", true, "focus takes on or off"},
        {"back now", true, "back takes nothing after it"},
        {"\"PLAY\"", true, "a line starts with a command"},
        {"wait 600.5", true, "wait: at most 600 seconds"},
        {"wait-for \"READY\" 601", true, "wait-for: at most 600 seconds"},
        {"drag 1 2 900", true, "drag: at most 600 seconds"},
        {"drag 1 -2 3 4 1", true, "drag: a point in canvas units is never below 0"},
        {"tap -5 10", true, "tap: a point in canvas units is never below 0"},
        {"wait inf", true, "wait takes a number of seconds"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptDriver::Command> commands;
        const std::string script = std::string("wait 0\n# fine so far\n") + c.line + "\nquit\n";
        const std::optional<std::string> error = ScriptDriver::parse(script, "s.txt", c.windowed, commands);
        // This has to be an ASSERT: the checks below dereference the error, which is empty when a
        // bad line is accepted.
        ASSERT_TRUE(error) << c.line;
        EXPECT_TRUE(error->starts_with("s.txt:3: ")) << *error;
        // The message is looked for anywhere after the prefix, so wording may be added around it
        // without breaking the table.
        EXPECT_NE(error->find(c.message), std::string::npos) << c.line << " -> " << *error;
    }
}

// Adds a script runner to the scene fixture. The driver is a member so that the pointer handed out
// by run() stays valid after it returns, for the test to ask about failure; the next run()
// replaces the driver and ends the life of the earlier one.
class ScriptRunTest : public SceneFixture {
protected:
    // Runs the script on the game until it ends; returns the frames it took.
    int run(const std::string& script, ScriptDriver*& out) {
        std::vector<ScriptDriver::Command> commands;
        // Parsed as a headless run, so a screenshot line in one of these scripts would be a parse
        // error.
        const auto error = ScriptDriver::parse(script, "s.txt", false, commands);
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns int.
        EXPECT_EQ(error, std::nullopt);
        driver = std::make_unique<ScriptDriver>(*engine, "s.txt", std::move(commands));
        out = driver.get();
        int frames = 0;
        // The driver acts before each step and ends the loop by returning false. The cap of 5000
        // frames, about 83 seconds of game time, keeps a script that never ends from hanging the
        // test; the driver may then still have commands left.
        while (driver->beforeFrame() && frames < 5000) {
            // A fixed step of a sixtieth of a second lets the tests turn script seconds into exact
            // frame counts.
            engine->step(1.0f / 60.0f);
            ++frames;
        }
        return frames;
    }
    std::unique_ptr<ScriptDriver> driver;
};

TEST_F(ScriptRunTest, TapsStartTheRunAndADragTurnsTheTower) {
    start();
    ScriptDriver* d = nullptr;
    // The expect-not right after the tap shows that the menu is gone by the time the next command
    // runs, with no wait written in between.
    run("wait-for \"PLAY\"\ntap \"PLAY\"\nexpect-not \"PLAY\"\n", d);
    EXPECT_FALSE(d->failed()) << "[" << d->error() << "]";
    EXPECT_FALSE(LocalDBManager::paused);
    const float yaw = towerYaw();
    // A second script goes on with the same game, so the drag acts on the run that the first
    // script started.
    run("drag 200 700 0.5\n", d);
    EXPECT_FALSE(d->failed()) << "[" << d->error() << "]";
    // Half a second of dragging across 500 of 1080 canvas units turns the tower by 500/1080 of 250 degrees.
    const float turned = std::fmod(yaw - towerYaw() + 360.0f, 360.0f);
    SCOPED_TRACE(std::to_string(yaw) + " -> " + std::to_string(towerYaw()));
    // About 115.7 degrees. The turn is measured downwards and wrapped into 0 to 360: from yaw 10
    // to 254.3 the difference is -244.3, and adding 360 gives 115.7.
    EXPECT_NEAR(turned, 500.0f / 1080.0f * 250.0f, 0.5f);
}

// A tap by text lands where the UI lays the button out, on a portrait phone, a landscape window
// and a tall one alike.
TEST_F(ScriptRunTest, ATapByTextFindsItsButtonOnEveryScreenShape) {
    const struct { float width, height; } screens[] = {{1080, 1920}, {1280, 720}, {720, 1600}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // Each shape gets a fresh game. The calls stay paired with those of the test framework:
        // this TearDown ends the SetUp made before the body, and the framework's own TearDown ends
        // the last SetUp of the loop.
        TearDown();
        SetUp();
        start();
        // The size is set before the script's first frame, so its taps are placed on this shape's
        // layout from the beginning.
        engine->input().screenWidth = screen.width;
        engine->input().screenHeight = screen.height;
        ScriptDriver* d = nullptr;
        // Each panel is closed before the next button is tapped, since an open panel covers the
        // menu. The last tap starts the run, which the paused flag confirms below.
        run("wait-for \"PLAY\"\ntap \"SETTINGS\"\nexpect \"CLOSE\"\ntap \"CLOSE\"\ntap \"STORE\"\nexpect "
            "\"BALLS\"\ntap \"CLOSE\"\ntap \"CHALLENGES\"\nexpect \"CLOSE\"\ntap \"CLOSE\"\ntap \"PLAY\"\n",
            d);
        EXPECT_FALSE(d->failed()) << "[" << d->error() << "]";
        EXPECT_FALSE(LocalDBManager::paused);
    }
}

TEST_F(ScriptRunTest, ATapByPlaceInCanvasUnitsAndWaitsCountFrameTime) {
    start();
    ScriptDriver* d = nullptr;
    // The start control sits 610 to 800 up from the menu's lower edge, across the middle; the
    // banner's strip, kept from the start, lifts the menu by half its 168.75 units.
    const int frames = run("wait 1\ntap 540 790\n", d);
    EXPECT_FALSE(d->failed()) << "[" << d->error() << "]";
    // This shows that the tap hit. Lifted by 84.375, the start control reaches from about 694 to
    // 884, so 790 lies close to its middle.
    EXPECT_FALSE(LocalDBManager::paused);
    EXPECT_EQ(frames, 1 + 60 + 3);  // the first frame, a second of frames, then down, up and a settling frame
}

TEST_F(ScriptRunTest, WhatFailsStopsTheScriptWithItsLineAndWhatShows) {
    const struct {
        const char* script;
        // The message is compared as a prefix, as the list of shown texts follows it. An empty
        // listed text is found in any string, so that case checks the prefix alone.
        const char* message;
        const char* listed;  // among what the message says shows
    } cases[] = {
        {"wait 0\ntap \"NOPE\"\nquit\n", "s.txt:2: nothing on screen shows \"NOPE\"; it shows ", "\"PLAY\""},
        {"expect \"Level 1\"\nexpect \"Level 2\"\n", "s.txt:2: expected \"Level 2\" on screen; it shows ",
         "\"Level 1\""},
        {"expect-not \"PLAY\"\n", "s.txt:1: expected no \"PLAY\" on screen", ""},
        {"wait-for \"READY TO GO!\" 0.5\n", "s.txt:1: \"READY TO GO!\" did not show within 0.5 s", "\"VS\""},
        // The store's panel covers the menu.
        {"tap \"STORE\"\nexpect \"PLAY\"\n", "s.txt:2: expected \"PLAY\" on screen; it shows ", "\"CLOSE\""},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        start();
        ScriptDriver* d = nullptr;
        const int frames = run(c.script, d);
        EXPECT_TRUE(d->failed()) << c.script;
        EXPECT_EQ(d->exitCode(), 1);
        EXPECT_TRUE(d->error().starts_with(c.message)) << "[" << d->error() << "]";
        EXPECT_NE(d->error().find(c.listed), std::string::npos) << "[" << d->error() << "]";
        // Only the store case starts with a tap. The menu's "VS" is listed in the wait-for case,
        // so its absence here comes from the panel lying over it.
        if (std::string(c.script).starts_with("tap")) {
            EXPECT_EQ(d->error().find("\"VS\""), std::string::npos) << "what the panel covers isn't listed";
        }
        if (std::string(c.script).starts_with("wait-for")) {
            // Half a second at 60 frames a second is 30 frames; the slack of one allows for the
            // frame on which the wait starts or ends.
            EXPECT_NEAR(frames, 30, 1);
        }
    }
}

TEST_F(ScriptRunTest, TwoThingsShowingTheSameTextAreNoTapTarget) {
    start();
    frames(2);
    // A second label with the same text is put on the menu's own canvas, away from the real
    // button, so that the text alone no longer picks one target.
    engine::GameObject& extra = engine->createObject("extra", engine->findByName("MenuCanvas"));
    auto& r = extra.addComponent<engine::RectTransform>();
    r.anchoredPosition = {0, 300};
    r.size = {400, 100};
    extra.addComponent<engine::TextLabel>("PLAY");
    ScriptDriver* d = nullptr;
    run("tap \"PLAY\"\n", d);
    EXPECT_TRUE(d->error().starts_with("s.txt:1: 2 things on screen show \"PLAY\"")) << d->error();
    // The game is still paused, so the driver pressed neither of the two instead of taking the
    // first it found.
    EXPECT_TRUE(LocalDBManager::paused);
}

TEST_F(ScriptRunTest, BackFocusAndQuit) {
    start();
    ScriptDriver* d = nullptr;
    // Focus is lost while the run is on, which brings up the resume text; back then leads from the
    // run to the menu. The line after quit would start a run if it were reached.
    run("wait-for \"PLAY\"\ntap \"PLAY\"\nfocus off\nwait 0.1\nexpect \"tap to resume\"\nfocus on\ntap \"tap to "
        "resume\"\n"
        "back\nexpect \"PLAY\"\nquit\ntap \"PLAY\"\n",
        d);
    EXPECT_FALSE(d->failed()) << "[" << d->error() << "]";
    EXPECT_TRUE(LocalDBManager::paused) << "the command after quit never ran";
    // The game is kept from the first script and stands at its menu, where the same back key asks
    // to quit instead of leaving a run.
    run("back\n", d);
    EXPECT_TRUE(engine->quitRequested());
}

// Each limit itself is allowed.
TEST(ScriptParse, TheLongestWaitTimeoutAndDragAreAllowed) {
    std::vector<ScriptDriver::Command> c;
    // With 600.5, 601 and 900 refused in the table of mistakes, this fixes 600 as the last value
    // allowed. The zeros do the same for the lower edge of a point, where -2 and -5 are refused.
    EXPECT_EQ(ScriptDriver::parse("wait 600\nwait-for \"X\" 600\ndrag 0 0 10 10 600\ntap 0 0\n", "s.txt", false, c),
              std::nullopt);
    EXPECT_EQ(c.size(), 4u);
}

// A game that quits by itself with lines still to run fails the script at the first of them:
// an end-to-end script can't pass without checking what it says.
TEST_F(ScriptRunTest, LinesLeftWhenTheGameQuitsFailTheScript) {
    start();
    ScriptDriver* d = nullptr;
    run("wait-for \"PLAY\"\n# the menu's back key quits\nback\nexpect \"PLAY\"\nquit\n", d);
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_TRUE(d->failed());
    EXPECT_EQ(d->exitCode(), 1);
    EXPECT_EQ(d->error(), "s.txt:4: the game quit before this line");
    // The same key as the script's last line is no failure.
    TearDown();
    // A new game is needed, because the quit request of the first one is already set and would
    // prove nothing about the second script.
    SetUp();
    start();
    run("wait-for \"PLAY\"\nback\n", d);
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_FALSE(d->failed()) << d->error();
}

// A greyed button shows but can't be pressed: for tap, expect and wait-for it isn't there.
TEST_F(ScriptRunTest, AGreyedButtonDoesNotCountAsShown) {
    start();
    ScriptDriver* d = nullptr;
    run("tap \"CHALLENGES\"\nexpect-not \"claim chl1\"\nexpect-not \"CLAIM\"\ntap \"claim chl1\"\n", d);
    ASSERT_TRUE(d->failed());
    EXPECT_TRUE(d->error().starts_with("s.txt:4: nothing on screen shows \"claim chl1\"; it shows ")) << d->error();
    EXPECT_EQ(d->error().find("\"CLAIM\""), std::string::npos) << "nor is it listed as shown: " << d->error();
}
