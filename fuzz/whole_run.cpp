// Fuzzes a whole run of the tool. The first input byte holds the options (bit 0 "/TIDY", bit 1
// "/REPLACE", bit 2 the map named twice, bit 3 a map readable by its owner only, bit 4 the
// options before the names, bit 5 "/REPORT", bit 6 "--dry-run", bit 7 a map named twice
// processed on worker threads); the rest is zero or more material files and, after the last
// separator, the map. The run must print its fixed lines, never fail to write into the scratch
// directory, leave no stray file, and leave the map and its ".new" file exactly as reading,
// tidying, material application and writing through the library give them: with "/REPLACE" the
// map is either intact or replaced by a map that reads back.
//
// Each material file is first cut where its definition work would pass a bound
// (BoundedMaterialFile); the materials target explores loading itself. A map named twice is
// processed one naming after the other ("--jobs=1") unless bit 7 asks for worker threads:
// under the sanitizers starting them makes a small execution about three times as long, and
// what they run is the same work.
//
// The scratch files keep their names from one execution to the next and are overwritten rather
// than removed and made again: the map, the material files this execution names (those of an
// earlier one beyond them are removed) and the file the expected result of a replaced map is
// read from. Only the ".new" file is removed, since the run must find none.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/run.h"
#include "map/map.h"
#include "map_checks.h"
#include "material_bounds.h"
#include "material/material.h"
#include "support.h"
#include "tidy/tidy.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

struct Case {
    bool tidy = false;
    bool replace = false;
    int namings = 1;
    mode_t mode = 0644;
    bool optionsFirst = false;
    bool report = false;
    bool dryRun = false;
    bool workers = false;
    std::vector<std::string_view> materialFiles;
    std::string_view map;
};

Case CaseFrom(const std::uint8_t* data, std::size_t size) {
    Case c;
    if (size == 0) return c;
    c.tidy = data[0] & 1;
    c.replace = data[0] & 2;
    c.namings = data[0] & 4 ? 2 : 1;
    c.mode = data[0] & 8 ? 0600 : 0644;
    c.optionsFirst = data[0] & 16;
    c.report = data[0] & 32;
    c.dryRun = data[0] & 64;
    c.workers = data[0] & 128;
    std::vector<std::string_view> parts = SplitParts(AsText(data + 1, size - 1));
    c.map = parts.back();
    parts.pop_back();
    c.materialFiles = parts;
    for (std::string_view& file : c.materialFiles) file = BoundedMaterialFile(file);
    return c;
}

struct Written {
    std::string text;
    std::string refusal;  // why the layout would not keep the map, so that it is not written
};

// The set the run should load: "default.txt" from the working directory, then the material
// files in order, read from the input's bytes. It is loaded only when a map with faces needs
// it: loading can take as long as reading the map, and a map that fails to read or has no
// faces does not use it.
class ExpectedMaterials {
public:
    explicit ExpectedMaterials(const std::vector<std::string_view>& files) : files_(files) {}

    const MaterialSet& Get() {
        if (!loaded_) {
            LoadMaterialFile("default.txt", set_);
            for (const std::string_view file : files_) LoadMaterialText(file, set_);
            loaded_ = true;
        }
        return set_;
    }

private:
    const std::vector<std::string_view>& files_;
    MaterialSet set_;
    bool loaded_ = false;
};

// What the run should write for the map in the file at path: read, tidied on request, given
// materials and formatted, or nothing when the read fails.
std::optional<Written> Process(const std::string& path, bool tidy, ExpectedMaterials& materials) {
    static MapData map;
    std::ostringstream console;
    std::optional<Written> written;
    if (ReadMap(path, map, console) == ReadResult::Ok) {
        if (tidy) TidyMap(map);
        RequireSoundStore(map);
        if (map.numPlanes > 0) ApplyMaterials(map, materials.Get());
        written.emplace();
        written->refusal = PrepareFixedLayout(map, written->text);
        if (!written->refusal.empty()) written->text.clear();
    }
    ResetMapData(map);
    return written;
}

// The same for a map text that is not in a file yet; the file it is put in stays.
constexpr std::string_view kOracleName = "oracle.map";
bool oracleFileMade = false;

std::optional<Written> ProcessText(std::string_view mapText, bool tidy, ExpectedMaterials& materials) {
    static const std::string path = ScratchPath(kOracleName);
    WriteFile(path, mapText);
    oracleFileMade = true;
    return Process(path, tidy, materials);
}

std::string MaterialFileName(std::size_t i) { return "m" + UnsignedText(static_cast<std::uint32_t>(i)) + ".txt"; }

// The material files of this execution, m0.txt, m1.txt and so on, written over those of the one
// before; the ones it had beyond them are removed.
std::vector<std::string> WriteMaterialFiles(const std::vector<std::string_view>& files) {
    static std::vector<std::string> paths;
    while (paths.size() < files.size()) paths.push_back(ScratchPath(MaterialFileName(paths.size())));
    static std::size_t written = 0;
    for (std::size_t i = files.size(); i < written; ++i) RemoveFile(paths[i]);
    written = files.size();
    for (std::size_t i = 0; i < files.size(); ++i) WriteFile(paths[i], files[i]);
    return std::vector<std::string>(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(files.size()));
}

