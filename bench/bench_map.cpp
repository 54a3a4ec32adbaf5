// Map files: the item scan (the reader's byte layer on text in memory), reading whole files,
// emptying the store, and formatting and writing the maximum-size map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "fixture.h"
#include "map/item_reader.h"
#include "map/map.h"

namespace pelmory::bench {

namespace {

// Cuts text held in memory into items and nothing more, so the figure is the byte layer alone.
void ScanItems(benchmark::State& state, const std::string& text,
               ItemReader::StopScan scan = ItemReader::StopScan::Blocks) {
    if (text.empty()) {
        state.SkipWithError("input not made");
        return;
    }
    for (auto _ : state) {
        ItemReader reader(text);
        reader.ScanStopsBy(scan);
        std::size_t items = 0;
        while (!reader.AtEnd()) {
            benchmark::DoNotOptimize(reader.Next().data());
            ++items;
        }
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The maximum-size map: mostly plane lines, one unquoted item each.
// Argument 1 finds the ends of runs eight bytes at a time, as the tool does; 0 byte by byte.
void BM_ItemScan_MaxMap(benchmark::State& state) {
    static const std::string text = OrdinaryMap(SharedPalette(), MapShape{}, 1);
    ScanItems(state, text, state.range(0) ? ItemReader::StopScan::Blocks : ItemReader::StopScan::Bytes);
}
BENCHMARK(BM_ItemScan_MaxMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Quoted keys and values, two items to a line.
void BM_ItemScan_Fields(benchmark::State& state) {
    static const std::string text = [] {
        std::string fields;
        for (int line = 0; line < 65536; ++line) fields += "\"message\" \"Welcome to the base, soldier\"\r\n";
        return fields;
    }();
    ScanItems(state, text);
}
BENCHMARK(BM_ItemScan_Fields)->Unit(benchmark::kMillisecond);

// The whole reader on comment lines only: items without any record behind them.
void BM_ReadMap_CommentsOnly(benchmark::State& state) {
    ReadEachIteration(state, Scratch::Get().Make("comments.map", [](const std::string& path) {
        return WriteCommentMap(path, 3300000);
    }));
}
BENCHMARK(BM_ReadMap_CommentsOnly)->Unit(benchmark::kMillisecond);

void BM_ReadMap_MaxSize(benchmark::State& state) { ReadEachIteration(state, MaxMapFile()); }
BENCHMARK(BM_ReadMap_MaxSize)->Unit(benchmark::kMillisecond);

// Freeing and zero-filling the whole store, which the run does after every map.
void BM_ResetMapData(benchmark::State& state) {
    MapData map;
    for (auto _ : state) {
        ResetMapData(map);
        benchmark::DoNotOptimize(map.planes.get());
    }
}
BENCHMARK(BM_ResetMapData)->Unit(benchmark::kMicrosecond);

void BM_FormatMap_MaxSize(benchmark::State& state) {
    MapData map;
    if (!LoadMap(MaxMapFile(), map)) {
        state.SkipWithError("max.map not read in full");
        return;
    }
    std::string out;
    for (auto _ : state) {
        out.clear();
        FormatMap(map, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
    state.SetItemsProcessed(state.iterations() * map.numPlanes);
}
BENCHMARK(BM_FormatMap_MaxSize)->Unit(benchmark::kMillisecond);

void BM_WriteMap_MaxSize(benchmark::State& state) {
    MapData map;
    if (!LoadMap(MaxMapFile(), map)) {
        state.SkipWithError("max.map not read in full");
        return;
    }
    const std::string target = Scratch::Get().Path("max.map.new");
    for (auto _ : state) {
        if (WriteMap(target, map, WriteMode::NewFile).status != WriteStatus::Written) {
            state.SkipWithError("map not written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileBytes(target)));
}
BENCHMARK(BM_WriteMap_MaxSize)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pelmory::bench
