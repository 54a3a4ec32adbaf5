// Fuzzes the map reader and writer together: any bytes are read as a map, with and without
// noting what reading changes, which must give the same store; a map that reads without error
// is written, and the written file must read back without error into the same records (as far
// as the layout can carry them), its text unchanged by a second write.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "map/map.h"
#include "map_checks.h"
#include "support.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

ReadResult ReadChecked(const std::string& path, MapData& map) {
    std::ostringstream console;
    const ReadResult result = ReadMap(path, map, console);
    RequireSoundStore(map);
    RequireReadConsole(console.str(), path, result, map);
    return result;
}

// A map whose text would read back as another map, or whose faces the layout cannot keep, is
// refused without a file; any other map is written as its formatted text. Returns whether it
// was written.
bool RequireWrittenAs(const std::string& path, const MapData& map, const std::string& text) {
    std::string prepared;
    const std::string unreadable = PrepareFixedLayout(map, prepared);
    const WriteResult written = WriteMap(path, map, WriteMode::NewFile);
    if (!unreadable.empty()) {
        Require(written.status != WriteStatus::Written && written.reason == unreadable, "a map that would not read back was written");
        Require(ListDirectory(ScratchDir()) == std::vector<std::string>{"input.map"},
                "a refused write left a file behind");
        return false;
    }
    Require(written.status == WriteStatus::Written, "writing to the scratch directory failed: " + written.reason);
    Require(ReadFile(path) == text, "the written file is not the formatted text");
    Require(ListDirectory(ScratchDir()) == std::vector<std::string>{"input.map", "output.map"},
            "writing left another file behind");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MapData first;
    static MapData second;
    static const std::string input = ScratchPath("input.map");
    static const std::string output = ScratchPath("output.map");

    WriteFile(input, AsText(data, size));
    const ReadResult result = ReadChecked(input, first);
    ReadNotes notes;
    std::ostringstream console;
    Require(ReadMap(input, second, console, &notes) == result && SameRecords(first, second),
            "noting what reading changes gave another store");
    ResetMapData(second);
    if (result == ReadResult::Ok) {
        std::string text;
        FormatMap(first, text);
        if (!RequireWrittenAs(output, first, text)) {
            ResetMapData(first);
            return 0;
        }
        const ReadResult again = ReadChecked(output, second);
        // Whatever the records hold, a written map reads back with the same structure.
        Require(again == ReadResult::Ok, "the written map does not read back");
        Require(second.numEntities == first.numEntities && second.numBrushes == first.numBrushes &&
                    second.numPlanes == first.numPlanes,
                "the written map reads back with another structure");
        if (!HasLossyRecords(first)) {
            RequireReadBackEqual(first, second);
            std::string rewritten;
            FormatMap(second, rewritten);
            Require(rewritten == text, "the written text is not a fixed point of read and write");
        }
        ResetMapData(second);
        RemoveFile(output);
    }
    ResetMapData(first);
    return 0;
}
