/*
 * Plays a text file of UI commands against the running game. The whole text is parsed into
 * commands first, so a malformed line is reported before any command runs. Then beforeFrame,
 * called ahead of each frame, steps through the commands until one needs a frame to pass; phase_
 * remembers how far that command has come and startedAt_ when it began. Taps and drags go in
 * through the engine's input, and checks read the UI laid out at that moment. Screenshots are a
 * handshake: the caller collects the path with screenshotWanted and answers with screenshotSaved.
 * The first failure stops the script.
 */
#include "app/ScriptDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/StopSignal.h"

#include "platform/core/Engine.h"
#include "platform/core/TextFormat.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"

namespace fs = std::filesystem;
using engine::render::CanvasFrame;
using engine::render::Tappable;
using engine::render::UiElement;

namespace {

// A line cut into words; a word in double quotes keeps its spaces and knows it was quoted.
struct Word {
    std::string text;
    // Kept because the same characters mean different things: `tap "5"` looks for a label, while a
    // bare 5 is a number.
    bool quoted = false;
};

// A quote opens a text only at the start of a word, and its closing quote ends the word at once:
// `"a"b` gives a and b, and `a"b c"` gives a"b and c". A blank line gives no words. On an error,
// `words` holds those found before it.
std::optional<std::string> splitWords(std::string_view line, std::vector<Word>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as space because load reads the file in binary, where a
        // Windows line end leaves one on each line.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    w.text += c;
                    continue;
                }
                // Tested before the next character is read, since a backslash may be the last
                // thing on the line.
                if (i >= line.size()) return "a \\ at the end of the line";
                const char e = line[i++];
                if (e == 'n')
                    w.text += '\n';
                else if (e == '"' || e == '\\')
                    w.text += e;
                else
                    return std::string("unknown escape \\") + e + " (use \\\" \\\\ or \\n)";
            }
            if (!closed) return "a text in quotes has no closing \"";
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
    return std::nullopt;
}

// No wait, timeout or drag in a script lasts longer than this.
constexpr float kMaxSeconds = ScriptDriver::kMaxSeconds;

std::string secondsLimit(const std::string& verb) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", static_cast<double>(kMaxSeconds));
    return verb + ": at most " + limit + " seconds";
}

