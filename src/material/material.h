// Materials: material definition files, the expansion of their "#DEFINE" names, and the
// application of their flag operations to the faces of a map.
//
// LoadMaterialFile adds one file's groups and names to the run's MaterialSet; its definitions
// belong to that file alone. ApplyMaterials sets the contents and surface flags of every plane
// whose texture directory equals a group's prefix and whose base name the group lists, every
// matching group in the order the groups were read. Nothing here prints or throws; nothing in
// a material file is ever rejected.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "map/map.h"
#include "text/text.h"

namespace pelmory {

// The code byte of a FlagOperation: bit 0 the target (1 contents, 0 surface flags), bits 1-2
// the mode.
inline constexpr std::uint8_t kTargetContents = 1;
inline constexpr std::uint8_t kModeOr = 2;
inline constexpr std::uint8_t kModeAndNot = 4;
inline constexpr std::uint8_t kModeSet = 6;

inline constexpr int kMaxOperations = 20;
inline constexpr int kOperationBytes = 5;  // code byte, then a 32-bit little-endian operand

struct MaterialGroup {
    std::uint8_t operations[kMaxOperations * kOperationBytes] = {};
    FixedText<22> prefix;
    std::uint16_t operationCount = 0;
    std::uint32_t firstName = 0;
    std::uint32_t nameCount = 0;
    bool operator==(const MaterialGroup&) const = default;
};

struct MaterialName {
    FixedText<30> name;
    std::uint32_t groupIndex = 0;
    bool operator==(const MaterialName&) const = default;
};

struct DefineEntry {
    FixedText<32> name;
    FixedText<64> value;
    bool operator==(const DefineEntry&) const = default;
};

struct MaterialSet {
    std::vector<MaterialGroup> groups;
    std::vector<MaterialName> names;
};

void LoadMaterialFile(const std::string& fileName, MaterialSet& materials);

// Substitutes the definitions into text in place, then trims it.
void ExpandDefines(std::string& text, const std::vector<DefineEntry>& defines);

void ApplyMaterials(MapData& map, const MaterialSet& materials);

}  // namespace pelmory
