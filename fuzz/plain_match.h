// The patterns of material rules read plainly, for the fuzz targets to hold the matcher to: "*"
// tries every run of characters other than "/", "?" takes one such character, anything else
// must be the same byte (so a text without wildcards matches only itself). The recursion
// remembers what it has worked out for each place in the pattern and the text, so that it
// stays fast on the patterns that make a walk backtrack; it shares nothing with the matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelmory::fuzz {

class PlainMatch {
public:
    PlainMatch(std::string_view pattern, std::string_view text)
        : pattern_(pattern), text_(text), known_((pattern.size() + 1) * (text.size() + 1), kUnknown) {}
    bool Result() { return From(0, 0); }

private:
    static constexpr std::int8_t kUnknown = -1;

    bool From(std::size_t p, std::size_t t) {
        std::int8_t& known = known_[p * (text_.size() + 1) + t];
        if (known == kUnknown) known = Work(p, t) ? 1 : 0;
        return known == 1;
    }

    bool Work(std::size_t p, std::size_t t) {
        if (p == pattern_.size()) return t == text_.size();
        const char c = pattern_[p];
        if (c == '*') return From(p + 1, t) || (t < text_.size() && text_[t] != '/' && From(p, t + 1));
        if (t == text_.size()) return false;
        if (c == '?' ? text_[t] == '/' : c != text_[t]) return false;
        return From(p + 1, t + 1);
    }

    std::string_view pattern_;
    std::string_view text_;
    std::vector<std::int8_t> known_;
};

inline bool PatternMatchesPlainly(std::string_view pattern, std::string_view text) {
    return PlainMatch(pattern, text).Result();
}

}  // namespace pelmory::fuzz