// Leaves `out` alone on failure. Infinity and NaN are refused here, so the range tests of the
// callers need only compare.
bool number(const Word& w, float& out) {
    if (w.quoted) return false;
    float value = 0;
    if (engine::parseDecimal(w.text, value) != std::errc() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Undoes the escapes of splitWords, so a text shown in an error can be copied into a script as it
// stands.
std::string inQuotes(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            (out += '\\') += c;
        else
            out += c;
    }
    return out + "\"";
}

// A screenshot goes beside the script: a relative path that stays inside the script's folder.
std::optional<std::string> screenshotPath(const std::string& scriptPath, const std::string& given, std::string& out) {
    // Judged by the path's wording alone, with no look at the disk. From the script runs/a.txt,
    // "shots/b.png" becomes runs/shots/b.png.
    const fs::path p(given);
    if (p.is_absolute() || given.empty())
        return "screenshot: '" + given + "' must be a path relative to the script's folder";
    // Goes part by part, so a name that merely contains two dots, such as a..b.png, is accepted.
    for (const fs::path& part : p)
        if (part == "..") return "screenshot: '" + given + "' must not leave the script's folder (no ..)";
    // The comparison is exact: .PNG is refused.
    if (p.extension() != ".png") return "screenshot: '" + given + "' must end in .png";
    out = (fs::path(scriptPath).parent_path() / p).string();
    return std::nullopt;
}

// Shown when a command is not known. A new command needs a line here, a branch in parseLine and a
// case in step.
const char* const kUsage[] = {
    "tap \"LABEL\" | tap X Y",
    "drag X1 X2 SECONDS | drag X1 Y1 X2 Y2 SECONDS",
    "wait SECONDS",
    "wait-for \"TEXT\" [TIMEOUT]",
    "wait-for-not \"TEXT\" [TIMEOUT]",
    "expect \"TEXT\"",
    "expect-not \"TEXT\"",
    "screenshot FILE",
    "back",
    "focus off|on",
    "say \"TEXT\"",
    "hold SECONDS",
    "quit",
};

// Expects at least one word; parse skips the lines that have none. What c.numbers holds depends on
// the kind: a point for a tap, X1 Y1 X2 Y2 SECONDS for a drag, and the seconds in the first place
// for waits and holds.
std::optional<std::string> parseLine(const std::vector<Word>& words, const std::string& path, bool windowed,
                                     ScriptDriver::Command& c) {
    using Kind = ScriptDriver::Kind;
    const std::string& verb = words[0].text;
    const std::size_t n = words.size() - 1;
    // Fills c.numbers from its start and may have written some before it meets a bad word. Callers
    // compare n first, which keeps the index inside `words`.
    auto numbers = [&](std::size_t from, std::size_t count) -> bool {
        for (std::size_t k = 0; k < count; ++k)
            if (!number(words[from + k], c.numbers[k])) return false;
        return true;
    };
    // Does not look at what follows the text; each caller counts its own arguments.
    auto textArgument = [&](Kind kind) -> std::optional<std::string> {
        if (n < 1 || !words[1].quoted) return verb + " needs a text in double quotes: " + verb + " \"TEXT\"";
        c.kind = kind;
        c.text = words[1].text;
        return std::nullopt;
    };
    if (words[0].quoted) return "a line starts with a command, not a text";
    if (verb == "tap") {
        if (n == 1 && words[1].quoted) {
            c.kind = Kind::TapText;
            c.text = words[1].text;
            return std::nullopt;
        }
        if (n == 2 && numbers(1, 2)) {
            if (c.numbers[0] < 0.0f || c.numbers[1] < 0.0f) return "tap: a point in canvas units is never below 0";
            c.kind = Kind::TapPoint;
            return std::nullopt;
        }
        return "tap takes a text in quotes or two numbers: tap \"LABEL\" or tap X Y";
    }
    if (verb == "drag") {
        c.kind = Kind::Drag;
        if (n == 3 && numbers(1, 3)) {
            // Across the middle of the reference canvas.
            c.numbers[4] = c.numbers[2];
            // Moved from the back so that nothing is overwritten before it is read: `drag 100 300
            // 0.5` arrives as 100, 300, 0.5 and ends as 100, middle, 300, middle, 0.5.
            c.numbers[2] = c.numbers[1];
            c.numbers[1] = engine::kCanvasHeight / 2.0f;
            c.numbers[3] = engine::kCanvasHeight / 2.0f;
        } else if (!(n == 5 && numbers(1, 5))) {
            return "drag takes X1 X2 SECONDS or X1 Y1 X2 Y2 SECONDS";
        }
        if (c.numbers[4] < 0.0f) return "drag: the seconds can't be negative";
        if (c.numbers[4] > kMaxSeconds) return secondsLimit("drag");
        for (int k = 0; k < 4; ++k)
            if (c.numbers[k] < 0.0f) return "drag: a point in canvas units is never below 0";
        return std::nullopt;
    }
    if (verb == "wait") {
        if (n != 1 || !numbers(1, 1) || c.numbers[0] < 0.0f) return "wait takes a number of seconds: wait SECONDS";
        if (c.numbers[0] > kMaxSeconds) return secondsLimit("wait");
        c.kind = Kind::Wait;
        return std::nullopt;
    }
    if (verb == "hold") {
        // A hold has no upper limit, unlike wait and drag.
        if (n != 1 || !numbers(1, 1) || c.numbers[0] < 0.0f) return "hold takes a number of seconds: hold SECONDS";
        c.kind = Kind::Hold;
        return std::nullopt;
    }
    if (verb == "say") {
        if (auto e = textArgument(Kind::Say)) return e;
        if (n != 1) return "say takes one text in quotes";
        return std::nullopt;
    }
    if (verb == "wait-for" || verb == "wait-for-not") {
        if (auto e = textArgument(verb == "wait-for" ? Kind::WaitFor : Kind::WaitForNot)) return e;
        // Set before the optional third word is read, so it stands when no timeout is given.
        c.numbers[0] = ScriptDriver::kDefaultTimeout;
        if (n > 2 || (n == 2 && (!number(words[2], c.numbers[0]) || c.numbers[0] < 0.0f)))
            return verb + " takes a text and at most a timeout in seconds: " + verb + " \"TEXT\" [TIMEOUT]";
        if (c.numbers[0] > kMaxSeconds) return secondsLimit(verb);
        return std::nullopt;
    }
    if (verb == "expect" || verb == "expect-not") {
        if (auto e = textArgument(verb == "expect" ? Kind::Expect : Kind::ExpectNot)) return e;
        if (n != 1) return verb + " takes one text in quotes";
        return std::nullopt;
    }
    if (verb == "screenshot") {
        if (n != 1) return "screenshot takes one file: screenshot FILE";
        // Refused while parsing, so a headless run learns of it before the first command is
        // played.
        if (!windowed) return "screenshot needs a window; this run is --headless";
        c.kind = Kind::Screenshot;
        return screenshotPath(path, words[1].text, c.text);
    }
    if (verb == "back" || verb == "quit") {
        if (n != 0) return verb + " takes nothing after it";
        c.kind = verb == "back" ? Kind::Back : Kind::Quit;
        return std::nullopt;
    }
    if (verb == "focus") {
        if (n != 1 || words[1].quoted || (words[1].text != "on" && words[1].text != "off"))
            return "focus takes on or off";
        c.kind = Kind::Focus;
        c.on = words[1].text == "on";
        return std::nullopt;
    }
    std::string known;
    for (const char* u : kUsage) known += std::string(known.empty() ? "" : "; ") + u;
    return "unknown command '" + verb + "' (the commands: " + known + ")";
}

// `elements` is the caller's, so the collected UI outlives the matches returned from it.
std::vector<Tappable> onScreen(const engine::Engine& e, const CanvasFrame& frame, const std::string& text,
                               std::vector<UiElement>& elements) {
    engine::render::collectUi(e, frame, nullptr, elements);
    std::vector<Tappable> found = engine::render::findReachable(elements, text);
    // A greyed button is there to see but not to press: it doesn't count as shown.
    std::erase_if(found, [](const Tappable& t) { return t.button && !t.button->interactable; });
    return found;
}

CanvasFrame screenOf(const engine::Engine& e) { return engine::render::screenFrame(e.input()); }

}  // namespace

