// The wording every finding and the report share, and the findings of material files.
#include "driver/findings.h"

#include <utility>

#include "flags/flags.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The limit counts the dots but not the quote marks: 60 characters stay whole, while 61 become the
// first 57 and three dots.
constexpr std::size_t kLongestQuote = 60;

// Quoted (findings.h), appended to out.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    if (text.size() > kLongestQuote) {
        out.append(text.substr(0, kLongestQuote - 3));
        out += "...";
    } else {
        out.append(text);
    }
    out += '"';
}

// What an operation stored with code and operand does, as a user would say it, appended to text.
// A file can hold many thousands of such operations, so the text is built in place.
void AppendOperationText(std::string& text, std::uint8_t code, std::uint32_t operand) {
    const std::string_view target = (code & kTargetContents) ? "the contents" : "the surface flags";
    // kModeSet serves as the mask for the mode here. A masked value that is neither kModeOr nor
    // kModeAndNot is worded as a set.
    switch (code & kModeSet) {
        case kModeOr:
            // With operand 0 this mode leaves the target as it was, and the text says so. A set to
            // 0 gets no such remark, since it can clear bits.
            if (operand == 0) {
                text.append("or 0 into ").append(target).append(", which changes nothing");
            } else {
                text.append("or ").append(UnsignedText(operand)).append(" into ").append(target);
            }
            return;
        case kModeAndNot:
            if (operand == 0) {
                text.append("clear no bits of ").append(target).append(", which changes nothing");
            } else {
                text.append("clear the bits ").append(UnsignedText(operand)).append(" of ").append(target);
            }
            return;
        default:
            text.append("set ").append(target).append(" to ").append(UnsignedText(operand));
    }
}

std::string OperationText(std::uint8_t code, std::uint32_t operand) {
    std::string text;
    AppendOperationText(text, code, operand);
    return text;
}

// A switch written in another letter case (":CONT", ":Surf") is no switch: switches are
// compared as written, so the word is an operation without a number.
bool IsSwitchInOtherCase(std::string_view word) {
    // Both switches have five characters, so any other length is refused before the word is
    // copied.
    if (word.size() != 5) return false;
    std::string upper(word);
    AsciiUpper(upper);
    // The last two tests leave out the real switches, which also match once in upper case: ":Cont"
    // passes, ":cont" does not.
    return (upper == ":CONT" || upper == ":SURF") && word != ":cont" && word != ":surf";
}

std::string NoNumberText(const MaterialNote& note) {
    std::string text;
    // The quote is bounded, so this room holds nearly all of the text and spares regrowth; a
    // longer text still grows the string.
    text.reserve(160);
    text.append("operation ");
    AppendQuoted(text, note.detail);
    text.append(" holds no number: it is read as \"");
    // A word without a number acts with operand 0, so the text depends on the mode in the code:
    // "or 0 into the contents, which changes nothing", but "set the contents to 0".
    AppendOperationText(text, note.code, 0);
    text += '"';
    return text;
}

}  // namespace

std::string_view SeverityText(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can still
    // warn about an enumerator the switch lacks.
    return "note";
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

// Only a count of 1 takes the singular, so 0 gives "0 keys". The word is chosen from the full
// count, although the number shown is capped by FileLineText.
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = FileLineText(count);
    text += ' ';
    text.append(count == 1 ? one : many);
    return text;
}

// UnsignedText is given 32 bits. A plain cast would wrap 4294967296 to 0, so larger numbers are
// shown as 4294967295 instead.
std::string FileLineText(std::uint64_t line) {
    // Counts and line numbers beyond 32 bits would need a file of gigabytes of line ends.
    return UnsignedText(line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(line));
}

// Folders keep their given order, and no folders give an empty text. Each goes through Quoted, so
// a long path is shortened.
std::string FolderList(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) {
        if (!list.empty()) list += ", ";
        list += Quoted(folder);
    }
    return list;
}

