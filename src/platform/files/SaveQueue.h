#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/SafeFile.h"

namespace services {

// A path whose last write failed, and why.
struct SaveProblem {
    std::string path;
    std::string error;
};

// Where record stores hand their bytes to be made durable. Flushing to the disk takes a
// millisecond or more, which a frame cannot spare, so how and when it happens is this seam's
// choice: a thread here, the browser's own scheduling in a build without threads.
class SaveQueue {
public:
    virtual ~SaveQueue() = default;
    // Takes the newest bytes for path and returns at once. Bytes for the same path that are not
    // yet written are replaced: only the newest state of a file matters.
    virtual void put(const std::string& path, std::vector<uint8_t> bytes) = 0;
    // As put, but the bytes reach the disk only after everything put for `after` so far is there,
    // and not at all when that write fails (the file keeps what it held). Returns at once: a record
    // that vouches for another file's state needs no wait on the caller's thread.
    virtual void putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) = 0;
    // Waits until everything put so far is written or has failed.
    virtual void flush() = 0;
    // Why the last write of path failed; empty when it succeeded or was never tried.
    virtual std::string problem(const std::string& path) const = 0;
    // Every path whose last write failed.
    virtual std::vector<SaveProblem> problems() const = 0;
    // Files written so far, for measuring.
    virtual size_t writes() const = 0;
};

// Writes each put at once, on the caller's thread.
class DirectSaveQueue final : public SaveQueue {
public:
    explicit DirectSaveQueue(safefile::Disk& disk = safefile::systemDisk()) : disk_(disk) {}

    void put(const std::string& path, std::vector<uint8_t> bytes) override;
    void putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) override;
    void flush() override {}
    std::string problem(const std::string& path) const override;
    std::vector<SaveProblem> problems() const override;
    size_t writes() const override { return writes_; }

private:
    safefile::Disk& disk_;
    std::map<std::string, std::string> problems_;
    size_t writes_ = 0;
};

// Writes on a thread of its own. After the first put of a quiet spell it waits `gather` before
// writing, so a burst of saves (a coin payout saves once per coin) becomes one write per file of
// the newest bytes. Files are written in the order of their last puts, so one save made before
// another never reaches the disk after it (a claimed reward before its payout). Whatever is put is
// on the disk within about gather plus one write; the destructor writes what is left. A putAfter's
// bytes wait in their turn for the file they follow, which may come later in the same burst.
class ThreadedSaveQueue final : public SaveQueue {
public:
    explicit ThreadedSaveQueue(std::chrono::milliseconds gather = std::chrono::milliseconds(100),
                               safefile::Disk& disk = safefile::systemDisk());
    ~ThreadedSaveQueue() override;
    ThreadedSaveQueue(const ThreadedSaveQueue&) = delete;
    ThreadedSaveQueue& operator=(const ThreadedSaveQueue&) = delete;

    void put(const std::string& path, std::vector<uint8_t> bytes) override;
    void putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) override;
    void flush() override;
    std::string problem(const std::string& path) const override;
    std::vector<SaveProblem> problems() const override;
    size_t writes() const override;

private:
    void run();
    void take(const std::string& path, std::vector<uint8_t> bytes, const std::string& after);

    safefile::Disk& disk_;
    const std::chrono::milliseconds gather_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    struct Pending {
        std::vector<uint8_t> bytes;
        uint64_t order = 0;  // of the last put
        std::string after;   // the file these bytes follow (putAfter); empty for a plain put
    };
    std::map<std::string, Pending> pending_;
    std::map<std::string, std::string> problems_;
    size_t writing_ = 0;     // files taken for the batch being written
    uint64_t accepted_ = 0;  // puts so far
    uint64_t finished_ = 0;  // puts written or failed (a replaced put counts as finished with its successor)
    size_t writes_ = 0;
    bool hurry_ = false;  // a flush is waiting: skip the gathering wait
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace services
