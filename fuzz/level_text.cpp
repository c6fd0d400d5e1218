// The level text: any text gives levels or the first bad field, with the caps on rings kept.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "levels/LevelText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LevelText parsed = parseLevelText(text, "fuzz");
    if (parsed.levels.size() != parsed.lines.size()) std::abort();
    for (const Level& level : parsed.levels) {
        if (level.count != static_cast<int>(level.angles.size()) || level.count > kMaxRingsPerLevel) std::abort();
    }
    if (parsed.error) static_cast<void>(parsed.error->describe());
    static_cast<void>(emptyLevelError(parsed, "fuzz"));
    return 0;
}
