// Used only inside src/material: the one open-addressing table behind its indexes (material
// names by prefix and name, definition names, the textures of a map).
//
// The items live in a vector of their owner; a slot holds an item's position + 1, and 0 marks a
// free slot. A key's slot is the low bits of its hash, and a taken slot that holds another key
// sends the probe on to the next one (linear probing). The slots are kept at most half full, so
// a probe for a key that is not there ends soon, and grow twofold, so they are at least a
// quarter full once they have grown (they cost 8 to 16 bytes an item, with marks 10 to 20) and a
// table that grows to a million items moves each of them about twice in all.
//
// A marked table (MarkedHashSlots) keeps a mark byte beside every slot: 0 for a free slot, else
// seven bits of its item's hash and a top bit. A probe goes over the marks and asks its owner
// about an item only when the marks agree, so nearly every item of another key is passed over
// without being read: in a table larger than the cache, reading it would cost a miss. The marks
// of 64 slots share a cache line, so a probe for a key that is not there usually reads one line
// of them. A table that stays in the cache (HashSlots) is faster without them.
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

// Asks for the bytes at the address to be brought into the cache; a hint that changes nothing
// else, and nothing at all where the compiler has no way to say it.
inline void PrefetchAddress(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

template <bool Marked>
class BasicHashSlots {
public:
    // firstSlots: a power of two, the size when the first item comes.
    explicit BasicHashSlots(std::size_t firstSlots) : firstSlots_(firstSlots) {}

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
        if constexpr (Marked) {
            const std::uint8_t mark = MarkOf(hash);
            for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
                const std::uint8_t held = marks_[slot];
                if (held == 0) return {kNoItem, slot};
                if (held == mark && same(slots_[slot] - 1)) return {slots_[slot] - 1, slot};
            }
        } else {
            for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
                const std::uint32_t held = slots_[slot];
                if (held == 0) return {kNoItem, slot};
                if (same(held - 1)) return {held - 1, slot};
            }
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
        Fill(slot, item, hash);
    }

    // Puts another item in the slot where Look found one, for the same key.
    void Replace(const Place& place, std::uint32_t item) { slots_[place.slot] = item + 1; }

    std::size_t Count() const { return count_; }

    // Whether that many more items fit without the slots growing.
    bool HasRoom(std::size_t moreItems) const { return 2 * (count_ + moreItems) <= slots_.size(); }

    // Empties the slots and sizes them for that many items (as growing to them would), then
    // calls eachItem(put) to have the owner give back every item it holds, each once, with
    // put(item, hash). The old slots are released first, so the two never take memory at once.
    // Each item is placed a few puts after its slot was asked for, in the order given.
    template <typename EachItem>
    void Rebuild(std::size_t items, EachItem eachItem) {
        std::size_t size = slots_.empty() ? firstSlots_ : slots_.size();
        while (size < 2 * items) size *= 2;
        Empty(size);
        constexpr std::size_t kAhead = 16;
        std::uint32_t waiting[kAhead];
        std::uint64_t hashes[kAhead];
        std::size_t given = 0;
        const auto place = [&](std::size_t at) { Fill(FreeSlot(hashes[at]), waiting[at], hashes[at]); };
        eachItem([&](std::uint32_t item, std::uint64_t hash) {
            const std::size_t at = given % kAhead;
            if (given >= kAhead) place(at);
            Prefetch(hash);
            waiting[at] = item;
            hashes[at] = hash;
            ++given;
        });
        for (std::size_t n = given > kAhead ? given - kAhead : 0; n < given; ++n) place(n % kAhead);
    }

    // Adds the item at the free slot that Look found for its key, with no item added since, when
    // HasRoom(1) holds.
    void Put(const Place& place, std::uint32_t item, std::uint64_t hash) { Fill(place.slot, item, hash); }

    // Asks for the mark and the slot where a probe for this hash starts to be brought into the
    // cache, so that a probe made soon after finds them there: a batch of keys is hashed and
    // their slots asked for before the first is probed, and the cache misses overlap instead of
    // coming one by one.
    void Prefetch(std::uint64_t hash) const {
        if (slots_.size() < kPrefetchedSlots) return;  // fewer stay in a core's own cache
        const std::size_t slot = static_cast<std::size_t>(hash) & (slots_.size() - 1);
        if constexpr (Marked) PrefetchAddress(marks_.data() + slot);
        PrefetchAddress(slots_.data() + slot);
    }

private:
    static constexpr std::size_t kPrefetchedSlots = std::size_t{1} << 17;  // 512 KiB and more

    // Bits 24 to 30 and a top bit that keeps it from 0: owners that keep a hash beside their
    // items keep its low 32 bits, and a table needs 2^24 slots before its slot numbers use any
    // of them. One item of another key in 128 gets past the marks.
    static std::uint8_t MarkOf(std::uint64_t hash) { return static_cast<std::uint8_t>(hash >> 24 | 0x80); }

    void Fill(std::size_t slot, std::uint32_t item, std::uint64_t hash) {
        slots_[slot] = item + 1;
        if constexpr (Marked) marks_[slot] = MarkOf(hash);
        ++count_;
    }

    // Releases the slots, then makes that many free ones.
    void Empty(std::size_t size) {
        slots_ = std::vector<std::uint32_t>();
        marks_ = std::vector<std::uint8_t>();
        slots_ = std::vector<std::uint32_t>(size);
        if constexpr (Marked) marks_ = std::vector<std::uint8_t>(size);
        count_ = 0;
    }

    std::size_t FreeSlot(std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        if constexpr (Marked) {
            while (marks_[slot] != 0) slot = (slot + 1) & mask;
        } else {
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
        }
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
                Fill(FreeSlot(hash), item - 1, hash);
            }
        }
    }

    std::size_t firstSlots_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint8_t> marks_;  // when marked, beside each slot: 0 if free, else its item's mark
};

using HashSlots = BasicHashSlots<false>;
using MarkedHashSlots = BasicHashSlots<true>;

}  // namespace pelmory::material_detail
