// Used only inside src/text: the short number forms that nearly every number word of a map
// has ("-3472", "0", "0.125", "-2464.000000", "8.5e+9"), read inline by ParseNumber and by the
// word walk that meets them while it finds the words of a text.
//
// Such a word is read as a whole number m of at most 19 digits and a power of ten p, the
// exponent minus the number of fraction digits (trailing zeros of the fraction left out: they
// change nothing). When m is at most 2^53 and p lies within [-22, 22], m and 10^|p| are both
// exact doubles, so the correctly rounded value of m * 10^p is one correctly rounded
// multiplication or division (Clinger's fast path), which is what strtod gives; that step
// rounds to nearest whatever the caller's direction. With p = 0 the value is m itself, and
// when 5^-p divides m it is the whole number m / 5^-p times 2^p: both exact in every
// direction, so no rounding step is needed at all.
//
// Only the form [-]digits[.digits][(e|E|d|D)[sign]digits] is taken, with at least one digit
// before the exponent and one to three in it: D is an exponent letter like E by this tool's
// rule. strtod reads that form the same way and stops right after it, since nothing that
// follows can continue it. Everything strtod reads otherwise - a "+", leading white space,
// "0x", INF and NAN, an exponent letter without digits - and every number beyond the bounds
// is left to ParseNumber's general reading.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/byte_scan.h"
#include "text/float_pin.h"
#include "text/text.h"

namespace pelmory::text_detail {

inline constexpr std::ptrdiff_t kMostPlainDigits = 15;  // 10^15 - 1 is below 2^53
inline constexpr std::ptrdiff_t kMostDigits = 19;       // 10^19 - 1 still fits 64 bits
inline constexpr std::ptrdiff_t kMostExponentDigits = 3;
inline constexpr int kMostPower = 22;
inline constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

// m * 10^power, correctly rounded to nearest in any caller direction; power is -22 to 22. Out
// of line: most words need neither it nor the rounding scope.
[[gnu::noinline]] inline double ScaledByPowerOfTen(double mantissa, int power) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    RoundToNearestScope nearest;
    const double scale = kPowersOfTen[power < 0 ? -power : power];
    return power < 0 ? Pin(Pin(mantissa) / scale) : Pin(Pin(mantissa) * scale);
}

inline bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// What can follow the digits of a whole number and continue it: a fraction, an exponent letter
// or the x of "0x".
constexpr std::array<bool, 256> ContinuesIntegerTable() {
    std::array<bool, 256> table{};
    for (const char c : {'.', 'x', 'X', 'e', 'E', 'd', 'D'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

inline constexpr std::array<bool, 256> kContinuesInteger = ContinuesIntegerTable();

// Adds the digits at at to value, which wraps when there are too many (they are counted).
inline const char* TakeDigits(const char* at, const char* end, std::uint64_t& value) {
    for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    return at;
}

// Eight bytes at once, on little-endian machines, where eight bytes are there to read: the
// count of digits they start with (0 to 8) and, for a count from 1, those digits' value.
//
// Subtracting '0' from every byte leaves digits as 0 to 9 and sets the top bit of a byte below
// '0' (its borrow reaches only higher bytes); adding 0x76 more sets it for a byte above '9'. So
// the lowest flagged byte is the first that is not a digit. The digits are then moved to the
// top of the word, the places below them reading as leading zeros, and joined pairwise: ten
// times each digit plus the next, a hundred times each pair plus the next, ten thousand times
// each group of four plus the next. No step carries between the lanes it keeps.
struct EightDigits {
    int count = 0;
    std::uint64_t value = 0;
};

// The eight bytes at at with '0' subtracted from each, and how many of them, from the first,
// are digits.
struct DigitBlock {
    std::uint64_t digits = 0;
    int count = 0;
};

inline DigitBlock ReadDigitBlock(const char* at) {
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    constexpr std::uint64_t kAboveNine = 0x7676767676767676u;
    DigitBlock result;
    result.digits = byte_scan::LoadBlock(at) - kZeros;
    const std::uint64_t notDigits = (result.digits | (result.digits + kAboveNine)) & byte_scan::kHighBits;
    result.count = notDigits == 0 ? 8 : byte_scan::FirstFlaggedByte(notDigits);
    return result;
}

// The value of the first count digits of a block (count 1 to 8).
inline std::uint64_t JoinDigits(std::uint64_t digits, int count) {
    std::uint64_t lanes = digits << (8 * (8 - count));
    lanes = (lanes * 10 + (lanes >> 8)) & 0x00FF00FF00FF00FFu;
    lanes = (lanes * 100 + (lanes >> 16)) & 0x0000FFFF0000FFFFu;
    lanes = (lanes * 10000 + (lanes >> 32)) & 0x00000000FFFFFFFFu;
    return lanes;
}

inline EightDigits ReadEightDigits(const char* at) {
    const DigitBlock block = ReadDigitBlock(at);
    EightDigits result;
    result.count = block.count;
    if (result.count > 0) result.value = JoinDigits(block.digits, result.count);
    return result;
}

inline constexpr bool kEightAtOnce = byte_scan::kLittleEndian;

// The same for the digits of a fraction: their count, and the value of those up to the last one
// that is not 0 with the count of these (trailing zeros change nothing). A byte is a digit
// other than 0 when its value after the subtraction, below 128, still sets the top bit when
// 127 is added: no such sum carries into the next byte.
struct FractionDigits {
    int count = 0;
    int significant = 0;
    std::uint64_t value = 0;
};

inline FractionDigits ReadEightFractionDigits(const char* at) {
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
    const DigitBlock block = ReadDigitBlock(at);
    FractionDigits result;
    result.count = block.count;
    if (result.count == 0) return result;
    const std::uint64_t taken =
        result.count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * result.count)) - 1;
    const std::uint64_t nonZero = ((block.digits & kLowBits) + kLowBits) & byte_scan::kHighBits & taken;
    if (nonZero == 0) return result;
    result.significant = (63 - std::countl_zero(nonZero)) / 8 + 1;
    result.value = JoinDigits(block.digits, result.significant);
    return result;
}

inline constexpr std::uint64_t kWholePowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000};

