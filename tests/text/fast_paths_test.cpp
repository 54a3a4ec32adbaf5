// The short paths of the number rules against the rules themselves, on millions of generated
// values: number reading against strtod in the "C" locale, number text against printf, the
// integer and single conversions against the hardware's rounding to nearest, the in-place word
// walk against SplitWords and its block search against the byte loop. Every comparison is bit for bit, and the rule under test runs
// in a rounding direction that changes from value to value, while the reference always runs
// rounding to nearest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/float_test_support.h"
#include "text/text.h"
#include "text/word_walk.h"
#include "support/escaped.h"

namespace pelmory {
namespace {

using namespace std::string_view_literals;
using testing::CLocale;
using testing::SameDouble;
using testing::SameFloat;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// Picks a rounding direction for the rule under test, value by value.
class Directions {
public:
    explicit Directions(std::uint64_t seed) : random_(seed) {}
    int Next() { return testing::kRoundingDirections[pick_(random_)].mode; }

private:
    std::mt19937_64 random_;
    std::uniform_int_distribution<std::size_t> pick_{0, 3};
};

using testing::Escaped;

// ---- Number reading ------------------------------------------------------------------------

// The rule, step by step, with the C library: spaces, then the radix forms, then strtod in
// the "C" locale with every D taken as E, up to the first zero byte; rounding to nearest.
double ReferenceNumber(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0.0;
    text.remove_prefix(start);
    if (text.size() >= 2 && text[0] == '&') {
        unsigned radix = 8;
        std::string_view digits = text.substr(1);
        switch (text[1]) {
            case 'H':
            case 'h':
                radix = 16;
                digits.remove_prefix(1);
                break;
            case 'O':
            case 'o':
                radix = 8;
                digits.remove_prefix(1);
                break;
            case 'B':
            case 'b':
                radix = 2;
                digits.remove_prefix(1);
                break;
            default: break;
        }
        std::uint64_t value = 0;
        for (const char c : digits) {
            unsigned digit = 99;
            if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
            if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
            if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
            if (digit >= radix) break;
            value = value * radix + digit;
        }
        return static_cast<double>(static_cast<std::int64_t>(value));
    }
    std::string copy(text.substr(0, text.find('\0')));
    for (char& c : copy) {
        if (c == 'D') c = 'E';
        if (c == 'd') c = 'e';
    }
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

// Reads every text with ParseNumber in a changing rounding direction, against the reference;
// stops at the first difference.
void ExpectReadAsTheRule(const std::vector<std::string>& texts, std::uint64_t seed) {
    Directions directions(seed);
    for (const std::string& text : texts) {
        const double expected = ReferenceNumber(text);
        double actual = 0.0;
        {
            testing::RoundingDirectionGuard guard(directions.Next());
            actual = ParseNumber(text);
        }
        const ::testing::AssertionResult same = SameDouble(actual, expected);
        if (!same) {
            ADD_FAILURE() << "text \"" << Escaped(text) << "\": " << same.message();
            return;
        }
    }
}

// A text made of pieces, built by appending (GCC 12 warns wrongly about prepending to a
// std::string).
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

std::string Decimal(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

// What may follow a number word's digits: nothing, a separator, a letter that ends it, a
// character that continues it (those leave the short path).
constexpr std::string_view kFollowers[] = {"",
                                           "",
                                           "",
                                           " 7",
                                           ")",
                                           "abc",
                                           ".",
                                           ".5",
                                           "e",
                                           "e+",
                                           "e2",
                                           "D3",
                                           "x1",
                                           "X",
                                           "\0"
                                           "5"sv,
                                           ",1",
                                           "\xE9"};

TEST(ParseNumber, PlainIntegersAgreeWithStrtod) {
    PELMORY_NEEDS_STRTOD_REFERENCE();
    std::vector<std::string> texts;
    for (std::int64_t value = -300000; value <= 300000; ++value) {
        texts.push_back(value < 0 ? Joined({"-", Decimal(static_cast<std::uint64_t>(-value))})
                                  : Decimal(static_cast<std::uint64_t>(value)));
    }
    // Around every power of two and of ten that an integer width or the short path ends at,
    // with every number of digits from 1 to 20 and leading zeros.
    std::vector<std::uint64_t> edges;
    for (int bit = 1; bit < 64; ++bit) edges.push_back(std::uint64_t{1} << bit);
    for (std::uint64_t power = 10; power <= 1000000000000000000u; power *= 10)
        edges.push_back(power);
    for (const std::uint64_t edge : edges) {
        for (std::uint64_t delta = 0; delta <= 3; ++delta) {
            for (const std::uint64_t value : {edge - delta, edge + delta}) {
                for (const std::string_view follower : kFollowers) {
                    texts.push_back(Joined({Decimal(value), follower}));
                    texts.push_back(Joined({"-", Decimal(value), follower}));
                }
                texts.push_back(Joined({"000", Decimal(value)}));
            }
        }
    }
    texts.push_back(std::string(15, '9'));
    texts.push_back(std::string(16, '9'));
    texts.push_back(Joined({"-", std::string(15, '0')}));
    texts.push_back(Joined({std::string(30, '0'), "1"}));
    ExpectReadAsTheRule(texts, 1);
}

// Short decimals in every form the short path takes and next to its bounds: mantissas up to
// 20 digits (many near 2^53), fractions, exponents with e, E, d and D up to four digits, and
// the followers above; fractions that are exact in binary, which skip the rounding step.
std::string GeneratedDecimal(std::mt19937_64& random) {
    std::uniform_int_distribution<int> digitCount(1, 20);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<std::size_t> follower(0, std::size(kFollowers) - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    std::string digits;
    if (kind(random) == 0) {
        std::uniform_int_distribution<std::int64_t> near(-1000, 1000);
        digits = Decimal(static_cast<std::uint64_t>((std::int64_t{1} << 53) + near(random)));
    } else {
        std::uniform_int_distribution<int> digit(0, 9);
        const int count = digitCount(random);
        for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + digit(random));
    }
    std::string text = kind(random) < 4 ? "-" : "";
    const std::size_t point =
        std::uniform_int_distribution<std::size_t>(0, digits.size() + 1)(random);
    if (point > digits.size()) {
        text += digits;  // no point at all
    } else {
        text += Joined({std::string_view(digits).substr(0, point), ".",
                        std::string_view(digits).substr(point)});
    }
    if (kind(random) < 5) {
        static constexpr char kLetters[] = {'e', 'E', 'd', 'D'};
        text += kLetters[static_cast<std::size_t>(kind(random)) % 4];
        const int power = exponent(random);
        if (power < 0)
            text += '-';
        else if (kind(random) < 3)
            text += '+';
        if (kind(random) == 0) text += '0';
        text += Decimal(static_cast<std::uint64_t>(power < 0 ? -power : power));
    }
    text += kFollowers[follower(random)];
    return text;
}

TEST(ParseNumber, ShortDecimalsAgreeWithStrtod) {
    PELMORY_NEEDS_STRTOD_REFERENCE();
    std::mt19937_64 random(53);
    std::vector<std::string> texts;
    for (int i = 0; i < 500000; ++i) texts.push_back(GeneratedDecimal(random));
    // Odd multiples of 2^-k (k from 1 to 22) whose digits fit the short path, written with all
    // k fraction digits, with trailing zeros and with an exponent; and beside each a number one
    // unit of its last digit away, which is not exact.
    std::uniform_int_distribution<std::uint64_t> any;
    for (int k = 1; k <= 22; ++k) {
        std::uint64_t five = 1;
        for (int i = 0; i < k; ++i) five *= 5;
        const std::uint64_t most = (std::uint64_t{1} << 53) / five;
        const auto fractionDigits = static_cast<std::size_t>(k);
        for (int n = 0; n < 3000; ++n) {
            const std::uint64_t scaled = ((any(random) % most) | 1) * five;  // odd / 2^k, times 10^k
            std::string digits = Decimal(scaled);
            if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
            const std::string_view whole = std::string_view(digits).substr(0, digits.size() - fractionDigits);
            const std::string_view fraction = std::string_view(digits).substr(digits.size() - fractionDigits);
            const std::string power = Decimal(fractionDigits);
            texts.push_back(Joined({"-", whole, ".", fraction}));
            texts.push_back(Joined({whole, ".", fraction, "000"}));
            texts.push_back(Joined({Decimal(scaled), "e-", power}));
            texts.push_back(Joined({Decimal(scaled + 1), "D-", power}));
        }
    }
    // Exact ties of the correctly rounded multiplication: q * 10^p = (q * 5^p) * 2^p where
    // q * 5^p is an odd number of 54 bits, so the value lies halfway between two doubles.
    for (int power = 1; power <= 22; ++power) {
        std::uint64_t five = 1;
        for (int i = 0; i < power; ++i) five *= 5;
        if (five >= (std::uint64_t{1} << 53)) break;
        const std::uint64_t low = ((std::uint64_t{1} << 53) + five - 1) / five;
        const std::uint64_t high = (std::uint64_t{1} << 54) / five;
        for (std::uint64_t q = low | 1, n = 0; q < high && n < 2000;
             q += 2 * (1 + (high - low) / 4000), ++n) {
            texts.push_back(Joined({Decimal(q), "e", Decimal(static_cast<std::uint64_t>(power))}));
            texts.push_back(
                Joined({"-", Decimal(q), "0d", Decimal(static_cast<std::uint64_t>(power - 1))}));
        }
    }
    ExpectReadAsTheRule(texts, 2);
}

TEST(ParseNumber, FormsOutsideTheShortPathsAgreeWithTheRule) {
    PELMORY_NEEDS_STRTOD_REFERENCE();
    std::vector<std::string> texts = {
        "+5",
        "+0.5",
        "\t5",
        "\n-5",
        " 5",
        "  -7.25xyz",
        "0x1A",
        "0X1p3",
        "-0x10",
        "00x5",
        "inf",
        "-INF",
        "nan",
        "NaN(12)",
        "infinity",
        "1e",
        "1e+",
        "1e-",
        "1ex",
        "1e1234",
        "1e0000",
        ".",
        "-.",
        "-",
        ".e5",
        "5.",
        "-.5",
        ".5e1",
        "1.5x",
        "0.0",
        "-0",
        "-0.0e5",
        "&H1A",
        "&hFFFFFFFFFFFFFFFF",
        "&O777",
        "&o8",
        "&B101",
        "&b2",
        "&17",
        "&Z",
        "&",
        "  &H10",
        "\t&H10",
        "& 7",
        "&H20000000000001",
        "&H7FFFFFFFFFFFFFFF",
        "1,5",
        "4.9e-324",
        "2.4703282292062328e-324",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
    };
    std::mt19937_64 random(324);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> kind(0, 3);
    // Subnormals and values all over the range, written with 17 and with 6 significant digits.
    for (int i = 0; i < 100000; ++i) {
        const double value = kind(random) == 0
                                 ? std::bit_cast<double>(bits(random) >> 12)  // subnormal or zero
                                 : std::bit_cast<double>(bits(random) & ~(std::uint64_t{1} << 63));
        if (!std::isfinite(value)) continue;
        char text[64];
        std::snprintf(text, sizeof text, kind(random) < 2 ? "%.17g" : "%.6e", value);
        texts.push_back(text);
    }
    // Around every power of ten.
    for (int power = -330; power <= 310; ++power) {
        const std::string exponent = Joined({"e", std::to_string(power)});
        for (const char* mantissa : {"1", "9.999999999999999", "1.000000000000001", "5",
                                     "4.9999999999999999", "99999999999999999999", "0.1"}) {
            texts.push_back(Joined({mantissa, exponent}));
        }
    }
    // Radix forms of every length.
    std::uniform_int_distribution<int> length(0, 20);
    static constexpr char kDigits[] = "0123456789abcdefABCDEFgz";
    std::uniform_int_distribution<std::size_t> digit(0, sizeof kDigits - 2);
    for (int i = 0; i < 20000; ++i) {
        static constexpr const char* kPrefixes[] = {"&H", "&h", "&O", "&o", "&B", "&b", "&", " &H"};
        std::string text = kPrefixes[static_cast<std::size_t>(i) % 8];
        for (int n = length(random); n > 0; --n) text += kDigits[digit(random)];
        texts.push_back(text);
    }
    ExpectReadAsTheRule(texts, 3);
}

// ---- Number text ---------------------------------------------------------------------------

using testing::PrintfText;

void ExpectSinglesAsPrintf(const std::vector<float>& values, std::uint64_t seed) {
    Directions directions(seed);
    for (const float value : values) {
        for (const float signedValue : {value, -value}) {
            const std::string expected = PrintfText(static_cast<double>(signedValue), 7);
            std::string actual;
            {
                testing::RoundingDirectionGuard guard(directions.Next());
                actual = SingleText(signedValue);
            }
            if (actual != expected) {
                ADD_FAILURE() << "value " << std::hexfloat << signedValue << ": got " << actual
                              << ", expected " << expected;
                return;
            }
        }
    }
}

TEST(SingleText, ShortDecimalsAndWholeNumbersAgreeWithPrintf) {
    std::vector<float> values;
    // Every value a map writes with up to five digits and up to seven decimals, as singles.
    for (std::uint32_t digits = 0; digits <= 99999; ++digits) {
        for (const double scale : {1.0, 1e-1, 1e-2, 1e-3, 1e-5}) {
            values.push_back(static_cast<float>(digits * scale));
        }
    }
    // Whole numbers up to and past 10^7, and the halves below it.
    for (std::int64_t twice = 2 * 9990000; twice <= 2 * 10010000; ++twice) {
        values.push_back(static_cast<float>(static_cast<double>(twice) / 2));
    }
    for (std::uint32_t whole = 0; whole < 300000; whole += 3)
        values.push_back(static_cast<float>(whole) + 0.5f);
    ExpectSinglesAsPrintf(values, 4);
}

TEST(SingleText, TiesBoundariesAndEveryBinadeAgreeWithPrintf) {
    std::vector<float> values;
    std::mt19937_64 random(7);
    // Exact ties of the seventh digit: m / 2^k whose m * 5^k has eight digits ending in 5.
    for (int k = 1; k <= 10; ++k) {
        std::uint64_t five = 1;
        for (int i = 0; i < k; ++i) five *= 5;
        const std::uint64_t low = (10000000 + five - 1) / five;
        const std::uint64_t high =
            std::min<std::uint64_t>(100000000 / five, std::uint64_t{1} << 24);
        std::uniform_int_distribution<std::uint64_t> odd(low / 2, high / 2 - 1);
        for (int n = 0; n < 10000; ++n) {
            values.push_back(std::ldexp(static_cast<float>(2 * odd(random) + 1), -k));
        }
    }
    // The neighbours of every power of ten and of the switch to exponent notation.
    for (int power = -46; power <= 39; ++power) {
        float value = static_cast<float>(std::pow(10.0, power));
        for (int step = 0; step < 40; ++step) value = std::nextafter(value, 0.0f);
        for (int step = 0; step < 80; ++step) {
            values.push_back(value);
            value = std::nextafter(value, kInfF);
        }
    }
    // A sample of every binade, from the subnormals to the largest single, and the values
    // that are not numbers.
    std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (int n = 0; n < 1500; ++n)
            values.push_back(std::bit_cast<float>(exponent << 23 | mantissa(random)));
    }
    values.push_back(kInfF);
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    values.push_back(0.0f);
    ExpectSinglesAsPrintf(values, 5);
}

TEST(DoubleText, WholeNumbersAgreeWithPrintf) {
    std::mt19937_64 random(16);
    std::vector<double> values;
    std::uniform_int_distribution<std::uint64_t> whole(0, 10000000000000000u + 10);
    for (int i = 0; i < 200000; ++i) values.push_back(static_cast<double>(whole(random)));
    for (std::uint64_t power = 1; power <= 100000000000000000u; power *= 10) {
        for (const std::uint64_t value : {power - 1, power, power + 1, 4294967295u + power}) {
            values.push_back(static_cast<double>(value));
        }
    }
    Directions directions(6);
    for (const double value : values) {
        for (const double signedValue : {value, -value}) {
            const std::string expected = PrintfText(signedValue, 16);
            testing::RoundingDirectionGuard guard(directions.Next());
            const std::string actual = DoubleText(signedValue);
            if (actual != expected) {
                ADD_FAILURE() << "value " << std::hexfloat << signedValue << ": got " << actual
                              << ", expected " << expected;
                return;
            }
        }
    }
}

TEST(IntegerText, DigitsAgreeWithPrintf) {
    std::vector<std::int64_t> values;
    for (std::int64_t value = -70000; value <= 70000; ++value) values.push_back(value);
    for (int bit = 0; bit <= 32; ++bit) {
        for (std::int64_t delta = -2; delta <= 2; ++delta) {
            values.push_back((std::int64_t{1} << bit) + delta);
            values.push_back(-(std::int64_t{1} << bit) + delta);
        }
    }
    for (std::int64_t power = 1; power <= 10000000000; power *= 10) {
        for (std::int64_t delta = -2; delta <= 2; ++delta) values.push_back(power + delta);
    }
    std::mt19937_64 random(32);
    std::uniform_int_distribution<std::uint32_t> any;
    for (int i = 0; i < 1000000; ++i) values.push_back(any(random));
    for (const std::int64_t value : values) {
        char expected[32];
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            const auto integer = static_cast<std::int32_t>(value);
            std::snprintf(expected, sizeof expected, "%d", integer);
            ASSERT_EQ(IntegerText(integer), expected);
        }
        if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max()) {
            const auto flags = static_cast<std::uint32_t>(value);
            std::snprintf(expected, sizeof expected, "%u", flags);
            ASSERT_EQ(UnsignedText(flags), expected);
        }
    }
}

// ---- Conversions ---------------------------------------------------------------------------

// Doubles that the conversions meet: whole numbers of every width and near every width's
// bounds, halves, values one ulp beside all of these, values of every magnitude, both zeros,
// the non-finite values and the subnormals.
std::vector<double> ConversionValues() {
    std::vector<double> values;
    const auto around = [&](double value) {
        values.push_back(value);
        values.push_back(std::nextafter(value, kInf));
        values.push_back(std::nextafter(value, -kInf));
    };
    for (int whole = -40000; whole <= 40000; ++whole) {
        around(whole);
        values.push_back(whole + 0.5);
    }
    for (int bit = 0; bit <= 70; ++bit) {
        const double power = std::ldexp(1.0, bit);
        for (const double value : {power, -power, power - 0.5, -power - 0.5, power + 0.5})
            around(value);
    }
    std::mt19937_64 random(64);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 600000; ++i) values.push_back(std::bit_cast<double>(bits(random)));
    std::uniform_int_distribution<int> exponent(-160, 140);
    std::uniform_real_distribution<double> unit(-2.0, 2.0);
    for (int i = 0; i < 600000; ++i) values.push_back(std::ldexp(unit(random), exponent(random)));
    for (const double value : {0.0, -0.0, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min()}) {
        values.push_back(value);
    }
    return values;
}

