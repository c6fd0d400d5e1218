#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpUrl.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsRow.h"

namespace services {

class SettingsStore;

struct AnalyticsJournalOptions {
    std::string directory;               // where events.jsonl lives; empty: no journal
    std::uintmax_t rotateAt = 1u << 20;  // the journal never grows past this (one old file is kept)
    std::optional<HttpUrl> collector;    // where batches are sent, if anywhere
    std::size_t queueLimit = 1000;       // events waiting to be sent; the oldest go first
    std::size_t batchSize = 50;
    std::chrono::milliseconds firstBackoff{1000};
    std::chrono::milliseconds longestBackoff{60000};
    HttpLimits limits{};
    // How long closing waits for the batches on their way and those behind them; it stops at a
    // refusal or a failure, whose retry would wait longer than a player at the exit would.
    std::chrono::milliseconds closeWait{2000};
    // Where the install id is kept (in the config folder); none: a new id each launch.
    SettingsStore* settings = nullptr;
    std::string version;
    std::string platform = "desktop";
    // Makes the client the batches travel through; the platform's own (makeHttpClient) when empty.
    std::function<std::unique_ptr<HttpClient>()> makeHttp;
};

// The game's analytics: one JSON line per event appended to events.jsonl, with the time, the
// name and the parameters in order with their types. At the size limit the journal becomes
// events.jsonl.1 (replacing the one before) and a new one starts. With a collector address the
// events are also POSTed in batches through the platform's HttpClient, one batch at a time and
// never on the frame: each batch is the events' rows (analyticsRow), one a line, the body that
// ClickHouse's HTTP interface takes for INSERT ... FORMAT JSONEachRow. A batch answered with a
// 4xx status is dropped, since the same rows would be refused again, with one error line for a
// run of refusals; a 5xx or no answer is retried with a growing pause. The queue is bounded and drops its oldest
// events first. While collection is off nothing is written or sent, and no id is made. Something
// other than a regular file at the journal's name is left alone, and the events go to no file
// that run.
class AnalyticsJournal : public Analytics {
public:
    using Clock = std::chrono::system_clock;

    explicit AnalyticsJournal(AnalyticsJournalOptions options);
    ~AnalyticsJournal() override;

    void logEvent(std::string_view name, std::vector<EventParameter> parameters = {}) override;
    void setCollectionEnabled(bool enabled) override { enabled_ = enabled; }
    bool collectionEnabled() const override { return enabled_; }
    // Forgets the install id, here and where it is kept; the next event collected makes a new
    // one and starts a new session, so that nothing links the events before to those after.
    void resetInstallId() override;

    static constexpr const char* kInstallIdKey = "analyticsInstallId";
    // The install id in use, made (and kept) by the first event collected; empty before it.
    std::string installId() const;
    std::string sessionId() const;

    const std::string& journalPath() const { return path_; }
    // Events sent to the collector and events dropped from a full queue, so far.
    std::size_t sent() const;
    std::size_t dropped() const;
    // Events in batches the collector refused with a 4xx status.
    std::size_t refused() const;

    // One event's JSON line (without the line break).
    static std::string line(Clock::time_point time, std::string_view name,
                            const std::vector<EventParameter>& parameters);

    std::function<Clock::time_point()> now = [] { return Clock::now(); };

private:
    // Opens the journal for appending unless it is open; false when it can't be.
    bool open();
    void failedOnce(const std::string& why);
    void append(const std::string& line);
    void enqueue(std::string_view name, const std::vector<EventParameter>& parameters);
    // Under the mutex: sends the next batch unless one is on its way or the queue is empty.
    void sendNext();
    void sent(std::size_t batch, std::size_t droppedBefore, const HttpResponse& response);
    // Under the mutex: the batch of `n` at the queue's front is done with (sent or refused).
    void takeBatch(std::size_t n, std::size_t droppedBefore);
    // Under the mutex: the source of the next row, its install id made or read on first use.
    const AnalyticsSource& source();

    AnalyticsJournalOptions options_;
    std::string path_;
    std::uintmax_t size_ = 0;
    bool enabled_ = false;
    bool writeFailed_ = false;
    int fd_ = -1;

    // The client's answers may come on its own thread.
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
    std::size_t refused_ = 0;
    bool sending_ = false;          // a batch is on its way, or its retry is waiting
    bool refusing_ = false;         // the last answer was a refusal, already reported
    bool retrying_ = false;         // the batch on its way failed and waits to be tried again
    std::condition_variable idle_;  // for closing: the queue emptied or a send failed
    AnalyticsSource source_;
    std::uint32_t seq_ = 0;  // events of this session so far
    bool closing_ = false;   // the journal is going: answers still arriving are dropped
    std::chrono::milliseconds backoff_{0};
    std::unique_ptr<HttpClient> http_;
};

}  // namespace services
