// Text to number: the radix forms and the decimal form.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "text/float_pin.h"
#include "text/short_number.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::Pin;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The characters of a NaN's "(...)": letters, digits and "_".
bool IsNanCharacter(char c) {
    return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}


// ---- Radix forms ---------------------------------------------------------------------------

unsigned HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 16;
}

double Int64ToDouble(std::int64_t value) {
    // Every integer up to 2^53 in magnitude is a double, so this conversion is exact whatever
    // the rounding direction; only larger values round, and they must round to nearest.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (value >= -kExact && value <= kExact) return static_cast<double>(value);
    RoundToNearestScope nearest;
    return Pin(static_cast<double>(Pin(value)));
}

// Digits of the radix up to the first other character. The sum wraps at 2^64 (so only the
// last 16 hexadecimal digits count) and is then read as a signed 64-bit integer. used is set to
// the number of digits read.
double ReadRadixDigits(std::string_view digits, unsigned radix, bool& holdsNumber, std::size_t& used) {
    std::uint64_t value = 0;
    used = 0;
    for (const char c : digits) {
        const unsigned digit = HexDigitValue(c);
        if (digit >= radix) break;
        value = value * radix + digit;
        holdsNumber = true;
        ++used;
    }
    return Int64ToDouble(static_cast<std::int64_t>(value));
}

// The text after "&": a radix letter, or octal digits starting right there ("&17" is 15). used
// is set to the characters read after the "&", the radix letter included.
double ReadRadixForm(std::string_view afterAmpersand, bool& holdsNumber, std::size_t& used) {
    const std::string_view rest = afterAmpersand.substr(1);
    double value = 0.0;
    switch (afterAmpersand.front()) {
        case 'H':
        case 'h': value = ReadRadixDigits(rest, 16, holdsNumber, used); break;
        case 'O':
        case 'o': value = ReadRadixDigits(rest, 8, holdsNumber, used); break;
        case 'B':
        case 'b': value = ReadRadixDigits(rest, 2, holdsNumber, used); break;
        default: return ReadRadixDigits(afterAmpersand, 8, holdsNumber, used);
    }
    ++used;
    return value;
}

// ---- Short numbers -------------------------------------------------------------------------

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The one rounding step of the short forms (see short_number.h). Out of line: most words need
// neither it nor the rounding scope.
double text_detail::ScaledByPowerOfTen(double mantissa, int power) {
    RoundToNearestScope nearest;
    const double scale = kPowersOfTen[power < 0 ? -power : power];
    return power < 0 ? Pin(Pin(mantissa) / scale) : Pin(Pin(mantissa) * scale);
}