template <typename Integer>
Integer ReferenceRound(double value) {
    constexpr Integer kLowest = std::numeric_limits<Integer>::min();
    if (!std::isfinite(value)) return kLowest;
    testing::RoundingDirectionGuard nearest(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    if (!(rounded >= static_cast<double>(kLowest) && rounded < -static_cast<double>(kLowest)))
        return kLowest;
    return static_cast<Integer>(rounded);
}

TEST(RoundToInteger, WholeNumbersAndEveryOtherValueAgreeWithNearestRounding) {
    Directions directions(8);
    for (const double value : ConversionValues()) {
        const std::int16_t expected16 = ReferenceRound<std::int16_t>(value);
        const std::int32_t expected32 = ReferenceRound<std::int32_t>(value);
        const std::int64_t expected64 = ReferenceRound<std::int64_t>(value);
        testing::RoundingDirectionGuard guard(directions.Next());
        if (RoundToInt16(value) != expected16 || RoundToInt32(value) != expected32 ||
            RoundToInt64(value) != expected64) {
            ADD_FAILURE() << "value " << std::hexfloat << value;
            return;
        }
    }
}

float ReferenceSingle(double value) {
    if (value >= 0x1.ffffffp127) return kInfF;
    if (value <= -0x1.ffffffp127) return -kInfF;
    testing::RoundingDirectionGuard nearest(FE_TONEAREST);
    const volatile double pinned = value;
    return static_cast<float>(pinned);
}

TEST(ToSingle, EveryValueAgreesWithNearestRounding) {
    std::vector<double> values = ConversionValues();
    // Ties between two singles, the values beside them, and the ends of the normal range.
    std::mt19937_64 random(24);
    std::uniform_int_distribution<std::uint32_t> single(0, 0x7F7FFFFE);
    for (int i = 0; i < 300000; ++i) {
        const float low = std::bit_cast<float>(single(random));
        const double tie =
            (static_cast<double>(low) + static_cast<double>(std::nextafter(low, kInfF))) / 2;
        for (const double value :
             {tie, -tie, std::nextafter(tie, kInf), std::nextafter(tie, -kInf)}) {
            values.push_back(value);
        }
    }
    for (const double edge : {0x1p-126, 0x1.fffffep127, 0x1.ffffffp127, 0x1p-149, 0x1p128}) {
        double value = edge;
        for (int step = 0; step < 8; ++step) value = std::nextafter(value, 0.0);
        for (int step = 0; step < 16; ++step) {
            values.push_back(value);
            values.push_back(-value);
            value = std::nextafter(value, kInf);
        }
    }
    Directions directions(9);
    for (const double value : values) {
        const float expected = ReferenceSingle(value);
        testing::RoundingDirectionGuard guard(directions.Next());
        const ::testing::AssertionResult same = SameFloat(ToSingle(value), expected);
        if (!same) {
            ADD_FAILURE() << "value " << std::hexfloat << value << ": " << same.message();
            return;
        }
    }
}

// ---- Words ---------------------------------------------------------------------------------

// The words SplitWords and WordCursor give, up to most, as the plane reader reads them.
std::vector<std::string> ReferenceWords(std::string_view text, std::int32_t most) {
    std::string split(text);
    const std::int32_t count = SplitWords(split);
    WordCursor cursor(split);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < count && i < most; ++i) words.emplace_back(cursor.Next());
    return words;
}

