/*
 * Fetches a document of settings over HTTP, sorts the answer into success, throttling or error,
 * and keeps activated values on disk between launches. A request goes from fetch() to the HTTP
 * client; its answer is judged by interpret() on whichever thread delivers it, then posted to the
 * main thread, where finished() updates the shared state and calls back. Early failures in fetch()
 * also end in finished(), so the fetch info is kept in one place. Fetched values are held apart
 * until activate() succeeds, which also writes them out for loadStored() to pick up in the next
 * constructor.
 */
#include "platform/services/HttpRemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/files/SafeFile.h"
#include "platform/services/RemoteDocument.h"

namespace services {

namespace {

// A server asking to be left alone longer than this is taken to mean this long.
constexpr std::chrono::hours kLongestThrottle{24 * 7};

// Zero-based, as tm_mon wants it: "Jan" gives 0 and "Oct" gives 9. The match is case-sensitive,
// and anything else gives -1, which retryAfter turns into no result.
int monthOf(std::string_view m) {
    static constexpr std::string_view names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (m == names[i]) return i;
    return -1;
}

// Retry-After: a number of seconds, or an HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT").
std::optional<HttpRemoteConfig::Clock::time_point> retryAfter(const std::string& text,
                                                              HttpRemoteConfig::Clock::time_point now) {
    using namespace std::chrono;
    long long seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must fill the whole text, so "21 Oct" does not pass as 21 seconds and goes on to
    // the date form. Empty text gets there too and fails there.
    if (!text.empty() && end == text.data() + text.size()) {
        // On overflow from_chars still consumes the digits but leaves the value unset, so this
        // case is settled before seconds is used.
        if (ec == std::errc::result_out_of_range) return now + kLongestThrottle;
        if (ec != std::errc() || seconds < 0) return std::nullopt;
        // Capping before the addition keeps a huge count from overflowing the time point. "120"
        // gives now plus 120 s; "700000" is cut to 604800 s, which is 7 days.
        return now +
               std::min<seconds::rep>(seconds, duration_cast<std::chrono::seconds>(kLongestThrottle).count()) * 1s;
    }
    std::tm tm{};
    char weekday[4] = {}, month[4] = {}, zone[4] = {};
    // Each %3s fills at most three characters and a terminator, hence the four-byte buffers. All
    // eight fields must convert, or the date is refused.
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &tm.tm_mday, month, &tm.tm_year, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, zone) != 8 ||
        std::string_view(zone) != "GMT" || monthOf(month) < 0)
        return std::nullopt;
    tm.tm_mon = monthOf(month);
    // sscanf stored the year as written, while tm counts from 1900: 2015 becomes 115.
    tm.tm_year -= 1900;
    // timegm reads the fields as UTC, which matches the GMT demanded above; mktime would apply the
    // local time zone.
    const std::time_t t = timegm(&tm);
    if (t == -1) return std::nullopt;
    const auto at = system_clock::from_time_t(t);
    // A date already past becomes now, so the throttle has run out by the next fetch; one a month
    // ahead becomes 7 days.
    return std::clamp(at, now, now + kLongestThrottle);
}

}  // namespace

// An empty directory leaves storePath_ empty, which turns off both loading and storing. Stored
// values are made active here, before any fetch.
HttpRemoteConfig::HttpRemoteConfig(engine::MainThreadQueue& mainThread, std::optional<HttpUrl> url,
                                   std::string directory, HttpLimits limits, std::unique_ptr<HttpClient> client)
    : mainThread_(mainThread),
      url_(std::move(url)),
      limits_(limits),
      storePath_(directory.empty() ? std::string() : directory + "/remote-config.json"),
      owner_(std::make_shared<Owner>()),
      http_(client ? std::move(client) : makeHttpClient()) {
    owner_->client = this;
    loadStored();
}

// Clearing the back pointer makes answers still waiting in the queue do nothing. The HTTP client
// is then destroyed while the other members still exist.
HttpRemoteConfig::~HttpRemoteConfig() {
    owner_->client = nullptr;
    http_.reset();
}

void HttpRemoteConfig::checkDependencies(std::function<void(DependencyStatus)> then) {
    // Only an https address needs the TLS library; starting it costs a few milliseconds of every
    // launch, so a game with no address or a plain http one does not.
    const bool needsTls = url_ && url_->secure;
    // The order of the test matters: secureHttpAvailable() is not called at all unless TLS is
    // needed.
    const DependencyStatus status =
        !needsTls || secureHttpAvailable() ? DependencyStatus::Available : DependencyStatus::SecureTransportUnavailable;
    mainThread_.post([then = std::move(then), status] {
        if (then) then(status);
    });
}

void HttpRemoteConfig::setDefaults(std::vector<ConfigDefault> defaults) { values_.setDefaults(defaults); }

// Uses no member state, so fetch() can run it off the main thread. The outcome starts as an error
// and becomes a success only once the document has parsed. A transport error is checked first,
// since there is then no answer whose status could be judged.
HttpRemoteConfig::Outcome HttpRemoteConfig::interpret(const HttpResponse& r, Clock::time_point now) {
    Outcome o;
    o.failure = FetchFailureReason::Error;
    if (!r.error.empty()) {
        o.problem = r.error;
        return o;
    }
    if (r.status == 429) {
        if (auto until = retryAfter(r.retryAfter, now)) {
            o.failure = FetchFailureReason::Throttled;
            o.throttledUntil = *until;
            return o;
        }
        o.problem = "the server answered 429 without a usable Retry-After";
        return o;
    }
    if (r.status != 200) {
        o.problem = "the server answered " + std::to_string(r.status);
        return o;
    }
    std::string why;
    std::optional<RemoteConfigValues::Map> values = parseRemoteDocument(r.body, why);
    if (!values) {
        o.problem = why;
        return o;
    }
    o.failure = FetchFailureReason::None;
    o.values = std::move(*values);
    return o;
}

