#include "driver/one_map.h"

#include <sstream>
#include <string_view>
#include <vector>

#include "driver/run_report.h"
#include "driver/warnings.h"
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

// Reads the map, with the warnings of a map not read, or not read whole; read says whether
// the map was read whole. The fixed layout always takes notes, for the warning about what it
// loses; kept text loses nothing, and needs them only for the report or, once reading has
// stopped, for where.
Completion ReadOneMap(const std::string& mapFile, MapStores& stores, const RunShared& run, ReadNotes& readNotes,
                      bool& read, std::ostream& console, std::ostream& errors) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    MapText* const text = stores.text.get();
    const bool notesWanted = options.report || !text;
    const ReadResult result = ReadMap(mapFile, map, console, notesWanted ? &readNotes : nullptr, text);
    if (result == ReadResult::OutOfMemory) return Completion::OutOfMemory;
    if (result == ReadResult::CapacityReached || result == ReadResult::StructureError) {
        if (!notesWanted) {
            // Read once more with notes, its console lines (the same again) dropped.
            std::ostringstream unused;
            ResetMapData(map);
            if (ReadMap(mapFile, map, unused, &readNotes, text) == ReadResult::OutOfMemory)
                return Completion::OutOfMemory;
        }
        if (options.report) PrintReadStopReport(console, readNotes);
        PrintReadStopWarning(errors, mapFile, result, readNotes);
        run.tally.warnings.fetch_add(1);
    }
    if (result == ReadResult::NotPresent) {
        // The reason is looked up again; a file that appeared meanwhile has none to give.
        const std::string_view absence = AbsenceReason(mapFile);
        if (!absence.empty()) {
            if (options.report) PrintSkippedMap(console, absence);
            PrintSkippedMapWarning(errors, mapFile, absence);
            run.tally.warnings.fetch_add(1);
        }
    }
    read = result == ReadResult::Ok;
    if (!read) run.tally.notRead.fetch_add(1);
    return Completion::Done;
}

// What the steps between reading and writing found, for the report and the warnings.
struct MapEdits {
    TextureFileReport textureReport;
    std::vector<std::string> gameFolders;
    TidySnapshot beforeTidy;
    MaterialStats stats;
    std::vector<FaceFlags> beforeMaterials;
};

// Faces without numbers take their texture file's before anything acts on them; then the
// optional tidy pass and the materials.
Completion EditMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapEdits& edits) {
    const RunOptions& options = run.options;
    MapData& map = stores.map;
    if (!options.noTextureFiles && (options.report || !map.facesWithoutNumbers.empty())) {
        edits.gameFolders = GameFoldersOf(mapFile, options.textureFolders);
        if (TakeTextureNumbers(map, stores.text.get(), run.textures, edits.gameFolders, options.report,
                               edits.textureReport) == Completion::OutOfMemory)
            return Completion::OutOfMemory;
    }
    if (options.report && options.tidy) edits.beforeTidy = SnapshotForTidy(map);
    if (options.tidy && TidyMap(map) == Completion::OutOfMemory) return Completion::OutOfMemory;
    if (options.report) edits.beforeMaterials = FlagsOfFaces(map);
    return ApplyMaterials(map, run.materials, options.report ? &edits.stats : nullptr);
}

// The report's lines for a map that was read.
void PrintOneMapReport(std::ostream& console, const std::string& mapFile, const std::string& target,
                       const MapStores& stores, const RunOptions& options, const ReadNotes& readNotes,
                       const MapEdits& edits, const WriteResult& written, const PreservedEdits& preserved,
                       MapOutcome& outcome) {
    const MapData& map = stores.map;
    outcome.read = true;
    CountTextures(map, outcome.textures);
    PrintMapReport(console, map.numPlanes, edits.stats, ChangesByTexture(map, edits.beforeMaterials), readNotes);
    if (!options.noTextureFiles)
        PrintTextureFileReport(console, edits.textureReport, edits.gameFolders, !map.facesWithoutNumbers.empty());
    if (options.tidy) PrintTidyReport(console, CompareTidy(edits.beforeTidy, map));
    PrintTextureAxesReport(console, map.textureAxesFaces);
    if (stores.text && written.status == WriteStatus::Written) PrintPreservedReport(console, preserved);
    PrintLeftoverTemporaries(console, LeftoverTemporaries(mapFile));
    if (options.dryRun) PrintDryRun(console, target);
}

}  // namespace

Completion ProcessMap(const std::string& mapFile, MapStores& stores, const RunShared& run, MapOutcome& outcome,
                      std::ostream& console, std::ostream& errors) {
    const RunOptions& options = run.options;
    ReadNotes readNotes;
    bool read = false;
    if (ReadOneMap(mapFile, stores, run, readNotes, read, console, errors) == Completion::OutOfMemory)
        return Completion::OutOfMemory;
    if (!read) return Completion::Done;
    MapEdits edits;
    if (EditMap(mapFile, stores, run, edits) == Completion::OutOfMemory) return Completion::OutOfMemory;

    const std::string target = options.replace ? mapFile : mapFile + ".new";
    PreservedEdits preserved;
    std::uint64_t changedLine = 0;
    const WriteResult written = WriteOneMap(mapFile, target, stores.map, stores.text.get(), options, preserved,
                                            changedLine);
    if (written.status == WriteStatus::OutOfMemory) return Completion::OutOfMemory;
    PrintWriteFailure(console, target, written);
    if (written.status == WriteStatus::NotWritten) run.tally.notWritten.fetch_add(1);
    // What the fixed layout could not keep of the map, the faces "0 0 0" among it: the compiler
    // would have taken their numbers from texture files this run did not find.
    if (!stores.text && written.status != WriteStatus::NotWritten &&
        PrintLossWarning(errors, mapFile, readNotes, edits.textureReport.facesWithoutFile, edits.gameFolders))
        run.tally.warnings.fetch_add(1);
    if (changedLine > 0) {
        PrintWouldChangeError(errors, mapFile, changedLine);
        run.tally.changed.fetch_add(1);
    }
    if (options.report)
        PrintOneMapReport(console, mapFile, target, stores, options, readNotes, edits, written, preserved, outcome);
    return Completion::Done;
}

}  // namespace pelmory
