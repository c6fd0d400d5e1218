#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Info: diagnostics a player never needs. Error: something went wrong. Notice: a line meant for
// the person at the console (the start banner, measured figures), shown there whatever the level.
enum class LogLevel { Info, Error, Notice };

// The debug log. Lines go to a sink when one is installed (tests capture lines this way).
// Otherwise errors and notices go to stderr, and information lines go to stderr too until the
// game keeps a log file: from then on they go to the file, and to stderr only when verbose.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void info(std::string_view line);
    static void error(std::string_view line);
    static void notice(std::string_view line);
    static void write(LogLevel level, std::string_view line);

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
    // Closes the file; lines then go where they went before holdForFile (tests, the end of main).
    static void closeFile();

    // The most a log file grows to in one launch; past it one last line says so.
    static constexpr std::size_t kFileLimit = 8u << 20;
    // The most lines held while waiting for the file.
    static constexpr std::size_t kHeldLimit = 4096;
};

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
