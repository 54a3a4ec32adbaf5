// What a trimmed item of the reading loop is, inside this folder: the one rule the reader goes
// by and the check of written keys asks; and the comment lines the fixed layout writes itself.
#pragma once

#include <string_view>

namespace pelmory {

// The fixed layout's own comment lines: these texts and the entity's index in the map, or the
// brush's position in its entity, in decimal digits.
inline constexpr std::string_view kEntityComment = "// entity ";
inline constexpr std::string_view kBrushComment = "// brush ";

enum class ItemKind {
    Empty,
    Comment,     // begins with "//"
    OpenBrace,   // "{", alone or followed by a comment
    CloseBrace,  // "}", alone or followed by a comment
    Data,
};

// A brace is the whole item, or the brace followed by one or more blanks (space or tab) and
// then "//": editors and decompilers write "{ // brush 0", and map compilers read a brace and
// skip the comment after it. "{//x", "{ x" and a brace followed by a tab alone are data.
inline ItemKind KindOfItem(std::string_view trimmed) {
    if (trimmed.empty()) return ItemKind::Empty;
    const char first = trimmed[0];
    if (first == '/') return trimmed.size() > 1 && trimmed[1] == '/' ? ItemKind::Comment : ItemKind::Data;
    if (first != '{' && first != '}') return ItemKind::Data;
    if (trimmed.size() > 1) {
        std::size_t at = 1;
        while (at < trimmed.size() && (trimmed[at] == ' ' || trimmed[at] == '\t')) ++at;
        if (at == 1 || trimmed.substr(at, 2) != "//") return ItemKind::Data;
    }
    return first == '{' ? ItemKind::OpenBrace : ItemKind::CloseBrace;
}

// Whether a comment item has the form of a line the fixed layout writes itself.
inline bool IsLayoutComment(std::string_view comment) {
    std::string_view number;
    if (comment.starts_with(kEntityComment)) {
        number = comment.substr(kEntityComment.size());
    } else if (comment.starts_with(kBrushComment)) {
        number = comment.substr(kBrushComment.size());
    } else {
        return false;
    }
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
    }
    return !number.empty();
}

}  // namespace pelmory
