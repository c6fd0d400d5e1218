#include "platform/services/AnalyticsJournal.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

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

// The client goes first, so that no answer arrives at a journal half gone.
AnalyticsJournal::~AnalyticsJournal() { http_.reset(); }

std::string AnalyticsJournal::line(Clock::time_point time, std::string_view name, const std::vector<EventParameter>& parameters) {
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
    if (options_.collector) enqueue(std::move(text));
}

void AnalyticsJournal::append(const std::string& text) {
    const std::uintmax_t bytes = text.size() + 1;
    if (size_ > 0 && size_ + bytes > options_.rotateAt) {
        std::error_code ec;
        fs::rename(path_, path_ + ".1", ec);
        if (ec) engine::Log::error("analytics: could not set aside " + path_ + ": " + ec.message());
        size_ = 0;
    }
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << text << '\n';
    out.flush();
    if (!out) {
        // Said once: a full disk would otherwise repeat it for every event.
        if (!writeFailed_) engine::Log::error("analytics: could not write to " + path_);
        writeFailed_ = true;
        return;
    }
    writeFailed_ = false;
    size_ += bytes;
}

void AnalyticsJournal::enqueue(std::string text) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(text));
    while (queue_.size() > options_.queueLimit) {
        queue_.pop_front();
        ++dropped_;
    }
    sendNext();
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
    if (sending_ || queue_.empty()) return;
    sending_ = true;
    // The batch's first events are the oldest; if the queue drops some meanwhile, only those
    // still at its front are taken off after the send.
    const std::size_t n = std::min(queue_.size(), options_.batchSize);
    HttpRequest request;
    request.method = "POST";
    request.url = *options_.collector;
    request.contentType = "application/json";
    request.limits = options_.limits;
    request.body = "{\"events\":[";
    for (std::size_t i = 0; i < n; ++i) request.body += (i ? "," : "") + queue_[i];
    request.body += "]}";
    http_->send(std::move(request), [this, n, droppedBefore = dropped_](HttpResponse r) { sent(n, droppedBefore, r); });
}

void AnalyticsJournal::sent(std::size_t n, std::size_t droppedBefore, const HttpResponse& r) {
    std::lock_guard lock(mutex_);
    if (r.error.empty() && r.status >= 200 && r.status < 300) {
        const std::size_t gone = std::min(n, dropped_ - droppedBefore);
        for (std::size_t i = gone; i < n && !queue_.empty(); ++i) queue_.pop_front();
        sent_ += n;
        backoff_ = std::chrono::milliseconds{0};
        sending_ = false;
        sendNext();
        return;
    }
    backoff_ = backoff_.count() == 0 ? options_.firstBackoff : std::min(backoff_ * 2, options_.longestBackoff);
    http_->after(backoff_, [this] {
        std::lock_guard again(mutex_);
        sending_ = false;
        sendNext();
    });
}

}  // namespace services
