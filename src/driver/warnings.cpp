// The wording of the warnings on standard error, and the ceiling on how many maps' warnings are
// shown.
#include "driver/warnings.h"

#include "driver/run_report.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The cut keys (or keys of cut values) named in a loss line; the rest are counted.
constexpr std::size_t kCutTextsNamed = 3;

std::string FileLine(const std::string& fileName, std::uint64_t line, std::string_view kind) {
    std::string text = fileName;
    if (line > 0) {
        text += ':';
        text += FileLineText(line);
    }
    text += ": ";
    text.append(kind);
    text += ": ";
    return text;
}

// What an operation stored with code and operand does, as a user would say it.
std::string OperationText(std::uint8_t code, std::uint32_t operand) {
    const std::string target = (code & kTargetContents) ? "the contents" : "the surface flags";
    const std::string number = UnsignedText(operand);
    // Only the mode bits pick the wording. A mode that is neither "or" nor "and not" falls to the
    // default and is worded as a plain set.
    switch (code & kModeSet) {
        case kModeOr:
            // Or-ing in 0 leaves the target as it was, and so does clearing no bits below, so both
            // say it outright. Setting to 0 does change the target and gets no such remark.
            return operand == 0 ? "or 0 into " + target + ", which changes nothing" : "or " + number + " into " + target;
        case kModeAndNot:
            return operand == 0 ? "clear no bits of " + target + ", which changes nothing"
                                : "clear the bits " + number + " of " + target;
        default:
            return "set " + target + " to " + number;
    }
}

// A switch written in another letter case (":CONT", ":Surf") is no switch: switches are
// compared as written, so the word is an operation without a number.
bool IsSwitchInOtherCase(std::string_view word) {
    std::string upper(word);
    AsciiUpper(upper);
    // Folding to upper case matches every spelling of the two switches; the comparisons with the
    // unfolded word then take out the valid one. ":Cont" gives true, ":cont" false.
    return (upper == ":CONT" || upper == ":SURF") && word != ":cont" && word != ":surf";
}

// Words the problems where the user needs to see how the operation was understood, by way of
// OperationText; the other kinds fall to MaterialProblemText.
std::string MaterialWarningText(const MaterialNote& note) {
    switch (note.problem) {
        case MaterialProblem::FileSkipped:
            return "material file not read: " + note.detail;
        case MaterialProblem::NoNumber: {
            // Asked before the general wording, since a miswritten switch also arrives as an
            // operation without a number and the user is better told the right spelling.
            if (IsSwitchInOtherCase(note.detail)) {
                std::string lower(note.detail);
                AsciiLower(lower);
                return Quoted(note.detail) + " is not the switch \"" + lower +
                       "\" (switches are lower case): it is read as an operation that holds no number, \"" +
                       OperationText(note.code, 0) + "\"";
            }
            // The operand is given as 0 because the word holds none, so an "or" operation is
            // described as one that changes nothing.
            return "operation " + Quoted(note.detail) + " holds no number: it is read as \"" +
                   OperationText(note.code, 0) + "\"";
        }
        // For this problem the note's count is passed on as the operand, so the text shows the
        // number that is in effect.
        case MaterialProblem::TextAfterNumber:
            return "operation " + Quoted(note.detail) + " has text after its number, which is ignored: it is read as \"" +
                   OperationText(note.code, note.count) + "\"";
        default:
            return MaterialProblemText(note);
    }
}

// The cut texts of one kind, the first few named, with how often each was cut; the rest counted.
std::string CutTexts(const NoteTally& tally, const std::vector<CutText>& texts) {
    std::string list;
    // Sums cuts, not distinct texts, because the tally it is compared with counts each cut.
    std::uint32_t named = 0;
    for (std::size_t i = 0; i < texts.size() && i < kCutTextsNamed; ++i) {
        if (i > 0) list += ", ";
        list += Quoted(texts[i].text);
        if (texts[i].count > 1) list += " (" + UnsignedText(texts[i].count) + " times)";
        named += texts[i].count;
    }
    // With 10 cuts and the first three texts cut 4, 1 and 2 times, named is 7 and the list ends in
    // " and 3 more". The comparison also keeps the unsigned subtraction from wrapping, and an
    // empty list drops the " and ".
    if (tally.count > named) list += (list.empty() ? "" : " and ") + UnsignedText(tally.count - named) + " more";
    return list;
}

}  // namespace

