#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// A hash map that iterates in insertion order, as a .NET Dictionary does while nothing is removed;
// the save writer relies on that order to write the same bytes for the same history.
template <class KEY, class VALUE>
class OrderedMap {
public:
    using key_type = KEY;
    using mapped_type = VALUE;
    using Entry = std::pair<KEY, VALUE>;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(const KEY& key) const { return index_.contains(key); }

    // The value for key, or null.
    VALUE* find(const KEY& key) {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const VALUE* find(const KEY& key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Adds the entry unless the key is present; says whether it did.
    bool insert(const KEY& key, const VALUE& value) {
        if (!index_.emplace(key, entries_.size()).second) return false;
        entries_.emplace_back(key, value);
        return true;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<KEY, size_t> index_;
};
