// How often each byte value occurs in one line's text while its definitions are substituted.
//
// A name with a byte that the text lacks occurs nowhere in it, so its entry's visit would
// search in vain: a cycle among a few entries, pass after pass, then does not make the other
// entries of the table search on every pass. Used by the byteCounts shortcut, held to the plain
// steps by DefineShortcuts.ByteCountsAloneGiveThePlainText.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelmory::define_detail {

// What replacing an entry's name by its value does to the counts: each byte value whose count
// changes, and by how much. Worked out once for an entry, the first time a counted line needs it.
struct ByteChange {
    unsigned char byte = 0;
    std::int32_t by = 0;
};

inline std::vector<ByteChange> ByteChangesOf(std::string_view name, std::string_view value) {
    std::array<std::int32_t, 256> by{};
    for (const char c : value) ++by[static_cast<unsigned char>(c)];
    for (const char c : name) --by[static_cast<unsigned char>(c)];
    std::vector<ByteChange> changes;
    for (const std::string_view part : {value, name}) {
        for (const char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            if (by[byte] == 0) continue;
            changes.push_back({byte, by[byte]});
            by[byte] = 0;
        }
    }
    return changes;
}

class ByteCounts {
public:
    bool Counted() const { return counted_; }

    // Counts the bytes of the whole text.
    void Count(std::string_view text) {
        counts_.fill(0);
        for (const char c : text) ++counts_[static_cast<unsigned char>(c)];
        counted_ = true;
    }

    // A name was replaced by a value, whose ByteChangesOf are given.
    void Replaced(const std::vector<ByteChange>& changes) {
        for (const ByteChange& change : changes) counts_[change.byte] += static_cast<std::uint32_t>(change.by);
    }

    // False when the text lacks a byte of name, which then occurs nowhere in it.
    bool MayHold(std::string_view name) const {
        for (const char c : name) {
            if (counts_[static_cast<unsigned char>(c)] == 0) return false;
        }
        return true;
    }

private:
    std::array<std::uint32_t, 256> counts_{};
    bool counted_ = false;
};

}  // namespace pelmory::define_detail
