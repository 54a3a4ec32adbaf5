// Maps that read without error but whose written text did not read back as the same map.
// With "/REPLACE" the written text is all the user keeps, so it must read back without error
// into the same entities, brushes and planes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "map/map.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {


struct Shape {
    ReadResult result = ReadResult::Ok;
    std::uint32_t entities = 0;
    std::uint32_t brushes = 0;
    std::uint32_t planes = 0;
    std::string brushesPerEntity;
    std::string planesPerBrush;
    bool operator==(const Shape&) const = default;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << "result " << static_cast<int>(shape.result) << ", " << shape.entities << " entities, "
         << shape.brushes << " brushes, " << shape.planes << " planes, brushes per entity ["
         << shape.brushesPerEntity << "], planes per brush [" << shape.planesPerBrush << "]";
}

Shape ShapeOf(ReadResult result, const MapData& map) {
    Shape shape{result, map.numEntities, map.numBrushes, map.numPlanes, "", ""};
    for (std::uint32_t e = 0; e < map.numEntities; ++e)
        shape.brushesPerEntity += UnsignedText(map.entities[e].brushCount) + " ";
    for (std::uint32_t b = 0; b < map.numBrushes; ++b)
        shape.planesPerBrush += UnsignedText(map.brushes[b].planeCount) + " ";
    return shape;
}

struct RoundTripRow {
    const char* label;
    std::string map;
};

const RoundTripRow kRows[] = {
    // The key item is trimmed and then cut to 16 characters, so it can end in blanks; written
    // between quotes and trimmed again on reading it is "{", which opens a brush.
    {"key cut to a brace and blanks",
     "{\n\"{               x\" \"v\"\n}\n{\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0\n}\n}\n"},
    // The same with "}": the written key closes the entity early.
    {"key cut to a closing brace and blanks",
     "{\n\"}               x\" \"v\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0\n}\n}\n"},
    // An unquoted key item keeps a double quote; written, the quote closes the key early and the
    // rest of the line takes the next line as its value.
    {"key holding a double quote", "{\nk\",v\n}\n{\n{\n}\n}\n"},
    // A value with quotes inside splits on reading back, and its tail swallows the next line.
    {"value holding double quotes", "{\n\"k\" a\"b\"c\n}\n{\n{\n}\n}\n"},
    // A quoted plane line keeps a comma in its texture; the written line is unquoted and the
    // comma ends its item there, so one plane comes back as two.
    {"texture holding a comma", "{\n{\n\"( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a,b 0 0 0 1 1 0 0 0\"\n}\n}\n"},
};

// Such a map is either written so that it reads back with the same structure, or not written
// at all, with a reason, so that nothing is ever replaced by a map that no longer reads.
TEST(RegressionMapRoundTrip, WrittenMapReadsBackWithTheSameStructureOrIsNotWritten) {
    const testing::ScratchFolder dir;
    for (const RoundTripRow& row : kRows) {
        SCOPED_TRACE(row.label);
        dir.Write("in.map", row.map);
        std::ostringstream console;
        MapData first;
        const ReadResult read = ReadMap(dir.File("in.map"), first, console);
        ASSERT_EQ(read, ReadResult::Ok) << console.str();
        const WriteResult written = WriteMap(dir.File("in.map"), first, WriteMode::Replace);
        MapData second;
        const ReadResult again = ReadMap(dir.File("in.map"), second, console);
        if (written.status != WriteStatus::Written) {
            EXPECT_FALSE(written.reason.empty());
            EXPECT_EQ(dir.Read("in.map"), row.map);
        } else {
            EXPECT_EQ(ShapeOf(again, second), ShapeOf(read, first));
        }
    }
}

}  // namespace
}  // namespace pelmory
