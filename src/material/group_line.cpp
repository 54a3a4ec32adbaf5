// A "#DEFAULT" line: the prefix, the ":surf" / ":cont" switches and the operation words, whose
// operands are flag names of the flags they act on (letter case ignored, a prefix allowed) or
// numbers.
#include "flags/flags.h"
#include "material/line_words.h"
#include "material/group_line.h"
#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

struct Operation {
    std::uint8_t mode = kModeSet;
    std::uint32_t operand = 0;
};

// "0x" (lower-case x only) starts a hexadecimal operand, read as the radix form "&h"; anything
// else goes to the number reader as it stands. The low 32 bits of the rounded number are
// kept, so -1 and 4294967295 both give all bits set and 4294967296 gives 0. used is set to the
// characters of text the number took ("&h" stands for "0x", so the count is the same).
std::uint32_t ReadOperand(std::string_view text, bool& holdsNumber, std::size_t& used) {
    double number = 0;
    if (text.starts_with("0x")) {
        std::string radixForm = "&h";
        radixForm += text.substr(2);
        number = ParseNumber(radixForm, holdsNumber, used);
    } else {
        number = ParseNumber(text, holdsNumber, used);
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(RoundToInt64(number)));
}

FlagTarget TargetOf(std::uint8_t code) {
    return (code & kTargetContents) ? FlagTarget::Contents : FlagTarget::Surface;
}

// Every flag name begins with a letter, and so does each of its prefixes; the number reader's
// words that begin with one ("inf", "nan") are no names.
bool StartsWithLetter(std::string_view text) {
    return !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The flag name of the target that text is (letter case ignored, its prefix allowed), or none.
const FlagName* OperandName(std::string_view text, std::uint8_t target) {
    if (!StartsWithLetter(text)) return nullptr;
    return FindFlagName(text, TargetOf(target), true);
}

// "|SKY|NODRAW" is one word and so one operation: its text holds no number and is no name.
// When every part between the "|"s is a name of the target, the hint writes them as separate
// operations (the first with the word's own sign, the others ORed, or cleared after "~") and
// bits is set to their value.
bool JoinedNamesHint(std::string_view text, std::uint8_t code, std::string& hint, std::uint32_t& bits) {
    if (text.find('|') == std::string_view::npos) return false;
    const std::uint8_t mode = code & kModeSet;
    const std::string_view sign = mode == kModeOr ? "|" : mode == kModeAndNot ? "~" : "";
    const std::string_view nextSign = mode == kModeAndNot ? "~" : "|";
    hint.clear();
    bits = 0;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        const std::string_view part = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        const FlagName* name = OperandName(part, code & kTargetContents);
        if (!name) return false;
        if (!hint.empty()) hint += ' ';
        hint += hint.empty() ? sign : nextSign;
        hint += part;
        bits |= name->value;
        if (bar == std::string_view::npos) return true;
        start = bar + 1;
    }
}

// A word that holds no number reads as 0. Where what it meant can be told (a name of the other
// target, names joined by "|", a slip away from a name) the note says so.
void NoteWordWithoutNumber(std::string_view written, std::string_view text, std::uint8_t code,
                           const MaterialNotes& notes) {
    if (!notes.list) return;
    if (StartsWithLetter(text)) {
        const FlagTarget target = TargetOf(code);
        const FlagTarget other = target == FlagTarget::Surface ? FlagTarget::Contents : FlagTarget::Surface;
        if (FindFlagName(text, other, true)) {
            notes.Add(MaterialProblem::FlagNameOfOtherTarget, written, 0, code, text);
            return;
        }
        std::string hint;
        std::uint32_t bits = 0;
        if (JoinedNamesHint(text, code, hint, bits)) {
            notes.Add(MaterialProblem::JoinedFlagNames, written, bits, code, hint);
            return;
        }
        const std::string_view nearest = NearestFlagName(text, target);
        if (!nearest.empty()) {
            hint.assign(written.substr(0, written.size() - text.size()));  // the mode sign
            hint += nearest;
            notes.Add(MaterialProblem::NearFlagName, written, 0, code, hint);
            return;
        }
    }
    notes.Add(MaterialProblem::NoNumber, written, 0, code);
}

