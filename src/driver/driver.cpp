#include "driver/driver.h"

#include <memory>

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

namespace {

// One map through reading, the optional tidy pass, materials and writing, with its console lines.
Completion ProcessMap(const std::string& mapFile, MapData& map, const MaterialSet& materials,
                      MapText* text, const RunOptions& options, std::ostream& console) {
    // Kept text needs only the numbers the run may change; the rest is written as it stands.
    const KeepText keep{text, false};
    ReadNotes readNotes;
    const ReadResult read = ReadMap(mapFile, map, console, options.report ? &readNotes : nullptr, keep);
    if (read == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    if (options.report && (read == ReadResult::CapacityReached || read == ReadResult::StructureError))
        PrintReadStopReport(console, readNotes);
    if (read != ReadResult::Ok) return Completion::Done;
    if (options.tidy && TidyMap(map) == Completion::OutOfMemory) return Completion::OutOfMemory;
    MaterialStats stats;
    if (ApplyMaterials(map, materials, options.report ? &stats : nullptr) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    const std::string target = options.replace ? mapFile : mapFile + ".new";
    PreservedEdits edits;
    const WriteResult written = WriteOneMap(target, map, text, options, edits);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    if (options.report) {
        PrintMapReport(console, map.numPlanes, stats, readNotes);
        PrintTextureAxesReport(console, map.textureAxesFaces);
        if (text && written.status == WriteStatus::Written) PrintPreservedReport(console, edits);
        if (options.dryRun) PrintDryRun(console, target);
    }
    return Completion::Done;
}

// The run up to its end; OutOfMemory when an allocation failed on the way, whichever step it
// was in. The console is flushed whenever a stage is done, so that a run that is interrupted
// has shown the lines of every map it finished.
Completion RunSequence(const std::vector<std::string>& arguments, std::ostream& console) {
    SetUpFloatingPoint();
    std::vector<std::string> mapList;
    std::vector<std::string> materialList{"default.txt"};
    RunOptions options;
    MaterialSet materials;
    MapData map;
    std::unique_ptr<MapText> text;

    ParseArguments(arguments, mapList, materialList, options);
    PrintLine(console, kBanner);
    if (options.version && !options.help) return Completion::Done;
    PrintLine(console, "");
    if (options.help) {
        PrintUsage(console);
        return Completion::Done;
    }
    if (!HasStorage(map)) return Completion::OutOfMemory;
    if (mapList.empty()) return Completion::Done;
    if (options.preserve) {
        text = std::make_unique<MapText>();
        if (!text->faces || !text->fields) return Completion::OutOfMemory;
    }

    PrintLine(console, "Loading material files...");
    console.flush();
    for (const std::string& materialFile : materialList) {
        std::vector<MaterialNote> notes;
        if (LoadMaterialFile(materialFile, materials, options.report ? &notes : nullptr) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
        if (options.report) PrintMaterialReport(console, materialFile, notes);
    }

    PrintLine(console, "Processing MAP files...");
    PrintLine(console, "");
    console.flush();
    for (const std::string& mapFile : mapList) {
        if (ProcessMap(mapFile, map, materials, text.get(), options, console) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
        console.flush();
        // The store is emptied for the next map; after the last one it is released whole.
        if (&mapFile == &mapList.back()) break;
        ResetMapData(map);
        if (!HasStorage(map)) return Completion::OutOfMemory;
    }
    return Completion::Done;
}

// The end of every run: status 0, after "Out of memory" when that is how it ended.
int Ended(Completion run, std::ostream& console) {
    if (run == Completion::OutOfMemory) PrintLine(console, "Out of memory");
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& console) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory, [&] { return RunSequence(arguments, console); }),
                 console);
}

int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console) {
    return Ended(UnlessOutOfMemory(Completion::OutOfMemory, [&] { return RunSequence(arguments(), console); }),
                 console);
}

}  // namespace pelmory
