// Number to text: integers, and doubles as printf's "%.7g" and "%.16g" write them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "text/text.h"

namespace pelmory {
namespace {

// ---- printf's "%g" ---------------------------------------------------------------------------

// printf writes at least two exponent digits; this tool's number text always has at least
// three ("1e+020", "1e-005").
char* WithLongExponent(char* first, char* last) {
    const auto length = static_cast<std::size_t>(last - first);
    char* const e = static_cast<char*>(std::memchr(first, 'e', length));
    if (e == nullptr) return last;
    char* const digits = e + 2;  // after "e" and the exponent's sign
    const std::ptrdiff_t count = last - digits;
    if (count >= 3) return last;
    const std::ptrdiff_t missing = 3 - count;
    std::memmove(digits + missing, digits, static_cast<std::size_t>(count));
    std::memset(digits, '0', static_cast<std::size_t>(missing));
    return last + missing;
}

// The rule itself: std::to_chars with a precision writes exactly what printf's
// "%.<precision>g" writes in the "C" locale, and it neither reads the locale nor the rounding
// direction.
char* WriteGeneral(char* out, double value, int precision) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);  // printf would write "-nan" for a NaN with the sign bit set
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0) *out++ = '-';
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    const auto result =
        std::to_chars(out, out + kMaxNumberText, value, std::chars_format::general, precision);
    return WithLongExponent(out, result.ptr);
}

// A short path for a single that is a whole number below 10^7 in magnitude: "%.7g" writes all
// its digits in fixed notation, without a point, which is the integer's text, with "-" also for
// negative zero. Converting it to an integer truncates, exactly, and it was whole when the
// integer converts back to it. Most values a map writes are whole (scales of 1, rotations of 0),
// and std::to_chars with a precision is far dearer for them (bench/run's "instructions, whole
// run" row; BM_FormatMap_MaxSize, BM_SingleText).
// SingleText.ShortDecimalsAndWholeNumbersAgreeWithPrintf holds it to printf.
bool WriteShortWholeSingle(char*& out, float value) {
    if (!(std::fabs(value) < 1e7f)) return false;
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<float>(whole) != value) return false;
    char* at = out;
    if (std::signbit(value)) *at++ = '-';
    out = std::to_chars(at, at + kMaxNumberText - 1, whole < 0 ? -whole : whole).ptr;
    return true;
}

// A short path for the single-precision values of maps that are not whole (0.5, 22.5, 0.125,
// 45.7): those whose decimal exponent is -4 to 6, which "%.7g" writes in fixed notation.
//
// Why it is exact: a single has 24 significant bits, and 10^k = 2^k * 5^k with 5^k below 2^28
// for k up to 12, so |value| * 10^k has at most 52 significant bits and every product below
// is exact, in any rounding direction. Scaling by ten until the product reaches 10^6 gives
// the seven leading digits with the rest as an exact fraction, which is rounded half to even
// as printf rounds; the digits are then placed around the point as "%.7g" places them and its
// trailing zeros are dropped. A value below 10^-4 (more than ten scalings), and one whose
// digits round up to 10^7 at a decimal exponent of 6, are left to the rule. It is kept for the
// fractions of rotations and scales (bench/run's "instructions, whole run" row; BM_SingleText).
// SingleText.ShortDecimalsAndWholeNumbersAgreeWithPrintf and
// SingleText.TiesBoundariesAndEveryBinadeAgreeWithPrintf hold it to printf.
bool WriteShortSingleFraction(char*& out, float value) {
    constexpr double kSevenDigits = 1e6;
    constexpr int kMostScalings = 10;
    double scaled = std::fabs(static_cast<double>(value));
    int scalings = 0;
    while (scaled < kSevenDigits) {
        if (scalings == kMostScalings) return false;
        scaled *= 10.0;
        ++scalings;
    }
    if (scaled >= 1e7) return false;  // a value of 10^7 or more
    auto digits = static_cast<std::uint32_t>(scaled);
    const double fraction = scaled - static_cast<double>(digits);
    if (fraction > 0.5 || (fraction == 0.5 && digits % 2 == 1)) ++digits;
    int exponent = 6 - scalings;  // the decimal exponent of the rounded value
    if (digits == 10000000) {
        digits = 1000000;
        ++exponent;
    }
    if (exponent > 6) return false;

    // The seven digits, then room for the fixed-size copies below.
    char text[16] = {};
    std::to_chars(text, text + sizeof text, digits);
    int kept = 7;
    while (text[kept - 1] == '0') --kept;  // digits is at least 10^6, so a digit stays

    char* at = out;
    if (std::signbit(value)) *at++ = '-';
    if (exponent < 0) {
        std::memcpy(at, "0.000", 5);  // exponent -1 to -4: none to three zeros after the point
        at += 1 - exponent;
        std::memcpy(at, text, 8);
        at += kept;
    } else {
        const int integerDigits = exponent + 1;
        std::memcpy(at, text, 8);
        at += integerDigits;
        if (kept > integerDigits) {
            *at = '.';
            std::memcpy(at + 1, text + integerDigits, 8);
            at += 1 + kept - integerDigits;
        }
    }
    out = at;
    return true;
}

}  // namespace

char* WriteSingleText(char* out, float value) {
    if (WriteShortWholeSingle(out, value)) return out;
    if (std::isfinite(value) && WriteShortSingleFraction(out, value)) return out;
    return WriteGeneral(out, static_cast<double>(value), 7);
}

char* WriteDoubleText(char* out, double value) { return WriteGeneral(out, value, 16); }

// Flattened, so that std::to_chars is inlined here rather than called: the fixed layout writes
// eleven integers on every face line (BM_FormatMap_MaxSize, BM_IntegerText).
[[gnu::flatten]] char* WriteIntegerText(char* out, std::int32_t value) {
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

[[gnu::flatten]] char* WriteUnsignedText(char* out, std::uint32_t value) {
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

void AppendIntegerText(std::string& out, std::int32_t value) {
    char text[kMaxNumberText];
    out.append(text, WriteIntegerText(text, value));
}

void AppendUnsignedText(std::string& out, std::uint32_t value) {
    char text[kMaxNumberText];
    out.append(text, WriteUnsignedText(text, value));
}

void AppendSingleText(std::string& out, float value) {
    char text[kMaxNumberText];
    out.append(text, WriteSingleText(text, value));
}

void AppendDoubleText(std::string& out, double value) {
    char text[kMaxNumberText];
    out.append(text, WriteDoubleText(text, value));
}

std::string IntegerText(std::int32_t value) {
    std::string text;
    AppendIntegerText(text, value);
    return text;
}

std::string UnsignedText(std::uint32_t value) {
    std::string text;
    AppendUnsignedText(text, value);
    return text;
}

std::string SingleText(float value) {
    std::string text;
    AppendSingleText(text, value);
    return text;
}

std::string DoubleText(double value) {
    std::string text;
    AppendDoubleText(text, value);
    return text;
}

}  // namespace pelmory
