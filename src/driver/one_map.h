// One map of a run, from reading to its report: what the map loop runs for every map.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

#include "driver/arguments.h"
#include "driver/map_loop.h"
#include "material/material.h"
#include "text/results.h"
#include "textures/textures.h"

namespace pelmory {

// What "--check" counts over the maps, from whichever worker finished them.
struct MapTally {
    std::atomic<std::uint32_t> changed{0};
    std::atomic<std::uint32_t> notRead{0};
    std::atomic<std::uint32_t> notWritten{0};
    std::atomic<std::uint32_t> warnings{0};
};

// What every map of a run shares: read only, but for the texture files found so far and the
// counts for "--check".
struct RunShared {
    const MaterialSet& materials;
    const RunOptions& options;
    TextureFiles& textures;
    MapTally& tally;
};

// One map through reading, texture files, the optional tidy pass, materials and writing, with
// its console lines and warnings; what the end of the run needs from it goes into outcome.
Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, std::ostream& errors);

}  // namespace pelmory
