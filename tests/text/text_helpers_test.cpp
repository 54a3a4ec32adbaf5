#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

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
    std::string upper = "Common/Caulk_\xE9\xC9 09[]@`{";
    AsciiUpper(upper);
    EXPECT_EQ(upper, "COMMON/CAULK_\xE9\xC9 09[]@`{");
}

TEST(PrintLine, EndsTheLineWithCarriageReturnAndLineFeed) {
    std::ostringstream console;
    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    EXPECT_EQ(console.str(), "Processing MAP files...\r\n\r\n");
}

TEST(FixedText, StoresCutAndZeroFilledAndReadsUpToFirstZero) {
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
    EXPECT_EQ(field, FixedText<4>{});
}

}  // namespace
}  // namespace pelmory
