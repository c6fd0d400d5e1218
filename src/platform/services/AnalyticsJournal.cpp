#include "platform/services/AnalyticsJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/SettingsStore.h"

namespace services {

namespace fs = std::filesystem;

AnalyticsJournal::AnalyticsJournal(AnalyticsJournalOptions options) : options_(std::move(options)) {
    if (!options_.directory.empty()) {
        path_ = options_.directory + "/events.jsonl";
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path_, ec);
        size_ = ec ? 0 : size;
    }
    if (options_.collector) http_ = options_.makeHttp ? options_.makeHttp() : makeHttpClient();
}

// The client goes first, so that no answer arrives at a journal half gone. Before that the
// events of the last moments get their chance to go: a bot's run or a player's last level ends
// just before the game does. An answer already on its way while the client stops finds the
// journal closing and leaves it alone.
AnalyticsJournal::~AnalyticsJournal() {
    if (http_ && options_.closeWait.count() > 0) {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, options_.closeWait, [this] { return queue_.empty() || retrying_; });
    }
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    http_.reset();
    if (fd_ >= 0) ::close(fd_);
}

std::string AnalyticsJournal::line(Clock::time_point time, std::string_view name,
                                   const std::vector<EventParameter>& parameters) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>((ms % 1000 + 1000) % 1000));

    nlohmann::ordered_json event;
    event["time"] = stamp;
    event["name"] = name;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const EventParameter& p : parameters) {
        nlohmann::ordered_json one;
        one["name"] = p.name;
        if (const auto* text = std::get_if<std::string>(&p.value)) {
            one["type"] = "text";
            one["value"] = *text;
        } else {
            one["type"] = "integer";
            one["value"] = std::get<std::int64_t>(p.value);
        }
        list.push_back(std::move(one));
    }
    event["parameters"] = std::move(list);
    // Text that is not UTF-8 is written with replacement characters rather than refused.
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AnalyticsJournal::logEvent(std::string_view name, std::vector<EventParameter> parameters) {
    if (!enabled_) return;
    std::string text = line(now(), name, parameters);
    if (!path_.empty()) append(text);
    if (options_.collector) enqueue(name, parameters);
}

bool AnalyticsJournal::open() {
    if (fd_ >= 0) return true;
    // As the saves are opened: without blocking, so a FIFO or a device in the journal's place is
    // refused at once instead of holding the game.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    const int cause = errno;
    // A FIFO with no reader (ENXIO), a socket, a folder: told apart by what is there.
    struct stat info {};
    const bool known = fd >= 0 ? ::fstat(fd, &info) == 0 : ::stat(path_.c_str(), &info) == 0;
    std::string notFile;
    if (known && !S_ISREG(info.st_mode)) {
        notFile = S_ISFIFO(info.st_mode)                           ? "it is a FIFO"
                  : S_ISDIR(info.st_mode)                          ? "it is a folder"
                  : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "it is a device"
                                                                   : "it is not a regular file";
    }
    if (!notFile.empty()) {
        if (fd >= 0) ::close(fd);
        engine::Log::error("analytics: " + path_ + ": " + notFile +
                           ", not a file; it is left as it is and events are written to no file this run");
        path_.clear();
        return false;
    }
    if (fd < 0) {
        failedOnce("could not open " + path_ + ": " + std::strerror(cause));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    return true;
}

void AnalyticsJournal::failedOnce(const std::string& why) {
    // Said once: a full disk would otherwise repeat it for every event.
    if (!writeFailed_) engine::Log::error("analytics: " + why);
    writeFailed_ = true;
}

void AnalyticsJournal::append(const std::string& text) {
    const std::uintmax_t bytes = text.size() + 1;
    if (size_ > 0 && size_ + bytes > options_.rotateAt) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        std::error_code ec;
        fs::rename(path_, path_ + ".1", ec);
        if (ec) engine::Log::error("analytics: could not set aside " + path_ + ": " + ec.message());
        size_ = 0;
    }
    if (!open()) return;
    // The saves come first: the journal leaves the disk's last reserve to them.
    const std::optional<std::uint64_t> room = engine::freeBytes(fd_);
    if (room && *room < engine::Log::kDiskReserve + bytes) {
        failedOnce("less than " + std::to_string(engine::Log::kDiskReserve >> 10) +
                   " KiB is free on the disk; events are not written to " + path_ +
                   " until there is room, so that the saves have it");
        return;
    }
    const std::string line = text + '\n';
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failedOnce("could not write to " + path_ +
                       (n < 0 ? std::string(": ") + std::strerror(errno) : std::string()));
            return;
        }
        done += static_cast<size_t>(n);
    }
    writeFailed_ = false;
    size_ += bytes;
}

