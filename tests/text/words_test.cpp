/*
 * Checks how SplitWords rewrites a text in place and how WordCursor reads the result. Blanks, tabs
 * and parentheses separate words; SplitWords puts one zero byte after each word and fills the rest
 * with zeros. One table serves both tests, and the cursor is run on text that SplitWords has
 * already packed.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace pelmory {
namespace {

using namespace std::string_view_literals;

// The count is kept apart from the words because the two can differ: "a\0\0b" has a count of 1,
// yet the cursor gives "a", "" and "b".
struct SplitRow {
    const char* label;
    std::string_view text;
    std::vector<std::string_view> words;  // as the cursor reads them, in order
    std::int32_t count;
};

// Words with one zero byte after each, then zeros up to the old length + 1.
std::string PackedWords(const SplitRow& row) {
    std::string packed;
    for (const std::string_view word : row.words) {
        packed += word;
        packed += '\0';
    }
    // "( 12  34 )x" has 11 characters; its three packed words take 8 bytes and the fill brings
    // them to 12.
    packed.resize(row.text.size() + 1, '\0');
    return packed;
}

const SplitRow kSplitRows[] = {
    {"parentheses and blanks", "( 12  34 )x", {"12", "34", "x"}, 3},
    {"plane points", "(1 2 3)", {"1", "2", "3"}, 3},
    {"empty text", "", {}, 0},
    {"blanks and tabs only", " \t \t  ", {}, 0},
    {"leading separators", " \t(a b", {"a", "b"}, 2},
    {"trailing separators", "a b) \t", {"a", "b"}, 2},
    {"single word", "common/caulk", {"common/caulk"}, 1},
    {"tab between words", "a\tb", {"a", "b"}, 2},
    {"other control characters belong to words", "a\rb\nc", {"a\rb\nc"}, 1},
    {"high bytes belong to words", "\xE9t\xE9 x", {"\xE9t\xE9", "x"}, 2},
    {"zero byte kept inside a word", "a\0b c"sv, {"a", "b", "c"}, 3},
    // The count stops at the first two zero bytes in a row, though the cursor reads on.
    {"two zero bytes end the count", "a\0\0b"sv, {"a", "", "b"}, 1},
};

TEST(SplitWords, PacksWordsAndCountsThem) {
    for (const SplitRow& row : kSplitRows) {
        SCOPED_TRACE(row.label);
        std::string text(row.text);
        EXPECT_EQ(SplitWords(text), row.count);
        EXPECT_EQ(text, PackedWords(row));
    }
}

TEST(WordCursor, ReadsWordsInOrderThenEmptyWords) {
    for (const SplitRow& row : kSplitRows) {
        SCOPED_TRACE(row.label);
        std::string text(row.text);
        // Must come before the cursor, which knows only zero bytes as word ends.
        SplitWords(text);
        WordCursor cursor(text);
        for (const std::string_view word : row.words) EXPECT_EQ(cursor.Next(), word);
        // Reading past the end is allowed and goes on giving empty words.
        for (int beyond = 0; beyond < 3; ++beyond) EXPECT_EQ(cursor.Next(), "");
    }
}

TEST(WordCursor, ReadsTheLastWordOfATextWithoutFinalZero) {
    // The view ends right after "cd", so the cursor must stop at its size and not look for a zero
    // byte.
    WordCursor cursor("ab\0cd"sv);
    EXPECT_EQ(cursor.Next(), "ab");
    EXPECT_EQ(cursor.Next(), "cd");
    EXPECT_EQ(cursor.Next(), "");
}

TEST(WordCursor, GivesOnlyEmptyWordsForAnEmptyText) {
    WordCursor cursor(""sv);
    EXPECT_EQ(cursor.Next(), "");
    EXPECT_EQ(cursor.Next(), "");
}

}  // namespace
}  // namespace pelmory
