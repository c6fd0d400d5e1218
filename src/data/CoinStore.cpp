/*
 * Describes how the balance is stored; the record is built once, on first call.
 */
#include "data/CoinStore.h"

#include "data/RecordFormat.h"

const nrbf::Record<CoinStore>& recordFormat(const CoinStore&) {
    static const nrbf::Record<CoinStore> record("CoinStore", kGameLibrary, nrbf::field("coin", &CoinStore::coin));
    return record;
}
