/*
 * Compares the numbers of a map's faces with a snapshot of them taken earlier. NumbersOfFaces
 * takes the snapshot before the map is altered; FirstChangedFace and BrushesOfMixedContents get it
 * back afterwards. Both match faces by index, so the faces must keep their places in between.
 */
#include "driver/face_changes.h"

#include <algorithm>

#include "text/text.h"

namespace pelmory {

namespace {

FaceNumbers NumbersOf(const PlaneRecord& plane) { return {plane.contents, plane.surfaceFlags, plane.value}; }

}  // namespace

// The smaller number keeps indexes inside the store: numPlanes 12 with maxPlanes 10 gives 10.
std::uint32_t FaceCount(const MapData& map) { return map.planes ? std::min(map.numPlanes, map.maxPlanes) : 0; }

std::string_view TextureOf(const PlaneRecord& plane) { return Trim(ReadText(plane.texture)); }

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
        // The list must ascend, because the cursor never goes back: with 2 and 5 listed, face 2
        // had no numbers and face 3 had.
        const bool hadNumbers =
            !(without < map.facesWithoutNumbers.size() && map.facesWithoutNumbers[without] == i);
        const FaceNumbers after = NumbersOf(map.planes[i]);
        if (after == before[i] && (hadNumbers || !fixedLayout)) continue;
        return FaceChange{std::string(TextureOf(map.planes[i])), hadNumbers, before[i], after};
    }
    return std::nullopt;
}

MixedBrushes BrushesOfMixedContents(const MapData& map, const std::vector<FaceNumbers>& before) {
    MixedBrushes mixed;
    if (!map.entities || !map.brushes) return mixed;
    const std::uint32_t entities = std::min(map.numEntities, map.maxEntities);
    const std::uint32_t brushes = std::min(map.numBrushes, map.maxBrushes);
    for (std::uint32_t e = 0; e < entities; ++e) {
        const EntityRecord& entity = map.entities[e];
        for (std::uint32_t b = 0; b < entity.brushCount; ++b) {
            const std::uint32_t index = std::uint32_t{entity.firstBrush} + b;
            // Indexes rise with b, so the first one past the store ends this entity.
            if (index >= brushes) break;
            const BrushRecord& brush = map.brushes[index];
            const std::uint32_t first = brush.firstPlane;
            // This bound also guards map.planes below, so before must not hold more faces than the
            // map does.
            const std::uint32_t end = std::min<std::uint32_t>(first + brush.planeCount, static_cast<std::uint32_t>(before.size()));
            // A single face cannot be mixed; a range that starts past the snapshot also ends here.
            if (end <= first + 1) continue;
            // Most brushes have one contents before and after: two comparisons a face tell so.
            bool oneBefore = true;
            bool oneAfter = true;
            for (std::uint32_t face = first + 1; face < end; ++face) {
                oneBefore = oneBefore && before[face].contents == before[first].contents;
                oneAfter = oneAfter && map.planes[face].contents == map.planes[first].contents;
            }
            // A brush already mixed before is left out, even if its contents changed.
            if (!oneBefore || oneAfter) continue;
            // The first such brush is named; the others are counted.
            if (mixed.count++ > 0) continue;
            std::vector<std::uint32_t> after;
            for (std::uint32_t face = first; face < end; ++face) after.push_back(map.planes[face].contents);
            // unique drops equal neighbours only, hence the sort: 1, 0, 1 becomes 0, 1.
            std::sort(after.begin(), after.end());
            after.erase(std::unique(after.begin(), after.end()), after.end());
            // b counts within the entity, index within the whole store.
            mixed.first = {e, b, index, 0, before[first].contents, std::move(after)};
        }
    }
    return mixed;
}

}  // namespace pelmory
