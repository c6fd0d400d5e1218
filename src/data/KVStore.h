#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/OrderedMap.h"
#include "platform/services/NrbfValue.h"
#include "store/ItemType.h"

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

// Owned store items ("/osi_test_v1.dat") and the active item per category ("/at_test_v1.dat").
nrbf::Document toNrbf(const KVStore<std::string, bool>& record);
bool fromNrbf(const nrbf::Value& root, KVStore<std::string, bool>& record, std::string& error);
nrbf::Document toNrbf(const KVStore<ItemType, std::string>& record);
bool fromNrbf(const nrbf::Value& root, KVStore<ItemType, std::string>& record, std::string& error);

// The stored forms written straight from the record, and read back when laid out that way; see
// writeRecordBytes and readRecordBytes of CoinStore.
void writeRecordBytes(const KVStore<std::string, bool>& record, std::vector<uint8_t>& out);
bool readRecordBytes(std::span<const uint8_t> bytes, KVStore<std::string, bool>& record);
void writeRecordBytes(const KVStore<ItemType, std::string>& record, std::vector<uint8_t>& out);
bool readRecordBytes(std::span<const uint8_t> bytes, KVStore<ItemType, std::string>& record);

// The class names BinaryFormatter gives the two instances.
const std::string& ownedItemsClassName();
const std::string& activeTypesClassName();
