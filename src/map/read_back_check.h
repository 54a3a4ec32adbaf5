// The map rules that refuse a write, shared by both layouts.
#pragma once

#include <string>

#include "map/map_records.h"

namespace pelmory {

// How a layout writes face lines: from the records, or as they stand in the map's own text.
enum class FaceLines { FromRecords, AsRead };

// Why the map's text would not read back as the same map, or an empty text when it would.
std::string TextThatWouldNotReadBack(const MapData& map, FaceLines faces);
// Why no layout can write a face whose item was cut short (by a zero byte or a Ctrl-Z), or empty.
std::string CutFaceRefusal(const MapData& map);
// Why no layout knows the words of a face (brackets that are not texture axes), or empty.
std::string StrayBracketsRefusal(const MapData& map);
// Why the fixed layout cannot keep the map's faces (a face with texture axes), or empty.
std::string TextureAxesRefusal(const MapData& map);

}  // namespace pelmory
