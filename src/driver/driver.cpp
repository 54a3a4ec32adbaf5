#include "driver/driver.h"

#include "map/map.h"
#include "material/material.h"
#include "text/text.h"
#include "tidy/tidy.h"

namespace pelmory {

namespace {

// The part after the last "."; the whole text when it holds none.
std::string_view Extension(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

bool OutOfMemory(const MapData& map, std::ostream& console) {
    if (HasStorage(map)) return false;
    PrintLine(console, "Out of memory");
    return true;
}

}  // namespace

void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options) {
    for (const std::string& argument : arguments) {
        std::string upper = argument;
        AsciiUpper(upper);
        const std::string_view working = Trim(upper);
        if (working.empty()) return;
        const std::string_view extension = Extension(working);
        if (extension == "TXT") {
            materialList.push_back(argument);
        } else if (extension == "MAP") {
            mapList.push_back(argument);
        } else if (working == "/TIDY") {
            options.tidy = true;
        } else if (working == "/REPLACE") {
            options.replace = true;
        }
    }
}

int Run(const std::vector<std::string>& arguments, std::ostream& console) {
    SetUpFloatingPoint();
    std::vector<std::string> mapList;
    std::vector<std::string> materialList{"default.txt"};
    RunOptions options;
    MaterialSet materials;
    MapData map;

    PrintLine(console, kBanner);
    PrintLine(console, "");
    if (OutOfMemory(map, console)) return 0;

    ParseArguments(arguments, mapList, materialList, options);
    if (mapList.empty()) return 0;

    PrintLine(console, "Loading material files...");
    for (const std::string& materialFile : materialList) LoadMaterialFile(materialFile, materials);

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    for (const std::string& mapFile : mapList) {
        if (ReadMap(mapFile, map, console) == ReadResult::Ok) {
            if (options.tidy) TidyMap(map);
            ApplyMaterials(map, materials);
            const std::string target = options.replace ? mapFile : mapFile + ".new";
            const WriteResult written =
                WriteMap(target, map, options.replace ? WriteMode::Replace : WriteMode::NewFile);
            if (written.status != 0) PrintLine(console, "Cannot write " + target + ": " + written.reason);
        }
        ResetMapData(map);
        if (OutOfMemory(map, console)) return 0;
    }
    return 0;
}

}  // namespace pelmory
