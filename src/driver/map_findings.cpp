/*
 * Turns what the reading, writing and comparing of one map reported into Finding records. The
 * functions keep no state and print nothing: a caller passes the map's name with notes, a result
 * or counts, and gets a finding back or has findings appended to its list. A fact in a message is
 * usually stored again as a typed value, so that a consumer need not parse the wording. Deciding
 * whether there is something to report is mostly left to the caller; only the functions that go
 * through ReadNotes test for themselves what occurred.
 */
#include "driver/map_findings.h"

#include <algorithm>

#include "flags/flags.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The cut keys (or keys of cut values) named in a loss finding; the rest are counted.
constexpr std::size_t kCutTextsNamed = 3;

// The earliest line of the tallies that counted anything.
void TakeFirstLine(std::uint64_t& line, const NoteTally& tally) {
    // The sign is tested before the cast, since a negative item made unsigned would become a huge
    // line number.
    if (tally.count == 0 || tally.firstItem <= 0) return;
    const auto item = static_cast<std::uint64_t>(tally.firstItem);
    // Here 0 means that no line is known yet, so the first real one replaces it and later ones
    // only lower it: items 40 and then 12 leave 12.
    if (line == 0 || item < line) line = item;
}

// Words the first changed face for WouldChangeFinding. Only the numbers that differ are listed, so
// a face whose value alone goes from 0 to 5 gets a single part, the one for its value.
std::string FaceChangeText(const FaceChange& face) {
    std::string text = "the first face whose numbers change has texture " +
                       (face.texture.empty() ? std::string("(none)") : face.texture);
    // Without numbers on the line there is no old value to show, so all three new ones are given
    // and the comparison below is not reached.
    if (!face.hadNumbers)
        return text + ", whose line has no numbers: it is written with " +
               FlagValueText(face.after.contents, FlagTarget::Contents) + " " +
               FlagValueText(face.after.surfaceFlags, FlagTarget::Surface) + " " + UnsignedText(face.after.value);
    std::vector<std::string> parts;
    if (face.before.contents != face.after.contents)
        parts.push_back("contents " + FlagValueText(face.before.contents, FlagTarget::Contents) + " -> " +
                        FlagValueText(face.after.contents, FlagTarget::Contents));
    if (face.before.surfaceFlags != face.after.surfaceFlags)
        parts.push_back("surface flags " + FlagValueText(face.before.surfaceFlags, FlagTarget::Surface) + " -> " +
                        FlagValueText(face.after.surfaceFlags, FlagTarget::Surface));
    if (face.before.value != face.after.value)
        parts.push_back("value " + UnsignedText(face.before.value) + " -> " + UnsignedText(face.after.value));
    text += ": ";
    // The separator goes before every part but the first, so one part stands without a comma.
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
    return text;
}

}  // namespace

Finding MapNotFoundFinding(const std::string& mapFile, std::string_view reason) {
    return {mapFile, 0, Severity::Error, rule::kMapNotFound, "map skipped, " + std::string(reason),
            {{"reason", std::string(reason)}}};
}

// Kept under its own rule id, apart from a missing map; IsNotRead accepts both, so either one
// fails a check.
Finding MapNotReadFinding(const std::string& mapFile, std::string_view reason) {
    return {mapFile, 0, Severity::Error, rule::kMapNotRead, "cannot read the map: " + std::string(reason),
            {{"reason", std::string(reason)}}};
}

// Call this only for a read that stopped: every result other than CapacityReached is worded as a
// structure error.
void AddReadStopFindings(Findings& findings, const std::string& mapFile, ReadResult result, const ReadNotes& notes) {
    const bool capacity = result == ReadResult::CapacityReached;
    const std::string why = capacity ? "the map holds more than the tool can store" : "an error in the map's structure";
    findings.push_back({mapFile, notes.stopLine, Severity::Error, rule::kMapReadStopped,
                        "reading stopped here (" + why + "), so the map is not written",
                        {{"reason", std::string(capacity ? "capacity" : "structure")}}});
    // A separate warning with its own line, which can differ from the line where reading stopped.
    // It follows the error in the list.
    if (notes.braceWithText.count > 0)
        findings.push_back({mapFile, notes.braceWithTextLine, Severity::Warning, rule::kMapBraceWithText,
                            BraceWithTextText(notes),
                            {{"text", notes.firstBraceWithText}, {"count", std::uint64_t{notes.braceWithText.count}}}});
}

