// Used only inside src/material: the material listings that must be matched as patterns (a
// group's prefix or a listed name holds "*" or "?"), kept beside the exact index as the set is
// filled, so that finding the listings that match a texture costs a few lookups and the patterns
// that can match it, not a walk over every pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "material/hash_slots.h"

namespace pelmory::material_detail {

// Patterns, each under one or more ids, and which of them match a text. A pattern's literal
// bytes before its first wildcard (its head) or after its last one (its tail), the longer of
// the two and at most kKeyBytes of it, file it under a key: only a text that begins with that
// head or ends with that tail can match it, and a text looks up its own first and last one to
// kKeyBytes bytes. A pattern with neither (such as "*water*") is tried on every text, after
// its length and the bytes it needs have ruled out most. A pattern added again keeps one entry
// with both ids, so it is matched once. MatchingPatternListings.GivesTheListingsALiteralWalkGives
// (and the fuzz target for patterns) hold the lookup to a walk over every listing; the pattern
// benchmarks show what it buys.
class PatternList {
public:
    static constexpr std::size_t kKeyBytes = 8;

    void Add(std::string_view pattern, std::uint32_t id);
    // Appends the ids of every pattern that matches text, in no particular order.
    void Matching(std::string_view text, std::vector<std::uint32_t>& ids) const;
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::string pattern;
        std::uint64_t needs = 0;   // a bit for each literal byte, as ByteBits gives them
        std::uint32_t least = 0;   // the characters a match takes at least: all but the "*"s
        bool star = false;         // whether it holds a "*", so that longer texts may match
        std::vector<std::uint32_t> ids;
    };
    struct Key {
        std::uint64_t hash = 0;
        std::vector<std::uint32_t> entries;
    };
    void TryEntry(std::uint32_t entry, std::string_view text, std::uint64_t has,
                  std::vector<std::uint32_t>& ids) const;

    std::vector<Entry> entries_;
    HashSlots patternSlots_{16};  // entries by the hash of their whole pattern
    std::vector<Key> keys_;
    HashSlots keySlots_{16};
    std::vector<std::uint32_t> unkeyed_;  // entries without a head or a tail
    // Bit n - 1 set when some key is a head (a tail) of n bytes: a text looks up only those.
    std::uint32_t headSizes_ = 0;
    std::uint32_t tailSizes_ = 0;
};

// A bit for each byte value a text holds (several values share a bit).
std::uint64_t ByteBits(std::string_view text);

// The pattern listings of a set. Groups and names come as they are added to the set, each with
// the number the exact index gives its prefix text. A listing is a pattern listing when its
// group's prefix or its name holds a wildcard; such a listing is kept under its prefix, and a
// pattern prefix is kept once however many groups use it.
class PatternRules {
public:
    bool Empty() const { return listings_ == 0; }
    // The group's prefix as stored, and its number.
    void AddGroup(std::string_view prefix, std::uint32_t prefixNumber);
    bool IsPatternPrefix(std::uint32_t prefixNumber) const {
        return prefixNumber < patternPrefix_.size() && patternPrefix_[prefixNumber];
    }
    // A name record as stored (trimmed) and the number of its group's prefix; false when it is no
    // pattern listing.
    bool AddName(std::uint32_t record, std::uint32_t prefixNumber, bool patternPrefix, std::string_view name);
    // Appends the records of the pattern listings that match the directory part and the base
    // name, in table order; exactNumber is the number of the prefix text equal to the directory
    // part, or kNoItem.
    void Matching(std::string_view directory, std::string_view base, std::uint32_t exactNumber,
                  std::vector<std::uint32_t>& records) const;

private:
    std::vector<bool> patternPrefix_;     // by prefix number
    std::vector<std::uint32_t> listOf_;   // by prefix number: its entry in names_, or kNoItem
    PatternList prefixes_;                // the pattern prefixes, under their numbers
    std::vector<PatternList> names_;      // the pattern listings of a prefix, under their records
    std::size_t listings_ = 0;
};

}  // namespace pelmory::material_detail
