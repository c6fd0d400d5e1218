#include "platform/files/SaveQueue.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/core/Log.h"

namespace services {

namespace {

std::vector<SaveProblem> listOf(const std::map<std::string, std::string>& problems) {
    std::vector<SaveProblem> out;
    out.reserve(problems.size());
    for (const auto& [path, error] : problems) out.push_back({path, error});
    return out;
}

// One durable write. A disk too full for a save is left to the saves: the log stops taking it.
std::string writeOne(const std::string& path, std::span<const uint8_t> bytes, safefile::Disk& disk) {
    std::string error;
    if (safefile::replace(path, bytes, error, disk)) return {};
    if (errno == ENOSPC || errno == EDQUOT)
        engine::Log::yieldToSaves("a save failed for lack of space (" + error + ")");
    return error;
}

}  // namespace

void DirectSaveQueue::put(const std::string& path, std::vector<uint8_t> bytes) {
    ++writes_;
    const std::string error = writeOne(path, bytes, disk_);
    if (error.empty()) {
        problems_.erase(path);
    } else {
        problems_[path] = error;
    }
}

void DirectSaveQueue::putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) {
    // What was put for `after` is on the disk already, or failed.
    if (problem(after).empty()) put(path, std::move(bytes));
}

std::string DirectSaveQueue::problem(const std::string& path) const {
    const auto it = problems_.find(path);
    return it == problems_.end() ? std::string() : it->second;
}

std::vector<SaveProblem> DirectSaveQueue::problems() const { return listOf(problems_); }

ThreadedSaveQueue::ThreadedSaveQueue(std::chrono::milliseconds gather, safefile::Disk& disk)
    : disk_(disk), gather_(gather), thread_([this] { run(); }) {}

ThreadedSaveQueue::~ThreadedSaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        hurry_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadedSaveQueue::put(const std::string& path, std::vector<uint8_t> bytes) { take(path, std::move(bytes), {}); }

void ThreadedSaveQueue::putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) {
    take(path, std::move(bytes), after);
}

void ThreadedSaveQueue::take(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) {
    bool wasIdle = false;
    {
        std::lock_guard lock(mutex_);
        auto [it, fresh] = pending_.try_emplace(path);
        if (!fresh) ++finished_;  // the older bytes will never be written: they are done with
        it->second.bytes = std::move(bytes);
        it->second.order = ++accepted_;
        it->second.after = after;
        wasIdle = pending_.size() == 1 && fresh;
        engine::Log::savesOnTheirWay(pending_.size() + writing_);
    }
    // Only the first put of a burst wakes the thread; the others join its gathering.
    if (wasIdle) wake_.notify_one();
}

void ThreadedSaveQueue::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = accepted_;
    hurry_ = true;
    wake_.notify_one();
    done_.wait(lock, [&] { return finished_ >= target; });
    hurry_ = false;
}

std::string ThreadedSaveQueue::problem(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = problems_.find(path);
    return it == problems_.end() ? std::string() : it->second;
}

std::vector<SaveProblem> ThreadedSaveQueue::problems() const {
    std::lock_guard lock(mutex_);
    return listOf(problems_);
}

size_t ThreadedSaveQueue::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void ThreadedSaveQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping with nothing left
        if (!hurry_) wake_.wait_for(lock, gather_, [&] { return hurry_; });
        std::map<std::string, Pending> taken;
        taken.swap(pending_);
        writing_ = taken.size();
        // A file followed by bytes of this burst that is not in the burst itself was written
        // before it: how that write went is what those bytes wait on.
        std::map<std::string, std::string> outcome;
        for (const auto& [path, pending] : taken) {
            if (pending.after.empty() || taken.contains(pending.after)) continue;
            const auto was = problems_.find(pending.after);
            outcome[pending.after] = was == problems_.end() ? std::string() : was->second;
        }
        lock.unlock();
        using Entry = std::pair<const std::string*, const Pending*>;
        std::vector<Entry> batch;
        batch.reserve(taken.size());
        for (const auto& [path, pending] : taken) batch.emplace_back(&path, &pending);
        std::sort(batch.begin(), batch.end(),
                  [](const Entry& a, const Entry& b) { return a.second->order < b.second->order; });
        // Bytes that follow a file not yet written wait for it, and go right after it; the rest
        // keep the order of their last puts.
        std::multimap<std::string, Entry> waiting;
        std::map<std::string, std::string> written;  // path: the write's error, empty when it took
        size_t wrote = 0;
        const auto settled = [&](const std::string& path) { return !taken.contains(path) || outcome.contains(path); };
        std::function<void(const Entry&, bool)> write = [&](const Entry& e, bool waits) {
            const auto& [path, pending] = e;
            if (waits && !outcome[pending->after].empty()) {
                outcome[*path] = "not written: " + *path + " waited on a save that failed";
            } else {
                outcome[*path] = writeOne(*path, pending->bytes, disk_);
                written[*path] = outcome[*path];
                ++wrote;
            }
            const auto [from, to] = waiting.equal_range(*path);
            std::vector<Entry> released;
            for (auto it = from; it != to; ++it) released.push_back(it->second);
            waiting.erase(from, to);
            for (const Entry& r : released) write(r, true);
        };
        for (const Entry& e : batch) {
            if (!e.second->after.empty() && !settled(e.second->after)) {
                waiting.emplace(e.second->after, e);
            } else {
                write(e, !e.second->after.empty());
            }
        }
        // Files that wait on each other in a ring: written in their order, as plain puts.
        while (!waiting.empty()) {
            const auto first = std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
                return a.second.second->order < b.second.second->order;
            });
            const Entry e = first->second;
            waiting.erase(first);
            write(e, false);
        }
        lock.lock();
        for (const auto& [path, error] : written) {
            if (error.empty()) {
                problems_.erase(path);
            } else {
                problems_[path] = error;
            }
        }
        writes_ += wrote;
        finished_ += batch.size();
        writing_ = 0;
        engine::Log::savesOnTheirWay(pending_.size());
        done_.notify_all();
    }
}

}  // namespace services
