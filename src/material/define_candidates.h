// Which entries a pass of one line's expansion visits.
//
// A pass visits every entry in table order, and an entry whose name the text does not hold
// changes nothing. In a file of thousands of definitions nearly every entry is such an entry
// for nearly every line, so with the candidates shortcut only entries that may find their name
// are visited. For every name that the text holds, the next entry with that name in the order
// of the visits (later in this pass, or else from the start of the next) is a candidate: at
// first for every name found in the text, and after each visit for every name found where the
// visit changed the text (anywhere else the text is as it was, and its names were candidates
// already). An entry's visit ends with its name nowhere in the text, so no other entry of that
// name is needed then. Held to the plain steps by DefineShortcuts.CandidatesAloneGiveThePlainText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "material/define_changes.h"
#include "material/define_table.h"
#include "material/define_text.h"

namespace pelmory::define_detail {

class Candidates {
public:
    // Marks the names that text holds; without the shortcut, every entry is a candidate.
    Candidates(const DefineTable& table, std::vector<std::uint64_t>& marks, ExpansionText& text);
    // Leaves the marks clear for the next line.
    ~Candidates();
    Candidates(const Candidates&) = delete;
    Candidates& operator=(const Candidates&) = delete;

    // The first candidate from entry `from` on, in table order, or kNone.
    std::uint32_t Next(std::uint32_t from) const;

    // After the visit of `entry`: it is no longer a candidate, and the names found where the
    // visit changed the text (`changed`, when it made a replacement) become candidates.
    void Visited(std::uint32_t entry, ExpansionText& text, const Span* changed);

private:
    // Every name found in a window of the text that overlaps `changed` (or, for a span of no
    // bytes, holds bytes on both sides of it), for the visits after entry `after`.
    void MarkWindows(ExpansionText& text, Span changed, std::uint32_t after);
    void Mark(std::uint32_t name, std::uint32_t after);

    const DefineTable& table_;
    std::vector<std::uint64_t>& marks_;  // bit e: entry e is a candidate
    bool every_;                          // without the shortcut
    std::vector<std::uint32_t> marked_;   // every entry marked, to clear the marks at the end
    std::uint32_t lowest_ = kNone;        // no candidate below it
    std::uint32_t end_ = 0;               // nor from it on
};

}  // namespace pelmory::define_detail
