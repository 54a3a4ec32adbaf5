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

void PrintWriteFailure(std::ostream& console, const std::string& target, const WriteResult& written) {
    switch (written.status) {
        case WriteStatus::Written:
        case WriteStatus::OutOfMemory:
            return;
        case WriteStatus::NotWritten:
            PrintLine(console, "Cannot write " + target + ": " + written.reason);
            return;
        case WriteStatus::FolderNotFlushed:
            PrintLine(console, "Cannot flush the folder of " + target + ": " + written.reason + " (the map was written)");
            return;
    }
}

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
        } else if (working == "/TIDY" || working == "--TIDY") {
            options.tidy = true;
        } else if (working == "/REPLACE" || working == "--REPLACE") {
            options.replace = true;
        } else if (working == "/REPORT" || working == "--REPORT") {
            options.report = true;
        } else if (working == "/DRYRUN" || working == "--DRY-RUN") {
            options.dryRun = true;
        } else if (working == "/PRESERVE" || working == "--PRESERVE") {
            options.preserve = true;
        } else if (working == "-H" || working == "--HELP" || working == "/?") {
            options.help = true;
        } else if (working == "--VERSION") {
            options.version = true;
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

    ParseArguments(arguments, mapList, materialList, options);
    PrintLine(console, kBanner);
    if (options.version && !options.help) return 0;
    PrintLine(console, "");
    if (options.help) {
        PrintUsage(console);
        return 0;
    }
    if (OutOfMemory(map, console)) return 0;
    if (mapList.empty()) return 0;

    PrintLine(console, "Loading material files...");
    for (const std::string& materialFile : materialList) {
        std::vector<MaterialNote> notes;
        LoadMaterialFile(materialFile, materials, options.report ? &notes : nullptr);
        if (options.report) PrintMaterialReport(console, materialFile, notes);
    }

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    for (const std::string& mapFile : mapList) {
        ReadNotes readNotes;
        if (ReadMap(mapFile, map, console, options.report ? &readNotes : nullptr) == ReadResult::Ok) {
            if (options.tidy) TidyMap(map);
            MaterialStats stats;
            ApplyMaterials(map, materials, options.report ? &stats : nullptr);
            const std::string target = options.replace ? mapFile : mapFile + ".new";
            if (!options.dryRun) {
                const WriteResult written =
                    WriteMap(target, map, options.replace ? WriteMode::Replace : WriteMode::NewFile);
                PrintWriteFailure(console, target, written);
            }
            if (options.report) {
                PrintMapReport(console, map.numPlanes, stats, readNotes);
                if (options.dryRun) PrintDryRun(console, target);
            }
        }
        ResetMapData(map);
        if (OutOfMemory(map, console)) return 0;
    }
    return 0;
}

}  // namespace pelmory
