// Materials: loading the 20,000-name material file, and applying it to every face of the
// maximum-size map. With that many names, a scan of every group and name per face costs about
// eighty times what an index does, so this is where a slow lookup shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "fixture.h"
#include "material/material.h"
#include "text/text.h"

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

// A million distinct names under one group, ten to a line: the index then outgrows the cache,
// and every name's slot is a cache miss unless it was asked for ahead.
void BM_LoadMaterialText_1000000DistinctNames(benchmark::State& state) {
    std::string file = "#DEFAULT d/ |1\n";
    for (std::int64_t n = 0; n < 1000000; ++n) {
        file += "name";
        file += IntegerText(n * 7919 % 1000003);
        file += n % 10 == 9 ? '\n' : ' ';
    }
    for (auto _ : state) {
        MaterialSet materials;
        LoadMaterialText(file, materials);
        if (materials.names.size() != 1000000) {
            state.SkipWithError("names not read in full");
            break;
        }
        benchmark::DoNotOptimize(materials.names.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_LoadMaterialText_1000000DistinctNames)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pelmory::bench
