/*
 * Single plane lines go through ReadPlaneLine, and what it stores, returns and notes is checked.
 * One table pins the record that results from the words by position, and another the returned
 * shape: layout, trailing numbers and stray brackets. A third compares the reading of only the
 * changeable numbers with the full reading, which must find the words in the same places. The last
 * test makes up lines from a fixed seed and compares the reader's notes with a plain word-by-word
 * count written here.
 */
#include "map/plane_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "map_test_support.h"

namespace pelmory {
namespace {

using testing::Repeat;
using testing::Text;

// Takes the values in the order in which the words stand on a line, so an expected record can be
// read against its text. The texture is cut to 80 characters on the way in.
PlaneRecord Plane(Point16 a, Point16 b, Point16 c, std::string_view texture, std::int16_t xOffset,
                  std::int16_t yOffset, float rotation, float xScale, float yScale, std::uint32_t contents,
                  std::uint32_t surfaceFlags, std::uint32_t value) {
    PlaneRecord plane;
    plane.points[0] = a;
    plane.points[1] = b;
    plane.points[2] = c;
    plane.texture = Text<80>(texture);
    plane.xOffset = xOffset;
    plane.yOffset = yOffset;
    plane.rotation = rotation;
    plane.xScale = xScale;
    plane.yScale = yScale;
    plane.contents = contents;
    plane.surfaceFlags = surfaceFlags;
    plane.value = value;
    return plane;
}

// Records compare their floats by value; here -0 and +0 must differ too.
void ExpectSameBits(const PlaneRecord& actual, const PlaneRecord& expected) {
    EXPECT_EQ(actual, expected);
    // Bringing -720 up to 0 with a floating-point remainder can leave -0, which equals 0.0f in the
    // comparison above but has a different sign bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.rotation), std::bit_cast<std::uint32_t>(expected.rotation));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.xScale), std::bit_cast<std::uint32_t>(expected.xScale));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.yScale), std::bit_cast<std::uint32_t>(expected.yScale));
}

// Compares where the words stand and which layout was found, but not the numbers a FaceSource also
// holds; the caller checks those itself.
void ExpectSameSource(const FaceSource& actual, const FaceSource& expected) {
    EXPECT_EQ(actual.lastWordEnd, expected.lastWordEnd);
    EXPECT_EQ(actual.slotsPresent, expected.slotsPresent);
    // Slots that are not present are compared too, so both readings must leave the same positions
    // in them.
    for (int slot = 0; slot < kFaceSlots; ++slot) {
        EXPECT_EQ(actual.wordStart[slot], expected.wordStart[slot]) << "slot " << slot;
        EXPECT_EQ(actual.wordEnd[slot], expected.wordEnd[slot]) << "slot " << slot;
    }
    EXPECT_EQ(actual.hasTexture, expected.hasTexture);
    EXPECT_EQ(actual.textureAxes, expected.textureAxes);
}

struct PlaneRow {
    const char* label;
    std::string line;
    PlaneRecord plane;
};

TEST(PlaneLine, StoresEachWordByItsPosition) {
    // Shared by several spellings of one plane. The lines say -90, which is stored as -90 + 360 =
    // 270.
    const PlaneRecord floor =
        Plane({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, "base/floor", 16, -8, 270.0f, 0.5f, 1.0f, 1, 0, 0);
    // Points and offsets are rounded to the nearest whole number, halves to the even one: 2.5
    // gives 2, 3.5 gives 4 and -32768.5 gives -32768. What does not fit 16 bits, such as 40000 or
    // 1e10, becomes -32768. The trailing numbers wrap to 32 bits instead: -1 gives 0xFFFFFFFF,
    // 4294967296 gives 0 and 4294967297 gives 1. A word without a number still uses up its
    // position, so in "x y z q w 7 e r" the 7 lands in contents.
    const std::vector<PlaneRow> rows = {
        {"the usual form", "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 16 -8 -90 0.5 1 1 0 0", floor},
        {"parentheses left out", "0 0 0 64 0 0 0 64 0 base/floor 16 -8 -90 0.5 1 1 0 0", floor},
        {"parentheses glued and tabs", "(0\t0 0)(64 0 0)(0 64 0)base/floor\t16 -8 -90 0.5 1 1 0 0", floor},
        {"a 19th word and later are ignored",
         "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 16 -8 -90 0.5 1 1 0 0 7 8 9", floor},
        {"ten words leave the rest zero", "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) tex",
         Plane({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, "tex", 0, 0, 0, 0, 0, 0, 0, 0)},
        {"no words at all", "(  )", PlaneRecord{}},
        {"an empty line", "", PlaneRecord{}},
        {"texture letters become lower case, other bytes stay",
         "0 0 0 0 0 0 0 0 0 Base/WALL_\xC4\xD6x 0 0 0 1 1 0 0 0",
         Plane({}, {}, {}, "base/wall_\xC4\xD6x", 0, 0, 0, 1, 1, 0, 0, 0)},
        {"a texture keeps 80 characters", "0 0 0 0 0 0 0 0 0 " + Repeat("T", 90) + " 5",
         Plane({}, {}, {}, Repeat("t", 80), 5, 0, 0, 0, 0, 0, 0, 0)},
        {"rotations are brought to 0 or above", "0 0 0 0 0 0 0 0 0 t 0 0 -720 1 1 0 0 0",
         Plane({}, {}, {}, "t", 0, 0, 0.0f, 1, 1, 0, 0, 0)},
        {"a rotation above 360 stays", "0 0 0 0 0 0 0 0 0 t 0 0 450 1 1 0 0 0",
         Plane({}, {}, {}, "t", 0, 0, 450.0f, 1, 1, 0, 0, 0)},
        {"flags keep the low 32 bits", "0 0 0 0 0 0 0 0 0 t 0 0 0 1 1 -1 4294967296 4294967297",
         Plane({}, {}, {}, "t", 0, 0, 0, 1, 1, 0xFFFFFFFFu, 0, 1)},
        {"integers round to even and overflow to the most negative value",
         "2.5 3.5 -2.5 40000 -32768.5 32767.4 0 0 0 t 1e10 0.5 0 1 1 0 0 0",
         Plane({2, 4, -2}, {-32768, -32768, 32767}, {}, "t", -32768, 0, 0, 1, 1, 0, 0, 0)},
        {"singles round to nearest", "0 0 0 0 0 0 0 0 0 t 0 0 0.1 0.1 1e40 0 0 0",
         Plane({}, {}, {}, "t", 0, 0, 0.1f, 0.1f, std::numeric_limits<float>::infinity(), 0, 0, 0)},
        {"words without a number read as 0", "a b c d e f g h i t x y z q w 7 e r",
         Plane({}, {}, {}, "t", 0, 0, 0, 0, 0, 7, 0, 0)},
        {"radix and exponent forms", "&H10 &O10 &B10 1d2 0 0 0 0 0 t 0 0 0 1 1 &HFF 0 0",
         Plane({16, 8, 2}, {100, 0, 0}, {}, "t", 0, 0, 0, 1, 1, 255, 0, 0)},
    };
    for (const PlaneRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::string line = row.line;
        // A new record for each row, so that a value from the row before cannot pass for one that
        // a short line should leave at zero.
        PlaneRecord plane;
        ReadPlaneLine(line, plane);
        ExpectSameBits(plane, row.plane);
    }
}

// What the line says about itself, read with and without its own text kept: the layout of its
// words, whether it carries its trailing numbers (a face without them takes its texture file's),
// and brackets inside words, which neither layout can place.
TEST(PlaneLine, TellsTheLinesLayoutTrailingNumbersAndStrayBrackets) {
    struct Row {
        const char* label;
        std::string line;
        bool textureAxes;
        bool trailingNumbers;
        bool strayBrackets;
    };
    const std::string points = "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) ";
    // Contents is the 16th word in the plain layout, and having it is enough for trailing numbers.
    // Brackets standing alone as words make the texture-axes layout; glued to a number, as in
    // "[1", they do not and are reported as stray. That also holds for "x]", the 19th word,
    // although no number is stored from there. Brackets in the texture, or in the middle of a word
    // as in "a[b", are not reported.
    const std::vector<Row> rows = {
        {"all eighteen words", points + "t 0 0 0 1 1 0 0 0", false, true, false},
        {"contents alone is a trailing number", points + "t 0 0 0 1 1 8", false, true, false},
        {"up to the scales: no trailing numbers", points + "t 0 0 0 1 1", false, false, false},
        {"no alignment either", points + "t", false, false, false},
        {"texture axes with their numbers", points + "t [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1 0 0 0", true, true, false},
        {"texture axes without them", points + "t [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1", true, false, false},
        {"brackets inside words", points + "t [1 0 0 0] [0 1 0 0] 0 1 1 0 0 0", false, true, true},
        {"a closing bracket ends a late word", points + "t 0 0 0 1 1 0 0 0 x]", false, true, true},
        {"a bracket in the texture is no stray bracket", points + "[t] 0 0 0 1 1 0 0 0", false, true, false},
        {"a bracket inside a word, not at its edge", points + "t 0 0 0 1 1 0 0 0 a[b", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The shape must not depend on whether the word positions are kept or on how many numbers
        // are read, so each line is read in all four combinations.
        for (const bool kept : {false, true}) {
            for (const PlaneNumbers numbers : {PlaneNumbers::All, PlaneNumbers::Changeable}) {
                SCOPED_TRACE(numbers == PlaneNumbers::All ? "all numbers" : "changeable numbers");
                PlaneRecord plane;
                FaceSource face;
                const PlaneLineShape shape = ReadPlaneLine(row.line, plane, nullptr, 1, kept ? &face : nullptr, numbers);
                EXPECT_EQ(shape.textureAxes, row.textureAxes) << "kept " << kept;
                EXPECT_EQ(shape.trailingNumbers, row.trailingNumbers) << "kept " << kept;
                EXPECT_EQ(shape.strayBrackets, row.strayBrackets) << "kept " << kept;
            }
        }
    }
}

// The reading a map written back in its own text uses: only the texture, the rotation and the
// three trailing numbers, of either layout, and where the words stand, the same as when every
// number is read; points, offsets and scales stay zero.
TEST(PlaneLine, ReadsOnlyTheChangeableNumbersForKeptText) {
    struct Row {
        const char* label;
        std::string line;
        PlaneRecord plane;
    };
    const std::string points = "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) ";
    // The lines carry points, offsets and scales that are not zero, yet the expected records have
    // zeros there, so a number stored by mistake would show. In the first row 4294967296 keeps
    // only its low 32 bits and gives 0. With texture axes, the rotation is the first number behind
    // the second closing bracket, then come two scales and the trailing three: 15.5, then 65536, 4
    // and 7. In "t a b c d e x 7 y" the 7 is the second trailing number.
    const std::vector<Row> rows = {
        {"all eighteen words", points + "Base/Floor 16 -8 -90 0.5 2 1 4294967296 -1",
         Plane({}, {}, {}, "base/floor", 0, 0, 270.0f, 0, 0, 1, 0, 0xFFFFFFFFu)},
        {"up to the scales", points + "t 16 -8 45.5 0.5 2", Plane({}, {}, {}, "t", 0, 0, 45.5f, 0, 0, 0, 0, 0)},
        {"texture axes: the numbers behind them",
         points + "t [ 0 1 0 8 ] [ 0 0 -1 -4 ] 15.5 0.5 2 65536 4 7",
         Plane({}, {}, {}, "t", 0, 0, 15.5f, 0, 0, 65536, 4, 7)},
        {"words without a number read as 0", points + "t a b c d e x 7 y", Plane({}, {}, {}, "t", 0, 0, 0, 0, 0, 0, 7, 0)},
        {"no texture", "( 1 2 3 )", PlaneRecord{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        PlaneRecord changeable;
        FaceSource changeableFace;
        ReadPlaneLine(row.line, changeable, nullptr, 3, &changeableFace, PlaneNumbers::Changeable);
        ExpectSameBits(changeable, row.plane);
        // The full reading serves only as the reference for the word positions; its record is not
        // compared, since it also holds points, offsets and scales.
        PlaneRecord all;
        FaceSource allFace;
        ReadPlaneLine(row.line, all, nullptr, 3, &allFace, PlaneNumbers::All);
        ExpectSameSource(changeableFace, allFace);
        // The face keeps its own copies of these four numbers beside the record, and the two must
        // agree.
        EXPECT_EQ(changeableFace.rotation, changeable.rotation);
        EXPECT_EQ(changeableFace.contents, changeable.contents);
        EXPECT_EQ(changeableFace.surfaceFlags, changeable.surfaceFlags);
        EXPECT_EQ(changeableFace.value, changeable.value);
    }
}

// What reading with notes counts, against the rule applied to every word as plainly as it
// reads: a word that holds no number; a number its member cannot hold (16 bits for points and
// offsets, a single for the rotation and scales, 32 bits for the trailing numbers); a point or
// offset that is not whole; a texture beyond its 80 characters. The reader looks closely only at
// the words its walk did not read as numbers their members hold exactly.
ReadNotes PlainNotes(const std::string& line) {
    ReadNotes notes;
    // SplitWords works on the string it is given, so the const line is copied first. The cursor
    // then walks that copy, which has to outlive the loop.
    std::string split = line;
    SplitWords(split);
    WordCursor cursor(split);
    std::int32_t index = 0;
    // An empty word marks the end of the line. The walk stops at 18 words because later ones are
    // not stored and so leave no note.
    for (std::string_view word = cursor.Next(); !word.empty() && index < 18; word = cursor.Next(), ++index) {
        if (index == 9) {
            // Add gets the same 1 that the test below passes to ReadPlaneLine, so the two sets of
            // notes can be compared as wholes.
            if (word.size() > 80) notes.textureCut.Add(1);
            continue;
        }
        bool holdsNumber = false;
        const double number = ParseNumber(word, holdsNumber);
        if (!holdsNumber) {
            notes.noNumber.Add(1);
            continue;
        }
        // Positions 0 to 8 are the points, 9 is the texture, 10 and 11 are the offsets, 12 the
        // rotation, 13 and 14 the scales, and 15 to 17 the trailing numbers.
        const bool whole = index < 9 || index == 10 || index == 11;
        const bool single = index >= 12 && index <= 14;
        bool fits = true;
        if (whole) {
            // The bounds are those of the rounded value. -32768.5 rounds to the even -32768 and
            // fits, while 32767.5 would round to 32768 and does not, so the lower bound is
            // included and the upper one is not.
            fits = number >= -32768.5 && number < 32767.5;
        } else if (single) {
            // Only a finite number that turns infinite as a single is out of range: 3.4028235e38
            // still rounds to the largest single, 3.4028236e38 does not. A word that is infinite
            // to begin with gets no note.
            fits = !std::isfinite(number) || std::isfinite(ToSingle(number));
        } else {
            // The range joins signed and unsigned 32-bit numbers, so both -2147483648 and
            // 4294967295 fit. 4294967296 is noted, although the reader stores its low bits.
            fits = number >= -2147483648.5 && number < 4294967295.5;
        }
        if (!fits) {
            notes.outOfRange.Add(1);
        } else if (whole && number != std::floor(number)) {
            // Reached only by numbers that fit, so a word counts as out of range or as rounded,
            // but not as both. "1.5" as a point is noted; "3." is not, as its value is whole.
            notes.rounded.Add(1);
        }
    }
    return notes;
}

TEST(PlaneLine, NotesWhatEveryWordReadPlainlyWouldNote) {
    // Mostly values at or just beyond the limits of the three kinds of member, mixed with plain
    // numbers, other number forms and words without a number. A word may land at any position
    // except the texture's, so 32768 is out of range as a point but fits as a flag.
    const std::vector<std::string> pool = {
        "0", "7", "-0", "+5", "0001", "32767", "-32768", "32768", "-32769", "1.5", "-2.5", "1e3", "1e39",
        "4294967295", "4294967296", "-2147483648", "-2147483649", "999999999999999", "9999999999999999999",
        "x", "&H10", "&HFFFFFFFF", "0.0", "1d2", ".5", "-", "3.", "2147483647", "16777217", "nan", "inf", "-inf",
        "3.4028234e38", "3.4028235e38", "3.40282357e38", "3.4028236e38", "-3.5e38", "1e-50", "0.25"};
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    std::uint32_t seed = 20261231;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps around at 32 bits by definition. The lowest bits of such a
        // sequence repeat quickly, the very lowest simply alternating, so the low eight are
        // dropped before use.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string line;
        // Gives 10 to 19 words: the texture is always there, the numbers behind it may stop
        // anywhere, and a 19th word must leave no note.
        const int words = 10 + static_cast<int>(next() % 10);
        for (int index = 0; index < words; ++index) {
            if (!line.empty()) line += ' ';
            // About one texture in eight is 81 to 84 characters long, just past the 80 that are
            // kept.
            line += index == 9 ? (next() % 8 == 0 ? std::string(81 + next() % 4, 't') : "tex") : pool[next() % pool.size()];
        }
        SCOPED_TRACE(line);
        for (const bool kept : {false, true}) {
            PlaneRecord plane;
            FaceSource face;
            ReadNotes notes;
            // The two ways of reading differ in what they store, but not in what they note: even
            // when points, offsets and scales stay zero in the record, their words must be judged
            // as in the full reading.
            ReadPlaneLine(line, plane, &notes, 1, kept ? &face : nullptr,
                          kept ? PlaneNumbers::Changeable : PlaneNumbers::All);
            EXPECT_EQ(notes, PlainNotes(line)) << "kept " << kept;
        }
    }
}

}  // namespace
}  // namespace pelmory