// The two tests are independent, so a map can get both findings, one, or none. A ctrlZLine of 0
// means that there was no Ctrl-Z.
void AddReadNoteFindings(Findings& findings, const std::string& mapFile, const ReadNotes& notes) {
    if (notes.byteOrderMark)
        findings.push_back({mapFile, 1, Severity::Warning, rule::kMapByteOrderMark,
                            "the map starts with a byte-order mark (the bytes EF BB BF), which is read as text, so "
                            "its first line is no brace and reading stops there; save the map as UTF-8 without a "
                            "byte-order mark"});
    if (notes.ctrlZLine > 0)
        findings.push_back({mapFile, notes.ctrlZLine, Severity::Warning, rule::kMapCtrlZ,
                            "a Ctrl-Z (byte 26) on this line ends the map: the " +
                                Counted(notes.unreadBytes, "byte", "bytes") + " from it on are not read",
                            {{"unreadBytes", notes.unreadBytes}}});
}

// Each kind of loss adds a phrase to the message and a count to the facts, and the finding points
// at the earliest line among them. The phrases are gathered first because an empty list means that
// there is nothing to report.
std::optional<Finding> FixedLayoutLossFinding(const std::string& mapFile, const ReadNotes& notes,
                                              std::uint32_t commentsDropped) {
    std::vector<std::string> losses;
    Finding finding{mapFile, 0, Severity::Warning, rule::kMapFixedLayoutLoss, ""};
    for (const ReadLoss& loss : ReadLosses(notes, kCutTextsNamed)) {
        losses.push_back(loss.text);
        finding.facts.push_back({std::string(loss.fact), std::uint64_t{loss.tally->count}});
        // Has to run for every loss, as the order of ReadLosses need not be the order of lines in
        // the file.
        TakeFirstLine(finding.line, *loss.tally);
    }
    if (notes.braceWithText.count > 0) {
        losses.push_back("file line " + FileLineText(notes.braceWithTextLine) + ": " + BraceWithTextText(notes) +
                         ", so it is read as data");
        finding.facts.push_back({"bracesWithText", std::uint64_t{notes.braceWithText.count}});
        // The brace's line is held in the notes beside its tally, so it is compared here and not
        // through TakeFirstLine.
        if (finding.line == 0 || notes.braceWithTextLine < finding.line) finding.line = notes.braceWithTextLine;
    }
    if (commentsDropped > 0) {
        losses.push_back(Counted(commentsDropped, "comment", "comments") + " dropped");
        finding.facts.push_back({"comments", std::uint64_t{commentsDropped}});
    }
    if (losses.empty()) return std::nullopt;
    // Comments alone have no line kept: the finding points at the map's start.
    if (finding.line == 0) finding.line = 1;
    finding.message = "the fixed layout loses data of this map: ";
    // Every phrase ends in a semicolon, the last one too, because the advice about --preserve
    // follows it.
    for (const std::string& text : losses) finding.message += text + "; ";
    finding.message += "--preserve keeps it";
    return finding;
}

// The count decides the verbs and pronouns as well as the noun: one face "is written" and "loses
// the flags its texture gives it", two "are written" and "lose" theirs.
Finding FacesWithoutTextureFileFinding(const std::string& mapFile, std::uint64_t line, std::uint32_t faces,
                                       const std::vector<std::string>& folders, bool fixedLayout) {
    const bool one = faces == 1;
    std::string message = Counted(faces, "face", "faces") + " without numbers, with no texture file in " +
                          FolderList(folders) + (one ? ", is" : ", are") +
                          (fixedLayout ? " written as 0 0 0" : " written with numbers a rule changed from 0 0 0") +
                          (one ? " and loses the flags its texture gives it" : " and lose the flags their texture gives them") +
                          " when compiled: --textures=FOLDER names the game folder, or the map belongs in FOLDER/maps/";
    return {mapFile, line, Severity::Warning, rule::kMapFacesWithoutTextureFile, std::move(message),
            {{"faces", std::uint64_t{faces}}}};
}

