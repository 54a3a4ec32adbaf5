// Used only inside src/material: a file's definitions as expansion reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "material/material.h"
#include "material/name_tree.h"

namespace pelmory {

struct DefineTable {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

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
    // The names that start at bytes first to end - 1 of text, each with the entry that should
    // visit it next: the first one with that name after entry `after` (kNone: from the first), or
    // when there is none, the first one, in the next pass.
    void MarkNames(std::string_view text, std::size_t first, std::size_t end, std::uint32_t after,
                   std::set<std::uint32_t>& pass, std::set<std::uint32_t>& nextPass);

    DefineShortcuts shortcuts;
    std::vector<Entry> entries;                         // table order; none with an empty name
    std::vector<std::string> names;                     // each name once, trimmed
    std::vector<std::vector<std::uint32_t>> entriesOf;  // by name, its entries in table order
    std::size_t longestName = 0;
    material_detail::NameTree tree;  // the names, numbered as in names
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
