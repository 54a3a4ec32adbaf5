// Finding a definition's name in a text: as fast as memchr on ordinary text, and never more
// than a few steps a byte on any text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pelmory::material_detail {

// The longest name FindName takes.
inline constexpr std::size_t kLongestSearchedName = 32;

// What the linear walk of FindName needs to know about a name: for each i, the length of the
// longest proper prefix of name[0, i] that is also its suffix. Made once for a name that is
// searched for again and again.
using NameBorders = std::array<std::uint8_t, kLongestSearchedName>;

inline NameBorders BordersOf(std::string_view name) {
    NameBorders border{};
    for (std::size_t i = 1, k = 0; i < name.size(); ++i) {
        while (k > 0 && name[i] != name[k]) k = border[k - 1];
        if (name[i] == name[k]) ++k;
        border[i] = static_cast<std::uint8_t>(k);
    }
    return border;
}

// The first occurrence of name (1 to kLongestSearchedName bytes, whose borders are given) in
// text, or npos.
//
// Candidates are found with memchr on the name's first byte and compared whole. Where that
// byte is frequent and the comparisons keep failing (a name of 32 'c's in a text of long runs
// of 'c'), each candidate costs a comparison of up to the name's length, so once the failures
// pass a share of the bytes gone over the rest of the text is walked the Knuth-Morris-Pratt
// way, which looks at each byte at most twice.
inline std::size_t FindName(std::string_view text, std::string_view name, const NameBorders& border) {
    const std::size_t size = name.size();
    if (size > text.size()) return std::string_view::npos;
    const std::size_t starts = text.size() - size + 1;
    std::size_t at = 0;
    for (std::size_t failures = 0;; ++at) {
        const void* found = at < starts ? std::memchr(text.data() + at, name[0], starts - at) : nullptr;
        if (found == nullptr) return std::string_view::npos;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (std::memcmp(text.data() + at + 1, name.data() + 1, size - 1) == 0) return at;
        if (++failures > 2 + at / 16) break;
    }
    // Knuth-Morris-Pratt from byte at + 1 on: no occurrence starts before it.
    if (at + 1 == starts) return std::string_view::npos;
    std::size_t matched = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        while (matched > 0 && text[i] != name[matched]) matched = border[matched - 1];
        if (text[i] == name[matched]) ++matched;
        if (matched == size) return i + 1 - size;
    }
    return std::string_view::npos;
}

}  // namespace pelmory::material_detail