std::optional<std::string> ScriptDriver::load(const std::string& path, bool windowed, std::vector<Command>& out) {
    std::error_code ec;
    // Opening a folder as a file can succeed on some systems and then read as empty, so it is
    // ruled out first. With `ec` a failed lookup does not throw; the open below reports it.
    if (fs::is_directory(path, ec)) return path + ": cannot read the script: it is a folder";
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot read the script";
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path, windowed, out);
}

// Stops at the first bad line, leaving in `out` the commands before it. Lines count from 1, and
// blank and comment lines count too, so the numbers match an editor's.
std::optional<std::string> ScriptDriver::parse(std::string_view text, const std::string& path, bool windowed,
                                               std::vector<Command>& out) {
    out.clear();
    int lineNumber = 0;
    std::size_t at = 0;
    // The last line needs no newline: without one, `end` is the end of the text. A text that does
    // end in a newline gives one more empty line, which is skipped, and then `at` passes the size
    // and the loop ends.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        std::vector<Word> words;
        if (auto e = splitWords(line, words)) return path + ":" + std::to_string(lineNumber) + ": " + *e;
        // Only a # that opens the line makes a comment. In `wait 1 # pause` the extra words are
        // arguments, and the line is refused.
        if (words.empty() || (!words[0].quoted && words[0].text.starts_with('#'))) continue;
        Command c;
        c.line = lineNumber;
        if (auto e = parseLine(words, path, windowed, c)) return path + ":" + std::to_string(lineNumber) + ": " + *e;
        out.push_back(std::move(c));
    }
    return std::nullopt;
}

ScriptDriver::ScriptDriver(engine::Engine& engine, std::string path, std::vector<Command> commands)
    : engine_(engine), path_(std::move(path)), commands_(std::move(commands)) {}

// The phase has to go back to 0 with every move, because that is how the next command knows it has
// not begun.
void ScriptDriver::next() {
    ++current_;
    phase_ = 0;
}

void ScriptDriver::fail(const Command& c, const std::string& message) {
    error_ = path_ + ":" + std::to_string(c.line) + ": " + message;
}

bool ScriptDriver::visible(const std::string& text) const {
    std::vector<UiElement> elements;
    return !onScreen(engine_, screenOf(engine_), text, elements).empty();
}

