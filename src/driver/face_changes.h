// What the steps of a run changed on the faces of a map, worked out from the numbers of its faces
// before them: the first face whose numbers change, and the brushes whose faces had one contents
// and have several after.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/map_findings.h"
#include "map/map.h"

namespace pelmory {

// The faces the store holds (none when it has no room for them), and a face's texture as the
// rules read it.
std::uint32_t FaceCount(const MapData& map);
std::string_view TextureOf(const PlaneRecord& plane);

// The numbers of every face of the map, in face order.
std::vector<FaceNumbers> NumbersOfFaces(const MapData& map);

// The first face, in file order, whose written numbers differ from before: one whose numbers
// changed, or in the fixed layout one whose line had no numbers (it is written with them).
std::optional<FaceChange> FirstChangedFace(const MapData& map, const std::vector<FaceNumbers>& before,
                                           bool fixedLayout);

// The brushes all of whose faces had one contents before and that have several now: the first
// in file order, and how many there are.
struct MixedBrushes {
    MixedBrush first;
    std::uint32_t count = 0;
};
MixedBrushes BrushesOfMixedContents(const MapData& map, const std::vector<FaceNumbers>& before);

}  // namespace pelmory
