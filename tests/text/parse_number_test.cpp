/*
 * Runs ParseNumber over fixed tables, long texts and random texts. The main table is read in the
 * rounding directions the test support offers and again under a locale with a decimal comma, so
 * its expected values must depend on neither. A second table checks the overloads that report
 * whether a number was found and how many characters it took. Random texts have no stored answers:
 * they are compared with strtod, after the same change of D to E that the parser is expected to
 * make. Radix forms such as &H1A are unknown to strtod, so only the tables cover their values.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "text/float_test_support.h"
#include "text/text.h"
#include "support/escaped.h"

namespace pelmory {
namespace {

using namespace std::string_view_literals;
using testing::CLocale;
using testing::SameDouble;

constexpr double kInf = std::numeric_limits<double>::infinity();
// A NaN is unequal even to itself, so rows that expect one can pass only through SameDouble, not
// through EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ParseRow {
    const char* label;
    // A view, because some texts hold zero bytes. Such a literal needs the sv suffix: built from a
    // plain char pointer, the view would end at the first zero byte.
    std::string_view text;
    double value;
};

// Zero bytes before a digit are written as two literals, "12\0" "5", because "\05" would be a
// single octal escape. D counts as E even in C hexadecimal: 0x1D is read as 0x1E, 30, while &H1D
// keeps its digit and gives 29. Radix digits form a signed 64-bit value, so sixteen F give -1.
// &H20000000000001 is 2^53 + 1, halfway between two doubles, and goes to the even one, 2^53.
// 0x34073709551615p-1077 loses its low three bits, 101 or five eighths of a unit, so its last
// digits go up from 2c2 to 2c3.
const ParseRow kParseRows[] = {
    // Decimal form
    {"integer", "42", 42.0},
    {"spaces and trailing letters", "  -7.25xyz", -7.25},
    {"fraction without integer digits", ".5", 0.5},
    {"exponent", "1e3", 1000.0},
    {"no number", "abc", 0.0},
    {"empty", "", 0.0},
    {"spaces only", "   ", 0.0},
    {"D as exponent", "1d2", 100.0},
    {"upper D with fraction", "1.5D3", 1500.0},
    {"D with negative exponent", "-1.5d-1", -0.15},
    {"point alone", ".", 0.0},
    {"overflow", "1e400", kInf},
    {"negative overflow", "-1e400", -kInf},
    {"underflow", "1e-400", 0.0},
    {"negative zero", "-0", -0.0},
    {"negative zero with fraction", "-0.0", -0.0},
    {"exponent without digits", "1e", 1.0},
    {"exponent sign without digits", "1e+", 1.0},
    {"sign alone", "-", 0.0},
    {"sign then space", "- 5", 0.0},
    {"plus sign", "+5", 5.0},
    {"decimal comma is no point", "1,5", 1.0},
    {"blank ends the number", "1 2", 1.0},
    {"tab skipped by the decimal reading", "\t12", 12.0},
    {"all white space skipped", "\t\n\v\f\r 12", 12.0},
    {"tenth rounds to nearest", "0.1", 0x1.999999999999ap-4},
    {"third rounds to nearest", "0.3333333333333333333", 0x1.5555555555555p-2},
    {"2^53 + 1 rounds to even", "9007199254740993", 0x1p53},
    {"16 digits", "1234567890123456", 1234567890123456.0},
    {"15 digits", "123456789012345", 123456789012345.0},
    {"negative 15 digits", "-999999999999999", -999999999999999.0},
    {"leading zeros", "000123", 123.0},
    {"largest double", "1.7976931348623157e308", 0x1.fffffffffffffp1023},
    {"beyond the largest double", "1.7976931348623159e308", kInf},
    {"smallest subnormal", "4.9406564584124654e-324", 0x1p-1074},
    {"just above half the smallest subnormal", "2.4703282292062328e-324", 0x1p-1074},
    {"just below half the smallest subnormal", "2.4703282292062327e-324", 0.0},
    {"hexadecimal constant", "0x1p3", 8.0},
    {"hexadecimal fraction", "0x1.8p1", 3.0},
    {"hexadecimal D read as E", "0x1D", 30.0},
    {"hexadecimal d read as e", "0xd", 14.0},
    {"hexadecimal prefix alone", "0x", 0.0},
    {"hexadecimal point first", "0x.8p1", 1.0},
    {"hexadecimal tie rounds to even", "0x1.00000000000008p0", 1.0},
    {"hexadecimal above the tie rounds up", "0x1.000000000000080001p0", 0x1.0000000000001p0},
    {"hexadecimal beyond sixteen digits", "0x123456789abcef0123p-8", 0x1.23456789abcefp60},
    {"hexadecimal smallest subnormal", "0x1p-1074", 0x1p-1074},
    {"hexadecimal subnormal tie rounds to even", "0x3p-1075", 0x1p-1073},
    {"hexadecimal below half the smallest subnormal", "0x1p-1076", 0.0},
    // Found by fuzzing: the number ends at its second point, so the exponent after it does not
    // count, and the value is too large.
    {"overflow ends at a second point", "1e400.0.2e-30000000000", kInf},
    {"digits past the range end at a second point", "99999999999999999999999999999999999999999999999999"
     "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999.0.2e-30000000000", kInf},
    // The C library of Debian 12 rounds these down (it misrounds hexadecimal subnormals); the
    // correctly rounded value is the one above, found by fuzzing.
    {"hexadecimal subnormal rounds up past five eighths", "0x34073709551615p-1077", 0x0.680e6e12aa2c3p-1022},
    {"hexadecimal subnormal with long digits rounds up", "0x30000000551615p-1077", 0x0.60000000aa2c3p-1022},
    {"hexadecimal overflow", "0x1p1024", kInf},
    {"hexadecimal rounding up to overflow", "0x1.fffffffffffff8p1023", kInf},
    {"exponent far beyond the range", "1e99999999999999999999", kInf},
    {"exponent far below the range", "-1e-99999999999999999999", -0.0},
    {"infinity", "infinity", kInf},
    {"negative INF", "-INF", -kInf},
    {"inf then letters", "infinit", kInf},
    {"nan", "NaN", kNaN},
    {"nan with characters", "nan(abc)", kNaN},
    {"nan with digits and underscore", "nan(12_a)", kNaN},
    {"integer then letters", "12abc", 12.0},
    {"integer then point", "12.", 12.0},
    {"zero byte ends an integer", "12\0" "5"sv, 12.0},
    {"zero byte ends a fraction", "1.5\0" "e3"sv, 1.5},
    {"zero byte first", "\0" "5"sv, 0.0},
    {"high byte ends the number", "1.5e3\xE9", 1500.0},
    // Radix forms
    {"hexadecimal", "&h1A", 26.0},
    {"hexadecimal FF", "&HFF", 255.0},
    {"binary", "&b101", 5.0},
    {"octal", "&o777", 511.0},
    {"octal without letter", "&17", 15.0},
    {"no octal digit", "&Z", 0.0},
    {"no binary digit", "&B2", 0.0},
    {"no hexadecimal digit", "&H", 0.0},
    {"ampersand alone is decimal", "&", 0.0},
    {"spaces then ampersand alone", "  &", 0.0},
    {"ampersand then blank", "& 7", 0.0},
    {"all ones is -1", "&HFFFFFFFFFFFFFFFF", -1.0},
    {"only the last 16 hex digits count", "&H10000000000000001", 1.0},
    {"sign bit alone", "&H8000000000000000", -0x1p63},
    {"largest 64-bit value rounds to 2^63", "&H7FFFFFFFFFFFFFFF", 0x1p63},
    {"2^53 + 1 rounds to even", "&H20000000000001", 0x1p53},
    {"2^53 + 3 rounds to even", "&H20000000000003", 0x1.0000000000002p53},
    {"hexadecimal D is a digit", "&H1D", 29.0},
    {"digits stop at a non-digit", "&H1G2", 1.0},
    {"spaces before the radix form", "  &H10", 16.0},
    {"tab before the radix form", "\t&H10", 0.0},
    {"zero byte after the ampersand", "&\0" "7"sv, 0.0},
};

// Takes no arguments, so that it can be handed to InEveryRoundingDirection as it stands and also
// be called directly under a changed locale. A failing row does not stop the rows after it.
void ExpectParseRows() {
    for (const ParseRow& row : kParseRows) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(SameDouble(ParseNumber(row.text), row.value));
    }
}

// The expected values are constants, so a result that follows the current rounding direction
// fails. The double nearest to 0.1 lies above it and ends in 9ap-4; rounding downward would give
// 99p-4.
TEST(ParseNumber, ReadsEveryRowInEveryRoundingDirection) {
    testing::InEveryRoundingDirection(ExpectParseRows);
}

TEST(ParseNumber, ReadsEveryRowUnderADecimalCommaLocale) {
    // The object must live until the end of the test, since the rows below are to be read while
    // its locale is in force.
    testing::CommaDecimalLocale locale;
    // GTEST_SKIP returns from the test, so nothing below runs without such a locale.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectParseRows();
    // A reading that took its decimal point from the locale would give 1.5 here.
    EXPECT_TRUE(SameDouble(ParseNumber("1,5"), 1.0));
}

// The value alone cannot tell "0" from "abc", as both give 0; the flag can. The three overloads
// are run on the same text and must agree.
TEST(ParseNumber, TellsWhetherTheTextHeldANumberAndHowMuchOfItWasRead) {
    struct Row {
        const char* label;
        std::string_view text;
        bool holdsNumber;
        // Counted from the start of the text, with skipped spaces and the radix prefix included: "
        // 3" gives 3 and "&H1A" gives 4. Without a number it is 0, even if spaces came first.
        std::size_t used;
    };
    // The count ends at the first character that does not belong to the number. In "&O78" the 8 is
    // no octal digit, so only "&O7" is read and the count is 3.
    const Row rows[] = {
        {"plain integer", "42", true, 2},      {"zero", "0", true, 1},
        {"decimal", "-7.25xyz", true, 5},      {"fraction only", ".5", true, 2},
        {"exponent letter D", "1d2", true, 3}, {"infinity", "inf", true, 3},
        {"hexadecimal float", "0x1p3", true, 5}, {"leading spaces", "  3", true, 3},
        {"radix digits", "&H1A", true, 4},     {"octal after ampersand", "&17", true, 3},
        {"radix digits then a letter", "&h10g", true, 4}, {"octal then a digit 8", "&O78", true, 3},
        {"digit then letter O", "1O", true, 1}, {"long number then text", "1234567890123456789x", true, 19},
        {"number then a blank", "12 ", true, 2},
        {"empty", "", false, 0},               {"spaces only", "   ", false, 0},
        {"letters", "abc", false, 0},          {"dot alone", ".", false, 0},
        {"sign alone", "-", false, 0},         {"radix without digits", "&H", false, 0},
        {"radix with a wrong digit", "&B2", false, 0}, {"ampersand and a letter", "&Z", false, 0},
        {"tab before radix", "\t&H10", false, 0}, {"colon word", ":CONT", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails.
        bool holdsNumber = !row.holdsNumber;
        // No row expects 99, so a count left unwritten shows up too.
        std::size_t used = 99;
        const double value = ParseNumber(row.text, holdsNumber, used);
        EXPECT_EQ(holdsNumber, row.holdsNumber);
        EXPECT_EQ(used, row.used);
        EXPECT_TRUE(SameDouble(value, ParseNumber(row.text)));
        // Set wrong again for the overload without a count, for the same reason as above.
        bool alsoHolds = !row.holdsNumber;
        EXPECT_TRUE(SameDouble(ParseNumber(row.text, alsoHolds), value));
        EXPECT_EQ(alsoHolds, row.holdsNumber);
    }
}

// Digits and exponent each go far beyond the range of a double here, so neither may be cut or
// converted on its own before the two are combined.
TEST(ParseNumber, ReadsLongTexts) {
    // With 399 zeros after the point, the 1 that follows stands for 10^-400. That underflows
    // alone, but times 10^400 it is exactly 1.
    const std::string zeros(399, '0');
    EXPECT_TRUE(SameDouble(ParseNumber("0." + zeros + "1e400"), 1.0));
    EXPECT_TRUE(SameDouble(ParseNumber("0." + zeros + "1D400xyz"), 1.0));
    EXPECT_TRUE(SameDouble(ParseNumber("  " + std::string(500, '9')), kInf));
    // A hundred ones are about 1.11e99, and e-420 brings that to about 1.11e-321. Measured in the
    // smallest subnormal, 2^-1074, this is about 224.9, which rounds to 225, or 0x1.c2p7; hence
    // the exponent -1067.
    EXPECT_TRUE(SameDouble(ParseNumber("-" + std::string(100, '1') + "e-420"), -0x1.c2p-1067));
    // The last sixteen digits are all F, so the 64-bit value is all ones, -1, whatever came
    // before.
    EXPECT_TRUE(SameDouble(ParseNumber("&H" + std::string(200, 'F')), -1.0));
}

// The reference: D taken as E, then strtod in the "C" locale, up to the first zero byte.
double ReferenceDecimal(std::string_view text) {
    // Without a zero byte find gives npos, and substr then takes the whole text. The copy is
    // needed because strtod wants a terminated string and the letters are changed in place.
    std::string copy(text.substr(0, text.find('\0')));
    // The change covers the whole text, not only the place of an exponent, so hexadecimal digits D
    // turn into E as well. The rows "0x1D" and "0xd" expect the same.
    for (char& c : copy) {
        if (c == 'D') c = 'E';
        if (c == 'd') c = 'e';
    }
    // Gives 0 when no number is found, as ParseNumber does. The result may depend on the current
    // rounding direction, so callers must call this while rounding to nearest is set.
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

// Only spaces may come before the ampersand, and at least one character must follow it. "&" alone
// and "\t&H10" are therefore left to the decimal reading, where strtod also gives 0.
bool IsRadixForm(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    // The test for npos must come first: for a text that is empty or all spaces, start is no valid
    // index.
    return start != std::string_view::npos && text.size() - start >= 2 && text[start] == '&';
}

// Texts made of pieces that numbers are made of, and of characters that stop them.
std::string GeneratedNumberText(std::mt19937_64& random) {
    // Joined at random, the pieces give both whole numbers and broken ones, such as an exponent
    // without digits or an unclosed "nan(". 4503599627370497 is 2^52 + 1, where neighbouring
    // doubles are 1 apart, so a fraction after it forces a rounding. The zero byte needs its sv
    // suffix, or the piece would be empty.
    static constexpr std::string_view kPieces[] = {
        "0",  "1",   "7",  "9",   "12345",   "0000",  "4503599627370497", ".",   "e",  "E",
        "d",  "D",   "+",  "-",   "e-3",     "D+2",   "e308",            "e-320", "0x", "0X",
        "1f", "p",   "p-2", "A",  "inf",     "INFINITY", "nan",          "nan(",  ")",  "_",
        " ",  "\t",  "\n", ",",  "&",       "x",     "\xE9",             "\0"sv,  "(",  "Z",
    };
    // A count of 0 is possible and gives the empty text.
    std::uniform_int_distribution<std::size_t> count(0, 8);
    // Both bounds of the distribution are included, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string text;
    for (std::size_t n = count(random); n > 0; --n) text += kPieces[pick(random)];
    return text;
}

// Decimal numbers built digit by digit, many of them near rounding boundaries.
std::string GeneratedDecimal(std::mt19937_64& random) {
    // Up to 40 digits, well past the 17 that identify a double, so digits far to the right can
    // decide the rounding.
    std::uniform_int_distribution<int> digitCount(1, 40);
    std::uniform_int_distribution<int> digit(0, 9);
    // Reaches past both ends of the range of a double, so overflow, subnormals and underflow to 0
    // can occur.
    std::uniform_int_distribution<int> exponent(-340, 320);
    std::bernoulli_distribution coin(0.5);
    std::string text = coin(random) ? "-" : "";
    const int digits = digitCount(random);
    // 0 puts the point before the first digit. A value equal to digits is never reached by the
    // loop, and the number then has no point.
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int i = 0; i < digits; ++i) {
        if (i == point) text += '.';
        text += static_cast<char>('0' + digit(random));
    }
    if (coin(random)) {
        const int power = exponent(random);
        text += coin(random) ? 'd' : 'e';
        if (power < 0) text += '-';
        const int magnitude = power < 0 ? -power : power;
        // Writes the exponent without leading zeros: 305 gives 3, then 30 % 10 = 0, then 5, while
        // 42 skips the hundreds and 7 writes one digit only.
        if (magnitude >= 100) text += static_cast<char>('0' + magnitude / 100);
        if (magnitude >= 10) text += static_cast<char>('0' + magnitude / 10 % 10);
        text += static_cast<char>('0' + magnitude % 10);
    }
    return text;
}

using testing::Escaped;

TEST(ParseNumber, AgreesWithStrtodOnGeneratedDecimalTexts) {
    PELMORY_NEEDS_STRTOD_REFERENCE();
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::size_t> direction(0, 3);
    for (int i = 0; i < 60000; ++i) {
        const std::string text = i % 2 ? GeneratedNumberText(random) : GeneratedDecimal(random);
        // strtod stops at an ampersand and would give 0, so there is no reference for these texts.
        if (IsRadixForm(text)) continue;
        // Must be computed before the guard below changes the rounding direction, because strtod
        // may follow that direction and the reference has to be rounded to nearest.
        const double expected = ReferenceDecimal(text);
        // Lives until the end of the loop body, so the next round computes its reference in the
        // restored direction.
        testing::RoundingDirectionGuard guard(testing::kRoundingDirections[direction(random)].mode);
        const ::testing::AssertionResult same = SameDouble(ParseNumber(text), expected);
        if (!same) {
            ADD_FAILURE() << "text \"" << Escaped(text) << "\": " << same.message();
            // One mismatch is enough; a common fault would otherwise print thousands of texts.
            break;
        }
    }
}

}  // namespace
}  // namespace pelmory