// Each text is looked up again through onScreen, so the list leaves out greyed buttons and names
// only what a tap or an expect could find. It reads like "Play", "Shop".
std::string ScriptDriver::shownTexts() const {
    std::vector<UiElement> elements;
    engine::render::collectUi(engine_, screenOf(engine_), nullptr, elements);
    std::string out;
    std::vector<UiElement> scratch;
    for (const std::string& t : engine::render::reachableTexts(elements))
        if (!onScreen(engine_, screenOf(engine_), t, scratch).empty()) out += (out.empty() ? "" : ", ") + inQuotes(t);
    return out.empty() ? "nothing" : out;
}

// Scripts speak in canvas units and the input in screen pixels; a rectangle of no size carries the
// point through the conversion.
void ScriptDriver::pressAtCanvas(float x, float y) {
    const glm::vec2 px = screenOf(engine_).toScreen({{x, y}, {0.0f, 0.0f}});
    engine_.input().press(px.x, px.y);
}

void ScriptDriver::gameEnded() {
    if (failed() || done_ || !engine_.quitRequested()) return;
    // The line under way has done its part (the back press that quit, say); the first one not
    // begun is where the script was cut short.
    std::size_t left = current_;
    // If a `back` in phase 1 made the game quit, the line after it is the one reported; if `back`
    // was the last line, nothing is left and there is no error.
    if (left < commands_.size() && phase_ > 0) ++left;
    if (left < commands_.size()) fail(commands_[left], "the game quit before this line");
}

bool ScriptDriver::beforeFrame() {
    // The script starts on what the first frame shows: the scene starts in that frame.
    if (engine_.frameCount() == 0) return true;
    if (engine_.quitRequested()) {
        gameEnded();
        return false;
    }
    // Commands that need no frame run one after another before the same frame: an expect, a say
    // and the press of a tap can share one call. A step that returns false must have called next
    // or fail, or set done_, or this loop would repeat it without end.
    while (!done_ && !failed() && current_ < commands_.size())
        if (step(commands_[current_])) return true;
    return false;
}

