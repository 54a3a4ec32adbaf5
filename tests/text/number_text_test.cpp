/*
 * Checks the text written for integers, floats and doubles. Hand-written rows fix the notation,
 * with at most seven significant digits for a float and sixteen for a double, and run under
 * several rounding directions and a decimal-comma locale. Generated values are then compared with
 * printf's %g, adjusted by PrintfText, to reach cases the rows do not list. Both generated tests
 * share one generator and one comparison, which differ only by precision, type and seed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/float_test_support.h"
#include "text/text.h"

namespace pelmory {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

TEST(IntegerText, WritesPlainDecimalDigits) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(-5), "-5");
    EXPECT_EQ(IntegerText(32767), "32767");
    EXPECT_EQ(IntegerText(-32768), "-32768");
    EXPECT_EQ(IntegerText(std::numeric_limits<std::int32_t>::max()), "2147483647");
    EXPECT_EQ(IntegerText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    std::string line = "value ";
    AppendIntegerText(line, -12);
    EXPECT_EQ(line, "value -12");
}

TEST(UnsignedText, WritesPlainDecimalDigits) {
    EXPECT_EQ(UnsignedText(0), "0");
    EXPECT_EQ(UnsignedText(7), "7");
    EXPECT_EQ(UnsignedText(4294967295u), "4294967295");
    std::string line = "flags ";
    AppendUnsignedText(line, 2147483648u);
    EXPECT_EQ(line, "flags 2147483648");
}

struct SingleTextRow {
    const char* label;
    float value;
    const char* text;
};

struct DoubleTextRow {
    const char* label;
    double value;
    const char* text;
};

void ExpectNumberTextRows() {
    // A float keeps seven significant digits, so 1234567 is written in full while 12345678 needs
    // eight and becomes 1.234568e+007. Exponents have at least three digits, negative zero keeps
    // its sign and NaN loses it.
    static const SingleTextRow singles[] = {
        {"one and a half", 1.5f, "1.5"},
        {"hundred", 100.0f, "100"},
        {"tenth", 0.1f, "0.1"},
        {"45.7", 45.7f, "45.7"},
        {"seven digits", 1234567.0f, "1234567"},
        {"eight digits", 12345678.0f, "1.234568e+007"},
        {"small", 0.00001f, "1e-005"},
        {"third", 1.0f / 3.0f, "0.3333333"},
        {"1e20", 1e20f, "1e+020"},
        {"negative zero", -0.0f, "-0"},
        {"zero", 0.0f, "0"},
        {"2^24 + 1 is 2^24", 16777217.0f, "1.677722e+007"},
        {"ten million", 1e7f, "1e+007"},
        {"below ten million", 9999999.0f, "9999999"},
        {"negative whole", -250.0f, "-250"},
        {"fixed notation down to 1e-4", 0.0001f, "0.0001"},
        {"scale", 0.25f, "0.25"},
        {"rotation", 359.9f, "359.9"},
        {"largest float", std::numeric_limits<float>::max(), "3.402823e+038"},
        {"subnormal", 1e-40f, "9.999946e-041"},
        {"infinity", kInfF, "inf"},
        {"negative infinity", -kInfF, "-inf"},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "nan"},
        {"negative NaN", -std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const SingleTextRow& row : singles) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SingleText(row.value), row.text);
    }
    // Sixteen digits move the switch to exponent notation up to 1e16: 1e15 is written in full and
    // 1e16 as 1e+016. An exponent that already has three digits, as in 1e+100, is not padded.
    static const DoubleTextRow doubles[] = {
        {"one and a half", 1.5, "1.5"},
        {"hundred", 100.0, "100"},
        {"tenth", 0.1, "0.1"},
        {"45.7", 45.7, "45.7"},
        {"seven digits", 1234567.0, "1234567"},
        {"eight digits", 12345678.0, "12345678"},
        {"small", 0.00001, "1e-005"},
        {"third", 1.0 / 3.0, "0.3333333333333333"},
        {"1e20", 1e20, "1e+020"},
        {"1e100", 1e100, "1e+100"},
        {"negative zero", -0.0, "-0"},
        {"sixteen digits", 1e15, "1000000000000000"},
        {"seventeen digits", 1e16, "1e+016"},
        {"largest whole of sixteen digits", 9999999999999998.0, "9999999999999998"},
        {"rounded to sixteen digits", 123456789012345680.0, "1.234567890123457e+017"},
        {"origin component", -20.5, "-20.5"},
        {"fraction", 0.00001234, "1.234e-005"},
        {"largest double", 0x1.fffffffffffffp1023, "1.797693134862316e+308"},
        {"smallest subnormal", 0x1p-1074, "4.940656458412465e-324"},
        {"infinity", kInf, "inf"},
        {"negative infinity", -kInf, "-inf"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const DoubleTextRow& row : doubles) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(DoubleText(row.value), row.text);
    }
}

TEST(NumberText, WritesEveryRowInEveryRoundingDirection) {
    testing::InEveryRoundingDirection(ExpectNumberTextRows);
}

TEST(NumberText, WritesEveryRowUnderADecimalCommaLocale) {
    testing::CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectNumberTextRows();
}

TEST(NumberText, AppendsToTheGivenText) {
    std::string line = "scale ";
    AppendSingleText(line, 0.5f);
    line += ' ';
    AppendDoubleText(line, 1e-7);
    EXPECT_EQ(line, "scale 0.5 1e-007");
}

TEST(NumberText, NonFiniteTextsReadBackAsTheSameKindOfValue) {
    EXPECT_EQ(ParseNumber(DoubleText(kInf)), kInf);
    EXPECT_EQ(ParseNumber(DoubleText(-kInf)), -kInf);
    // NaN compares unequal even to itself, so this needs isnan where the infinities can use
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(ParseNumber(DoubleText(std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_EQ(ParseNumber(SingleText(-kInfF)), -kInf);
    EXPECT_TRUE(std::isnan(ParseNumber(SingleText(std::numeric_limits<float>::quiet_NaN()))));
}

using testing::PrintfText;

// Reads in the "C" locale, so the point in the generated texts is a decimal separator whatever the
// process locale is.
double ReadC(const std::string& text) { return strtod_l(text.c_str(), nullptr, testing::CLocale()); }

// Values that stress %g: random bit patterns, powers of ten and their neighbours, halfway
// points of the last written digit and their neighbours (which also move the switch between
// fixed and exponent notation), subnormals, and whole numbers around 10^precision.
std::vector<double> GeneratedValues(int precision, bool single, std::mt19937_64& random) {
    std::vector<double> values;
    // Adds a value with its two neighbours. For singles the step is taken in float, since a double
    // step would be lost when the value is converted back to float.
    const auto add = [&](double value) {
        if (single) {
            const float f = static_cast<float>(value);
            values.push_back(f);
            values.push_back(std::nextafter(f, kInfF));
            values.push_back(std::nextafter(f, -kInfF));
        } else {
            values.push_back(value);
            values.push_back(std::nextafter(value, kInf));
            values.push_back(std::nextafter(value, -kInf));
        }
    };
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 40000; ++i) {
        if (single) {
            // Random bits cover every sign and exponent evenly, so infinities and NaNs can turn up
            // as well; PrintfText gives nan for the latter.
            values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits(random))));
        } else {
            values.push_back(std::bit_cast<double>(bits(random)));
        }
    }
    // The powers run past both ends of the type. For doubles, 1e-324 reads as 0 and 1e309 as
    // infinity, and their neighbours add the smallest subnormal and the largest finite value.
    const int lowestPower = single ? -46 : -324;
    const int highestPower = single ? 39 : 309;
    std::uniform_int_distribution<int> digit(0, 9);
    for (int power = lowestPower; power <= highestPower; ++power) {
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "e%d", power);
        const std::string exponent = exponentText;
        add(ReadC("1" + exponent));
        add(-ReadC("1" + exponent));
        // All nines and then a 5 sit where rounding can carry into the next power of ten. With
        // seven digits, 9.9999995e-5 becomes 0.0001 when rounded up but 9.999999e-005 when rounded
        // down, so the notation changes too.
        add(ReadC("9." + std::string(static_cast<std::size_t>(precision - 1), '9') + "5" +
                  exponent));
        for (int sample = 0; sample < 20; ++sample) {
            // The first digit runs from 1 to 9 and is never zero, so the 5 added below lands just
            // after the last written digit.
            std::string halfway = {static_cast<char>('1' + digit(random) % 9), '.'};
            for (int d = 1; d < precision; ++d) halfway += static_cast<char>('0' + digit(random));
            add(ReadC(halfway + "5" + exponent));
        }
    }
    // Patterns from 1 up to all fraction bits set have a zero exponent field, which makes them the
    // positive subnormals without zero.
    std::uniform_int_distribution<std::uint64_t> subnormal(1, single ? (1u << 23) - 1
                                                                   : (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < 2000; ++i) {
        if (single) {
            values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(subnormal(random))));
        } else {
            values.push_back(std::bit_cast<double>(subnormal(random)));
        }
    }
    const double limit = single ? 1e7 : 1e16;
    std::uniform_real_distribution<double> whole(0.0, limit);
    for (int i = 0; i < 2000; ++i) add(std::trunc(whole(random)));
    // Crosses the point where whole numbers need one digit too many: 9999999 stays in full and
    // 10000000 becomes 1e+007. Near 1e16 doubles are two apart, so odd steps round to a neighbour
    // and some values repeat.
    for (double step = -3; step <= 3; ++step) add(limit + step);
    return values;
}

template <typename Write>
void ExpectSameAsPrintf(int precision, bool single, Write write) {
    // Fixed seeds make a failure repeatable with the same standard library. The generator also
    // picks the rounding directions, so another draw in GeneratedValues shifts those as well.
    std::mt19937_64 random(single ? 7 : 16);
    std::uniform_int_distribution<std::size_t> direction(0, 3);
    for (const double value : GeneratedValues(precision, single, random)) {
        const std::string expected = PrintfText(value, precision);
        // The guard comes after PrintfText because the C library's own output may follow the
        // current direction. It ends with each iteration, so the next reference text is again made
        // with rounding to nearest.
        testing::RoundingDirectionGuard guard(testing::kRoundingDirections[direction(random)].mode);
        const std::string actual = write(value);
        if (actual != expected) {
            char hex[48];
            // %a shows the exact value, which tells neighbouring doubles apart. Stopping at the
            // first mismatch keeps one broken rule from reporting thousands of values.
            std::snprintf(hex, sizeof hex, "%a", value);
            ADD_FAILURE() << "value " << hex << ": got " << actual << ", expected " << expected;
            return;
        }
    }
}

TEST(SingleText, AgreesWithPrintfOnGeneratedValues) {
    // The generated values were floats before they were widened, so this cast gives back the same
    // number that printf was given.
    ExpectSameAsPrintf(7, true, [](double value) { return SingleText(static_cast<float>(value)); });
}

TEST(DoubleText, AgreesWithPrintfOnGeneratedValues) {
    ExpectSameAsPrintf(16, false, [](double value) { return DoubleText(value); });
}

}  // namespace
}  // namespace pelmory
