// Setting the contents and surface flags of every face from the groups that match its texture.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "map/map.h"
#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

// Split at the last "/": the directory part keeps its trailing "/" and is empty when the
// texture has none; the base name is what follows.
MaterialKey SplitTexture(std::string_view texture) {
    const std::size_t slash = texture.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), texture};
    return {texture.substr(0, slash + 1), texture.substr(slash + 1)};
}

std::uint32_t ReadOperand(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::uint8_t kModeBits = 6;  // bits 1 and 2 of the code byte

}  // namespace

void ApplyGroupOperations(const MaterialGroup& group, PlaneRecord& plane) {
    const int count = std::min<int>(group.operationCount, kMaxOperations);
    for (int n = 0; n < count; ++n) {
        const std::uint8_t* operation = group.operations + n * kOperationBytes;
        const std::uint32_t operand = ReadOperand(operation + 1);
        std::uint32_t& target = (operation[0] & kTargetContents) ? plane.contents : plane.surfaceFlags;
        switch (operation[0] & kModeBits) {
            case kModeOr: target |= operand; break;
            case kModeAndNot: target &= ~operand; break;
            case kModeSet: target = operand; break;
            default: break;  // any other mode changes nothing
        }
    }
}

namespace {

// Counts the faces of every texture that no group matched; the most used come first, ties in
// the order of the texture names.
class UnmatchedTextures {
public:
    void Add(std::string_view texture) { ++faces_[std::string(texture)]; }
    std::vector<TextureCount> MostUsedFirst() const {
        std::vector<TextureCount> sorted;
        sorted.reserve(faces_.size());
        for (const auto& [texture, faces] : faces_) sorted.push_back({texture, faces});
        std::sort(sorted.begin(), sorted.end(), [](const TextureCount& a, const TextureCount& b) {
            return a.faces != b.faces ? a.faces > b.faces : a.texture < b.texture;
        });
        return sorted;
    }

private:
    std::unordered_map<std::string, std::uint32_t> faces_;
};

}  // namespace

void ApplyMaterials(MapData& map, const MaterialSet& materials, MaterialStats* stats) {
    if (!map.planes) return;
    MaterialIndex rebuilt;
    const MaterialIndex* index = &materials.index;
    if (!IndexIsCurrent(materials)) {
        rebuilt = BuildMaterialIndex(materials);
        index = &rebuilt;
    }
    UnmatchedTextures unmatched;
    const std::uint32_t planeCount = std::min(map.numPlanes, map.maxPlanes);
    for (std::uint32_t i = 0; i < planeCount; ++i) {
        PlaneRecord& plane = map.planes[i];
        const std::string_view texture = Trim(ReadText(plane.texture));
        const std::vector<GroupRun>* runs = FindMaterialGroups(*index, SplitTexture(texture));
        if (!runs) {
            if (stats) unmatched.Add(texture);
            continue;
        }
        const std::uint32_t contents = plane.contents;
        const std::uint32_t surfaceFlags = plane.surfaceFlags;
        // A group that lists the name several times would apply once per listing. Its
        // operations, taken together, set, clear or keep each bit, so a repeat changes nothing
        // and one application per run gives the same flags.
        for (const GroupRun& run : *runs) ApplyGroupOperations(materials.groups[run.group], plane);
        if (stats && (plane.contents != contents || plane.surfaceFlags != surfaceFlags)) ++stats->changedFaces;
    }
    if (stats) stats->unmatched = unmatched.MostUsedFirst();
}

}  // namespace pelmory
