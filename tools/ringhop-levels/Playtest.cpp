/*
 * Measures how hard levels are by letting the game's bot play them, and draws the outcome as a
 * chart. runPlaytest makes one job for each level and try, and worker threads share them out; each
 * job runs the game as a separate process in its own temporary folder and reads the summary from
 * the last line of its output. The results are then gathered by level into reports, which
 * plotReports hands to Python as JSON lines. Functions that can fail return a message, and an
 * empty optional means success.
 */
#include "Playtest.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The plotting script, run by the system's Python: it reads the reports as JSON lines.
constexpr const char* kPlotScript = R"PY(
import json, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
title, out = sys.argv[2], sys.argv[3]
levels = [r["level"] for r in rows]
rate = [100.0 * r["wins"] / r["tries"] if r["tries"] else 0.0 for r in rows]
times = [r["medianSeconds"] for r in rows]

fig, ax = plt.subplots(figsize=(11, 5.5), dpi=110)
ax.plot(levels, rate, color="tab:blue", marker="o", markersize=2.5, linewidth=1.2, label="win rate (%)")
ax.set_xlabel("level")
ax.set_ylabel("win rate (%)")
ax.set_ylim(0, 105)
ax.grid(True, alpha=0.3)
ax2 = ax.twinx()
known = [(l, t) for l, t in zip(levels, times) if t is not None]
if known:
    ax2.plot([l for l, _ in known], [t for _, t in known], color="tab:orange", marker="s", markersize=2.5,
             linewidth=1.0, label="median time of a win (s)")
ax2.set_ylabel("median time of a win (s)")
ax2.set_ylim(bottom=0)
lines = ax.get_legend_handles_labels()
lines2 = ax2.get_legend_handles_labels()
ax.legend(lines[0] + lines2[0], lines[1] + lines2[1], loc="lower left")
ax.set_title(title)
fig.tight_layout()
fig.savefig(out)
)PY";

// The level is numbered as in the options and reports; playOne subtracts one for the game's
// command line.
struct Job {
    int level = 0;
    int attempt = 0;
};

// Reads until every write end of the pipe is closed. A read cut short by a signal is tried again;
// another error ends the loop with what has arrived so far.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return out;
}

