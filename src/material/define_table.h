// A file's definitions as expansion reads them: the entries in table order, each name once with
// the entries that carry it, and what the shortcuts of expansion keep between lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "material/define_bytes.h"
#include "material/material.h"
#include "material/name_search.h"

namespace pelmory {

namespace define_detail {

inline constexpr std::uint32_t kNone = ~std::uint32_t{0};

}  // namespace define_detail

// The shortcuts expansion may take. Each one gives exactly the text of the plain steps, and
// each is held alone to them by a test of DefineShortcuts.* in tests/material; with all of
// them off, expansion is the plain steps themselves.
struct DefineShortcuts {
    // Visit only the entries whose names occur in the text (define_candidates.h), once the
    // table holds this many entries: 0 always, kNever never. Below it, visiting every entry
    // costs less than looking up the windows that each visit changed.
    static constexpr std::size_t kNever = ~std::size_t{0};
    std::size_t candidatesFrom = 32;
    // Search only where an occurrence can start: after a replacement from just before it, and
    // for an entry that found its name nowhere before, only where the text changed since
    // (define_changes.h).
    bool changedSpans = true;
    // Hold the text with a gap where it was last changed (define_text.h).
    bool gapText = true;
    // After a replacement, search the value just put in only across its edges: where it holds
    // the entry's own name is known when the entry is added. On bench/'s file of a cycle at the
    // end of a growing text (with small.map) the run takes 84.3 M instructions, 96.8 M without.
    bool knownValues = true;
    // From a line's second pass on, pass over an entry whose name has a byte the text lacks
    // (define_bytes.h). On the same file, 110.2 M instructions without.
    bool byteCounts = true;
};

// The table of one file, with the given shortcuts (tests and benchmarks turn them off one by
// one; the loader takes the defaults through NewDefineTable()).
DefineTablePointer NewDefineTable(const DefineShortcuts& shortcuts);

struct DefineTable {
    struct Entry {
        std::uint32_t name = 0;  // in names
        std::string value;       // trimmed
        std::size_t nameInValue = std::string_view::npos;  // the first occurrence of the name in it
        std::vector<define_detail::ByteChange> byteChanges;  // once byteChangesKnown
        bool byteChangesKnown = false;
    };

    // What one expansion keeps about an entry, in room lent to it and left as found: the
    // replacements made before the entry last found its name nowhere, plus one (0: not yet).
    struct Room {
        std::vector<std::uint32_t> cleanSince;  // by entry
        std::vector<std::uint32_t> touched;     // the entries whose cleanSince is not 0
        std::vector<std::uint64_t> marks;       // candidate bits, by entry; all clear between lines
    };

    explicit DefineTable(const DefineShortcuts& ways) : shortcuts(ways) {}

    // An entry with an empty name is never found, so it is left out.
    void Add(const DefineEntry& entry);

    // Expands text in place and trims it; true when a bound stopped it.
    bool Expand(std::string& text);

    std::string_view Name(std::uint32_t entry) const { return names[entries[entry].name]; }

    // The name that text is, or kNone.
    std::uint32_t NameOf(std::string_view text) const {
        const auto found = nameIds.find(text);
        return found == nameIds.end() ? define_detail::kNone : found->second;
    }

    DefineShortcuts shortcuts;
    std::vector<Entry> entries;                    // table order
    std::deque<std::string> names;                 // each name once, trimmed; a deque keeps them in place
    std::vector<std::vector<std::uint32_t>> entriesOf;  // by name, the entries with it in table order
    std::vector<material_detail::NameBorders> borders;  // by name, for FindName
    std::unordered_map<std::string_view, std::uint32_t> nameIds;
    std::uint64_t nameLengths = 0;  // bit n: some name has n bytes
    // Bit b: some name of one byte is b. Bit b1 << 8 | b2: some longer name begins with b1 b2.
    std::uint64_t oneByteNames[256 / 64] = {};
    std::vector<std::uint64_t> leadingPairs = std::vector<std::uint64_t>(65536 / 64, 0);
    std::size_t longestName = 0;
    Room room;
};

}  // namespace pelmory
