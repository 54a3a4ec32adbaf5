// Placeholder bodies so the project builds while the map files are written.
#include "map/map.h"

namespace pelmory {
MapData::MapData() { ResetMapData(*this); }
MapData::~MapData() { ReleaseMapData(*this); }
// Also serves to empty a map already in use. The old arrays go before new ones are requested, so
// two full sets are never held at once.
void ResetMapData(MapData& map) {
    ReleaseMapData(map);
    map.maxEntities = kMaxEntities;
    // calloc hands out zeroed records, the state ReadPlaneLine requires of a plane on entry. If it
    // fails, the pointer is null although the maximum is already set, so capacity alone doesn't
    // prove there is storage.
    map.entities.reset(static_cast<EntityRecord*>(std::calloc(kMaxEntities, sizeof(EntityRecord))));
    map.maxFields = kMaxFields;
    map.fields.reset(static_cast<FieldRecord*>(std::calloc(kMaxFields, sizeof(FieldRecord))));
    map.maxBrushes = kMaxBrushes;
    map.brushes.reset(static_cast<BrushRecord*>(std::calloc(kMaxBrushes, sizeof(BrushRecord))));
    map.maxPlanes = kMaxPlanes;
    map.planes.reset(static_cast<PlaneRecord*>(std::calloc(kMaxPlanes, sizeof(PlaneRecord))));
}
// Repeating this is harmless: pointers end up null and both numbers 0, so loops bounded by them
// visit nothing.
void ReleaseMapData(MapData& map) {
    map.entities.reset();
    map.numEntities = map.maxEntities = 0;
    map.planes.reset();
    map.numPlanes = map.maxPlanes = 0;
    map.brushes.reset();
    map.numBrushes = map.maxBrushes = 0;
    map.fields.reset();
    map.numFields = map.maxFields = 0;
}
// One failed allocation out of the four is enough to give false.
bool HasStorage(const MapData& map) { return map.entities && map.planes && map.brushes && map.fields; }
bool IsPresent(const std::string&) { return false; }
ReadResult ReadMap(const std::string& fileName, MapData&, std::ostream& console) {
    PrintLine(console, "---- " + fileName + " ----");
    return ReadResult::NotPresent;
}
void FormatMap(const MapData&, std::string&) {}
WriteResult WriteMap(const std::string&, const MapData&, WriteMode) { return {}; }
}  // namespace pelmory
