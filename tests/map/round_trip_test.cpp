// A map written by the tool and read back gives the records it was written from, apart from the
// few things the layout cannot carry: blank fields, quotes inside a value, and single-precision
// values beyond the seven digits that are written. (A face without a texture, which would come
// back with its words shifted, is not written at all.)
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "map_test_support.h"

namespace pelmory {
namespace {

using testing::Crlf;

// What the writer keeps of a single: its seven-digit text, read back.
float Reread(float value) { return ToSingle(ParseNumber(SingleText(value))); }

// One entity as the layout carries it: written fields, and brushes as lists of planes.
struct EntityView {
    std::vector<FieldRecord> fields;
    std::vector<std::vector<PlaneRecord>> brushes;
    bool operator==(const EntityView&) const = default;
};

struct MapView {
    std::vector<EntityView> entities;
    bool quoteInAField = false;
    bool emptyTexture = false;
};

bool Written(const FieldRecord& field) {
    return !Trim(ReadText(field.key)).empty() && !Trim(ReadText(field.value)).empty();
}

// The store seen through the layout: with rereadFloats, as it will come back.
MapView View(const MapData& map, bool rereadFloats) {
    MapView view;
    for (std::uint32_t e = 0; e < map.numEntities; ++e) {
        const EntityRecord& entity = map.entities[e];
        EntityView entityView;
        for (std::uint32_t f = entity.firstField; f < entity.firstField + entity.fieldCount; ++f) {
            const FieldRecord& field = map.fields[f];
            if (!Written(field)) continue;
            entityView.fields.push_back(field);
            const std::string_view key = ReadText(field.key);
            const std::string_view value = ReadText(field.value);
            if (key.find('"') != key.npos || value.find('"') != value.npos) view.quoteInAField = true;
        }
        for (std::uint32_t b = entity.firstBrush; b < entity.firstBrush + entity.brushCount; ++b) {
            const BrushRecord& brush = map.brushes[b];
            std::vector<PlaneRecord> planes(map.planes.get() + brush.firstPlane,
                                            map.planes.get() + brush.firstPlane + brush.planeCount);
            for (PlaneRecord& plane : planes) {
                if (ReadText(plane.texture).empty()) view.emptyTexture = true;
                if (!rereadFloats) continue;
                plane.rotation = Reread(plane.rotation);
                plane.xScale = Reread(plane.xScale);
                plane.yScale = Reread(plane.yScale);
            }
            entityView.brushes.push_back(planes);
        }
        view.entities.push_back(entityView);
    }
    return view;
}

class RoundTrip : public ::testing::Test {
protected:
    ReadResult Read(const std::string& path, MapData& map) {
        std::ostringstream console;
        ResetMapData(map);
        return ReadMap(path, map, console);
    }

    // Reads path, writes it in the layout, reads that back into second_.
    ReadResult ReadWriteRead(const std::string& path) {
        const ReadResult result = Read(path, first_);
        if (result != ReadResult::Ok) return result;
        const std::string written = dir_.File("written.map");
        const WriteResult write = WriteMap(written, first_, WriteMode::NewFile);
        EXPECT_EQ(write.status, WriteStatus::Written) << write.reason;
        return Read(written, second_);
    }