void HttpRemoteConfig::fetch(std::chrono::seconds cacheExpiry, std::function<void(TaskEnd)> then) {
    const Clock::time_point t = now();
    // Moves `then` out of the enclosing call, so fetch() must return straight after using it. The
    // outcome travels through the queue and finished(), like that of a real answer.
    auto failAtOnce = [&](Outcome o) {
        mainThread_.post([owner = std::weak_ptr<Owner>(owner_), o = std::move(o), then = std::move(then)]() mutable {
            if (auto s = owner.lock(); s && s->client) s->client->finished(o, std::move(then));
        });
    };
    // A zero expiry skips this test and forces a request. With an expiry of 3600 s and a success
    // 600 s ago, the call completes without one. The posted callback needs nothing from this
    // object, so it does not check the owner.
    if (cacheExpiry.count() > 0 && info_.lastFetchStatus == FetchStatus::Success && t - info_.fetchTime < cacheExpiry) {
        mainThread_.post([then = std::move(then)] {
            if (then) then(TaskEnd::Completed);
        });
        return;
    }
    if (!url_) {
        // The usual case on a desktop: nothing to ask, and nothing wrong.
        engine::Log::info("remote settings: no address is set, so there is nothing to fetch");
        Outcome o;
        o.failure = FetchFailureReason::Error;
        failAtOnce(std::move(o));
        return;
    }
    // Both tests are needed: finished() leaves the old end time in place after other outcomes.
    // Passing the same end time on means that asking again does not extend the throttle.
    if (info_.lastFetchFailureReason == FetchFailureReason::Throttled && t < info_.throttledEndTime) {
        Outcome o;
        o.failure = FetchFailureReason::Throttled;
        o.throttledUntil = info_.throttledEndTime;
        failAtOnce(std::move(o));
        return;
    }
    if (fetching_) {
        Outcome o;
        o.failure = FetchFailureReason::Error;
        o.problem = "a fetch is already under way";
        failAtOnce(std::move(o));
        return;
    }
    fetching_ = true;
    info_.lastFetchStatus = FetchStatus::Pending;
    HttpRequest request;
    request.url = *url_;
    request.limits = limits_;
    // The answer may come on another thread: only the clock and the queue are touched there.
    http_->send(std::move(request), [owner = std::weak_ptr<Owner>(owner_), clock = now, then = std::move(then),
                                     queue = &mainThread_](HttpResponse response) mutable {
        // The copied clock is read when the answer arrives, so a Retry-After in seconds counts
        // from then and not from the request.
        Outcome o = interpret(response, clock());
        queue->post([owner, o = std::move(o), then = std::move(then)]() mutable {
            if (auto s = owner.lock(); s && s->client) s->client->finished(o, std::move(then));
        });
    });
}

// Runs on the main thread. Success only stages the values; the active ones stay until activate().
// A failure leaves fetchTime at the last success. The callback comes last, so it sees the updated
// info.
void HttpRemoteConfig::finished(const Outcome& o, std::function<void(TaskEnd)> then) {
    fetching_ = false;
    if (o.failure == FetchFailureReason::None) {
        values_.setFetched(o.values);
        info_.lastFetchStatus = FetchStatus::Success;
        info_.lastFetchFailureReason = FetchFailureReason::None;
        info_.fetchTime = now();
    } else {
        info_.lastFetchStatus = FetchStatus::Failure;
        info_.lastFetchFailureReason = o.failure;
        if (o.failure == FetchFailureReason::Throttled) info_.throttledEndTime = o.throttledUntil;
        if (!o.problem.empty())
            engine::Log::error("remote settings: " + (url_ ? url_->text() + ": " : std::string()) + o.problem);
    }
    if (then) then(o.failure == FetchFailureReason::None ? TaskEnd::Completed : TaskEnd::Faulted);
}

// Writes the file only when the activation took effect. A failed write is logged, and the result
// is still true because the values are active in memory.
bool HttpRemoteConfig::activate() {
    if (!values_.activate()) return false;
    store();
    return true;
}

// Writes a flat object of keys, the form that loadStored() hands back to parseRemoteDocument.
void HttpRemoteConfig::store() {
    if (storePath_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, text] : values_.active()) doc[key] = text;
    const std::string bytes = doc.dump(2) + "\n";
    std::string error;
    if (!safefile::replace(storePath_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error))
        engine::Log::error("remote settings: could not keep the activated values in " + storePath_ + ": " + error);
}

void HttpRemoteConfig::loadStored() {
    if (storePath_.empty()) return;
    std::vector<uint8_t> bytes;
    std::string error;
    switch (safefile::readWhole(storePath_, bytes, error)) {
        // Normal until something has been activated, so nothing is logged.
        case safefile::ReadStatus::Missing:
            return;
        case safefile::ReadStatus::Failed:
        // The file stays where it is: failing to read it does not show that its content is bad.
        case safefile::ReadStatus::Unreadable:
            engine::Log::error("remote settings: could not read " + storePath_ + ": " + error);
            return;
        case safefile::ReadStatus::Read:
            break;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<RemoteConfigValues::Map> values = parseRemoteDocument(text, error);
    if (!values) {
        std::string copyError;
        // Moved out of the way so that a later store() does not overwrite the damaged file.
        const std::optional<std::string> kept = safefile::moveAside(storePath_, copyError);
        engine::Log::error("remote settings: " + storePath_ + " is damaged (" + error + ")" +
                           (kept ? "; kept as " + *kept : std::string()) + "; the defaults apply until the next fetch");
        return;
    }
    values_.setActive(std::move(*values));
}

}  // namespace services
