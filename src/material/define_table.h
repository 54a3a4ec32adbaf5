// Used only inside src/material: a file's definitions as expansion reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "material/hash_slots.h"
#include "material/material.h"

namespace pelmory {

struct DefineTable {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // A node's edge when it has one: the child (kNone: no edge; kMany: more than one, all of them
    // in edgeSlots) and its byte.
    static constexpr std::uint32_t kMany = kNone - 1;
    struct OnlyEdge {
        std::uint32_t child = kNone;
        char byte = 0;
    };

    explicit DefineTable(const DefineShortcuts& ways) : shortcuts(ways) {}
    void Add(const DefineEntry& entry);
    // Expands text in place and trims it; true when a bound stopped it.
    bool Expand(std::string& text);

    struct Entry {
        std::uint32_t name = 0;  // in names
        std::string value;       // trimmed
        // Where the value holds the name first, or npos.
        std::size_t selfAt = std::string::npos;
    };
    // The names that start at byte `start` of text, each with the entry that should visit it
    // next: the first one with that name after entry `after` (kNone: from the first), or when
    // there is none, the first one, in the next pass.
    void MarkNamesAt(std::string_view text, std::size_t start, std::uint32_t after, std::set<std::uint32_t>& pass,
                     std::set<std::uint32_t>& nextPass) const;
    std::uint32_t Child(std::uint32_t node, char byte) const {
        const OnlyEdge only = onlyEdge[node];
        if (only.child != kMany) return only.child != kNone && only.byte == byte ? only.child : kNone;
        return ChildOfMany(node, byte);
    }
    std::uint32_t ChildOfMany(std::uint32_t node, char byte) const;

    DefineShortcuts shortcuts;
    std::vector<Entry> entries;                         // table order; none with an empty name
    std::vector<std::string> names;                     // each name once, trimmed
    std::vector<std::vector<std::uint32_t>> entriesOf;  // by name, its entries in table order
    std::size_t longestName = 0;
    // The names as a tree of their bytes: node 0 is the root; an edge is a node and a byte.
    std::vector<std::uint32_t> nameAt{kNone};  // by node: the name that ends there, or kNone
    // By node, its edges when it has one or none (most nodes of long names have one), so that a
    // walk along a name looks the edges up only where names part.
    std::vector<OnlyEdge> onlyEdge{OnlyEdge{}};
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
