#include "map/rotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace pelmory {
namespace {

// The rule as written: add 360 in single precision while the value is below 0.
float LiteralLoop(float rotation) {
    float value = rotation;
    while (value < 0.0f) value = value + 360.0f;
    return value;
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

constexpr float kStuckBelow = -8589934592.0f;  // -2^33

// Negative singles from -2^33 up to 0: for every binade, its first and last values, the values
// around the point where a step of 360 leaves the binade, multiples of 360, and random values.
// The count per binade shrinks as the literal loop gets longer, so the test stays quick.
std::vector<float> DenseSample() {
    std::vector<float> sample;
    std::mt19937 random(2024);
    auto add = [&](float value) {
        if (value < 0.0f && value >= kStuckBelow) sample.push_back(value);
    };
    for (int exponent = -149; exponent <= 32; ++exponent) {
        const float low = -std::ldexp(1.0f, exponent);  // the binade [2^e, 2^(e+1)) in magnitude
        const int perEdge = exponent >= 30 ? 1 : exponent >= 24 ? 4 : 64;
        for (int i = 0; i < perEdge; ++i) {
            add(FromBits(Bits(low) + static_cast<std::uint32_t>(i)));          // from 2^e up
            add(FromBits(Bits(low) + 0x800000u - 1u - static_cast<std::uint32_t>(i)));  // below 2^(e+1)
        }
        // Where x + 360 falls below 2^e in magnitude.
        const float edge = low - 360.0f;
        for (int i = -perEdge; i <= perEdge; ++i) add(FromBits(Bits(edge) + static_cast<std::uint32_t>(i)));
        const int randomCount = exponent >= 26 ? 2 : 200;
        for (int i = 0; i < randomCount; ++i) add(FromBits(Bits(low) + (random() & 0x7FFFFFu)));
    }
    // Multiples of 360 and their neighbours, where the loop should land on exactly 0.
    for (double turns : {1.0, 2.0, 3.0, 7.0, 1000.0, 65536.0, 1e6, 3e6, 1e7}) {
        const float multiple = static_cast<float>(-360.0 * turns);
        for (int i = -2; i <= 2; ++i) add(FromBits(Bits(multiple) + static_cast<std::uint32_t>(i)));
    }
    // The tie binade: 360 is 22.5 ulps of 16 for magnitudes in [2^27, 2^28).
    for (std::uint32_t i = 0; i < 6; ++i) add(FromBits(Bits(-134217728.0f) + 1000u + i));
    add(kStuckBelow);
    add(-360.0f);
    add(-std::numeric_limits<float>::denorm_min());
    add(-std::numeric_limits<float>::min());
    return sample;
}

TEST(Rotation, MatchesTheLiteralLoopBitForBit) {
    for (const float rotation : DenseSample()) {
        const float expected = LiteralLoop(rotation);
        ASSERT_EQ(Bits(RotationAtLeastZero(rotation)), Bits(expected))
            << "rotation " << rotation << " (bits " << std::hex << Bits(rotation) << ")";
    }
}

// One step of the loop must not change where it ends. Cheap to check far more densely than the
// literal loop can be run, the largest magnitudes included.
TEST(Rotation, AgreesWithItselfAfterOneStep) {
    std::mt19937 random(99);
    for (int i = 0; i < 200000; ++i) {
        const float magnitude = std::ldexp(1.0f + static_cast<float>(random() & 0x7FFFFF) / 8388608.0f,
                                           static_cast<int>(random() % 42) - 9);
        const float rotation = -magnitude;
        if (rotation < kStuckBelow) continue;
        ASSERT_EQ(Bits(RotationAtLeastZero(rotation)), Bits(RotationAtLeastZero(rotation + 360.0f)))
            << "rotation " << rotation;
    }
}

TEST(Rotation, KeepsTheUsualValues) {
    struct Row {
        const char* label;
        float rotation;
        float expected;
    };
    const Row rows[] = {
        {"-90 becomes 270", -90.0f, 270.0f},
        {"-720 becomes 0", -720.0f, 0.0f},
        {"450 stays", 450.0f, 450.0f},
        {"0 stays", 0.0f, 0.0f},
        {"a tiny negative value rounds up to 360", -1e-10f, 360.0f},
        {"negative infinity becomes 0", -std::numeric_limits<float>::infinity(), 0.0f},
        {"positive infinity stays", std::numeric_limits<float>::infinity(),
         std::numeric_limits<float>::infinity()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Bits(RotationAtLeastZero(row.rotation)), Bits(row.expected));
    }
    EXPECT_EQ(Bits(RotationAtLeastZero(-0.0f)), Bits(-0.0f));
    const float nan = FromBits(0x7FC01234u);
    EXPECT_EQ(Bits(RotationAtLeastZero(nan)), Bits(nan));
    EXPECT_EQ(Bits(RotationAtLeastZero(-nan)), Bits(-nan));
}

// The remainder of -m * 2^k modulo 360 in whole numbers, independent of floating point.
float ExactRemainder(float rotation) {
    int exponent = 0;
    const float fraction = std::frexp(-rotation, &exponent);
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    int shift = exponent - 24;
    std::uint64_t remainder = mantissa % 360;
    for (; shift > 0; --shift) remainder = remainder * 2 % 360;
    return static_cast<float>((360 - remainder) % 360);
}

TEST(Rotation, BelowTheStuckPointGivesTheExactRemainder) {
    std::vector<float> rotations = {FromBits(Bits(kStuckBelow) + 1u), -1e10f, -3.6e10f, -1e20f,
                                    -std::numeric_limits<float>::max()};
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        rotations.push_back(-std::ldexp(1.0f + static_cast<float>(random() & 0x7FFFFF) / 8388608.0f,
                                        34 + static_cast<int>(random() % 94)));
    }
    for (const float rotation : rotations) {
        const float stored = RotationAtLeastZero(rotation);
        ASSERT_EQ(Bits(stored), Bits(ExactRemainder(rotation))) << "rotation " << rotation;
        ASSERT_GE(stored, 0.0f);
        ASSERT_LT(stored, 360.0f);
    }
    // A whole multiple of 360 gives +0, never -0.
    EXPECT_EQ(Bits(RotationAtLeastZero(-360.0f * 1073741824.0f)), Bits(0.0f));
}

TEST(Rotation, DoesNotDependOnTheCallersRoundingDirection) {
    const std::vector<float> sample = DenseSample();
    std::vector<std::uint32_t> nearest;
    for (const float rotation : sample) nearest.push_back(Bits(RotationAtLeastZero(rotation)));
    for (const int direction : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(direction);
        std::vector<std::uint32_t> directed;
        for (const float rotation : sample) directed.push_back(Bits(RotationAtLeastZero(rotation)));
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(directed, nearest) << "rounding direction " << direction;
    }
}

}  // namespace
}  // namespace pelmory