std::vector<std::string> Arguments(const Case& c, const std::string& mapPath,
                                   const std::vector<std::string>& materialPaths) {
    std::vector<std::string> options;
    if (c.tidy) options.push_back("/TIDY");
    if (c.replace) options.push_back("/replace");
    if (c.report) options.push_back("/REPORT");
    if (c.dryRun) options.push_back("--dry-run");
    if (c.namings > 1 && !c.workers) options.push_back("--jobs=1");
    std::vector<std::string> arguments;
    if (c.optionsFirst) arguments = options;
    for (int i = 0; i < c.namings; ++i) arguments.push_back(mapPath);
    arguments.insert(arguments.end(), materialPaths.begin(), materialPaths.end());
    if (!c.optionsFirst) arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// "/REPORT" adds lines on the material files between the two progress lines. The only
// "Cannot write" lines are the refusals, one for each naming of a map the layout cannot keep
// (a dry run refuses it too), in order.
void RequireRunConsole(const std::string& console, bool report, const std::vector<std::string>& refusals) {
    const std::string loading = std::string(kBanner) + "\r\n\r\nLoading material files...\r\n";
    const std::string processing = "Processing MAP files...\r\n\r\n";
    Require(report ? console.starts_with(loading) && console.find("\r\n" + processing) != std::string::npos
                   : console.starts_with(loading + processing),
            "the run's fixed lines are missing");
    std::size_t at = 0;
    std::size_t found = 0;
    while ((at = console.find("\r\nCannot write ", at)) != std::string::npos) {
        at += 2;
        Require(found < refusals.size() && console.compare(at, refusals[found].size(), refusals[found]) == 0,
                "a map could not be written to the scratch directory");
        ++found;
    }
    Require(found == refusals.size(), "a refusal was not printed");
    Require(console.find("\r\nCannot read ") == std::string::npos, "a map in the scratch directory could not be read");
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    Require(stat(path.c_str(), &info) == 0, "the map file is gone");
    return info.st_mode & 07777;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Case c = CaseFrom(data, size);
    static const std::string mapPath = ScratchPath("f.map");
    static const std::string newPath = mapPath + ".new";
    const std::vector<std::string> materialPaths = WriteMaterialFiles(c.materialFiles);
    WriteFile(mapPath, c.map);
    Require(chmod(mapPath.c_str(), c.mode) == 0, "cannot set the map's mode");

    ExpectedMaterials materials(c.materialFiles);
    // Every naming reads the map as the run finds it then: the input, or with "/REPLACE" what
    // the naming before wrote over it.
    const std::optional<Written> fromInput = Process(mapPath, c.tidy, materials);
    std::string expectedMap(c.map);
    std::optional<std::string> expectedNew;
    std::vector<std::string> refusals;
    const std::string& target = c.replace ? mapPath : newPath;
    for (int i = 0; i < c.namings; ++i) {
        const std::optional<Written> written =
            expectedMap == c.map ? fromInput : ProcessText(expectedMap, c.tidy, materials);
        if (!written) continue;
        if (!written->refusal.empty()) {
            refusals.push_back("Cannot write " + target + ": " + written->refusal + "\r\n");
            continue;
        }
        if (c.dryRun) continue;
        (c.replace ? expectedMap : expectedNew.emplace()) = written->text;
    }
    std::vector<std::string> expectedFiles{"f.map"};
    if (expectedNew) expectedFiles.emplace_back("f.map.new");
    if (oracleFileMade) expectedFiles.emplace_back(kOracleName);
    for (std::size_t i = 0; i < materialPaths.size(); ++i) expectedFiles.push_back(MaterialFileName(i));
    std::sort(expectedFiles.begin(), expectedFiles.end());

    // The warnings go to a stream of their own, as standard error is apart from standard output.
    std::ostringstream console;
    std::ostringstream errors;
    Require(Run(Arguments(c, mapPath, materialPaths), console, errors) == 0, "the run's status is not 0");
    RequireRunConsole(console.str(), c.report, refusals);
    Require(ReadFile(mapPath) == expectedMap, c.replace ? "the replaced map is not what the run should write"
                                                        : "the map changed without /REPLACE");
    Require(ModeOf(mapPath) == c.mode, "the map's permission bits changed");
    Require(ReadFile(newPath) == expectedNew, "the .new file is not what the run should write");
    Require(ListDirectory(ScratchDir()) == expectedFiles, "the run left another file behind");
    if (c.replace && expectedMap != c.map) {
        static MapData readBack;
        std::ostringstream ignored;
        Require(ReadMap(mapPath, readBack, ignored) == ReadResult::Ok, "the replaced map does not read back");
        ResetMapData(readBack);
    }

    if (expectedNew) RemoveFile(newPath);
    return 0;
}
