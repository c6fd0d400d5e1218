#pragma once

#include "platform/core/Component.h"

// The coin wallet: every payout and purchase goes through it. The balance itself is the coin
// record of the registry; the wallet keeps the last value it saw.
class CoinManager : public engine::Component {
public:
    static int coin;
    static bool init;

    static void Init();
    static int GetCoin();
    // Changes the balance by count (negative to spend) and saves the coin record at once. The
    // balance stops at the ends of int's range rather than wrapping.
    static void AddCoin(int count);
    static void RemoveCoin(int count);

    static void ResetForTests();
};
