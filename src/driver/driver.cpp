#include "driver/driver.h"

#include <memory>

#include "map/map.h"
#include "material/material.h"
#include "platform/files.h"
#include "text/text.h"
#include "tidy/tidy.h"

namespace pelmory {

namespace {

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
    return {reason.empty() ? WriteStatus::Written : WriteStatus::NotWritten, std::move(reason)};
}

// What only the report needs across the maps of a run: where every material name came from,
// and the textures of every map read.
struct RunReport {
    std::vector<MaterialSource> sources;
    TextureFaces textures;
    bool anyMapRead = false;
};

// One map through reading, the optional tidy pass, materials and writing, with its console lines.
Completion ProcessMap(const std::string& mapFile, MapData& map, const MaterialSet& materials,
                      MapText* text, const RunOptions& options, RunReport& report, std::ostream& console) {
    // Kept text needs only the numbers the run may change; the rest is written as it stands.
    const KeepText keep{text, false};
    ReadNotes readNotes;
    const ReadResult read = ReadMap(mapFile, map, console, options.report ? &readNotes : nullptr, keep);
    if (read == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    if (options.report && (read == ReadResult::CapacityReached || read == ReadResult::StructureError))
        PrintReadStopReport(console, readNotes);
    if (options.report && read == ReadResult::NotPresent) {
        // A present file that could not be read has had its "Cannot read" line already.
        const std::string_view absence = AbsenceReason(mapFile);
        if (!absence.empty()) PrintSkippedMap(console, absence);
    }
    if (read != ReadResult::Ok) return Completion::Done;

    TidySnapshot beforeTidy;
    if (options.report && options.tidy) beforeTidy = SnapshotForTidy(map);
    if (options.tidy && TidyMap(map) == Completion::OutOfMemory) return Completion::OutOfMemory;
    MaterialStats stats;
    std::vector<FaceFlags> beforeMaterials;
    if (options.report) beforeMaterials = FlagsOfFaces(map);
    if (ApplyMaterials(map, materials, options.report ? &stats : nullptr) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    const std::string target = options.replace ? mapFile : mapFile + ".new";
    PreservedEdits edits;
    const WriteResult written = WriteOneMap(target, map, text, options, edits);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    if (options.report) {
        report.anyMapRead = true;
        CountTextures(map, report.textures);
        PrintMapReport(console, map.numPlanes, stats, ChangesByTexture(map, beforeMaterials), readNotes);
        if (options.tidy) PrintTidyReport(console, CompareTidy(beforeTidy, map));
        PrintTextureAxesReport(console, map.textureAxesFaces);
        if (text && written.status == WriteStatus::Written) PrintPreservedReport(console, edits);
        if (options.dryRun) PrintDryRun(console, target);
    }
    return Completion::Done;
}

// The run up to its end; OutOfMemory when an allocation failed on the way, whichever step it
// was in. The console is flushed whenever a stage is done, so that a run that is interrupted
// has shown the lines of every map it finished.
Completion RunSequence(const std::vector<std::string>& arguments, std::ostream& console,
                       std::ostream& errors) {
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
    if (options.version && !options.help) return Completion::Done;
    PrintLine(console, "");
    if (options.help) {
        PrintUsage(console);
        return Completion::Done;
    }
    if (!HasStorage(map)) return Completion::OutOfMemory;
    if (mapList.empty()) {
        PrintLine(errors, "pelmory: no map named (NAME.map), so nothing was read or written; "
                          "pelmory --help shows how to run it");
        return Completion::Done;
    }
    if (options.preserve) {
        text = std::make_unique<MapText>();
        if (!text->faces || !text->fields) return Completion::OutOfMemory;
    }

    RunReport report;
    PrintLine(console, "Loading material files...");
    console.flush();
    for (const std::string& materialFile : materialList) {
        std::vector<MaterialNote> notes;
        Completion loaded;
        if (options.report) {
            report.sources.push_back({materialFile, materials.names.size(), {}});
            loaded = LoadMaterialFile(materialFile, materials, &notes, &report.sources.back().lines);
        } else {
            loaded = LoadMaterialFile(materialFile, materials);
        }
        if (loaded == Completion::OutOfMemory) return Completion::OutOfMemory;
        if (options.report) PrintMaterialReport(console, materialFile, notes);
    }

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    console.flush();
    for (const std::string& mapFile : mapList) {
        if (ProcessMap(mapFile, map, materials, text.get(), options, report, console) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
        console.flush();
        // The store is emptied for the next map; after the last one it is released whole.
        if (&mapFile == &mapList.back()) break;
        ResetMapData(map);
        if (!HasStorage(map)) return Completion::OutOfMemory;
    }
    if (options.report && report.anyMapRead && !materials.names.empty())
        PrintUnusedRules(console, UnusedRules(materials, report.sources, report.textures));
    // Without the report the standard output of a dry run stays as it is specified.
    if (options.dryRun) PrintNothingWritten(options.report ? console : errors);
    return Completion::Done;
}

// The end of every run: status 0, after "Out of memory" when that is how it ended.
int Ended(Completion run, std::ostream& console) {
    if (run == Completion::OutOfMemory) PrintLine(console, "Out of memory");
    return 0;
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

int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory,
                                   [&] { return RunSequence(arguments, console, errors); }),
                 console);
}

int Run(const std::vector<std::string>& arguments, std::ostream& console) {
    return Run(arguments, console, console);
}

int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
               std::ostream& errors) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory, [&] { return RunSequence(arguments(), console, errors); }),
                 console);
}

}  // namespace pelmory
