#include "driver/driver.h"

#include <memory>
#include <new>

#include "map/map.h"
#include "material/material.h"
#include "text/text.h"
#include "tidy/tidy.h"

namespace pelmory {

namespace {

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

int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors) {
    SetUpFloatingPoint();
    std::vector<std::string> mapList;
    std::vector<std::string> materialList{"default.txt"};
    RunOptions options;
    MaterialSet materials;
    MapData map;
    std::unique_ptr<MapText> text;

    std::vector<IgnoredArgument> ignored;
    ParseArguments(arguments, mapList, materialList, options, &ignored);
    PrintIgnoredArguments(errors, ignored);
    PrintLine(console, kBanner);
    if (options.version && !options.help) return 0;
    PrintLine(console, "");
    if (options.help) {
        PrintUsage(console);
        return 0;
    }
    if (OutOfMemory(map, console)) return 0;
    if (mapList.empty()) {
        PrintLine(errors, "pelmory: no map named (NAME.map), so nothing was read or written; "
                          "pelmory --help shows how to run it");
        return 0;
    }

    // What only the report needs: where every material name came from, and the run's textures.
    std::vector<MaterialSource> sources;
    TextureFaces textures;
    bool anyMapRead = false;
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
        if (options.report) {
            sources.push_back({materialFile, materials.names.size(), {}});
            LoadMaterialFile(materialFile, materials, &notes, &sources.back().lines);
            PrintMaterialReport(console, materialFile, notes);
        } else {
            LoadMaterialFile(materialFile, materials);
        }
    }

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    for (const std::string& mapFile : mapList) {
        ReadNotes readNotes;
        const ReadResult read = ReadMap(mapFile, map, console, options.report ? &readNotes : nullptr, keep);
        if (options.report && (read == ReadResult::CapacityReached || read == ReadResult::StructureError))
            PrintReadStopReport(console, readNotes);
        if (read == ReadResult::Ok) {
            TidySnapshot beforeTidy;
            if (options.report && options.tidy) beforeTidy = SnapshotForTidy(map);
            if (options.tidy) TidyMap(map);
            MaterialStats stats;
            std::vector<FaceFlags> beforeMaterials;
            if (options.report) beforeMaterials = FlagsOfFaces(map);
            ApplyMaterials(map, materials, options.report ? &stats : nullptr);
            const std::string target = options.replace ? mapFile : mapFile + ".new";
            PreservedEdits edits;
            const WriteResult written = WriteOneMap(target, map, text.get(), options, edits);
            if (written.status != 0) PrintLine(console, "Cannot write " + target + ": " + written.reason);
            if (options.report) {
                anyMapRead = true;
                CountTextures(map, textures);
                PrintMapReport(console, map.numPlanes, stats, ChangesByTexture(map, beforeMaterials), readNotes);
                if (options.tidy) PrintTidyReport(console, CompareTidy(beforeTidy, map));
                PrintTextureAxesReport(console, map.textureAxesFaces);
                if (text && written.status == 0) PrintPreservedReport(console, edits);
                if (options.dryRun) PrintDryRun(console, target);
            }
        } else if (options.report && read == ReadResult::NotPresent) {
            // A present file that could not be read has had its "Cannot read" line already.
            const std::string_view absence = AbsenceReason(mapFile);
            if (!absence.empty()) PrintSkippedMap(console, absence);
        }
        // The store is emptied for the next map; after the last one it is released whole.
        if (&mapFile == &mapList.back()) break;
        ResetMapData(map);
        if (OutOfMemory(map, console)) return 0;
    }
    if (options.report && anyMapRead && !materials.names.empty())
        PrintUnusedRules(console, UnusedRules(materials, sources, textures));
    // Without the report the standard output of a dry run stays as it is specified.
    if (options.dryRun) PrintNothingWritten(options.report ? console : errors);
    return 0;
}

int Run(const std::vector<std::string>& arguments, std::ostream& console) {
    return Run(arguments, console, console);
}

}  // namespace pelmory
