/*
 * Builds maps record by record and compares the exact text that FormatMap makes of them. The
 * fixture's add helpers append to the shared arrays and give each owner a first index and a count.
 * An entity or brush therefore has to receive its contents before anything is added to a later
 * one, or the ranges would no longer match. Expected texts are mostly written with LF and passed
 * through Crlf.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "map/map.h"
#include "map_test_support.h"

namespace pelmory {
namespace {

using testing::Crlf;
using testing::Field;

class MapFormat : public ::testing::Test {
protected:
    // The first indexes are the counters at the time of the call; in the whole-layout test the
    // light entity gets first field 5 and first brush 2. The returned reference points into the
    // array, so a test can keep it and add to the entity later.
    EntityRecord& AddEntity() {
        EntityRecord& entity = map_.entities[map_.numEntities++];
        entity.firstField = static_cast<std::uint16_t>(map_.numFields);
        entity.firstBrush = static_cast<std::uint16_t>(map_.numBrushes);
        return entity;
    }
    void AddField(EntityRecord& entity, std::string_view key, std::string_view value) {
        map_.fields[map_.numFields++] = Field(key, value);
        ++entity.fieldCount;
    }
    BrushRecord& AddBrush(EntityRecord& entity) {
        BrushRecord& brush = map_.brushes[map_.numBrushes++];
        // The cast loses nothing while the store keeps to its capacity, since 32767 planes fit in
        // 16 bits.
        brush.firstPlane = static_cast<std::uint16_t>(map_.numPlanes);
        ++entity.brushCount;
        return brush;
    }
    PlaneRecord& AddPlane(BrushRecord& brush) {
        ++brush.planeCount;
        return map_.planes[map_.numPlanes++];
    }
    std::string Format() const {
        std::string out;
        FormatMap(map_, out);
        return out;
    }

    // GoogleTest builds a new fixture for each test, so the counters start at zero.
    MapData map_;
};

TEST_F(MapFormat, WritesAnEmptyMapAsNoBytes) { EXPECT_EQ(Format(), ""); }

TEST_F(MapFormat, WritesAnEntityWithNothingAsThreeLines) {
    AddEntity();
    EXPECT_EQ(Format(), "// entity 0\r\n{\r\n}\r\n");
}

TEST_F(MapFormat, WritesTheWholeLayout) {
    EntityRecord& world = AddEntity();
    AddField(world, "classname", "worldspawn");
    AddField(world, "message", "  two  words ");
    // This field and the next are missing from the expected text: a value or a key of nothing but
    // blanks drops the whole field. The blanks around and between the words of the message are
    // kept.
    AddField(world, "blank", "   ");
    AddField(world, " ", "no key");
    BrushRecord& first = AddBrush(world);
    PlaneRecord& floor = AddPlane(first);
    floor.points[1] = {64, 0, 0};
    floor.points[2] = {0, 64, 0};
    StoreText(floor.texture, "base/floor");
    floor.xOffset = 16;
    floor.yOffset = -8;
    floor.rotation = 270.0f;
    floor.xScale = 0.5f;
    floor.yScale = 1.0f;
    floor.contents = 1;
    PlaneRecord& odd = AddPlane(first);
    // The coordinates include both ends of the signed 16-bit range, and the contents below take
    // the largest 32-bit value, which must be printed unsigned as 4294967295.
    odd.points[0] = {-32768, 32767, -1};
    StoreText(odd.texture, "e1u1/sky1");
    // These three show the number format: 0.1f prints as 0.1 without its rounding error, negative
    // zero keeps its sign, and 12345678 is rounded to seven digits as 1.234568e+007, with three
    // exponent digits.
    odd.rotation = 0.1f;
    odd.xScale = -0.0f;
    odd.yScale = 12345678.0f;
    odd.contents = std::numeric_limits<std::uint32_t>::max();
    odd.surfaceFlags = 4;
    odd.value = 700;
    AddBrush(world);  // a brush without planes
    AddField(world, "after", "brush");  // read after the brushes, written before them

    EntityRecord& light = AddEntity();
    AddField(light, "classname", "light");
    // This is the third brush in the store but is written as brush 0, because the numbering starts
    // again in each entity.
    BrushRecord& lit = AddBrush(light);
    // With no texture name, the blanks on both sides of it remain, so the expected line has two
    // blanks after the last parenthesis.
    PlaneRecord& bare = AddPlane(lit);  // an empty texture
    bare.xScale = 1.0f;
    bare.yScale = 1.0f;

    EXPECT_EQ(Format(), Crlf("// entity 0\n"
                             "{\n"
                             "\"classname\" \"worldspawn\"\n"
                             "\"message\" \"  two  words \"\n"
                             "\"after\" \"brush\"\n"
                             "// brush 0\n"
                             "{\n"
                             "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 16 -8 270 0.5 1 1 0 0\n"
                             "( -32768 32767 -1 ) ( 0 0 0 ) ( 0 0 0 ) e1u1/sky1 0 0 0.1 -0 1.234568e+007 "
                             "4294967295 4 700\n"
                             "}\n"
                             "// brush 1\n"
                             "{\n"
                             "}\n"
                             "}\n"
                             "// entity 1\n"
                             "{\n"
                             "\"classname\" \"light\"\n"
                             "// brush 0\n"
                             "{\n"
                             "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 )  0 0 0 1 1 0 0 0\n"
                             "}\n"
                             "}\n"));
}

TEST_F(MapFormat, LeavesFirstIndexesOfEmptyRangesUnread) {
    // Both entities are added before any field or brush, so both have first indexes of 0. Only
    // their counts show that the records at index 0 belong to the second one.
    EntityRecord& first = AddEntity();
    AddEntity();
    AddField(map_.entities[1], "classname", "light");
    BrushRecord& brush = AddBrush(map_.entities[1]);
    AddPlane(brush);
    // The first entity has nothing, though fields[0] and brushes[0] exist for the second.
    EXPECT_EQ(first.fieldCount, 0u);
    EXPECT_EQ(Format(), Crlf("// entity 0\n{\n}\n"
                             "// entity 1\n{\n\"classname\" \"light\"\n"
                             "// brush 0\n{\n( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 )  0 0 0 0 0 0 0 0\n}\n}\n"));
}

}  // namespace
}  // namespace pelmory
