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

struct Table {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> hashes;
    HashSlots slots{4};

    HashSlots::Place Look(std::uint64_t key, std::uint64_t hash) const {
        return slots.Look(hash, [&](std::uint32_t item) { return keys[item] == key; });
    }
    // Adds the key unless it is there; gives its item.
    std::uint32_t Add(std::uint64_t key, std::uint64_t hash) {
        const HashSlots::Place place = Look(key, hash);
        if (place.item != kNoItem) return place.item;
        keys.push_back(key);
        hashes.push_back(hash);
        const auto item = static_cast<std::uint32_t>(keys.size() - 1);
        slots.Insert(place, hash, item, [&](std::uint32_t held) { return hashes[held]; });
        return item;
    }
};

TEST(HashSlots, FindsEveryItemAsTheSlotsGrow) {
    struct Row {
        const char* label;
        std::uint64_t (*hash)(std::uint64_t key);
    };
    const Row rows[] = {
        {"spread hashes", [](std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }},
        {"one hash for all", [](std::uint64_t) { return std::uint64_t{12345}; }},
        {"hashes in a run", [](std::uint64_t key) { return key / 3; }},
        {"low bits all zero", [](std::uint64_t key) { return key << 40; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Table table;
        for (std::uint64_t key = 0; key < 2000; ++key) {
            ASSERT_EQ(table.Add(key * 7, row.hash(key * 7)), key);
        }
        for (std::uint64_t key = 0; key < 2000; ++key) {
            ASSERT_EQ(table.Add(key * 7, row.hash(key * 7)), key) << "added again";
            ASSERT_EQ(table.Look(key * 7, row.hash(key * 7)).item, key);
            ASSERT_EQ(table.Look(key * 7 + 1, row.hash(key * 7 + 1)).item, kNoItem);
        }
    }
}

TEST(HashSlots, ReservedRoomKeepsEveryItem) {
    Table table;
    for (std::uint64_t key = 0; key < 10; ++key) table.Add(key, key);
    table.slots.Reserve(5000, [&](std::uint32_t held) { return table.hashes[held]; });
    for (std::uint64_t key = 0; key < 5000; ++key) table.Add(key, key);
    for (std::uint64_t key = 0; key < 5000; ++key) ASSERT_EQ(table.Look(key, key).item, key);
    EXPECT_EQ(HashSlots(4).Look(1, [](std::uint32_t) { return true; }).item, kNoItem);  // no slots yet
}

}  // namespace
}  // namespace pelmory
