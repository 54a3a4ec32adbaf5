// Patterns in material rules, each beside the same work with exact names.
//
// - A few pattern groups added to the 20,000-name file, applied to the maximum-size map: the
//   first map of a run works the patterns out for each texture, later maps find them in the
//   run's cache. Beside them the file without the patterns.
// - 100,000 distinct patterns (filed under their heads or tails, a few hundred without either)
//   against a map of 5,000 distinct textures, the first map of a run; beside it 100,000 exact
//   names with the same map.
// - Patterns built to make a backtracking matcher take exponential time ("*a*a*a...b" against
//   long runs of "a"), alone and as 1,000 rules against a map of 5,000 such textures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fixture.h"
#include "material/material.h"
#include "text/text.h"
#include "workload.h"

namespace pelmory::bench {

namespace {

const std::string kFewPatterns =
    "#DEFAULT */ |4\nsky* *sky?\n#DEFAULT */ :cont ~1 |8\n*lava* lava?_*\n#DEFAULT ?\?\?/ |128\ntrig* clip*\n"
    "#DEFAULT */*/ |256\nhint*\n";

// Applies the set to the map once per pass, the run's cache emptied before each pass (untimed)
// when firstMap is set, so that every pass works the patterns out again.
void ApplyEachIteration(benchmark::State& state, MapData& map, MaterialSet& materials, bool firstMap) {
    for (auto _ : state) {
        if (firstMap && materials.effects) {
            state.PauseTiming();
            materials.effects.reset(NewTextureEffectCache());
            state.ResumeTiming();
        }
        ApplyMaterials(map, materials);
        benchmark::DoNotOptimize(map.planes.get());
    }
    state.SetItemsProcessed(state.iterations() * map.numPlanes);
}

void BM_ApplyMaterials_20000NamesAndFewPatterns(benchmark::State& state, bool patterns, bool firstMap) {
    MapData map;
    MaterialSet materials;
    LoadMaterialFile(MaterialsFile(), materials);
    if (patterns) LoadMaterialText(kFewPatterns, materials);
    if (!LoadMap(MaxMapFile(), map)) {
        state.SkipWithError("inputs not read in full");
        return;
    }
    ApplyEachIteration(state, map, materials, firstMap);
}
BENCHMARK_CAPTURE(BM_ApplyMaterials_20000NamesAndFewPatterns, FewPatterns_FirstMap, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_20000NamesAndFewPatterns, FewPatterns_LaterMaps, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_20000NamesAndFewPatterns, ExactNamesOnly_Reference, false, false)
    ->Unit(benchmark::kMillisecond);

// The parts one after the other (GCC 12 warns, wrongly, about chains of string additions).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

void AddFace(MapData& map, const std::string& texture) {
    PlaneRecord& plane = map.planes[map.numPlanes++];
    StoreText(plane.texture, texture);
}

// 5,000 distinct textures, 50 directories of 100 names, each used by six faces.
void FillDistinctTextures(MapData& map) {
    for (int face = 0; face < 30000; ++face) {
        const int texture = face % 5000;
        AddFace(map, Cat({"d", IntegerText(texture / 100), "/t", IntegerText(texture % 100), "_",
                          IntegerText(texture / 7)}));
    }
}

// 1,000 groups of 100 names: the pattern file under 50 exact directories and "d*/" (every
// fiftieth group), with names filed under a head ("t5_5*"), under a tail ("*_7") or, one in a
// hundred, under neither ("*_9*"); or the same number of exact names under exact directories.
std::string ManyRules(bool patterns) {
    std::string file;
    for (int group = 0; group < 1000; ++group) {
        file += "#DEFAULT ";
        file += patterns && group % 50 == 49 ? std::string("d*/") : Cat({"d", IntegerText(group % 50), "/"});
        file += Cat({" |", IntegerText(1 << (group % 31)), "\n"});
        for (int n = 0; n < 100; ++n) {
            const int k = group * 100 + n;
            if (!patterns) {
                file += Cat({"t", IntegerText(k % 1000), "_", IntegerText(k), " "});
            } else if (k % 100 == 0) {
                file += Cat({"*_", IntegerText(k), "* "});
            } else if (k % 2 == 0) {
                file += Cat({"t", IntegerText(k % 100), "_", IntegerText(k % 997), "* "});
            } else {
                file += Cat({"*_", IntegerText(k), " "});
            }
        }
        file += "\n";
    }
    return file;
}

void BM_ApplyMaterials_100000Rules(benchmark::State& state, bool patterns) {
    MapData map;
    FillDistinctTextures(map);
    MaterialSet materials;
    LoadMaterialText(ManyRules(patterns), materials);
    ApplyEachIteration(state, map, materials, true);
}
BENCHMARK_CAPTURE(BM_ApplyMaterials_100000Rules, Patterns_5000DistinctTextures, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_100000Rules, ExactNames_Reference, false)->Unit(benchmark::kMillisecond);

// "*a*a*...*a*b" with that many "a"s; a backtracking matcher tries every way to place them.
std::string Backtracking(int stars) {
    std::string pattern;
    for (int i = 0; i < stars; ++i) pattern += "*a";
    return pattern + "*b";
}

void BM_MatchesPattern(benchmark::State& state, int stars, std::size_t textSize) {
    const std::string pattern = Backtracking(stars);
    const std::string text(textSize, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(MatchesPattern(pattern, text));
}
BENCHMARK_CAPTURE(BM_MatchesPattern, Backtracking_10Stars_30Characters, 10, 30);
BENCHMARK_CAPTURE(BM_MatchesPattern, Backtracking_10Stars_80Characters, 10, 80);
BENCHMARK_CAPTURE(BM_MatchesPattern, Backtracking_1Star_30Characters_Reference, 1, 30);

// Every pattern "*a" k times, then "*b*" and j "?" (k from 1, at most 30 characters: 182 of
// them, with neither head nor tail, and every byte they need is in every name), in each of 6
// groups; against 5,000 textures whose names are 29 "a"s and one "b" somewhere. Beside them as
// many exact names.
void BM_ApplyMaterials_BacktrackingPatterns(benchmark::State& state, bool patterns) {
    MapData map;
    for (int face = 0; face < 30000; ++face) {
        const int texture = face % 5000;
        std::string name(30, 'a');
        name[static_cast<std::size_t>(texture % 30)] = 'b';
        AddFace(map, Cat({"d", IntegerText(texture / 30), "/", name}));
    }
    std::string file;
    int exact = 0;
    for (int group = 0; group < 6; ++group) {
        file += patterns ? "#DEFAULT */ |4\n" : "#DEFAULT d0/ |4\n";
        for (int k = 1; 2 * k + 3 <= 30; ++k) {
            for (int j = 0; 2 * k + 3 + j <= 30; ++j) {
                if (patterns) {
                    std::string pattern;
                    for (int i = 0; i < k; ++i) pattern += "*a";
                    file += Cat({pattern, "*b*", std::string(static_cast<std::size_t>(j), '?'), " "});
                } else {
                    file += Cat({std::string(20, 'a'), IntegerText(exact++), " "});
                }
            }
        }
        file += "\n";
    }
    MaterialSet materials;
    LoadMaterialText(file, materials);
    ApplyEachIteration(state, map, materials, true);
}
BENCHMARK_CAPTURE(BM_ApplyMaterials_BacktrackingPatterns, Patterns_5000Textures, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_BacktrackingPatterns, ExactNames_Reference, false)->Unit(benchmark::kMillisecond);

// Patterns in bulk: 20,000 rules against a map of 32,764 distinct textures, the first map of a
// run, beside the same names as exact rules; and patterns that share their literal bytes.
void BM_ApplyMaterials_Bulk(benchmark::State& state, BulkNames kind) {
    static const char* const kFiles[] = {"bulk_exact.txt", "bulk_patterns.txt", "bulk_hostile.txt"};
    const std::string& mapFile = Scratch::Get().File("distinct_textures.map", [] { return DistinctTextureMap(); });
    const std::string& materialFile =
        Scratch::Get().File(kFiles[static_cast<int>(kind)], [kind] { return BulkNameFile(kind); });
    MapData map;
    MaterialSet materials;
    LoadMaterialFile(materialFile, materials);
    if (!LoadMap(mapFile, map)) {
        state.SkipWithError("inputs not read in full");
        return;
    }
    ApplyEachIteration(state, map, materials, true);
}
BENCHMARK_CAPTURE(BM_ApplyMaterials_Bulk, Patterns_20000Rules, BulkNames::Patterns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_Bulk, SharedLiterals_20000Rules, BulkNames::Hostile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyMaterials_Bulk, ExactNames_Reference, BulkNames::Exact)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pelmory::bench