std::string BraceWithTextText(const ReadNotes& notes) {
    std::string text = Quoted(notes.firstBraceWithText) + " is one item, not a brace: a brace must stand alone on its line";
    // The total includes the item already quoted, so it is added from the second one on.
    if (notes.braceWithText.count > 1) text += " (" + Counted(notes.braceWithText.count, "such item", "such items") + " in all)";
    return text;
}

namespace {

// The cut texts of one kind, the first named ones named, with how often each was cut; the rest
// counted.
std::string CutTexts(const NoteTally& tally, const std::vector<CutText>& texts, std::size_t named) {
    std::string list;
    std::uint32_t listed = 0;
    for (std::size_t i = 0; i < texts.size() && i < named; ++i) {
        if (i > 0) list += ", ";
        list += Quoted(texts[i].text);
        if (texts[i].count > 1) list += " (" + UnsignedText(texts[i].count) + " times)";
        // Occurrences are summed, not texts, because tally.count is in occurrences too. With a
        // tally of 7, "a" cut 3 times and "b" once, listed is 4 and the list ends with "and 3
        // more".
        listed += texts[i].count;
    }
    // The comparison also keeps the unsigned subtraction from wrapping. When nothing was named,
    // the "and" is left out and the text is just "7 more".
    if (tally.count > listed) list += (list.empty() ? "" : " and ") + UnsignedText(tally.count - listed) + " more";
    return list;
}

}  // namespace

// Each loss points to its tally inside notes, so notes must outlive the returned list and stay in
// place. The calls below fix the order of the losses.
std::vector<ReadLoss> ReadLosses(const ReadNotes& notes, std::size_t named) {
    std::vector<ReadLoss> losses;
    // The text is an argument and so is built even for a tally of 0; the test here only decides
    // whether it is kept.
    const auto loss = [&](const NoteTally& tally, std::string_view fact, std::string text) {
        if (tally.count > 0) losses.push_back({&tally, fact, std::move(text)});
    };
    loss(notes.keyCut, "keysCut",
         Counted(notes.keyCut.count, "key", "keys") + " cut to 16 characters: " +
             CutTexts(notes.keyCut, notes.cutKeys, named));
    loss(notes.valueCut, "valuesCut",
         Counted(notes.valueCut.count, "value", "values") + " cut to 48 characters, of " +
             CutTexts(notes.valueCut, notes.cutValues, named));
    loss(notes.rounded, "rounded",
         Counted(notes.rounded.count, "face point or offset", "face points or offsets") + " rounded to whole numbers");
    loss(notes.outOfRange, "outOfRange",
         Counted(notes.outOfRange.count, "number", "numbers") + " out of range, stored as the overflow value");
    loss(notes.textureCut, "texturesCut", Counted(notes.textureCut.count, "texture", "textures") + " cut to 80 characters");
    loss(notes.noNumber, "noNumber",
         Counted(notes.noNumber.count, "number word", "number words") + " that held no number, read as 0");
    loss(notes.itemSplit, "itemsSplit", Counted(notes.itemSplit.count, "item", "items") + " split at 4096 characters");
    return losses;
}

// Each enumerator needs a case of its own here, because AllRuleIds takes the fallback id as the
// end of the enumeration.
std::string_view MaterialRule(MaterialProblem problem) {
    switch (problem) {
        case MaterialProblem::FileSkipped:
            return "material-file-not-read";
        case MaterialProblem::NameWithoutGroup:
            return "material-name-without-group";
        case MaterialProblem::NoNumber:
            return "material-no-number";
        case MaterialProblem::OperationsDropped:
            return "material-operations-dropped";
        case MaterialProblem::PrefixCut:
            return "material-prefix-cut";
        case MaterialProblem::NameCut:
            return "material-name-cut";
        case MaterialProblem::DefinitionCut:
            return "material-definition-cut";
        case MaterialProblem::UpperCase:
            return "material-upper-case";
        case MaterialProblem::PrefixWithoutSlash:
            return "material-prefix-without-slash";
        case MaterialProblem::ExpansionBound:
            return "material-expansion-bound";
        case MaterialProblem::TextAfterNumber:
            return "material-text-after-number";
        case MaterialProblem::DirectiveAsNames:
            return "material-directive-as-names";
        case MaterialProblem::FlagNameOfOtherTarget:
            return "material-flag-name-of-other-target";
        case MaterialProblem::NearFlagName:
            return "material-near-flag-name";
        case MaterialProblem::JoinedFlagNames:
            return "material-joined-flag-names";
        case MaterialProblem::ByteOrderMark:
            return "material-byte-order-mark";
        case MaterialProblem::TextAfterCtrlZ:
            return "material-text-after-ctrl-z";
    }
    // This id marks a number that belongs to no problem, so no real problem may use it.
    return "material-problem";
}

