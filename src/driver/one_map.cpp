#include "driver/one_map.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "driver/face_changes.h"
#include "driver/map_findings.h"
#include "driver/run_report.h"
#include "map/map.h"
#include "platform/files.h"
#include "platform/temporary_file.h"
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

// The same for a file; line 1 when the file cannot be read.
std::uint64_t FirstDifferentLine(const std::string& fileName, std::string_view text) {
    const ReadableFile file(fileName);
    FileBuffer bytes;
    if (!file.IsOpen() || file.ReadWhole(bytes) != 0) return 1;
    return FirstDifferentLine(bytes.Bytes(), text);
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

// Reads the map, with the findings of a map not read, or not read whole; read says whether the
// map was read whole. The fixed layout always takes notes, for the finding on what it loses;
// kept text loses nothing, and needs them only for the report or, once reading has stopped,
// for where.
Completion ReadOneMap(const std::string& mapFile, MapStores& stores, const RunShared& run, ReadNotes& readNotes,
                      bool& read, std::ostream& console, Findings& findings) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    MapText* const text = stores.text.get();
    const bool notesWanted = options.report || !text;
    const ReadResult result = ReadMap(mapFile, map, console, notesWanted ? &readNotes : nullptr, text);
    if (result == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    // Without notes, what the findings of a map not read whole (where and why) and of kept text
    // with a Ctrl-Z or a byte-order mark need was not taken: the map is read once more with
    // notes, its console lines (the same again) dropped.
    const bool stopped = result == ReadResult::CapacityReached || result == ReadResult::StructureError;
    const bool odd = result == ReadResult::Ok && text &&
                     (text->bytes.find(kCtrlZ) != std::string_view::npos || text->bytes.starts_with("\xEF\xBB\xBF"));
    if (!notesWanted && (stopped || odd || result == ReadResult::Unreadable)) {
        std::ostringstream unused;
        ResetMapData(map);
        if (ReadMap(mapFile, map, unused, &readNotes, text) == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    }
    if (stopped || result == ReadResult::Ok) {
        const std::size_t first = findings.size();
        if (stopped) AddReadStopFindings(findings, mapFile, result, readNotes);
        AddReadNoteFindings(findings, mapFile, readNotes);
        if (options.report) PrintReportFindings(console, findings, first);
    }
    if (result == ReadResult::NotPresent) {
        // The reason is looked up again; a file that appeared meanwhile has none to give.
        const std::string_view absence = AbsenceReason(mapFile);
        if (!absence.empty()) {
            findings.push_back(MapNotFoundFinding(mapFile, absence));
            if (options.report) PrintReportFindings(console, findings, findings.size() - 1);
        }
    }
    if (result == ReadResult::Unreadable) findings.push_back(MapNotReadFinding(mapFile, readNotes.unreadable));
    read = result == ReadResult::Ok;
    return Completion::Done;
}

// What the steps between reading and writing found, for the report and the findings.
struct MapEdits {
    TextureFileReport textureReport;
    std::vector<std::string> gameFolders;
    TidySnapshot beforeTidy;
    MaterialStats stats;
    // The numbers of every face once texture files gave theirs, before tidying and materials
    // (tidying leaves the flags as they are).
    std::vector<FaceNumbers> beforeRules;
};

// Faces without numbers take their texture file's before anything acts on them; then the
// optional tidy pass and the materials.
Completion EditMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapEdits& edits) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    if (!options.noTextureFiles) {
        edits.gameFolders = GameFoldersOf(mapFile, options.textureFolders);
        // The report and the check look every texture up: the report to say which have no file,
        // the check to know the game folders' textures when it looks for misspelt rules.
        const bool everyTexture = options.report || options.check;
        if ((everyTexture || !map.facesWithoutNumbers.empty()) &&
            TakeTextureNumbers(map, stores.text.get(), run.textures, edits.gameFolders, everyTexture,
                               edits.textureReport) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
    }
    if (UnlessOutOfMemory(false, [&] {
            edits.beforeRules = NumbersOfFaces(map);
            return true;
        }) == false)
        return Completion::OutOfMemory;
    if (options.report && options.tidy) edits.beforeTidy = SnapshotForTidy(map);
    if (options.tidy && TidyMap(map) == Completion::OutOfMemory) return Completion::OutOfMemory;
    return ApplyMaterials(map, run.materials, options.report ? &edits.stats : nullptr);
}

// Faces without numbers whose texture has no file and whose numbers are written: all of them in
// the fixed layout, and with kept text those a rule changed from 0 0 0; first is the first of
// them in face order.
std::uint32_t FacesLosingTheirFile(const MapData& map, const MapText* text, const RunShared& run,
                                   const MapEdits& edits, std::uint32_t& first) {
    if (run.options.noTextureFiles) return 0;
    // The fixed layout writes them all: their count is known, and only the first is looked for.
    if (!text && edits.textureReport.facesWithoutFile == 0) return 0;
    std::uint32_t faces = 0;
    for (const std::uint32_t index : map.facesWithoutNumbers) {
        const PlaneRecord& plane = map.planes[index];
        if (!text && faces > 0) break;
        const bool changed = !(plane.contents == 0 && plane.surfaceFlags == 0 && plane.value == 0);
        if (text && (!changed || (index < edits.beforeRules.size() && !(edits.beforeRules[index] == FaceNumbers{}))))
            continue;
        if (run.textures.Find(edits.gameFolders, TextureOf(plane)).found) continue;
        if (faces++ == 0) first = index;
    }
    return text ? faces : edits.textureReport.facesWithoutFile;
}

// The file line where the brush that holds face opens.
std::uint64_t LineOfFace(const std::string& mapFile, const MapStores& stores, std::uint32_t face) {
    const MapData& map = stores.map;
    const BrushRecord* const brushes = map.brushes.get();
    const std::uint32_t count = std::min<std::uint32_t>(map.numBrushes, static_cast<std::uint32_t>(map.brushOffsets.size()));
    const BrushRecord* const after = std::upper_bound(
        brushes, brushes + count, face, [](std::uint32_t f, const BrushRecord& brush) { return f < brush.firstPlane; });
    if (after == brushes) return 0;
    return FileLineAt(mapFile, stores.text.get(), map.brushOffsets[static_cast<std::size_t>(after - brushes) - 1]);
}

// The findings of a map that was read, after it was written or refused.
void AddWrittenMapFindings(const std::string& mapFile, const std::string& target, const MapStores& stores,
                           const RunShared& run, const ReadNotes& readNotes, const MapEdits& edits,
                           const WriteResult& written, std::uint64_t changedLine, Findings& findings) {
    const MapData& map = stores.map;
    const MapText* const text = stores.text.get();
    if (written.status == WriteStatus::NotWritten || written.status == WriteStatus::FolderNotFlushed)
        findings.push_back(NotWrittenFinding(mapFile, target, written));
    const bool writes = written.status != WriteStatus::NotWritten;
    if (!text && writes)
        if (std::optional<Finding> loss = FixedLayoutLossFinding(mapFile, readNotes, map.comments - map.layoutComments))
            findings.push_back(std::move(*loss));
    std::uint32_t firstFace = 0;
    if (writes)
        if (const std::uint32_t faces = FacesLosingTheirFile(map, text, run, edits, firstFace); faces > 0)
            findings.push_back(FacesWithoutTextureFileFinding(mapFile, LineOfFace(mapFile, stores, firstFace), faces,
                                                              edits.gameFolders, !text));
    MixedBrushes mixed = BrushesOfMixedContents(map, edits.beforeRules);
    if (mixed.count > 0) {
        if (mixed.first.index < map.brushOffsets.size())
            mixed.first.line = FileLineAt(mapFile, text, map.brushOffsets[mixed.first.index]);
        findings.push_back(MixedContentsFinding(mapFile, mixed.first, mixed.count));
    }
    if (changedLine > 0)
        findings.push_back(
            WouldChangeFinding(mapFile, changedLine, FirstChangedFace(map, edits.beforeRules, !text)));
}

// The report's lines for a map that was read.
void PrintOneMapReport(std::ostream& console, const std::string& target, const MapStores& stores,
                       const RunOptions& options, const ReadNotes& readNotes, const MapEdits& edits,
                       const WriteResult& written, const PreservedEdits& preserved,
                       const std::vector<std::string>& leftovers) {
    const MapData& map = stores.map;
    PrintMapReport(console, map.numPlanes, edits.stats, ChangesByTexture(map, edits.beforeRules), readNotes);
    if (!options.noTextureFiles)
        PrintTextureFileReport(console, edits.textureReport, edits.gameFolders, !map.facesWithoutNumbers.empty());
    if (options.tidy) PrintTidyReport(console, CompareTidy(edits.beforeTidy, map));
    PrintTextureAxesReport(console, map.textureAxesFaces);
    if (stores.text && written.status == WriteStatus::Written) PrintPreservedReport(console, preserved);
    PrintLeftoverTemporaries(console, leftovers);
    if (options.dryRun) PrintDryRun(console, target);
}

// The temporary files beside the map that a killed run left.
std::vector<std::string> LeftoversOf(const std::string& mapFile, const RunShared& run) {
    const auto folder = run.temporaryNames.find(TemporaryFolderOf(mapFile));
    if (folder == run.temporaryNames.end() || folder->second.empty()) return {};
    return LeftoverTemporaries(mapFile, folder->second);
}

Completion ProcessReadMap(const std::string& mapFile, MapStores& stores, const RunShared& run,
                          const ReadNotes& readNotes, MapOutcome& outcome, std::ostream& console,
                          Findings& findings) {
    const RunOptions& options = run.options;
    MapEdits edits;
    if (EditMap(mapFile, stores, run, edits) == Completion::OutOfMemory) return Completion::OutOfMemory;
    const std::string target = options.replace ? mapFile : mapFile + ".new";
    PreservedEdits preserved;
    std::uint64_t changedLine = 0;
    const WriteResult written = WriteOneMap(mapFile, target, stores.map, stores.text.get(), options, preserved,
                                            changedLine);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    AddWrittenMapFindings(mapFile, target, stores, run, readNotes, edits, written, changedLine, findings);
    const std::vector<std::string> leftovers = LeftoversOf(mapFile, run);
    if (!leftovers.empty()) findings.push_back(TemporaryFilesFinding(mapFile, leftovers));
    // The rules that matched nothing are looked for over the textures of every map read.
    if (options.report || options.check) {
        outcome.read = true;
        CountTextures(stores.map, outcome.textures);
    }
    if (options.report)
        PrintOneMapReport(console, target, stores, options, readNotes, edits, written, preserved, leftovers);
    return Completion::Done;
}

// Whether the map was not read or not written: what "--quiet" still shows the lines of. A map
// that would change fails a check, but its lines say nothing of why.
bool Failed(const Findings& findings) {
    for (const Finding& finding : findings)
        if (IsNotRead(finding.rule) || IsNotWritten(finding.rule)) return true;
    return false;
}

}  // namespace

TemporaryNames TemporaryNamesOfFolders(const std::vector<std::string>& mapList) {
    TemporaryNames names;
    for (const std::string& mapFile : mapList) {
        std::string folder = TemporaryFolderOf(mapFile);
        if (names.find(folder) != names.end()) continue;
        std::vector<std::string> inFolder = TemporaryNamesIn(folder);
        names.emplace(std::move(folder), std::move(inFolder));
    }
    return names;
}

Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, Findings& findings) {
    // With "--quiet" a map's lines are shown only when it fails.
    std::ostringstream quietLines;
    std::ostream& lines = run.options.quiet ? quietLines : console;
    ReadNotes readNotes;
    bool read = false;
    Completion completion = ReadOneMap(mapFile, stores, run, readNotes, read, lines, findings);
    if (completion == Completion::Done && read)
        completion = ProcessReadMap(mapFile, stores, run, readNotes, outcome, lines, findings);
    if (run.options.quiet && (completion == Completion::OutOfMemory || Failed(findings))) console << quietLines.str();
    return completion;
}

}  // namespace pelmory