namespace {

// ---- The general reading ---------------------------------------------------------------------

// Every character that strtod in the POSIX locale can take anywhere in a number: white space,
// signs, digits, ".", letters (exponents, hexadecimal digits, INF, INFINITY, NAN and the
// characters of "NAN(...)"), "_" and the parentheses. strtod stops at any other character,
// and at a zero byte, exactly as it stops at the end of the text, so the prefix made of these
// characters is all it needs to see.
bool MayBelongToNumber(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || IsSpace(c) || IsDigit(c) || c == '+' || c == '-' || c == '.' || c == '_' ||
           c == '(' || c == ')';
}

char DAsExponent(char c) {
    if (c == 'D') return 'E';
    if (c == 'd') return 'e';
    return c;
}

bool IsHexDigit(char c) { return HexDigitValue(c) < 16; }

bool StartsWithLetters(std::string_view text, std::string_view lowerCase) {
    if (text.size() < lowerCase.size()) return false;
    for (std::size_t i = 0; i < lowerCase.size(); ++i) {
        if ((text[i] | 0x20) != lowerCase[i]) return false;
    }
    return true;
}

// The exponent digits after an exponent letter, capped far beyond any double's range.
long long ExponentValue(std::string_view text, std::size_t at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (value < 100000000) value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

// Whether a decimal number that from_chars found outside the double range is too large (and
// not too small): the power of ten of its first significant digit is not negative. Only
// numbers from about 1.8e308 up and below about 2.5e-324 are outside the range, so that sign
// tells them apart without any rounding question. The digits hold a non-zero digit.
bool IsOverflow(std::string_view digits) {
    long long power = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    std::size_t at = 0;
    for (; at < digits.size(); ++at) {
        const char c = digits[at];
        if (c == '.') {
            if (seenPoint) break;  // a second point is not part of the number
            seenPoint = true;
            continue;
        }
        if (!IsDigit(c)) break;
        if (!seenSignificant) {
            if (seenPoint) --power;
            seenSignificant = c != '0';
        } else if (!seenPoint) {
            ++power;
        }
    }
    if (at < digits.size() && (digits[at] | 0x20) == 'e') power += ExponentValue(digits, at + 1);
    return power >= 0;
}

// Reads a decimal number as strtod does, rounded to nearest. from_chars leaves the value alone
// when it is out of range; strtod then gives an infinity or zero.
std::size_t ReadDecimalDigits(std::string_view digits, double& value) {
    const std::from_chars_result read =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range) {
        // Only what from_chars took is the number.
        const std::string_view number(digits.data(), static_cast<std::size_t>(read.ptr - digits.data()));
        value = IsOverflow(number) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (read.ec != std::errc()) {
        return 0;
    }
    return static_cast<std::size_t>(read.ptr - digits.data());
}

// mantissa * 2^exponent rounded once to a double, to nearest with ties to even, subnormal
// results included; sticky tells that non-zero digits below the mantissa were dropped.
double ComposeBinary(std::uint64_t mantissa, bool sticky, long long exponent) {
    if (mantissa == 0) return 0.0;
    const int leadingZeros = std::countl_zero(mantissa);
    mantissa <<= leadingZeros;
    exponent -= leadingZeros;
    // The value is now mantissa / 2^63 * 2^top, with mantissa from 2^63 up.
    const long long top = exponent + 63;
    if (top > 1023) return std::numeric_limits<double>::infinity();
    const long long bits = top >= -1022 ? 53 : top + 1075;  // the precision left at that size
    if (bits < 0) return 0.0;
    const int shift = static_cast<int>(64 - bits);
    const std::uint64_t kept = shift == 64 ? 0 : mantissa >> shift;
    const std::uint64_t dropped = shift == 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = dropped > half || (dropped == half && (sticky || (kept & 1) != 0));
    // Exact: the rounded value is a double (or, rounded past the largest one, an infinity).
    return std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), static_cast<int>(exponent + shift));
}

// Reads the digits after "0x" as strtod does, rounded to nearest: hexadecimal digits with an
// optional point, then an optional binary exponent "p" with decimal digits. Sixteen significant
// digits are kept; any non-zero digit after them only matters as more than nothing.
std::size_t ReadHexadecimalDigits(std::string_view digits, double& value) {
    std::uint64_t mantissa = 0;
    long long exponent = 0;
    bool sticky = false;
    bool seenPoint = false;
    std::size_t at = 0;
    for (; at < digits.size(); ++at) {
        const char c = digits[at];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        const unsigned digit = HexDigitValue(c);
        if (digit >= 16) break;
        if (mantissa >> 60 == 0) {
            mantissa = mantissa * 16 + digit;
            if (seenPoint) exponent -= 4;
        } else {
            sticky = sticky || digit != 0;
            if (!seenPoint) exponent += 4;
        }
    }
    if (at < digits.size() && (digits[at] | 0x20) == 'p') {
        std::size_t first = at + 1;
        if (first < digits.size() && (digits[first] == '+' || digits[first] == '-')) ++first;
        if (first < digits.size() && IsDigit(digits[first])) {
            exponent += ExponentValue(digits, at + 1);
            at = first;
            while (at < digits.size() && IsDigit(digits[at])) ++at;
        }
    }
    value = ComposeBinary(mantissa, sticky, exponent);
    return at;
}

bool StartsDigits(std::string_view text, std::size_t at, bool hexadecimal) {
    const auto isDigit = [hexadecimal](char c) { return hexadecimal ? IsHexDigit(c) : IsDigit(c); };
    if (at < text.size() && isDigit(text[at])) return true;
    return at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1]);
}

