// The wording of "/REPORT": every line the report adds is made here, so the texts stay stable
// and can be changed in one place.
#include <string>
#include <string_view>

#include "driver/run_report.h"
#include "flags/flags.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

// Results that other code has gathered are turned into console lines here; the functions only read
// what they are given and keep nothing between calls. Lines about one map are mostly indented by
// two spaces and the entries below them by four, while lines about the whole run start at the
// margin. Some functions print a line of their own when there is nothing to tell, others stay
// silent. This limit cuts the lists of unmatched textures and of missing texture files; the rest
// appear as a number.
constexpr std::size_t kTexturesListed = 10;

// A change of a face's flags, each number with the names of its bits: "contents 0 -> 32 (WATER)".
std::string FlagsText(std::string_view what, std::uint32_t before, std::uint32_t after, FlagTarget target) {
    std::string text(what);
    text += ' ';
    // Both numbers are worded for the same target, since a bit has different names in contents and
    // in surface flags.
    text += FlagValueText(before, target);
    text += " -> ";
    text += FlagValueText(after, target);
    return text;
}

// Gives each texture one line and, unlike the unmatched textures, does not cut the list. Only the
// kind of flags that differs is shown, so a change of contents alone says nothing about surface
// flags.
void PrintTextureChanges(std::ostream& console, const std::vector<TextureChange>& changes) {
    for (const TextureChange& change : changes) {
        std::string line = "    ";
        line += change.texture.empty() ? std::string("(no texture)") : change.texture;
        line += ": " + Counted(change.faces, "face", "faces");
        if (change.after.contents != change.before.contents)
            line += ", " + FlagsText("contents", change.before.contents, change.after.contents, FlagTarget::Contents);
        if (change.after.surfaceFlags != change.before.surfaceFlags)
            line += ", " + FlagsText("surface flags", change.before.surfaceFlags, change.after.surfaceFlags, FlagTarget::Surface);
        // The flags shown hold for commonFaces of the faces. With 12 faces and 9 common ones the
        // line ends "(on 9 of them; ...)"; when the two are equal, nothing is added.
        if (change.commonFaces < change.faces)
            line += " (on " + UnsignedText(change.commonFaces) + " of them; the others started from other flags)";
        PrintLine(console, line);
    }
}

// Prints a heading with totals, then the first textures in the order received.
void PrintUnmatchedTextures(std::ostream& console, const std::vector<TextureCount>& unmatched) {
    if (unmatched.empty()) {
        PrintLine(console, "  every texture matched a material rule");
        return;
    }
    // Summed over the whole list, so the heading also counts the faces of textures that the limit
    // keeps off the console.
    std::uint32_t faces = 0;
    for (const TextureCount& texture : unmatched) faces += texture.faces;
    PrintLine(console, "  textures no material rule matched: " + UnsignedText(static_cast<std::uint32_t>(unmatched.size())) +
                           " (" + Counted(faces, "face", "faces") + ")");
    // Of 13 textures, 10 are listed and the closing line speaks of 3 more; of 10 or fewer, all are
    // listed and that line is left out.
    const std::size_t listed = unmatched.size() < kTexturesListed ? unmatched.size() : kTexturesListed;
    for (std::size_t i = 0; i < listed; ++i) {
        const std::string_view texture = unmatched[i].texture;
        const std::string_view name = texture.empty() ? std::string_view("(no texture)") : texture;
        PrintLine(console, "    " + std::string(name) + ": " + Counted(unmatched[i].faces, "face", "faces"));
    }
    if (unmatched.size() > listed) {
        const auto more = static_cast<std::uint32_t>(unmatched.size() - listed);
        PrintLine(console, "    and " + Counted(more, "more texture", "more textures"));
    }
}

// A brace followed by more text on its line is one item, which is read as data: a field key,
// a face line, or an error outside an entity.
void PrintBraceWithText(std::ostream& console, const ReadNotes& notes) {
    // With a count of 0 there is no first line to name.
    if (notes.braceWithText.count == 0) return;
    PrintLine(console, "  file line " + FileLineText(notes.braceWithTextLine) + ": " + BraceWithTextText(notes));
}

}  // namespace

void PrintMaterialReport(std::ostream& console, const std::string& fileName,
                         const std::vector<MaterialNote>& notes) {
    for (const MaterialNote& note : notes) {
        std::string line = "  " + fileName;
        // A line of 0 means the note belongs to no particular line, so just the file name is
        // given.
        if (note.line > 0) {
            line += " line ";
            line += FileLineText(note.line);
        }
        line += ": ";
        line += MaterialProblemText(note);
        PrintLine(console, line);
    }
}

// Starting at first lets a caller print just the findings added since it noted the size: with 5
// findings and first at 3, those at 3 and 4 are printed. A first at or past the end prints
// nothing.
void PrintReportFindings(std::ostream& console, const Findings& findings, std::size_t first) {
    for (std::size_t i = first; i < findings.size(); ++i) {
        std::string line = "  ";
        if (findings[i].line > 0) line += "file line " + FileLineText(findings[i].line) + ": ";
        line += findings[i].message;
        PrintLine(console, line);
    }
}

