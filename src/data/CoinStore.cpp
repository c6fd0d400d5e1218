#include "data/CoinStore.h"

const nrbf::Record<CoinStore>& recordFormat(const CoinStore&) {
    static const nrbf::Record<CoinStore> record("CoinStore", kGameLibrary, nrbf::field("coin", &CoinStore::coin));
    return record;
}
