// The desktop analytics journal: one line per event with its parameters in order and typed,
// nothing while collection is off, rotation at the size limit, and batches of ClickHouse rows
// sent to a local collector with retries, refusals dropped, and a bounded queue; the install id
// kept in the settings and the session id per launch; something other than a file at the
// journal's name is refused at once.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/AnalyticsJournal.h"
#include "platform/services/AnalyticsRow.h"
#include "platform/services/SettingsStore.h"

using namespace std::chrono_literals;
using services::AnalyticsJournal;
using services::AnalyticsJournalOptions;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int n = 0;
        // The process id separates test programs running side by side, and the counter separates
        // directories made within one program. remove_all then clears whatever an earlier process
        // with the same id left, so each test starts from an empty directory.
        path = std::filesystem::temp_directory_path() /
               ("ringhop-events-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Returns the lines without their newlines. A file that can't be opened gives an empty vector, so
// callers check the size before they index.
std::vector<std::string> lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A collector on 127.0.0.1 that answers `failFirst` requests with 503 (or the statuses given
// for the first requests), then keeps every row of the JSON lines it is sent.
class Collector {
public:
    // The server runs on its own thread from construction to destruction. When `statuses` is
    // given, it is used up first, one per request, before `failFirst` counts at all.
    explicit Collector(int failFirst = 0, std::vector<int> statuses = {})
        : failLeft_(failFirst), statuses_(std::move(statuses)) {
        server_.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on the server's threads while the test polls from its own, so the
            // whole request is handled under the lock that the getters take.
            std::lock_guard lock(mutex_);
            ++requests_;
            contentType_ = req.get_header_value("Content-Type");
            // A scripted status below 400 falls through to the row parsing, so its rows are kept
            // like those of a normal 200. A status of 400 or more keeps none, which lets a test
            // tell refused events from delivered ones by name.
            if (!statuses_.empty()) {
                res.status = statuses_.front();
                statuses_.erase(statuses_.begin());
                if (res.status >= 400) {
                    // Two lines on purpose: the journal's error line should quote the first and
                    // leave out the second.
                    res.set_content(
                        "Code: 60, e.displayText() = DB::Exception: Table ringhop.events doesn't exist.\nsecond line",
                        "text/plain");
                    return;
                }
            } else if (failLeft_ > 0 || closed_) {
                // Requests refused because of closed_ also count down, so this can go below zero,
                // which the check above reads as no failures left.
                --failLeft_;
                res.status = 503;
                return;
            } else {
                res.status = 200;
            }
            std::size_t at = 0;
            // Each pass takes one row up to its newline. For a body of two 10-character rows, the
            // first spans 0 to 9 with its newline at 10, and the next starts at 11. A last row
            // without a newline fails the expectation and ends the loop.
            while (at < req.body.size()) {
                const std::size_t end = req.body.find('\n', at);
                EXPECT_NE(end, std::string::npos) << "every row ends its line";
                if (end == std::string::npos) break;
                rows_.push_back(nlohmann::json::parse(req.body.substr(at, end - at)));
                names_.push_back(rows_.back().at("event").get<std::string>());
                at = end + 1;
            }
        });
        // Binding happens here and not on the thread, so the port is known and url() is usable as
        // soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Collector() {
        // stop() makes listen_after_bind return, which lets the join finish. The join can't be
        // left out: destroying a std::thread that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    std::optional<services::HttpUrl> url() const {
        return services::parseHttpUrl("http://127.0.0.1:" + std::to_string(port_) + "/events");
    }
    // Returns a copy taken under the lock, so the caller can compare it while more requests come
    // in.
    std::vector<std::string> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<nlohmann::json> rows() {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    std::string contentType() {
        std::lock_guard lock(mutex_);
        return contentType_;
    }
    // While closed, requests without a scripted status get 503, which the journal treats as a
    // reason to try again. Opening it again lets the waiting batch through.
    void setClosed(bool closed) {
        std::lock_guard lock(mutex_);
        closed_ = closed;
    }
    // Waits (a few seconds at most) until `n` events have come.
    bool waitFor(std::size_t n) {
        // names() takes the mutex on each poll, so this method must not hold it: std::mutex is not
        // recursive, and the handler needs it too in order to add rows.
        const auto give = std::chrono::steady_clock::now() + 10s;
        while (names().size() < n && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(2ms);
        // Asks once more after the loop, so events that came just at the deadline still count.
        return names().size() >= n;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards the fields declared below it, which the handler changes on the server's threads and
    // the test reads from its own.
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<nlohmann::json> rows_;
    std::string contentType_;
    int failLeft_ = 0;
    std::vector<int> statuses_;
    int requests_ = 0;
    bool closed_ = false;
};

// Short waits between tries, so that tests with failed sends finish quickly. The collector and any
// directory are left for each test to set.
AnalyticsJournalOptions quickOptions() {
    AnalyticsJournalOptions o;
    o.firstBackoff = 10ms;
    o.longestBackoff = 40ms;
    return o;
}

}  // namespace

TEST(AnalyticsJournal, AnEventIsOneLineWithItsTimeNameAndTypedParametersInOrder) {
    // 1714572187 seconds after the epoch is 2024-05-01 14:03:07 UTC, and the remaining 42
    // milliseconds must come out padded to three digits, as .042.
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714572187042));
    // The names are out of alphabetical order, so sorting them would show. The big value is -(2^53
    // + 1), which a double can't hold exactly, so a detour through floating point would show as
    // well.
    const std::string l = AnalyticsJournal::line(
        at, "Multi_End",
        {{"z_last", "1.5"}, {"count", 42}, {"a_first", "caf\xc3\xa9"}, {"big", std::int64_t{-9007199254740993}}});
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
    // Not even an empty file may appear before collection is turned on.
    EXPECT_FALSE(std::filesystem::exists(journal.journalPath()));
    journal.setCollectionEnabled(true);
    journal.logEvent("Level_Completed", {{"level_id", "1"}});
    journal.setCollectionEnabled(false);
    // Logged after collection went off again, so the journal must still hold just the one line
    // written in between.
    journal.logEvent("Level_Failed");
    const auto written = lines(journal.journalPath());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(written[0])["name"], "Level_Completed");
}