// Prints the rules' effect, then the textures behind it, then what reading lost. The number of
// faces comes from the caller and must belong to the same map as stats, because one line sets them
// against each other.
void PrintMapReport(std::ostream& console, std::uint32_t faces, const MaterialStats& stats,
                    const std::vector<TextureChange>& changes, const ReadNotes& notes) {
    PrintLine(console, "  material rules changed " + UnsignedText(stats.changedFaces) + " of " +
                           Counted(faces, "face", "faces"));
    PrintTextureChanges(console, changes);
    PrintUnmatchedTextures(console, stats.unmatched);
    // Compared with a default-made ReadNotes, so one differing member, a brace with text included,
    // is enough to withhold this line.
    if (notes == ReadNotes{}) {
        PrintLine(console, "  reading kept every value as written");
        return;
    }
    for (const ReadLoss& loss : ReadLosses(notes, notes.cutKeys.size() + notes.cutValues.size()))
        PrintLine(console, "  " + loss.text + ", first at line " + IntegerText(loss.tally->firstItem));
    PrintBraceWithText(console, notes);
}

// Names just the kinds of change that happened: 3 rotations and 1 origin give "  tidy changed 3
// rotations, 1 origin".
void PrintTidyReport(std::ostream& console, const TidyChanges& changes) {
    // Without this return the line would end after "changed". A counter added to TidyChanges needs
    // its own call of add below, or a change of that kind alone would end the line there too.
    if (changes == TidyChanges{}) {
        PrintLine(console, "  tidy changed nothing");
        return;
    }
    std::string line = "  tidy changed";
    // Becomes a comma after the first count printed, so kinds skipped for a count of 0 leave no
    // stray commas.
    const char* separator = " ";
    const auto add = [&](std::uint32_t count, std::string_view one, std::string_view many) {
        if (count == 0) return;
        line += separator;
        line += Counted(count, one, many);
        separator = ", ";
    };
    add(changes.rotations, "rotation", "rotations");
    add(changes.anglesRewritten, "angle rewritten", "angles rewritten");
    add(changes.anglesRemoved, "angle removed", "angles removed");
    add(changes.colours, "colour", "colours");
    add(changes.origins, "origin", "origins");
    PrintLine(console, line);
}

// Only neighbouring rules are joined, so the rules of one names line must come one after another
// in the list; separated, they would give several lines for the same place.
void PrintUnusedRules(std::ostream& console, const std::vector<UnusedRule>& rules) {
    if (rules.empty()) {
        PrintLine(console, "Every material rule matched a face.");
        return;
    }
    // The size is capped before the cast, so a larger one would show as the greatest 32-bit number
    // instead of wrapping round to a small one.
    PrintLine(console, "Material rules that matched no face in any map: " +
                           UnsignedText(static_cast<std::uint32_t>(std::min<std::size_t>(rules.size(), 0xFFFFFFFFu))));
    // The names of one names line share a line of the report, after their group's prefix.
    std::string line;
    // Points at the rule that opened the current line, inside the caller's list; null until the
    // first rule.
    const UnusedRule* lineStart = nullptr;
    for (const UnusedRule& rule : rules) {
        if (!lineStart || rule.file != lineStart->file || rule.line != lineStart->line ||
            rule.prefix != lineStart->prefix) {
            // A line is complete only when the next group begins, so it is printed at that point.
            if (lineStart) PrintLine(console, line);
            lineStart = &rule;
            line = "  " + rule.file + " line ";
            line += FileLineText(rule.line);
            line += ": " + (rule.prefix.empty() ? std::string("(no prefix)") : rule.prefix);
        }
        line += ' ';
        line += rule.name;
        if (!rule.meant.empty()) line += " (probably meant " + rule.meant + ")";
    }
    // The last group has no successor to trigger its printing. The list is not empty here, so the
    // line holds at least one rule.
    PrintLine(console, line);
}

// The part on unused rules prints something even when there are none; the part on patterns is
// dropped when the rules hold no pattern.
void PrintRuleUse(std::ostream& console, const RuleUse& use) {
    PrintUnusedRules(console, use.unused);
    if (use.patterns.empty()) return;
    PrintLine(console, "Patterns in material rules, with the textures each matched in the maps: " +
                           UnsignedText(static_cast<std::uint32_t>(std::min<std::size_t>(use.patterns.size(), 0xFFFFFFFFu))));
    // Patterns are not joined as unused rules are, because each carries a count of its own. One
    // that matched nothing is listed as well.
    for (const PatternRule& rule : use.patterns) {
        std::string line = "  " + rule.file + " line ";
        line += FileLineText(rule.line);
        line += ": " + (rule.prefix.empty() ? std::string("(no prefix)") : rule.prefix) + ' ' + rule.name + ": ";
        line += Counted(rule.textures, "texture",
                        "textures");
        PrintLine(console, line);
    }
}

