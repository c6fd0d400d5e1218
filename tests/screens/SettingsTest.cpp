// The settings panel: each switch shows how it stands, takes effect at once, and is kept in
// settings.json for the next launch; analytics off means nothing is kept or sent. Where the
// platform hands files over, the saves go out as one bundle and come back in from one.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "data/SaveBundle.h"
#include "platform/files/SaveQueue.h"
#include "platform/files/SaveTransfer.h"
#include "platform/files/StoredZip.h"
#include "platform/services/Locator.h"

#include "ScreenFixture.h"
#include "screens/SettingsManager.h"

// Settings are read back from disk, not from the running game, so a switch that changes only what
// is in memory fails here.
class SettingsTest : public ScreenFixture {
protected:
    // The file once the saves handed over so far are written.
    nlohmann::json settingsFile() {
        // Has to come before the read: parse throws on an empty or half-written file, and that
        // would end the test with an exception instead of a value to compare.
        services::Locator::saves().flush();
        std::ifstream in(dir / "config" / "settings.json");
        return nlohmann::json::parse(in);
    }
};

// Taps go by label first and by object name later. A label such as "SOUND: ON" changes with the
// state, while "sound" and "music" reach the switch whichever way it stands.
TEST_F(SettingsTest, SoundAndMusicSwitchOffAtOnceAndStayOffAfterARelaunch) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(engine->audio().sound);
    EXPECT_TRUE(engine->audio().music);
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    EXPECT_TRUE(shows("SOUND: ON"));
    EXPECT_TRUE(shows("MUSIC: ON"));
    ASSERT_NO_FATAL_FAILURE(tap("SOUND: ON"));
    EXPECT_TRUE(shows("SOUND: OFF"));
    // The two switches are independent: sound is off here while music still plays.
    EXPECT_FALSE(engine->audio().sound);
    EXPECT_TRUE(engine->audio().music);
    ASSERT_NO_FATAL_FAILURE(tap("music"));
    EXPECT_FALSE(engine->audio().music);
    // The values are the numbers 0 and 1. The JSON library holds false and 0 to be unequal, so
    // storing booleans instead would fail these checks.
    EXPECT_EQ(settingsFile()["sound"], 0);
    EXPECT_EQ(settingsFile()["music"], 0);

    relaunch();
    EXPECT_FALSE(engine->audio().sound) << "in effect from the first scene, before any panel opens";
    EXPECT_FALSE(engine->audio().music);
    frames(3);
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    EXPECT_TRUE(shows("SOUND: OFF"));
    EXPECT_TRUE(shows("MUSIC: OFF"));
    ASSERT_NO_FATAL_FAILURE(tap("sound"));
    EXPECT_TRUE(engine->audio().sound);
    // The way back is written too: 1 replaces the 0 that the relaunch started from.
    EXPECT_EQ(settingsFile()["sound"], 1);
}

// Goes through a relaunch because collection can be switched on from two places, the panel and the
// services' start-up, and the stored choice has to win over the second.
TEST_F(SettingsTest, AnalyticsOffKeepsNothingAndTheServicesStartUpDoesNotTurnItBackOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(analytics->collectionEnabled());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("ANALYTICS: ON"));
    EXPECT_FALSE(analytics->collectionEnabled());
    EXPECT_EQ(settingsFile()["analytics"], 0);

    // The first launch ran with collection on, so its lines are dropped here. The log check
    // further down then speaks of the second launch alone.
    log.clear();
    relaunch();
    frames(3);  // the remote services' start-up, which would switch collection on
    EXPECT_FALSE(analytics->collectionEnabled());
    // Opening the store reports a click, so at least one event is attempted while collection is
    // off. It must be counted as dropped and not kept; the count is a lower bound, which leaves
    // room for events from the start-up.
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_GT(analytics->droppedWhileOff(), 0);
    EXPECT_FALSE(log.contains("Enabling data collection."));
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    EXPECT_TRUE(shows("ANALYTICS: ON"));
    EXPECT_TRUE(analytics->collectionEnabled());
}

