// The map store: four arrays allocated whole, at full capacity and zero-filled, so that no
// record ever moves while a map is processed. They are allocated once; emptying the store
// zeroes only the records the last map used, since every record past a counter is zero, so a
// small map after a large one does not pay for the capacity.
#include <cstdlib>
#include <cstring>

#include "map/map_records.h"
#include "map/map_text.h"

namespace pelmory {

namespace {

// Allocates count zero-filled records; the capacity is only set when the array exists, so a
// failed allocation never leaves a capacity that points past a missing array.
template <typename Record>
void Allocate(std::unique_ptr<Record[], FreeArray>& array, std::uint32_t& capacity,
              std::uint32_t& counter, std::uint32_t count) {
    array.reset(static_cast<Record*>(std::calloc(count, sizeof(Record))));
    capacity = array ? count : 0;
    counter = 0;
}

template <typename Record>
void Release(std::unique_ptr<Record[], FreeArray>& array, std::uint32_t& capacity,
             std::uint32_t& counter) {
    array.reset();
    capacity = 0;
    counter = 0;
}

// What the reader found besides the records.
void ClearReaderFacts(MapData& map) {
    map.textureAxesFaces = 0;
    map.firstTextureAxesItem = 0;
    map.strayBracketFaces = 0;
    map.firstStrayBracketItem = 0;
    map.cutFaces = 0;
    map.firstCutFaceItem = 0;
    map.firstCutFaceAtCtrlZ = false;
    map.comments = 0;
    map.layoutComments = 0;
}

}  // namespace

MapData::MapData() { ResetMapData(*this); }

MapData::~MapData() { ReleaseMapData(*this); }

// Zeroes the records in use and the counter.
template <typename Record>
void ClearUsed(std::unique_ptr<Record[], FreeArray>& array, std::uint32_t& counter) {
    std::memset(static_cast<void*>(array.get()), 0, std::size_t{counter} * sizeof(Record));
    counter = 0;
}

void ResetMapData(MapData& map) {
    if (HasStorage(map)) {
        ClearUsed(map.entities, map.numEntities);
        ClearUsed(map.fields, map.numFields);
        ClearUsed(map.brushes, map.numBrushes);
        ClearUsed(map.planes, map.numPlanes);
        ClearReaderFacts(map);
        map.facesWithoutNumbers.clear();
        map.brushOffsets.clear();
        return;
    }
    ReleaseMapData(map);
    Allocate(map.entities, map.maxEntities, map.numEntities, kMaxEntities);
    Allocate(map.fields, map.maxFields, map.numFields, kMaxFields);
    Allocate(map.brushes, map.maxBrushes, map.numBrushes, kMaxBrushes);
    Allocate(map.planes, map.maxPlanes, map.numPlanes, kMaxPlanes);
}

void ReleaseMapData(MapData& map) {
    ClearReaderFacts(map);
    map.facesWithoutNumbers = {};
    map.brushOffsets = {};
    Release(map.entities, map.maxEntities, map.numEntities);
    Release(map.planes, map.maxPlanes, map.numPlanes);
    Release(map.brushes, map.maxBrushes, map.numBrushes);
    Release(map.fields, map.maxFields, map.numFields);
}

// Zero-filled like the store: every entry the reader uses it fills whole.
MapText::MapText()
    : faces(static_cast<FaceSource*>(std::calloc(kMaxPlanes, sizeof(FaceSource)))),
      fields(static_cast<FieldSource*>(std::calloc(kMaxFields, sizeof(FieldSource)))) {}

bool HasStorage(const MapData& map) {
    return map.entities && map.planes && map.brushes && map.fields;
}

}  // namespace pelmory
