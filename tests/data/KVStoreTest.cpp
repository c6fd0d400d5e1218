/*
 * Checks the key-value store that backs the save records: Update inserts or replaces, Add only
 * inserts, Get throws on a missing key, and the entries keep the order in which they first came.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"

TEST(KVStore, UpdateInsertsOrReplacesAndKeepsOneEntryPerKey) {
    KVStore<std::string, bool> owned;
    EXPECT_FALSE(owned.IsExists("basicBall"));
    EXPECT_THROW(owned.Get("basicBall"), std::out_of_range);

    owned.Update("basicBall", false);
    EXPECT_TRUE(owned.IsExists("basicBall"));
    EXPECT_FALSE(owned.Get("basicBall"));
    owned.Update("basicBall", true);
    EXPECT_TRUE(owned.Get("basicBall"));
    // The second Update replaced the value in place; a second entry for the key would make this 2.
    EXPECT_EQ(owned.dict.size(), 1u);
    EXPECT_FALSE(owned.IsExists("BasicBall"));  // keys compare case-sensitively
}

TEST(KVStore, AddRefusesAPresentKeyAndChangesNothing) {
    KVStore<ItemType, std::string> active;
    active.Add(ItemType::BallSkin, "basicBall");
    EXPECT_THROW(active.Add(ItemType::BallSkin, "goldBall"), std::invalid_argument);
    // The refusal comes before any change, so the first value stays.
    EXPECT_EQ(active.Get(ItemType::BallSkin), "basicBall");
    EXPECT_EQ(active.dict.size(), 1u);
    EXPECT_FALSE(active.IsExists(ItemType::TrailSkin));
}

TEST(KVStore, IteratesInInsertionOrder) {
    KVStore<std::string, bool> owned;
    // These names are not in alphabetical order, so a sorted container would fail the comparison.
    for (const char* name : {"goldBall", "basicBall", "tennisBall", "blackBall"}) owned.Update(name, true);
    owned.Update("goldBall", false);  // replacing keeps the place
    std::vector<std::string> keys;
    for (const auto& [k, v] : owned.dict) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"goldBall", "basicBall", "tennisBall", "blackBall"}));
}