// Call this only when the write has something to report: any status but FolderNotFlushed becomes
// an error. A folder that was not flushed stays a warning under another rule, for which
// IsNotWritten is false, since the map itself was written.
Finding NotWrittenFinding(const std::string& mapFile, const std::string& target, const WriteResult& written) {
    if (written.status == WriteStatus::FolderNotFlushed)
        return {mapFile, 0, Severity::Warning, rule::kMapFolderNotFlushed,
                "the folder of " + target + " could not be flushed: " + written.reason + " (the map was written)",
                {{"target", target}, {"reason", written.reason}}};
    return {mapFile, 0, Severity::Error, rule::kMapNotWritten, "cannot write " + target + ": " + written.reason,
            {{"target", target}, {"reason", written.reason}}};
}

// Expects at least one name. The names go both into the message, each after a space, and into one
// text fact separated by spaces, because a fact holds a number or a text and no list.
Finding TemporaryFilesFinding(const std::string& mapFile, const std::vector<std::string>& names) {
    std::string message = names.size() == 1
                              ? "temporary file left by a run that was killed while writing this map (never read; it may be deleted):"
                              : "temporary files left by a run that was killed while writing this map (never read; they may be deleted):";
    std::string list;
    for (const std::string& name : names) {
        message += ' ' + name;
        list += (list.empty() ? "" : " ") + name;
    }
    // About the map as a whole: the finding points at its start, where annotations can show it.
    return {mapFile, 1, Severity::Warning, rule::kMapTemporaryFiles, std::move(message),
            {{"files", list}, {"count", std::uint64_t{names.size()}}}};
}

Finding WouldChangeFinding(const std::string& mapFile, std::uint64_t firstChangedLine,
                           const std::optional<FaceChange>& firstFace) {
    Finding finding{mapFile, firstChangedLine, Severity::Error, rule::kMapWouldChange,
                    "processing would change the map from this line on"};
    // The file can change while no face's numbers do; the finding then has only its line and no
    // facts.
    if (!firstFace) return finding;
    finding.message += "; " + FaceChangeText(*firstFace);
    // A fact has no boolean form, so hadNumbers is stored as 0 or 1. The three Before facts are
    // given in either case, so a consumer should look at hadNumbers before relying on them.
    finding.facts = {{"texture", firstFace->texture},
                     {"hadNumbers", std::uint64_t{firstFace->hadNumbers}},
                     {"contentsBefore", std::uint64_t{firstFace->before.contents}},
                     {"surfaceFlagsBefore", std::uint64_t{firstFace->before.surfaceFlags}},
                     {"valueBefore", std::uint64_t{firstFace->before.value}},
                     {"contentsAfter", std::uint64_t{firstFace->after.contents}},
                     {"surfaceFlagsAfter", std::uint64_t{firstFace->after.surfaceFlags}},
                     {"valueAfter", std::uint64_t{firstFace->after.value}}};
    return finding;
}

// Describes one brush in detail and lets it stand for the others, which appear only as a count.
Finding MixedContentsFinding(const std::string& mapFile, const MixedBrush& brush, std::uint32_t brushesInAll) {
    std::string after;
    for (const std::uint32_t contents : brush.contentsAfter)
        after += (after.empty() ? "" : ", ") + FlagValueText(contents, FlagTarget::Contents);
    std::string message = "entity " + UnsignedText(brush.entity) + ", brush " + UnsignedText(brush.brush) +
                          ": its faces all had contents " + FlagValueText(brush.contentsBefore, FlagTarget::Contents) +
                          ", and the material rules give them several (" + after +
                          "); the compiler gives a brush one contents, so faces no rule named change too";
    // brushesInAll includes the brush described, so 1 adds nothing, while 3 adds that there are 3
    // such brushes in the map.
    if (brushesInAll > 1) message += " (" + Counted(brushesInAll, "such brush", "such brushes") + " in this map)";
    return {mapFile, brush.line, Severity::Warning, rule::kMapMixedContents, std::move(message),
            {{"entity", std::uint64_t{brush.entity}},
             {"brush", std::uint64_t{brush.brush}},
             {"contentsBefore", std::uint64_t{brush.contentsBefore}},
             {"brushes", std::uint64_t{brushesInAll}}}};
}

}  // namespace pelmory
