#include "driver/run.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "driver/arguments.h"
#include "driver/map_loop.h"
#include "driver/one_map.h"
#include "driver/run_report.h"
#include "driver/warnings.h"
#include "map/map.h"
#include "material/material.h"
#include "platform/temporary_file.h"
#include "text/console.h"
#include "text/results.h"
#include "text/text.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

// What only the report needs across the maps of a run: where every material name came from,
// and what the maps read gave.
struct RunReport {
    std::vector<MaterialSource> sources;
    MapOutcome maps;
};

// The most texture names of the game folders that the hints for rules that matched nothing
// look among: a listing, and the comparisons, stay bounded however large the folders are.
constexpr std::size_t kGameTexturesForHints = 100000;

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

// Loads the material files in order, each with its warnings, and for the report its lines and
// where every name came from.
Completion LoadMaterials(const std::vector<std::string>& materialList, const RunOptions& options,
                         MaterialSet& materials, RunReport& report, CheckTally& checkTally, std::ostream& console,
                         std::ostream& errors) {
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
    return Completion::Done;
}

// The maps, several at once when the run has several; their lines still come in map order.
Completion ProcessMaps(const std::vector<std::string>& mapList, const RunShared& shared, MapStores& stores,
                       RunReport& report, std::ostream& console, std::ostream& errors) {
    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    console.flush();
    const RunOptions& options = shared.options;
    const MapWork work = [&](std::size_t map, MapStores& mapStores, std::ostream& mapConsole,
                             std::ostream& mapErrors, MapOutcome& outcome) {
        return ProcessMap(mapList[map], mapStores, shared, outcome, mapConsole, mapErrors);
    };
    const std::uint32_t workers = WorkerCount(JobsOfRun(options, errors), mapList.size());
    const MapOrder order = OrderOfMaps(mapList, options, workers);
    WarningCeiling mapErrors(errors, kFilesWithWarningsShown, "map", "maps");
    const Completion ran =
        RunMaps(mapList.size(), order, workers, stores, options.preserve, work, console, mapErrors.Stream(), report.maps);
    mapErrors.Finish();
    // An interrupt that came while the maps ran ends the process by its signal, after the lines
    // of the maps finished; nothing more is printed beside it.
    AwaitTheInterruptsEnd();
    return ran;
}

// What the run prints once every map is done: the report's lines about the whole run, the
// dry run's line and the check's result.
void FinishRun(std::size_t maps, const RunShared& shared, const RunReport& report, CheckTally& checkTally,
               bool check, bool& checkFailed, std::ostream& console, std::ostream& errors) {
    const RunOptions& options = shared.options;
    if (options.report) PrintBadTextureFiles(console, shared.textures.BadFiles());
    if (options.report && report.maps.read && !shared.materials.names.empty())
        PrintRuleUse(console, RuleUseOf(shared.materials, report.sources, report.maps.textures,
                                        options.noTextureFiles
                                            ? std::vector<std::string>()
                                            : shared.textures.TextureNames(kGameTexturesForHints)));
    // Without the report the standard output of a dry run stays as it is specified.
    if (options.dryRun) PrintNothingWritten(options.report ? console : errors);
    if (check) {
        checkTally.maps = static_cast<std::uint32_t>(std::min<std::size_t>(maps, 0xFFFFFFFFu));
        checkTally.changed = shared.tally.changed;
        checkTally.notRead = shared.tally.notRead;
        checkTally.notWritten = shared.tally.notWritten;
        checkTally.warnings += shared.tally.warnings;
        PrintCheckResult(errors, checkTally);
        checkFailed = checkTally.Failed();
    }
}

// The run up to its end; OutOfMemory when an allocation failed on the way, whichever step it
// was in. The console is flushed whenever a stage is done, so that a run that is interrupted
// has shown the lines of every map it finished.
Completion RunSequence(const std::vector<std::string>& arguments, std::ostream& console,
                       std::ostream& errors, bool& check, bool& checkFailed, bool& notUnderstood) {
    SetUpFloatingPoint();
    std::vector<std::string> mapList;
    std::vector<std::string> materialList{"default.txt"};
    RunOptions options;
    MaterialSet materials;
    MapStores stores(false);

    std::vector<IgnoredArgument> ignored;
    ParseArguments(arguments, mapList, materialList, options, &ignored);
    PrintIgnoredArguments(errors, ignored);
    // A misspelt option stops the run before it prints, reads or writes anything.
    notUnderstood = StopsTheRun(ignored);
    if (notUnderstood) return Completion::Done;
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
    if (LoadMaterials(materialList, options, materials, report, checkTally, console, errors) ==
        Completion::OutOfMemory)
        return Completion::OutOfMemory;
    TextureFiles textures;
    MapTally mapTally;
    const RunShared shared{materials, options, textures, mapTally};
    if (ProcessMaps(mapList, shared, stores, report, console, errors) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    FinishRun(mapList.size(), shared, report, checkTally, check, checkFailed, console, errors);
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
    bool notUnderstood = false;
    const Completion run = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        return RunSequence(arguments(), console, errors, check, checkFailed, notUnderstood);
    });
    // Out of memory while an interrupt was ending the run: the interrupt ends it.
    AwaitTheInterruptsEnd();
    return notUnderstood ? kStatusNotUnderstood : Ended(run, console, check, checkFailed);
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