TEST(AnalyticsJournal, TheJournalTurnsOverAtItsLimitKeepingOneOldFile) {
    TempDir dir;
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1714572187));
    // The extra byte is the newline, which line() leaves out but the file holds.
    const std::size_t lineBytes = AnalyticsJournal::line(at, "E", {}).size() + 1;
    AnalyticsJournalOptions o;
    o.directory = dir.path.string();
    o.rotateAt = 3 * lineBytes;  // exactly three lines fit
    // Each call stands for one launch: the journal is destroyed on return, and the next call finds
    // the files it left.
    auto run = [&](int events) {
        AnalyticsJournal journal(o);
        // A fixed clock keeps every line identical, so file sizes can be compared as whole
        // multiples of lineBytes.
        journal.now = [at] { return at; };
        journal.setCollectionEnabled(true);
        for (int i = 0; i < events; ++i) journal.logEvent("E");
        return journal.journalPath();
    };
    const std::string path = run(3);
    EXPECT_EQ(std::filesystem::file_size(path), 3 * lineBytes);
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
    run(1);  // a later launch goes on from the size it finds
    // The file already held three lines and a fourth would pass the limit, so the full file became
    // \".1\" and the new event started a fresh one.
    EXPECT_EQ(std::filesystem::file_size(path), lineBytes);
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 3 * lineBytes);
    run(3);
    // One line was there; two of the three events fill the file to three lines, and the third
    // event turns it over. That leaves one line here and three in \".1\".
    EXPECT_EQ(std::filesystem::file_size(path), lineBytes);
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 3 * lineBytes);  // the older one went
    // Counts the directory's entries: the journal and one old file, with no \".2\" or temporary
    // file beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
}

