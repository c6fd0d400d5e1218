#include "platform/services/SettingsStore.h"

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/SafeFile.h"

namespace services {


SettingsStore::SettingsStore(std::string directory) : path_(std::move(directory) + "/settings.json") { load(); }

std::string SettingsStore::defaultDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/ringhop";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/ringhop";
}

void SettingsStore::load() {
    std::vector<uint8_t> bytes;
    std::string problem;
    switch (safefile::readWhole(path_, bytes, problem)) {
        case safefile::ReadStatus::Missing: return;  // no settings yet
        case safefile::ReadStatus::Failed: break;
        case safefile::ReadStatus::Read:
            try {
                const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end());
                if (!doc.is_object()) throw std::runtime_error("the top level is not an object");
                for (const auto& [key, value] : doc.items()) {
                    if (value.is_number_integer() && value.get<long long>() >= INT32_MIN &&
                        value.get<long long>() <= INT32_MAX)
                        values_.insert_or_assign(key, value.get<int>());
                    else if (value.is_string())
                        values_.insert_or_assign(key, value.get<std::string>());
                    else
                        throw std::runtime_error("key '" + key + "' holds neither an integer nor a text");
                }
                return;
            } catch (const std::exception& e) {
                problem = e.what();
            }
            break;
    }
    values_.clear();
    std::string copyError;
    const std::optional<std::string> kept = safefile::keepDamagedCopy(path_, copyError);
    lastError_ = "settings file " + path_ + " is damaged (" + problem + "); " +
                 (kept ? "kept as " + *kept : "it could not be copied aside (" + copyError + ")") +
                 "; starting with fresh settings";
    engine::Log::error(lastError_);
}

void SettingsStore::save() {
    if (path_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value))
            doc[key] = *i;
        else
            doc[key] = std::get<std::string>(value);
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    const std::string text = doc.dump(2) + "\n";
    std::string error;
    if (!safefile::replace(path_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error)) {
        lastError_ = "cannot save settings: " + error;
        engine::Log::error(lastError_);
    }
}

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int SettingsStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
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
    values_.insert_or_assign(std::string(key), value);
    save();
}

void SettingsStore::setString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
    save();
}

void SettingsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

}  // namespace services
