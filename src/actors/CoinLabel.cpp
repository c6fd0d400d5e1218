/*
 * Writes the wallet's count into the label at start and on updates.
 */
#include "actors/CoinLabel.h"

#include "store/CoinManager.h"

void CoinLabel::onStart() { update(0.0f); }

void CoinLabel::update(float) {
    if (coinText) coinText->text = std::to_string(CoinManager::GetCoin());
}
