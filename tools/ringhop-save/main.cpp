// ringhop-save: inspect and carry save files. `dump FILE...` prints each file's object graph as one
// JSON line; `check [DIR]` reads the six save files of a data directory and says which are
// damaged; `export FILE.zip` and `import FILE.zip` carry the six as one bundle, as the browser
// build's settings panel does.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/DataDirectory.h"
#include "data/ItemType.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/SaveBundle.h"
#include "data/VSStat.h"
#include "platform/nrbf/NrbfJson.h"
#include "platform/nrbf/NrbfReader.h"

namespace {

// 1 means that a file or directory failed, 2 that the command line did or that no data directory
// could be settled on.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: ringhop-save dump FILE...\n"
    "       ringhop-save check [DIR] [--data-dir DIR]\n"
    "       ringhop-save export FILE.zip [--data-dir DIR]\n"
    "       ringhop-save import FILE.zip [--data-dir DIR]\n"
    "\n"
    "dump   prints one JSON line per file: {\"file\": PATH, \"class\": NAME, \"value\": {...}}\n"
    "       (lists as arrays, maps as objects); a file that cannot be read is reported on\n"
    "       stderr and makes the exit code 1.\n"
    "check  reads the six save files of a data directory (default: $XDG_DATA_HOME/ringhop,\n"
    "       else ~/.local/share/ringhop) and reports each as ok, missing, damaged or\n"
    "       unreadable; the exit code is 1 if any is damaged or unreadable.\n"
    "export writes the six save files of the data directory into FILE.zip (stored, any unzip\n"
    "       opens it).\n"
    "import checks FILE.zip (stored or deflated: it must hold the six save files, each whole)\n"
    "       and makes them the data directory's saves; each save there before is kept as\n"
    "       <file>.before-import-YYYYMMDD-HHMMSS (the newest five). Refused while the game runs\n"
    "       on that directory. Either exits 1 when it can't, saying why.\n";

// A view of a file takes at most this, and a few times the file's own size: a small file of
// shared objects must not make a huge dump.
constexpr size_t kViewBaseBytes = 64u << 10;
// Added per byte of the file, on top of the base; dump() works out the sum for each file.
constexpr size_t kViewBytesPerByte = 16;

// Handed to the JSON view so that it can show an item type by name. It returns nothing for other
// enums and for numbers itemTypeFromValue does not know, so no name is made up for them. The class
// is compared by its base name.
std::optional<std::string> enumName(std::string_view className, int32_t value) {
    if (nrbf::baseName(className) != "ItemType") return std::nullopt;
    const std::optional<ItemType> type = itemTypeFromValue(value);
    if (!type) return std::nullopt;
    return std::string(itemTypeName(*type));
}

// The name for the "class" field of a dump line. A root that is no class object has none, so it is
// called "array" or "value" by its kind.
std::string className(const nrbf::Value& root) {
    if (const nrbf::ClassObject* o = root.asObject()) return std::string(nrbf::baseName(o->className));
    return root.asArray() ? "array" : "value";
}

// A file that fails sets the status and is passed over; the rest are still shown. With three files
// of which the second is missing, two lines are printed and the result is 1.
int dump(const std::vector<std::string>& files) {
    int status = kExitOk;
    nrbf::JsonOptions options;
    options.enumName = enumName;
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        std::string error;
        const safefile::ReadStatus read = safefile::readWhole(file, bytes, error);
        // Gives a missing file its wording here, as the shared message below prints whatever error
        // holds.
        if (read == safefile::ReadStatus::Missing) error = "no such file";
        if (read != safefile::ReadStatus::Read) {
            std::cerr << "ringhop-save: " << file << ": " << error << "\n";
            status = kExitFailed;
            continue;
        }
        const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
        if (!result) {
            std::cerr << "ringhop-save: " << file << ": " << result.error << "\n";
            status = kExitFailed;
            continue;
        }
        // Set anew for each file because options is shared by the loop. A file of 1000 bytes may
        // be shown in up to 65536 + 16 * 1000 = 81536 bytes.
        options.maxBytes = kViewBaseBytes + kViewBytesPerByte * bytes.size();
        const nrbf::JsonView view = nrbf::showJson(result.document->root, options);
        // The ordered form keeps the fields as they are added: file, class, value. A plain json
        // object would sort them by name.
        nlohmann::ordered_json line;
        line["file"] = file;
        line["class"] = className(result.document->root);
        line["value"] = view.value;
        // The cut is marked in the line itself, for a program that reads it, and on stderr for a
        // person. It does not change the exit code.
        if (view.cut) {
            line["cut"] = true;
            std::cerr << "ringhop-save: " << file << ": shown in part: the view stops at " << options.maxBytes
                      << " bytes\n";
        }
        // Minus one as the indent keeps everything on one line. With `replace`, bytes that are not
        // valid UTF-8, in a path or in a save, turn into the replacement character; the default
        // would throw.
        std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return status;
}

// Reads the file as a T and prints one line about it. `type` is just the label in that line, so it
// has to be kept in step with T by hand. A missing file returns true: it is reported but does not
// fail the check.
template <class T>
bool checkOne(const std::string& dir, std::string_view name, const char* type) {
    T record;
    std::string error;
    const std::string file(name);
    const safefile::ReadStatus status = recordfile::readRecord(dir + file, record, error);
    std::cout << file << " " << type << ": ";
    switch (status) {
        case safefile::ReadStatus::Read:
            std::cout << "ok\n";
            return true;
        case safefile::ReadStatus::Missing:
            std::cout << "missing\n";
            return true;
        case safefile::ReadStatus::Failed:
            std::cout << "damaged: " << error << "\n";
            return false;
        case safefile::ReadStatus::Unreadable:
            std::cout << "unreadable: " << error << "\n";
            return false;
    }
    // Reached only by a status that has no case above, which then counts as a failure.
    return false;
}

// An empty dir asks chooseDataDirectory for the default place; if that comes back empty too, there
// is nothing to check and the result is the usage code.
int check(std::string dir) {
    dir = chooseDataDirectory(dir);
    if (dir.empty()) {
        std::cerr << "ringhop-save: no data directory: HOME is not set; pass DIR\n";
        return kExitUsage;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::cout << "data directory " << dir << "\n";
    bool ok = true;
    // &= and not &&, so that a damaged file does not keep the ones after it from being read and
    // reported. Each index into kSaveFileNames is paired with the record type stored under that
    // name; a change to the order there must be followed here.
    ok &= checkOne<CoinStore>(dir, kSaveFileNames[0], "CoinStore");
    ok &= checkOne<LastLevel>(dir, kSaveFileNames[1], "LastLevel");
    ok &= checkOne<VSStat>(dir, kSaveFileNames[2], "VSStat");
    ok &= checkOne<Challenges>(dir, kSaveFileNames[3], "Challenges");
    ok &= checkOne<KVStore<std::string, bool>>(dir, kSaveFileNames[4], "KVStore<string,bool>");
    ok &= checkOne<KVStore<ItemType, std::string>>(dir, kSaveFileNames[5], "KVStore<ItemType,string>");
    return ok ? kExitOk : kExitFailed;
}

// The data directory a command works on, without a trailing separator; empty when none.
std::string dataDirectory(const std::string& flag) {
    std::string dir = chooseDataDirectory(flag);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Packs the saves in memory, puts the bundle through the same check that importBundle uses, and
// writes the file last. A directory whose saves fail that check leaves an existing bundle as it
// was.
int exportBundle(const std::string& file, const std::string& dirFlag) {
    const std::string dir = dataDirectory(dirFlag);
    if (dir.empty()) {
        std::cerr << "ringhop-save: no data directory: HOME is not set; pass --data-dir DIR\n";
        return kExitUsage;
    }
    std::string error;
    const std::optional<std::vector<uint8_t>> bundle = savebundle::pack(dir, error);
    if (!bundle) {
        std::cerr << "ringhop-save: " << dir << ": " << error << "\n";
        return kExitFailed;
    }
    std::string why;
    if (!savebundle::check(*bundle, why)) {
        // What could not come back in is not worth carrying out.
        std::cerr << "ringhop-save: " << dir << ": not exported: " << why << "\n";
        return kExitFailed;
    }
    // Must be asked before replace(), which can itself leave the earlier file under the spare
    // name. Afterwards a spare that was there already could not be told from a new one, and the
    // removal below is meant for the new one alone.
    const bool hadSpare = safefile::systemDisk().kind(safefile::sparePath(file)) != safefile::Kind::Missing;
    if (!safefile::replace(file, *bundle, error)) {
        std::cerr << "ringhop-save: " << error << "\n";
        return kExitFailed;
    }
    // An earlier bundle of that name goes: the player asked for this one there.
    if (!hadSpare) safefile::systemDisk().remove(safefile::sparePath(file));
    std::cout << "exported the saves of " << dir << " to " << file << "\n";
    return kExitOk;
}

// Everything that can be refused is tested first: the bundle's size and content, the folder, the
// lock. install() comes last, so a refusal up to that point leaves the saves as they were.
int importBundle(const std::string& file, const std::string& dirFlag) {
    const std::string dir = dataDirectory(dirFlag);
    if (dir.empty()) {
        std::cerr << "ringhop-save: no data directory: HOME is not set; pass --data-dir DIR\n";
        return kExitUsage;
    }
    std::vector<uint8_t> bundle;
    std::string error;
    // The limit keeps a huge file from being read into memory whole. A missing file gets its own
    // wording and then falls through to the shared message; for the other failures error is
    // already filled in.
    switch (safefile::readWhole(file, bundle, error, savebundle::kMaxBundleBytes)) {
        case safefile::ReadStatus::Read:
            break;
        case safefile::ReadStatus::Missing:
            error = "no such file";
            [[fallthrough]];
        default:
            std::cerr << "ringhop-save: " << file << ": " << error << "\n";
            return kExitFailed;
    }
    const std::optional<std::vector<storedzip::Entry>> entries = savebundle::check(bundle, error);
    if (!entries) {
        std::cerr << "ringhop-save: " << file << ": not imported: " << error << "\n";
        return kExitFailed;
    }
    // The folder has to be there already; it is not created here.
    if (safefile::systemDisk().kind(dir) != safefile::Kind::Folder) {
        std::cerr << "ringhop-save: " << dir << " is no folder\n";
        return kExitFailed;
    }
    // Tells the two ways of not getting the lock apart: true when the game holds the directory,
    // false when it could not be opened.
    bool busy = false;
    // Held in a local until the function returns, so it covers the whole of install(). Letting go
    // of it earlier would allow the game to start while the saves are being exchanged.
    const std::optional<DataDirectoryLock> alone = DataDirectoryLock::take(dir, DataDirectoryLock::Mode::Alone, busy);
    if (!alone) {
        std::cerr << "ringhop-save: not imported: "
                  << (busy ? "the game is running on " + dir + "; quit it first" : "cannot open " + dir) << "\n";
        return kExitFailed;
    }
    if (!savebundle::install(dir, *entries, error)) {
        std::cerr << "ringhop-save: not imported: " << error << "\n";
        return kExitFailed;
    }
    std::cout << "imported " << entries->size() << " save files into " << dir << "; the saves before are kept as <file>"
              << savebundle::kBeforeImport << "YYYYMMDD-HHMMSS\n";
    return kExitOk;
}

// Without a message it prints the usage text alone. It goes to stderr, while the help that was
// asked for goes to stdout.
int usage(const std::string& message = {}) {
    if (!message.empty()) std::cerr << "ringhop-save: " << message << "\n";
    std::cerr << kUsage;
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // Handled before CLI11 is set up, because the parser insists on a subcommand and these words
    // are none.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kExitOk;
    }
    // Tested by hand so that the message can name the word; a parse error further down gives just
    // the usage text. The command has to be the first word, so an option put before it is refused
    // here.
    if (command != "dump" && command != "check" && command != "export" && command != "import")
        return usage("unknown command '" + command + "'");

    CLI::App app("inspect save files", "ringhop-save");
    // CLI11's own help option is removed from the app and from each subcommand, so that the shared
    // -h,--help flag below can take the names.
    app.set_help_flag();
    app.require_subcommand(1);
    // CLI11 writes into this and the other variables bound below while it parses, so they must
    // live as long as app does.
    std::vector<std::string> files;
    CLI::App* dumpCommand = app.add_subcommand("dump");
    dumpCommand->set_help_flag();
    dumpCommand->add_option("FILE", files)->required();
    std::string dirWord;
    // Optional, so that a --data-dir with an empty value can be told from none at all. The
    // subcommands can share the variable because one of them runs per call.
    std::optional<std::string> dirFlag;
    CLI::App* checkCommand = app.add_subcommand("check");
    checkCommand->set_help_flag();
    checkCommand->add_option("DIR", dirWord);
    checkCommand->add_option("--data-dir", dirFlag);
    std::string bundleFile;
    CLI::App* exportCommand = app.add_subcommand("export");
    CLI::App* importCommand = app.add_subcommand("import");
    for (CLI::App* sub : {exportCommand, importCommand}) {
        sub->set_help_flag();
        sub->add_option("FILE", bundleFile)->required();
        sub->add_option("--data-dir", dirFlag);
    }
    bool help = false;
    for (CLI::App* sub : {dumpCommand, checkCommand, exportCommand, importCommand}) sub->add_flag("-h,--help", help);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError&) {
        return usage();
    }
    if (help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (*dumpCommand) return dump(files);
    // An empty name would otherwise be taken as "use the default directory", and an import would
    // then replace the saves there. dump has returned by now; it has no such option.
    if (dirFlag && dirFlag->empty()) return usage("--data-dir needs a folder, not an empty name");
    if (*exportCommand) return exportBundle(bundleFile, dirFlag.value_or(""));
    if (*importCommand) return importBundle(bundleFile, dirFlag.value_or(""));
    // --data-dir wins over the DIR word when both are given. With neither, dirWord is empty and
    // check() takes the default directory.
    return check(dirFlag ? *dirFlag : dirWord);
}
