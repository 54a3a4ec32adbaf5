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

namespace pelmory::define_detail {

class ByteCounts {
public:
    bool Counted() const { return counted_; }

    // Counts the bytes of the whole text.
    void Count(std::string_view text) {
        counts_.fill(0);
        for (const char c : text) ++counts_[static_cast<unsigned char>(c)];
        counted_ = true;
    }

    // The bytes of name were replaced by those of value.
    void Replaced(std::string_view name, std::string_view value) {
        for (const char c : name) --counts_[static_cast<unsigned char>(c)];
        for (const char c : value) ++counts_[static_cast<unsigned char>(c)];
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
