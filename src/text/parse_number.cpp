// Text to number: leading spaces, the radix forms, then what strtod reads with D taken as E.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/float_pin.h"
#include "text/short_decimal.h"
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

// From 2^53 up in magnitude the conversion rounds, and it must round to nearest.
double Int64ToDouble(std::int64_t value) {
    RoundToNearestScope nearest;
    return Pin(static_cast<double>(Pin(value)));
}

// Digits of the radix up to the first other character. The sum wraps at 2^64 (so only the
// last 16 hexadecimal digits count) and is then read as a signed 64-bit integer. Returns the
// number of digits read.
std::size_t ReadRadixDigits(std::string_view digits, unsigned radix, double& value) {
    std::uint64_t sum = 0;
    std::size_t used = 0;
    for (const char c : digits) {
        const unsigned digit = HexDigitValue(c);
        if (digit >= radix) break;
        sum = sum * radix + digit;
        ++used;
    }
    value = Int64ToDouble(static_cast<std::int64_t>(sum));
    return used;
}

// The text after "&": a radix letter, or octal digits starting right there ("&17" is 15).
// Returns the characters read after the "&", the radix letter included, or 0 without a digit.
std::size_t ReadRadixForm(std::string_view afterAmpersand, double& value) {
    const std::string_view rest = afterAmpersand.substr(1);
    std::size_t used = 0;
    switch (afterAmpersand.front()) {
        case 'H':
        case 'h': used = ReadRadixDigits(rest, 16, value); break;
        case 'O':
        case 'o': used = ReadRadixDigits(rest, 8, value); break;
        case 'B':
        case 'b': used = ReadRadixDigits(rest, 2, value); break;
        default: return ReadRadixDigits(afterAmpersand, 8, value);
    }
    return used == 0 ? 0 : used + 1;
}

// ---- The strtod form -------------------------------------------------------------------------

// The text is read as strtod reads it with every D taken as E. A D can only matter where an E
// does: as the exponent letter of a decimal number and as a hexadecimal digit; the letters of
// INF and NAN hold none, and those of "NAN(...)" are letters either way.
char DAsExponent(char c) {
    if (c == 'D') return 'E';
    if (c == 'd') return 'e';
    return c;
}

unsigned HexDigitWithDAsE(char c) { return HexDigitValue(DAsExponent(c)); }

bool IsHexDigit(char c) { return HexDigitValue(c) < 16; }  // D and E are both digits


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
    if (at < digits.size() && AsciiLower(digits[at]) == 'e') power += ExponentValue(digits, at + 1);
    return power >= 0;
}

// A copy of a decimal number's characters with D taken as E, read by from_chars, which reads
// what strtod reads (without its leading white space and sign). Rounded to nearest: from_chars
// takes a shortcut through floating-point arithmetic for short numbers, which follows the
// caller's rounding direction. from_chars leaves the value alone when it is out of range;
// strtod then gives an infinity or zero.
std::size_t ReadDecimalCopy(std::string_view digits, double& value) {
    RoundToNearestScope nearest;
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

// The characters a decimal number is written with, each as it is copied (D as E), and 0 for
// every other character. The first other character ends the number for strtod as for
// from_chars, so the copy needs no more.
constexpr std::array<char, 256> DecimalCopyTable() {
    std::array<char, 256> table{};
    for (const char c : std::string_view("0123456789.+-eE")) table[static_cast<unsigned char>(c)] = c;
    table['d'] = 'e';
    table['D'] = 'E';
    return table;
}

constexpr std::array<char, 256> kDecimalCopy = DecimalCopyTable();

char DecimalCopy(char c) { return kDecimalCopy[static_cast<unsigned char>(c)]; }

[[gnu::noinline]] std::size_t ReadLongDecimal(std::string_view text, double& value) {
    std::string copy;
    for (std::size_t at = 0; at < text.size() && DecimalCopy(text[at]) != 0; ++at) {
        copy += DecimalCopy(text[at]);
    }
    return ReadDecimalCopy(copy, value);
}

// Reads a decimal number as strtod does with D taken as E, rounded to nearest. Numbers of up to
// 64 characters, which is nearly all of them, are copied on the stack.
std::size_t ReadDecimalDigits(std::string_view text, double& value) {
    constexpr std::size_t kShort = 64;
    char copy[kShort];
    std::size_t length = 0;
    for (; length < text.size(); ++length) {
        const char c = DecimalCopy(text[length]);
        if (c == 0) break;
        if (length == kShort) return ReadLongDecimal(text, value);
        copy[length] = c;
    }
    return ReadDecimalCopy(std::string_view(copy, length), value);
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

// Reads the digits after "0x" as strtod does, rounded to nearest: hexadecimal digits (D taken
// as E) with an optional point, then an optional binary exponent "p" with decimal digits.
// Sixteen significant digits are kept; any non-zero digit after them only matters as more than
// nothing. Rounding to nearest: ldexp's step past the largest double follows the direction.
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
        const unsigned digit = HexDigitWithDAsE(c);
        if (digit >= 16) break;
        if (mantissa >> 60 == 0) {
            mantissa = mantissa * 16 + digit;
            if (seenPoint) exponent -= 4;
        } else {
            sticky = sticky || digit != 0;
            if (!seenPoint) exponent += 4;
        }
    }
    if (at < digits.size() && AsciiLower(digits[at]) == 'p') {
        std::size_t first = at + 1;
        if (first < digits.size() && (digits[first] == '+' || digits[first] == '-')) ++first;
        if (first < digits.size() && IsDigit(digits[first])) {
            exponent += ExponentValue(digits, at + 1);
            at = first;
            while (at < digits.size() && IsDigit(digits[at])) ++at;
        }
    }
    RoundToNearestScope nearest;
    value = Pin(ComposeBinary(mantissa, sticky, exponent));
    return at;
}

