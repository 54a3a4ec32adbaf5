// The findings about a run as a whole: its command line and environment, its material files
// together, its game folders, and the rules that matched nothing anywhere.
#pragma once

#include <string>
#include <vector>

#include "driver/findings.h"
#include "driver/run_report.h"

namespace pelmory {

// A "--textures" folder that does not exist, or that is a game's textures/ folder itself (its
// parent is the game folder meant).
void AddTexturesFolderFindings(Findings& findings, const std::vector<std::string>& folders);

// No material file of the run was read at all, so no rule acts on any face.
Finding MaterialsNoneFinding();

// No game folder of the run holds a texture file: faces without numbers found none.
Finding TextureFilesNoneFinding();

// The rules that matched no face of any map of the run and no texture file of its game folders:
// probably misspelt, with the texture each was probably meant for.
void AddRuleMatchesNothingFindings(Findings& findings, const std::vector<UnusedRule>& unused,
                                   const std::vector<std::string>& gameTextures);

}  // namespace pelmory
