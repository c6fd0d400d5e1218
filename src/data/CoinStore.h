#pragma once

#include "data/RecordDeclaration.h"

// The coin balance record ("/ccs_test_v1.dat"). A new player starts with 50 coins.
struct CoinStore {
    int coin = 50;

    // Adds without saving; the owner saves through its record store.
    void Add(int count) { coin += count; }
};

const nrbf::Record<CoinStore>& recordFormat(const CoinStore&);
