// What the group-line reader offers the rest of the material file reader, inside this folder.
#pragma once

#include <string_view>

#include "material/material.h"

namespace pelmory {

// Notes a material name that is cut to its width or can never match a lower-case texture.
void NoteMaterialName(std::string_view name, const MaterialNotes& notes);

}  // namespace pelmory
