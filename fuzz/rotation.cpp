// Fuzzes the rotation rule of the map reader: a plane's rotation is brought to 0 or above by
// adding 360 in single precision while it is below 0. The reader computes that loop instead of
// running it; here the loop is run literally and must give the same bits. The input's first
// four bytes are the rotation; it reaches the reader as exact decimal text in a one-plane map.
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
    ClearStore(map);
    return 0;
}