std::vector<std::string_view> AllRuleIds() {
    // Ids from the rule namespace are listed by hand; those of material problems are added by the
    // loop below, so a new problem needs a case in MaterialRule and no entry here.
    std::vector<std::string_view> ids = {
        rule::kArgumentIgnored, rule::kArgumentCapped, rule::kArgumentNotUnderstood, rule::kJobsVariable,
        rule::kNoMap, rule::kMaterialsNone, rule::kTexturesFolderMissing, rule::kTexturesFolderIsTextures,
        rule::kTextureFilesNone, rule::kMapNotFound, rule::kMapNotRead, rule::kMapReadStopped,
        rule::kMapBraceWithText, rule::kMapCtrlZ, rule::kMapByteOrderMark, rule::kMapNotWritten,
        rule::kMapFolderNotFlushed, rule::kMapFixedLayoutLoss, rule::kMapFacesWithoutTextureFile,
        rule::kMapMixedContents, rule::kMapTemporaryFiles, rule::kMapWouldChange, rule::kRuleMatchesNothing,
        rule::kDryRun, rule::kCheckPassed, rule::kCheckFailed};
    // The problems of material files are numbered from 0 without a gap.
    for (int problem = 0;; ++problem) {
        const std::string_view id = MaterialRule(static_cast<MaterialProblem>(problem));
        // The first number without a case ends the walk. A gap in the numbering, or an enumerator
        // MaterialRule lacks, would silently drop all ids after it.
        if (id == "material-problem") break;
        ids.push_back(id);
    }
    return ids;
}

