// Conversions of a parsed double to the integer widths and to single precision.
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
    constexpr double kLow = static_cast<double>(kLowest);
    if (!std::isfinite(value)) return kLowest;
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= kLow && rounded < -kLow)) return kLowest;
    return static_cast<Integer>(rounded);
}

}  // namespace

std::int16_t RoundToInt16(double value) { return RoundToInteger<std::int16_t>(value); }
std::int32_t RoundToInt32(double value) { return RoundToInteger<std::int32_t>(value); }
std::int64_t RoundToInt64(double value) { return RoundToInteger<std::int64_t>(value); }

float ToSingle(double value) {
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