// What strtod in the "C" locale reads from the start of text: white space, a sign, then an
// infinity, a NaN (with an optional "(...)" of letters, digits and "_"), a hexadecimal number
// after "0x", or a decimal number. Returns the number of characters read, 0 when there is no
// number. The value does not depend on the process locale, nor, within a rounding scope, on
// the caller's rounding direction.
std::size_t ReadLikeStrtod(std::string_view text, double& value) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::string_view rest = text.substr(at);

    std::size_t used = 0;
    if (StartsWithLetters(rest, "inf")) {
        value = std::numeric_limits<double>::infinity();
        used = StartsWithLetters(rest, "infinity") ? 8 : 3;
    } else if (StartsWithLetters(rest, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        used = 3;
        if (rest.size() > 3 && rest[3] == '(') {
            std::size_t close = 4;
            while (close < rest.size() && IsNanCharacter(rest[close])) ++close;
            if (close < rest.size() && rest[close] == ')') used = close + 1;
        }
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x') {
        // "0x" without a hexadecimal digit after it is the number 0 followed by an "x".
        value = 0.0;
        used = StartsDigits(rest, 2, true) ? 2 + ReadHexadecimalDigits(rest.substr(2), value) : 1;
    } else if (StartsDigits(rest, 0, false)) {
        used = ReadDecimalDigits(rest, value);
    }
    if (used == 0) {
        value = 0.0;
        return 0;
    }
    if (negative) value = -value;
    return at + used;
}

// A copy of the number's part of the text, with D taken as E, read as strtod reads it. Kept out
// of line, so that its large frame is not set up for the short decimals.
[[gnu::noinline]] double ReadGeneralDecimal(std::string_view text, bool& holdsNumber, std::size_t& used) {
    std::size_t length = 0;
    while (length < text.size() && MayBelongToNumber(text[length])) ++length;

    constexpr std::size_t kShort = 64;
    char shortCopy[kShort];
    std::string longCopy;
    char* copy = shortCopy;
    if (length > kShort) {
        longCopy.resize(length);
        copy = longCopy.data();
    }
    for (std::size_t i = 0; i < length; ++i) copy[i] = DAsExponent(text[i]);

    RoundToNearestScope nearest;
    double value = 0.0;
    used = ReadLikeStrtod(std::string_view(copy, length), value);
    holdsNumber = used != 0;
    return value;
}

// Every form but the short ones: leading spaces, the radix forms and whatever strtod reads.
// Only the space is skipped before the radix test: a tab before "&" leaves a decimal text,
// which strtod then reads as no number. Kept out of line, so that the short forms do not pay
// for setting it up. used is set to the characters read, the leading spaces included.
[[gnu::noinline]] double ReadOtherForms(std::string_view text, bool& holdsNumber, std::size_t& used) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    text.remove_prefix(start);
    double value = 0.0;
    used = 0;
    if (text.size() >= 2 && text.front() == '&') {
        value = ReadRadixForm(text.substr(1), holdsNumber, used);
        ++used;
    } else if (!text.empty()) {
        value = ReadGeneralDecimal(text, holdsNumber, used);
    }
    if (holdsNumber) used += start;
    else used = 0;
    return value;
}

}  // namespace

double ParseNumber(std::string_view text, bool& holdsNumber) {
    std::size_t used = 0;
    return ParseNumber(text, holdsNumber, used);
}

double ParseNumber(std::string_view text, bool& holdsNumber, std::size_t& used) {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const char* const numberEnd = text_detail::ReadShortNumber(text.data(), end, value);
    holdsNumber = numberEnd != nullptr;
    if (holdsNumber) {
        used = static_cast<std::size_t>(numberEnd - text.data());
        return value;
    }
    return ReadOtherForms(text, holdsNumber, used);
}

double ParseNumber(std::string_view text) {
    bool holdsNumber = false;
    return ParseNumber(text, holdsNumber);
}

}  // namespace pelmory
