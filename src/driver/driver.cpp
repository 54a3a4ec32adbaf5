#include "driver/driver.h"

#include <memory>
#include <new>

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

// A map read with its own text is written back in it; every other map in the fixed layout. A
// dry run checks everything a real write checks before the file, and writes nothing.
WriteResult WriteOneMap(const std::string& target, const MapData& map, const MapText* text,
                        const RunOptions& options, PreservedEdits& edits) {
    const WriteMode mode = options.replace ? WriteMode::Replace : WriteMode::NewFile;
    if (!options.dryRun) {
        return text ? WritePreservedMap(target, map, *text, mode, &edits) : WriteMap(target, map, mode);
    }
    std::string reason = TextThatWouldNotReadBack(map);
    if (!text) {
        reason = FixedLayoutRefusal(map);
    } else if (reason.empty()) {
        std::string scratch;
        reason = FormatPreservedMap(map, *text, scratch, &edits);
    }
    return {reason.empty() ? 0 : -1, std::move(reason)};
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
    std::unique_ptr<MapText> text;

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
    if (options.preserve) {
        text.reset(new (std::nothrow) MapText);
        if (!text || !text->faces || !text->fields) {
            PrintLine(console, "Out of memory");
            return 0;
        }
    }
    // Kept text needs only the numbers the run may change; the rest is written as it stands.
    const KeepText keep{text.get(), false};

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
        const ReadResult read = ReadMap(mapFile, map, console, options.report ? &readNotes : nullptr, keep);
        if (options.report && (read == ReadResult::CapacityReached || read == ReadResult::StructureError))
            PrintReadStopReport(console, readNotes);
        if (read == ReadResult::Ok) {
            if (options.tidy) TidyMap(map);
            MaterialStats stats;
            ApplyMaterials(map, materials, options.report ? &stats : nullptr);
            const std::string target = options.replace ? mapFile : mapFile + ".new";
            PreservedEdits edits;
            const WriteResult written = WriteOneMap(target, map, text.get(), options, edits);
            if (written.status != 0) PrintLine(console, "Cannot write " + target + ": " + written.reason);
            if (options.report) {
                PrintMapReport(console, map.numPlanes, stats, readNotes);
                PrintTextureAxesReport(console, map.textureAxesFaces);
                if (text && written.status == 0) PrintPreservedReport(console, edits);
                if (options.dryRun) PrintDryRun(console, target);
            }
        }
        // The store is emptied for the next map; after the last one it is released whole.
        if (&mapFile == &mapList.back()) break;
        ResetMapData(map);
        if (OutOfMemory(map, console)) return 0;
    }
    return 0;
}

}  // namespace pelmory