TEST_F(SettingsTest, TheAnonymousIdIsResetFromThePanelAndThePanelSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    EXPECT_TRUE(shows(SettingsManager::kAnalyticsNote));
    ASSERT_NO_FATAL_FAILURE(tap("NEW ANONYMOUS ID"));
    // Counts the resets that reached the analytics service, so a panel that merely changed its
    // note would not pass.
    EXPECT_EQ(analytics->idResets(), 1);
    EXPECT_TRUE(shows(SettingsManager::kNewIdNote));
    // The new note takes the place of the standing one; the two are not shown together.
    EXPECT_FALSE(shows(SettingsManager::kAnalyticsNote));
    ASSERT_NO_FATAL_FAILURE(tap("analyticsId"));  // by its name too, and again
    EXPECT_EQ(analytics->idResets(), 2);
    // The panel is still open after both resets.
    EXPECT_TRUE(shows("CLOSE"));
}

// The switch records what the player wants, while collection also needs services that started. The
// two may differ, and this test holds them apart.
TEST_F(SettingsTest, AnalyticsBackOnStaysOffWhereTheServicesCouldNotStart) {
    // Set before start(), so that the failure is in place when the services come up.
    script = [this] { remote->dependencies = services::DependencyStatus::NetworkUnavailable; };
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(analytics->collectionEnabled());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    // Two taps take the label from ON to OFF and back to ON. The wish is on again, yet collection
    // stays off because the dependencies are unavailable.
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    EXPECT_TRUE(shows("ANALYTICS: ON"));
    EXPECT_FALSE(analytics->collectionEnabled());
}

namespace {

// A platform that hands files over: what it was offered, and the picker's answer held until the
// test gives it.
struct ScriptedTransfer : services::SaveTransfer {
    // What the last export handed over; each offer() replaces the one before.
    std::string offeredName, offeredType;
    std::vector<uint8_t> offered;
    // Empty until the panel calls choose(). Calling it stands for the picker closing, with the
    // file's bytes or with an error text.
    std::function<void(std::vector<uint8_t>, const std::string&)> pending;
    // Restarts are only counted, so the test carries on in the same process. The count also tells
    // the outcome of an import: it goes up when one succeeds and stays put when one is refused.
    int restarts = 0;

    void offer(const std::string& name, const std::string& type, std::vector<uint8_t> bytes) override {
        offeredName = name;
        offeredType = type;
        offered = std::move(bytes);
    }
    void choose(const std::string&, std::size_t,
                std::function<void(std::vector<uint8_t>, const std::string&)> chosen) override {
        pending = std::move(chosen);
    }
    void restart() override { ++restarts; }
};

// Binary mode keeps the bytes as they are on every platform. A path that can't be opened gives an
// empty vector, just as an empty file does.
std::vector<uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The dated copies an import kept of one save file, oldest first.
std::vector<std::filesystem::path> keptBeforeImport(const std::filesystem::path& dir, const std::string& name) {
    std::vector<std::filesystem::path> out;
    // Directory iteration has no set order, hence the sort below.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with(name + ".before-import-")) out.push_back(e.path());
    // By the stamp, then by the number after it within one second ("-9" before "-10").
    const std::size_t stamp = name.size() + std::string(".before-import-").size();
    // For "ccs_test_v1.dat" the stamp starts at 15 + 15 = 30 and fills 15 characters, up to 44. A
    // separator sits at 45 and the number starts at 46. A name ending in "-9" is 47 long and gives
    // 9; one without a number is 45 long and gives 0, which puts it before the numbered copies of
    // the same second.
    const auto key = [stamp](const std::filesystem::path& p) {
        const std::string n = p.filename().string();
        return std::make_pair(n.substr(stamp, 15), n.size() > stamp + 16 ? std::stol(n.substr(stamp + 16)) : 0L);
    };
    std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return out;
}

// The six save files of dir, deflated into one archive by another program (Python's zipfile).
std::vector<uint8_t> deflatedBundleOf(const std::filesystem::path& dir) {
    // Written beside dir and not in it, so the archive never lies among the saves.
    const std::filesystem::path zip = dir.parent_path() / "deflated.zip";
    std::string names;
    for (const std::string& n : savebundle::saveFileNames()) names += " " + (dir / n).string();
    // The first argument is the archive and the rest are its files. basename strips the
    // directories, since entries go by bare file names such as "ccs_test_v1.dat".
    const std::string command =
        "/usr/bin/python3 -c \"import sys, os, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    [z.write(f, os.path.basename(f)) for f in sys.argv[2:]]\" " +
        zip.string() + names;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure
    // the test runs on, already marked as failed.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> out = fileBytes(zip);
    std::filesystem::remove(zip);
    return out;
}

}  // namespace

