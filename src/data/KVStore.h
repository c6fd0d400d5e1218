#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/OrderedMap.h"
#include "data/RecordFormat.h"

// A save record wrapping one map. Entries are never removed.
template <class KEY, class VALUE>
struct KVStore {
    OrderedMap<KEY, VALUE> dict;

    // Inserts a new entry; a present key throws std::invalid_argument and changes nothing.
    void Add(const KEY& key, const VALUE& data) {
        if (!dict.insert(key, data)) throw std::invalid_argument("KVStore.Add: the key is already present");
    }

    // Replaces the value of a present key, or inserts the entry.
    void Update(const KEY& key, const VALUE& data) {
        if (VALUE* present = dict.find(key)) {
            *present = data;
        } else {
            dict.insert(key, data);
        }
    }

    // The value for key; a missing key throws std::out_of_range.
    VALUE Get(const KEY& key) const {
        const VALUE* present = dict.find(key);
        if (present == nullptr) throw std::out_of_range("KVStore.Get: the key is not present");
        return *present;
    }

    bool IsExists(const KEY& key) const { return dict.contains(key); }
};

// KVStore`2[[KEY],[VALUE]] with its one member dict. The two instances the game stores: owned
// store items ("/osi_test_v1.dat") and the active item per category ("/at_test_v1.dat").
template <class KEY, class VALUE>
const nrbf::Record<KVStore<KEY, VALUE>>& recordFormat(const KVStore<KEY, VALUE>&) {
    static const std::string className =
        nrbf::genericName("KVStore", {nrbf::Codec<KEY>::qualifiedName(), nrbf::Codec<VALUE>::qualifiedName()});
    static const nrbf::Record<KVStore<KEY, VALUE>> record(className, kGameLibrary,
                                                          nrbf::field("dict", &KVStore<KEY, VALUE>::dict));
    return record;
}
