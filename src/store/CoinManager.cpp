#include "store/CoinManager.h"

#include "data/LocalDBManager.h"
#include "platform/core/Log.h"

int CoinManager::coin = 0;
bool CoinManager::init = false;

namespace {

int& balance() { return LocalDBManager::coinStore->store->coin; }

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

void CoinManager::AddCoin(int count) {
    if (!init) Init();
    balance() += count;
    LocalDBManager::coinStore->SaveData();
    coin = balance();
    engine::Log::info("coincount" + std::to_string(coin));
}

void CoinManager::RemoveCoin(int count) { AddCoin(-count); }

void CoinManager::ResetForTests() {
    coin = 0;
    init = false;
}
