// Materials: loading the 20,000-name material file, and applying it to every face of the
// maximum-size map. With that many names, a scan of every group and name per face costs about
// eighty times what an index does, so this is where a slow lookup shows.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "fixture.h"
#include "material/material.h"

namespace pelmory::bench {

namespace {

constexpr std::size_t kNames = kDirectories * kNamesPerDirectory;

void BM_LoadMaterialFile_20000Names(benchmark::State& state) {
    const std::string& path = MaterialsFile();
    for (auto _ : state) {
        MaterialSet materials;
        LoadMaterialFile(path, materials);
        if (materials.names.size() != kNames) {
            state.SkipWithError("material file not read in full");
            break;
        }
        benchmark::DoNotOptimize(materials.groups.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileBytes(path)));
}
BENCHMARK(BM_LoadMaterialFile_20000Names)->Unit(benchmark::kMillisecond);

void BM_ApplyMaterials_20000Names(benchmark::State& state) {
    MapData map;
    MaterialSet materials;
    LoadMaterialFile(MaterialsFile(), materials);
    if (!LoadMap(MaxMapFile(), map) || materials.names.size() != kNames) {
        state.SkipWithError("inputs not read in full");
        return;
    }
    // Every pass costs the same: the lookup depends on the textures alone, and applying the
    // operations again only sets the same bits again.
    for (auto _ : state) {
        ApplyMaterials(map, materials);
        benchmark::DoNotOptimize(map.planes.get());
    }
    state.SetItemsProcessed(state.iterations() * map.numPlanes);
}
BENCHMARK(BM_ApplyMaterials_20000Names)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pelmory::bench
