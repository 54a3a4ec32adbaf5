// The tidy pass on the maximum-size map, and whole runs through Run, the program less main:
// one with the maximum-size map and the 20,000-name material file, and one without maps, which
// is the start-up cost every run pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fixture.h"

namespace pelmory::bench {

namespace {

void BM_TidyMap_MaxSize(benchmark::State& state) { TidyEachIteration(state, MaxMapFile()); }
BENCHMARK(BM_TidyMap_MaxSize)->Unit(benchmark::kMicrosecond);

// Runs with the scratch folder as the working directory, as the tool is run from its map
// folder: "default.txt" is looked for there, and the map is written there.
void RunInScratch(benchmark::State& state, const std::vector<std::string>& arguments) {
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::filesystem::current_path(Scratch::Get().Folder(), error);
    if (error) {
        state.SkipWithError("cannot enter the scratch folder");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Run(arguments, NullConsole(), NullConsole()));
    std::filesystem::current_path(before, error);
}

void BM_Run_MaxSizeWithMaterials(benchmark::State& state) {
    if (MaxMapFile().empty() || MaterialsFile().empty()) {
        state.SkipWithError("inputs not written");
        return;
    }
    RunInScratch(state, {"max.map", "materials.txt"});
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(FileBytes(MaxMapFile()) + FileBytes(MaterialsFile())));
}
BENCHMARK(BM_Run_MaxSizeWithMaterials)->Unit(benchmark::kMillisecond);

void BM_Run_NoMaps(benchmark::State& state) { RunInScratch(state, {}); }
BENCHMARK(BM_Run_NoMaps)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace pelmory::bench
