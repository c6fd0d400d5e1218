// The analytics from the game to the answers: Debian's ClickHouse on 127.0.0.1 with a config and
// a data folder of its own, the shipped schema, headless games whose uploader posts to it, and
// the shipped queries, whose answers must be what the games' summaries and journals say.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

const fs::path kSource = RINGHOP_SOURCE_DIR;
const fs::path kGame = fs::path(RINGHOP_BIN_DIR) / "ringhop";

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string findServer() {
    for (const char* p : {"/usr/sbin/clickhouse-server", "/usr/bin/clickhouse-server"})
        if (::access(p, X_OK) == 0) return p;
    return "";
}

// Ports the system hands out now: held together so that they differ, then given back.
std::vector<int> freePorts(int n) {
    std::vector<int> sockets, ports;
    for (int i = 0; i < n; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return {};
        sockets.push_back(s);
        ports.push_back(ntohs(a.sin_port));
    }
    for (int s : sockets) ::close(s);
    return ports;
}

// A ClickHouse server of the test's own, stopped and its folder removed at the end.
class ClickHouse {
public:
    explicit ClickHouse(fs::path dir) : dir_(std::move(dir)) {}
    ~ClickHouse() { stop(); }

    // Starts the server and waits for its answer; empty when it answers, else what went wrong.
    std::string start(const std::string& program) {
        const std::vector<int> ports = freePorts(2);
        if (ports.size() != 2) return "no free ports on 127.0.0.1";
        http_ = ports[0];
        const std::string d = dir_.string();
        writeText(dir_ / "config.xml", R"(<?xml version="1.0"?>
<yandex>
    <logger><level>warning</level><log>)" + d +
                                           R"(/server.log</log><errorlog>)" + d + R"(/error.log</errorlog></logger>
    <listen_host>127.0.0.1</listen_host>
    <http_port>)" + std::to_string(ports[0]) +
                                           R"(</http_port>
    <tcp_port>)" + std::to_string(ports[1]) +
                                           R"(</tcp_port>
    <path>)" + d + R"(/data/</path>
    <tmp_path>)" + d + R"(/tmp/</tmp_path>
    <format_schema_path>)" + d + R"(/format_schemas/</format_schema_path>
    <users_config>users.xml</users_config>
    <default_profile>default</default_profile>
    <default_database>default</default_database>
    <mark_cache_size>268435456</mark_cache_size>
    <timezone>UTC</timezone>
    <remote_servers>
        <ringhop><shard><replica><host>127.0.0.1</host><port>)" +
                                           std::to_string(ports[1]) + R"(</port></replica></shard></ringhop>
    </remote_servers>
</yandex>
)");
        // A browser's page may read the answers too (add_http_cors_header).
        writeText(dir_ / "users.xml", R"(<?xml version="1.0"?>
<yandex>
    <profiles><default><add_http_cors_header>1</add_http_cors_header></default></profiles>
    <users><default><password></password><networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></default></users>
    <quotas><default></default></quotas>
</yandex>
)");
        const std::string console = (dir_ / "console.log").string();
        const std::string config = "--config-file=" + (dir_ / "config.xml").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(config.c_str()), nullptr};
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            return "could not start " + program;
        }
        httplib::Client client("127.0.0.1", http_);
        client.set_connection_timeout(1);
        const auto give = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < give) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "clickhouse-server stopped at start-up:\n" + readText(console) + readText(dir_ / "error.log");
            }
            if (auto r = client.Get("/ping"); r && r->status == 200) return "";
            std::this_thread::sleep_for(50ms);
        }
        return "clickhouse-server did not answer within 30 s:\n" + readText(dir_ / "error.log");
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto give = std::chrono::steady_clock::now() + 10s;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        pid_ = -1;
    }

    int port() const { return http_; }

    // The answer to one statement; a failure is the test's.
    std::string run(const std::string& sql) {
        httplib::Client client("127.0.0.1", http_);
        client.set_read_timeout(30);
        auto r = client.Post("/?output_format_json_quote_64bit_integers=0", sql, "text/plain");
        EXPECT_TRUE(r) << "no answer to: " << sql;
        if (!r) return "";
        EXPECT_EQ(r->status, 200) << r->body << "\nfor: " << sql;
        return r->body;
    }

    // A shipped query's rows, as JSON objects.
    std::vector<json> rows(const fs::path& file) {
        std::string sql = readText(file);
        while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';'))
            sql.pop_back();
        std::vector<json> out;
        std::istringstream lines(run(sql + "\nFORMAT JSONEachRow"));
        for (std::string l; std::getline(lines, l);)
            if (!l.empty()) out.push_back(json::parse(l));
        return out;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int http_ = 0;
};

