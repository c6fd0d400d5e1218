#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace services {

// The key-value settings store of integers and texts. Kept as a JSON object in one file; every
// change is handed to the save queue at once and written durably, so the file is always whole.
// Without a directory it lives in memory only.
class SettingsStore {
public:
    SettingsStore() = default;
    // Reads `directory`/settings.json. A key of another type than an integer or a text reads as
    // absent, with one error line, and is kept in the file. A damaged file is moved aside (the
    // error says where) and replaced by an empty store. A file that cannot be read at all (not a file, no permission)
    // is left as it is and the settings live in memory only.
    explicit SettingsStore(std::string directory);

    bool hasKey(std::string_view key) const;
    // The stored value, or the fallback when the key is absent or holds the other type.
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getString(std::string_view key, std::string fallback = "") const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string value);
    void deleteKey(std::string_view key);

    const std::string& path() const { return path_; }
    // The last read or write failure, empty when none.
    const std::string& lastError() const { return lastError_; }

    // $XDG_CONFIG_HOME/ringhop, else ~/.config/ringhop.
    static std::string defaultDirectory();

    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    // Keys whose values are neither a 32-bit integer nor a text, with each value's JSON.
    using Unread = std::vector<std::pair<std::string, std::string>>;
    // The settings a file's text holds: the 32-bit integers and texts of a JSON object; any other
    // value is left out (and listed in unread). Nothing, and why, for a text that is no JSON
    // object.
    static std::optional<Values> parse(std::string_view text, std::string& error, Unread* unread = nullptr);

private:
    void load();
    void save();

    Values values_;
    // Values of a type the game does not read: absent to the game, written back as they were
    // until the game sets the key itself.
    std::map<std::string, std::string, std::less<>> unread_;
    std::string path_;
    std::string lastError_;
    bool writable_ = true;
    bool trusted_ = false;  // the file took a write this run
};

}  // namespace services