// The fields of a note change meaning with its problem: count is a number of dropped operations, a
// length in characters, an operand, a flag value or a number of bytes. A case must therefore read
// them as the maker of the note filled them.
std::string MaterialProblemText(const MaterialNote& note) {
    switch (note.problem) {
        case MaterialProblem::FileSkipped:
            // Here detail is a reason, such as "not found", and not text from the file, so it is
            // not quoted.
            return "material file not read: " + note.detail;
        case MaterialProblem::NameWithoutGroup:
            return "name " + Quoted(note.detail) + " joins no group and is dropped";
        case MaterialProblem::NoNumber:
            // Tested first, because the general text would only say that the word holds no number,
            // without showing that its letter case is the cause.
            if (IsSwitchInOtherCase(note.detail)) {
                std::string lower(note.detail);
                AsciiLower(lower);
                return Quoted(note.detail) + " is not the switch \"" + lower +
                       "\" (switches are lower case): it is read as an operation that holds no number, \"" +
                       OperationText(note.code, 0) + "\"";
            }
            return NoNumberText(note);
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
            // The empty prefix must be handled before the search below: find_first_not_of returns
            // npos for an empty text too, which would pass it off as one made of "*" alone.
            if (note.detail.empty()) return "group line without a prefix changes nothing";
            // A pattern of "*" alone matches the empty directory part of a texture without one.
            if (note.detail.find_first_not_of('*') == std::string::npos)
                return "prefix " + Quoted(note.detail) + " does not end in \"/\" and matches only textures without a directory";
            return "prefix " + Quoted(note.detail) + " does not end in \"/\" and never matches a texture";
        case MaterialProblem::ExpansionBound:
        {
            std::string text = "definitions in ";
            AppendQuoted(text, note.detail);
            return text.append(" stopped expanding at the bound");
        }
        case MaterialProblem::TextAfterNumber:
            // count carries the number that was read, which becomes the operand: with a code that
            // ors into the contents and a count of 8 the text ends with "or 8 into the contents".
            return "operation " + Quoted(note.detail) + " has text after its number, which is ignored: it is read as \"" +
                   OperationText(note.code, note.count) + "\"";
        case MaterialProblem::DirectiveAsNames:
            return Quoted(note.detail) + " looks like a directive but is read as texture names of the " +
                   "group above (directives are upper case at the very start of a line)";
        case MaterialProblem::FlagNameOfOtherTarget:
            // The code holds the target the word was applied to, and the name belongs to the other
            // one. A contents operation is therefore told to go after :surf, and the reverse.
            return NoNumberText(note) + " (" + note.hint +
                   ((note.code & kTargetContents) ? " is a surface flag name: write it after :surf)"
                                                  : " is a contents name: write it after :cont)");
        case MaterialProblem::NearFlagName:
            return NoNumberText(note) + " (did you mean " + note.hint + "?)";
        case MaterialProblem::JoinedFlagNames:  // the hint starts with the word's own sign, if any
            // Two ways to write it are offered: the hint itself, and one number for all its flags.
            // The substr copies the leading "|" or "~" to that number, so the mode stays the same;
            // a hint without a sign gives an empty prefix.
            return NoNumberText(note) + " (one word is one operation, and \"|\" does not join names: write " +
                   note.hint + ", or " + note.hint.substr(0, note.hint.find_first_not_of("|~")) +
                   FlagHexText(note.count) + ")";
        case MaterialProblem::ByteOrderMark: {
            const std::string joins = "join the group before this file (or are dropped when there is none)";
            std::string text = "the file starts with a byte-order mark (the bytes EF BB BF), which is read as text";
            if (note.detail == "#DEFAULT")
                text += ", so line 1 is a names line, not a group line: its group is not made, and its words and "
                        "the names below it, up to the next group line, " + joins;
            else if (note.detail == "#DEFINE")
                text += ", so line 1 is a names line, not a definition: nothing is defined, and its words " + joins;
            else if (note.detail == ";")
                text += ", so line 1 is a names line, not a comment: its words " + joins;
            else
                text += ": the first name of line 1 begins with those bytes and matches no texture";
            return text + "; save the file as UTF-8 without a byte-order mark";
        }
        case MaterialProblem::TextAfterCtrlZ:
            return "a Ctrl-Z (byte 26) on this line ends the file: the " +
                   (note.count == 0xFFFFFFFFu ? std::string("4294967295 or more") : UnsignedText(note.count)) +
                   " bytes after it are not read";
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return {};
}

// The note is taken by value so that its texts can be moved out; a caller that is done with its
// note can move it in and avoid a copy.
std::optional<Finding> MaterialFinding(const std::string& fileName, MaterialNote note, bool optionalFile) {
    // Only absence is forgiven for an optional file. One skipped for another reason still gives a
    // finding. The reason is compared as text, so its wording must stay exactly "not found".
    if (optionalFile && note.problem == MaterialProblem::FileSkipped && note.detail == "not found") return {};
    // The message is built from detail and hint, so this must come before they are moved away
    // below.
    Finding finding{fileName, note.line, Severity::Warning, MaterialRule(note.problem), MaterialProblemText(note)};
    // A file can give a finding for every line, each with a text of thousands of bytes: the
    // note's texts are moved into the facts, not copied.
    finding.facts.reserve(!note.detail.empty() + (note.count != 0) + !note.hint.empty());
    if (!note.detail.empty()) finding.facts.push_back({"text", std::move(note.detail)});
    // A count of 0 is taken as no count, so the fact is absent and not written as 0.
    if (note.count != 0) finding.facts.push_back({"count", std::uint64_t{note.count}});
    if (!note.hint.empty()) finding.facts.push_back({"hint", std::move(note.hint)});
    return finding;
}

}  // namespace pelmory
