// Live round trip with the reference runtime: files we write are read by Mono's BinaryFormatter
// into equal values, and files Mono writes read back here into the values Mono reports.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Both macros must be non-empty and the peer program must exist on disk. SetUp skips the test when
// this is false, so no test body starts a peer that is not there.
bool peerAvailable() {
    return std::string(RINGHOP_MONO).size() > 0 && std::string(RINGHOP_PEER_EXE).size() > 0 &&
           fs::exists(RINGHOP_PEER_EXE);
}

// Runs the peer once and returns its standard output.
std::string runPeer(const std::string& args) {
    // Error output is merged into the result, so a complaint from the runtime reaches jsonLines,
    // where text that is not JSON makes the parser throw and the test fail.
    const std::string command = std::string(RINGHOP_MONO) + " " + RINGHOP_PEER_EXE + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened yields an empty string, hence no lines, and the line or file
    // counts asserted by the callers then fail.
    if (pipe == nullptr) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    // The output can span many blocks and the buffer holds no terminator, so each pass appends
    // just the n bytes it got; a count of 0 ends the loop.
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// Parses one JSON document per line. Blank lines are skipped and the last line needs no newline:
// in "{}\n\n{}" the ranges 0-2 and 4-6 are parsed, while the empty one at 3 is passed over.
std::vector<ordered_json> jsonLines(const std::string& text) {
    std::vector<ordered_json> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(ordered_json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// These overloads build the shape the peer prints under "value". ordered_json compares objects in
// insertion order, so the order of fields and of dictionary entries counts in the equality checks
// as well.
ordered_json json(const CoinStore& r) { return {{"coin", r.coin}}; }
ordered_json json(const LastLevel& r) { return {{"levelId", r.levelId}, {"endlessScore", r.endlessScore}}; }
ordered_json json(const VSStat& r) { return {{"vswin", r.vswin}, {"vslost", r.vslost}}; }
ordered_json json(const Challenges& r) { return {{"list", r.list}}; }
ordered_json json(const KVStore<std::string, bool>& r) {
    // Starts as an object because a default value is null, and an empty dictionary has to come out
    // as {}.
    ordered_json dict = ordered_json::object();
    for (const auto& [k, v] : r.dict) dict[k] = v;
    return {{"dict", dict}};
}
ordered_json json(const KVStore<ItemType, std::string>& r) {
    ordered_json dict = ordered_json::object();
    // JSON object keys are strings, so the enum key goes in by name and must match the name the
    // peer prints.
    for (const auto& [k, v] : r.dict) dict[std::string(itemTypeName(k))] = v;
    return {{"dict", dict}};
}

// Replaces the file with the serialised record, followed by tail as raw bytes. The stream closes
// on return, so the file is complete before the peer opens it.
template <class T>
void writeRecord(const fs::path& file, const T& record, const std::string& tail = {}) {
    const std::vector<uint8_t> bytes = nrbf::write(toNrbf(record));
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out << tail;
}

// Decodes a file as the record its name says and returns the record's JSON, or the error.
template <class T>
ordered_json decodeAs(const std::vector<uint8_t>& bytes) {
    // Decoding can fail twice: on the byte format here, then when the parsed root is mapped to T.
    // Both give an "error" object, which shows the reason when a comparison fails.
    const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
    if (!result) return {{"error", result.error}};
    T record;
    std::string error;
    if (!fromNrbf(result.document->root, record, error)) return {{"error", error}};
    return json(record);
}

// The file name's prefix picks the record type, so coin_min.dat decodes as CoinStore. A new kind
// of file needs a branch here, otherwise its result is an error object.
ordered_json decodeByName(const fs::path& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    safefile::readWhole(file.string(), bytes, error);
    const std::string name = file.filename().string();
    if (name.starts_with("coin")) return decodeAs<CoinStore>(bytes);
    if (name.starts_with("lastlevel")) return decodeAs<LastLevel>(bytes);
    if (name.starts_with("vsstat")) return decodeAs<VSStat>(bytes);
    if (name.starts_with("challenges")) return decodeAs<Challenges>(bytes);
    if (name.starts_with("owned")) return decodeAs<KVStore<std::string, bool>>(bytes);
    if (name.starts_with("active")) return decodeAs<KVStore<ItemType, std::string>>(bytes);
    return {{"error", "no record type for " + name}};
}

// Gives each test its own directory, named by process id and test name, so runs side by side do
// not see each other's files.
class MonoRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peerAvailable()) GTEST_SKIP() << "mcs or mono not installed; the live round trip needs them";
        dir_ = fs::temp_directory_path() / ("ringhop-mono-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by an earlier run could otherwise add its
        // files to this one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, and dir_ is still empty then.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

}  // namespace

TEST_F(MonoRoundTrip, MonoReadsOurFilesIntoEqualValues) {
    KVStore<std::string, bool> owned;
    for (const char* name : {"basicBall", "blackBall", "goldBall", "billiardBall", "smileBall"})
        owned.Update(name, true);
    KVStore<ItemType, std::string> active;
    active.Update(ItemType::TrailSkin, "basicBall");
    active.Update(ItemType::BallSkin, "basketballBall");
    // Written with text after its end, as when a shorter record lies over a longer one: the peer
    // must return this single entry and ignore the tail.
    KVStore<ItemType, std::string> shorter;
    shorter.Update(ItemType::BallSkin, "redBall");
    Challenges claimed;
    // Covers a repeated id, an empty one and one whose UTF-8 length differs from its character
    // count: the last has 5 letters in 8 bytes.
    claimed.list = {"chl1", "chl5", "chl1", "", "çağrı"};

    struct Case {
        std::string file;
        ordered_json expected;
        // Wrapping the write in a function lets cases of different record types share one list.
        std::function<void(const fs::path&)> write;
    };
    const std::vector<Case> cases = {
        {"coin.dat", json(CoinStore{}), [](const fs::path& p) { writeRecord(p, CoinStore{}); }},
        {"coin_min.dat", json(CoinStore{INT32_MIN}), [](const fs::path& p) { writeRecord(p, CoinStore{INT32_MIN}); }},
        {"lastlevel.dat", json(LastLevel{41, 999}),
         [](const fs::path& p) {
             writeRecord(p, LastLevel{41, 999});
         }},
        {"vsstat.dat", json(VSStat{53, 47}),
         [](const fs::path& p) {
             writeRecord(p, VSStat{53, 47});
         }},
        {"challenges_empty.dat", json(Challenges{}), [](const fs::path& p) { writeRecord(p, Challenges{}); }},
        {"challenges.dat", json(claimed), [&](const fs::path& p) { writeRecord(p, claimed); }},
        {"owned_empty.dat", json(KVStore<std::string, bool>{}),
         [](const fs::path& p) { writeRecord(p, KVStore<std::string, bool>{}); }},
        {"owned.dat", json(owned), [&](const fs::path& p) { writeRecord(p, owned); }},
        {"active_empty.dat", json(KVStore<ItemType, std::string>{}),
         [](const fs::path& p) { writeRecord(p, KVStore<ItemType, std::string>{}); }},
        {"active.dat", json(active), [&](const fs::path& p) { writeRecord(p, active); }},
        {"active_trailing.dat", json(shorter), [&](const fs::path& p) { writeRecord(p, shorter, "etballBall\x0b"); }},
    };
    // All files go to a single peer run, which answers one line per file in argument order;
    // results are matched by position alone.
    std::string args = "read";
    for (const Case& c : cases) {
        c.write(dir_ / c.file);
        args += " " + (dir_ / c.file).string();
    }
    const std::vector<ordered_json> lines = jsonLines(runPeer(args));
    // Must stop the test on a mismatch, since the loop indexes both lists with i.
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_FALSE(lines[i].contains("error")) << lines[i].dump();
        // A reply without "value" yields null here, so it fails the comparison instead of
        // throwing.
        EXPECT_EQ(lines[i].value("value", ordered_json()), cases[i].expected);
    }
}

TEST_F(MonoRoundTrip, WeReadMonoFilesIntoTheValuesMonoReports) {
    // The peer's output is not looked at; a failed write shows up as too few files below.
    runPeer("write " + dir_.string());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        // The "shapes" files match no prefix in decodeByName, so they are left out.
        if (!entry.path().filename().string().starts_with("shapes")) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same sequence on every run.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 15u);
    std::string args = "read";
    for (const fs::path& f : files) args += " " + f.string();
    const std::vector<ordered_json> lines = jsonLines(runPeer(args));
    ASSERT_EQ(lines.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const ordered_json ours = decodeByName(files[i]);
        // Mono shows a null list entry as null; the record keeps it as an empty identifier.
        ordered_json theirs = lines[i].value("value", ordered_json());
        if (theirs.contains("list")) {
            for (auto& item : theirs["list"]) {
                if (item.is_null()) item = "";
            }
        }
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(MonoRoundTrip, MonoRejectsADamagedFileWeRejectToo) {
    writeRecord(dir_ / "coin.dat", CoinStore{77});
    std::vector<uint8_t> bytes;
    std::string error;
    safefile::readWhole((dir_ / "coin.dat").string(), bytes, error);
    // The format closes with a one-byte end record, so cutting 3 bytes removes that and the 2
    // bytes before it.
    bytes.resize(bytes.size() - 3);
    // The temporary stream closes at the end of this statement, before the peer reads the file.
    std::ofstream(dir_ / "coin_cut.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::vector<ordered_json> lines = jsonLines(runPeer("read " + (dir_ / "coin_cut.dat").string()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("error"));
    // Called without the record mapping, so the refusal has to come from the byte reader itself.
    EXPECT_FALSE(nrbf::read(bytes));
}