class SaveTransferTest : public SettingsTest {
protected:
    ScriptedTransfer transfer;
    // Only sets the script, which takes effect in start(), so call it before that. Without it the
    // panel has no export or import.
    void offerTransfer() {
        script = [this] { services::Locator::provide(&transfer); };
    }
    // The picker answers with these bytes.
    void importBundle(const std::vector<uint8_t>& bytes, const std::string& error = "") {
        // A failed ASSERT leaves this function only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The frame at the end lets the panel show the
        // result.
        ASSERT_NO_FATAL_FAILURE(tap("IMPORT SAVES"));
        ASSERT_TRUE(transfer.pending);
        transfer.pending(bytes, error);
        frame();
    }
};

TEST_F(SaveTransferTest, WithoutAWayToHandOverFilesThePanelHasNoExportOrImport) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    // Proves that the panel is open; otherwise the two absences below would mean nothing.
    EXPECT_TRUE(shows("SOUND: ON"));
    EXPECT_FALSE(shows("EXPORT SAVES"));
    EXPECT_FALSE(shows("IMPORT SAVES"));
}

TEST_F(SaveTransferTest, TheSavesGoOutAsOneBundleAndComeBackInKeepingTheOldOnesAside) {
    // Level 4 and 777 coins are what the last lines expect to get back.
    ASSERT_NO_FATAL_FAILURE(prepare(4, 0, 777));
    offerTransfer();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("EXPORT SAVES"));
    EXPECT_TRUE(transfer.offeredName.starts_with("ringhop-saves-") && transfer.offeredName.ends_with(".zip"))
        << transfer.offeredName;
    EXPECT_EQ(transfer.offeredType, "application/zip");
    std::string error;
    // These entries are the reference for the rest of the test: the names and bytes as exported.
    const auto entries = savebundle::check(transfer.offered, error);
    ASSERT_TRUE(entries) << error;
    for (const storedzip::Entry& e : *entries) EXPECT_EQ(e.bytes, fileBytes(dataDir() / e.name)) << e.name;
    EXPECT_GE(entries->size(), 4u);
    EXPECT_TRUE(shows("Saved as " + transfer.offeredName));

    // Progress made after the export goes when the bundle comes back, and is kept aside.
    LocalDBManager::coinStore->store->coin = 5;
    // The 5 coins must be on disk before the file is read into spent, which the kept copy is
    // compared with.
    ASSERT_TRUE(LocalDBManager::coinStore->SaveData());
    ASSERT_TRUE(LocalDBManager::coinStore->Flush());
    const std::vector<uint8_t> spent = fileBytes(dataDir() / "ccs_test_v1.dat");
    ASSERT_NO_FATAL_FAILURE(importBundle(transfer.offered));
    EXPECT_EQ(transfer.restarts, 1);
    const std::vector<std::filesystem::path> kept = keptBeforeImport(dataDir(), "ccs_test_v1.dat");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileBytes(kept[0]), spent);
    // The files are again as exported, so the wallet holds 777 and not 5.
    for (const storedzip::Entry& e : *entries) EXPECT_EQ(e.bytes, fileBytes(dataDir() / e.name)) << e.name;
    EXPECT_EQ(entries->size(), 6u);

    // A second import keeps the first one's copy: the player's originals are never written over.
    ASSERT_NO_FATAL_FAILURE(importBundle(transfer.offered));
    EXPECT_EQ(transfer.restarts, 2);
    const std::vector<std::filesystem::path> both = keptBeforeImport(dataDir(), "ccs_test_v1.dat");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(fileBytes(both[0]), spent);
    // The second copy is of the file the first import put in place, so it equals the exported
    // bytes. They come from the bundle if its first entry is the wallet, otherwise from disk,
    // where the import has put the same bytes.
    EXPECT_EQ(fileBytes(both[1]),
              (*entries)[0].name == "ccs_test_v1.dat" ? (*entries)[0].bytes : fileBytes(dataDir() / "ccs_test_v1.dat"));

    // The scripted restart does nothing, so the test relaunches by itself. Finding 5 coins here
    // would mean the old wallet had been written over the imported one.
    relaunch();
    EXPECT_EQ(LocalDBManager::coinStore->store->coin, 777);
    EXPECT_EQ(LocalDBManager::lastLevel->store->levelId, 4);
}

