/*
 * Builds the maps and expected output for the fault tests. Input and written text are assembled
 * side by side in one loop, so they describe the same brushes, and the line helpers supply the CR
 * LF that the console uses. The expected text is spelled out here instead of being taken from the
 * tool.
 */
#include "fault_maps.h"

#include <cstdint>

#include "text/text.h"

namespace pelmory::faults {

namespace {

// The statistics in MakeBigMap are literal text: 300 brushes of 6 planes give its 1800. Changing
// either constant means changing those figures too.
constexpr std::uint32_t kBrushes = 300;
constexpr int kPlanesPerBrush = 6;

MapFixture MakeBigMap() {
    MapFixture map;
    map.text = "{\n\"classname\" \"worldspawn\"\n";
    map.written = "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n";
    for (std::uint32_t brush = 0; brush < kBrushes; ++brush) {
        map.text += "{\n";
        map.written += "// brush " + UnsignedText(brush) + "\r\n{\r\n";
        for (int plane = 0; plane < kPlanesPerBrush; ++plane) {
            map.text += "0 0 0 64 0 0 0 64 0 floor 0 0 0 0 0 0 0 0\n";
            map.written += "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) floor 0 0 0 0 0 0 0 0\r\n";
        }
        map.text += "}\n";
        map.written += "}\r\n";
    }
    map.text += "}\n";
    map.written += "}\r\n";
    map.statistics = Line("numEntities 1/2048") + Line("  numFields 1/4096") +
                     Line(" numBrushes 300/8192") + Line("  numPlanes 1800/32767");
    return map;
}

MapFixture MakeSmallMap() {
    return {"{\n\"classname\" \"worldspawn\"\n}\n",
            "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n}\r\n",
            Line("numEntities 1/2048") + Line("  numFields 1/4096") + Line(" numBrushes 0/8192") +
                Line("  numPlanes 0/32767")};
}

}  // namespace

const MapFixture& BigMap() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const MapFixture map = MakeBigMap();
    return map;
}

const MapFixture& SmallMap() {
    static const MapFixture map = MakeSmallMap();
    return map;
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

std::string RunStart() {
    return Line("Pelmory 1.0 - map material flag tool") + Line("") + Line("Loading material files...") +
           Line("Processing MAP files...") + Line("");
}

std::string MapLines(std::string_view name, const MapFixture& map) {
    return Line("---- " + std::string(name) + " ----") + map.statistics;
}

}  // namespace pelmory::faults
