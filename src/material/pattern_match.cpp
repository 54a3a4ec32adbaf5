// Matching a pattern of a material rule against a texture or a part of one.
//
// Neither "*" nor "?" stands for a "/", so every "/" of the text must be met by a "/" of the
// pattern, the first by the first and so on: once a "/" of each meet, no "*" before them can
// take more. Between them the usual walk with one way back suffices: on a mismatch only the last
// "*" seen takes one more character, since whatever an earlier "*" could take the last one can
// take as well. Each step moves on in the text or moves the last "*"'s start on, so a match
// costs at most the pattern's length times the text's, whatever the pattern holds.
#include <string_view>

#include "material/material.h"

namespace pelmory {

bool HoldsPattern(std::string_view text) {
    return text.find('*') != std::string_view::npos || text.find('?') != std::string_view::npos;
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = kNone;  // the last "*" seen since the last "/"
    std::size_t resume = 0;    // where the text goes on when that "*" takes one more character
    while (t < text.size()) {
        const char c = text[t];
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == c || (pattern[p] == '?' && c != '/'))) {
            if (c == '/') star = kNone;  // this "/" of the pattern meets this one of the text for good
            ++p;
            ++t;
        } else if (star != kNone && text[resume] != '/') {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace pelmory