void AnalyticsJournal::enqueue(std::string_view name, const std::vector<EventParameter>& parameters) {
    std::lock_guard lock(mutex_);
    const AnalyticsSource& from = source();
    queue_.push_back(analyticsRow(now(), name, parameters, from, ++seq_));
    while (queue_.size() > options_.queueLimit) {
        queue_.pop_front();
        ++dropped_;
    }
    sendNext();
}

const AnalyticsSource& AnalyticsJournal::source() {
    if (source_.installId.empty()) {
        const std::string kept = options_.settings ? options_.settings->getString(kInstallIdKey) : "";
        if (isUuid(kept)) {
            source_.installId = kept;
        } else {
            // None yet, or one edited out of shape: the events would not fit the table's column.
            source_.installId = randomUuid();
            if (options_.settings) options_.settings->setString(kInstallIdKey, source_.installId);
        }
    }
    if (source_.sessionId.empty()) {
        source_.sessionId = randomUuid();
        seq_ = 0;
    }
    source_.version = options_.version;
    source_.platform = options_.platform;
    return source_;
}

// The new id is made by the next event collected, so that none is kept while collection is off.
void AnalyticsJournal::resetInstallId() {
    std::lock_guard lock(mutex_);
    source_.installId.clear();
    source_.sessionId.clear();
    if (options_.settings) options_.settings->deleteKey(kInstallIdKey);
}

std::string AnalyticsJournal::installId() const {
    std::lock_guard lock(mutex_);
    return source_.installId;
}

std::string AnalyticsJournal::sessionId() const {
    std::lock_guard lock(mutex_);
    return source_.sessionId;
}

std::size_t AnalyticsJournal::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::size_t AnalyticsJournal::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t AnalyticsJournal::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void AnalyticsJournal::sendNext() {
    if (sending_) return;
    if (queue_.empty()) {
        idle_.notify_all();
        return;
    }
    sending_ = true;
    retrying_ = false;
    // The batch's first events are the oldest; if the queue drops some meanwhile, only those
    // still at its front are taken off after the send.
    const std::size_t n = std::min(queue_.size(), options_.batchSize);
    HttpRequest request;
    request.method = "POST";
    request.url = *options_.collector;
    // A type a browser sends without asking the server first, which ClickHouse does not answer.
    request.contentType = "text/plain; charset=utf-8";
    request.limits = options_.limits;
    for (std::size_t i = 0; i < n; ++i) {
        request.body += queue_[i];
        request.body += '\n';
    }
    http_->send(std::move(request), [this, n, droppedBefore = dropped_](HttpResponse r) { sent(n, droppedBefore, r); });
}

void AnalyticsJournal::takeBatch(std::size_t n, std::size_t droppedBefore) {
    const std::size_t gone = std::min(n, dropped_ - droppedBefore);
    for (std::size_t i = gone; i < n && !queue_.empty(); ++i) queue_.pop_front();
}

void AnalyticsJournal::sent(std::size_t n, std::size_t droppedBefore, const HttpResponse& r) {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    const bool answered = r.error.empty();
    if (answered && r.status >= 200 && r.status < 300) {
        takeBatch(n, droppedBefore);
        sent_ += n;
        refusing_ = false;
        backoff_ = std::chrono::milliseconds{0};
        sending_ = false;
        sendNext();
        return;
    }
    if (answered && r.status >= 400 && r.status < 500) {
        takeBatch(n, droppedBefore);
        refused_ += n;
        // The server's first line says why (ClickHouse: a missing table, a column it lacks).
        std::string why = r.body.substr(0, r.body.find('\n'));
        if (why.size() > 300) why = why.substr(0, 300) + "...";
        // The address without its query, which may carry a password for the server.
        const std::string& path = options_.collector->path;
        const std::string where = options_.collector->origin() + path.substr(0, path.find('?'));
        // Said once for a run of refusals: an address naming a wrong table refuses every batch.
        if (!refusing_)
            engine::Log::error("analytics: " + where + " refused " + std::to_string(n) + " events with HTTP " +
                               std::to_string(r.status) + (why.empty() ? "" : " (" + why + ")") +
                               "; they are dropped, and so are any more it refuses");
        refusing_ = true;
        sending_ = false;
        sendNext();
        return;
    }
    retrying_ = true;
    idle_.notify_all();
    backoff_ = backoff_.count() == 0 ? options_.firstBackoff : std::min(backoff_ * 2, options_.longestBackoff);
    http_->after(backoff_, [this] {
        std::lock_guard again(mutex_);
        if (closing_) return;
        sending_ = false;
        sendNext();
    });
}

}  // namespace services
