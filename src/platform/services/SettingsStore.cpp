#include "platform/services/SettingsStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace services {
namespace fs = std::filesystem;

namespace {

std::string stamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves a damaged file out of the way without overwriting an earlier backup.
std::string keepAside(const std::string& path) {
    std::string target = path + ".corrupt-" + stamp();
    for (int n = 1; fs::exists(target); ++n) target = path + ".corrupt-" + stamp() + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    return ec ? std::string() : target;
}

}  // namespace

SettingsStore::SettingsStore(std::string directory) : path_(std::move(directory) + "/settings.json") { load(); }

std::string SettingsStore::defaultDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/ringhop";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/ringhop";
}

void SettingsStore::load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // no settings yet
    std::stringstream text;
    text << in.rdbuf();
    std::string problem;
    try {
        const nlohmann::json doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) throw std::runtime_error("the top level is not an object");
        for (const auto& [key, value] : doc.items()) {
            if (value.is_number_integer() && value.get<long long>() >= INT32_MIN && value.get<long long>() <= INT32_MAX)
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
    values_.clear();
    in.close();
    const std::string kept = keepAside(path_);
    lastError_ = "settings file " + path_ + " is damaged (" + problem + "); " +
                 (kept.empty() ? "it could not be moved aside" : "kept as " + kept) + "; starting with fresh settings";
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
    fs::create_directories(fs::path(path_).parent_path(), ec);
    const std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        if (!out.flush()) {
            lastError_ = "cannot write settings file " + temp;
            engine::Log::error(lastError_);
            return;
        }
    }
    fs::rename(temp, path_, ec);
    if (ec) {
        lastError_ = "cannot replace settings file " + path_ + ": " + ec.message();
        engine::Log::error(lastError_);
        fs::remove(temp, ec);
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
