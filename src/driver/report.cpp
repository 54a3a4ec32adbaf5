// The wording of "/REPORT": every line the report adds is made here, so the texts stay stable
// and can be changed in one place.
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "text/text.h"

namespace pelmory {

namespace {

constexpr std::size_t kLongestQuote = 60;
constexpr std::size_t kTexturesListed = 20;

// A text from a file, quoted; very long ones are shortened so a line stays readable.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    if (text.size() > kLongestQuote) {
        quoted.append(text.substr(0, kLongestQuote - 3));
        quoted += "...";
    } else {
        quoted.append(text);
    }
    quoted += '"';
    return quoted;
}

std::string Counted(std::uint32_t count, std::string_view one, std::string_view many) {
    std::string text = UnsignedText(count);
    text += ' ';
    text.append(count == 1 ? one : many);
    return text;
}

std::string MaterialProblemText(const MaterialNote& note) {
    switch (note.problem) {
        case MaterialProblem::FileSkipped:
            return "skipped, " + note.detail;
        case MaterialProblem::NameWithoutGroup:
            return "name " + Quoted(note.detail) + " joins no group and is dropped";
        case MaterialProblem::NoNumber:
            return "operation " + Quoted(note.detail) + " holds no number, so its operand is 0";
        case MaterialProblem::OperationsDropped:
            return Counted(note.count, "operation", "operations") + " beyond the twentieth dropped";
        case MaterialProblem::PrefixCut:
            return "prefix " + Quoted(note.detail) + " is cut to 22 characters";
        case MaterialProblem::NameCut:
            return "name " + Quoted(note.detail) + " is cut to 30 characters";
        case MaterialProblem::DefinitionCut:
            return "definition text " + Quoted(note.detail) + " is cut to " + UnsignedText(note.count) +
                   " characters";
        case MaterialProblem::UpperCase:
            return Quoted(note.detail) + " holds an upper-case letter and never matches a texture";
        case MaterialProblem::PrefixWithoutSlash:
            if (note.detail.empty()) return "group line without a prefix changes nothing";
            return "prefix " + Quoted(note.detail) + " does not end in \"/\" and never matches a texture";
        case MaterialProblem::ExpansionBound:
            return "definitions in " + Quoted(note.detail) + " stopped expanding at the bound";
    }
    return {};
}

void PrintTally(std::ostream& console, const NoteTally& tally, std::string_view what,
                std::string_view one, std::string_view many) {
    if (tally.count == 0) return;
    std::string line = "  ";
    line.append(what);
    line += ": ";
    line += Counted(tally.count, one, many);
    line += ", first at line ";
    AppendIntegerText(line, tally.firstItem);
    PrintLine(console, line);
}

void PrintUnmatchedTextures(std::ostream& console, const std::vector<TextureCount>& unmatched) {
    if (unmatched.empty()) {
        PrintLine(console, "  every texture matched a material rule");
        return;
    }
    std::uint32_t faces = 0;
    for (const TextureCount& texture : unmatched) faces += texture.faces;
    PrintLine(console, "  textures no material rule matched: " + UnsignedText(static_cast<std::uint32_t>(unmatched.size())) +
                           " (" + Counted(faces, "face", "faces") + ")");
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
    if (notes.braceWithText.count == 0) return;
    std::string line = "  file line ";
    AppendUnsignedText(line, notes.braceWithTextLine > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                     : static_cast<std::uint32_t>(notes.braceWithTextLine));
    line += ": " + Quoted(notes.firstBraceWithText) +
            " is one item, not a brace: a brace must stand alone on its line";
    if (notes.braceWithText.count > 1) {
        line += " (" + Counted(notes.braceWithText.count, "such item", "such items") + " in all)";
    }
    PrintLine(console, line);
}

}  // namespace

void PrintMaterialReport(std::ostream& console, const std::string& fileName,
                         const std::vector<MaterialNote>& notes) {
    for (const MaterialNote& note : notes) {
        std::string line = "  " + fileName;
        if (note.line > 0) {
            line += " line ";
            // Line numbers beyond 32 bits would need a file of gigabytes of line ends.
            AppendUnsignedText(line, note.line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(note.line));
        }
        line += ": ";
        line += MaterialProblemText(note);
        PrintLine(console, line);
    }
}

void PrintReadStopReport(std::ostream& console, const ReadNotes& notes) {
    std::string line = "  reading stopped at file line ";
    AppendUnsignedText(line, notes.stopLine > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(notes.stopLine));
    line += "; the map is not written";
    PrintLine(console, line);
    PrintBraceWithText(console, notes);
}

void PrintMapReport(std::ostream& console, std::uint32_t faces, const MaterialStats& stats,
                    const ReadNotes& notes) {
    PrintLine(console, "  material rules changed " + UnsignedText(stats.changedFaces) + " of " +
                           Counted(faces, "face", "faces"));
    PrintUnmatchedTextures(console, stats.unmatched);
    if (notes == ReadNotes{}) {
        PrintLine(console, "  reading kept every value as written");
        return;
    }
    PrintTally(console, notes.rounded, "rounded to whole numbers", "face point or offset", "face points or offsets");
    PrintTally(console, notes.outOfRange, "out of range, stored as the overflow value", "number", "numbers");
    PrintTally(console, notes.keyCut, "cut to 16 characters", "key", "keys");
    PrintTally(console, notes.valueCut, "cut to 48 characters", "value", "values");
    PrintTally(console, notes.textureCut, "cut to 80 characters", "texture", "textures");
    PrintTally(console, notes.itemSplit, "split at 4096 characters", "item", "items");
    PrintTally(console, notes.noNumber, "read as 0, holding no number", "number word", "number words");
    PrintBraceWithText(console, notes);
}

void PrintDryRun(std::ostream& console, const std::string& target) {
    PrintLine(console, "  dry run: " + target + " not written");
}

void PrintTextureAxesReport(std::ostream& console, std::uint32_t faces) {
    if (faces == 0) return;
    PrintLine(console, "  texture axes: " + Counted(faces, "face holds them", "faces hold them"));
}

void PrintPreservedReport(std::ostream& console, const PreservedEdits& edits) {
    PrintLine(console, "  kept the map's own text, rewriting " +
                           Counted(edits.faceLines, "face line", "face lines") + " and " +
                           Counted(edits.fieldValues, "field value", "field values") + ", removing " +
                           Counted(edits.fieldsRemoved, "field", "fields"));
    PrintLine(console, "  nothing else of the file changed: the counts above describe the records read,"
                       " not the written file");
}

}  // namespace pelmory
