#include "driver/face_changes.h"

#include <algorithm>

#include "text/text.h"

namespace pelmory {

namespace {

std::uint32_t FaceCount(const MapData& map) { return map.planes ? std::min(map.numPlanes, map.maxPlanes) : 0; }

FaceNumbers NumbersOf(const PlaneRecord& plane) { return {plane.contents, plane.surfaceFlags, plane.value}; }

}  // namespace

std::vector<FaceNumbers> NumbersOfFaces(const MapData& map) {
    std::vector<FaceNumbers> numbers(FaceCount(map));
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = NumbersOf(map.planes[i]);
    return numbers;
}

std::optional<FaceChange> FirstChangedFace(const MapData& map, const std::vector<FaceNumbers>& before,
                                           bool fixedLayout) {
    const std::size_t faces = std::min<std::size_t>(FaceCount(map), before.size());
    // The faces without numbers, in face order, walked beside the faces.
    std::size_t without = 0;
    for (std::size_t i = 0; i < faces; ++i) {
        while (without < map.facesWithoutNumbers.size() && map.facesWithoutNumbers[without] < i) ++without;
        const bool hadNumbers =
            !(without < map.facesWithoutNumbers.size() && map.facesWithoutNumbers[without] == i);
        const FaceNumbers after = NumbersOf(map.planes[i]);
        if (after == before[i] && (hadNumbers || !fixedLayout)) continue;
        return FaceChange{std::string(Trim(ReadText(map.planes[i].texture))), hadNumbers, before[i], after};
    }
    return std::nullopt;
}

std::vector<MixedBrush> MixedBrushes(const MapData& map, const std::vector<FaceNumbers>& before) {
    std::vector<MixedBrush> mixed;
    if (!map.entities || !map.brushes) return mixed;
    const std::uint32_t entities = std::min(map.numEntities, map.maxEntities);
    const std::uint32_t brushes = std::min(map.numBrushes, map.maxBrushes);
    for (std::uint32_t e = 0; e < entities; ++e) {
        const EntityRecord& entity = map.entities[e];
        for (std::uint32_t b = 0; b < entity.brushCount; ++b) {
            const std::uint32_t index = std::uint32_t{entity.firstBrush} + b;
            if (index >= brushes) break;
            const BrushRecord& brush = map.brushes[index];
            bool oneBefore = true;
            std::vector<std::uint32_t> after;
            for (std::uint32_t p = 0; p < brush.planeCount; ++p) {
                const std::uint32_t face = std::uint32_t{brush.firstPlane} + p;
                if (face >= before.size()) break;
                oneBefore = oneBefore && before[face].contents == before[brush.firstPlane].contents;
                const std::uint32_t contents = map.planes[face].contents;
                if (std::find(after.begin(), after.end(), contents) == after.end()) after.push_back(contents);
            }
            if (!oneBefore || after.size() < 2) continue;
            std::sort(after.begin(), after.end());
            mixed.push_back({e, b, 0, before[brush.firstPlane].contents, std::move(after)});
        }
    }
    return mixed;
}

}  // namespace pelmory