TEST(AnalyticsJournal, EventsReachTheCollectorInOrderAfterFailedTries) {
    // The first two requests get 503, so the first batch has to be sent again before later events
    // may follow it; otherwise the order checked below would break.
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
    // Ten events in batches of at most three need at least four requests (3 + 3 + 3 + 1). It is a
    // lower bound because the sender may take a batch before three events are waiting.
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
    // Long enough for the seven events below to be logged while the sender is still waiting after
    // its first failure.
    o.firstBackoff = 300ms;
    AnalyticsJournal journal(o);
    journal.setCollectionEnabled(true);
    // The first event's send is refused; the rest come while the sender waits to try again.
    journal.logEvent("E0");
    // Without this wait the sender might not have tried E0 yet, and the test would not cover a
    // batch that is already waiting for its retry.
    const auto give = std::chrono::steady_clock::now() + 10s;
    while (collector.requests() < 1 && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(1ms);
    for (int i = 1; i < 8; ++i) journal.logEvent("E" + std::to_string(i));
    // E0 to E4 fill the queue of five, then E5, E6 and E7 push out E0, E1 and E2. The event whose
    // send failed still takes a place in the queue and is the first to go.
    EXPECT_EQ(journal.dropped(), 3u);
    collector.setClosed(false);
    ASSERT_TRUE(collector.waitFor(5));
    EXPECT_EQ(collector.names(), (std::vector<std::string>{"E3", "E4", "E5", "E6", "E7"}));
}

TEST(AnalyticsRow, ARowHoldsTheColumnsOfTheEventsTableWithTheParametersAsOneFlatObject) {
    // In order: install id, session id, version and platform, as the expected row below shows.
    const services::AnalyticsSource from{"0f8fad5b-d9cb-469f-a165-70867728950e", "7c9e6679-7425-40de-944b-e07fc1f90ae7",
                                         "0.1", "desktop"};
    struct Case {
        long long ms;
        const char* time;
        int millis;
    };
    // Both ends of the milliseconds, and a time just after midnight of a new year (UTC).
    for (const Case& c :
         {Case{1714572187042, "2024-05-01 14:03:07", 42}, Case{1714572187000, "2024-05-01 14:03:07", 0},
          Case{1714572187999, "2024-05-01 14:03:07", 999}, Case{1735689600001, "2025-01-01 00:00:00", 1}}) {
        const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(c.ms));
        // The last argument is the event's sequence number, which the row holds as \"seq\".
        const std::string row = services::analyticsRow(
            at, "Multi_End",
            {{"z_last", "1.5"}, {"count", 42}, {"a_first", "caf\xc3\xa9"}, {"big", std::int64_t{-9007199254740993}}},
            from, 7);
        // The time is split into whole seconds as text and the milliseconds as a number:
        // 1714572187042 gives \"2024-05-01 14:03:07\" and 42. The parameters are a JSON object
        // written as text inside the row, hence the escaped quotes.
        EXPECT_EQ(
            row,
            std::string(R"({"event_time":")") + c.time + R"(","event_ms":)" + std::to_string(c.millis) +
                R"(,"event":"Multi_End","install_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                R"("session_id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","seq":7,"version":"0.1","platform":"desktop",)"
                R"("params":"{\"z_last\":\"1.5\",\"count\":42,\"a_first\":\"café\",\"big\":-9007199254740993}"})");
    }
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1714572187));
    // A name given twice keeps its first value, as the server's readers of the text would.
    const nlohmann::json twice =
        nlohmann::json::parse(services::analyticsRow(at, "E", {{"a", 1}, {"a", "2"}}, from, 1));
    EXPECT_EQ(twice["params"], R"({"a":1})");
    // No parameters still give the text of an empty object, not an empty text or null, so a reader
    // can parse it without a special case.
    EXPECT_EQ(nlohmann::json::parse(services::analyticsRow(at, "E", {}, from, 1))["params"], "{}");
    // Bytes that are not UTF-8 do not lose the event; quotes and breaks inside texts stay escaped.
    const nlohmann::json odd =
        nlohmann::json::parse(services::analyticsRow(at, "E", {{"bad", "\xff\xfe"}, {"q", "say \"hi\"\n"}}, from, 1));
    // Parsed twice: the row first, then the text in params. The quotes and the newline must
    // survive both levels of escaping.
    EXPECT_EQ(nlohmann::json::parse(odd["params"].get<std::string>())["q"], "say \"hi\"\n");
}

TEST(AnalyticsRow, RandomIdsAreVersionFourUuidsAndOnlyThatFormPasses) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = services::randomUuid();
        ASSERT_TRUE(services::isUuid(id)) << id;
        // Counting the dashes, index 14 starts the third group and holds the version digit. Index
        // 19 starts the fourth and holds the variant, which for these UUIDs is 8, 9, a or b.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    // In order: empty, one character short, one too long, upper case, a dash replaced by a letter,
    // a digit that isn't hexadecimal, and the right length with the last dash misplaced.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950e0",
                            "0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bxd9cb-469f-a165-70867728950e",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5b-d9cb-469f-a16570867728950e-"})
        EXPECT_FALSE(services::isUuid(bad)) << bad;
    // isUuid checks the shape and not the version digit: this one has 0 where randomUuid puts 4.
    EXPECT_TRUE(services::isUuid("00000000-0000-0000-0000-000000000000"));
}

