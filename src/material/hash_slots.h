// Used only inside src/material: the one open-addressing table behind its indexes (material
// names by prefix and name, definition names, the textures of a map).
//
// The items live in a vector of their owner; a slot holds an item's position + 1, and 0 marks a
// free slot. A key's slot is the low bits of its hash, and a taken slot that holds another key
// sends the probe on to the next one (linear probing). The slots are kept at most half full, so
// a probe for a key that is not there ends soon, and grow fourfold, so a table that grows to a
// million items moves each of them about once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pelmory::material_detail {

inline constexpr std::uint32_t kNoItem = ~std::uint32_t{0};

class HashSlots {
public:
    // firstSlots: a power of two, the size when the first item comes.
    explicit HashSlots(std::size_t firstSlots) : firstSlots_(firstSlots) {}

    // The slot that holds the item with this hash that same(item) accepts, or the free slot
    // where such an item goes (then set it to the item's position + 1). Make room first.
    template <typename Same>
    std::uint32_t& Probe(std::uint64_t hash, Same same) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t& held = slots_[slot];
            if (held == 0 || same(held - 1)) return held;
        }
    }

    // The item with this hash that same(item) accepts, or kNoItem.
    template <typename Same>
    std::uint32_t Find(std::uint64_t hash, Same same) const {
        if (slots_.empty()) return kNoItem;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) return kNoItem;
            if (same(held - 1)) return held - 1;
        }
    }

    // Makes room for `items` taken slots in all; hashOf(item) gives the hash of each item held.
    template <typename HashOf>
    void MakeRoom(std::size_t items, HashOf hashOf) {
        if (2 * items <= slots_.size()) return;
        std::size_t size = slots_.empty() ? firstSlots_ : slots_.size() * 4;
        while (size < 2 * items) size *= 2;
        std::vector<std::uint32_t> slots(size, 0);
        const std::size_t mask = size - 1;
        for (const std::uint32_t held : slots_) {
            if (held == 0) continue;
            std::size_t slot = static_cast<std::size_t>(hashOf(held - 1)) & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = held;
        }
        slots_ = std::move(slots);
    }

    std::size_t SlotCount() const { return slots_.size(); }

private:
    std::size_t firstSlots_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace pelmory::material_detail
