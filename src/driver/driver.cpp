#include "driver/run.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "driver/arguments.h"
#include "driver/map_loop.h"
#include "driver/run_report.h"
#include "driver/warnings.h"
#include "map/map.h"
#include "material/material.h"
#include "platform/files.h"
#include "platform/temporary_file.h"
#include "text/console.h"
#include "text/results.h"
#include "text/text.h"
#include "textures/textures.h"
#include "tidy/tidy.h"

namespace pelmory {

namespace {

// The bytes at the start of a and b that are the same.
std::size_t SameStart(std::string_view a, std::string_view b) {
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    return same;
}

// The line of text (counted from 1) that holds the byte at offset.
std::uint64_t LineAt(std::string_view text, std::size_t offset) {
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

// The line of text where it first differs from the bytes, or 0 when the two are the same.
std::uint64_t FirstDifferentLine(std::string_view bytes, std::string_view text) {
    const std::size_t same = SameStart(bytes, text);
    return same == bytes.size() && same == text.size() ? 0 : LineAt(text, same);
}

// The same for a file, read a piece at a time; line 1 when the file cannot be read.
std::uint64_t FirstDifferentLine(const std::string& fileName, std::string_view text) {
    const ReadableFile file(fileName);
    if (!file.IsOpen()) return 1;
    char piece[64 * 1024];
    std::size_t at = 0;  // the bytes of the file found equal to the text so far
    for (;;) {
        SystemError error = 0;
        const std::ptrdiff_t count = file.Read(piece, sizeof piece, error);
        if (count < 0) return 1;
        const std::string_view read(piece, static_cast<std::size_t>(count));
        const std::size_t same = SameStart(read, text.substr(at, read.size()));
        if (same < read.size() || (count == 0 && at < text.size())) return LineAt(text, at + same);
        if (count == 0) return 0;
        at += read.size();
    }
}

// A map read with its own text is written back in it; every other map in the fixed layout. A
// dry run prepares the text as a real write does, and writes nothing. With "--check" the line of
// the map file where the text to write first differs from it goes to changedLine (0 when the
// text is the file's).
WriteResult WriteOneMap(const std::string& mapFile, const std::string& target, const MapData& map,
                        const MapText* text, const RunOptions& options, PreservedEdits& edits,
                        std::uint64_t& changedLine) {
    return UnlessOutOfMemory(WriteResult{WriteStatus::OutOfMemory, {}}, [&] {
        std::string out;
        std::string refused = text ? PreparePreservedMap(map, *text, out, &edits) : PrepareFixedLayout(map, out);
        if (!refused.empty()) return WriteResult{WriteStatus::NotWritten, std::move(refused)};
        if (options.check) changedLine = text ? FirstDifferentLine(text->bytes, out) : FirstDifferentLine(mapFile, out);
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

// The most texture names of the game folders that the hints for rules that matched nothing
// look among: a listing, and the comparisons, stay bounded however large the folders are.
constexpr std::size_t kGameTexturesForHints = 100000;

// What "--check" counts over the maps, from whichever worker finished them.
struct MapTally {
    std::atomic<std::uint32_t> changed{0};
    std::atomic<std::uint32_t> notRead{0};
    std::atomic<std::uint32_t> notWritten{0};
    std::atomic<std::uint32_t> warnings{0};
};

// What every map of a run shares: read only, but for the texture files found so far and the
// counts for "--check".
struct RunShared {
    const MaterialSet& materials;
    const RunOptions& options;
    TextureFiles& textures;
    MapTally& tally;
};

// One map through reading, texture files, the optional tidy pass, materials and writing, with
// its console lines and warnings; what the end of the run needs from it goes into outcome.
Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, std::ostream& errors) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    MapText* const text = stores.text.get();
    // The fixed layout always takes notes, for the warning about what it loses; kept text loses
    // nothing, and needs them only for the report or, once reading has stopped, for where.
    ReadNotes readNotes;
    const bool notesWanted = options.report || !text;
    const ReadResult read = ReadMap(mapFile, map, console, notesWanted ? &readNotes : nullptr, text);
    if (read == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    if (read == ReadResult::CapacityReached || read == ReadResult::StructureError) {
        if (!notesWanted) {
            // Read once more with notes, its console lines (the same again) dropped.
            std::ostringstream unused;
            ResetMapData(map);
            if (ReadMap(mapFile, map, unused, &readNotes, text) == ReadResult::OutOfMemory)
                return Completion::OutOfMemory;
        }
        if (options.report) PrintReadStopReport(console, readNotes);
        PrintReadStopWarning(errors, mapFile, read, readNotes);
        run.tally.warnings.fetch_add(1);
    }
    if (read == ReadResult::NotPresent) {
        // The reason is looked up again; a file that appeared meanwhile has none to give.
        const std::string_view absence = AbsenceReason(mapFile);
        if (!absence.empty()) {
            if (options.report) PrintSkippedMap(console, absence);
            PrintSkippedMapWarning(errors, mapFile, absence);
            run.tally.warnings.fetch_add(1);
        }
    }
    if (read != ReadResult::Ok) {
        run.tally.notRead.fetch_add(1);
        return Completion::Done;
    }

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
    std::uint64_t changedLine = 0;
    const WriteResult written = WriteOneMap(mapFile, target, map, text, options, edits, changedLine);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    if (written.status == WriteStatus::NotWritten) run.tally.notWritten.fetch_add(1);
    // What the fixed layout could not keep of the map, the faces "0 0 0" among it: the compiler
    // would have taken their numbers from texture files this run did not find.
    if (!text && written.status != WriteStatus::NotWritten &&
        PrintLossWarning(errors, mapFile, readNotes, textureReport.facesWithoutFile, gameFolders))
        run.tally.warnings.fetch_add(1);
    if (changedLine > 0) {
        PrintWouldChangeError(errors, mapFile, changedLine);
        run.tally.changed.fetch_add(1);
    }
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
                       std::ostream& errors, bool& check, bool& checkFailed) {
    SetUpFloatingPoint();
    std::vector<std::string> mapList;
    std::vector<std::string> materialList{"default.txt"};
    RunOptions options;
    MaterialSet materials;
    MapStores stores(false);

    std::vector<IgnoredArgument> ignored;
    ParseArguments(arguments, mapList, materialList, options, &ignored);
    PrintIgnoredArguments(errors, ignored);
    // A check is a dry run whose exit status says what it found.
    check = options.check && !options.help && !options.version;
    if (options.check) options.dryRun = true;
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
        // A check of nothing has found nothing wrong, but a CI step that names no map is broken.
        checkFailed = true;
        return Completion::Done;
    }
    if (options.preserve) {
        stores.text = std::make_unique<MapText>();
        if (!stores.Usable()) return Completion::OutOfMemory;
    }

    RunReport report;
    CheckTally checkTally;
    PrintLine(console, "Loading material files...");
    console.flush();
    WarningCeiling materialErrors(errors, kFilesWithWarningsShown, "material file", "material files");
    for (std::size_t file = 0; file < materialList.size(); ++file) {
        const std::string& materialFile = materialList[file];
        // The notes are taken on every run, for the warnings; where each name came from only
        // for the report.
        std::vector<MaterialNote> notes;
        std::vector<std::uint64_t>* nameLines = nullptr;
        if (options.report) {
            report.sources.push_back({materialFile, materials.names.size(), {}});
            nameLines = &report.sources.back().lines;
        }
        if (LoadMaterialFile(materialFile, materials, &notes, nameLines) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
        if (options.report) PrintMaterialReport(console, materialFile, notes);
        // The first file is the default.txt every run reads; it may be absent.
        checkTally.warnings += PrintMaterialWarnings(materialErrors.Stream(), materialFile, notes, file == 0);
        materialErrors.Stream().flush();
    }
    materialErrors.Finish();

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    console.flush();
    TextureFiles textures;
    MapTally mapTally;
    const RunShared shared{materials, options, textures, mapTally};
    const MapWork work = [&](std::size_t map, MapStores& mapStores, std::ostream& mapConsole,
                             std::ostream& mapErrors, MapOutcome& outcome) {
        return ProcessMap(mapList[map], mapStores, shared, outcome, mapConsole, mapErrors);
    };
    // Several maps at once when the run has several; their lines still come in map order.
    const std::uint32_t workers = WorkerCount(JobsOfRun(options, errors), mapList.size());
    const MapOrder order = OrderOfMaps(mapList, options, workers);
    WarningCeiling mapErrors(errors, kFilesWithWarningsShown, "map", "maps");
    const Completion ran =
        RunMaps(mapList.size(), order, workers, stores, options.preserve, work, console, mapErrors.Stream(), report.maps);
    mapErrors.Finish();
    // An interrupt that came while the maps ran ends the process by its signal, after the lines
    // of the maps finished; nothing more is printed beside it.
    AwaitTheInterruptsEnd();
    if (ran == Completion::OutOfMemory) return Completion::OutOfMemory;
    if (options.report) PrintBadTextureFiles(console, textures.BadFiles());
    if (options.report && report.maps.read && !materials.names.empty())
        PrintRuleUse(console, RuleUseOf(materials, report.sources, report.maps.textures,
                                        options.noTextureFiles ? std::vector<std::string>()
                                                               : textures.TextureNames(kGameTexturesForHints)));
    // Without the report the standard output of a dry run stays as it is specified.
    if (options.dryRun) PrintNothingWritten(options.report ? console : errors);
    if (check) {
        checkTally.maps = static_cast<std::uint32_t>(std::min<std::size_t>(mapList.size(), 0xFFFFFFFFu));
        checkTally.changed = mapTally.changed;
        checkTally.notRead = mapTally.notRead;
        checkTally.notWritten = mapTally.notWritten;
        checkTally.warnings += mapTally.warnings;
        PrintCheckResult(errors, checkTally);
        checkFailed = checkTally.Failed();
    }
    return Completion::Done;
}

// The end of every run, after "Out of memory" when that is how it ended: status 0, but for a
// check that found something or could not finish, which ends with 1.
int Ended(Completion run, std::ostream& console, bool check, bool checkFailed) {
    if (run == Completion::OutOfMemory) PrintLine(console, "Out of memory");
    return check && (checkFailed || run == Completion::OutOfMemory) ? 1 : 0;
}

int RunWith(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
            std::ostream& errors) {
    bool check = false;
    bool checkFailed = false;
    const Completion run = UnlessOutOfMemory(
        Completion::OutOfMemory, [&] { return RunSequence(arguments(), console, errors, check, checkFailed); });
    // Out of memory while an interrupt was ending the run: the interrupt ends it.
    AwaitTheInterruptsEnd();
    return Ended(run, console, check, checkFailed);
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors) {
    return RunWith([&] { return arguments; }, console, errors);
}

int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
               std::ostream& errors) {
    return RunWith(arguments, console, errors);
}

}  // namespace pelmory
