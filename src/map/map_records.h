// The records of one map and the store that holds them: four flat arrays of plain records,
// allocated whole at full capacity and zero-filled; an entity's fields and brushes and a brush's
// planes are index ranges into them. The store reports an allocation that failed through
// HasStorage.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "text/text.h"

namespace pelmory {

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    bool operator==(const Point16&) const = default;
};

struct PlaneRecord {
    Point16 points[3] = {};
    FixedText<80> texture;  // lower case, as read
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    float rotation = 0;
    float xScale = 0;
    float yScale = 0;
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t value = 0;
    bool operator==(const PlaneRecord&) const = default;
};

struct EntityRecord {
    std::uint16_t fieldCount = 0;
    std::uint16_t brushCount = 0;
    std::uint16_t firstField = 0;
    std::uint16_t firstBrush = 0;
    bool operator==(const EntityRecord&) const = default;
};

struct BrushRecord {
    std::uint16_t planeCount = 0;
    std::uint16_t firstPlane = 0;
    bool operator==(const BrushRecord&) const = default;
};

struct FieldRecord {
    FixedText<16> key;
    FixedText<48> value;
    bool operator==(const FieldRecord&) const = default;
};

// Frees an array that was allocated zero-filled with calloc.
struct FreeArray {
    void operator()(void* array) const { std::free(array); }
};

// ---- The store -----------------------------------------------------------------------------

struct MapData {
    std::uint32_t numEntities = 0;
    std::uint32_t numPlanes = 0;
    std::uint32_t numBrushes = 0;
    std::uint32_t numFields = 0;
    std::uint32_t maxEntities = 0;
    std::uint32_t maxPlanes = 0;
    std::uint32_t maxBrushes = 0;
    std::uint32_t maxFields = 0;
    std::unique_ptr<EntityRecord[], FreeArray> entities;
    std::unique_ptr<PlaneRecord[], FreeArray> planes;
    std::unique_ptr<BrushRecord[], FreeArray> brushes;
    std::unique_ptr<FieldRecord[], FreeArray> fields;
    // Faces whose line carries two texture axes in brackets, and the item number of the first
    // one (0 when there is none): the fixed layout cannot keep them.
    std::uint32_t textureAxesFaces = 0;
    std::int32_t firstTextureAxesItem = 0;
    // Faces with words from word 10 on that begin with "[" or end with "]" although the line is
    // no texture-axis face ("[1 0 0 0]" without blanks), and the item of the first: neither
    // layout knows which of their words are which.
    std::uint32_t strayBracketFaces = 0;
    std::int32_t firstStrayBracketItem = 0;
    // Faces whose item was cut short: by a zero byte, which ends an item's text, or by a
    // Ctrl-Z, which ends the file. Neither layout can write such a line: the words after the
    // cut were never read. The item of the first, and whether a Ctrl-Z cut it.
    std::uint32_t cutFaces = 0;
    std::int32_t firstCutFaceItem = 0;
    bool firstCutFaceAtCtrlZ = false;
    // Comments in the map's text: comment items, and the comments after braces on their line.
    // The fixed layout writes comment lines of its own and keeps none of these. Of them, the
    // comment items that have the form of the layout's own lines ("// entity 3", "// brush 0"),
    // as the tool's own output holds them.
    std::uint32_t comments = 0;
    std::uint32_t layoutComments = 0;
    // The faces whose line has none of the three trailing numbers, in face order: a map compiler
    // gives them the numbers of their texture's file.
    std::vector<std::uint32_t> facesWithoutNumbers;
    // Where each brush opens in the file: the byte offset of its "{" item, in brush order, for
    // findings that point at a brush's line.
    std::vector<std::size_t> brushOffsets;

    MapData();  // empty at full capacity
    ~MapData();
    MapData(const MapData&) = delete;
    MapData& operator=(const MapData&) = delete;
};

inline constexpr std::uint32_t kMaxEntities = 2048;
inline constexpr std::uint32_t kMaxPlanes = 32767;
inline constexpr std::uint32_t kMaxBrushes = 8192;
inline constexpr std::uint32_t kMaxFields = 4096;

// Empties the store: the records in use are zeroed and all counters are 0. Arrays that are
// absent (released, or never allocated) are allocated whole and zero-filled.
void ResetMapData(MapData& map);
// Frees every array that is present; counters and capacities become 0. Safe to repeat.
void ReleaseMapData(MapData& map);
// False when the arrays could not be allocated (or were released).
bool HasStorage(const MapData& map);

}  // namespace pelmory
