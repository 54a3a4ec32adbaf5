// Number to text: integers, and doubles as printf's "%.7g" and "%.16g" write them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "text/integer_text.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::WriteDigits;

// ---- Integers ------------------------------------------------------------------------------

// Wider values (the whole numbers of "%.16g", below 10^16) as up to eight leading digits and
// exactly eight more.
char* WriteDigits(char* out, std::uint64_t value) {
    constexpr std::uint64_t kEightDigits = 100000000;
    if (value <= std::numeric_limits<std::uint32_t>::max()) {
        return WriteDigits(out, static_cast<std::uint32_t>(value));
    }
    char* const at = WriteDigits(out, static_cast<std::uint32_t>(value / kEightDigits));
    char low[10];
    const auto rest = static_cast<std::uint32_t>(value % kEightDigits + kEightDigits);
    WriteDigits(low, rest);  // nine digits, the first of them the 1 that keeps the zeros
    std::memcpy(at, low + 1, 8);
    return at + 8;
}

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

// A short path: a whole number below 10^precision has at most precision digits and a decimal
// exponent below precision, so "%g" writes all its digits in fixed notation, without a point:
// the same text as the integer's, with "-" also for negative zero. The tidy pass writes the
// doubles of fields, mostly whole numbers (BM_DoubleText).
// DoubleText.WholeNumbersAgreeWithPrintf holds it to printf.
bool IsShortWhole(double value, double wholeLimit) {
    return std::fabs(value) < wholeLimit && value == std::trunc(value);
}

char* WriteShortWhole(char* out, double value) {
    if (std::signbit(value)) *out++ = '-';
    return WriteDigits(out, static_cast<std::uint64_t>(std::fabs(value)));
}

// The same for a single below 10^7: converting it to an integer truncates, exactly, and it was
// whole when the integer converts back to it. Most values a map writes are whole (scales of 1,
// rotations of 0), and std::to_chars with a precision is far dearer for them (bench/run's
// "instructions, whole run" row; BM_FormatMap_MaxSize, BM_SingleText).
// SingleText.ShortDecimalsAndWholeNumbersAgreeWithPrintf holds it to printf.
bool WriteShortWholeSingle(char*& out, float value) {
    if (!(std::fabs(value) < 1e7f)) return false;
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<float>(whole) != value) return false;
    char* at = out;
    if (std::signbit(value)) *at++ = '-';
    out = WriteDigits(at, static_cast<std::uint32_t>(whole < 0 ? -whole : whole));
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
    WriteDigits(text, digits);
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

char* WriteDoubleText(char* out, double value) {
    if (IsShortWhole(value, 1e16)) return WriteShortWhole(out, value);
    return WriteGeneral(out, value, 16);
}

void AppendIntegerText(std::string& out, std::int32_t value) {
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(WriteIntegerText(text, value) - text));
}

void AppendUnsignedText(std::string& out, std::uint32_t value) {
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(WriteUnsignedText(text, value) - text));
}

void AppendSingleText(std::string& out, float value) {
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(WriteSingleText(text, value) - text));
}

void AppendDoubleText(std::string& out, double value) {
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(WriteDoubleText(text, value) - text));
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