    testing::ScratchFolder dir_;
    MapData first_;
    MapData second_;
};

TEST_F(RoundTrip, GivesBackTheSameRecords) {
    const std::string path = dir_.File("hall.map");
    testing::WriteBytes(path, Crlf(
        "// A small hall\n"
        "{\n"
        "\"classname\" \"worldspawn\"\n"
        "\"message\" \"  The Hall, at last  \"\n"
        "{\n"
        "( -64 -64 -16 ) ( -64 -63 -16 ) ( -64 -64 -15 ) BASE/Floor 16 -8 -90 0.5 2 1 0 0\n"
        "( 64 64 16 ) ( 64 65 16 ) ( 65 64 16 ) e1u1/sky1 0 0 12.75 0.1 0.3333333 -1 4 700\n"
        "}\n"
        "\"_after\" \"a brush\"\n"
        "{\n"
        "0 0 0 1 0 0 0 1 0 x/y 40000 2.5 1e-5 1e20 -0 4294967296 &H10 5\n"
        "}\n"
        "}\n"
        "{\n"
        "}\n"
        "{\n"
        "\"classname\" \"light\"\n"
        "\"origin\" \"1 2 3\"\n"
        "}\n"));

    ASSERT_EQ(ReadWriteRead(path), ReadResult::Ok);
    const MapView expected = View(first_, true);
    EXPECT_FALSE(expected.quoteInAField);
    EXPECT_FALSE(expected.emptyTexture);
    EXPECT_EQ(View(second_, false).entities, expected.entities);
    // With nothing dropped, even the index ranges come back, apart from the field that moved
    // before the brushes, which is still the entity's third field.
    EXPECT_EQ(second_.numEntities, first_.numEntities);
    for (std::uint32_t e = 0; e < first_.numEntities; ++e) EXPECT_EQ(second_.entities[e], first_.entities[e]);
    for (std::uint32_t b = 0; b < first_.numBrushes; ++b) EXPECT_EQ(second_.brushes[b], first_.brushes[b]);
}

TEST_F(RoundTrip, LosesOnlyWhatTheLayoutCannotCarry) {
    const std::string path = dir_.File("odd.map");
    testing::WriteBytes(path, Crlf(
        "{\n"
        "\"blank\" \"   \"\n"
        "\"kept\" \"yes\"\n"
        "\"quoted\" say \"hi\" now\n"
        "{\n"
        "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) tex 5 6 7 8 9\n"
        "}\n"
        "}\n"));
    ASSERT_EQ(Read(path, first_), ReadResult::Ok);
    ASSERT_EQ(first_.numFields, 3u);
    EXPECT_EQ(first_.fields[2], testing::Field("quoted", "say \"hi\" now"));
    StoreText(first_.planes[0].texture, "");
    std::string text;
    FormatMap(first_, text);
    testing::WriteBytes(dir_.File("written.map"), text);
    ASSERT_EQ(Read(dir_.File("written.map"), second_), ReadResult::Ok);

    // The blank field is gone, and the value with quotes ends at its first quote.
    ASSERT_GE(second_.numFields, 3u);
    EXPECT_EQ(second_.fields[0], testing::Field("kept", "yes"));
    EXPECT_EQ(second_.fields[1], testing::Field("quoted", "say "));
    EXPECT_EQ(ReadText(second_.fields[2].key), "hi\" now\"");
    // The empty texture shifts the words: xOffset is read as the texture.
    ASSERT_EQ(second_.numPlanes, 1u);
    EXPECT_EQ(ReadText(second_.planes[0].texture), "5");
    EXPECT_EQ(second_.planes[0].xOffset, 6);
}

// Editors and decompilers write "{ // brush 0": the brace is a brace and its comment is dropped
// like every other, so the brush comes back as a brush.
TEST_F(RoundTrip, WritesBracesFollowedByCommentsAsBraces) {
    const std::string path = dir_.File("winbspc.map");
    testing::WriteBytes(path, Crlf(
        "{ // entity 0\n"
        " \"classname\" \"worldspawn\"\n"
        " { //brush 0\n"
        "  ( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 0 0 0 1 1 0 0 0\n"
        " }\t// brush 0\n"
        "\t{\t//brush 1\n"
        "  ( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/sky1 0 0 0 1 1 0 4 0\n"
        " }\n"
        "} //\n"));
    ASSERT_EQ(ReadWriteRead(path), ReadResult::Ok);
    EXPECT_EQ(first_.numBrushes, 2u);
    EXPECT_EQ(first_.comments, 5u);
    EXPECT_EQ(testing::ReadBytes(dir_.File("written.map")),
              Crlf("// entity 0\n{\n\"classname\" \"worldspawn\"\n"
                   "// brush 0\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 0 0 0 1 1 0 0 0\n}\n"
                   "// brush 1\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/sky1 0 0 0 1 1 0 4 0\n}\n}\n"));
    EXPECT_EQ(View(second_, false).entities, View(first_, true).entities);
}

// The store full to every capacity at once: 2048 entities, 4096 fields, 8192 brushes and
// 32767 planes.
std::string FullMap() {
    std::string text;
    text.reserve(4 << 20);
    std::uint32_t brushes = 0;
    std::uint32_t planes = 0;
    for (std::uint32_t entity = 0; entity < 2048; ++entity) {
        text += "{\r\n\"classname\" \"";
        text += entity == 0 ? "worldspawn" : "func_group";
        text += "\"\r\n\"_id\" \"";
        AppendUnsignedText(text, entity);
        text += "\"\r\n";
        const std::uint32_t brushCount = entity == 0 ? 8192 - 2047 : 1;
        for (std::uint32_t b = 0; b < brushCount; ++b, ++brushes) {
            text += "{\r\n";
            const std::uint32_t planeCount = brushes == 8191 ? 3 : 4;
            for (std::uint32_t p = 0; p < planeCount; ++p, ++planes) {
                text += "( ";
                AppendIntegerText(text, static_cast<std::int32_t>(planes % 65536) - 32768);
                text += " 0 64 ) ( 1 2 3 ) ( -4 -5 -6 ) Tex/Wall";
                AppendUnsignedText(text, planes % 97);
                text += " 8 -8 -";
                AppendUnsignedText(text, planes % 1000);
                text += ".5 0.25 1 ";
                AppendUnsignedText(text, planes);
                text += " 0 0\r\n";
            }
            text += "}\r\n";
        }
        text += "}\r\n";
    }
    return text;
}

TEST_F(RoundTrip, CarriesAStoreFullToEveryCapacity) {
    const std::string path = dir_.File("full.map");
    testing::WriteBytes(path, FullMap());
    ASSERT_EQ(ReadWriteRead(path), ReadResult::Ok);
    EXPECT_EQ(first_.numEntities, 2048u);
    EXPECT_EQ(first_.numFields, 4096u);
    EXPECT_EQ(first_.numBrushes, 8192u);
    EXPECT_EQ(first_.numPlanes, 32767u);
    EXPECT_EQ(View(second_, false).entities, View(first_, true).entities);
    EXPECT_EQ(first_.planes[32766].contents, 32766u);
    EXPECT_EQ(first_.planes[1].rotation, 358.5f);  // -1.5
}

// Every map under folder that reads without error comes back as it was written, except that a
// map with texture-axis faces is refused and nothing is written; returns how many were compared.
int CarryEveryMapIn(const std::filesystem::path& folder, const testing::ScratchFolder& dir) {
    int compared = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".map") continue;
        SCOPED_TRACE(entry.path().string());
        // The folder may be read-only, and a map must be writable to be read: read a copy.
        const std::string copy = dir.File("copy.map");
        testing::WriteBytes(copy, testing::ReadBytes(entry.path().string()));
        MapData first;
        std::ostringstream console;
        if (ReadMap(copy, first, console) != ReadResult::Ok) continue;  // never written
        const std::string written = dir.File("written.map");
        std::filesystem::remove(written, error);
        const WriteResult write = WriteMap(written, first, WriteMode::NewFile);
        if (first.textureAxesFaces > 0) {
            EXPECT_EQ(write.status, WriteStatus::NotWritten);
            EXPECT_TRUE(write.reason.find("holds texture axes") != std::string::npos) << write.reason;
            EXPECT_FALSE(std::filesystem::exists(written));
            continue;
        }
        EXPECT_EQ(write.status, WriteStatus::Written) << write.reason;
        MapData second;
        EXPECT_EQ(ReadMap(written, second, console), ReadResult::Ok);
        const MapView expected = View(first, true);
        if (expected.quoteInAField || expected.emptyTexture) continue;
        EXPECT_EQ(View(second, false).entities, expected.entities);
        ++compared;
    }
    return compared;
}

TEST_F(RoundTrip, CarriesTheRealMaps) {
    const std::filesystem::path folder = PELMORY_REALMAPS_DIR;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) GTEST_SKIP() << "no real maps at " << folder;
    EXPECT_GT(CarryEveryMapIn(folder, dir_), 0);
}

TEST_F(RoundTrip, CarriesTheExamples) {
    const std::filesystem::path folder = PELMORY_EXAMPLES_DIR;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) GTEST_SKIP() << "no examples at " << folder;
    EXPECT_GT(CarryEveryMapIn(folder, dir_), 0);
}

}  // namespace
}  // namespace pelmory
