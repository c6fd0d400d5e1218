// The desktop remote configuration client against a server on 127.0.0.1: a served document,
// 429 with Retry-After, other failures, a server that hangs or dribbles past the time limit,
// garbage and oversized bodies, and the activated values kept for the next launch.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/services/HttpRemoteConfig.h"
#include "platform/services/RemoteDocument.h"

using namespace std::chrono_literals;
using services::FetchFailureReason;
using services::FetchStatus;
using services::HttpRemoteConfig;
using services::TaskEnd;

namespace {

// A server on an ephemeral port of 127.0.0.1 whose one route a test sets.
class LocalServer {
public:
    // Binding comes before the thread starts, so the port is known by the time a test asks for the
    // URL. The handler runs on the server's threads, and whatever it captures by reference must
    // outlive this object.
    explicit LocalServer(httplib::Server::Handler handler) {
        server_.Get("/config", std::move(handler));
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: a connection waits in the backlog until the loop takes it.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // The order matters: a handler may still be waiting in waitForRelease, and the join would have
    // to wait for it. So it is let go first, then the loop is stopped, then the thread is joined.
    ~LocalServer() {
        release();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path = "/config") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Lets a handler that waits for the test go.
    void release() {
        // The flag is set under the mutex so that a handler between testing it and falling asleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        // The predicate covers a release that came before the wait as well as spurious wake-ups.
        // The 30 s bound keeps a forgotten release from blocking for good.
        wake_.wait_for(lock, 30s, [this] { return released_; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

// Owns a directory for as long as it lives. The process id keeps test programs running side by
// side apart, and the counter keeps several directories within one program apart.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("ringhop-remote-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A process id can come round again, so leftovers of an earlier run under the same name
        // are cleared; a kept configuration found there would change the results.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Short limits keep the tests of a hanging server below a second for each fetch, while a server on
// the same machine answers well within them.
services::HttpLimits quick() {
    services::HttpLimits l;
    l.connect = 500ms;
    l.total = 800ms;
    return l;
}

// Fetches and waits on the "main thread" (this test's queue) for the completion.
struct Fetch {
    // The order of the members matters: the client is destroyed before the directory it keeps its
    // file in and before the queue it reports through.
    engine::MainThreadQueue queue;
    TempDir dir;
    std::optional<HttpRemoteConfig> client;
    std::optional<TaskEnd> end;
    // The client is created in the constructor's body, after this member, so whatever it logs
    // while starting is captured too.
    engine::LogCapture log;

    explicit Fetch(const std::string& url, services::HttpLimits limits = quick()) {
        client.emplace(queue, services::parseHttpUrl(url), dir.path.string(), limits);
    }
    // The completion arrives only when the queue is drained, so the loop has to drain while it
    // waits; merely sleeping would never end the fetch. After 20 s it gives up and returns
    // Canceled, which no test here expects, so a lost completion shows as a failed check and not
    // as a hang.
    TaskEnd run() {
        // Without this a second run would see the end of the first and return at once.
        end.reset();
        client->fetch(0s, [this](TaskEnd e) { end = e; });
        const auto give = std::chrono::steady_clock::now() + 20s;
        while (!end && std::chrono::steady_clock::now() < give) {
            queue.drain();
            std::this_thread::sleep_for(2ms);
        }
        return end.value_or(TaskEnd::Canceled);
    }
};

void serveJson(const std::string& body, httplib::Response& res) { res.set_content(body, "application/json"); }

}  // namespace

TEST(HttpRemoteConfig, AServedDocumentIsFetchedActivatedAndKeptForTheNextLaunch) {
    LocalServer server([](const httplib::Request&, httplib::Response& res) {
        serveJson(
            R"({"interTimeLimit": 90.9, "ballSpeed": "14.5", "enemyChance": 70.5, "secureCount": 7, "extra": true, "nested": {"a": 1}})",
            res);
    });
    Fetch f(server.url());
    // Two of the defaults are overridden by the served document and rotSpeed is not, so both
    // sources show up in the checks below.
    f.client->setDefaults({{"interTimeLimit", std::int64_t{60}}, {"ballSpeed", 13.5}, {"rotSpeed", 250.0}});
    EXPECT_EQ(f.run(), TaskEnd::Completed);
    const services::FetchInfo info = f.client->fetchInfo();
    EXPECT_EQ(info.lastFetchStatus, FetchStatus::Success);
    EXPECT_EQ(f.client->getString("interTimeLimit"), "60");  // not active until activated
    EXPECT_TRUE(f.client->activate());
    EXPECT_FALSE(f.client->activate());  // nothing new
    // The value keeps the text the server sent, even though the default for this key is a whole
    // number.
    EXPECT_EQ(f.client->getString("interTimeLimit"), "90.9");
    // Sent as a JSON string, and still read as a number because its text is one.
    EXPECT_EQ(f.client->getDouble("ballSpeed"), 14.5);
    EXPECT_EQ(f.client->getDouble("enemyChance"), 70.5);
    EXPECT_EQ(f.client->getString("secureCount"), "7");
    EXPECT_EQ(f.client->getString("extra"), "true");
    // The value is kept as the text true, which is no number, so the reader gets NaN and not 1.
    EXPECT_TRUE(std::isnan(f.client->getDouble("extra")));
    // Nested objects are left out of the values, and with no default for the key the text is
    // empty.
    EXPECT_EQ(f.client->getString("nested"), "");
    EXPECT_EQ(f.client->getDouble("rotSpeed"), 250.0);  // the default, as the server said nothing of it
    EXPECT_EQ(f.log.count(engine::LogLevel::Error), 0);

    // The next launch starts with them active, before any fetch.
    engine::MainThreadQueue queue;
    // With no address given, the value can only come from the file the first client kept in the
    // same directory.
    HttpRemoteConfig next(queue, std::nullopt, f.dir.path.string());
    next.setDefaults({{"interTimeLimit", std::int64_t{60}}});
    EXPECT_EQ(next.getString("interTimeLimit"), "90.9");
    // No empty temporary file may be left beside the store. The existence check goes first because
    // file_size throws for a missing file.
    EXPECT_FALSE(std::filesystem::exists(f.client->storePath() + ".tmp") &&
                 std::filesystem::file_size(f.client->storePath() + ".tmp") == 0);
}

TEST(HttpRemoteConfig, ThrottledUntilRetryAfterAndEveryOtherFailureIsAnError) {
    struct Case {
        const char* what;
        int status;
        std::string retryAfter;  // empty: none
        std::string body;
        FetchFailureReason reason;
        // The wait expected after the moment of the fetch, checked only where the reason is
        // Throttled.
        std::chrono::seconds throttle;
    };
    // A 429 counts as throttling only when its Retry-After can be read, as seconds or as a date;
    // otherwise it is a plain error. A date already past gives no wait, and a number too large for
    // 64 bits is cut to seven days. The last body has 17 arrays within its object, 18 levels,
    // where 16 are allowed.
    const Case cases[] = {
        {"429 with seconds", 429, "120", "", FetchFailureReason::Throttled, 120s},
        {"429 with zero", 429, "0", "", FetchFailureReason::Throttled, 0s},
        {"429 with an absurd wait", 429, "99999999999999999999", "", FetchFailureReason::Throttled, 7 * 24h},
        {"429 with a date", 429, "Wed, 21 Oct 2015 07:28:00 GMT", "", FetchFailureReason::Throttled, 0s},
        {"429 without Retry-After", 429, "", "", FetchFailureReason::Error, 0s},
        {"429 with a bad Retry-After", 429, "soon", "", FetchFailureReason::Error, 0s},
        {"500", 500, "", "{}", FetchFailureReason::Error, 0s},
        {"404", 404, "", "", FetchFailureReason::Error, 0s},
        {"redirect", 302, "", "", FetchFailureReason::Error, 0s},
        {"garbage", 200, "", "\x01\x02 not json", FetchFailureReason::Error, 0s},
        {"truncated", 200, "", "{\"ballSpeed\": 1", FetchFailureReason::Error, 0s},
        {"an array", 200, "", "[1, 2]", FetchFailureReason::Error, 0s},
        {"a number", 200, "", "13.5", FetchFailureReason::Error, 0s},
        {"empty", 200, "", "", FetchFailureReason::Error, 0s},
        {"too deep", 200, "", "{\"a\":" + std::string(17, '[') + std::string(17, ']') + "}", FetchFailureReason::Error,
         0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server([&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            if (!c.retryAfter.empty()) res.set_header("Retry-After", c.retryAfter);
            // The server has no route at this path, so a client that followed the redirect would
            // end in a failure as well.
            if (c.status == 302) res.set_header("Location", "/elsewhere");
            res.set_content(c.body, "application/json");
        });
        Fetch f(server.url());
        const auto before = std::chrono::system_clock::now();
        // The clock stands still, so the end of the throttling can be compared exactly: 120
        // seconds must give precisely 120 s after this moment.
        f.client->now = [before] { return before; };
        f.client->setDefaults({{"ballSpeed", 13.5}});
        // Being throttled ends the task as Faulted too; only the failure reason tells the two
        // apart.
        EXPECT_EQ(f.run(), TaskEnd::Faulted);
        const services::FetchInfo info = f.client->fetchInfo();
        EXPECT_EQ(info.lastFetchStatus, FetchStatus::Failure);
        EXPECT_EQ(info.lastFetchFailureReason, c.reason);
        if (c.reason == FetchFailureReason::Throttled) {
            EXPECT_EQ(info.throttledEndTime, before + c.throttle);
        }
        // A failed fetch leaves nothing to activate, so the default stays in force.
        EXPECT_FALSE(f.client->activate());
        EXPECT_EQ(f.client->getDouble("ballSpeed"), 13.5);
        // An error says what went wrong in the log; being throttled is no error.
        EXPECT_EQ(f.log.count(engine::LogLevel::Error), c.reason == FetchFailureReason::Error ? 1 : 0);
    }
}

TEST(HttpRemoteConfig, AThrottledClientDoesNotAskAgainUntilTheTimeHasPassed) {
    int asked = 0;
    LocalServer server([&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.status = 429;
        res.set_header("Retry-After", "60");
    });
    Fetch f(server.url());
    auto t = std::chrono::system_clock::now();
    // The clock is read through a reference, so the test moves the client's time by changing t.
    f.client->now = [&t] { return t; };
    f.run();
    // This fetch is answered from the remembered throttling and does not reach the server, which
    // is why the count stays at 1.
    f.run();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.client->fetchInfo().lastFetchFailureReason, FetchFailureReason::Throttled);
    // One second more than the 60 the server asked for.
    t += 61s;
    f.run();
    EXPECT_EQ(asked, 2);
}

TEST(HttpRemoteConfig, ABodyOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    // The limit itself (65536 bytes), one byte more, and a body sixteen times as large.
    for (std::size_t size : {std::size_t{64 * 1024}, std::size_t{64 * 1024 + 1}, std::size_t{1 << 20}}) {
        SCOPED_TRACE(size);
        const std::string head = "{\"ballSpeed\": 14, \"pad\": \"";
        const std::string tail = "\"}";
        // The padding fills whatever the head and tail leave, so the document is valid JSON of
        // exactly the wanted size and only its length can make the client refuse it.
        const std::string body = head + std::string(size - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(body.size(), size);
        for (bool chunked : {false, true}) {
            SCOPED_TRACE(chunked);
            LocalServer server([&](const httplib::Request&, httplib::Response& res) {
                if (!chunked) return serveJson(body, res);
                // No length given ahead: the client must stop reading at the limit by itself.
                res.set_chunked_content_provider(
                    "application/json", [&body](std::size_t offset, httplib::DataSink& sink) {
                        // The check keeps the unsigned subtraction below from wrapping round once
                        // the offset has reached the end.
                        if (offset < body.size())
                            sink.write(body.data() + offset, std::min<std::size_t>(4096, body.size() - offset));
                        // The piece that reaches the end also finishes the body. With 65536 bytes
                        // that is the sixteenth, at offset 61440; with one byte more, a
                        // seventeenth piece carries the last byte.
                        if (offset + 4096 >= body.size()) sink.done();
                        return true;
                    });
            });
            Fetch f(server.url());
            const bool fits = size <= 64 * 1024;
            EXPECT_EQ(f.run(), fits ? TaskEnd::Completed : TaskEnd::Faulted);
            EXPECT_EQ(f.client->fetchInfo().lastFetchStatus, fits ? FetchStatus::Success : FetchStatus::Failure);
        }
    }
}

TEST(HttpRemoteConfig, AServerThatHangsOrDribblesPastTheTimeLimitIsAnError) {
    for (const char* how : {"hangs", "dribbles"}) {
        SCOPED_TRACE(how);
        // Held in an optional so that the handler can refer to the server it belongs to, and so
        // that the test can choose when it is destroyed.
        std::optional<LocalServer> server;
        server.emplace([&](const httplib::Request&, httplib::Response& res) {
            if (std::string(how) == "hangs") {
                // Blocks until the server's destructor releases it, long after the client's 800 ms
                // are over.
                server->waitForRelease();
                return serveJson("{}", res);
            }
            // One byte every 100 ms: no single read waits long, but the whole takes far too long.
            res.set_chunked_content_provider("application/json", [&](std::size_t offset, httplib::DataSink& sink) {
                std::this_thread::sleep_for(100ms);
                sink.write(offset == 0 ? "{" : " ", 1);
                // At 100 ms a byte the body would take about thirty seconds, while the client's
                // limit passes after some eight bytes. The bound lets the handler end even if the
                // client kept reading.
                return offset < 300;
            });
        });
        Fetch f(server->url());
        // The fetch ends while the server still holds on.
        EXPECT_EQ(f.run(), TaskEnd::Faulted);
        EXPECT_EQ(f.client->fetchInfo().lastFetchFailureReason, FetchFailureReason::Error);
        // Destroying the server here releases the hanging handler before the next round starts.
        server.reset();
    }
}

TEST(HttpRemoteConfig, WithNoAddressOrNoServerTheFetchFailsAsAnError) {
    engine::MainThreadQueue queue;
    HttpRemoteConfig none(queue, std::nullopt, "");
    std::optional<TaskEnd> end;
    none.fetch(0s, [&](TaskEnd e) { end = e; });
    EXPECT_FALSE(end);  // still through the main thread's queue
    queue.drain();
    // An optional that is still empty equals no value, so this also proves that one drain
    // delivered the completion.
    EXPECT_EQ(end, TaskEnd::Faulted);
    EXPECT_EQ(none.fetchInfo().lastFetchStatus, FetchStatus::Failure);
    EXPECT_EQ(none.fetchInfo().lastFetchFailureReason, FetchFailureReason::Error);

    Fetch refused("http://127.0.0.1:1/config");  // nobody listens on port 1
    EXPECT_EQ(refused.run(), TaskEnd::Faulted);
    EXPECT_EQ(refused.client->fetchInfo().lastFetchFailureReason, FetchFailureReason::Error);
}

// The parser turns a document into key and text pairs. Each case gives the text, whether it is
// accepted, and the exact map expected, so a key too many fails as surely as one missing.
TEST(RemoteDocument, TakesTheTopLevelsScalarsAndRefusesWhatIsNoObjectOrTooDeep) {
    struct Case {
        std::string text;
        bool ok;
        services::RemoteConfigValues::Map values;
    };
    // The object is itself a level, so 15 arrays make 16, which is allowed, and 16 make 17, which
    // is refused.
    const auto nested = [](int arrays) {
        return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + ", \"b\": 1}";
    };
    // 401 digits, while the largest double has 309.
    const std::string huge = "1" + std::string(400, '0');  // beyond a double with no exponent
    // Puts the given number of out-of-range numbers into an array. The array is dropped from the
    // values, but its numbers still count: sixteen are accepted and seventeen refuse the whole
    // document.
    const auto outOfRange = [](int numbers) {
        std::string list;
        for (int i = 0; i < numbers; ++i) list += (i ? ", " : "") + std::string("1e999");
        return "{\"a\": [" + list + "], \"b\": 1}";
    };
    // Scalars keep the text they were sent as, so 1E5 is not rewritten and 1e-400 does not become
    // zero. Null, arrays and objects are dropped without failing the document, and of a repeated
    // key the last value wins.
    const Case cases[] = {
        {R"({"a": 90.9, "b": -3, "c": "x", "d": false, "e": null, "f": [1], "g": {"h": 2}})",
         true,
         {{"a", "90.9"}, {"b", "-3"}, {"c", "x"}, {"d", "false"}}},
        {R"({"big": 18446744073709551615, "small": 1e-400, "exp": 1E5})",
         true,
         {{"big", "18446744073709551615"}, {"small", "1e-400"}, {"exp", "1E5"}}},
        {R"({"a": 1, "a": 2})", true, {{"a", "2"}}},
        {"{}", true, {}},
        {nested(15), true, {{"b", "1"}}},  // sixteen levels with the object itself
        {nested(16), false, {}},
        {"[]", false, {}},
        {"\"text\"", false, {}},
        {"{\"a\": 1} trailing", false, {}},
        {"{\"a\": nan}", false, {}},
        {"", false, {}},
        // A number beyond a double's range is valid JSON: it reaches the reader as its text,
        // which no setting takes as a number, and the other keys stay.
        {R"({"a": 90, "ballSpeed": 1e400, "c": [-1e999, 2], "d": )" + huge + R"(, "e": 7})",
         true,
         {{"a", "90"}, {"ballSpeed", "1e400"}, {"d", huge}, {"e", "7"}}},
        {outOfRange(16), true, {{"b", "1"}}},
        {outOfRange(17), false, {}},
        {R"({"a": 1e400, "b" 2})", false, {}},
    };
    for (const Case& c : cases) {
        // Cut short because one of the documents carries a number of 401 digits.
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error;
        const auto values = services::parseRemoteDocument(c.text, error);
        EXPECT_EQ(values.has_value(), c.ok) << error;
        if (values) {
            EXPECT_EQ(*values, c.values);
        }
        // The error text is filled exactly when the document is refused.
        EXPECT_EQ(error.empty(), c.ok);
    }
    // A fault after such a number is reported where it lies in the document as sent.
    std::string before, after;
    // 1e400 and 12345 are both five characters long, so the missing colon lies at the same byte in
    // both documents and the two messages must match to the letter.
    EXPECT_FALSE(services::parseRemoteDocument(R"({"a": 1e400, "b" 2})", after));
    EXPECT_FALSE(services::parseRemoteDocument(R"({"a": 12345, "b" 2})", before));
    EXPECT_EQ(after, before);
    EXPECT_NE(before.find("at byte"), std::string::npos) << before;
}

TEST(HttpRemoteConfig, ADamagedKeptFileIsSetAsideAndTheDefaultsApply) {
    TempDir dir;
    // The stream is a temporary and closes at the end of the statement, so the truncated document
    // is on disk before the client looks for it.
    std::ofstream(dir.path / "remote-config.json") << "{\"ballSpeed\": ";
    // Started before the client, so that an error logged while the client is being built is
    // counted.
    engine::LogCapture log;
    engine::MainThreadQueue queue;
    HttpRemoteConfig client(queue, std::nullopt, dir.path.string());
    client.setDefaults({{"ballSpeed", 13.5}});
    EXPECT_EQ(client.getDouble("ballSpeed"), 13.5);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    int copies = 0;
    // Only the start of the copy's name is fixed, so the copies are counted by that prefix.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        copies += entry.path().filename().string().starts_with("remote-config.json.corrupt-") ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

TEST(HttpRemoteConfig, TheDependenciesOfAnHttpsClientAreThere) {
    engine::MainThreadQueue queue;
    HttpRemoteConfig client(queue, services::parseHttpUrl("https://127.0.0.1:1/"), "");
    std::optional<services::DependencyStatus> status;
    // Nothing needs to listen at this address: the answer is there after a single drain and does
    // not depend on reaching a server.
    client.checkDependencies([&](services::DependencyStatus s) { status = s; });
    queue.drain();
    EXPECT_EQ(status, services::DependencyStatus::Available);
}
