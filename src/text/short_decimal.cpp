#include "text/short_decimal.h"

#include <array>
#include <cstdint>

#include "text/float_pin.h"
#include "text/text.h"

namespace pelmory::text_detail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---- Short decimals --------------------------------------------------------------------------

// A shortcut for the decimal words that maps are full of ("0.125", "-12.25", "45.7",
// "-2464.000000", "-1.3853344917", "8.5e+9"): the strtod form copies the word and calls
// from_chars (in parse_number.cpp), which costs far more for them (BM_ParseNumber/MapFractions; bench/run's whole-run
// row, where every fraction of a plane line comes here).
//
// It takes only the form [-]digits[.digits][(e|E|d|D)[sign]digits], with at most 19 digits and
// one to three exponent digits, read as a whole number m and a power of ten p (the exponent
// less the number of fraction digits). strtod reads that form the same way and stops right
// after it. When m is at most 2^53 and p lies within [-22, 22], m and 10^|p| are both exact
// doubles, so the correctly rounded m * 10^p that strtod gives is one correctly rounded
// multiplication or division (Clinger's fast path), made rounding to nearest. Three cases need
// no rounding at all, and so no change of direction: p = 0; m / 10^k where 5^k divides m,
// which is the whole number m / 5^k times 2^-k (".5", ".25", ".875": the fractions of eighths
// that coordinates and scales have); and m * 10^k that is a whole number up to 2^53 ("8.5e+9",
// "-8e9": the rotations some editors write). Every other text is left to the strtod form.
// ParseNumber.ShortDecimalsAgreeWithStrtod holds this to strtod.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::array<std::uint64_t, 23> PowersOfFive() {
    std::array<std::uint64_t, 23> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 5;  // 5^22 < 2^52
    return powers;
}

constexpr std::array<std::uint64_t, 23> kPowersOfFive = PowersOfFive();
constexpr double kPowersOfTwo[] = {0x1p0,   0x1p-1,  0x1p-2,  0x1p-3,  0x1p-4,  0x1p-5,
                                   0x1p-6,  0x1p-7,  0x1p-8,  0x1p-9,  0x1p-10, 0x1p-11,
                                   0x1p-12, 0x1p-13, 0x1p-14, 0x1p-15, 0x1p-16, 0x1p-17,
                                   0x1p-18, 0x1p-19, 0x1p-20, 0x1p-21, 0x1p-22};

// Adds the digits at the start of [at, end) to value, which wraps when there are too many (the
// caller counts them).
const char* TakeDigits(const char* at, const char* end, std::uint64_t& value) {
    for (; at != end && IsDigit(*at); ++at) value = value * 10 + static_cast<unsigned>(*at - '0');
    return at;
}

// The one rounding step. Out of line: most words need neither it nor the rounding scope.
[[gnu::noinline]] double ScaledByPowerOfTen(double mantissa, int power) {
    RoundToNearestScope nearest;
    const double scale = kPowersOfTen[power < 0 ? -power : power];
    return power < 0 ? Pin(Pin(mantissa) / scale) : Pin(Pin(mantissa) * scale);
}

}  // namespace

std::size_t ReadShortDecimal(std::string_view text, double& value) {
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t mantissa = 0;
    const char* const integer = at;
    at = TakeDigits(at, end, mantissa);
    std::ptrdiff_t digits = at - integer;
    long power = 0;
    if (at != end && *at == '.') {
        const char* const fraction = ++at;
        at = TakeDigits(at, end, mantissa);
        digits += at - fraction;
        power = fraction - at;
    } else if (at != end && AsciiLower(*at) == 'x') {
        return 0;  // perhaps a hexadecimal number
    }
    if (digits == 0 || digits > 19) return 0;
    if (at != end && (AsciiLower(*at) == 'e' || AsciiLower(*at) == 'd')) {
        ++at;
        const bool negativeExponent = at != end && *at == '-';
        if (at != end && (*at == '-' || *at == '+')) ++at;
        std::uint64_t exponent = 0;
        const char* const exponentDigits = at;
        at = TakeDigits(at, end, exponent);
        if (at == exponentDigits || at - exponentDigits > 3) return 0;
        power += negativeExponent ? -static_cast<long>(exponent) : static_cast<long>(exponent);
    }
    if (mantissa > std::uint64_t{1} << 53 || power < -22 || power > 22) return 0;
    double magnitude = static_cast<double>(mantissa);  // exact
    if (power < 0 && mantissa % kPowersOfFive[-power] == 0) {
        magnitude = static_cast<double>(mantissa / kPowersOfFive[-power]) * kPowersOfTwo[-power];
    } else if (power > 0 && power <= 15 && mantissa <= (std::uint64_t{1} << 53) / kPowersOfFive[power] >> power) {
        magnitude = static_cast<double>((mantissa * kPowersOfFive[power]) << power);  // a whole number below 2^53
    } else if (power != 0 && mantissa != 0) {
        magnitude = ScaledByPowerOfTen(magnitude, static_cast<int>(power));
    }
    value = negative ? -magnitude : magnitude;
    return static_cast<std::size_t>(at - text.data());
}


}  // namespace pelmory::text_detail
