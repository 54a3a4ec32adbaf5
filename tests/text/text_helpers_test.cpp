/*
 * Table-driven and direct checks of the byte-level text helpers: trimming, ASCII case, edit
 * distance, count parsing, console lines and fixed-size fields. The tests share no state. Where a
 * test has a table, one loop feeds each row to the helper under a trace that names the row, and
 * the non-fatal EXPECT checks let the later rows run after a failure.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "text/console.h"
#include "text/text.h"

namespace pelmory {
namespace {

using namespace std::string_view_literals;

struct TrimRow {
    const char* label;
    std::string_view text;
    std::string_view trimmed;
};

TEST(Trim, RemovesOuterSpacesAndTrailingZeroBytesOnly) {
    // Rows with zero bytes need the sv suffix: a plain literal converts to string_view only up to
    // its first zero, so "\0abc" would arrive empty.
    const TrimRow rows[] = {
        {"nothing to remove", "abc", "abc"},
        {"spaces on both sides", "  a b  ", "a b"},
        {"trailing zero bytes", "abc\0\0"sv, "abc"},
        {"spaces and zeros mixed at the end", "abc \0 \0"sv, "abc"},
        {"leading zero byte stays", "\0abc"sv, "\0abc"sv},
        {"tabs stay", "\tabc\t", "\tabc\t"},
        {"only spaces", "   ", ""},
        {"empty", "", ""},
    };
    for (const TrimRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Trim(row.text), row.trimmed);
    }
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    // The bytes @ [ ` { sit directly beside the letter ranges and catch off-by-one bounds. The
    // space after \xC9 ends the hex escape, which would otherwise swallow the digits 09.
    std::string upper = "Common/Caulk_\xE9\xC9 09[]@`{";
    AsciiUpper(upper);
    EXPECT_EQ(upper, "COMMON/CAULK_\xE9\xC9 09[]@`{");
    std::string lower = "Common/Caulk_\xE9\xC9 09[]@`{";
    AsciiLower(lower);
    EXPECT_EQ(lower, "common/caulk_\xE9\xC9 09[]@`{");
}

TEST(AsciiCase, ChangesEveryByteOnlyWhenItIsAnAsciiLetter) {
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool upperLetter = byte >= 'A' && byte <= 'Z';
        const bool lowerLetter = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(AsciiLower(c), upperLetter ? static_cast<char>(byte + 32) : c) << byte;
        EXPECT_EQ(AsciiUpper(c), lowerLetter ? static_cast<char>(byte - 32) : c) << byte;
    }
}

TEST(EditDistance, CountsSingleByteEditsUpToTheLimit) {
    struct Row {
        const char* label;
        std::string_view a;
        std::string_view b;
        std::size_t limit;
        std::size_t distance;
    };
    // A result above the limit is reported as limit + 1, not as the true distance: "a" to "abcdef"
    // takes 5 edits, but limit 2 gives 3.
    const Row rows[] = {
        {"equal", "e1u1/sky1", "e1u1/sky1", 2, 0},
        {"one inserted", "e1u1/sky_1", "e1u1/sky1", 2, 1},
        {"one left out", "e1u1/watr1", "e1u1/water1", 2, 1},
        {"one replaced", "#DEFINE", "#DEFINF", 2, 1},
        {"two swapped letters are two edits", "#DEFUALT", "#DEFAULT", 2, 2},
        {"empty against a text", "", "abc", 5, 3},
        {"past the limit gives limit + 1", "kitten", "sitting", 2, 3},
        {"lengths too far apart", "a", "abcdef", 2, 3},
        {"limit 0", "ab", "ab", 0, 0},
        {"limit 0 and a difference", "ab", "ac", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(EditDistance(row.a, row.b, row.limit), row.distance);
        // Swapping the arguments must not change the distance.
        EXPECT_EQ(EditDistance(row.b, row.a, row.limit), row.distance);
    }
}

TEST(ReadCount, TakesDecimalDigitsOnly) {
    struct Row {
        std::string_view text;
        bool taken;
        std::uint32_t value;
    };
    // Too large a number is still taken but clamped to 4294967295.
    const Row rows[] = {
        {"4", true, 4},
        {"0", true, 0},
        {"0008", true, 8},
        {"4294967295", true, 4294967295u},
        {"4294967296", true, 4294967295u},
        {"99999999999999999999", true, 4294967295u},
        {"", false, 77},
        {"+4", false, 77},
        {"-1", false, 77},
        {" 4", false, 77},
        {"4 ", false, 77},
        {"4x", false, 77},
        {"0x10", false, 77},
        {"1e3", false, 77},
        {"\xd9\xa4", false, 77},  // a digit of another script
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text));
        // The preset 77 shows that refused text leaves the output untouched.
        std::uint32_t value = 77;
        EXPECT_EQ(ReadCount(row.text, value), row.taken);
        EXPECT_EQ(value, row.value);
    }
}

TEST(PrintLine, EndsTheLineWithCarriageReturnAndLineFeed) {
    std::ostringstream console;
    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    EXPECT_EQ(console.str(), "Processing MAP files...\r\n\r\n");
}

TEST(FixedText, StoresCutAndZeroFilledAndReadsUpToFirstZero) {
    // One field is reused throughout, so bytes left over from a longer text would show up after a
    // shorter one. "abcdef" fills all four bytes, leaving no terminating zero, and reading must
    // stop at the field's end.
    FixedText<4> field;
    StoreText(field, "abcdef");
    EXPECT_EQ(ReadText(field), "abcd");
    StoreText(field, "xy");
    EXPECT_EQ(std::string_view(field.bytes, 4), "xy\0\0"sv);
    EXPECT_EQ(ReadText(field), "xy");
    StoreText(field, "p\0q"sv);
    EXPECT_EQ(ReadText(field), "p");
    StoreText(field, "");
    EXPECT_EQ(ReadText(field), "");
    // Equality with a fresh field shows that nothing of the earlier texts remains.
    EXPECT_EQ(field, FixedText<4>{});
}

}  // namespace
}  // namespace pelmory
