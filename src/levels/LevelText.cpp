#include "levels/LevelText.h"

#include "platform/files/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

constexpr std::size_t kQuoteLimit = 40;

bool isLevelSpace(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isLevelSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isLevelSpace(s.back())) s.remove_suffix(1);
    return s;
}

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\v':
            out += "\\v";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
        return;
    }
    out += static_cast<char>(c);
}

// Calls visit(piece, index) for every piece of text between separators, including empty ones and
// the one after a final separator. Stops early when visit returns false.
template <typename Visit>
void forEachPiece(std::string_view text, char separator, Visit visit) {
    std::size_t start = 0;
    for (int index = 0;; ++index) {
        const std::size_t end = text.find(separator, start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!visit(piece, index)) return;
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// The reader's reason without the path it names again ("PATH is a folder, not a file" -> "it is a
// folder, not a file"), as the message leads with the path already.
std::string unreadableReason(const std::string& problem, const std::string& path) {
    if (problem == path + " is a folder, not a file") return "it is a folder";
    if (problem.starts_with(path + " is ")) return "it" + problem.substr(path.size());
    const std::string prefix = "could not open " + path + ": ";
    if (problem.starts_with(prefix)) return problem.substr(prefix.size());
    return problem;
}

}  // namespace

std::string LevelTextError::describe() const {
    if (line <= 0) return file + ": " + message;
    if (field <= 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ":" + std::to_string(line) + ": field " + std::to_string(field) + ": '" + quoteLevelField(text) +
           "' " + message;
}

std::optional<int> parseLevelField(std::string_view field, bool* outOfRange) {
    if (outOfRange) *outOfRange = false;
    std::string_view s = trimmed(field);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (const char c : s) {
        if (!isDigit(c)) return std::nullopt;
    }
    // The form is right; now the value. Leading zeros may make the text long, so stop counting
    // once the value is past any 32-bit int rather than overflowing.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (const char c : s) {
        value = value * 10 + (c - '0');
        if (value > limit) break;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) {
        if (outOfRange) *outOfRange = true;
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string quoteLevelField(std::string_view field) {
    std::string out;
    const std::string_view shown = field.substr(0, kQuoteLimit);
    for (const char c : shown) appendEscaped(out, static_cast<unsigned char>(c));
    if (field.size() > kQuoteLimit) out += "...";
    return out;
}

LevelText parseLevelText(std::string_view text, std::string_view fileLabel) {
    LevelText result;
    forEachPiece(text, '\n', [&](std::string_view record, int recordIndex) {
        // An exactly empty record is no level and uses no key: this is what lets a text end with
        // a line feed, and what keeps blank lines harmless.
        if (record.empty()) return true;
        Level level;
        level.angles.reserve(std::min<std::size_t>(
            static_cast<std::size_t>(std::count(record.begin(), record.end(), ',')) + 1, kMaxRingsPerLevel + 1));
        // One walk over the record: a field of a few plain digits is read on the way, anything
        // else goes through the full field rules.
        std::size_t start = 0;
        int value = 0;
        bool plain = true;
        for (std::size_t i = 0, fieldIndex = 0; i <= record.size(); ++i) {
            const char c = i < record.size() ? record[i] : ',';
            if (c != ',') {
                // Up to nine plain digits always fit; anything else takes the full field rules.
                if (plain && isDigit(c) && i - start < 9)
                    value = value * 10 + (c - '0');
                else
                    plain = false;
                continue;
            }
            const std::string_view field = record.substr(start, i - start);
            if (!field.empty()) {
                if (plain) {
                    level.angles.push_back(value);
                } else {
                    bool outOfRange = false;
                    const std::optional<int> angle = parseLevelField(field, &outOfRange);
                    if (!angle) {
                        result.error =
                            LevelTextError{std::string(fileLabel), recordIndex + 1, static_cast<int>(fieldIndex) + 1,
                                           std::string(field), outOfRange ? "is out of range" : "is not an integer"};
                        break;
                    }
                    level.angles.push_back(*angle);
                }
            }
            start = i + 1;
            value = 0;
            plain = true;
            ++fieldIndex;
        }
        if (result.error) return false;
        if (level.angles.size() > static_cast<std::size_t>(kMaxRingsPerLevel)) {
            result.error = LevelTextError{std::string(fileLabel), recordIndex + 1, 0, "",
                                          "the level has " + std::to_string(level.angles.size()) +
                                              " rings; a level may have at most " + std::to_string(kMaxRingsPerLevel)};
            return false;
        }
        level.count = static_cast<int>(level.angles.size());
        result.levels.push_back(std::move(level));
        result.lines.push_back(recordIndex + 1);
        return true;
    });
    return result;
}

LevelText readLevelFile(const std::filesystem::path& path, std::string* textOut) {
    const std::string label = path.string();
    std::vector<uint8_t> bytes;
    std::string problem;
    LevelText failed;
    switch (safefile::readWhole(label, bytes, problem, kMaxLevelFileBytes)) {
        case safefile::ReadStatus::Read:
            break;
        case safefile::ReadStatus::Missing:
            failed.error = LevelTextError{label, 0, 0, "", "cannot read the level text: No such file or directory"};
            return failed;
        case safefile::ReadStatus::Failed:
            failed.error = LevelTextError{label, 0, 0, "",
                                          "the level text is larger than the " + std::to_string(kMaxLevelFileBytes) +
                                              " bytes a level file may be"};
            return failed;
        case safefile::ReadStatus::Unreadable:
            failed.error =
                LevelTextError{label, 0, 0, "", "cannot read the level text: " + unreadableReason(problem, label)};
            return failed;
    }
    // Loading as text drops the byte order mark an editor may have put in front.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (body.substr(0, bom.size()) == bom) body.remove_prefix(bom.size());
    LevelText result = parseLevelText(body, label);
    if (textOut) *textOut = body;
    return result;
}

std::optional<std::string> levelCountError(const LevelText& text, std::string_view fileLabel, int minimum) {
    const std::size_t have = text.levels.size();
    if (minimum <= 0 || have >= static_cast<std::size_t>(minimum)) return std::nullopt;
    std::ostringstream out;
    out << fileLabel << ": holds " << have << (have == 1 ? " level" : " levels") << "; the game needs at least "
        << minimum;
    return out.str();
}

std::optional<std::string> emptyLevelError(const LevelText& text, std::string_view fileLabel) {
    for (std::size_t key = 0; key < text.levels.size(); ++key) {
        if (text.levels[key].count > 0) continue;
        std::ostringstream out;
        out << fileLabel << ":" << text.lines[key] << ": the level under key " << key << " has no rings";
        return out.str();
    }
    return std::nullopt;
}