// The digits of a fraction, added to value like TakeDigits does, but value and significant (the
// count of digits taken) stop at the last digit that is not 0; digits counts them all.
inline const char* TakeFractionDigits(const char* at, const char* end, std::uint64_t& value,
                                      std::ptrdiff_t& digits, std::ptrdiff_t& significant) {
    std::uint64_t running = value;
    const char* const first = at;
    for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        running = running * 10 + digit;
        if (digit != 0) {
            value = running;
            significant = at - first + 1;
        }
    }
    digits = at - first;
    return at;
}

// The exponent after its letter: an optional sign and one to three digits.
inline bool TakeExponent(const char*& at, const char* end, int& power) {
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    std::uint64_t value = 0;
    const char* const digits = at;
    at = TakeDigits(at, end, value);
    if (at == digits || at - digits > kMostExponentDigits) return false;
    power += negative ? -static_cast<int>(value) : static_cast<int>(value);
    return true;
}

// m / 10^k as the whole number m / 5^k times 2^-k, when 5^k divides m: ".5", ".25", ".875"
// and every fraction of eighths, as map coordinates often have. power is -22 to 22.
inline bool IsDyadic(std::uint64_t mantissa, int power, double& magnitude) {
    if (power >= 0) return false;
    const int k = -power;
    std::uint64_t fives = 1;
    for (int i = 0; i < k; ++i) fives *= 5;  // 5^22 is below 2^52
    if (mantissa % fives != 0) return false;
    const double twoToMinusK = std::bit_cast<double>(static_cast<std::uint64_t>(1023 - k) << 52);
    magnitude = static_cast<double>(mantissa / fives) * twoToMinusK;
    return true;
}

// The fraction, the exponent and the bounds of a short number, after its integer digits.
inline const char* ReadShortDecimalRest(const char* at, const char* end, std::uint64_t mantissa,
                                        std::ptrdiff_t digits, bool negative, double& value) {
    int power = 0;
    const FractionDigits eight = kEightAtOnce && at != end && *at == '.' && end - at > 8
                                     ? ReadEightFractionDigits(at + 1)
                                     : FractionDigits{8, 0, 0};
    if (eight.count < 8) {
        // The integer digits are all taken, wrapping past 19 of them; the count check below
        // then leaves such a number to ParseNumber, so a wrapped mantissa is never used.
        mantissa = mantissa * kWholePowersOfTen[eight.significant] + eight.value;
        digits += eight.count;
        power = -eight.significant;
        at += 1 + eight.count;
    } else if (at != end && *at == '.') {
        std::ptrdiff_t fractionDigits = 0;
        std::ptrdiff_t significant = 0;
        at = TakeFractionDigits(at + 1, end, mantissa, fractionDigits, significant);
        digits += fractionDigits;
        power = -static_cast<int>(significant);
    } else if (at != end && (*at == 'x' || *at == 'X')) {
        return nullptr;  // perhaps a hexadecimal constant
    }
    if (digits == 0 || digits > kMostDigits) return nullptr;
    if (at != end && IsExponentLetter(*at)) {
        ++at;
        if (!TakeExponent(at, end, power)) return nullptr;
    }
    if (mantissa > kExactMantissa) return nullptr;

    double magnitude = static_cast<double>(mantissa);
    if (mantissa != 0 && power != 0) {
        if (power < -kMostPower || power > kMostPower) return nullptr;
        if (!IsDyadic(mantissa, power, magnitude)) magnitude = ScaledByPowerOfTen(magnitude, power);
    }
    value = negative ? -magnitude : magnitude;
    return at;
}

// The short forms at the start of [at, end): returns the end of the number and sets value, or
// returns nullptr for every other text. Plain whole numbers of up to 15 digits, most of the
// words, take the first return.
inline const char* ReadShortNumber(const char* at, const char* end, double& value) {
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t mantissa = 0;
    const char* const integerDigits = at;
    if (kEightAtOnce && end - at >= 8) {
        const EightDigits eight = ReadEightDigits(at);
        mantissa = eight.value;
        at += eight.count;
        if (eight.count == 8) at = TakeDigits(at, end, mantissa);
    } else {
        at = TakeDigits(at, end, mantissa);
    }
    std::ptrdiff_t digits = at - integerDigits;
    const bool continues = at != end && kContinuesInteger[static_cast<unsigned char>(*at)];
    if (!continues && digits != 0 && digits <= kMostPlainDigits) {
        value = negative ? -static_cast<double>(mantissa) : static_cast<double>(mantissa);
        return at;
    }
    return ReadShortDecimalRest(at, end, mantissa, digits, negative, value);
}

}  // namespace pelmory::text_detail
