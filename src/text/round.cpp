// Conversions of a parsed double to the integer widths and to single precision.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "text/float_pin.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::Pin;

// Nearest integer, ties to even, built from exact steps only: truncation is exact, and so is
// the difference between a value and its whole part, so no step depends on the rounding
// direction. A value with a fraction is below 2^52 in magnitude, where whole +/- 1 is exact.
double RoundHalfEven(double value) {
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    if (fraction < 0.5) return whole;
    const double away = whole + std::copysign(1.0, value);
    if (fraction > 0.5) return away;
    return std::fmod(whole, 2.0) == 0.0 ? whole : away;
}

// A rounded value outside the target's range gives the most negative value instead; the check
// is made on the double, because converting an out-of-range double is undefined. The range is
// [lowest, -lowest), both bounds powers of two and so exact doubles.
template <typename Integer>
Integer RoundToInteger(double value) {
    constexpr Integer kLowest = std::numeric_limits<Integer>::min();
    constexpr Integer kHighest = std::numeric_limits<Integer>::max();
    constexpr double kLow = static_cast<double>(kLowest);
    // A short path for the commonest case, a whole number within the range: the conversion
    // truncates, which is exact, and the value was whole exactly when converting back gives
    // it again (a whole value is an exact double, and so is every integer below it in
    // magnitude that a fraction could truncate to). It and the next one (BM_RoundToInt32; in
    // bench/run's whole-run row, the number words of plane lines that are not plain whole
    // numbers) are held to nearest rounding by
    // RoundToInteger.WholeNumbersAndEveryOtherValueAgreeWithNearestRounding.
    if (value >= kLow && value < -kLow) {
        const auto whole = static_cast<Integer>(value);
        if (static_cast<double>(whole) == value) return whole;
    }
    // A second one for every other value below 2^62 in magnitude: converting truncates,
    // exactly; the fraction left is exact too (whole and value share their sign, and whole is
    // at least half of value once it is not 0); so the half-even decision can be made on the
    // 64-bit whole number, with its parity instead of fmod.
    constexpr double kShortLimit = 0x1p62;
    if (value > -kShortLimit && value < kShortLimit) {
        std::int64_t whole = static_cast<std::int64_t>(value);
        const double fraction = value - static_cast<double>(whole);
        const bool odd = (whole & 1) != 0;
        if (fraction > 0.5 || (fraction == 0.5 && odd)) ++whole;
        if (fraction < -0.5 || (fraction == -0.5 && odd)) --whole;
        if (whole < kLowest || whole > kHighest) return kLowest;
        return static_cast<Integer>(whole);
    }
    if (!std::isfinite(value)) return kLowest;
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= kLow && rounded < -kLow)) return kLowest;
    return static_cast<Integer>(rounded);
}

// A short path for zero and for every value whose single is a normal number: rounding a double
// to single precision keeps its sign and exponent and rounds its 52 fraction bits to 23, half
// to even, which is done here on the bits themselves. A carry out of the fraction raises the
// exponent, as it must. The result is a double that is exactly a single, so the final
// conversion is exact in any rounding direction. Results below the smallest normal single, the
// non-finite values and values that round beyond the largest single are left to the rule, which
// changes the rounding direction (BM_ToSingle; in bench/run's whole-run row, the rotations and
// scales of plane lines that are not plain whole numbers).
// ToSingle.EveryValueAgreesWithNearestRounding holds it to nearest rounding.
bool RoundToNormalSingle(double value, float& single) {
    constexpr double kSmallestNormal = 0x1p-126;
    constexpr int kDroppedBits = 52 - 23;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << kDroppedBits) - 1;
    if (value == 0.0) {
        single = static_cast<float>(value);  // exact, and the sign stays
        return true;
    }
    if (!(std::fabs(value) >= kSmallestNormal)) return false;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t lastKept = (bits >> kDroppedBits) & 1;
    bits = (bits + kHalf - 1 + lastKept) & ~kDropped;
    const double rounded = std::bit_cast<double>(bits);
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!(std::fabs(rounded) <= kLargest)) return false;
    single = static_cast<float>(rounded);
    return true;
}

}  // namespace

std::int16_t RoundToInt16(double value) { return RoundToInteger<std::int16_t>(value); }
std::int32_t RoundToInt32(double value) { return RoundToInteger<std::int32_t>(value); }
std::int64_t RoundToInt64(double value) { return RoundToInteger<std::int64_t>(value); }

float ToSingle(double value) {
    float single = 0.0f;
    if (RoundToNormalSingle(value, single)) return single;
    // From the midpoint between the largest float and 2^128 up, rounding to nearest gives an
    // infinity (the tie goes to the even side, which is the infinity). The language leaves the
    // conversion of such a value undefined, so it is not left to the cast.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    RoundToNearestScope nearest;
    return Pin(static_cast<float>(Pin(value)));
}

}  // namespace pelmory
