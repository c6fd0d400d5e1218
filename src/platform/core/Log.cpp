#include "platform/core/Log.h"

#include <sys/statvfs.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    Log::Sink sink;
    bool quiet = false;
    bool verbose = false;
    bool holding = false;  // information lines wait for the file
    std::vector<std::pair<LogLevel, std::string>> held;
    std::FILE* file = nullptr;
    std::size_t written = 0;
    bool full = false;  // the file takes no more lines
    // The disk's free space when last asked, less the lines written since.
    std::optional<std::uint64_t> room;
    std::size_t sinceAsked = 0;
    std::time_t stampSecond = -1;
    std::string stamp;
    std::string yielded;  // why the saves were given the disk, before the file was kept
};

// Outside the state's lock: the saves' writer tells it between its writes.
std::atomic<std::size_t> savesOwed{0};

State& state() {
    static State s;
    return s;
}

const char* prefix(LogLevel level) { return level == LogLevel::Error ? "error: " : ""; }

void toConsole(LogLevel level, std::string_view line) {
    const std::string shown = Log::printable(line);
    std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(shown.size()), shown.data());
}

std::string stampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
    return stamp;
}

// The stamp of the current second, made once a second: a payout logs a line per coin.
const std::string& stampOf(State& s) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now != s.stampSecond) {
        s.stampSecond = now;
        s.stamp = stampNow();
    }
    return s.stamp;
}

// Asking the file system for its free space costs more than writing a line, so it is asked again
// only after kAskEvery bytes of lines, and before every line once the room left comes within
// kAskAlways of the reserve: others' writes between two asks would have to take most of a
// megabyte for the log to reach into the reserve, and then by no more than kAskEvery.
constexpr std::size_t kAskEvery = 16u << 10;
constexpr std::uint64_t kAskAlways = 1u << 20;

// What the log may still take before the reserve, the saves on their way given their room first.
std::optional<std::uint64_t> roomLeft(State& s) {
    const bool near = !s.room || *s.room < Log::kDiskReserve + kAskAlways;
    if (near || s.sinceAsked >= kAskEvery) {
        s.room = freeBytes(fileno(s.file));
        s.sinceAsked = 0;
    }
    if (!s.room) return std::nullopt;
    const std::uint64_t owed = savesOwed.load(std::memory_order_relaxed) * Log::kRoomPerSave;
    return *s.room - std::min(*s.room, owed);
}

// The file's last line; a line that can't be written ends the file all the same.
void closeWith(State& s, const std::string& stamp, std::string_view why) {
    std::string text = stamp + "log: ";
    text.append(why);
    text += '\n';
    s.written += std::fwrite(text.data(), 1, text.size(), s.file);
    std::fflush(s.file);
    s.full = true;
}

// A file line starts with the wall-clock time, so a report can be matched to what the player saw.
void toFile(State& s, LogLevel level, std::string_view line) {
    if (!s.file || s.full) return;
    const std::string& stamp = stampOf(s);
    std::string text = stamp + prefix(level);
    text.append(Log::printable(line));
    text += '\n';
    if (s.written + text.size() > Log::kFileLimit) {
        closeWith(s, stamp, "the file reached its size limit; later lines are left out");
        return;
    }
    const std::optional<std::uint64_t> room = roomLeft(s);
    if (room && *room < Log::kDiskReserve + text.size()) {
        closeWith(s, stamp,
                  "less than " + std::to_string(Log::kDiskReserve >> 10) +
                      " KiB is free on the disk; later lines are left out so that the saves have room");
        return;
    }
    const std::size_t put = std::fwrite(text.data(), 1, text.size(), s.file);
    s.written += put;
    s.sinceAsked += put;
    if (s.room) *s.room -= std::min<std::uint64_t>(*s.room, put);
    // A line the disk would not take: the next would fare no better, and the saves come first.
    if (put != text.size() || (level == LogLevel::Error && std::fflush(s.file) != 0)) s.full = true;
}

}  // namespace

void Log::info(std::string_view line) { write(LogLevel::Info, line); }
void Log::error(std::string_view line) { write(LogLevel::Error, line); }
void Log::notice(std::string_view line) { write(LogLevel::Notice, line); }
void Log::verbose(std::string_view line) { write(LogLevel::Verbose, line); }

std::string Log::printable(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

std::optional<std::uint64_t> freeBytes(int fd) {
    struct statvfs info {};
    if (fd < 0 || ::fstatvfs(fd, &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void Log::write(LogLevel level, std::string_view line) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
        s.sink(level, line);
        return;
    }
    if (level == LogLevel::Verbose && !s.verbose) return;
    const bool info = level == LogLevel::Info || level == LogLevel::Verbose;
    const bool console = !info || ((s.verbose || !(s.holding || s.file)) && !s.quiet);
    if (console) toConsole(level, line);
    if (s.file)
        toFile(s, level, line);
    else if (s.holding && s.yielded.empty() && s.held.size() < kHeldLimit)
        s.held.emplace_back(level, std::string(line));
}

Log::Sink Log::setSink(Sink sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Sink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}

void Log::setQuiet(bool quiet) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

void Log::setVerbose(bool verbose) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.verbose = verbose;
}

void Log::holdForFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.holding = true;
}

bool Log::keepFile(const std::string& path, std::string& error) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) std::filesystem::rename(path, path + ".1", ignored);
    s.file = std::fopen(path.c_str(), "w");
    if (!s.file) {
        error = std::strerror(errno);
        s.held.clear();
        return false;
    }
    s.written = 0;
    s.full = false;
    s.room.reset();
    s.sinceAsked = 0;
    if (s.yielded.empty())
        for (const auto& [level, line] : s.held) toFile(s, level, line);
    else
        closeWith(s, stampNow(), s.yielded);
    s.held.clear();
    return true;
}

void Log::flush() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file && !s.full && std::fflush(s.file) != 0) s.full = true;
}

void Log::closeFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.holding = false;
    s.held.clear();
    s.yielded.clear();
}

void Log::savesOnTheirWay(std::size_t files) { savesOwed.store(files, std::memory_order_relaxed); }

void Log::yieldToSaves(std::string_view why) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.yielded.empty()) return;
    s.yielded = std::string(why) + "; later lines are left out so that the saves have room";
    s.held.clear();
    if (s.file && !s.full) closeWith(s, stampNow(), s.yielded);
}

LogCapture::LogCapture() {
    previous_ = Log::setSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view text) const {
    for (const Line& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::count(LogLevel level) const {
    int n = 0;
    for (const Line& l : lines_) n += l.level == level ? 1 : 0;
    return n;
}

}  // namespace engine
