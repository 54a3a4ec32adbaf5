// Worst cases, each beside an ordinary input of about its size: the hostile one should cost
// about what the ordinary one does. Compare the pairs by time, or by bytes per second where the
// sizes differ. A case that never ends shows as a benchmark that never ends; bench/run times
// the same cases as whole runs with a time limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "fixture.h"
#include "material/material.h"
#include "text/text.h"
#include "workload.h"

namespace pelmory::bench {

namespace {

using FileFunction = const std::string& (*)();

// Differs from the ordinary generated map only in the hostileRotations switch; the other MapShape
// fields keep their defaults. It has no reference file of its own: the row beside it reads
// MaxMapFile.
const std::string& RotationsMap() {
    return Scratch::Get().File("rotations.map", [] {
        MapShape shape;
        shape.hostileRotations = true;
        return OrdinaryMap(SharedPalette(), shape, 1);
    });
}

const std::string& LongItemsMap() {
    return Scratch::Get().File("long_items.map", [] { return LongItemMap(3200000); });
}

// Takes its size from the hostile file, not from the 3200000 given to LongItemMap, so the pair
// stays matched if that generator changes. The maker calls LongItemsMap itself, so this works
// whichever of the two benchmarks runs first, or when a filter picks the reference alone.
const std::string& LongItemsReference() {
    return Scratch::Get().File("long_items_reference.map", [] {
        MapShape shape;
        shape.bytes = FileBytes(LongItemsMap());
        return OrdinaryMap(SharedPalette(), shape, 3);
    });
}

// Uses Make, whose callback writes to the path it is given, where File takes the whole content as
// a returned string. Text of this size therefore never has to pass through here as one string.
const std::string& CommentsMap() {
    return Scratch::Get().Make("comments.map", [](const std::string& path) { return WriteCommentMap(path, 200000000); });
}

const std::string& AnglesMap() { return Scratch::Get().File("angles.map", [] { return AngleMap(); }); }

// Sized from the finished angles file in the same way as LongItemsReference, so the two tidy rows
// can be compared by time.
const std::string& AnglesReference() {
    return Scratch::Get().File("angles_reference.map", [] {
        MapShape shape;
        shape.bytes = FileBytes(AnglesMap());
        return OrdinaryMap(SharedPalette(), shape, 2);
    });
}

// Takes a function instead of a path so that the input is asked for when the benchmark runs, not
// when it is registered. The library may call a benchmark several times while it settles the
// iteration count, so file() must be cheap to call again and keep giving the same input.
void BM_ReadMap(benchmark::State& state, FileFunction file) { ReadEachIteration(state, file()); }
BENCHMARK_CAPTURE(BM_ReadMap, Rotations_32767FacesNearMinus8e9, RotationsMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadMap, Rotations_Reference, MaxMapFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadMap, LongItems_4096Characters, LongItemsMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadMap, LongItems_Reference, LongItemsReference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadMap, Comments_200MB, CommentsMap)->Unit(benchmark::kMillisecond);
// This pair differs in size, so only the rates can be compared; the times cannot.
BENCHMARK_CAPTURE(BM_ReadMap, Comments_ReferenceBytesPerSecond, MaxMapFile)->Unit(benchmark::kMillisecond);

void BM_TidyMap(benchmark::State& state, FileFunction file) { TidyEachIteration(state, file()); }
BENCHMARK_CAPTURE(BM_TidyMap, Angles_4096AtMinus2147483000, AnglesMap)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TidyMap, Angles_Reference, AnglesReference)->Unit(benchmark::kMicrosecond);

// The enumerator's integer value picks the name, so the table must follow the order of
// HostileDefinitions. A new enumerator needs an entry here and in ReferenceMaterials, or the index
// runs past the end of the array.
const std::string& HostileMaterials(HostileDefinitions kind) {
    static const char* const kNames[] = {"selfref.txt", "cyclic.txt", "doubling.txt", "definitions.txt",
                                         "cycle_at_end.txt"};
    return Scratch::Get().File(kNames[static_cast<int>(kind)],
                               [kind] { return HostileMaterialFile(SharedPalette(), kind); });
}

// Follows the same enumerator order as HostileMaterials. Both tables name files in the one scratch
// folder, so no name may appear in both.
const std::string& ReferenceMaterials(HostileDefinitions kind) {
    static const char* const kNames[] = {"selfref_reference.txt", "cyclic_reference.txt",
                                         "doubling_reference.txt", "definitions_reference.txt",
                                         "cycle_at_end_reference.txt"};
    // Asking for the hostile file's size also makes sure that file has been asked for first, so
    // the reference does not depend on its partner's benchmark having run.
    return Scratch::Get().File(kNames[static_cast<int>(kind)],
                               [kind] { return MaterialFile(SharedPalette(), FileBytes(HostileMaterials(kind))); });
}

// Loads the material file at path once per iteration; false when it was not written.
bool LoadRepeatedly(benchmark::State& state, const std::string& path) {
    // An empty path is how a failed write shows. The error is set and the function left before the
    // loop, so no time is reported for a load that never had an input.
    if (path.empty()) {
        state.SkipWithError("input not written");
        return false;
    }
    for (auto _ : state) {
        // A new set for each pass, because loading adds to what a set already holds and later
        // passes would otherwise work on a growing one. Its destruction falls inside the loop, so
        // freeing the set is part of the measured time.
        MaterialSet materials;
        LoadMaterialFile(path, materials);
        benchmark::DoNotOptimize(materials.names.data());
    }
    // Counts input bytes, not expanded ones: 100 iterations over a file of 49,000 bytes give
    // 4,900,000. It stands after the loop, where the iteration count is final.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileBytes(path)));
    return true;
}

// The result of LoadRepeatedly can be dropped here because nothing follows the loop;
// BM_LoadCraftedFile has to check it.
void BM_LoadMaterialFile(benchmark::State& state, HostileDefinitions kind, bool hostile) {
    LoadRepeatedly(state, hostile ? HostileMaterials(kind) : ReferenceMaterials(kind));
}
BENCHMARK_CAPTURE(BM_LoadMaterialFile, SelfReferential, HostileDefinitions::SelfReferential, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, SelfReferential_Reference, HostileDefinitions::SelfReferential, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, Cyclic, HostileDefinitions::Cyclic, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, Cyclic_Reference, HostileDefinitions::Cyclic, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, Doubling, HostileDefinitions::Doubling, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, Doubling_Reference, HostileDefinitions::Doubling, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, TenThousandDefinitions, HostileDefinitions::TenThousand, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, TenThousandDefinitions_Reference, HostileDefinitions::TenThousand, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, CycleAtTheEnd, HostileDefinitions::CycleAtTheEnd, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile, CycleAtTheEnd_Reference, HostileDefinitions::CycleAtTheEnd, false)
    ->Unit(benchmark::kMillisecond);

// The crafted definition files, each beside an ordinary material file of its size. A crafted
// file whose lines a bound stops gives far more text than it holds, so its rows also count the
// bytes of its expanded directive lines (ProducedBytes): compare those per byte with the
// ordinary file's bytes per second.
const std::string& CraftedFile(const CraftedDefinitionCase& crafted, bool hostile) {
    // The suffix keeps the two files of a case apart, and the case name keeps the cases apart, so
    // names in kCraftedDefinitionCases must be distinct.
    const std::string name = std::string(crafted.name) + (hostile ? ".txt" : "_reference.txt");
    return Scratch::Get().File(name, [&crafted, hostile] {
        // The crafted text is built for the reference too, only to learn its length: if it comes
        // to 1,000 bytes, MaterialFile is asked for 1,000.
        const std::string text = CraftedDefinitionFile(crafted.kind, crafted.bytes, crafted.lines);
        return hostile ? text : MaterialFile(SharedPalette(), text.size());
    });
}

void BM_LoadCraftedFile(benchmark::State& state, std::size_t index, bool hostile) {
    const CraftedDefinitionCase& crafted = kCraftedDefinitionCases[index];
    // Without an input there were no passes to count, so the counter below is left out.
    if (!LoadRepeatedly(state, CraftedFile(crafted, hostile))) return;
    if (hostile) {
        // Builds the text again after the timed loop, so neither this nor the expansion below adds
        // to the measured time. The counter is right only while the generator gives the same text
        // for the same arguments.
        const std::string text = CraftedDefinitionFile(crafted.kind, crafted.bytes, crafted.lines);
        // The total over all passes is handed over and kIsRate divides it by the measured time:
        // 3,000,000 expanded bytes over 10 iterations in 2 seconds show as 15,000,000 per second.
        // Both factors become doubles first, so the product cannot overflow an integer.
        state.counters["ProducedBytes"] = benchmark::Counter(
            static_cast<double>(ExpandedDirectiveBytes(text)) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
    }
}

// Registers from the table, so a row added to kCraftedDefinitionCases gets its pair of benchmarks
// without further code. The names begin with BM_LoadMaterialFile/ as the captured ones do, so one
// filter selects them all. The library keeps its own copy of each name and argument, so the local
// strings may go away.
void RegisterCraftedFiles() {
    for (std::size_t index = 0; index < std::size(kCraftedDefinitionCases); ++index) {
        const std::string name = std::string("BM_LoadMaterialFile/Crafted_") + kCraftedDefinitionCases[index].name;
        benchmark::RegisterBenchmark(name.c_str(), BM_LoadCraftedFile, index, true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "_Reference").c_str(), BM_LoadCraftedFile, index, false)
            ->Unit(benchmark::kMillisecond);
    }
}
// The comma expression runs the registration while this constant is initialised, which puts the
// crafted cases in the library's list before main starts the benchmarks. The table has to be
// usable by then.
const bool kCraftedRegistered = (RegisterCraftedFiles(), true);

// Definitions whose names share heads, beside ordinary material files of their sizes.
const std::string& SharedHeads(std::size_t bytes, bool hostile) {
    // The requested size is part of the name, as in shared_heads_49000.txt; without it the two
    // sizes would ask for the same file.
    const std::string name = "shared_heads_" + std::to_string(bytes) + (hostile ? ".txt" : "_reference.txt");
    return Scratch::Get().File(name, [bytes, hostile] {
        const std::string text = SharedHeadDefinitionFile(bytes);
        return hostile ? text : MaterialFile(SharedPalette(), text.size());
    });
}

void BM_LoadMaterialFile_SharedHeads(benchmark::State& state, std::size_t bytes, bool hostile) {
    LoadRepeatedly(state, SharedHeads(bytes, hostile));
}
BENCHMARK_CAPTURE(BM_LoadMaterialFile_SharedHeads, Chains_49KB, 49000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile_SharedHeads, Chains_49KB_Reference, 49000, false)->Unit(benchmark::kMillisecond);
// Sixteen times the smaller size (784000 / 49000), so the two hostile rows also show growth: work
// in proportion to size takes about 16 times as long, quadratic work about 256 times.
BENCHMARK_CAPTURE(BM_LoadMaterialFile_SharedHeads, Chains_784KB, 784000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMaterialFile_SharedHeads, Chains_784KB_Reference, 784000, false)
    ->Unit(benchmark::kMillisecond);

// Each shortcut of definition expansion off, on the worst case that needs it, beside all of
// them on: the directive lines of the file expanded as the loader expands them.
void BM_ExpandDefinitions(benchmark::State& state, HostileDefinitions kind, int off) {
    // Built once ahead of the loop, so only the expansion is timed.
    const std::string text = HostileMaterialFile(SharedPalette(), kind);
    DefineShortcuts shortcuts;
    if (off == 1) shortcuts.candidates = false;
    if (off == 2) shortcuts.searchOn = false;
    if (off == 3) shortcuts.changedOnly = false;
    for (auto _ : state) benchmark::DoNotOptimize(ExpandedDirectiveBytes(text, shortcuts));
}
BENCHMARK_CAPTURE(BM_ExpandDefinitions, TenThousand_AllShortcuts, HostileDefinitions::TenThousand, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandDefinitions, TenThousand_WithoutCandidates, HostileDefinitions::TenThousand, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandDefinitions, SelfReferential_AllShortcuts, HostileDefinitions::SelfReferential, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandDefinitions, SelfReferential_WithoutSearchOn, HostileDefinitions::SelfReferential, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandDefinitions, CycleAtTheEnd_AllShortcuts, HostileDefinitions::CycleAtTheEnd, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandDefinitions, CycleAtTheEnd_WithoutChangedOnly, HostileDefinitions::CycleAtTheEnd, 3)
    ->Unit(benchmark::kMillisecond);

// The crafted files' expansion alone, with all shortcuts and with one off (1 repeatedLine,
// 2 toBound).
void BM_ExpandCraftedFile(benchmark::State& state, CraftedDefinitions kind, std::size_t lines, int off) {
    // The size is passed as 0 and the line count comes from the registration, not from
    // kCraftedDefinitionCases, so a change to that table does not alter these rows.
    const std::string text = CraftedDefinitionFile(kind, 0, lines);
    DefineShortcuts shortcuts;
    if (off == 1) shortcuts.repeatedLine = false;
    if (off == 2) shortcuts.toBound = false;
    for (auto _ : state) benchmark::DoNotOptimize(ExpandedDirectiveBytes(text, shortcuts));
}
// Rows of one kind must keep the same line count and differ only in the last argument, or the
// difference in time no longer shows what the shortcut saves.
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, DoublingLetter_AllShortcuts, CraftedDefinitions::DoublingLetter, 50000, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, DoublingLetter_WithoutRepeatedLine, CraftedDefinitions::DoublingLetter, 50000,
                  1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, EarlierNames_AllShortcuts, CraftedDefinitions::NamesHoldEarlierNames, 2000, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, EarlierNames_WithoutToBound, CraftedDefinitions::NamesHoldEarlierNames, 2000, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, SelfReferentialAndCyclic_AllShortcuts,
                  CraftedDefinitions::SelfReferentialAndCyclic, 9000, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandCraftedFile, SelfReferentialAndCyclic_WithoutToBound,
                  CraftedDefinitions::SelfReferentialAndCyclic, 9000, 2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pelmory::bench