bool StartsDigits(std::string_view text, std::size_t at, bool hexadecimal) {
    const auto isDigit = [hexadecimal](char c) { return hexadecimal ? IsHexDigit(c) : IsDigit(c); };
    if (at < text.size() && isDigit(text[at])) return true;
    return at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1]);
}

// What strtod in the "C" locale reads from the start of text with every D taken as E: white
// space, a sign, then a hexadecimal number after "0x", a decimal number, an infinity or a NaN
// (with an optional "(...)" of letters, digits and "_"). Returns the number of characters read,
// 0 when there is no number. The value depends neither on the process locale nor on the
// caller's rounding direction.
std::size_t ReadLikeStrtod(std::string_view text, double& value) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::string_view rest = text.substr(at);

    std::size_t used = 0;
    if (rest.size() >= 2 && rest[0] == '0' && AsciiLower(rest[1]) == 'x' && StartsDigits(rest, 2, true)) {
        used = 2 + ReadHexadecimalDigits(rest.substr(2), value);
    } else if (StartsDigits(rest, 0, false)) {
        // This also reads "0x" without a hexadecimal digit after it: the number 0, then an "x".
        used = ReadDecimalDigits(rest, value);
    } else if (StartsWithLetters(rest, "inf")) {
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
    }
    if (used == 0) {
        value = 0.0;
        return 0;
    }
    if (negative) value = -value;
    return at + used;
}

// The whole rule: leading spaces, then a radix form or whatever strtod reads. Only the space is
// skipped before the radix test: a tab before "&" leaves a decimal text, which strtod then
// reads as no number. Returns the characters read, 0 for no number. Out of line, so that the
// short decimals do not set up its frame.
[[gnu::noinline]] std::size_t ReadAnyForm(std::string_view text, double& value) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    const std::string_view rest = text.substr(start);
    std::size_t read = 0;
    if (rest.size() >= 2 && rest.front() == '&') {
        read = ReadRadixForm(rest.substr(1), value);
        if (read != 0) ++read;  // the "&"
    } else {
        read = ReadLikeStrtod(rest, value);
    }
    return read == 0 ? 0 : start + read;
}

}  // namespace

double ParseNumber(std::string_view text, bool& holdsNumber, std::size_t& used) {
    double value = 0.0;
    used = text_detail::ReadShortDecimal(text, value);
    if (used == 0) used = ReadAnyForm(text, value);
    holdsNumber = used != 0;
    return holdsNumber ? value : 0.0;
}

double ParseNumber(std::string_view text, bool& holdsNumber) {
    std::size_t used = 0;
    return ParseNumber(text, holdsNumber, used);
}

double ParseNumber(std::string_view text) {
    bool holdsNumber = false;
    return ParseNumber(text, holdsNumber);
}

}  // namespace pelmory
