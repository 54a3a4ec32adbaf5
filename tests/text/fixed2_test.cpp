/*
 * Checks that FormatFixed2 writes a double with two decimals whatever the rounding direction or
 * locale. One table of values and expected texts serves two tests, which run it in turn under the
 * listed rounding directions and under a locale with a decimal comma. The largest double is
 * compared with the digits snprintf writes, and the appending form must keep the text already
 * there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "text/float_test_support.h"
#include "text/text.h"

namespace pelmory {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Fixed2Row {
    const char* label;
    double value;
    const char* text;
};

void ExpectFixed2Rows() {
    // The initialisers are constants, so the inputs do not change with the rounding direction in
    // force. 0.125 lies exactly between two hundredths and gives 0.12; a negative value that comes
    // out as zero loses its sign, so -0.005 gives 0.00.
    static const Fixed2Row rows[] = {
        {"zero", 0.0, "0.00"},
        {"negative zero", -0.0, "0.00"},
        {"half", 0.5, "0.50"},
        {"one", 1.0, "1.00"},
        {"exact half hundredth drops", 0.125, "0.12"},
        {"binary half hundredth drops", 0.135, "0.13"},
        {"0.015 drops", 0.015, "0.01"},
        {"below half", 0.0149999, "0.01"},
        {"just above half", 0.01500001, "0.02"},
        {"0.995 drops", 0.995, "0.99"},
        {"0.996 carries into the integer", 0.996, "1.00"},
        {"9.995 drops", 9.995, "9.99"},
        {"9.996 carries into a new digit", 9.996, "10.00"},
        {"below a hundredth", 0.009, "0.00"},
        {"negative below a hundredth", -0.005, "0.00"},
        {"a hundredth", 0.01, "0.01"},
        // The cut-off is the rounded logarithm, not the value: the largest doubles below 0.01
        // have a logarithm of exactly -2 and still round up to a hundredth.
        {"just below a hundredth, logarithm -2", 0x1.47ae147ae147ap-7, "0.01"},
        {"below a hundredth, logarithm under -2", 0x1.47ae147ae1477p-7, "0.00"},
        {"negative hundredth", -0.01, "-0.01"},
        {"negative half", -0.5, "-0.50"},
        {"negative binary half hundredth", -0.135, "-0.13"},
        {"negative carry", -9.996, "-10.00"},
        {"colour byte", 255.0, "255.00"},
        {"many integer digits", 123456.789, "123456.79"},
        {"tiny", 1e-300, "0.00"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "0.00"},
        {"infinity", kInf, "0.00"},
        {"negative infinity", -kInf, "0.00"},
        {"2^53", 0x1p53, "9007199254740992.00"},
        {"2^63", 0x1p63, "9223372036854775808.00"},
        {"-2^63", -0x1p63, "-9223372036854775808.00"},
        {"1e20 has all its digits", 1e20, "100000000000000000000.00"},
        {"-1e25 has its exact digits", -1e25, "-10000000000000000905969664.00"},
    };
    for (const Fixed2Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FormatFixed2(row.value), row.text);
    }
}

TEST(FormatFixed2, WritesEveryRowInEveryRoundingDirection) {
    testing::InEveryRoundingDirection(ExpectFixed2Rows);
}

TEST(FormatFixed2, WritesEveryRowUnderADecimalCommaLocale) {
    testing::CommaDecimalLocale locale;
    // The skip returns from the test, and the guard's destructor puts the previous locale back on
    // either way out.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectFixed2Rows();
}

TEST(FormatFixed2, WritesEveryIntegerDigitOfTheLargestDouble) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    // The largest double has 309 digits, which fit here with the terminator. It is a whole number,
    // so %.0f writes it exactly and only .00 is left to add.
    char digits[400];
    {
        testing::UseCLocale c;
        std::snprintf(digits, sizeof digits, "%.0f", kLargest);
    }
    std::string expected = digits;
    expected += ".00";
    EXPECT_EQ(FormatFixed2(kLargest), expected);
    EXPECT_EQ(FormatFixed2(-kLargest), '-' + expected);
}

TEST(FormatFixed2, AppendsToTheGivenText) {
    std::string value = "1 ";
    AppendFormatFixed2(value, 0.5);
    EXPECT_EQ(value, "1 0.50");
}

}  // namespace
}  // namespace pelmory
