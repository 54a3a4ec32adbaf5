// Used only inside src/material: the material listings that are matched as patterns (a group's
// prefix or a listed name holds "*" or "?"), kept beside the exact index as the set is filled.
//
// A listing is one pattern over the whole texture: its prefix and its name joined. The prefix
// matches the directory part and the name the base name exactly when the joined pattern matches
// the texture, since neither wildcard stands for a "/" and a name holds none: the joined
// pattern's last "/" then meets the texture's. A directory part is empty or ends in "/", so what
// follows the prefix's last "/" (or the whole prefix, when it has none) can only stand for
// nothing: "*"s are left out of the joined pattern, and any other byte there, like a "/" in a
// name, matches no texture at all, so such a listing is counted but not kept.
//
// Finding the listings that match a texture must not cost a try of every pattern. Each pattern
// is filed under one run of its literal bytes (a key, at most kKeyBytes of one of the runs
// between its wildcards): only a texture that holds that run can match it. A texture looks up
// each of its own runs of the lengths that keys have, and tries the patterns filed under the
// keys it finds. Of the runs a pattern could be filed under, the one the fewest patterns share
// is taken, once all are known (the keys are worked out again on the first lookup after a
// listing is added), so that patterns that share most of their literal bytes, such as names of
// one family with a common head and tail, are still filed apart. Patterns without a literal
// byte are at most two for each count of "?": "?" that many times, and the same with a "*"
// (a run of wildcards with a "*" in it takes any number of characters from its count of "?"
// on, wherever its "?" stand), and a texture tries only those of counts up to its length.
//
// What a texture costs is then its runs, the patterns whose key it holds and those without
// literal bytes: patterns whose only literal bytes are common to most textures are tried on
// most of them (bench/'s hostile pattern row shows how far that goes).
// MatchingPatternListings.GivesTheListingsALiteralWalkGives and the patterns fuzz target hold
// the lookup to a walk over every listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "material/hash_slots.h"

namespace pelmory::material_detail {

// Where a run of literal bytes stands in every text that matches its pattern. Before the first
// "*" a byte is at the same place from the start as in the pattern, after the last "*" at the
// same place from the end (every "?" takes one character); between two "*"s it may be anywhere.
enum class Anchor : std::uint8_t { Start, End, Anywhere };

// Where the keys of one kind are found in a text: their anchor, place and length.
struct KeyShape {
    Anchor anchor = Anchor::Anywhere;
    std::uint16_t offset = 0;  // from the start, or from the end
    std::uint8_t size = 0;
    bool operator==(const KeyShape&) const = default;
};

class PatternListings {
public:
    static constexpr std::size_t kKeyBytes = 8;
    static constexpr std::size_t kProbes = 8;

    // A listing whose group's prefix or name holds a wildcard: its name record, the prefix and
    // the name as stored (the name trimmed).
    void Add(std::uint32_t record, std::string_view prefix, std::string_view name);
    bool Empty() const { return listings_ == 0; }
    // Appends the records of the listings that match the texture (trimmed), in table order.
    void Matching(std::string_view texture, std::vector<std::uint32_t>& records) const;

private:
    struct Probe {
        bool fromEnd = false;
        std::uint8_t offset = 0;  // from the start, or from the end (1 for the last byte)
        char byte = 0;
    };
    struct Entry {
        std::string pattern;              // with every run of wildcards as its "?"s, then its "*"
        std::uint32_t least = 0;          // the characters a match takes at least: all but the "*"s
        bool star = false;                // whether a longer text may match
        // Up to kProbes of its literal bytes before the first "*" or after the last, where every
        // text that matches holds them: tried before the whole pattern, they turn away most
        // texts that share only the key with it.
        std::uint8_t probeCount = 0;
        Probe probes[kProbes];
        std::vector<std::uint32_t> records;
    };
    struct Key {
        std::uint64_t hash = 0;
        std::vector<std::uint32_t> entries;
    };

    void Build() const;
    void TryEntry(std::uint32_t entry, std::string_view texture, std::vector<std::uint32_t>& records) const;

    std::vector<Entry> entries_;
    HashSlots entrySlots_{16};  // entries by the hash of their pattern
    std::size_t listings_ = 0;

    // Worked out from the entries on the first lookup after an entry was added.
    mutable std::mutex building_;
    mutable bool built_ = true;
    mutable std::vector<Key> keys_;
    mutable HashSlots keySlots_{16};
    mutable std::vector<KeyShape> shapes_;  // those of the keys, each once
    // The entries without a literal byte, by their count of "?": [0] without "*", [1] with one.
    mutable std::vector<std::uint32_t> wildcardsOnly_[2];
};

// Joins a listing's prefix and name into the one pattern that matches the textures the two
// match together, or gives false when no texture can match them.
bool JoinedPattern(std::string_view prefix, std::string_view name, std::string& pattern);

}  // namespace pelmory::material_detail
