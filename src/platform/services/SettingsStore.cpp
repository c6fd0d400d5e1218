/*
 * Loads a JSON settings file at construction, answers reads from memory and rewrites the whole
 * document after a change. values_ holds the integers and texts the game can read, unread_ the raw
 * JSON of everything else, and save merges the two. The setters drop a key from unread_ as they
 * store it, so a key lives in one map at a time. Once writable_ is false, changes stay in memory
 * and the file is not touched. Writes go through the shared save queue, which load flushes before
 * it reads.
 */
#include "platform/services/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/files/SafeFile.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/FlatJson.h"
#include "platform/services/Locator.h"

namespace services {

SettingsStore::SettingsStore(std::string directory) : path_(std::move(directory) + "/settings.json") { load(); }

std::string SettingsStore::defaultDirectory() {
    // A variable that is set but empty counts as unset. With neither variable the result is
    // relative to the working directory: ./.config/ringhop.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/ringhop";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/ringhop";
}

void SettingsStore::load() {
    Locator::saves().flush();  // read what was last saved, not what was on the disk before
    std::vector<uint8_t> bytes;
    std::string problem;
    // Missing, Unreadable and a file that parses return from inside the switch. Failed and text
    // that does not parse break out to the move aside below, with the reason in problem.
    switch (safefile::readWhole(path_, bytes, problem, kFlatJsonLimit)) {
        case safefile::ReadStatus::Missing:
            return;  // no settings yet
        case safefile::ReadStatus::Unreadable:
            writable_ = false;
            lastError_ = "settings file " + problem + "; it is left as it is and settings are not saved this run";
            engine::Log::error(lastError_);
            return;
        case safefile::ReadStatus::Failed:
            break;
        case safefile::ReadStatus::Read: {
            Unread unread;
            if (std::optional<Values> read = parse(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), problem, &unread)) {
                values_ = std::move(*read);
                if (unread.empty()) return;
                std::string keys;
                for (const auto& [key, json] : unread) {
                    // Only the logged text is cut to 40 bytes; unread_ keeps the full JSON for
                    // writing back.
                    const std::string shown = json.size() > 40 ? json.substr(0, 40) + "..." : json;
                    keys += (keys.empty() ? "'" : ", '") + key + "' (" + shown + ")";
                    unread_.insert_or_assign(key, json);
                }
                lastError_ = "settings file " + path_ + ": " + keys + (unread.size() == 1 ? " holds" : " hold") +
                             " neither an integer nor a text; read as absent, and kept in the file as " +
                             (unread.size() == 1 ? "it is" : "they are");
                engine::Log::error(lastError_);
                return;
            }
            break;
        }
    }
    values_.clear();
    std::string moveError;
    const std::optional<std::string> kept = safefile::moveAside(path_, moveError);
    if (!kept) {
        // Writing over it would lose what it holds.
        writable_ = false;
        lastError_ = "settings file " + path_ + " is damaged (" + problem + ") and could not be moved aside (" +
                     moveError + "); starting with fresh settings that are not saved this run";
        engine::Log::error(lastError_);
        return;
    }
    // Set before the save below, which replaces it if the fresh file cannot be written either.
    lastError_ =
        "settings file " + path_ + " is damaged (" + problem + "); kept as " + *kept + "; starting with fresh settings";
    engine::Log::error(lastError_);
    // A fresh file in its place, so the next start does not find the damage again.
    save();
}

void SettingsStore::save() {
    if (path_.empty()) return;
    if (!writable_) return;
    nlohmann::json doc = nlohmann::json::object();
    // This text came from a JSON dump in parse, so it reads back as the same kind of value; the
    // false only turns exceptions off.
    for (const auto& [key, json] : unread_) doc[key] = nlohmann::json::parse(json, nullptr, false);
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value))
            doc[key] = *i;
        else
            doc[key] = std::get<std::string>(value);
    }
    // The error code keeps a failure to create the directory from throwing out of a setter.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    const std::string text = doc.dump(2) + "\n";
    SaveQueue& queue = Locator::saves();
    queue.put(path_, std::vector<uint8_t>(text.begin(), text.end()));
    // The first write of a run, and any after a failure, is waited for, so a failure is seen.
    if (trusted_ && queue.problem(path_).empty()) return;
    queue.flush();
    const std::string problem = queue.problem(path_);
    trusted_ = problem.empty();
    // A failure with the same text as the last one is not logged again, so a lasting problem does
    // not add a line per change.
    if (!problem.empty() && lastError_ != "cannot save settings: " + problem) {
        lastError_ = "cannot save settings: " + problem;
        engine::Log::error(lastError_);
    }
}

// A key held in unread_ counts as absent here, although the file has it.
bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int SettingsStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // No conversion between types: a stored text "5" gives the fallback, not 5.
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : fallback;
}

void SettingsStore::setInt(std::string_view key, int value) {
    // The new value takes over from an odd one kept under this key, which is gone from the file
    // with the next write. Setting an equal value still queues a write.
    if (auto odd = unread_.find(key); odd != unread_.end()) unread_.erase(odd);
    values_.insert_or_assign(std::string(key), value);
    save();
}

// With a file behind the store the value must be valid UTF-8, because the dump in save throws on
// other bytes.
void SettingsStore::setString(std::string_view key, std::string value) {
    if (auto odd = unread_.find(key); odd != unread_.end()) unread_.erase(odd);
    values_.insert_or_assign(std::string(key), std::move(value));
    save();
}

void SettingsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    auto odd = unread_.find(key);
    // Deleting an absent key writes nothing. A key found only in unread_ is still removed from the
    // file, even though hasKey is false for it.
    if (it == values_.end() && odd == unread_.end()) return;
    if (it != values_.end()) values_.erase(it);
    if (odd != unread_.end()) unread_.erase(odd);
    save();
}

}  // namespace services
