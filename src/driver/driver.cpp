#include "driver/run.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "driver/arguments.h"
#include "driver/diagnostics.h"
#include "driver/map_loop.h"
#include "driver/one_map.h"
#include "driver/run_findings.h"
#include "driver/run_report.h"
#include "map/map.h"
#include "material/material.h"
#include "platform/temporary_file.h"
#include "text/console.h"
#include "text/results.h"
#include "text/text.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

// What the end of the run needs across its maps: where every material name came from, and what
// the maps read gave.
struct RunReport {
    std::vector<MaterialSource> sources;
    MapOutcome maps;
};

// The most texture names of the game folders that the hints for rules that matched nothing
// look among: a listing, and the comparisons, stay bounded however large the folders are.
constexpr std::size_t kGameTexturesForHints = 100000;

// The workers asked for: "--jobs=N", else PELMORY_JOBS=N, else 0 for the default. A variable
// that holds no number of workers is a finding.
std::uint32_t JobsOfRun(const RunOptions& options, Diagnostics& diagnostics) {
    if (options.jobs != 0) return options.jobs;
    const char* const variable = std::getenv("PELMORY_JOBS");
    if (!variable || !*variable) return 0;
    const std::uint32_t jobs = JobsFromText(variable);
    if (jobs == 0)
        diagnostics.Write(Finding{"", 0, Severity::Warning, rule::kJobsVariable,
                                  std::string("PELMORY_JOBS=") + variable +
                                      " is not a number of maps to process at once (1 or more); it was ignored"});
    return jobs;
}

