#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Info: diagnostics a player never needs. Error: something went wrong. Notice: a line meant for
// the person at the console (the start banner, measured figures), shown there whatever the level.
// Verbose: lines that repeat with every save or frame, kept out of the file unless asked for.
enum class LogLevel { Info, Error, Notice, Verbose };

// The debug log. Lines go to a sink when one is installed (tests capture lines this way).
// Otherwise errors and notices go to stderr, and information lines go to stderr too until the
// game keeps a log file: from then on they go to the file, and to stderr only when verbose.
// Verbose lines go anywhere only when verbose (a sink gets them always).
//
// The log gives way to the saves: it never takes the last kDiskReserve bytes of the disk it lives
// on, and it stops for the launch when a save could not be written for lack of space, each time
// with one last line in the file saying why.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void info(std::string_view line);
    static void error(std::string_view line);
    static void notice(std::string_view line);
    static void verbose(std::string_view line);
    static void write(LogLevel level, std::string_view line);

    // The line as the console and the file show it: control characters (a line break, a carriage
    // return, an escape sequence) written as \n, \r, \t or \xHH, so that no text from outside (a
    // remote value, a server's answer, a file name) can begin a line of its own or move the cursor.
    static std::string printable(std::string_view line);

    // Replaces the sink and returns the previous one; an empty sink restores stderr.
    static Sink setSink(Sink sink);
    // Drops information lines from stderr (errors still go out); --quiet and the scene tests.
    static void setQuiet(bool quiet);
    // Information lines go to stderr as well as to the file; --verbose.
    static void setVerbose(bool verbose);

    // From now on information lines stay off stderr (unless verbose) and are held until
    // keepFile names the file; a launch calls this before anything logs.
    static void holdForFile();
    // Starts the log file at `path`: a file left by the last launch is kept as `path`.1, the
    // held lines are written first. False with the reason when the file can't be written;
    // the held lines are then dropped.
    [[nodiscard]] static bool keepFile(const std::string& path, std::string& error);
    // Information lines wait in the file's buffer until the frame ends (the engine calls this
    // after each step), so that a frame that logs many costs one write; an error goes out at
    // once, with whatever waited before it.
    static void flush();
    // Closes the file; lines then go where they went before holdForFile (tests, the end of main).
    static void closeFile();
    // A save failed for want of space: the file takes no more lines this launch, so that what
    // space comes free goes to the saves. `why` ends the file.
    static void yieldToSaves(std::string_view why);
    // How many save files are handed over and not yet on the disk: the log leaves them the room
    // they will take (kRoomPerSave each) on top of the reserve, as a save written later than the
    // line before it would otherwise land in the reserve.
    static void savesOnTheirWay(std::size_t files);

    // The most a log file grows to in one launch; past it one last line says so.
    static constexpr std::size_t kFileLimit = 8u << 20;
    // The most lines held while waiting for the file.
    static constexpr std::size_t kHeldLimit = 4096;
    // Free space on the disk the log and the saves share that the log leaves alone: enough for
    // every save file, its spare and its fresh copy many times over.
    static constexpr std::uint64_t kDiskReserve = 256u << 10;
    // A save's fresh copy and the spare it leaves, a page each for the records this game keeps.
    static constexpr std::uint64_t kRoomPerSave = 8u << 10;
};

// Bytes free to an unprivileged writer on the file system of the open file `fd`; nothing when it
// can't be told.
std::optional<std::uint64_t> freeBytes(int fd);

// Installs a sink that records every line for the life of the object.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    int count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
};

}  // namespace engine
