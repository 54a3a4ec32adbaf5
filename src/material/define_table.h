// Used only inside src/material: a file's definitions as expansion reads them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Entries to visit, smallest first, each taken once however often it was put in.
    class Candidates {
    public:
        void Put(std::uint32_t entry) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
        }
        bool Empty() const { return heap_.empty(); }
        std::uint32_t Take() {
            const std::uint32_t entry = heap_.front();
            while (!heap_.empty() && heap_.front() == entry) {
                std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
                heap_.pop_back();
            }
            return entry;
        }
        void Swap(Candidates& other) { heap_.swap(other.heap_); }
        void Clear() { heap_.clear(); }

    private:
        std::vector<std::uint32_t> heap_;
    };
    // The names that start at bytes first to end - 1 of text, each with the entry that should
    // visit it next: the first one with that name after entry `after` (kNone: from the first), or
    // when there is none, the first one, in the next pass. A name found again in the same part
    // gives the same entry, so it is looked up once.
    void MarkNames(std::string_view text, std::size_t first, std::size_t end, std::uint32_t after, Candidates& pass,
                   Candidates& nextPass);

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
    // While a line is expanded, kept from line to line for their room: the entries this pass and
    // the next are still to visit, and every replacement made in the line, where it was made and
    // how many bytes after it were kept.
    Candidates pass;
    Candidates nextPass;
    struct Change {
        std::size_t at = 0;
        std::size_t keptAtEnd = 0;
    };
    std::vector<Change> changes;
    // What the changes from first on changed in a text of size bytes: from byte `from` to all but
    // the last keptAtEnd bytes (from and keptAtEnd are size when there are none).
    struct ChangedPart {
        std::size_t from;
        std::size_t keptAtEnd;
    };
    ChangedPart PartChanged(std::size_t first, std::size_t size) const;
    // By name, the MarkNames call that last found it, to look each name up once a call.
    std::vector<std::uint32_t> markedIn;
    std::uint32_t markCall = 0;
    // The last line expanded since the last definition, and what it gave.
    std::string lastLine;
    std::string lastResult;
    bool lastBounded = false;
    bool lastKnown = false;
};

}  // namespace pelmory