// One step of a command: true when it wants a frame now, false when it is over (or failed).
bool ScriptDriver::step(Command& c) {
    engine::Input& in = engine_.input();
    const double now = engine_.unscaledTime();
    switch (c.kind) {
        case Kind::TapText:
        case Kind::TapPoint:
            // Down in one frame, up in the next, and one more frame for what the tap set off (a panel
            // opening, a scene loading) to settle before the next command looks.
            if (phase_ == 0) {
                if (c.kind == Kind::TapText) {
                    std::vector<UiElement> elements;
                    const std::vector<Tappable> found = onScreen(engine_, screenOf(engine_), c.text, elements);
                    // Exactly one match is required, since with several the script could press the
                    // wrong one unnoticed.
                    if (found.size() != 1) {
                        fail(c, found.empty()
                                    ? "nothing on screen shows " + inQuotes(c.text) + "; it shows " + shownTexts()
                                    : std::to_string(found.size()) + " things on screen show " + inQuotes(c.text) +
                                          "; tap one by its place (tap X Y) instead");
                        return false;
                    }
                    // Presses the middle: a corner at (100, 40) and a size of 200 by 60 give (200,
                    // 70).
                    const engine::render::UiRect& r = found.front().rect;
                    pressAtCanvas(r.min.x + r.size.x / 2.0f, r.min.y + r.size.y / 2.0f);
                } else {
                    pressAtCanvas(c.numbers[0], c.numbers[1]);
                }
                phase_ = 1;
                return true;
            }
            if (phase_ == 1) {
                in.release();
                phase_ = 2;
                return true;
            }
            if (phase_ == 2) {
                phase_ = 3;
                return true;
            }
            next();
            return false;
        case Kind::Drag: {
            if (phase_ == 0) {
                pressAtCanvas(c.numbers[0], c.numbers[1]);
                startedAt_ = now;
                phase_ = 1;
                return true;
            }
            if (phase_ == 1) {
                const double seconds = c.numbers[4];
                // The share of the way covered, capped at 1 so that a late frame does not
                // overshoot. A drag from 100 to 300 in 0.5 s is at 200 after 0.25 s. One of 0
                // seconds goes to its end at once, which also avoids dividing by zero.
                const float t = seconds > 0.0 ? static_cast<float>(std::min(1.0, (now - startedAt_) / seconds)) : 1.0f;
                const glm::vec2 at{c.numbers[0] + (c.numbers[2] - c.numbers[0]) * t,
                                   c.numbers[1] + (c.numbers[3] - c.numbers[1]) * t};
                const glm::vec2 px = screenOf(engine_).toScreen({at, {0.0f, 0.0f}});
                in.moveTo(px.x, px.y);
                // The finger reaches the end while still down, and lifts in the frame after.
                if (t >= 1.0f) phase_ = 2;
                return true;
            }
            if (phase_ == 2) {
                in.release();
                phase_ = 3;
                return true;
            }
            next();
            return false;
        }
        case Kind::Wait:
            // Goes on to the test in the same call, so `wait 0` ends without taking a frame.
            if (phase_ == 0) {
                startedAt_ = now;
                phase_ = 1;
            }
            // The small allowance covers rounding in summed frame times: 30 frames of 1/60 s may
            // add up to just under 0.5 and would otherwise cost one more frame.
            if (now - startedAt_ + 1e-6 >= c.numbers[0]) {
                next();
                return false;
            }
            return true;
        case Kind::WaitFor:
        case Kind::WaitForNot:
            if (phase_ == 0) {
                startedAt_ = now;
                phase_ = 1;
            }
            // Looked at before the timeout, so a text that turns up in the last frame still
            // counts, and a timeout of 0 means one look.
            if (visible(c.text) == (c.kind == Kind::WaitFor)) {
                next();
                return false;
            }
            if (now - startedAt_ >= c.numbers[0]) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(c.numbers[0]));
                fail(c, inQuotes(c.text) + (c.kind == Kind::WaitFor ? " did not show within " : " still shows after ") +
                            seconds + " s; it shows " + shownTexts());
                return false;
            }
            return true;
        case Kind::Expect:
        case Kind::ExpectNot: {
            // One look at the current screen with no waiting; what takes time to appear needs
            // wait-for.
            const bool shows = visible(c.text);
            if (shows != (c.kind == Kind::Expect)) {
                fail(c, c.kind == Kind::Expect ? "expected " + inQuotes(c.text) + " on screen; it shows " + shownTexts()
                                               : "expected no " + inQuotes(c.text) + " on screen, and it shows");
                return false;
            }
            next();
            return false;
        }
        case Kind::Screenshot:
            // The frame drawn next is the picture; its save is heard before the command after.
            if (phase_ == 0) {
                shotWanted_ = c.text;
                // Clears the answer to an earlier screenshot, which would otherwise be taken for
                // this one's.
                shotSaved_.reset();
                phase_ = 1;
                return true;
            }
            // There is no timeout here: the caller has to answer with screenshotSaved, for a
            // failed save too, before the script moves on.
            if (!shotSaved_) return true;
            if (!*shotSaved_) {
                fail(c, "could not save the screenshot " + c.text);
                return false;
            }
            next();
            return false;
        case Kind::Back:
            // Pressed in one frame, and a frame for what it set off to settle.
            if (phase_ < 2) {
                // Only phase 0 presses; phase 1 just lets a frame pass. A phase above 0 also tells
                // gameEnded that this line has been carried out.
                if (phase_ == 0) in.pressBack();
                ++phase_;
                return true;
            }
            next();
            return false;
        case Kind::Focus:
            // Takes no frame of its own, so the next command already runs with the new focus.
            in.focused = c.on;
            next();
            return false;
        case Kind::Say:
            std::fputs((c.text + "\n").c_str(), stdout);
            // Output to a pipe is held back in a buffer, so without the flush a program following
            // along would see the text late.
            std::fflush(stdout);
            next();
            return false;
        case Kind::Hold: {
            // Real time, whatever the frames' pace; a stop signal ends the hold at once.
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(c.numbers[0]);
            // Blocks inside beforeFrame, so no frame runs meanwhile. Sleeping in short pieces lets
            // a stop signal be noticed within about 5 ms.
            while (!stopsignal::received() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            next();
            return false;
        }
        case Kind::Quit:
            // Ends the script with lines possibly left over; done_ keeps gameEnded from reporting
            // them as cut short.
            done_ = true;
            return false;
    }
    return false;
}

// Hands the path over once and empties it, so one screenshot command leads to one picture even if
// this is asked on each frame.
std::string ScriptDriver::screenshotWanted() { return std::exchange(shotWanted_, {}); }

// The path is not compared, which works because the script stays on a screenshot until it is
// answered, so one at most is open.
void ScriptDriver::screenshotSaved(const std::string&, bool saved) { shotSaved_ = saved; }
