// The repeated addition of 360 in single precision, computed a binade at a time.
//
// Inside one binade [2^e, 2^(e+1)) of magnitude every single is a multiple of its ulp
// u = 2^(e-23), so while the exact sum x + 360 stays in the binade, fl(x + 360) is x plus 360
// rounded to a multiple of u: the same step every time. The one exception is a tie (360 / u
// ending in exactly one half, which happens for u = 16): the step then depends on the parity
// of x / u, but once one step is taken x / u is even and stays even, so from then on the step
// is constant too. Where the sum leaves the binade, the rounding grid changes; that step is
// taken literally, and the next binade starts over.
#include "map/rotation.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "text/text.h"

namespace pelmory {

namespace {

// Below this, 360 is less than half an ulp (u >= 1024): adding it changes nothing.
constexpr float kStuckBelow = -8589934592.0f;  // -2^33

// Every magnitude handled by the binade steps (from 360 up to 2^33) is a whole multiple of
// 2^-15, the ulp of the binade [256, 512), and stays below 2^49 in these units, so the steps
// are exact in 64-bit integers.
constexpr int kUnitExponent = -15;
constexpr std::int64_t kFullTurn = std::int64_t{360} << -kUnitExponent;

float FromUnits(std::int64_t magnitude) {
    return -static_cast<float>(std::ldexp(static_cast<double>(magnitude), kUnitExponent));
}

// Takes every step that stays inside the binade of x, for x below -360 and at or above -2^33.
float StepsWithinBinade(float x) {
    int exponent = 0;
    std::frexp(x, &exponent);  // |x| lies in [2^(exponent-1), 2^exponent)
    const int binadeExponent = exponent - 1;
    const std::int64_t ulp = std::int64_t{1} << (binadeExponent - 23 - kUnitExponent);
    const std::int64_t binadeFloor = std::int64_t{1} << (binadeExponent - kUnitExponent);
    std::int64_t magnitude =
        static_cast<std::int64_t>(std::ldexp(-static_cast<double>(x), -kUnitExponent));

    // 360 rounded to a multiple of the ulp, as the addition rounds it; a tie goes to the sum
    // whose magnitude is an even multiple of the ulp.
    const std::int64_t below = kFullTurn / ulp * ulp;
    const std::int64_t remainder = kFullTurn - below;
    const auto stepFrom = [&](std::int64_t from) {
        if (2 * remainder == ulp) return ((from - below) / ulp) % 2 == 0 ? below : below + ulp;
        return 2 * remainder < ulp ? below : below + ulp;
    };
    // The rounded sum is the grid step only while the exact sum stays at or above 2^e.
    const auto staysInBinade = [&](std::int64_t from) { return from - kFullTurn >= binadeFloor; };

    if (!staysInBinade(magnitude)) return x;
    magnitude -= stepFrom(magnitude);
    // From here on every step is the same: after one step a tie has left magnitude / ulp even.
    if (staysInBinade(magnitude)) {
        const std::int64_t step = stepFrom(magnitude);
        magnitude -= ((magnitude - kFullTurn - binadeFloor) / step + 1) * step;
    }
    return FromUnits(magnitude);
}

}  // namespace

float RotationAtLeastZero(float rotation) {
    if (!(rotation < 0.0f)) return rotation;  // 0 or more, -0, and NaN stay as they are
    if (rotation == -std::numeric_limits<float>::infinity()) return 0.0f;
    const RoundToNearestScope nearest;
    if (rotation < kStuckBelow) {
        // The value is a whole number, and fmod of doubles is exact.
        const double remainder = std::fmod(static_cast<double>(rotation), 360.0);
        return remainder < 0 ? static_cast<float>(remainder + 360.0) : 0.0f;
    }
    float x = rotation;
    while (x < 0.0f) {
        if (x < -360.0f) x = StepsWithinBinade(x);
        x = x + 360.0f;
    }
    return x;
}

}  // namespace pelmory
