// Used only inside src/material: the one open-addressing table behind its indexes (material
// prefixes and names, the pattern lists, the textures of a map).
//
// The items live in a vector of their owner; a slot holds an item's position + 1, and 0 marks a
// free slot. A key's slot is the low bits of its hash, and a taken slot that holds another key
// sends the probe on to the next one (linear probing). The slots are kept at most half full, so
// a probe for a key that is not there ends soon, and grow twofold, so they are at least a
// quarter full once they have grown (they cost 8 to 16 bytes an item) and a table that grows to
// a million items moves each of them about twice in all.
//
// Insert grows the slots by moving what the old ones hold, asking the owner for each item's
// hash. An owner that can list its items in its own order instead (cheaper when their hashes
// are not kept, since the items are then read in order rather than as the slots scatter them)
// grows them with Rebuild and adds with Put.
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

    // Where a probe for a key ended: the item that holds it, or kNoItem and the free slot where
    // it goes.
    struct Place {
        std::uint32_t item = kNoItem;
        std::size_t slot = 0;
    };

    // The item with this hash that same(item) accepts.
    template <typename Same>
    Place Look(std::uint64_t hash, Same same) const {
        if (slots_.empty()) return {};
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) return {kNoItem, slot};
            if (same(held - 1)) return {held - 1, slot};
        }
    }

    // Adds the item at the free slot that Look found for its key, with no item added since;
    // hashOf(item) gives the hash of each item held, should the slots grow first.
    template <typename HashOf>
    void Insert(const Place& place, std::uint64_t hash, std::uint32_t item, HashOf hashOf) {
        std::size_t slot = place.slot;
        if (2 * (count_ + 1) > slots_.size()) {
            Grow(count_ + 1, hashOf);
            slot = FreeSlot(hash);
        }
        Fill(slot, item);
    }

    // Puts another item in the slot where Look found one, for the same key.
    void Replace(const Place& place, std::uint32_t item) { slots_[place.slot] = item + 1; }

    std::size_t Count() const { return count_; }

    // Whether that many more items fit without the slots growing.
    bool HasRoom(std::size_t moreItems) const { return 2 * (count_ + moreItems) <= slots_.size(); }

    // Empties the slots and sizes them for that many items (as growing to them would), then
    // calls eachItem(put) to have the owner give back every item it holds, each once, with
    // put(item, hash). The old slots are released first, so the two never take memory at once.
    template <typename EachItem>
    void Rebuild(std::size_t items, EachItem eachItem) {
        std::size_t size = slots_.empty() ? firstSlots_ : slots_.size();
        while (size < 2 * items) size *= 2;
        Empty(size);
        eachItem([&](std::uint32_t item, std::uint64_t hash) { Fill(FreeSlot(hash), item); });
    }

    // Adds the item at the free slot that Look found for its key, with no item added since, when
    // HasRoom(1) holds.
    void Put(const Place& place, std::uint32_t item) { Fill(place.slot, item); }

private:
    void Fill(std::size_t slot, std::uint32_t item) {
        slots_[slot] = item + 1;
        ++count_;
    }

    // Releases the slots, then makes that many free ones.
    void Empty(std::size_t size) {
        slots_ = std::vector<std::uint32_t>();
        slots_ = std::vector<std::uint32_t>(size);
        count_ = 0;
    }

    std::size_t FreeSlot(std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        return slot;
    }

    template <typename HashOf>
    void Grow(std::size_t items, HashOf hashOf) {
        std::size_t size = slots_.empty() ? firstSlots_ : slots_.size() * 2;
        while (size < 2 * items) size *= 2;
        std::vector<std::uint32_t> held;
        std::swap(held, slots_);
        Empty(size);
        for (const std::uint32_t item : held) {
            if (item != 0) {
                const std::uint64_t hash = hashOf(item - 1);
                Fill(FreeSlot(hash), item - 1);
            }
        }
    }

    std::size_t firstSlots_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> slots_;
};

}  // namespace pelmory::material_detail