// Indented as part of one map's lines; PrintNothingWritten speaks for the whole run and starts at
// the margin.
void PrintDryRun(std::ostream& console, const std::string& target) {
    PrintLine(console, "  dry run: " + target + " not written");
}

void PrintNothingWritten(std::ostream& console) {
    PrintLine(console, "Dry run: no file was written.");
}

// The verb is passed along with the noun so that both agree with the number: "1 face holds them",
// "4 faces hold them".
void PrintTextureAxesReport(std::ostream& console, std::uint32_t faces) {
    if (faces == 0) return;
    PrintLine(console, "  texture axes: " + Counted(faces, "face holds them", "faces hold them"));
}

// Counts of 0 are printed too, unlike in PrintTidyReport, so the line keeps the same form for
// every map.
void PrintPreservedReport(std::ostream& console, const PreservedEdits& edits) {
    PrintLine(console, "  kept the map's own text, rewriting " +
                           Counted(edits.faceLines, "face line", "face lines") + " and " +
                           Counted(edits.fieldValues, "field value", "field values") + ", removing " +
                           Counted(edits.fieldsRemoved, "field", "fields"));
    // The text speaks of "the counts above", so this must be called after the map's other reports.
    PrintLine(console, "  nothing else of the file changed: the counts above describe the records read,"
                       " not the written file");
}

// Puts the names on one line after a heading worded for one file or for several; an empty list
// prints nothing.
void PrintLeftoverTemporaries(std::ostream& console, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string line = names.size() == 1 ? "  temporary file left by a run that was killed (never read; it may be deleted):"
                                         : "  temporary files left by a run that was killed (never read; they may be deleted):";
    for (const std::string& name : names) line += " " + name;
    PrintLine(console, line);
}

void PrintWriteFailure(std::ostream& console, const std::string& target, const WriteResult& written) {
    // Each status is listed and there is no default, so a compiler that checks switches over
    // enumerations can point out one added later.
    switch (written.status) {
        case WriteStatus::Written:
        case WriteStatus::OutOfMemory:
            return;
        case WriteStatus::NotWritten:
            PrintLine(console, "Cannot write " + target + ": " + written.reason);
            return;
        // Here the map itself reached its file and only the flush of its folder failed, so the
        // line says so and does not read as a lost map.
        case WriteStatus::FolderNotFlushed:
            PrintLine(console, "Cannot flush the folder of " + target + ": " + written.reason + " (the map was written)");
            return;
    }
}

// Up to three lines: faces that took numbers from a file, faces that found no file, and textures
// without one. Each has its own condition, so a map may get none of them.
void PrintTextureFileReport(std::ostream& console, const TextureFileReport& report,
                            const std::vector<std::string>& folders, bool facesWithoutNumbers) {
    if (!report.taken.empty()) {
        std::uint32_t faces = 0;
        std::string sources;
        for (const TextureFileReport::Source& source : report.taken) {
            faces += source.faces;
            sources += sources.empty() ? "" : ", ";
            // source.folder is an index into folders, so the caller must pass the same list, in
            // the same order, as the one the indexes were made from.
            sources += UnsignedText(source.faces) + " from " + SourceName(folders[source.folder], source.pak, source.kind);
        }
        PrintLine(console, "  texture files: " + Counted(faces, "face", "faces") +
                               " without numbers took their texture's (" + sources + ")");
    }
    if (report.facesWithoutFile > 0)
        PrintLine(console, "  texture files: " + Counted(report.facesWithoutFile, "face", "faces") +
                               " without numbers found no texture file, so the material rules met them as 0 0 0");
    // A map none of whose textures has a file, and which needs none, is in no game folder: that
    // says nothing worth a line.
    if (report.missing.empty() || (report.texturesWithFile == 0 && !facesWithoutNumbers)) return;
    // The list of missing textures is not empty from here on, so the colon is followed by at least
    // one name.
    std::string line = "  no texture file in " + FolderList(folders) + " for " +
                       Counted(report.missing.size(), "texture", "textures") + ":";
    // Stops at the end of the list or at the limit, whichever comes first: 12 missing textures
    // give 10 names and "and 2 more".
    for (std::size_t i = 0; i < report.missing.size() && i < kTexturesListed; ++i) line += " " + report.missing[i];
    if (report.missing.size() > kTexturesListed)
        line += " and " + UnsignedText(static_cast<std::uint32_t>(report.missing.size() - kTexturesListed)) + " more";
    PrintLine(console, line);
}

// One line for each file, without a limit and at the margin, as a texture file may serve many
// maps; an empty list prints nothing.
void PrintBadTextureFiles(std::ostream& console, const std::vector<BadTextureFile>& files) {
    for (const BadTextureFile& file : files)
        PrintLine(console, "Texture files: skipped " + file.file + ": " + file.reason);
}

}  // namespace pelmory