// Loads the material files in order, each with its findings, and for the report its lines and
// where every name came from.
Completion LoadMaterials(const std::vector<std::string>& materialList, const RunOptions& options,
                         MaterialSet& materials, RunReport& report, Diagnostics& diagnostics, std::ostream& console) {
    if (!options.quiet) PrintLine(console, "Loading material files...");
    console.flush();
    bool anyRead = false;
    for (std::size_t file = 0; file < materialList.size(); ++file) {
        const std::string& materialFile = materialList[file];
        std::vector<MaterialNote> notes;
        report.sources.push_back({materialFile, materials.names.size(), {}});
        if (LoadMaterialFile(materialFile, materials, &notes, &report.sources.back().lines) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
        anyRead = anyRead || std::none_of(notes.begin(), notes.end(), [](const MaterialNote& note) {
                      return note.problem == MaterialProblem::FileSkipped;
                  });
        if (options.report && !options.quiet) PrintMaterialReport(console, materialFile, notes);
        // The first file is the default.txt every run reads; it may be absent. A file can have a
        // finding for every line, so they are written as they are made, not held.
        diagnostics.BeginFile(FindingGroup::MaterialFile);
        for (MaterialNote& note : notes)
            if (const std::optional<Finding> finding = MaterialFinding(materialFile, std::move(note), file == 0))
                diagnostics.Add(*finding);
        diagnostics.EndFile();
    }
    diagnostics.FinishGroup(FindingGroup::MaterialFile);
    if (!anyRead) diagnostics.Write(MaterialsNoneFinding());
    return Completion::Done;
}

// The maps, several at once when the run has several; their lines still come in map order.
Completion ProcessMaps(const std::vector<std::string>& mapList, const RunShared& shared, MapStores& stores,
                       RunReport& report, Diagnostics& diagnostics, std::ostream& console) {
    const RunOptions& options = shared.options;
    if (!options.quiet) {
        PrintLine(console, "Processing MAP files...");
        PrintLine(console, "");
    }
    console.flush();
    const MapWork work = [&](std::size_t map, MapStores& mapStores, std::ostream& mapConsole, Findings& findings,
                             MapOutcome& outcome) {
        return ProcessMap(mapList[map], mapStores, shared, outcome, mapConsole, findings);
    };
    const FindingSink sink = [&](const Findings& findings) { diagnostics.Write(findings, FindingGroup::Map); };
    const std::uint32_t workers = WorkerCount(JobsOfRun(options, diagnostics), mapList.size());
    const MapOrder order = OrderOfMaps(mapList, options, workers);
    const Completion ran = RunMaps(mapList.size(), order, workers, stores, options.preserve, work, console, sink,
                                   report.maps);
    diagnostics.FinishGroup(FindingGroup::Map);
    // An interrupt that came while the maps ran ends the process by its signal, after the lines
    // of the maps finished; nothing more is printed beside it.
    AwaitTheInterruptsEnd();
    return ran;
}

// What the run prints once every map is done: the report's lines about the whole run, the
// findings about the rules and the game folders, the dry run's line and the check's result.
void FinishRun(std::size_t maps, const RunShared& shared, const RunReport& report, Diagnostics& diagnostics,
               bool& checkFailed, std::ostream& console) {
    const RunOptions& options = shared.options;
    const bool reportShown = options.report && !options.quiet;
    if (reportShown) PrintBadTextureFiles(console, shared.textures.BadFiles());
    const bool rulesLooked = (options.report || options.check) && report.maps.read && !shared.materials.names.empty();
    if (rulesLooked) {
        const std::vector<std::string> gameTextures =
            options.noTextureFiles ? std::vector<std::string>() : shared.textures.TextureNames(kGameTexturesForHints);
        const RuleUse use = RuleUseOf(shared.materials, report.sources, report.maps.textures, gameTextures);
        if (reportShown) PrintRuleUse(console, use);
        Findings findings;
        AddRuleMatchesNothingFindings(findings, use.unused, gameTextures);
        diagnostics.Write(findings, FindingGroup::Run);
    }
    if (diagnostics.Saw(rule::kMapFacesWithoutTextureFile) && shared.textures.TextureNames(1).empty())
        diagnostics.Write(TextureFilesNoneFinding());
    // Without the report the standard output of a dry run stays as it is specified.
    if (options.dryRun) {
        if (reportShown) {
            PrintNothingWritten(console);
        } else {
            diagnostics.Write(Finding{"", 0, Severity::Note, rule::kDryRun, "Dry run: no file was written.", {}, true});
        }
    }
    if (options.check) {
        diagnostics.WriteCheckResult(static_cast<std::uint32_t>(std::min<std::size_t>(maps, 0xFFFFFFFFu)));
        checkFailed = diagnostics.Tally().Failed();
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
    Diagnostics diagnostics(errors, options.diagnosticsFormat);
    diagnostics.Write(ArgumentFindings(ignored), FindingGroup::Run);
    // A misspelt option stops the run before it prints, reads or writes anything.
    notUnderstood = StopsTheRun(ignored);
    if (notUnderstood) return Completion::Done;
    // A check is a dry run whose exit status says what it found.
    check = options.check && !options.help && !options.version;
    if (options.check) options.dryRun = true;
    if (!options.quiet || options.help || options.version) PrintLine(console, kBanner);
    if (options.version && !options.help) return Completion::Done;
    if (!options.quiet || options.help) PrintLine(console, "");
    if (options.help) {
        PrintUsage(console);
        return Completion::Done;
    }
    if (!HasStorage(stores.map)) return Completion::OutOfMemory;
    if (mapList.empty()) {
        diagnostics.Write(Finding{"", 0, Severity::Error, rule::kNoMap,
                                  "no map named (NAME.map), so nothing was read or written; "
                                  "pelmory --help shows how to run it"});
        // A check of nothing has found nothing wrong, but a CI step that names no map is broken.
        checkFailed = true;
        return Completion::Done;
    }
    if (options.preserve) {
        stores.text = std::make_unique<MapText>();
        if (!stores.Usable()) return Completion::OutOfMemory;
    }

    RunReport report;
    if (LoadMaterials(materialList, options, materials, report, diagnostics, console) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    {
        Findings findings;
        AddTexturesFolderFindings(findings, options.textureFolders);
        diagnostics.Write(findings, FindingGroup::Run);
    }
    TextureFiles textures;
    const TemporaryNames temporaryNames = TemporaryNamesOfFolders(mapList);
    const RunShared shared{materials, options, textures, temporaryNames};
    if (ProcessMaps(mapList, shared, stores, report, diagnostics, console) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    FinishRun(mapList.size(), shared, report, diagnostics, checkFailed, console);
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
