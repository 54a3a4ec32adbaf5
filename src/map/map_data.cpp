// The map store: four arrays allocated whole, at full capacity and zero-filled, so that no
// record ever moves while a map is processed and emptying the store needs no walk over it.
#include <cstdlib>
#include <new>

#include "map/map.h"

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

}  // namespace

MapData::MapData() { ResetMapData(*this); }

MapData::~MapData() { ReleaseMapData(*this); }

void ResetMapData(MapData& map) {
    ReleaseMapData(map);
    Allocate(map.entities, map.maxEntities, map.numEntities, kMaxEntities);
    Allocate(map.fields, map.maxFields, map.numFields, kMaxFields);
    Allocate(map.brushes, map.maxBrushes, map.numBrushes, kMaxBrushes);
    Allocate(map.planes, map.maxPlanes, map.numPlanes, kMaxPlanes);
}

void ReleaseMapData(MapData& map) {
    map.textureAxesFaces = 0;
    map.firstTextureAxesItem = 0;
    Release(map.entities, map.maxEntities, map.numEntities);
    Release(map.planes, map.maxPlanes, map.numPlanes);
    Release(map.brushes, map.maxBrushes, map.numBrushes);
    Release(map.fields, map.maxFields, map.numFields);
}

MapText::MapText()
    : faces(new (std::nothrow) FaceSource[kMaxPlanes]),
      fields(new (std::nothrow) FieldSource[kMaxFields]) {}

bool HasStorage(const MapData& map) {
    return map.entities && map.planes && map.brushes && map.fields;
}

}  // namespace pelmory
