// One map of a run, from reading to its report: what the map loop runs for every map.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/findings.h"
#include "driver/map_loop.h"
#include "material/material.h"
#include "text/results.h"
#include "textures/textures.h"

namespace pelmory {

// The names in each map's folder that have the form of a temporary file of this tool, listed
// once per folder before the first map runs: listed while maps are written, a folder would show
// their own temporary files as left over.
using TemporaryNames = std::map<std::string, std::vector<std::string>, std::less<>>;
TemporaryNames TemporaryNamesOfFolders(const std::vector<std::string>& mapList);

// What every map of a run shares: read only, but for the texture files found so far.
struct RunShared {
    const MaterialSet& materials;
    const RunOptions& options;
    TextureFiles& textures;
    const TemporaryNames& temporaryNames;
};

// One map through reading, texture files, the optional tidy pass, materials and writing, with
// its console lines and its findings; what the end of the run needs from it goes into outcome.
Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, Findings& findings);

}  // namespace pelmory
