#include "levels/VSModeStat.h"

#include <cstdint>
#include <string>

#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"

int winPercentage(int wins, int losses) {
    // Summed wide so that a hand-edited tally cannot overflow; for every real tally the float is
    // the same as of the int sum.
    const std::int64_t runs = static_cast<std::int64_t>(wins) + losses;
    // No runs yet: 0 / 0 in floats is NaN, and converting NaN to int is undefined.
    if (runs == 0) return 0;
    const float p = static_cast<float>(wins) / static_cast<float>(runs) * 100.0f;
    // Only a damaged tally (negative counts) lands outside int's range.
    if (!(p >= -2147483648.0f && p < 2147483648.0f)) return 0;
    return static_cast<int>(p);
}

void VSModeStat::Show() {
    const VSStat& tally = *LocalDBManager::vsStat->store;
    if (win) win->text = std::to_string(tally.vswin);
    if (lost) lost->text = std::to_string(tally.vslost);
    if (perc) perc->text = "%" + std::to_string(winPercentage(tally.vswin, tally.vslost));
}