std::uint32_t PrintMaterialWarnings(std::ostream& errors, const std::string& fileName,
                                    const std::vector<MaterialNote>& notes, bool optionalFile) {
    std::uint32_t given = 0;
    for (const MaterialNote& note : notes) {
        // Only the exact detail "not found" is passed over, and before counting. An optional file
        // skipped for another reason still gets its warning.
        if (optionalFile && note.problem == MaterialProblem::FileSkipped && note.detail == "not found") continue;
        // The count goes up whether or not the line is printed, so the closing line and the
        // returned number cover the hidden ones too: 8 problems print 5 lines, then "3 more", and
        // return 8.
        if (given++ < kMaterialWarningsShown)
            PrintLine(errors, FileLine(fileName, note.line, "warning") + MaterialWarningText(note));
    }
    if (given > kMaterialWarningsShown)
        PrintLine(errors, FileLine(fileName, 0, "warning") +
                              Counted(given - static_cast<std::uint32_t>(kMaterialWarningsShown), "more problem",
                                      "more problems") +
                              " in this file, not shown (pelmory --report lists them all)");
    return given;
}

bool PrintLossWarning(std::ostream& errors, const std::string& mapFile, const ReadNotes& notes,
                      std::uint32_t facesWrittenZero, const std::vector<std::string>& folders) {
    // Each kind of loss adds one phrase here, and they are joined at the end, so a map gets a
    // single line however many kinds apply.
    std::vector<std::string> losses;
    if (notes.keyCut.count > 0)
        losses.push_back(Counted(notes.keyCut.count, "key", "keys") + " cut to 16 characters: " +
                         CutTexts(notes.keyCut, notes.cutKeys));
    if (notes.valueCut.count > 0)
        losses.push_back(Counted(notes.valueCut.count, "value", "values") + " cut to 48 characters, of " +
                         CutTexts(notes.valueCut, notes.cutValues));
    if (notes.rounded.count > 0)
        losses.push_back(Counted(notes.rounded.count, "face point or offset", "face points or offsets") +
                         " rounded to whole numbers");
    if (notes.outOfRange.count > 0)
        losses.push_back(Counted(notes.outOfRange.count, "number", "numbers") +
                         " out of range, stored as the overflow value");
    if (notes.textureCut.count > 0)
        losses.push_back(Counted(notes.textureCut.count, "texture", "textures") + " cut to 80 characters");
    if (notes.noNumber.count > 0)
        losses.push_back(Counted(notes.noNumber.count, "number word", "number words") +
                         " that held no number, read as 0");
    if (notes.itemSplit.count > 0)
        losses.push_back(Counted(notes.itemSplit.count, "item", "items") + " split at 4096 characters");
    // The final line speaks of the whole map and carries no line number, so the brace's own line
    // is named inside the phrase.
    if (notes.braceWithText.count > 0)
        losses.push_back("file line " + FileLineText(notes.braceWithTextLine) + ": " + BraceWithTextText(notes) +
                         ", so it is read as data");
    if (facesWrittenZero > 0)
        losses.push_back(Counted(facesWrittenZero, "face", "faces") +
                         " without numbers written as 0 0 0, with no texture file in " + FolderList(folders) +
                         (facesWrittenZero == 1 ? ", loses the flags its texture gives it"
                                                : ", lose the flags their texture gives them") +
                         " when compiled (--textures=FOLDER names the game folder)");
    if (losses.empty()) return false;
    std::string line = FileLine(mapFile, 0, "warning") + "the fixed layout loses data of this map: ";
    // Every phrase ends in "; ", the last one too, which lets the closing hint follow without a
    // special case.
    for (const std::string& loss : losses) line += loss + "; ";
    line += "--preserve keeps it";
    PrintLine(errors, line);
    return true;
}