TEST_F(SaveTransferTest, ABundleWithAnythingAmissChangesNothingAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(prepare(2, 0, 300));
    offerTransfer();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    const std::vector<uint8_t> coins = fileBytes(dataDir() / "ccs_test_v1.dat");
    const std::vector<uint8_t> level = fileBytes(dataDir() / "lls_test_v1.dat");
    // Three bytes short inside a well-formed archive: only a check of the record itself can find
    // it.
    std::vector<uint8_t> cut = coins;
    cut.resize(cut.size() - 3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bundle;
        std::string pickerError;
        // A part of the reason the panel must give, so the wording around it is free to change.
        const char* said;
    };
    const Case cases[] = {
        {"no zip", {'P', 'K', 1, 2, 3}, "", "not a bundle of saves"},
        {"a damaged record", storedzip::write({{"ccs_test_v1.dat", cut}}), "", "ccs_test_v1.dat"},
        {"a record under another's name", storedzip::write({{"ccs_test_v1.dat", level}}), "", "ccs_test_v1.dat"},
        {"a file that is no save", storedzip::write({{"ccs_test_v1.dat", coins}, {"notes.txt", {'h', 'i'}}}), "",
         "notes.txt"},
        {"an empty bundle", storedzip::write({}), "", "no save files"},
        {"one save of six", storedzip::write({{"ccs_test_v1.dat", coins}}), "",
         "it lacks lls_test_v1.dat, vss_test_v1.dat, chlngs_test_v1.dat, osi_test_v1.dat, at_test_v1.dat"},
        {"a file the browser could not read", {}, "the file could not be read", "could not be read"},
    };
    // The cases share one launch, so each also shows that the refusals before it left the panel
    // usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(importBundle(c.bundle, c.pickerError));
        EXPECT_EQ(transfer.restarts, 0);
        EXPECT_EQ(fileBytes(dataDir() / "ccs_test_v1.dat"), coins);
        EXPECT_EQ(fileBytes(dataDir() / "lls_test_v1.dat"), level);
        // No copy is set aside either: a bundle is refused before the first save is touched.
        EXPECT_TRUE(keptBeforeImport(dataDir(), "ccs_test_v1.dat").empty());
        const std::vector<std::string> shown = texts();
        const bool said = std::any_of(shown.begin(), shown.end(), [&](const std::string& t) {
            return t.starts_with("Not imported: ") && t.find(c.said) != std::string::npos;
        });
        EXPECT_TRUE(said) << "the panel says why";
    }
}

TEST_F(SaveTransferTest, ADeflatedBundleImportsAndTheNewestFiveCopiesAreKept) {
    ASSERT_NO_FATAL_FAILURE(prepare(6, 0, 1234));
    offerTransfer();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    // The archive is made from the files on disk, so queued saves have to be written first.
    services::Locator::saves().flush();
    const std::vector<uint8_t> bundle = deflatedBundleOf(dataDir());
    const std::vector<uint8_t> coins = fileBytes(dataDir() / "ccs_test_v1.dat");
    // Each import before the next changes the wallet, so each kept copy is told apart.
    std::vector<std::vector<uint8_t>> before;
    // Seven imports against a limit of five, so the two oldest copies must go.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("import " + std::to_string(i));
        LocalDBManager::coinStore->store->coin = 100 + i;
        ASSERT_TRUE(LocalDBManager::coinStore->SaveData());
        ASSERT_TRUE(LocalDBManager::coinStore->Flush());
        before.push_back(fileBytes(dataDir() / "ccs_test_v1.dat"));
        ASSERT_NO_FATAL_FAILURE(importBundle(bundle));
        EXPECT_EQ(transfer.restarts, i + 1);
        EXPECT_EQ(fileBytes(dataDir() / "ccs_test_v1.dat"), coins);
    }
    const std::vector<std::filesystem::path> kept = keptBeforeImport(dataDir(), "ccs_test_v1.dat");
    ASSERT_EQ(kept.size(), 5u);
    // The wallets set aside held 100 to 106 coins. The first two are gone, so kept[0] matches
    // before[2] with 102 coins and kept[4] matches before[6] with 106.
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(fileBytes(kept[k]), before[k + 2]) << kept[k];
    // The limit holds for each save file by itself, not for the directory as a whole.
    for (const std::string& name : savebundle::saveFileNames())
        EXPECT_EQ(keptBeforeImport(dataDir(), name).size(), 5u) << name;
    relaunch();
    EXPECT_EQ(LocalDBManager::coinStore->store->coin, 1234);
    EXPECT_EQ(LocalDBManager::lastLevel->store->levelId, 6);
}
