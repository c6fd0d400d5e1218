#include "store/CoinManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/CoinStore.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "platform/core/Log.h"

int CoinManager::coin = 0;
bool CoinManager::init = false;

namespace {

int& balance() { return LocalDBManager::coinStore->store->coin; }

// The balance moved by delta, held at the ends of int's range: payouts and prices never come
// near them, but a hand-edited save can, and overflowing an int is undefined.
int moved(int from, std::int64_t delta) {
    const std::int64_t to = static_cast<std::int64_t>(from) + delta;
    constexpr std::int64_t lowest = std::numeric_limits<int>::min();
    constexpr std::int64_t highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(to, lowest, highest));
}

void change(std::int64_t delta) {
    if (!CoinManager::init) CoinManager::Init();
    balance() = moved(balance(), delta);
    // A file that cannot be saved to is reported by its store, once; play goes on with the balance
    // held in memory.
    LocalDBManager::coinStore->SaveData();
    CoinManager::coin = balance();
    engine::Log::info("coincount" + std::to_string(CoinManager::coin));
}

}  // namespace

void CoinManager::Init() {
    if (init) return;
    coin = balance();
    init = true;
}

int CoinManager::GetCoin() {
    if (!init) Init();
    coin = balance();
    return coin;
}

void CoinManager::AddCoin(int count) { change(count); }

void CoinManager::RemoveCoin(int count) { change(-static_cast<std::int64_t>(count)); }

void CoinManager::ResetForTests() {
    coin = 0;
    init = false;
}
