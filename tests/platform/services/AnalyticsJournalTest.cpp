// The desktop analytics journal: one line per event with its parameters in order and typed,
// nothing while collection is off, rotation at the size limit, and batches sent to a local
// collector with retries and a bounded queue; something other than a file at the journal's name is
// refused at once.

#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/AnalyticsJournal.h"

using namespace std::chrono_literals;
using services::AnalyticsJournal;
using services::AnalyticsJournalOptions;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() / ("ringhop-events-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

std::vector<std::string> lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A collector on 127.0.0.1 that answers `failFirst` requests with 503, then keeps every event.
class Collector {
public:
    explicit Collector(int failFirst = 0) : failLeft_(failFirst) {
        server_.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++requests_;
            if (failLeft_ > 0 || closed_) {
                --failLeft_;
                res.status = 503;
                return;
            }
            const nlohmann::json batch = nlohmann::json::parse(req.body);
            for (const auto& e : batch.at("events")) names_.push_back(e.at("name").get<std::string>());
            res.status = 204;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Collector() {
        server_.stop();
        thread_.join();
    }
    std::optional<services::HttpUrl> url() const {
        return services::parseHttpUrl("http://127.0.0.1:" + std::to_string(port_) + "/events");
    }
    std::vector<std::string> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void setClosed(bool closed) {
        std::lock_guard lock(mutex_);
        closed_ = closed;
    }
    // Waits (a few seconds at most) until `n` events have come.
    bool waitFor(std::size_t n) {
        const auto give = std::chrono::steady_clock::now() + 10s;
        while (names().size() < n && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(2ms);
        return names().size() >= n;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> names_;
    int failLeft_ = 0;
    int requests_ = 0;
    bool closed_ = false;
};

AnalyticsJournalOptions quickOptions() {
    AnalyticsJournalOptions o;
    o.firstBackoff = 10ms;
    o.longestBackoff = 40ms;
    return o;
}

}  // namespace

TEST(AnalyticsJournal, AnEventIsOneLineWithItsTimeNameAndTypedParametersInOrder) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714572187042));
    const std::string l = AnalyticsJournal::line(
        at, "Multi_End", {{"z_last", "1.5"}, {"count", 42}, {"a_first", "caf\xc3\xa9"}, {"big", std::int64_t{-9007199254740993}}});
    EXPECT_EQ(l, R"({"time":"2024-05-01T14:03:07.042Z","name":"Multi_End","parameters":[)"
                 R"({"name":"z_last","type":"text","value":"1.5"},{"name":"count","type":"integer","value":42},)"
                 R"({"name":"a_first","type":"text","value":"café"},)"
                 R"({"name":"big","type":"integer","value":-9007199254740993}]})");
    // Bytes that are not UTF-8 do not lose the event.
    EXPECT_NE(AnalyticsJournal::line(at, "x", {{"bad", "\xff\xfe"}}).find("\"bad\""), std::string::npos);
}

TEST(AnalyticsJournal, NothingIsWrittenWhileCollectionIsOff) {
    TempDir dir;
    AnalyticsJournalOptions o;
    o.directory = dir.path.string();
    AnalyticsJournal journal(o);
    EXPECT_FALSE(journal.collectionEnabled());
    journal.logEvent("Game_Played", {{"count", 1}});
    EXPECT_FALSE(std::filesystem::exists(journal.journalPath()));
    journal.setCollectionEnabled(true);
    journal.logEvent("Level_Completed", {{"level_id", "1"}});
    journal.setCollectionEnabled(false);
    journal.logEvent("Level_Failed");
    const auto written = lines(journal.journalPath());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(written[0])["name"], "Level_Completed");
}

TEST(AnalyticsJournal, TheJournalTurnsOverAtItsLimitKeepingOneOldFile) {
    TempDir dir;
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1714572187));
    const std::size_t lineBytes = AnalyticsJournal::line(at, "E", {}).size() + 1;
    AnalyticsJournalOptions o;
    o.directory = dir.path.string();
    o.rotateAt = 3 * lineBytes;  // exactly three lines fit
    auto run = [&](int events) {
        AnalyticsJournal journal(o);
        journal.now = [at] { return at; };
        journal.setCollectionEnabled(true);
        for (int i = 0; i < events; ++i) journal.logEvent("E");
        return journal.journalPath();
    };
    const std::string path = run(3);
    EXPECT_EQ(std::filesystem::file_size(path), 3 * lineBytes);
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
    run(1);  // a later launch goes on from the size it finds
    EXPECT_EQ(std::filesystem::file_size(path), lineBytes);
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 3 * lineBytes);
    run(3);
    EXPECT_EQ(std::filesystem::file_size(path), lineBytes);
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 3 * lineBytes);  // the older one went
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
}