TEST(AnalyticsJournal, TheInstallIdIsMadeByTheFirstEventCollectedKeptAndResetWithANewSession) {
    Collector collector;
    // Stands for the settings that last between launches: the journals below share it through a
    // pointer, so it must outlive them.
    services::SettingsStore settings;
    AnalyticsJournalOptions o = quickOptions();
    o.collector = collector.url();
    o.settings = &settings;
    o.version = "9.8";
    std::string first, firstSession;
    {
        // The inner scope ends the first launch. The row checks below count on A and B having
        // reached the collector before C, and closing the journal is what sends them off.
        AnalyticsJournal journal(o);
        journal.logEvent("While_Off");
        EXPECT_FALSE(settings.hasKey(AnalyticsJournal::kInstallIdKey)) << "no id without consent";
        journal.setCollectionEnabled(true);
        journal.logEvent("A");
        journal.logEvent("B");
        // Read straight after logging: the id is stored when the first collected event is logged,
        // not when the journal closes.
        first = settings.getString(AnalyticsJournal::kInstallIdKey);
        firstSession = journal.sessionId();
        EXPECT_TRUE(services::isUuid(first));
        EXPECT_EQ(journal.installId(), first);
    }
    AnalyticsJournal again(o);  // the next launch
    again.setCollectionEnabled(true);
    again.logEvent("C");
    EXPECT_EQ(again.installId(), first);
    EXPECT_NE(again.sessionId(), firstSession);
    again.setCollectionEnabled(false);
    // Resetting while collection is off removes the stored id; the next one is made by event D,
    // after collection is back on.
    again.resetInstallId();
    EXPECT_FALSE(settings.hasKey(AnalyticsJournal::kInstallIdKey))
        << "the old id is gone, and no new one is made while off";
    again.setCollectionEnabled(true);
    again.logEvent("D");
    EXPECT_NE(again.installId(), first);
    EXPECT_EQ(settings.getString(AnalyticsJournal::kInstallIdKey), again.installId());
    // Four rows, for A, B, C and D. While_Off was logged without collection and must never arrive.
    ASSERT_TRUE(collector.waitFor(4));
    const auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["install_id"], first);
    EXPECT_EQ(rows[1]["install_id"], first);
    EXPECT_EQ(rows[2]["install_id"], first);
    EXPECT_EQ(rows[3]["install_id"], again.installId());
    EXPECT_EQ(rows[0]["session_id"], rows[1]["session_id"]);
    EXPECT_NE(rows[2]["session_id"], rows[1]["session_id"]);
    EXPECT_NE(rows[3]["session_id"], rows[2]["session_id"]) << "a session would link the old id to the new";
    // The number counts events within a session: A and B are 1 and 2, C starts again at 1 in the
    // second launch, and D starts again at 1 because the reset began a new session.
    EXPECT_EQ((std::vector<int>{rows[0]["seq"], rows[1]["seq"], rows[2]["seq"], rows[3]["seq"]}),
              (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ(rows[3]["version"], "9.8");
    EXPECT_EQ(rows[3]["platform"], "desktop");
    // rfind with position 0 tests whether the text starts with \"text/plain\", so a charset after
    // it is accepted.
    EXPECT_EQ(collector.contentType().rfind("text/plain", 0), 0u)
        << "a browser sends it without asking the server first";

    // An id edited out of shape would not fit the table's column: a new one replaces it.
    settings.setString(AnalyticsJournal::kInstallIdKey, "me@example.com");
    AnalyticsJournal edited(o);
    edited.setCollectionEnabled(true);
    edited.logEvent("E");
    // The stored value fails the UUID check, so the journal makes a new id and writes it over the
    // old one.
    EXPECT_TRUE(services::isUuid(edited.installId()));
    EXPECT_EQ(settings.getString(AnalyticsJournal::kInstallIdKey), edited.installId());
}

TEST(AnalyticsJournal, ARefusedBatchIsDroppedWithOneErrorLineAndAFailedOneIsRetried) {
    struct Case {
        int status;
        bool dropped;
    };
    // The cases sit on both sides of the border: 499 still drops the batch, while 500 keeps it for
    // another try.
    for (const Case& c : {Case{400, true}, Case{404, true}, Case{499, true}, Case{500, false}, Case{503, false}}) {
        SCOPED_TRACE(c.status);
        engine::LogCapture log;
        // One scripted answer only: the first request gets the case's status and later ones get
        // 200.
        Collector collector(0, {c.status});
        AnalyticsJournalOptions o = quickOptions();
        o.collector = collector.url();
        o.batchSize = 2;
        AnalyticsJournal journal(o);
        journal.setCollectionEnabled(true);
        journal.logEvent("E0");
        // The first batch is on its way alone; these wait behind it.
        for (int i = 1; i < 4; ++i) journal.logEvent("E" + std::to_string(i));
        // A dropped first batch takes E0 with it, leaving three events to arrive. A retried one
        // delivers all four.
        const std::size_t arrive = c.dropped ? 3 : 4;
        ASSERT_TRUE(collector.waitFor(arrive));
        const auto give = std::chrono::steady_clock::now() + 10s;
        // The collector stores rows before its answer gets back to the journal, so the journal's
        // own counts can lag behind waitFor. Wait until all four events are accounted for before
        // checking them.
        while (journal.sent() + journal.refused() < 4 && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(collector.names(), c.dropped ? (std::vector<std::string>{"E1", "E2", "E3"})
                                               : (std::vector<std::string>{"E0", "E1", "E2", "E3"}));
        EXPECT_EQ(journal.refused(), c.dropped ? 1u : 0u);
        // A failure that will be retried must not be logged as an error; a dropped batch gets
        // exactly one such line.
        EXPECT_EQ(log.count(engine::LogLevel::Error), c.dropped ? 1 : 0);
        if (c.dropped) {
            EXPECT_TRUE(
                log.contains("HTTP " + std::to_string(c.status) +
                             " (Code: 60, e.displayText() = DB::Exception: Table "
                             "ringhop.events doesn't exist.); they are dropped, and so are any more it refuses"));
            EXPECT_FALSE(log.contains("second line"));
        }
    }
}

TEST(AnalyticsJournal, ARunOfRefusalsIsSaidOnceAndAgainAfterABatchGetsThrough) {
    engine::LogCapture log;
    Collector collector(0, {404, 404, 404, 200, 400});
    AnalyticsJournalOptions o = quickOptions();
    o.collector = collector.url();
    // One event per batch ties each status to one event: E0, E1 and E2 get 404, E3 gets 200, E4
    // gets 400, and E5 comes after the list is used up and gets the usual 200.
    o.batchSize = 1;
    AnalyticsJournal journal(o);
    journal.setCollectionEnabled(true);
    for (int i = 0; i < 6; ++i) journal.logEvent("E" + std::to_string(i));
    ASSERT_TRUE(collector.waitFor(2));
    const auto give = std::chrono::steady_clock::now() + 10s;
    while (journal.sent() + journal.refused() < 6 && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(collector.names(), (std::vector<std::string>{"E3", "E5"}));
    EXPECT_EQ(journal.refused(), 4u);
    // One line for the run of three 404s and one for the 400. E3 got through in between, which is
    // what allows the second line.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 2);
    EXPECT_TRUE(log.contains("HTTP 404"));
    EXPECT_TRUE(log.contains("HTTP 400"));
}

TEST(AnalyticsJournal, ClosingWaitsForTheLastBatchesButNotForAServerThatIsDown) {
    std::size_t expected = 0;
    {
        Collector collector;
        AnalyticsJournalOptions o = quickOptions();
        o.collector = collector.url();
        o.batchSize = 3;
        {
            AnalyticsJournal journal(o);
            journal.setCollectionEnabled(true);
            for (int i = 0; i < 10; ++i) journal.logEvent("E" + std::to_string(i));
        }
        // Read after the journal is destroyed and while the collector still lives, with no
        // waitFor: the journal's destructor itself has to wait for the sends.
        expected = collector.names().size();
    }
    EXPECT_EQ(expected, 10u) << "every event of the last moment went before the journal closed";

    // A port the system handed out and took back: nothing listens there.
    int port = 0;
    {
        // The address leaves the port at 0, so bind picks a free one and getsockname reads back
        // which. The socket never listens, and closing it frees the port.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
        port = ntohs(a.sin_port);
        ::close(s);
    }
    AnalyticsJournalOptions o = quickOptions();
    o.collector = services::parseHttpUrl("http://127.0.0.1:" + std::to_string(port) + "/events");
    // Both waits are longer than the 3 seconds allowed below, so a close that sat out either the
    // full closeWait or the first backoff would fail. A refused connection on loopback comes back
    // at once.
    o.closeWait = 5s;
    o.firstBackoff = 10s;
    const auto started = std::chrono::steady_clock::now();
    {
        AnalyticsJournal journal(o);
        journal.setCollectionEnabled(true);
        journal.logEvent("E");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(AnalyticsJournal, SomethingOtherThanAFileAtTheJournalIsRefusedAtOnceWithOneErrorLine) {
    struct Case {
        const char* name;
        // Puts the obstacle at the journal's path before the journal exists. It returns void
        // because ASSERT_EQ can only be used in functions that do.
        std::function<void(const std::filesystem::path&)> make;
        // Tells whether the obstacle is a FIFO, where a writer can block until someone opens the
        // other end.
        bool fifo;
    };
    const std::vector<Case> cases = {
        {"a FIFO nobody reads", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "inside"); }, false},
        {"a link to a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
         false},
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
        // A blocked writer would also hold up the test's exit, since the future from std::async
        // waits for its thread when destroyed. Opening the FIFO for reading lets the blocked open
        // go on, so the thread can finish before the test reports the failure.
        if (events.wait_for(5s) != std::future_status::ready) {
            if (c.fifo) {
                const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
                events.wait();
                ::close(reader);
            }
            FAIL() << "the journal waited on " << at;
        }
        // Three events were logged but one error line is expected: the refusal is not repeated for
        // each event.
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(at.string() + ": it is a")) << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_EQ(c.fifo, std::filesystem::is_fifo(at));
        // The obstacle must still be there, neither deleted nor replaced by a regular file.
        // is_symlink looks at the link itself, while the other two follow it.
        EXPECT_TRUE(std::filesystem::is_symlink(at) || std::filesystem::is_fifo(at) ||
                    std::filesystem::is_directory(at));
        // Nor may it be moved aside as if it were a full journal.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "events.jsonl.1"));
    }
}

TEST(AnalyticsJournal, AFifoWithAReaderIsRefusedToo) {
    TempDir dir;
    const std::filesystem::path at = dir.path / "events.jsonl";
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    // O_NONBLOCK lets the open return without a writer. With this end open, a writer's open would
    // succeed at once, so the journal has to refuse the FIFO for its type and can't rely on the
    // open failing.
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
    // read gives 0 when no writer has the pipe open and -1 when one does but has sent nothing; a
    // positive count would mean that event text got through.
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
    // Members are destroyed after this body runs, so the stored callback is still valid here. The
    // answer has an error text and status 0, as for a connection that was never made.
    ~AnswerWhileGoing() override {
        if (pending_) pending_(services::HttpResponse{"connection refused", 0, {}, {}});
    }
    // Keeps the callback instead of answering, so the send stays open until the client is
    // destroyed.
    void send(services::HttpRequest, std::function<void(services::HttpResponse)> done) override {
        pending_ = std::move(done);
    }
    // Counts the request for a retry and drops the function, so no retry ever runs.
    void after(std::chrono::milliseconds, std::function<void()>) override { ++retries; }
    int retries = 0;

private:
    std::function<void(services::HttpResponse)> pending_;
};

}  // namespace

TEST(AnalyticsJournal, AnAnswerArrivingWhileTheJournalCloses) {
    AnalyticsJournalOptions o = quickOptions();
    o.collector = services::parseHttpUrl("http://127.0.0.1:9/events");
    // Replaces the real client, so the collector address above is never connected to; it is set so
    // that the journal has somewhere to send.
    o.makeHttp = [] { return std::make_unique<AnswerWhileGoing>(); };
    {
        AnalyticsJournal journal(o);
        journal.setCollectionEnabled(true);
        journal.logEvent("Game_Played");
        // The client is holding back its answer, so the event can't count as sent yet.
        EXPECT_EQ(journal.sent(), 0u);
    }  // the answer comes as the client goes: nothing is called through it
    // Getting here is the check: a journal that called into the client during its destruction
    // could crash or hang before this line.
    SUCCEED();
}
