// WriteMap: the whole map text is built in memory (its size is bounded by the store's
// capacities) and then written in one safe replacement.
#include <cstring>
#include <new>
#include <utility>

#include "map/map.h"
#include "map/safe_file.h"

namespace pelmory {

namespace {

// Generous per-record sizes of the layout, so the text is built without regrowing.
std::size_t EstimatedSize(const MapData& map) {
    return std::size_t{map.numEntities} * 32 + std::size_t{map.numFields} * 72 +
           std::size_t{map.numBrushes} * 24 + std::size_t{map.numPlanes} * 160;
}

}  // namespace

WriteResult WriteMap(const std::string& fileName, const MapData& map, WriteMode mode) {
    // A map whose text would read back as another map is not written: with "/REPLACE" the
    // written text is all the user keeps.
    std::string unreadable = TextThatWouldNotReadBack(map);
    if (!unreadable.empty()) return {WriteStatus::NotWritten, std::move(unreadable)};
    std::string text;
    try {
        text.reserve(EstimatedSize(map));
        FormatMap(map, text);
    } catch (const std::bad_alloc&) {
        return {WriteStatus::OutOfMemory, {}};
    }
    return WriteFileSafely(fileName, text, mode, SystemFileCalls());
}

}  // namespace pelmory
