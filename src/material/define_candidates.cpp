// Candidate entries: the names found in the windows of the text, looked up among the table's.
#include "material/define_candidates.h"

#include <algorithm>
#include <bit>

namespace pelmory::define_detail {

Candidates::Candidates(const DefineTable& table, std::vector<std::uint64_t>& marks, ExpansionText& text)
    : table_(table), marks_(marks), every_(table.entries.size() < table.shortcuts.candidatesFrom) {
    if (!every_ && text.size() > 0) MarkWindows(text, {0, text.size()}, kNone);
}

Candidates::~Candidates() {
    for (const std::uint32_t entry : marked_) marks_[entry / 64] = 0;
}

std::uint32_t Candidates::Next(std::uint32_t from) const {
    if (every_) return from < table_.entries.size() ? from : kNone;
    from = std::max(from, lowest_);
    for (std::size_t word = from / 64; word * 64 < end_; ++word) {
        const std::uint64_t bits = marks_[word] & (word == from / 64 ? ~std::uint64_t{0} << (from % 64) : ~std::uint64_t{0});
        if (bits != 0) return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    return kNone;
}

void Candidates::Visited(std::uint32_t entry, ExpansionText& text, const Span* changed) {
    if (every_) return;
    marks_[entry / 64] &= ~(std::uint64_t{1} << (entry % 64));
    if (changed != nullptr) MarkWindows(text, *changed, entry);
}

void Candidates::MarkWindows(ExpansionText& text, Span changed, std::uint32_t after) {
    // A window overlaps the span when it starts before the span's end and ends after its start.
    const std::size_t reach = table_.longestName - 1;
    const std::size_t first = changed.from > reach ? changed.from - reach : 0;
    const std::size_t last = std::max(changed.to, changed.from);  // starts are below it
    const std::size_t end = std::min(text.size(), last + reach);
    if (first >= end) return;
    const std::string_view bytes = text.Bytes(first, end);
    for (std::size_t start = first; start < last && start < end; ++start) {
        const std::string_view window = bytes.substr(start - first);
        // Most windows start no name: one whose first byte, or first two, begin none is passed
        // over without a lookup.
        const auto b1 = static_cast<unsigned char>(window[0]);
        if (start + 1 > changed.from && (table_.oneByteNames[b1 / 64] >> (b1 % 64) & 1)) {
            Mark(table_.NameOf(window.substr(0, 1)), after);
        }
        if (window.size() < 2) continue;
        const std::size_t pair = b1 << 8 | static_cast<unsigned char>(window[1]);
        if (!(table_.leadingPairs[pair / 64] >> (pair % 64) & 1)) continue;
        std::uint64_t lengths = table_.nameLengths & ~std::uint64_t{3};
        if (start < changed.from) lengths &= ~std::uint64_t{0} << (changed.from - start + 1);  // it reaches the span
        if (window.size() < 63) lengths &= (std::uint64_t{2} << window.size()) - 1;  // it fits
        for (; lengths != 0; lengths &= lengths - 1) {
            const auto length = static_cast<std::size_t>(std::countr_zero(lengths));
            const std::uint32_t name = table_.NameOf(window.substr(0, length));
            if (name != kNone) Mark(name, after);
        }
    }
}

void Candidates::Mark(std::uint32_t name, std::uint32_t after) {
    const std::vector<std::uint32_t>& withName = table_.entriesOf[name];
    auto next = after == kNone ? withName.begin() : std::upper_bound(withName.begin(), withName.end(), after);
    if (next == withName.end()) next = withName.begin();  // visited in the next pass
    const std::uint32_t entry = *next;
    std::uint64_t& word = marks_[entry / 64];
    const std::uint64_t bit = std::uint64_t{1} << (entry % 64);
    if (word & bit) return;
    word |= bit;
    marked_.push_back(entry);
    lowest_ = std::min(lowest_, entry);
    end_ = std::max(end_, entry + 1);
}

}  // namespace pelmory::define_detail
