/*
 * Packs the save folder into a zip archive, checks an archive handed back, and writes a checked
 * one over the folder. Packing, checking and installing all walk saveFileNames(), so they agree on
 * which files count. An import goes through check() before install(): check() decodes each entry
 * and makes sure the set is complete, while install() writes the bytes without decoding them. A
 * failure comes back as an empty or false result with the reason in error.
 */
#include "data/SaveBundle.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemType.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/RecordFormat.h"
#include "data/VSStat.h"
#include "platform/files/SafeFile.h"
#include "platform/files/ZipReader.h"

namespace savebundle {
namespace {

// The decoded record is thrown away; what counts is whether decoding succeeds. T is in no
// parameter, so callers must name it.
template <class T>
bool reads(std::span<const uint8_t> bytes, std::string& error) {
    T record;
    return decodeRecord(bytes, record, error);
}

// Each save file and the record it must hold.
bool readsAsItsRecord(const std::string& name, std::span<const uint8_t> bytes, std::string& error) {
    // Keep these names in step with saveFileNames(): a name listed there but not here would make
    // check() refuse each bundle that holds it.
    if (name == "ccs_test_v1.dat") return reads<CoinStore>(bytes, error);
    if (name == "lls_test_v1.dat") return reads<LastLevel>(bytes, error);
    if (name == "vss_test_v1.dat") return reads<VSStat>(bytes, error);
    if (name == "chlngs_test_v1.dat") return reads<Challenges>(bytes, error);
    if (name == "osi_test_v1.dat") return reads<KVStore<std::string, bool>>(bytes, error);
    if (name == "at_test_v1.dat") return reads<KVStore<ItemType, std::string>>(bytes, error);
    error = "it is no save file of the game";
    return false;
}

}  // namespace

const std::vector<std::string>& saveFileNames() {
    static const std::vector<std::string> names = {"ccs_test_v1.dat",    "lls_test_v1.dat", "vss_test_v1.dat",
                                                   "chlngs_test_v1.dat", "osi_test_v1.dat", "at_test_v1.dat"};
    return names;
}

std::optional<std::vector<uint8_t>> pack(const std::string& dir, std::string& error) {
    std::vector<storedzip::Entry> entries;
    for (const std::string& name : saveFileNames()) {
        std::vector<uint8_t> bytes;
        std::string why;
        switch (safefile::readWhole(dir + "/" + name, bytes, why)) {
            case safefile::ReadStatus::Missing:
                // Continues the for loop, not the switch: a save that isn't there is left out and
                // is no error, though check() accepts only a complete set.
                continue;
            case safefile::ReadStatus::Failed:
            case safefile::ReadStatus::Unreadable:
                error = "could not read " + name + " (" + why + ")";
                // One unreadable file gives up the whole bundle, so the player never carries off a
                // partial one unawares.
                return std::nullopt;
            case safefile::ReadStatus::Read:
                entries.push_back({name, std::move(bytes)});
                break;
        }
    }
    return storedzip::write(entries);
}

std::optional<std::vector<storedzip::Entry>> check(std::span<const uint8_t> bundle, std::string& error) {
    storedzip::Limits limits;
    limits.maxEntries = saveFileNames().size();
    limits.maxEntryBytes = safefile::kMaxFileSize;
    std::string why;
    std::optional<std::vector<storedzip::Entry>> entries = zipreader::read(bundle, limits, why);
    if (!entries) {
        error = "it is not a bundle of saves: " + why;
        return std::nullopt;
    }
    if (entries->empty()) {
        error = "it holds no save files";
        return std::nullopt;
    }
    for (const storedzip::Entry& e : *entries) {
        if (!readsAsItsRecord(e.name, e.bytes, why)) {
            error = e.name + " in it can't be used: " + why;
            return std::nullopt;
        }
    }
    // Each save is the game's own: a bundle that lacks one would leave that record out of step
    // with the rest (a wallet of one folder beside the level of another).
    std::string lacking;
    std::size_t lacks = 0;
    // Walking the wanted names also catches duplicates: if six entries include one name twice,
    // some wanted name is absent and gets reported.
    for (const std::string& name : saveFileNames()) {
        bool there = false;
        for (const storedzip::Entry& e : *entries) there = there || e.name == name;
        if (there) continue;
        // The count before the increment picks the separator, so the first name gets none and
        // later ones follow a comma.
        lacking += (lacks++ ? ", " : "") + name;
    }
    if (lacks > 0) {
        error = "it lacks " + lacking + " (a bundle holds all six save files)";
        return std::nullopt;
    }
    return entries;
}

// Works in two passes, so no save is replaced until each existing one has its copy; a failure
// while copying leaves the saves as they were. Pass only entries that check() returned: a missing
// name is noticed when its turn comes, after earlier files have been replaced.
bool install(const std::string& dir, const std::vector<storedzip::Entry>& entries, std::string& error) {
    // Every save there now is kept first, durably, beside the copies of earlier imports.
    for (const std::string& name : saveFileNames()) {
        const std::string path = dir + "/" + name;
        std::vector<uint8_t> bytes;
        std::string why;
        switch (safefile::readWhole(path, bytes, why)) {
            case safefile::ReadStatus::Missing:
                continue;
            case safefile::ReadStatus::Failed:
            case safefile::ReadStatus::Unreadable:
                error = "could not keep " + name + " aside before the import (" + why + ")";
                return false;
            case safefile::ReadStatus::Read:
                break;
        }
        if (!safefile::keepCopy(path, bytes, kBeforeImport, why)) {
            error = "could not keep " + name + " aside before the import (" + why + ")";
            return false;
        }
    }
    for (const std::string& name : saveFileNames()) {
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const storedzip::Entry& e) { return e.name == name; });
        if (it == entries.end()) {
            error = "the bundle lacks " + name;
            return false;
        }
        if (!safefile::replace(dir + "/" + name, it->bytes, error)) return false;
    }
    return true;
}

// The date is in UTC. tm_year counts from 1900 and tm_mon from 0, hence the additions: 0 seconds
// gives ringhop-saves-1970-01-01.zip.
std::string bundleName(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char name[48];
    std::snprintf(name, sizeof name, "ringhop-saves-%04d-%02d-%02d.zip", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    return name;
}

}  // namespace savebundle
