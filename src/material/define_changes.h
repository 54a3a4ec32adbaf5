// The replacements made so far in one line's expansion, and the part of the text they changed
// since any one of them.
//
// An entry that has searched the whole text and found its name nowhere can only find it again
// where the text changed since: the bytes before the lowest byte changed, and those after the
// last byte changed, are the bytes that held no occurrence then. So a cycle that changes the
// text in one place pass after pass searches that place, not the whole text, on every pass.
// Used by the changedSpans shortcut, held to the plain steps by
// DefineShortcuts.ChangedSpansAloneGiveThePlainText.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmory::define_detail {

// Bytes [from, to) of the text as it is now; from == to where bytes were only taken out.
struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
};

class ChangeLog {
public:
    // The number of replacements made so far.
    std::uint32_t Count() const { return count_; }

    // Bytes at byte `at` of the text were replaced by `inserted` bytes; it is now textSize long.
    void Replaced(std::size_t at, std::size_t inserted, std::size_t textSize) {
        // Only the lowest byte changed since a given replacement is ever asked for, so a change at
        // or above the byte of a later one is never it and is dropped. Likewise for the bytes
        // left after the changed part, which a change before them does not move.
        const std::size_t after = textSize - (at + inserted);
        while (!lowest_.empty() && lowest_.back().value >= at) lowest_.pop_back();
        lowest_.push_back({count_, at});
        while (!fewestAfter_.empty() && fewestAfter_.back().value >= after) fewestAfter_.pop_back();
        fewestAfter_.push_back({count_, after});
        ++count_;
    }

    // The part of the text (now textSize bytes long) changed by the replacements from number
    // `since` on; there must be one.
    Span Since(std::uint32_t since, std::size_t textSize) const {
        return {FirstFrom(lowest_, since), textSize - FirstFrom(fewestAfter_, since)};
    }

    void Clear() {
        count_ = 0;
        lowest_.clear();
        fewestAfter_.clear();
    }

private:
    struct Mark {
        std::uint32_t time;  // the replacement's number
        std::size_t value;
    };

    // Kept with time and value rising, the first mark from `since` on holds the least value.
    // It is looked for from the end, in steps that double: an entry visited on every pass asks
    // for the last few replacements only.
    static std::size_t FirstFrom(const std::vector<Mark>& marks, std::uint32_t since) {
        const std::size_t size = marks.size();  // the last mark is the latest replacement's
        std::size_t step = 1;                   // marks[size - step] is from `since` on
        while (step * 2 <= size && marks[size - step * 2].time >= since) step *= 2;
        const auto first = step * 2 <= size ? marks.end() - static_cast<std::ptrdiff_t>(step * 2 - 1) : marks.begin();
        const auto last = marks.end() - static_cast<std::ptrdiff_t>(step - 1);
        return std::lower_bound(first, last, since, [](const Mark& mark, std::uint32_t time) {
                   return mark.time < time;
               })->value;
    }

    std::uint32_t count_ = 0;
    std::vector<Mark> lowest_;       // the lowest byte changed since each time
    std::vector<Mark> fewestAfter_;  // the fewest bytes left after the changed part since each time
};

}  // namespace pelmory::define_detail
