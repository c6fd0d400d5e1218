#pragma once

// The codec's own: a key to value table for ids, libraries and strings. A save record's stream
// holds a handful of each, so the first few live in place, unset until used, and are searched in
// order; past them a hash map keeps long streams linear.

#include <cstddef>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace nrbf {

template <class K, class V, size_t Inline = 8>
class SmallTable {
    static_assert(std::is_trivially_destructible_v<K> && std::is_trivially_destructible_v<V>);

public:
    SmallTable() = default;
    SmallTable(const SmallTable&) = delete;
    SmallTable& operator=(const SmallTable&) = delete;

    const V* find(const K& key) const {
        if (!big_.empty()) {
            const auto it = big_.find(key);
            return it == big_.end() ? nullptr : &it->second;
        }
        for (size_t i = 0; i < count_; ++i) {
            if (slot(i).key == key) return &slot(i).value;
        }
        return nullptr;
    }

    // Adds the entry unless the key is present; says whether it did.
    bool insert(const K& key, const V& value) {
        if (find(key) != nullptr) return false;
        if (big_.empty() && count_ < Inline) {
            new (&storage_[count_ * sizeof(Slot)]) Slot{key, value};
            ++count_;
            return true;
        }
        if (big_.empty()) {
            for (size_t i = 0; i < count_; ++i) big_.emplace(slot(i).key, slot(i).value);
        }
        big_.emplace(key, value);
        return true;
    }

private:
    struct Slot {
        K key;
        V value;
    };
    const Slot& slot(size_t i) const {
        return *std::launder(reinterpret_cast<const Slot*>(&storage_[i * sizeof(Slot)]));
    }

    alignas(Slot) std::byte storage_[Inline * sizeof(Slot)];
    size_t count_ = 0;
    std::unordered_map<K, V> big_;
};

// A list whose first few items live in place.
template <class T, size_t Inline = 8>
class SmallList {
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

public:
    SmallList() = default;
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;

    size_t size() const { return count_ < Inline ? count_ : Inline + more_.size(); }
    void push_back(const T& item) {
        if (count_ < Inline) {
            new (&storage_[count_ * sizeof(T)]) T(item);
        } else {
            more_.push_back(item);
        }
        ++count_;
    }
    const T& operator[](size_t i) const {
        if (i < Inline) return *std::launder(reinterpret_cast<const T*>(&storage_[i * sizeof(T)]));
        return more_[i - Inline];
    }

private:
    alignas(T) std::byte storage_[Inline * sizeof(T)];
    size_t count_ = 0;
    std::vector<T> more_;
};

}  // namespace nrbf
