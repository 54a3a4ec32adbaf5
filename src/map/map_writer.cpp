// WriteMap: the whole map text is built in memory (its size is bounded by the store's
// capacities) and then written in one safe replacement.
#include <string>
#include <utility>

#include "map/map_writer.h"
#include "map/read_back_check.h"
#include "map/safe_file.h"
#include "text/results.h"

namespace pelmory {

namespace {

// Generous per-record sizes of the layout, so the text is built without regrowing.
std::size_t EstimatedSize(const MapData& map) {
    return std::size_t{map.numEntities} * 32 + std::size_t{map.numFields} * 72 +
           std::size_t{map.numBrushes} * 24 + std::size_t{map.numPlanes} * 160;
}

}  // namespace

std::string PrepareFixedLayout(const MapData& map, std::string& out) {
    // A map whose text would read back as another map is not written: with "/REPLACE" the
    // written text is all the user keeps.
    std::string reason = CutFaceRefusal(map);
    if (reason.empty()) reason = StrayBracketsRefusal(map);
    if (reason.empty()) reason = TextureAxesRefusal(map);
    if (reason.empty()) reason = TextThatWouldNotReadBack(map, FaceLines::FromRecords);
    if (!reason.empty()) return reason;
    out.reserve(out.size() + EstimatedSize(map));
    FormatMap(map, out);
    return {};
}

WriteResult WritePreparedMap(const std::string& fileName, const std::string& text, WriteMode mode) {
    return UnlessOutOfMemory(WriteResult{WriteStatus::OutOfMemory, {}},
                             [&] { return WriteFileSafely(fileName, text, mode, SystemFileCalls()); });
}

WriteResult WriteMap(const std::string& fileName, const MapData& map, WriteMode mode) {
    return UnlessOutOfMemory(WriteResult{WriteStatus::OutOfMemory, {}}, [&] {
        std::string text;
        std::string refused = PrepareFixedLayout(map, text);
        if (!refused.empty()) return WriteResult{WriteStatus::NotWritten, std::move(refused)};
        return WriteFileSafely(fileName, text, mode, SystemFileCalls());
    });
}

}  // namespace pelmory
