// Map files: the item scan (the reader's byte layer on text in memory), the search for the ends
// of words, reading whole files, emptying the store, and formatting and writing the maximum-size
// map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fixture.h"
#include "map/item_reader.h"
#include "map/map.h"
#include "text/word_walk.h"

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

// The ends of the words of every line of the maximum-size map, as the plane line reader and
// FirstWords find them. Argument 1 searches eight bytes at a time, as the tool does; 0 byte by
// byte, the plain rule.
template <text_detail::WordScan kScan>
std::size_t WordsOfLines(const std::string& text) {
    std::size_t words = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        lineEnd = lineEnd ? lineEnd : end;
        for (;;) {
            while (at != lineEnd && text_detail::KindOf(*at) == text_detail::ByteKind::Separator) ++at;
            if (at == lineEnd) break;
            at = text_detail::WordEnd<kScan>(at, lineEnd);
            ++words;
            if (at != lineEnd) ++at;
        }
        at = lineEnd == end ? end : lineEnd + 1;
    }
    return words;
}

void BM_WordEnd_MaxMap(benchmark::State& state) {
    static const std::string text = OrdinaryMap(SharedPalette(), MapShape{}, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.range(0) ? WordsOfLines<text_detail::WordScan::Blocks>(text)
                                                : WordsOfLines<text_detail::WordScan::Bytes>(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WordEnd_MaxMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