// Every byte, after word bytes that fill each place of the first blocks and the ones after them,
// and with more word bytes after it or the end of the text: the block search stops where the
// byte loop does.
TEST(WordEnd, BlocksAgreeWithTheByteLoopInEveryPlace) {
    using text_detail::WordEnd;
    using text_detail::WordScan;
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t before = 0; before <= 40; ++before) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
                std::string text(before, 'a');
                text += static_cast<char>(byte);
                text += std::string(after, 'b');
                const char* const first = text.data();
                const char* const end = first + text.size();
                ASSERT_EQ(WordEnd<WordScan::Blocks>(first, end), WordEnd<WordScan::Bytes>(first, end))
                    << "byte " << byte << " after " << before;
            }
        }
    }
}

TEST(FirstWords, FindsTheWordsOfSplitWordsInPlace) {
    // Separators, the zero byte, bytes just below and above the byte the word end search looks
    // for first ("*"), other control and high bytes, ordinary word bytes, and the pieces of
    // numbers.
    static constexpr std::string_view kBytes[] = {
        " ",    "\t",   "(", ")", "\0"sv, "*", ")",      "&",  "!",   "\x01", "\r",
        "\x7F", "\xFF", "a", "7", "-",    "+", "e1u1/x", "  ", " ( ", " ) ( ",
        "0",    "42",   ".", "5", "e",    "x", "-3472",  "0.125", "1234567890123456"};
    std::mt19937_64 random(18);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> mostWords(0, 24);
    std::string_view words[32];
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const int pieces = i % 1000 == 0 ? 2000 : length(random);
        for (int n = 0; n < pieces; ++n) text += kBytes[piece(random)];
        const std::int32_t most = mostWords(random);
        const std::int32_t found = FirstWords(text, words, most);
        const std::vector<std::string> expected = ReferenceWords(text, most);
        if (found < 0) {
            ASSERT_NE(text.find('\0'), std::string::npos) << Escaped(text);
            continue;
        }
        ASSERT_EQ(found, static_cast<std::int32_t>(expected.size())) << Escaped(text);
        for (std::int32_t w = 0; w < found; ++w) {
            const std::string& word = expected[static_cast<std::size_t>(w)];
            ASSERT_EQ(words[w], word) << Escaped(text);
        }
    }
}

}  // namespace
}  // namespace pelmory
