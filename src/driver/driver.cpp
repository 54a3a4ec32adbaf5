#include "driver/run.h"

#include <cstdlib>
#include <memory>

#include "driver/arguments.h"
#include "driver/map_loop.h"
#include "driver/run_report.h"
#include "map/map.h"
#include "material/material.h"
#include "platform/files.h"
#include "text/text.h"
#include "textures/textures.h"
#include "tidy/tidy.h"

namespace pelmory {

namespace {

// A map read with its own text is written back in it; every other map in the fixed layout. A
// dry run prepares the text as a real write does, and writes nothing.
WriteResult WriteOneMap(const std::string& target, const MapData& map, const MapText* text,
                        const RunOptions& options, PreservedEdits& edits) {
    return UnlessOutOfMemory(WriteResult{WriteStatus::OutOfMemory, {}}, [&] {
        std::string out;
        std::string refused = text ? PreparePreservedMap(map, *text, out, &edits) : PrepareFixedLayout(map, out);
        if (!refused.empty()) return WriteResult{WriteStatus::NotWritten, std::move(refused)};
        if (options.dryRun) return WriteResult{};
        return WritePreparedMap(target, out, options.replace ? WriteMode::Replace : WriteMode::NewFile);
    });
}

// What only the report needs across the maps of a run: where every material name came from,
// and what the maps read gave.
struct RunReport {
    std::vector<MaterialSource> sources;
    MapOutcome maps;
};

// What every map of a run shares: read only, but for the texture files found so far.
struct RunShared {
    const MaterialSet& materials;
    const RunOptions& options;
    TextureFiles& textures;
};

// One map through reading, texture files, the optional tidy pass, materials and writing, with
// its console lines and warnings; what the end of the run needs from it goes into outcome.
Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, std::ostream& errors) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    MapText* const text = stores.text.get();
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

    // Faces without numbers take their texture file's before anything acts on them.
    TextureFileReport textureReport;
    std::vector<std::string> gameFolders;
    if (!options.noTextureFiles && (options.report || !map.facesWithoutNumbers.empty())) {
        gameFolders = GameFoldersOf(mapFile, options.textureFolders);
        if (TakeTextureNumbers(map, text, run.textures, gameFolders, options.report, textureReport) ==
            Completion::OutOfMemory)
            return Completion::OutOfMemory;
    }

    TidySnapshot beforeTidy;
    if (options.report && options.tidy) beforeTidy = SnapshotForTidy(map);
    if (options.tidy && TidyMap(map) == Completion::OutOfMemory) return Completion::OutOfMemory;
    MaterialStats stats;
    std::vector<FaceFlags> beforeMaterials;
    if (options.report) beforeMaterials = FlagsOfFaces(map);
    if (ApplyMaterials(map, run.materials, options.report ? &stats : nullptr) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    const std::string target = options.replace ? mapFile : mapFile + ".new";
    PreservedEdits edits;
    const WriteResult written = WriteOneMap(target, map, text, options, edits);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    // The fixed layout writes "0 0 0" for faces whose numbers came from nowhere: the compiler
    // would have taken them from texture files this run did not find.
    if (!text && written.status != WriteStatus::NotWritten && textureReport.facesWithoutFile > 0)
        PrintFacesWrittenZero(errors, mapFile, textureReport.facesWithoutFile, gameFolders);
    if (options.report) {
        outcome.read = true;
        CountTextures(map, outcome.textures);
        PrintMapReport(console, map.numPlanes, stats, ChangesByTexture(map, beforeMaterials), readNotes);
        if (!options.noTextureFiles)
            PrintTextureFileReport(console, textureReport, gameFolders, !map.facesWithoutNumbers.empty());
        if (options.tidy) PrintTidyReport(console, CompareTidy(beforeTidy, map));
        PrintTextureAxesReport(console, map.textureAxesFaces);
        if (text && written.status == WriteStatus::Written) PrintPreservedReport(console, edits);
        PrintLeftoverTemporaries(console, LeftoverTemporaries(mapFile));
        if (options.dryRun) PrintDryRun(console, target);
    }
    return Completion::Done;
}

// The workers asked for: "--jobs=N", else PELMORY_JOBS=N, else 0 for the default. A variable
// that holds no number of workers is named on the error stream.
std::uint32_t JobsOfRun(const RunOptions& options, std::ostream& errors) {
    if (options.jobs != 0) return options.jobs;
    const char* const variable = std::getenv("PELMORY_JOBS");
    if (!variable || !*variable) return 0;
    const std::uint32_t jobs = JobsFromText(variable);
    if (jobs == 0)
        PrintLine(errors, std::string("pelmory: PELMORY_JOBS=") + variable +
                              " is not a number of maps to process at once (1 or more); it was ignored");
    return jobs;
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
    MapStores stores(false);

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
    if (!HasStorage(stores.map)) return Completion::OutOfMemory;
    if (mapList.empty()) {
        PrintLine(errors, "pelmory: no map named (NAME.map), so nothing was read or written; "
                          "pelmory --help shows how to run it");
        return Completion::Done;
    }
    if (options.preserve) {
        stores.text = std::make_unique<MapText>();
        if (!stores.Usable()) return Completion::OutOfMemory;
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
    TextureFiles textures;
    const RunShared shared{materials, options, textures};
    const MapWork work = [&](std::size_t map, MapStores& mapStores, std::ostream& mapConsole,
                             std::ostream& mapErrors, MapOutcome& outcome) {
        return ProcessMap(mapList[map], mapStores, shared, outcome, mapConsole, mapErrors);
    };
    // Several maps at once when the run has several; their lines still come in map order.
    const std::uint32_t workers = WorkerCount(JobsOfRun(options, errors), mapList.size());
    const MapOrder order = OrderOfMaps(mapList, options, workers);
    if (RunMaps(mapList.size(), order, workers, stores, options.preserve, work, console, errors, report.maps) ==
        Completion::OutOfMemory)
        return Completion::OutOfMemory;
    if (options.report) PrintBadTextureFiles(console, textures.BadFiles());
    if (options.report && report.maps.read && !materials.names.empty())
        PrintRuleUse(console, RuleUseOf(materials, report.sources, report.maps.textures));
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

int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory,
                                   [&] { return RunSequence(arguments, console, errors); }),
                 console);
}

int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
               std::ostream& errors) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory, [&] { return RunSequence(arguments(), console, errors); }),
                 console);
}

}  // namespace pelmory
