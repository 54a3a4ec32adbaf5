// Placeholder bodies so the project builds while the materials are written.
#include "material/material.h"

namespace pelmory {
void LoadMaterialFile(const std::string&, MaterialSet&) {}
void ExpandDefines(std::string&, const std::vector<DefineEntry>&) {}
void ApplyMaterials(MapData&, const MaterialSet&) {}
}  // namespace pelmory
