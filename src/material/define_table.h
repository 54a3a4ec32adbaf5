// Used only inside src/material: a file's definitions as expansion reads them, and the shortcuts
// it takes (tests and benchmarks turn each one off; the loader takes them all through
// NewDefineTable()). Each shortcut gives exactly the text of the plain steps, which
// DefineShortcuts.* in tests/material hold it to, one at a time and all together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "material/hash_slots.h"
#include "material/material.h"

namespace pelmory {

struct DefineShortcuts {
    // Visit only the entries whose names occur in the text, found with a tree of the names at
    // the start of a line and, after each visit, where it changed the text. A file of thousands
    // of definitions otherwise visits every entry for every line (bench/'s rows of 10,000
    // definitions and of names that hold earlier names).
    bool candidates = true;
    // After a replacement, search on from just before it rather than from the first character:
    // the text before it is as it was and held no occurrence that starts there. A line that a
    // bound stops otherwise searches its whole text a thousand times (the self-referential and
    // cyclic rows).
    bool searchOn = true;
    // An entry that has searched the whole text and found its name nowhere searches it again
    // only where the text changed since: a cycle that changes the text in one place pass after
    // pass then searches that place (the row of a cycle at the end of a growing text).
    bool changedOnly = true;
    // A line equal to the line before it, with no definition between them, gives the same
    // text again (the row of a doubling letter, whose every line a bound stops).
    bool repeatedLine = true;
};

DefineTablePointer NewDefineTable(const DefineShortcuts& shortcuts);

struct DefineTable {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    explicit DefineTable(const DefineShortcuts& ways) : shortcuts(ways) {}
    void Add(const DefineEntry& entry);
    // Expands text in place and trims it; true when a bound stopped it.
    bool Expand(std::string& text);

    struct Entry {
        std::uint32_t name = 0;  // in names
        std::string value;       // trimmed
    };
    // The names that start at byte `start` of text, each with the entry that should visit it
    // next: the first one with that name after entry `after` (kNone: from the first), or when
    // there is none, the first one, in the next pass.
    void MarkNamesAt(std::string_view text, std::size_t start, std::uint32_t after, std::set<std::uint32_t>& pass,
                     std::set<std::uint32_t>& nextPass) const;
    std::uint32_t Child(std::uint32_t node, char byte) const;

    DefineShortcuts shortcuts;
    std::vector<Entry> entries;                         // table order; none with an empty name
    std::vector<std::string> names;                     // each name once, trimmed
    std::vector<std::vector<std::uint32_t>> entriesOf;  // by name, its entries in table order
    std::size_t longestName = 0;
    // The names as a tree of their bytes: node 0 is the root; an edge is a node and a byte.
    std::vector<std::uint32_t> nameAt{kNone};  // by node: the name that ends there, or kNone
    std::vector<std::uint64_t> edges;          // node << 8 | byte
    std::vector<std::uint32_t> edgeChild;
    material_detail::HashSlots edgeSlots{64};
    // By entry, while a line is expanded: the number of replacements made in it before the entry
    // last found its name nowhere, plus one (0: not yet); and the entries whose number is set.
    std::vector<std::uint32_t> cleanSince;
    std::vector<std::uint32_t> touched;
    // The last line expanded since the last definition, and what it gave.
    std::string lastLine;
    std::string lastResult;
    bool lastBounded = false;
    bool lastKnown = false;
};

}  // namespace pelmory