// The statements of a .sql file: its comments left out, split at each ";".
std::vector<std::string> statements(const std::string& text) {
    std::string plain;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) plain += l.substr(0, l.find("--")) + "\n";
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < plain.size()) {
        std::size_t end = plain.find(';', at);
        if (end == std::string::npos) end = plain.size();
        const std::string one = plain.substr(at, end - at);
        if (one.find_first_not_of(" \n\t") != std::string::npos) out.push_back(one);
        at = end + 1;
    }
    return out;
}

struct Launch {
    std::string install;
    std::string flags;
};

struct Event {
    std::string name;
    std::string day;  // the UTC date
    std::map<std::string, json> params;
};

std::vector<Event> journal(const fs::path& file) {
    std::vector<Event> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) {
        const json e = json::parse(l);
        Event event{e.at("name"), e.at("time").get<std::string>().substr(0, 10), {}};
        for (const json& p : e.at("parameters")) event.params[p.at("name")] = p.at("value");
        out.push_back(std::move(event));
    }
    return out;
}

// "2026-12-31" -> "2027-01-01".
std::string nextDay(const std::string& day) {
    using namespace std::chrono;
    const year_month_day d{year{std::stoi(day.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(day.substr(5, 2)))},
                           std::chrono::day{static_cast<unsigned>(std::stoi(day.substr(8, 2)))}};
    const year_month_day next{sys_days{d} + days{1}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(next.year()),
                  static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
    return text;
}

// A player who lands once on the first stair (a continue needs a landing to put the ball back
// on) and then turns the tower away: the run is lost and a rewarded ad is asked for to go on.
const char* const kLoseAndContinue = R"(wait-for "PLAY"
tap "PLAY"
wait 0.7
drag 540 410 0.1
wait 2
drag 300 900 0.3
wait-for "Continue" 40
tap "Continue"
wait 8
quit
)";

}  // namespace

