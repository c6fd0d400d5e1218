#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace services {

// The key-value settings store of integers and texts. Kept as a JSON object in one file; every
// change is handed to the save queue at once and written durably, so the file is always whole.
// Without a directory it lives in memory only.
class SettingsStore {
public:
    SettingsStore() = default;
    // Reads `directory`/settings.json. A damaged file is moved aside (the error says where) and
    // replaced by an empty store. A file that cannot be read at all (not a file, no permission) is
    // left as it is and the settings live in memory only.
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
    // The settings a file's text holds: a JSON object of 32-bit integers and texts. Nothing, and
    // why, for any other text.
    static std::optional<Values> parse(std::string_view text, std::string& error);

private:
    void load();
    void save();

    Values values_;
    std::string path_;
    std::string lastError_;
    bool writable_ = true;
    bool trusted_ = false;  // the file took a write this run
};

}  // namespace services
