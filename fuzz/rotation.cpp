// Fuzzes the rotation rule of the map reader: a plane's rotation is brought to 0 or above by
// adding 360 in single precision while it is below 0. The reader computes that loop instead of
// running it; here the loop is run with the hardware's own single-precision additions (see
// ExpectedRotation) and must give the same bits. The input's first four bytes are the rotation;
// it reaches the reader as exact decimal text in a one-plane map.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "map/map.h"
#include "map_checks.h"
#include "support.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

// The loop is run literally up to this magnitude (about a million additions, a millisecond or
// two under the sanitizers), which covers every binade where adding 360 is exact and the one
// where it ties.
constexpr float kLiteralAbove = -377487360.0f;  // -2^20 * 360

// Above kLiteralAbove in magnitude the additions are still taken one by one in single
// precision, but a run of equal steps is crossed at once: once two additions in a row moved x by
// the same amount, every further one does so while the exact sum stays inside the binade of x,
// as both x and the sum are then multiples of the same ulp. The steps themselves are always the
// hardware's own roundings, never worked out here.
float AfterEqualSteps(float x) {
    const float a = x + 360.0f;
    const float b = a + 360.0f;
    const double step = static_cast<double>(b) - static_cast<double>(a);  // exact: both below 2^34
    int exponentOfX = 0;
    int exponentOfB = 0;
    std::frexp(x, &exponentOfX);
    std::frexp(b, &exponentOfB);
    if (static_cast<double>(a) - static_cast<double>(x) != step || exponentOfX != exponentOfB) return a;
    // From y the next sum stays in the binade while y + 360 <= -2^(e-1); so does every value
    // between b and the last one reached.
    const double floor = std::ldexp(1.0, exponentOfB - 1);
    const double room = -floor - 360.0 - static_cast<double>(b);
    if (room < 0) return b;
    const double steps = std::floor(room / step) + 1;
    return static_cast<float>(static_cast<double>(b) + steps * step);  // a multiple of the ulp
}

// Below -2^33 adding 360 no longer changes a single; such a rotation is stored as its exact
// remainder modulo 360, negative infinity as 0, NaN as it is.
float ExpectedRotation(float rotation) {
    if (std::isnan(rotation)) return rotation;
    if (rotation == -std::numeric_limits<float>::infinity()) return 0.0f;
    if (rotation < -8589934592.0f) {
        const double remainder = std::fmod(static_cast<double>(rotation), 360.0);
        return remainder < 0 ? static_cast<float>(remainder + 360.0) : 0.0f;  // never -0
    }
    volatile float x = rotation;  // every sum rounded to single precision, as the rule says
    while (x < kLiteralAbove) x = AfterEqualSteps(x);
    while (x < 0.0f) x = x + 360.0f;
    return x;
}

bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MapData map;
    static const std::string path = ScratchPath("rotation.map");
    if (size < 4) return 0;
    float rotation = 0;
    std::memcpy(&rotation, data, sizeof rotation);
    // Sixteen significant digits read back as the very same single.
    const std::string text = std::isnan(rotation) ? "nan" : DoubleText(rotation);
    WriteFile(path, "{\n{\n0 0 0 0 0 0 0 0 0 t 0 0 " + text + "\n}\n}\n");
    std::ostringstream console;
    Require(ReadMap(path, map, console) == ReadResult::Ok && map.numPlanes == 1, "the one-plane map did not read");
    Require(SameFloat(map.planes[0].rotation, ExpectedRotation(rotation)),
            "rotation " + text + " is not what adding 360 in single precision gives");
    ResetMapData(map);
    return 0;
}