// Runs argv with stdout read back and stderr into errPath; the exit status, or -1 when it could
// not be started.
int runProgram(const std::vector<std::string>& args, const std::string& errPath, std::string& out) {
    // The pointers refer to the strings in args, which must stay unchanged until the program has
    // been spawned.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    // Several workers spawn at once. Without O_CLOEXEC another worker's child could inherit this
    // write end, and readAll would wait for that child as well. The copy made by dup2 does not
    // carry the flag, so the intended child keeps its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end has to go before the read, or readAll would never see the end of
    // the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    // Reading comes before waiting: a child that fills the pipe would otherwise block while the
    // parent waits for it to exit.
    out = readAll(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Death by a signal is reported as shells do it, so signal 9 gives 137 and cannot be taken for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Line breaks at the end are ignored: "a\nb\n" gives "b", and text of nothing but line breaks
// gives an empty string.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder for one try's saves and settings, so that no try sees another's progress.
std::optional<fs::path> makeTryFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp writes the folder's real name over the X's in this string, so it cannot be const.
    std::string pattern = (base / "ringhop-playtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::nullopt;
    return fs::path(pattern);
}

// Seeds differ for every level and try, and the same options always play the same tries.
std::uint64_t trySeed(std::uint64_t seed, const Job& job) {
    // Seed 1, level 2, attempt 3 gives 1000003 + 2018 + 3 = 1002024. Levels are 1009 apart, so
    // attempt numbers below that do not run into the next level's; overflow simply wraps, as the
    // type is unsigned.
    return seed * 1000003u + static_cast<std::uint64_t>(job.level) * 1009u + static_cast<std::uint64_t>(job.attempt);
}

// Fills result only on success; otherwise it returns the problem and leaves result alone.
std::optional<std::string> playOne(const PlaytestOptions& o, const Job& job, TryResult& result) {
    const std::optional<fs::path> folder = makeTryFolder();
    if (!folder) return std::string("cannot make a folder for a try: ") + std::strerror(errno);
    std::vector<std::string> args = {
        o.game, "--headless", "--autoplay", "--bot", o.human ? "human" : "perfect", "--level",
        std::to_string(job.level - 1), "--seed", std::to_string(trySeed(o.seed, job)), "--seconds",
        std::to_string(static_cast<long>(o.tryLimit)), "--summary", "--quiet",
        // A continue would let one try be played twice.
        "--ads", "nofill", "--data-dir", (*folder / "data").string(), "--config-dir", (*folder / "config").string()};
    if (!o.levelFile.empty()) {
        args.push_back("--level-file");
        args.push_back(o.levelFile);
    }
    for (const std::string& set : o.sets) {
        args.push_back("--set");
        args.push_back(set);
    }
    std::string out;
    const fs::path errPath = *folder / "stderr";
    const int code = runProgram(args, errPath.string(), out);
    std::optional<std::string> problem;
    // The output is trusted only after exit code 0. A clean exit without a usable summary
    // therefore also ends up as a problem below.
    const std::optional<TryResult> read = code == 0 ? tryResultOf(lastLine(out)) : std::nullopt;
    if (code < 0) {
        problem = "cannot start " + o.game;
    } else if (!read) {
        std::string err = lastLine(fileText(errPath));
        problem = "level " + std::to_string(job.level) + ": the game exited with " + std::to_string(code) +
                  (err.empty() ? std::string() : ": " + err);
    } else {
        result = *read;
    }
    std::error_code ec;
    // The folder goes last because the error text is read from it. With ec a failed removal is
    // ignored and does not throw, which would end the whole program from a worker thread.
    fs::remove_all(*folder, ec);
    return problem;
}

// Sorts its own copy, so the caller's order is kept. The list must not be empty; {4, 1, 3, 2}
// gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// To the nearest multiple of 1 / perUnit, e.g. tenths for 10.
double rounded(double v, double perUnit) { return std::round(v * perUnit) / perUnit; }

}  // namespace

std::optional<TryResult> tryResultOf(const std::string& line) {
    // With exceptions turned off, bad JSON yields a value that is not an object, so the next check
    // covers it, an empty line included.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("ended") || !j.contains("runSeconds")) return std::nullopt;
    TryResult r;
    r.won = j["ended"] == "success";
    r.seconds = j.value("runSeconds", 0.0);
    r.knocks = j.value("knocks", 0);
    r.floorFalls = j.value("floorFalls", 0);
    return r;
}

// Knocks and falls are averaged over all tries, won or lost, but the median time covers the wins
// alone. With no wins it stays unset, becomes null in the JSON and is left out of the plot.
LevelReport reportOf(int level, const std::vector<TryResult>& tries) {
    LevelReport r;
    r.level = level;
    r.tries = static_cast<int>(tries.size());
    std::vector<double> wonSeconds;
    for (const TryResult& t : tries) {
        if (t.won) {
            ++r.wins;
            wonSeconds.push_back(t.seconds);
        }
        r.knocks += t.knocks;
        r.floorFalls += t.floorFalls;
    }
    if (r.tries > 0) {
        r.knocks /= r.tries;
        r.floorFalls /= r.tries;
    }
    if (!wonSeconds.empty()) r.medianSeconds = median(wonSeconds);
    return r;
}

std::string reportJson(const LevelReport& r) {
    nlohmann::ordered_json j;
    j["level"] = r.level;
    j["tries"] = r.tries;
    j["wins"] = r.wins;
    j["medianSeconds"] = r.medianSeconds ? nlohmann::ordered_json(rounded(*r.medianSeconds, 10)) : nullptr;
    j["knocks"] = rounded(r.knocks, 100);
    j["floorFalls"] = rounded(r.floorFalls, 100);
    return j.dump();
}

std::optional<std::string> runPlaytest(const PlaytestOptions& o, std::vector<LevelReport>& reports) {
    std::vector<Job> jobs;
    for (int level = o.firstLevel; level <= o.lastLevel; ++level)
        for (int attempt = 0; attempt < o.tries; ++attempt) jobs.push_back({level, attempt});
    // Sized in full before the threads start, so each worker writes to its own slot without a lock
    // and nothing is moved under it.
    std::vector<TryResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::optional<std::string> problem;
    auto work = [&] {
        while (!failed) {
            // The atomic increment hands each index to one worker only.
            const std::size_t i = next++;
            if (i >= jobs.size()) return;
            if (auto p = playOne(o, jobs[i], results[i])) {
                std::lock_guard<std::mutex> g(lock);
                // Only the first problem is kept. Setting failed stops workers from taking new
                // jobs, while tries already under way run to their end.
                if (!problem) problem = std::move(p);
                failed = true;
            }
        }
    };
    std::vector<std::thread> workers;
    // At least one worker and no more than there are jobs; the inner max keeps the upper bound at
    // 1 when there are none.
    const int count = std::clamp(o.jobs, 1, std::max(1, static_cast<int>(jobs.size())));
    for (int i = 0; i < count; ++i) workers.emplace_back(work);
    // After the joins, results and problem can be read without the lock.
    for (std::thread& t : workers) t.join();
    if (problem) return problem;
    reports.clear();
    // Grouping by level number makes the reports independent of the order in which tries finished.
    for (int level = o.firstLevel; level <= o.lastLevel; ++level) {
        std::vector<TryResult> tries;
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].level == level) tries.push_back(results[i]);
        reports.push_back(reportOf(level, tries));
    }
    return std::nullopt;
}

std::optional<std::string> plotReports(const std::vector<LevelReport>& reports, const std::string& title,
                                       const std::string& pngPath) {
    const std::optional<fs::path> folder = makeTryFolder();
    if (!folder) return std::string("cannot make a folder for the plot's data: ") + std::strerror(errno);
    const fs::path data = *folder / "reports.jsonl";
    {
        // The inner block closes the stream, so all lines are written out before Python opens the
        // file.
        std::ofstream out(data, std::ios::binary);
        for (const LevelReport& r : reports) out << reportJson(r) << "\n";
    }
    std::string out;
    const fs::path errPath = *folder / "stderr";
    // No shell is involved, so the title and paths need no quoting. With -c the script finds them
    // from sys.argv[1] on.
    const int code =
        runProgram({"/usr/bin/python3", "-c", kPlotScript, data.string(), title, pngPath}, errPath.string(), out);
    std::optional<std::string> problem;
    if (code != 0) {
        const std::string err = lastLine(fileText(errPath));
        problem = "the plot could not be drawn with /usr/bin/python3 and matplotlib" +
                  (err.empty() ? std::string() : ": " + err);
    }
    std::error_code ec;
    fs::remove_all(*folder, ec);
    return problem;
}

// Looks beside the running tool first, then in a games folder next to the tool's own: for a tool
// in /usr/bin that is /usr/bin/ringhop, then /usr/games/ringhop. An empty string means neither can
// be executed.
std::string findGameBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const fs::path& candidate :
         {self.parent_path() / "ringhop", self.parent_path().parent_path() / "games" / "ringhop"})
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return {};
}
