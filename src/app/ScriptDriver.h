#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

// Drives the game from a script of UI commands, one a line, through the engine's input as a
// finger would: it runs between frames, setting the pointer before each step, in pixels of the
// screen the UI is fitted to.
//
//   tap "LABEL"              the visible button or label with that text (or button name)
//   tap X Y                  a point in canvas units (1080 x 1920, from the bottom-left)
//   drag X1 X2 SECONDS       a horizontal drag across the middle of the screen
//   drag X1 Y1 X2 Y2 SECONDS a drag between two points
//   wait SECONDS
//   wait-for "TEXT" [TIMEOUT] until TEXT shows (10 s unless given)
//   wait-for-not "TEXT" [TIMEOUT] until TEXT no longer shows
//   expect "TEXT" / expect-not "TEXT"
//   screenshot FILE          a PNG of the window, FILE relative to the script's folder
//   back                     the back key (Escape)
//   focus off|on             the window loses or regains the player's attention
//   say "TEXT"               prints TEXT on stdout at once, to mark a moment for whoever watches
//   hold SECONDS             no frame runs for SECONDS of real time (saves still reach the disk),
//                            so the run can be ended from outside at an exact moment
//   quit
//
// The script starts once the first frame has run. A tap or a back press takes a frame more for
// what it set off (a panel opening, the scene loading) to settle. A greyed (not interactable)
// button doesn't count as shown. Waits, timeouts and drags are at most kMaxSeconds. A game that
// quits while lines are left fails the script there. Blank lines and lines
// starting with # are skipped. Texts are in double quotes, with \" \\ and
// \n inside. A problem stops the run with "FILE:LINE: what went wrong".
class ScriptDriver {
public:
    enum class Kind {
        TapText,
        TapPoint,
        Drag,
        Wait,
        WaitFor,
        WaitForNot,
        Expect,
        ExpectNot,
        Screenshot,
        Back,
        Focus,
        Say,
        Hold,
        Quit
    };
    struct Command {
        Kind kind = Kind::Quit;
        int line = 0;
        std::string text;       // the label or text; the screenshot's full path
        float numbers[5] = {};  // points, seconds and timeouts, in the order written
        bool on = true;         // focus on or off
    };

    static constexpr float kDefaultTimeout = 10.0f;
    // The longest wait, wait-for timeout or drag a script may ask for.
    static constexpr float kMaxSeconds = 600.0f;

    // Reads the script. Without a window a screenshot is refused here, before the game runs.
    // On a problem returns the message, "FILE:LINE: ..." where it has a line.
    static std::optional<std::string> load(const std::string& path, bool windowed, std::vector<Command>& out);
    static std::optional<std::string> parse(std::string_view text, const std::string& path, bool windowed,
                                            std::vector<Command>& out);

    ScriptDriver(engine::Engine& engine, std::string path, std::vector<Command> commands);

    // Runs commands up to one that needs a frame and sets the input for it. False once the
    // script has ended, failed or quit: the loop stops.
    bool beforeFrame();
    // Once the loop has stopped: a game that quit by itself (the back key on the menu) with lines
    // of the script still to run fails the script at the first of them.
    void gameEnded();
    // The windowed loop asks after drawing whether to save the picture, and tells how it went.
    std::string screenshotWanted();
    void screenshotSaved(const std::string& path, bool saved);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    int exitCode() const { return failed() ? 1 : 0; }

private:
    bool step(Command& c);
    void next();
    void fail(const Command& c, const std::string& message);
    bool visible(const std::string& text) const;
    std::string shownTexts() const;
    void pressAtCanvas(float x, float y);

    engine::Engine& engine_;
    std::string path_;
    std::vector<Command> commands_;
    std::size_t current_ = 0;
    int phase_ = 0;
    double startedAt_ = 0.0;
    float fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
    std::string error_;
    bool done_ = false;
    std::string shotWanted_;
    std::optional<bool> shotSaved_;
};
