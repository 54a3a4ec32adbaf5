// Matching a pattern of a material rule against a texture's directory part or base name.
//
// Neither "*" nor "?" stands for a "/", so every "/" of the text must be met by a "/" of the
// pattern, the first by the first and so on: a pattern matches exactly when it holds as many
// "/" as the text and each of its pieces between them matches the text's piece at the same
// place. Inside a piece the usual walk with one way back suffices: on a mismatch only the last
// "*" seen takes one more character, since whatever an earlier "*" could take the last one can
// take as well. Each step moves on in the text or moves the last "*"'s start on, so a piece
// costs at most its length times the length of the text's piece, whatever the pattern holds.
#include <string_view>

#include "material/material.h"

namespace pelmory {

namespace {

// Neither text holds a "/".
bool PieceMatches(std::string_view pattern, std::string_view text) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = kNone;  // the last "*" seen
    std::size_t resume = 0;    // where the text goes on when that "*" takes one more character
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != kNone) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool HoldsPattern(std::string_view text) {
    for (const char c : text)
        if (c == '*' || c == '?') return true;
    return false;
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
    for (;;) {
        const std::size_t patternSlash = pattern.find('/');
        const std::size_t textSlash = text.find('/');
        if ((patternSlash == std::string_view::npos) != (textSlash == std::string_view::npos)) return false;
        if (!PieceMatches(pattern.substr(0, patternSlash), text.substr(0, textSlash))) return false;
        if (patternSlash == std::string_view::npos) return true;
        pattern.remove_prefix(patternSlash + 1);
        text.remove_prefix(textSlash + 1);
    }
}

}  // namespace pelmory
