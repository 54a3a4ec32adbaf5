// What the micro benchmarks share: a scratch folder under the system's temporary directory
// (never the source tree) that holds the inputs they read, a console that drops every line,
// and the loops that read or tidy a map file again and again.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <benchmark/benchmark.h>

#include "map/map.h"
#include "material/material.h"
#include "workload.h"

namespace pelmory::bench {

// One fresh folder per process, removed with everything in it when the process ends.
class Scratch {
public:
    static Scratch& Get();

    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Makes the file with write(path) the first time the name is asked for; returns its path,
    // or an empty text when it could not be made.
    const std::string& Make(const std::string& name, const std::function<bool(const std::string&)>& write);
    // The same for a file whose whole text make produces.
    const std::string& File(const std::string& name, const std::function<std::string()>& make);

    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Scratch();
    std::string folder_;
    std::map<std::string, std::string> written_;
};

const Palette& SharedPalette();

// The maximum-size map and the 20,000-name material file, the same bytes as the data set's
// max.map and materials.txt; both are written on first use.
const std::string& MaxMapFile();
const std::string& MaterialsFile();

std::size_t FileBytes(const std::string& path);

std::ostream& NullConsole();

// Reads a map into an empty store; false when it was not read in full.
bool LoadMap(const std::string& path, MapData& map);

// The benchmark loop of ReadMap on one file, emptying the store between passes untimed.
void ReadEachIteration(benchmark::State& state, const std::string& path);

// The benchmark loop of TidyMap on one map file; every pass starts from the map as read, since
// tidying changes what it tidies.
void TidyEachIteration(benchmark::State& state, const std::string& path);

}  // namespace pelmory::bench
