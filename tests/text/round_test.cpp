/*
 * Checks the conversions from double to 16, 32 and 64-bit integers and to float. They must round
 * to nearest with ties to even, whatever rounding direction is set. The integer tests share a list
 * of small values and of values that fit no width, and add rows for the limits of their own width.
 * Out of range, infinite or NaN input must give the most negative integer, while float overflow
 * gives infinity.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "text/float_test_support.h"
#include "text/text.h"

namespace pelmory {
namespace {

using testing::SameFloat;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RoundRow {
    const char* label;
    double value;
    // Wide enough for the results of the three widths, so that one row type serves them all.
    std::int64_t rounded;
};

// Integer is deduced from the function passed in, so the rows can be given as a plain braced list.
template <typename Integer>
void ExpectRounding(Integer (*round)(double), const std::vector<RoundRow>& rows) {
    testing::InEveryRoundingDirection([&] {
        for (const RoundRow& row : rows) {
            SCOPED_TRACE(row.label);
            // The cast brings the expected value to the type the function returns; rows must hold
            // values that fit it.
            EXPECT_EQ(round(row.value), static_cast<Integer>(row.rounded));
        }
    });
}

// Rows every width shares: small values, ties and the values that fit no width.
std::vector<RoundRow> SharedRows(std::int64_t lowest) {
    // The lowest value is the caller's, as it differs by width. 0.49999999999999994 is the largest
    // double below a half: adding 0.5 and cutting would give 1, since the sum itself rounds up to
    // 1.
    return {
        {"2.5 ties to even", 2.5, 2},
        {"3.5 ties to even", 3.5, 4},
        {"-2.5 ties to even", -2.5, -2},
        {"0.5 ties to zero", 0.5, 0},
        {"-0.4 rounds to zero", -0.4, 0},
        {"1.5 ties to even", 1.5, 2},
        {"-1.5 ties to even", -1.5, -2},
        {"2.6 rounds up", 2.6, 3},
        {"-2.6 rounds down", -2.6, -3},
        {"2.4 rounds down", 2.4, 2},
        {"just below a half", 0.49999999999999994, 0},
        {"negative zero", -0.0, 0},
        {"infinity", kInf, lowest},
        {"negative infinity", -kInf, lowest},
        {"NaN", kNaN, lowest},
        {"largest double", 0x1.fffffffffffffp1023, lowest},
        {"most negative double", -0x1.fffffffffffffp1023, lowest},
    };
}

TEST(RoundToInt16, RoundsTiesToEvenAndGivesMostNegativeOutOfRange) {
    ExpectRounding(RoundToInt16, SharedRows(-32768));
    // 32767.5 lies between 32767 and the even 32768, which is out of range, so the result is
    // -32768. For 40000, clamping would give 32767 and keeping the low 16 bits would give -25536;
    // neither is wanted.
    ExpectRounding(RoundToInt16, {
                                     {"32767.4", 32767.4, 32767},
                                     {"32767.5 rounds out of range", 32767.5, -32768},
                                     {"-32768.5 ties to even inside", -32768.5, -32768},
                                     {"-32768.6 rounds out of range", -32768.6, -32768},
                                     {"-32767.5 ties to even", -32767.5, -32768},
                                     {"40000 is not clamped", 40000.0, -32768},
                                     {"1e10", 1e10, -32768},
                                 });
}

TEST(RoundToInt32, RoundsTiesToEvenAndGivesMostNegativeOutOfRange) {
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    ExpectRounding(RoundToInt32, SharedRows(kLowest));
    // 2147483646.5 goes down to its even neighbour and stays in range, while 2147483647.5 goes up
    // to 2^31 and leaves it. -2147483648.5 ties to -2^31, a true result that equals the out of
    // range answer.
    ExpectRounding(RoundToInt32, {
                                     {"1e10", 1e10, kLowest},
                                     {"2147483646.5 ties to even", 2147483646.5, 2147483646},
                                     {"2147483647.5 rounds out of range", 2147483647.5, kLowest},
                                     {"-2147483648.5 ties to even inside", -2147483648.5, kLowest},
                                     {"-2147483649", -2147483649.0, kLowest},
                                 });
}

TEST(RoundToInt64, RoundsTiesToEvenAndGivesMostNegativeOutOfRange) {
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    ExpectRounding(RoundToInt64, SharedRows(kLowest));
    // From 2^51 to 2^52 doubles are 0.5 apart, so these are the largest ties there are: 2^51 + 1.5
    // goes to 2^51 + 2. Just below 2^63 the step is 1024, which makes the largest value in range
    // 2^63 - 1024.
    ExpectRounding(RoundToInt64, {
                                     {"2^32", 4294967296.0, 4294967296LL},
                                     {"-1", -1.0, -1},
                                     {"2^51 + 0.5 ties to even", 0x1p51 + 0.5, 2251799813685248LL},
                                     {"2^51 + 1.5 ties to even", 0x1p51 + 1.5, 2251799813685250LL},
                                     {"2^52 - 0.5 ties to even", 0x1p52 - 0.5, 4503599627370496LL},
                                     {"largest below 2^63", 0x1.fffffffffffffp62,
                                      9223372036854774784LL},
                                     {"2^63 is out of range", 0x1p63, kLowest},
                                     {"-2^63 is in range", -0x1p63, kLowest},
                                     {"beyond -2^63", -0x1.0000000000001p63, kLowest},
                                 });
}

// The cast keeps the low 32 bits: 2^32 leaves 0, -1 leaves all ones, and 2^63 gives the most
// negative value, whose low half is 0.
TEST(RoundToInt64, KeepsTheValueModulo2To32InItsLowBits) {
    EXPECT_EQ(static_cast<std::uint32_t>(RoundToInt64(4294967296.0)), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(RoundToInt64(-1.0)), 4294967295u);
    EXPECT_EQ(static_cast<std::uint32_t>(RoundToInt64(0x1p63)), 0u);
}

// The expected float is written as an exact constant, so no conversion at run time takes part in
// it.
struct SingleRow {
    const char* label;
    double value;
    float single;
};

void ExpectSingleRows() {
    constexpr float kInfF = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    // 2^24 + 1 lies halfway between two floats and goes to 2^24, the one with the even
    // significand. 0x1.ffffffp127 is halfway between the largest float and 2^128, so it ties to
    // infinity, and the double just below it must still give the largest float. At the other end
    // 2^-150 is half the smallest subnormal and ties to 0, while the next double above it gives
    // 2^-149.
    static const SingleRow rows[] = {
        {"tenth", 0.1, 0x1.99999ap-4f},
        {"third", 1.0 / 3.0, 0x1.555556p-2f},
        {"negative third", -1.0 / 3.0, -0x1.555556p-2f},
        {"2^24 + 1 ties to even", 16777217.0, 16777216.0f},
        {"2^24 + 3 ties to even", 16777219.0, 16777220.0f},
        {"exact", 45.75, 45.75f},
        {"negative zero", -0.0, -0.0f},
        {"largest float", static_cast<double>(kMax), kMax},
        {"just below the overflow midpoint", 0x1.fffffefffffffp127, kMax},
        {"overflow midpoint ties to infinity", 0x1.ffffffp127, kInfF},
        {"negative overflow midpoint", -0x1.ffffffp127, -kInfF},
        {"1e39", 1e39, kInfF},
        {"-1e39", -1e39, -kInfF},
        {"largest double", 0x1.fffffffffffffp1023, kInfF},
        {"infinity", kInf, kInfF},
        {"negative infinity", -kInf, -kInfF},
        {"NaN", kNaN, std::numeric_limits<float>::quiet_NaN()},
        {"half the smallest subnormal ties to zero", 0x1p-150, 0.0f},
        {"above half the smallest subnormal", 0x1.0000000000001p-150, 0x1p-149f},
        {"negative below half the smallest subnormal", -1e-46, -0.0f},
        {"subnormal", 0x1.8p-140, 0x1.8p-140f},
    };
    for (const SingleRow& row : rows) {
        SCOPED_TRACE(row.label);
        // SameFloat rather than EXPECT_EQ, because the NaN row would fail an ordinary comparison.
        EXPECT_TRUE(SameFloat(ToSingle(row.value), row.single));
    }
}

// Near the overflow midpoint and near 2^-150 the wrong direction would swap infinity with the
// largest float, or 0 with a subnormal.
TEST(ToSingle, RoundsToNearestEvenInEveryRoundingDirection) {
    testing::InEveryRoundingDirection(ExpectSingleRows);
}

TEST(ToSingle, RoundsToNearestEvenUnderADecimalCommaLocale) {
    testing::CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectSingleRows();
}

}  // namespace
}  // namespace pelmory
