/*
 * Makes the benchmarks' input files once per process and runs the read and tidy loops over them. A
 * request goes through Scratch, which writes the file on first use and from then on returns the
 * stored path, empty if it failed. The loops turn an empty path into a skipped benchmark, and
 * pause the clock while they put the store back for the next pass.
 */
#include "fixture.h"

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <system_error>
#include <vector>

#include "tidy/tidy.h"

namespace pelmory::bench {

namespace {

// With no put area set, single characters arrive at overflow and runs at xsputn. Both report
// success: a failure would set badbit, and later output would then skip its formatting and change
// what is measured.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

Scratch& Scratch::Get() {
    static Scratch scratch;
    return scratch;
}

Scratch::Scratch() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "pelmory-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place. If it fails, folder_ stays empty and Make yields an empty
    // path for every name.
    if (mkdtemp(pattern.data())) folder_ = pattern;
}

Scratch::~Scratch() {
    if (folder_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

const std::string& Scratch::Make(const std::string& name, const std::function<bool(const std::string&)>& write) {
    const auto found = written_.find(name);
    if (found != written_.end()) return found->second;
    std::string path = Path(name);
    // Without a folder, Path("max.map") would be "/max.map" in the root, so write is not called
    // then. The empty path is stored as well, so a failed file is not tried again.
    if (folder_.empty() || !write(path)) path.clear();
    return written_.emplace(name, std::move(path)).first->second;
}

const std::string& Scratch::File(const std::string& name, const std::function<std::string()>& make) {
    return Make(name, [&make](const std::string& path) { return WriteFile(path, make()); });
}

const Palette& SharedPalette() {
    static const Palette palette = MakePalette();
    return palette;
}

const std::string& MaxMapFile() {
    return Scratch::Get().File("max.map", [] { return OrdinaryMap(SharedPalette(), MapShape{}, 1); });
}

const std::string& MaterialsFile() {
    return Scratch::Get().File("materials.txt", [] { return MaterialFile(SharedPalette()); });
}

std::size_t FileBytes(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

std::ostream& NullConsole() {
    static NullBuffer buffer;
    // Holds the address of buffer, which is declared first so that it is built before the console
    // and destroyed after it.
    static std::ostream console(&buffer);
    return console;
}

bool LoadMap(const std::string& path, MapData& map) {
    return !path.empty() && ReadMap(path, map, NullConsole()) == ReadResult::Ok;
}

void ReadEachIteration(benchmark::State& state, const std::string& path) {
    MapData map;
    if (path.empty() || !HasStorage(map)) {
        state.SkipWithError("input not written");
        return;
    }
    for (auto _ : state) {
        const ReadResult result = ReadMap(path, map, NullConsole());
        state.PauseTiming();
        ResetMapData(map);
        state.ResumeTiming();
        if (result != ReadResult::Ok) {
            state.SkipWithError("map not read in full");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileBytes(path)));
}

void TidyEachIteration(benchmark::State& state, const std::string& path) {
    MapData map;
    if (!LoadMap(path, map)) {
        state.SkipWithError("map not read in full");
        return;
    }
    // Copies only the records in use. Planes and fields are all that is put back before a pass, so
    // if TidyMap came to change the counts or other arrays, later passes would start from an
    // altered map.
    const std::vector<PlaneRecord> planes(map.planes.get(), map.planes.get() + map.numPlanes);
    const std::vector<FieldRecord> fields(map.fields.get(), map.fields.get() + map.numFields);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(map.planes.get(), planes.data(), planes.size() * sizeof(PlaneRecord));
        std::memcpy(map.fields.get(), fields.data(), fields.size() * sizeof(FieldRecord));
        state.ResumeTiming();
        TidyMap(map);
        benchmark::DoNotOptimize(map.fields.get());
    }
    state.SetItemsProcessed(state.iterations() * (map.numPlanes + map.numFields));
}

}  // namespace pelmory::bench