void PrintReadStopWarning(std::ostream& errors, const std::string& mapFile, ReadResult result,
                          const ReadNotes& notes) {
    // Any result but CapacityReached is worded as a structure error, so this is meant for a read
    // that stopped, not one that succeeded.
    const std::string why = result == ReadResult::CapacityReached ? "the map holds more than the tool can store"
                                                                   : "an error in the map's structure";
    PrintLine(errors, FileLine(mapFile, notes.stopLine, "error") + "reading stopped here (" + why +
                          "), so the map is not written");
    // A second line of its own, as the brace has its own place in the file, apart from where
    // reading stopped.
    if (notes.braceWithText.count > 0)
        PrintLine(errors, FileLine(mapFile, notes.braceWithTextLine, "warning") + BraceWithTextText(notes));
}

void PrintSkippedMapWarning(std::ostream& errors, const std::string& mapFile, std::string_view reason) {
    PrintLine(errors, FileLine(mapFile, 0, "warning") + "map skipped, " + std::string(reason));
}

void PrintWouldChangeError(std::ostream& errors, const std::string& mapFile, std::uint64_t firstChangedLine) {
    PrintLine(errors, FileLine(mapFile, firstChangedLine, "error") +
                          "processing would change the map from this line on");
}

void PrintCheckResult(std::ostream& errors, const CheckTally& tally) {
    if (!tally.Failed()) {
        PrintLine(errors, "pelmory: check passed: " +
                              std::string(tally.maps == 1 ? "the map is" : "every map is") +
                              " as processing would write it, and nothing was warned about");
        return;
    }
    std::string line = "pelmory: check failed:";
    const char* separator = " ";
    // Skips zero counts and switches the separator after the first part: 1 changed map of 3 and 2
    // warnings give "check failed: 1 map of 3 would change, 2 warnings".
    const auto add = [&](std::uint32_t count, const std::string& text) {
        if (count == 0) return;
        line += separator + text;
        separator = ", ";
    };
    add(tally.changed, Counted(tally.changed, "map", "maps") + " of " + UnsignedText(tally.maps) + " would change");
    add(tally.notRead, Counted(tally.notRead, "map", "maps") + " not read");
    add(tally.notWritten, Counted(tally.notWritten, "map", "maps") + " would not be written");
    add(tally.warnings, Counted(tally.warnings, "warning", "warnings"));
    PrintLine(errors, line);
}

// Target, what and whatMany are held by reference or view, not copied, so they must outlive this
// object. No put area is set up, so everything written to the stream arrives through overflow or
// xsputn and gathers in pending_.
WarningCeiling::WarningCeiling(std::ostream& target, std::size_t shown, std::string_view what,
                               std::string_view whatMany)
    : target_(target), shown_(shown), what_(what), whatMany_(whatMany) {}

// An eof argument carries no character, so nothing is added; not_eof then turns it into a value
// that does not signal failure to the stream.
WarningCeiling::int_type WarningCeiling::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
}

std::streamsize WarningCeiling::xsputn(const char* text, std::streamsize count) {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
}

// Reached when the stream is flushed, which marks the end of one file's warnings. A flush halfway
// through a file, as std::endl makes, would count that file twice.
int WarningCeiling::sync() {
    Release();
    return 0;
}

void WarningCeiling::Release() {
    // A file that gave no warnings takes up none of the places, even though its flush comes here.
    if (pending_.empty()) return;
    // With shown_ at 20 and 23 files that had warnings, 20 pieces are written and hidden_ ends at
    // 3.
    if (passed_ < shown_) {
        ++passed_;
        target_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        target_.flush();
    } else {
        ++hidden_;
    }
    pending_.clear();
}

void WarningCeiling::Finish() {
    // The unflushed rest must be released first, as it may itself be one more hidden piece that
    // the sum has to include.
    Release();
    if (hidden_ == 0) return;
    // Written straight to the target, since through the stream it would be held back like any
    // other piece. hidden_ is not reset, so Finish belongs once, after the last warnings.
    PrintLine(target_, "pelmory: the warnings of " + UnsignedText(hidden_) + " more " +
                           std::string(hidden_ == 1 ? what_ : whatMany_) + " are not shown");
}

}  // namespace pelmory
