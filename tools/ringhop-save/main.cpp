// ringhop-save: inspect save files. `dump FILE...` prints each file's object graph as one JSON
// line; `check [DIR]` reads the six save files of a data directory and says which are damaged.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/DataDirectory.h"
#include "data/KVStore.h"
#include "data/LocalDatabase.h"
#include "levels/LastLevel.h"
#include "levels/VSStat.h"
#include "platform/services/NrbfJson.h"
#include "platform/services/NrbfReader.h"
#include "store/ItemType.h"

namespace {

const char* const kUsage =
    "usage: ringhop-save dump FILE...\n"
    "       ringhop-save check [DIR] [--data-dir DIR]\n"
    "\n"
    "dump   prints one JSON line per file: {\"file\": PATH, \"class\": NAME, \"value\": {...}}\n"
    "       (lists as arrays, maps as objects); a file that cannot be read is reported on\n"
    "       stderr and makes the exit code 1.\n"
    "check  reads the six save files of a data directory (default: $XDG_DATA_HOME/ringhop,\n"
    "       else ~/.local/share/ringhop) and reports each as ok, missing or damaged;\n"
    "       the exit code is 1 if any is damaged.\n";

std::optional<std::string> enumName(std::string_view className, int32_t value) {
    if (nrbf::baseName(className) != "ItemType") return std::nullopt;
    const std::optional<ItemType> type = itemTypeFromValue(value);
    if (!type) return std::nullopt;
    return std::string(itemTypeName(*type));
}

std::string className(const nrbf::Value& root) {
    if (const nrbf::ClassObject* o = root.asObject()) return std::string(nrbf::baseName(o->className));
    return root.asArray() ? "array" : "value";
}

int dump(const std::vector<std::string>& files) {
    int status = 0;
    nrbf::JsonOptions options;
    options.enumName = enumName;
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        std::string error;
        const recordfile::ReadStatus read = safefile::readWhole(file, bytes, error);
        if (read == recordfile::ReadStatus::Missing) error = "no such file";
        if (read != recordfile::ReadStatus::Read) {
            std::cerr << "ringhop-save: " << file << ": " << error << "\n";
            status = 1;
            continue;
        }
        const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
        if (!result) {
            std::cerr << "ringhop-save: " << file << ": " << result.error << "\n";
            status = 1;
            continue;
        }
        nlohmann::ordered_json line;
        line["file"] = file;
        line["class"] = className(result.document->root);
        line["value"] = nrbf::toJson(result.document->root, options);
        std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return status;
}

template <class T>
bool checkOne(const std::string& dir, const std::string& name, const char* type) {
    T record;
    std::string error;
    const recordfile::ReadStatus status = recordfile::readRecord(dir + name, record, error);
    std::cout << name << " " << type << ": ";
    switch (status) {
    case recordfile::ReadStatus::Read: std::cout << "ok\n"; return true;
    case recordfile::ReadStatus::Missing: std::cout << "missing\n"; return true;
    case recordfile::ReadStatus::Failed: std::cout << "damaged: " << error << "\n"; return false;
    }
    return false;
}

int check(std::string dir) {
    dir = chooseDataDirectory(dir);
    if (dir.empty()) {
        std::cerr << "ringhop-save: no data directory: HOME is not set; pass DIR\n";
        return 2;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::cout << "data directory " << dir << "\n";
    bool ok = true;
    ok &= checkOne<CoinStore>(dir, "/ccs_test_v1.dat", "CoinStore");
    ok &= checkOne<LastLevel>(dir, "/lls_test_v1.dat", "LastLevel");
    ok &= checkOne<VSStat>(dir, "/vss_test_v1.dat", "VSStat");
    ok &= checkOne<Challenges>(dir, "/chlngs_test_v1.dat", "Challenges");
    ok &= checkOne<KVStore<std::string, bool>>(dir, "/osi_test_v1.dat", "KVStore<string,bool>");
    ok &= checkOne<KVStore<ItemType, std::string>>(dir, "/at_test_v1.dat", "KVStore<ItemType,string>");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (args[0] == "dump") {
        if (args.size() < 2) {
            std::cerr << kUsage;
            return 2;
        }
        return dump({args.begin() + 1, args.end()});
    }
    if (args[0] == "check") {
        std::string dir;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--data-dir" && i + 1 < args.size()) {
                dir = args[++i];
            } else if (args[i].starts_with("--data-dir=")) {
                dir = args[i].substr(11);
            } else if (!args[i].starts_with("-") && dir.empty()) {
                dir = args[i];
            } else {
                std::cerr << kUsage;
                return 2;
            }
        }
        return check(dir);
    }
    std::cerr << "ringhop-save: unknown command '" << args[0] << "'\n" << kUsage;
    return 2;
}
