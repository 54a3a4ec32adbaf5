/*
 * Checks the conversion between UTF-8 and wide text, with UTF-16 units as the form on the wide
 * side. Valid text and lone surrogates must survive in both directions, each compared with a
 * literal so that two matching errors cannot cancel out. Malformed bytes are checked towards wide
 * text only, since a replacement character no longer tells which byte it stood for.
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmory {
namespace {

struct ConversionRow {
    const char* label;
    std::string utf8;
    std::wstring wide;
};

// Built from UTF-16 units, so that the rows mean the same where wchar_t is 32 bits wide.
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    // One element per unit even where wchar_t is wider: U+1F600 stays the pair 0xD83D, 0xDE00.
    for (const unsigned unit : units) text += static_cast<wchar_t>(unit);
    return text;
}

TEST(WideText, ConvertsBothWaysWithoutLoss) {
    const ConversionRow rows[] = {
        {"ASCII", "hall.map", Units({'h', 'a', 'l', 'l', '.', 'm', 'a', 'p'})},
        {"two-byte letter", "h\xC3\xA4ll", Units({'h', 0xE4, 'l', 'l'})},
        {"three-byte sign", "\xE2\x82\xAC", Units({0x20AC})},
        {"beyond the basic plane", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"lone high surrogate", "a\xED\xA0\x80z", Units({'a', 0xD800, 'z'})},
        {"lone low surrogate at the end", "a\xED\xB0\x80", Units({'a', 0xDC00})},
        {"empty", "", Units({})},
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(WideFromUtf8(row.utf8), row.wide);
        EXPECT_EQ(Utf8FromWide(row.wide), row.utf8);
    }
}

TEST(WideText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::wstring replacement = Units({0xFFFD});
    EXPECT_EQ(WideFromUtf8("\xFF"), replacement);
    EXPECT_EQ(WideFromUtf8("a\x80z"), Units({'a', 0xFFFD, 'z'}));
    // One replacement per byte, not per sequence: two bytes give two here, and the four-byte form
    // below gives four.
    EXPECT_EQ(WideFromUtf8("\xC0\xAF"), Units({0xFFFD, 0xFFFD}));       // overlong "/"
    EXPECT_EQ(WideFromUtf8("\xE2\x82"), Units({0xFFFD, 0xFFFD}));       // cut short
    EXPECT_EQ(WideFromUtf8("\xF4\x90\x80\x80"), Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));  // past U+10FFFF
}

}  // namespace
}  // namespace pelmory
