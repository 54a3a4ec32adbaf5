/*
 * Checks TidyMap, which rewrites a map's planes and fields in place. Plane rotations are floored
 * to whole degrees. A field is chosen by its key: angle becomes a whole number or is cleared, the
 * colour keys get three numbers with two decimals, and origin gets three plain numbers; other keys
 * keep their value. Most field tests go through Tidied, which puts a single field into the map,
 * runs the pass and reads that field back. The last tests cover several fields together and the
 * limits set by the counters.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "map/map.h"
#include "text/text.h"
#include "tidy/tidy.h"

namespace pelmory {
namespace {

// A field's key and value as read back; a failing expectation prints both texts.
using FieldTexts = std::pair<std::string, std::string>;

// Makes copies, so the pair still holds the old texts after the field is changed.
FieldTexts TextsOf(const FieldRecord& field) {
    return {std::string(ReadText(field.key)), std::string(ReadText(field.value))};
}

// Goes through StoreText, so a text longer than its field is cut and a shorter one is filled up
// with zeros.
FieldRecord MakeField(std::string_view key, std::string_view value) {
    FieldRecord field;
    StoreText(field.key, key);
    StoreText(field.value, value);
    return field;
}

FieldTexts Texts(std::string_view key, std::string_view value) {
    return {std::string(key), std::string(value)};
}

// Both texts are empty: clearing takes the key away too, not only the value.
const FieldTexts kClearedField = {"", ""};

// GoogleTest builds a new fixture for each test, so a test starts with a fresh map. Within one
// test the map is shared by all calls of Tidied.
class TidyPass : public testing::Test {
protected:
    // The single field of a map that holds nothing else, after the pass.
    FieldTexts Tidied(std::string_view key, std::string_view value) {
        // Count and field are set again on each call, so the row before leaves nothing that could
        // change this one.
        map_.numFields = 1;
        map_.fields[0] = MakeField(key, value);
        TidyMap(map_);
        return TextsOf(map_.fields[0]);
    }

    MapData map_;
};

struct RuleRow {
    std::string_view label;
    std::string_view value;
    std::string_view expected;
};

// Marks an angle row whose field is cleared (key and value empty) so the writer drops it.
constexpr std::string_view kCleared = "";

TEST_F(TidyPass, FloorsEveryRotationToWholeDegrees) {
    struct Row {
        std::string_view label;
        float rotation;
        float expected;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // 8388607.5 is 2^23 - 0.5; from 2^23 on floats are at least 1 apart and have no fraction. 1e30
    // and infinity fit no integer type, so a floor made by way of an integer would spoil them.
    // -0.5 goes to -1, where cutting off the fraction would give 0.
    const Row rows[] = {
        {"fraction dropped", 45.7f, 45.0f},
        {"zero", 0.0f, 0.0f},
        {"just below a turn", 359.99f, 359.0f},
        {"half", 0.5f, 0.0f},
        {"largest float below one", 0.99999994f, 0.0f},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min(), 0.0f},
        {"largest float with a fraction", 8388607.5f, 8388607.0f},
        {"already whole", 450.0f, 450.0f},
        {"huge", 1e30f, 1e30f},
        {"negative goes down, not toward zero", -0.5f, -1.0f},
        {"negative zero keeps its sign", -0.0f, -0.0f},
        {"infinity", infinity, infinity},
    };
    map_.numPlanes = std::size(rows);
    for (std::uint32_t i = 0; i < map_.numPlanes; ++i) map_.planes[i].rotation = rows[i].rotation;
    TidyMap(map_);
    for (std::uint32_t i = 0; i < map_.numPlanes; ++i) {
        SCOPED_TRACE(rows[i].label);
        // Compares bits, because -0.0f == 0.0f is true and a lost sign would go unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(map_.planes[i].rotation),
                  std::bit_cast<std::uint32_t>(rows[i].expected))
            << map_.planes[i].rotation;
    }
}

TEST_F(TidyPass, KeepsNanRotation) {
    map_.numPlanes = 1;
    map_.planes[0].rotation = std::numeric_limits<float>::quiet_NaN();
    TidyMap(map_);
    // Only the fact that it is a NaN is checked, as a NaN equals nothing, itself included.
    EXPECT_TRUE(std::isnan(map_.planes[0].rotation));
}

TEST_F(TidyPass, ChangesNothingOfAPlaneButItsRotation) {
    PlaneRecord plane;
    plane.points[0] = {1, 2, 3};
    plane.points[2] = {-7, 8, -9};
    StoreText(plane.texture, "base/floor");
    plane.xOffset = 16;
    plane.yOffset = -8;
    plane.rotation = 270.75f;
    plane.xScale = 0.5f;
    plane.yScale = 1.25f;
    plane.contents = 1;
    plane.surfaceFlags = 48;
    plane.value = 7;
    map_.numPlanes = 1;
    // Stores a copy; the local plane stays as it was and serves as the expected record below.
    map_.planes[0] = plane;
    TidyMap(map_);
    // Only the rotation is changed in the expected record, so the comparison of whole records
    // catches a change to any field that takes part in it.
    plane.rotation = 270.0f;
    EXPECT_TRUE(map_.planes[0] == plane);
}

TEST_F(TidyPass, AngleBecomesWholeAngleOfZeroOrMore) {
    // The number is rounded first, ties to even. If that gives -1 or -2 the text stays exactly as
    // written, so "-1.4" is kept; 0 clears the field; other negatives are raised by 360 until they
    // are no longer negative, so -361 becomes 359. Values of 360 and more are not reduced. What
    // does not fit an int32 counts as -2147483648: that is -(5965232 * 360 + 128), and raising it
    // gives 360 - 128 = 232.
    const RuleRow rows[] = {
        {"whole angle stays", "90", "90"},
        {"negative raised by a turn", "-90", "270"},
        {"negative raised by two turns", "-361", "359"},
        {"a full turn is not reduced", "360", "360"},
        {"above a turn is not reduced", "450", "450"},
        {"half rounds to even, down", "89.5", "90"},
        {"half rounds to even, up", "90.5", "90"},
        {"2.5 rounds to even", "2.5", "2"},
        {"1.5 rounds to even", "1.5", "2"},
        {"text after the number ignored", "90abc", "90"},
        {"leading blanks and plus sign dropped", "  +90", "90"},
        {"radix form", "&H5A", "90"},
        {"rounds to -3 and is raised", "-2.6", "357"},
        {"-1 stays", "-1", "-1"},
        {"-2 stays", "-2", "-2"},
        {"rounds to -1: text kept", "-1.4", "-1.4"},
        {"rounds to -2: text kept", "-2.3", "-2.3"},
        {"-1.5 rounds to even -2: text kept", "-1.5", "-1.5"},
        {"-2.5 rounds to even -2: text kept", "-2.5", "-2.5"},
        {"-1 with text around kept as written", " -1 deg", " -1 deg"},
        {"whole negative turn clears", "-360", kCleared},
        {"zero clears", "0", kCleared},
        {"rounds to zero clears", "0.4", kCleared},
        {"negative half rounds to zero and clears", "-0.5", kCleared},
        {"empty value clears", "", kCleared},
        {"no number clears", "abc", kCleared},
        {"out of range gives the most negative int32, raised", "1e10", "232"},
        {"most negative int32 itself", "-2147483648", "232"},
        {"below the int32 range", "-2147483649", "232"},
        {"infinity", "inf", "232"},
        {"not a number", "nan", "232"},
        {"largest int32 is not reduced", "2147483647", "2147483647"},
        {"-3 is raised", "-3", "357"},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.label);
        const FieldTexts expected =
            row.expected == kCleared ? kClearedField : Texts("angle", row.expected);
        EXPECT_EQ(Tidied("angle", row.value), expected);
    }
}

TEST_F(TidyPass, ColourKeysGetThreeComponentsWithTwoDecimals) {
    // Decimals past the second are cut, not rounded: 0.009 gives 0.00, where rounding would give
    // 0.01. Components are words split at blanks, tabs and parentheses, and missing ones count as
    // 0. A comma splits nothing, so "0,5" is one word that reads as 0. Infinities and NaN are
    // written as 0.00.
    const RuleRow rows[] = {
        {"parenthesised", "(1 1 1)", "1.00 1.00 1.00"},
        {"fractions", "1 0.5 0.25", "1.00 0.50 0.25"},
        {"whole numbers", "255 128 64", "255.00 128.00 64.00"},
        {"one component, the others 0", "0.5", "0.50 0.00 0.00"},
        {"empty value", "", "0.00 0.00 0.00"},
        {"fourth component dropped", "1 2 3 4", "1.00 2.00 3.00"},
        {"negative, half toward zero, below a hundredth", "-0.5 0.125 0.009",
         "-0.50 0.12 0.00"},
        {"decimal point in every component", "10 20 30", "10.00 20.00 30.00"},
        {"radix form", "&HFF 0 0", "255.00 0.00 0.00"},
        {"tabs and runs of blanks separate", "\t1  (2)\t\t3 ", "1.00 2.00 3.00"},
        {"words without numbers read as 0", "red green blue", "0.00 0.00 0.00"},
        {"not finite", "inf -inf nan", "0.00 0.00 0.00"},
        {"comma is not a decimal point", "0,5 1 1", "0.00 1.00 1.00"},
    };
    // The full table is run for each of these keys, since they must be treated alike.
    const std::string_view keys[] = {"_color", "color", "fogval", "fogval2", "_sun_color"};
    for (const std::string_view key : keys) {
        for (const RuleRow& row : rows) {
            // Names the key as well as the row, because the same label comes up once for each key.
            SCOPED_TRACE(std::string(key) + ": " + std::string(row.label));
            EXPECT_EQ(Tidied(key, row.value), Texts(key, row.expected));
        }
    }
}

TEST_F(TidyPass, OriginGetsThreePlainNumbers) {
    // Each number is read and written anew in its short form: 10.000 loses its zeros and 3e2
    // becomes 300. At most 16 significant digits are kept, and a large value takes an exponent of
    // three digits, 1e+020. Radix texts come out in decimal, so &o10 gives 8 and &b10 gives 2.
    const RuleRow rows[] = {
        {"trailing zeros and parentheses go, exponent written out", "10.000 (-20.50) 3e2",
         "10 -20.5 300"},
        {"one component, the others 0", "16", "16 0 0"},
        {"short decimals stay", "0.1 0.2 0.3", "0.1 0.2 0.3"},
        {"large value in exponent form", "1e20 0 0", "1e+020 0 0"},
        {"parenthesised", "(0 0 8)", "0 0 8"},
        {"empty value", "", "0 0 0"},
        {"fourth component dropped", "1 2 3 4", "1 2 3"},
        {"sixteen significant digits", "0.1234567890123456789 0 0", "0.1234567890123457 0 0"},
        {"negative zero keeps its sign", "-0 0 0", "-0 0 0"},
        {"radix form", "&H10 &o10 &b10", "16 8 2"},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Tidied("origin", row.value), Texts("origin", row.expected));
    }
}

TEST_F(TidyPass, MatchesKeysTrimmedAndCaseSensitive) {
    struct Row {
        std::string_view label;
        std::string_view key;
        std::string_view value;
        std::string_view expectedValue;
    };
    // Blanks around a key are ignored only for the comparison; tabs and letter case are not. A key
    // must match in full, so neither "angles" nor "fogva" is touched.
    const Row rows[] = {
        {"blanks around angle", "  angle  ", "-90", "270"},
        {"blanks around a colour key", " _color ", "1", "1.00 0.00 0.00"},
        {"blanks around origin", " origin", "(1 2 3)", "1 2 3"},
        {"fogval2 is a key of its own", "fogval2", "1", "1.00 0.00 0.00"},
        {"capitalised angle untouched", "Angle", "-90", "-90"},
        {"upper-case angle untouched", "ANGLE", "-90", "-90"},
        {"upper-case colour untouched", "COLOR", "1", "1"},
        {"capitalised origin untouched", "Origin", "16", "16"},
        {"tab is not trimmed", "angle\t", "-90", "-90"},
        {"leading tab is not trimmed", "\torigin", "16", "16"},
        {"key holding angle as a prefix", "angles", "-90", "-90"},
        {"prefix of a colour key", "fogva", "1", "1"},
        {"longer colour-like key", "fogval3", "1", "1"},
        {"other key", "classname", "0", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Expects the key exactly as it was given, outer blanks included: the pass rewrites the
        // value, never the spelling of a matched key.
        EXPECT_EQ(Tidied(row.key, row.value), Texts(row.key, row.expectedValue));
    }
}

TEST_F(TidyPass, CutsRewrittenValuesTo48Characters) {
    // Only extreme magnitudes make a rewritten value longer than the 48 characters of a value.
    struct Row {
        std::string_view label;
        std::string_view key;
        std::string_view value;
        std::string full;
    };
    // The full texts are built with the formatting functions themselves, so these rows test the
    // joining and the cut, not the digits.
    const Row rows[] = {
        {"colour", "_color", "1e40 1e40 1e40",
         FormatFixed2(1e40) + " " + FormatFixed2(1e40) + " " + FormatFixed2(1e40)},
        {"origin", "origin", "-1e-311 -1e-311 -1e-311",
         DoubleText(-1e-311) + " " + DoubleText(-1e-311) + " " + DoubleText(-1e-311)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Makes sure that the row really is too long; otherwise the check below would pass without
        // anything being cut.
        ASSERT_GT(row.full.size(), 48u) << row.full;
        EXPECT_EQ(Tidied(row.key, row.value), Texts(row.key, row.full.substr(0, 48)));
    }
}

TEST_F(TidyPass, TreatsEveryFieldInUseInStoreOrder) {
    // Two entities' fields, and the pass goes by the field array alone.
    map_.numEntities = 2;
    map_.entities[0] = {2, 0, 0, 0};
    map_.entities[1] = {3, 0, 2, 0};
    const FieldRecord before[] = {
        MakeField("classname", "light"),  MakeField("angle", "-90"),
        MakeField("classname", "info"),   MakeField("angle", "0"),
        MakeField("_color", "(1 .5 .25)"),
    };
    // The field that is cleared lies in the middle, so the colour field after it shows that the
    // pass goes on and that nothing moves up.
    const FieldTexts after[] = {
        Texts("classname", "light"), Texts("angle", "270"),
        Texts("classname", "info"),  kClearedField,
        Texts("_color", "1.00 0.50 0.25"),
    };
    map_.numFields = std::size(before);
    for (std::uint32_t i = 0; i < map_.numFields; ++i) map_.fields[i] = before[i];
    TidyMap(map_);
    for (std::uint32_t i = 0; i < map_.numFields; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextsOf(map_.fields[i]), after[i]);
    }
    EXPECT_EQ(map_.numFields, std::size(before));  // a cleared field stays in the store
    // Fields keep their places when one is cleared, so the entity record needs no change and must
    // not get one.
    EXPECT_TRUE(map_.entities[1] == (EntityRecord{3, 0, 2, 0}));
}

TEST_F(TidyPass, VisitsOnlyRecordsInUse) {
    // Records at and beyond the counters are not the map's; with counters 0 nothing is visited.
    map_.planes[0].rotation = 45.7f;
    // The fields and rotations set here would all be changed by the pass if it visited them, so an
    // unchanged record proves that it was not reached.
    map_.fields[0] = MakeField("angle", "-90");
    map_.planes[1].rotation = 0.5f;
    map_.fields[1] = MakeField("origin", "1");
    TidyMap(map_);
    EXPECT_EQ(map_.planes[0].rotation, 45.7f);
    EXPECT_EQ(TextsOf(map_.fields[0]), Texts("angle", "-90"));

    // With both counters at 1 the same records at index 0 are now treated, while index 1, the
    // first one past the end, must stay as it is.
    map_.numPlanes = 1;
    map_.numFields = 1;
    TidyMap(map_);
    EXPECT_EQ(map_.planes[0].rotation, 45.0f);
    EXPECT_EQ(TextsOf(map_.fields[0]), Texts("angle", "270"));
    EXPECT_EQ(map_.planes[1].rotation, 0.5f);
    EXPECT_EQ(TextsOf(map_.fields[1]), Texts("origin", "1"));
}

}  // namespace
}  // namespace pelmory