TEST(AnalyticsJournal, EventsReachTheCollectorInOrderAfterFailedTries) {
    Collector collector(2);
    AnalyticsJournalOptions o = quickOptions();
    o.collector = collector.url();
    o.batchSize = 3;
    AnalyticsJournal journal(o);
    journal.setCollectionEnabled(true);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back("E" + std::to_string(i));
        journal.logEvent(expected.back(), {{"i", i}});
    }
    ASSERT_TRUE(collector.waitFor(10));
    EXPECT_EQ(collector.names(), expected);
    EXPECT_GE(collector.requests(), 2 + 4);  // two refusals, then batches of at most three
    EXPECT_EQ(journal.dropped(), 0u);
}

TEST(AnalyticsJournal, AFullQueueDropsItsOldestEvents) {
    Collector collector;
    collector.setClosed(true);
    AnalyticsJournalOptions o = quickOptions();
    o.collector = collector.url();
    o.queueLimit = 5;
    o.batchSize = 5;
    o.firstBackoff = 300ms;
    AnalyticsJournal journal(o);
    journal.setCollectionEnabled(true);
    // The first event's send is refused; the rest come while the sender waits to try again.
    journal.logEvent("E0");
    const auto give = std::chrono::steady_clock::now() + 10s;
    while (collector.requests() < 1 && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(1ms);
    for (int i = 1; i < 8; ++i) journal.logEvent("E" + std::to_string(i));
    EXPECT_EQ(journal.dropped(), 3u);
    collector.setClosed(false);
    ASSERT_TRUE(collector.waitFor(5));
    EXPECT_EQ(collector.names(), (std::vector<std::string>{"E3", "E4", "E5", "E6", "E7"}));
}

TEST(AnalyticsJournal, SomethingOtherThanAFileAtTheJournalIsRefusedAtOnceWithOneErrorLine) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool fifo;
    };
    const std::vector<Case> cases = {
        {"a FIFO nobody reads", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "inside"); }, false},
        {"a link to a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path at = dir.path / "events.jsonl";
        c.make(at);
        engine::LogCapture log;
        AnalyticsJournalOptions o;
        o.directory = dir.path.string();
        AnalyticsJournal journal(o);
        journal.setCollectionEnabled(true);
        // On a thread, so that a journal that waits for a reader fails the test instead of holding it.
        auto events = std::async(std::launch::async, [&journal] {
            for (int i = 0; i < 3; ++i) journal.logEvent("Game_Played", {{"count", i}});
        });
        if (events.wait_for(5s) != std::future_status::ready) {
            if (c.fifo) {
                const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
                events.wait();
                ::close(reader);
            }
            FAIL() << "the journal waited on " << at;
        }
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(at.string() + ": it is a")) << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_EQ(c.fifo, std::filesystem::is_fifo(at));
        EXPECT_TRUE(std::filesystem::is_symlink(at) || std::filesystem::is_fifo(at) || std::filesystem::is_directory(at));
        EXPECT_FALSE(std::filesystem::exists(dir.path / "events.jsonl.1"));
    }
}

TEST(AnalyticsJournal, AFifoWithAReaderIsRefusedToo) {
    TempDir dir;
    const std::filesystem::path at = dir.path / "events.jsonl";
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    engine::LogCapture log;
    AnalyticsJournalOptions o;
    o.directory = dir.path.string();
    AnalyticsJournal journal(o);
    journal.setCollectionEnabled(true);
    journal.logEvent("Game_Played");
    journal.logEvent("Level_Completed");
    char buffer[256];
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);  // nothing went down the pipe
    ::close(reader);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("it is a FIFO, not a file"));
}

namespace {

// A client whose last answer arrives while it is being destroyed, as a worker's response that got
// past its stop check does: a failed send, so the journal would ask the client for a retry.
class AnswerWhileGoing final : public services::HttpClient {
public:
    ~AnswerWhileGoing() override {
        if (pending_) pending_(services::HttpResponse{"connection refused", 0, {}, {}});
    }
    void send(services::HttpRequest, std::function<void(services::HttpResponse)> done) override { pending_ = std::move(done); }
    void after(std::chrono::milliseconds, std::function<void()>) override { ++retries; }
    int retries = 0;

private:
    std::function<void(services::HttpResponse)> pending_;
};

}  // namespace

TEST(AnalyticsJournal, AnAnswerArrivingWhileTheJournalCloses) {
    AnalyticsJournalOptions o = quickOptions();
    o.collector = services::parseHttpUrl("http://127.0.0.1:9/events");
    o.makeHttp = [] { return std::make_unique<AnswerWhileGoing>(); };
    {
        AnalyticsJournal journal(o);
        journal.setCollectionEnabled(true);
        journal.logEvent("Game_Played");
        EXPECT_EQ(journal.sent(), 0u);
    }  // the answer comes as the client goes: nothing is called through it
    SUCCEED();
}
