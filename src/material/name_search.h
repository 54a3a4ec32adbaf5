// Finding a definition's name in a text: as fast as memchr on ordinary text, and never more
// than a few steps a byte on any text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelmory::material_detail {

// The longest name FindName takes.
inline constexpr std::size_t kLongestSearchedName = 64;

// The first occurrence of name (1 to kLongestSearchedName bytes) in text, or npos.
//
// Candidates are found with memchr on the name's first byte and compared whole. Where that
// byte is frequent and the comparisons keep failing (a name of 32 'c's in a text of long runs
// of 'c'), each candidate costs a comparison of up to the name's length, so once the failures
// pass a share of the bytes gone over the rest of the text is walked the Knuth-Morris-Pratt
// way, which looks at each byte at most twice.
inline std::size_t FindName(std::string_view text, std::string_view name) {
    const std::size_t size = name.size();
    if (size > text.size()) return std::string_view::npos;
    const std::size_t lastStart = text.size() - size;
    std::size_t at = 0;
    for (std::size_t failures = 0;; ++at) {
        at = text.find(name[0], at);
        if (at == std::string_view::npos || at > lastStart) return std::string_view::npos;
        if (text.substr(at + 1, size - 1) == name.substr(1)) return at;
        if (++failures > 8 + at / 16) break;
    }
    // Knuth-Morris-Pratt from byte at + 1 on: no occurrence starts before it.
    std::array<std::uint8_t, kLongestSearchedName> border{};  // border[i]: longest proper border of name[0, i]
    for (std::size_t i = 1, k = 0; i < size; ++i) {
        while (k > 0 && name[i] != name[k]) k = border[k - 1];
        if (name[i] == name[k]) ++k;
        border[i] = static_cast<std::uint8_t>(k);
    }
    std::size_t matched = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        while (matched > 0 && text[i] != name[matched]) matched = border[matched - 1];
        if (text[i] == name[matched]) ++matched;
        if (matched == size) return i + 1 - size;
    }
    return std::string_view::npos;
}

}  // namespace pelmory::material_detail