TEST(ClickHouseAnalytics, TheQueriesAnswerWhatTheGamesPlayed) {
    const std::string program = findServer();
    if (program.empty()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "clickhouse-server is not installed; scripts/setup installs it";
        GTEST_SKIP() << "clickhouse-server is not installed (scripts/setup installs it); the analytics test is skipped";
    }
    const fs::path dir = fs::temp_directory_path() / ("ringhop-clickhouse-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A failed run keeps the folder: the server's and the games' logs are in it.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            if (::testing::Test::HasFailure())
                std::fprintf(stderr, "the logs are kept in %s\n", dir.c_str());
            else
                fs::remove_all(dir);
        }
    } cleanup{dir};
    ClickHouse server(dir / "server");
    const std::string why = server.start(program);
    ASSERT_EQ(why, "");
    for (const std::string& s : statements(readText(kSource / "packaging/analytics/schema.sql"))) server.run(s);

    // A page of the web build may post to it: the request is one a browser makes without asking
    // first (text/plain), and the answer lets any page read it.
    {
        httplib::Client page("127.0.0.1", server.port());
        auto r = page.Post("/?query=INSERT%20INTO%20ringhop.events_buffer%20FORMAT%20JSONEachRow",
                           {{"Origin", "http://127.0.0.1:8080"}}, "", "text/plain; charset=utf-8");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    }

    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/?query=INSERT%20INTO%20ringhop.";
    const std::string collector = base + "events_buffer%20FORMAT%20JSONEachRow";
    writeText(dir / "lose.txt", kLoseAndContinue);
    // Five installs that play, one that said no to analytics, one whose address names no table.
    // E's settings name that wrong table too, and its launches the right one with the flag,
    // which wins.
    const std::string wrongTable = base + "nosuch%20FORMAT%20JSONEachRow";
    const std::map<std::string, json> settings = {{"A", {{"analyticsCollectorUrl", collector}}},
                                                  {"B", {{"analyticsCollectorUrl", collector}}},
                                                  {"C", {{"analyticsCollectorUrl", collector}}},
                                                  {"D", {{"analyticsCollectorUrl", collector}}},
                                                  {"E", {{"analyticsCollectorUrl", wrongTable}}},
                                                  {"off", {{"analyticsCollectorUrl", collector}, {"analytics", 0}}},
                                                  {"wrong", {{"analyticsCollectorUrl", wrongTable}}}};
    const std::string lose = "--script " + (dir / "lose.txt").string();
    const std::string flag = "--analytics-collector '" + collector + "'";
    const std::vector<Launch> launches = {
        {"A", lose + " --ads fill --seed 1"},          {"A", "--autoplay --runs 3 --seed 2"},
        {"B", lose + " --ads skip --seed 3"},          {"B", "--autoplay --runs 1 --seed 4"},
        {"C", "--autoplay --runs 5 --seed 5"},         {"D", "--autoplay --mode vs --runs 4 --seed 6"},
        {"E", flag + " --autoplay --runs 2 --seed 7"}, {"E", flag + " --autoplay --mode vs --runs 2 --seed 8"},
        {"off", "--autoplay --runs 2 --seed 9"},       {"wrong", "--autoplay --runs 1 --seed 10"}};
    for (const auto& [install, s] : settings) writeText(dir / install / "config/settings.json", s.dump());

    std::map<std::string, int> topLevel;  // from the summaries: the highest level played
    int vsWon = 0, vsLost = 0;
    for (const Launch& l : launches) {
        const fs::path home = dir / l.install;
        const std::string cmd = kGame.string() + " --headless --quiet --summary --data-dir " +
                                (home / "data").string() + " --config-dir " + (home / "config").string() + " " +
                                l.flags + " 2>>" + (dir / "games.log").string();
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ASSERT_EQ(::pclose(p), 0) << cmd << "\n" << readText(dir / "games.log");
        const json summary = json::parse(out.substr(out.rfind('{')));
        const bool collected = l.install != "off" && l.install != "wrong";
        if (summary["mode"] == "levels" && collected)
            topLevel[l.install] = std::max(topLevel[l.install], summary["level"].get<int>() + 1);
        // The tallies are the install's, so only the last VS launch of each counts, and each
        // install here has one.
        if (summary["mode"] == "vs") {
            vsWon += summary["vswin"].get<int>();
            vsLost += summary["vslost"].get<int>();
        }
    }

    // Consent: nothing written, nothing sent, no id made.
    EXPECT_FALSE(fs::exists(dir / "off/data/events.jsonl"));
    EXPECT_FALSE(json::parse(readText(dir / "off/config/settings.json")).contains("analyticsInstallId"));
    // The wrong table: the batch is dropped with one line, not tried again and again.
    const std::string wrongLog = readText(dir / "wrong/data/ringhop.log");
    std::size_t refusals = 0;
    for (std::size_t at = wrongLog.find(" refused "); at != std::string::npos; at = wrongLog.find(" refused ", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << "the log of that launch is " << dir / "wrong/data/ringhop.log";
    EXPECT_NE(wrongLog.find("HTTP 404"), std::string::npos);
    EXPECT_EQ(readText(dir / "E/data/ringhop.log").find(" refused "), std::string::npos)
        << "the flag's address is the one used";

    // What the journals of the five say, to hold the answers against.
    const std::vector<std::string> players = {"A", "B", "C", "D", "E"};
    std::size_t events = 0;
    std::map<int, std::pair<int, int>> runsAndFails;  // by level
    std::map<int, std::vector<double>> attempts;      // by level, one for each install that won it
    std::map<std::string, std::pair<int, int>> ads;   // by reward type: completed, not
    int raced = 0, won = 0;
    std::map<std::string, std::pair<int, int>> cohorts;  // first day: installs, back the next day
    for (const std::string& who : players) {
        const std::vector<Event> played = journal(dir / who / "data/events.jsonl");
        events += played.size();
        std::map<int, int> tries;
        std::set<int> wonLevels;
        std::set<std::string> days;
        for (const Event& e : played) {
            days.insert(e.day);
            if (e.name == "Level_Completed" || e.name == "Level_Failed") {
                const int level = std::stoi(e.params.at("level_id").get<std::string>());
                const bool win = e.name == "Level_Completed";
                runsAndFails[level].first += 1;
                runsAndFails[level].second += win ? 0 : 1;
                if (wonLevels.count(level)) continue;
                tries[level] += 1;
                if (win) {
                    wonLevels.insert(level);
                    attempts[level].push_back(tries[level]);
                }
            } else if (e.name == "RewardAd_Completed" || e.name == "RewardAd_Not_Completed") {
                auto& [done, not_done] = ads[e.params.at("reward_type").get<std::string>()];
                (e.name == "RewardAd_Completed" ? done : not_done) += 1;
            } else if (e.name == "Multi_End") {
                raced += 1;
                won += e.params.at("completed").get<int>();
            }
        }
        const std::string first = *days.begin();
        cohorts[first].first += 1;
        cohorts[first].second += days.count(nextDay(first)) ? 1 : 0;
    }
    ASSERT_GT(events, 0u);
    // The buffer would write its rows out within a minute; the test asks for it now.
    server.run("OPTIMIZE TABLE ringhop.events_buffer");
    // The distributed table hands the rows to the shard, here the same server, as they come.
    for (auto give = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < give;
         std::this_thread::sleep_for(50ms))
        if (json::parse(server.run("SELECT count() AS n FROM ringhop.events FORMAT JSONEachRow"))["n"] == events) break;
    // Each install's rows carry the id its config folder keeps, and every event of the journals got there.
    EXPECT_EQ(json::parse(server.run("SELECT count() AS n FROM ringhop.events FORMAT JSONEachRow"))["n"], events);
    for (const std::string& who : players) {
        const std::string id = json::parse(readText(dir / who / "config/settings.json")).at("analyticsInstallId");
        const json n = json::parse(server.run("SELECT count() AS n FROM ringhop.events WHERE install_id = toUUID('" +
                                              id + "') FORMAT JSONEachRow"));
        EXPECT_EQ(n["n"], journal(dir / who / "data/events.jsonl").size()) << who;
    }
    EXPECT_EQ(json::parse(server.run("SELECT uniqExact(session_id) AS n FROM ringhop.events FORMAT JSONEachRow"))["n"],
              8)
        << "a session for each launch that collected";

    const fs::path queries = kSource / "packaging/analytics/queries";
    // The funnel: the installs that reached each level, by their summaries.
    {
        const std::vector<json> rows = server.rows(queries / "level_funnel.sql");
        int top = 0;
        for (const auto& [who, level] : topLevel) top = std::max(top, level);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(top));
        for (int level = 1; level <= top; ++level) {
            const auto reached =
                std::count_if(topLevel.begin(), topLevel.end(), [level](const auto& t) { return t.second >= level; });
            EXPECT_EQ(rows[level - 1]["level"], level);
            EXPECT_EQ(rows[level - 1]["installs"], reached) << "level " << level;
            EXPECT_NEAR(rows[level - 1]["percent_of_players"].get<double>(), 100.0 * reached / topLevel.size(), 0.05);
        }
        EXPECT_EQ(top, 5);
        EXPECT_EQ(topLevel.size(), 4u);
    }
    {
        const std::vector<json> rows = server.rows(queries / "fail_rate_per_level.sql");
        ASSERT_EQ(rows.size(), runsAndFails.size());
        for (const json& r : rows) {
            const auto [runs, fails] = runsAndFails.at(r["level"].get<int>());
            EXPECT_EQ(r["runs"], runs);
            EXPECT_EQ(r["failed"], fails);
            EXPECT_NEAR(r["fail_rate"].get<double>(), static_cast<double>(fails) / runs, 1e-4);
        }
        EXPECT_GE(runsAndFails.at(1).second, 2) << "the lost runs are there to count";
    }
    {
        const std::vector<json> rows = server.rows(queries / "median_attempts_to_win.sql");
        ASSERT_EQ(rows.size(), attempts.size());
        for (const json& r : rows) {
            std::vector<double> a = attempts.at(r["level"].get<int>());
            std::sort(a.begin(), a.end());
            const double median = a.size() % 2 ? a[a.size() / 2] : (a[a.size() / 2 - 1] + a[a.size() / 2]) / 2;
            EXPECT_EQ(r["installs_won"], a.size());
            EXPECT_DOUBLE_EQ(r["median_attempts"].get<double>(), median) << "level " << r["level"];
        }
        EXPECT_GT(*std::max_element(attempts.at(1).begin(), attempts.at(1).end()), 1.0)
            << "a level taken at a later try";
    }
    {
        const std::vector<json> rows = server.rows(queries / "rewarded_ad_completion.sql");
        ASSERT_EQ(rows.size(), ads.size());
        for (const json& r : rows) {
            const auto [done, notDone] = ads.at(r["reward_type"].get<std::string>());
            EXPECT_EQ(r["completed"], done);
            EXPECT_EQ(r["not_completed"], notDone);
            EXPECT_NEAR(r["completion_rate"].get<double>(), static_cast<double>(done) / (done + notDone), 1e-4);
        }
        EXPECT_EQ(ads.at("continue"), std::make_pair(1, 1));
    }
    {
        const std::vector<json> rows = server.rows(queries / "vs_win_rate.sql");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["races"], raced);
        EXPECT_EQ(rows[0]["won"], vsWon);
        EXPECT_EQ(rows[0]["won"], won);
        EXPECT_EQ(rows[0]["lost"], vsLost);
        EXPECT_EQ(rows[0]["quit"], 0);
        EXPECT_NEAR(rows[0]["win_rate"].get<double>(), static_cast<double>(vsWon) / (vsWon + vsLost), 1e-4);
    }
    {
        // Every install began within the test: none came back a day later, unless midnight passed.
        const std::vector<json> rows = server.rows(queries / "day1_return.sql");
        ASSERT_EQ(rows.size(), cohorts.size());
        for (const json& r : rows) {
            const auto [installs, back] = cohorts.at(r["first_day"].get<std::string>());
            EXPECT_EQ(r["installs"], installs);
            EXPECT_EQ(r["returned_day1"], back);
        }
    }

    // The report draws its charts from the same server.
    if (::access("/usr/bin/python3", X_OK) == 0 &&
        std::system("/usr/bin/python3 -c 'import matplotlib' 2>/dev/null") == 0) {
        const std::string report = (kSource / "scripts/analytics-report").string() +
                                   " --url http://127.0.0.1:" + std::to_string(server.port()) + " --out " +
                                   (dir / "report").string() + " >" + (dir / "report.log").string() + " 2>&1";
        ASSERT_EQ(std::system(report.c_str()), 0) << readText(dir / "report.log");
        for (const char* chart : {"level_funnel.png", "fail_rate_per_level.png"}) {
            const std::string png = readText(dir / "report" / chart);
            ASSERT_GT(png.size(), 1000u) << chart;
            EXPECT_EQ(png.substr(1, 3), "PNG") << chart;
        }
        EXPECT_NE(readText(dir / "report/vs_win_rate.tsv").find("win_rate"), std::string::npos);
    }
    server.stop();
}
