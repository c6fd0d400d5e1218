#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/Level.h"

// What went wrong while reading a level text, precise enough to fix the file by hand.
struct LevelTextError {
    std::string file;     // the label the text was read under, usually its path
    int line = 0;         // 1-based; 0 when the fault is with the file as a whole
    int field = 0;        // 1-based, counting every comma-separated field, empty ones too; 0 for the line
    std::string text;     // the field exactly as written
    std::string message;  // "is not an integer", "is out of range", or the file-wide reason

    // "FILE:LINE: field K: 'TEXT' is not an integer", "FILE:LINE: MESSAGE" for a fault of a whole
    // line, or "FILE: MESSAGE" for a file-wide fault.
    std::string describe() const;
};

// A parsed level text: levels[key] is the level under that key.
struct LevelText {
    std::vector<Level> levels;
    std::vector<int> lines;  // the 1-based line each level came from, parallel to levels
    std::optional<LevelTextError> error;

    bool ok() const { return !error.has_value(); }
};

// Splits at line feeds only, skips exactly-empty records without using a key, splits records at
// commas, skips exactly-empty fields and parses the rest as decimal 32-bit integers. The first
// field that fails stops the parse; levels then holds the levels before it.
LevelText parseLevelText(std::string_view text, std::string_view fileLabel);

// Loads a file as text (dropping a UTF-8 byte order mark) and parses it, labelled by its path.
// With text given, that also receives the text as parsed.
LevelText readLevelFile(const std::filesystem::path& path, std::string* text = nullptr);

// Parses one field by the level text's rules: optional white space (U+0009 to U+000D, U+0020)
// around one optional sign and the digits. Empty on failure; outOfRange tells the two faults apart.
std::optional<int> parseLevelField(std::string_view field, bool* outOfRange = nullptr);

// The field text as it appears in messages: control characters escaped (CR as \r), long text cut.
std::string quoteLevelField(std::string_view field);

// "FILE: holds 80 levels; the game needs at least 95" when there are fewer than minimum.
std::optional<std::string> levelCountError(const LevelText& text, std::string_view fileLabel, int minimum);

// "FILE:LINE: the level under key K has no rings" for the first level without angles: the tower of such a
// level would have no top ring, so the game must not play it.
std::optional<std::string> emptyLevelError(const LevelText& text, std::string_view fileLabel);

// A level file is read whole; the shipped one is some kilobytes. A file larger than this, or a
// level of more rings, is refused with a message rather than filling the memory.
inline constexpr std::size_t kMaxLevelFileBytes = 8u << 20;
inline constexpr int kMaxRingsPerLevel = 10000;

// VS play draws levels 10 to 94, so a shipped text needs at least this many.
inline constexpr int kLevelsTheGameNeeds = 95;
