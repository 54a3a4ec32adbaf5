// Fuzzes the material files and their application. The input is one or more material files
// and, after the last separator, a list of texture names, one a line. The files are loaded in
// order into one set, which must keep its invariants and must not depend on whether problems
// are noted or the bytes come from memory; then every texture is given materials, and the
// flags must be those a literal walk over the groups and names gives. Each file is first cut
// where its definition work would pass a bound (BoundedMaterialFile); the checks hold for the
// text that is loaded, which is the same for every load.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "map/map.h"
#include "map_checks.h"
#include "material_bounds.h"
#include "material/material.h"
#include "plain_match.h"
#include "support.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

// Lines that begin with "#DEFAULT", each adding one group; a byte 26 ends the file.
std::size_t GroupLines(std::string_view file) {
    file = file.substr(0, file.find('\x1a'));
    std::size_t count = 0;
    for (std::size_t start = 0; start <= file.size();) {
        if (file.substr(start).starts_with("#DEFAULT")) ++count;
        const std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return count;
}

std::uint32_t Operand(const std::uint8_t* operation) {
    return std::uint32_t{operation[1]} | std::uint32_t{operation[2]} << 8 |
           std::uint32_t{operation[3]} << 16 | std::uint32_t{operation[4]} << 24;
}

void RequireSoundSet(const MaterialSet& materials, std::size_t groupLines) {
    Require(materials.groups.size() == groupLines, "not one group for every group line");
    std::uint32_t names = 0;
    for (std::size_t g = 0; g < materials.groups.size(); ++g) {
        const MaterialGroup& group = materials.groups[g];
        Require(group.firstName == names, "group name ranges are not contiguous");
        for (std::uint32_t n = 0; n < group.nameCount; ++n)
            Require(materials.names[names + n].groupIndex == g, "a name points at another group");
        names += group.nameCount;
        Require(group.operationCount <= kMaxOperations, "more than 20 operations");
        for (int op = 0; op < group.operationCount; ++op) {
            const std::uint8_t code = group.operations[op * kOperationBytes];
            Require(code >= 2 && code <= 7, "an operation code outside 2 to 7");
        }
        for (std::size_t byte = std::size_t{group.operationCount} * kOperationBytes; byte < sizeof group.operations; ++byte)
            Require(group.operations[byte] == 0, "bytes after the last operation are not zero");
    }
    Require(names == materials.names.size(), "names outside every group's range");
}

// The material rules walked literally: every group whose prefix matches the texture's directory
// and which lists a name that matches its base name applies its operations, in table order (a
// prefix or name without "*" or "?" matches only itself).
void ApplyLiterally(PlaneRecord& plane, const MaterialSet& materials) {
    const std::string_view texture = Trim(ReadText(plane.texture));
    const std::size_t slash = texture.rfind('/');
    const std::string_view directory = slash == std::string_view::npos ? std::string_view() : texture.substr(0, slash + 1);
    const std::string_view base = slash == std::string_view::npos ? texture : texture.substr(slash + 1);
    for (const MaterialGroup& group : materials.groups) {
        if (!PatternMatchesPlainly(ReadText(group.prefix), directory)) continue;
        for (std::uint32_t n = group.firstName; n < group.firstName + group.nameCount; ++n) {
            if (!PatternMatchesPlainly(Trim(ReadText(materials.names[n].name)), base)) continue;
            for (int op = 0; op < group.operationCount; ++op) {
                const std::uint8_t* operation = group.operations + op * kOperationBytes;
                std::uint32_t& target = (operation[0] & kTargetContents) ? plane.contents : plane.surfaceFlags;
                switch (operation[0] & 6) {
                    case kModeOr: target |= Operand(operation); break;
                    case kModeAndNot: target &= ~Operand(operation); break;
                    case kModeSet: target = Operand(operation); break;
                    default: break;
                }
            }
        }
    }
}

// One plane for every line of the list, with flags that differ from plane to plane.
void FillPlanes(MapData& map, std::string_view textures) {
    for (std::size_t start = 0; start <= textures.size() && map.numPlanes < map.maxPlanes;) {
        std::size_t end = textures.find('\n', start);
        if (end == std::string_view::npos) end = textures.size();
        PlaneRecord& plane = map.planes[map.numPlanes];
        StoreText(plane.texture, textures.substr(start, end - start));
        plane.contents = 0x9E3779B9u * (map.numPlanes + 1);
        plane.surfaceFlags = ~plane.contents ^ 0x00FF00FFu;
        plane.value = map.numPlanes;
        ++map.numPlanes;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MapData map;
    static std::vector<PlaneRecord> expected;
    std::vector<std::string_view> parts = SplitParts(AsText(data, size));
    const std::size_t files = parts.size() > 1 ? parts.size() - 1 : 1;
    for (std::size_t i = 0; i < files; ++i) parts[i] = BoundedMaterialFile(parts[i]);

    MaterialSet materials;
    MaterialSet noted;
    std::size_t groupLines = 0;
    for (std::size_t i = 0; i < files; ++i) {
        const std::string path = ScratchPath("m" + UnsignedText(static_cast<std::uint32_t>(i)) + ".txt");
        WriteFile(path, parts[i]);
        LoadMaterialFile(path, materials);
        RemoveFile(path);
        std::vector<MaterialNote> notes;
        LoadMaterialText(parts[i], noted, &notes);
        groupLines += GroupLines(parts[i]);
    }
    RequireSoundSet(materials, groupLines);
    Require(noted.groups == materials.groups && noted.names == materials.names,
            "noting problems, or reading from memory, changed the set");

    if (parts.size() > 1) FillPlanes(map, parts.back());
    expected.assign(map.planes.get(), map.planes.get() + map.numPlanes);
    for (PlaneRecord& plane : expected) ApplyLiterally(plane, materials);
    ApplyMaterials(map, materials);
    for (std::uint32_t p = 0; p < map.numPlanes; ++p)
        Require(map.planes[p] == expected[p], "ApplyMaterials differs from the literal walk");
    ResetMapData(map);
    return 0;
}
