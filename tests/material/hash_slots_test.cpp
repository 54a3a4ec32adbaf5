// The open-addressing table behind the material indexes: every item stays found as the slots
// grow, whatever its hash shares with others.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "material/hash_slots.h"

namespace pelmory {
namespace {

using material_detail::HashSlots;
using material_detail::kNoItem;

// Grows its slots as Insert does, or (rebuilding) by giving its items back in its own order.
struct Table {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> hashes;
    HashSlots slots{4};
    bool rebuilding = false;

    HashSlots::Place Look(std::uint64_t key, std::uint64_t hash) const {
        return slots.Look(hash, [&](std::uint32_t item) { return keys[item] == key; });
    }
    void Rebuild(std::size_t items) {
        slots.Rebuild(items, [&](auto put) {
            for (std::uint32_t item = 0; item < keys.size(); ++item) put(item, hashes[item]);
        });
    }
    // Adds the key unless it is there; gives its item.
    std::uint32_t Add(std::uint64_t key, std::uint64_t hash) {
        if (rebuilding && !slots.HasRoom(1)) Rebuild(slots.Count() + 1);
        const HashSlots::Place place = Look(key, hash);
        if (place.item != kNoItem) return place.item;
        keys.push_back(key);
        hashes.push_back(hash);
        const auto item = static_cast<std::uint32_t>(keys.size() - 1);
        if (rebuilding) {
            slots.Put(place, item);
        } else {
            slots.Insert(place, hash, item, [&](std::uint32_t held) { return hashes[held]; });
        }
        return item;
    }
};

// Every key added is found as the item it was added as, and no other key is found, whatever
// the hashes share: the plain rule of a table, also for a table that grows to 70,000 keys.
TEST(HashSlots, FindsEveryItemAsTheSlotsGrow) {
    struct Row {
        const char* label;
        std::uint64_t keys;
        std::uint64_t (*hash)(std::uint64_t key);
    };
    const Row rows[] = {
        {"spread hashes", 2000, [](std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }},
        {"one hash for all", 2000, [](std::uint64_t) { return std::uint64_t{12345}; }},
        {"hashes in a run", 2000, [](std::uint64_t key) { return key / 3; }},
        {"low bits all zero", 2000, [](std::uint64_t key) { return key << 40; }},
        {"many keys", 70000, [](std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }},
    };
    for (const Row& row : rows) {
        for (const bool rebuilding : {false, true}) {
            SCOPED_TRACE(row.label);
            SCOPED_TRACE(rebuilding ? "rebuilt from the items" : "grown from the slots");
            Table table;
            table.rebuilding = rebuilding;
            for (std::uint64_t key = 0; key < row.keys; ++key) {
                ASSERT_EQ(table.Add(key * 7, row.hash(key * 7)), key);
            }
            for (std::uint64_t key = 0; key < row.keys; ++key) {
                ASSERT_EQ(table.Add(key * 7, row.hash(key * 7)), key) << "added again";
                ASSERT_EQ(table.Look(key * 7, row.hash(key * 7)).item, key);
                ASSERT_EQ(table.Look(key * 7 + 1, row.hash(key * 7 + 1)).item, kNoItem);
            }
        }
    }
}

TEST(HashSlots, FindsNothingBeforeTheFirstItem) {
    EXPECT_EQ(HashSlots(4).Look(1, [](std::uint32_t) { return true; }).item, kNoItem);  // no slots yet
}

TEST(HashSlots, RebuildKeepsTheItemsGivenAndDropsTheRest) {
    Table table;
    table.rebuilding = true;
    for (std::uint64_t key = 0; key < 100; ++key) table.Add(key, key * 0x9E3779B97F4A7C15u);
    // Given back: the even items only. Sized for 1000, so the next 900 keys need no rebuild.
    table.slots.Rebuild(1000, [&](auto put) {
        for (std::uint32_t item = 0; item < 100; item += 2) put(item, table.hashes[item]);
    });
    EXPECT_EQ(table.slots.Count(), 50u);
    EXPECT_TRUE(table.slots.HasRoom(950));
    EXPECT_FALSE(table.slots.HasRoom(2000));
    for (std::uint64_t key = 0; key < 100; ++key) {
        EXPECT_EQ(table.Look(key, table.hashes[key]).item, key % 2 == 0 ? key : kNoItem) << key;
    }
}

}  // namespace
}  // namespace pelmory
