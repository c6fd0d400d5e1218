#include "actors/CoinLabel.h"

#include "store/CoinManager.h"

void CoinLabel::update(float) {
    if (coinText) coinText->text = std::to_string(CoinManager::GetCoin());
}