// "|" selects OR and "~" AND-NOT, and is removed; any other first character means SET and
// stays part of the operand. The operand is a flag name of the line's target when the text is
// one, else a number, so a word that is neither stores its mode with 0. A note carries the
// code the operation is stored with (target is that of the line at this word).
Operation ReadOperationWord(std::string_view word, std::uint8_t target, const MaterialNotes& notes) {
    const std::string_view written = word;
    Operation operation;
    if (word.starts_with('|')) {
        operation.mode = kModeOr;
        word.remove_prefix(1);
    } else if (word.starts_with('~')) {
        operation.mode = kModeAndNot;
        word.remove_prefix(1);
    }
    if (const FlagName* name = OperandName(word, target)) {
        operation.operand = name->value;
        return operation;
    }
    bool holdsNumber = false;
    std::size_t used = 0;
    operation.operand = ReadOperand(word, holdsNumber, used);
    if (!holdsNumber) {
        NoteWordWithoutNumber(written, word, static_cast<std::uint8_t>(target | operation.mode), notes);
    } else if (used < word.size()) {
        notes.Add(MaterialProblem::TextAfterNumber, written, operation.operand,
                  static_cast<std::uint8_t>(target | operation.mode));
    }
    return operation;
}

void StoreOperation(MaterialGroup& group, std::uint8_t code, std::uint32_t operand) {
    std::uint8_t* bytes = group.operations + group.operationCount * kOperationBytes;
    bytes[0] = code;
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(operand >> (8 * i));
    ++group.operationCount;
}

bool HasUpperCase(std::string_view text) {
    for (const char c : text)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

void NotePrefix(std::string_view prefix, const MaterialNotes& notes) {
    if (!notes.list) return;  // nothing to note into: skip the checks, a cost on every group
    if (prefix.size() > sizeof(MaterialGroup::prefix)) notes.Add(MaterialProblem::PrefixCut, prefix);
    if (HasUpperCase(prefix)) notes.Add(MaterialProblem::UpperCase, prefix);
    if (!prefix.ends_with('/')) notes.Add(MaterialProblem::PrefixWithoutSlash, prefix);
}

}  // namespace

void NoteMaterialName(std::string_view name, const MaterialNotes& notes) {
    if (!notes.list) return;  // nothing to note into: skip the checks, a cost on every name
    if (name.size() > sizeof(MaterialName::name)) notes.Add(MaterialProblem::NameCut, name);
    if (HasUpperCase(name)) notes.Add(MaterialProblem::UpperCase, name);
}

MaterialGroup ReadGroupLine(std::string_view text, const MaterialNotes& notes) {
    MaterialGroup group;
    bool first = true;
    std::uint8_t target = 0;  // every line starts on the surface flags
    std::uint32_t dropped = 0;
    // Where the words after the last operation kept begin, once the operations are full: they
    // are only counted for the note, and without notes not even that.
    std::size_t restAt = std::string_view::npos;
    const bool zero = notes.list && text.find('\0') != std::string_view::npos;
    material_detail::ForEachWord(text, [&](std::string_view word) {
        if (first) {
            first = false;
            StoreText(group.prefix, word);
            NotePrefix(word, notes);
        } else if (word == ":surf") {
            target = 0;
        } else if (word == ":cont") {
            target = kTargetContents;
        } else if (group.operationCount < kMaxOperations) {
            const Operation operation = ReadOperationWord(word, target, notes);
            StoreOperation(group, static_cast<std::uint8_t>(target | operation.mode), operation.operand);
            if (group.operationCount == kMaxOperations && !notes.list) return false;
            if (group.operationCount == kMaxOperations && !zero) {
                restAt = static_cast<std::size_t>(word.data() + word.size() - text.data());
                return false;
            }
        } else {
            ++dropped;
        }
        return true;
    });
    // The words after the twentieth operation are only counted, and the switches among them count
    // for nothing. A line that definitions stopped at their bound holds up to 16 KB of them, so
    // they are counted by their bytes rather than walked word by word (bench/run's rows of
    // definitions, "names that share heads, 784 KB" most).
    // GroupLine.CountsTheWordsBeyondTheTwentiethAsAWalkWould holds the count to the walk.
    if (restAt != std::string_view::npos) {
        const std::string_view rest = text.substr(restAt);
        dropped = static_cast<std::uint32_t>(material_detail::WordStarts(rest) - material_detail::SwitchWords(rest));
    }
    if (first) NotePrefix({}, notes);  // a line without words has an empty prefix
    if (dropped > 0) notes.Add(MaterialProblem::OperationsDropped, {}, dropped);
    return group;
}

}  // namespace pelmory
