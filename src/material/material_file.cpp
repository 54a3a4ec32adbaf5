// Reading a material definition file: its bytes, its lines and the five kinds of line.
#include <algorithm>
#include <cstring>
#include <memory>

#include "material/group_line.h"
#include "material/line_words.h"
#include "material/material.h"
#include "material/material_index.h"
#include "platform/files.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The directives that begin a definition line and a group line.
constexpr std::string_view kDefineLine = "#DEFINE";
constexpr std::string_view kGroupLine = "#DEFAULT";

// The whole file, or false with the reason when it cannot be opened or a read fails part-way: a
// file that is only partly read adds nothing rather than a truncated set of groups.
bool ReadWholeFile(const std::string& fileName, FileBuffer& bytes, std::string& failure) {
    const ReadableFile file(fileName);
    if (!file.IsOpen()) {
        failure = file.Failure();
        return false;
    }
    const SystemError error = file.ReadWhole(bytes);
    if (error != 0) failure = SystemErrorText(error);
    return error == 0;
}

// A byte 26 (at ctrlZ, if any) ends the file; a CR that is then the very last byte is dropped.
// Any other lone CR stays an ordinary character of its line.
std::string_view ReadableText(std::string_view bytes, std::size_t ctrlZ) {
    if (ctrlZ != std::string_view::npos) bytes = bytes.substr(0, ctrlZ);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return bytes;
}

// Text after the Ctrl-Z that ends the file is lost without a trace, so it is noted at the
// Ctrl-Z's line with the number of bytes after it. Blanks, tabs, line ends and more Ctrl-Z bytes
// (old editors fill the last block of a file with them) are no text.
void NoteTextAfterCtrlZ(std::string_view bytes, std::size_t ctrlZ, const MaterialNotes& notes) {
    if (!notes.list) return;
    const std::string_view after = bytes.substr(ctrlZ + 1);
    if (after.find_first_not_of(" \t\r\n\x1a") == std::string_view::npos) return;
    MaterialNotes atCtrlZ = notes;
    atCtrlZ.line = 1 + static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.begin() + ctrlZ, '\n'));
    constexpr std::size_t kMostCounted = 0xFFFFFFFFu;
    atCtrlZ.Add(MaterialProblem::TextAfterCtrlZ, {}, static_cast<std::uint32_t>(std::min(after.size(), kMostCounted)));
}

// The bytes EF BB BF that some editors put before a file's text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark is read as the first characters of line 1, which is then a names line
// whatever follows it; the note names what the line would have been without it. Returns whether
// the line was meant as another kind of line, whose words are then not noted one by one.
bool NoteByteOrderMark(std::string_view text, const MaterialNotes& notes) {
    if (!notes.list || !text.starts_with(kByteOrderMark)) return false;
    const std::string_view line = text.substr(kByteOrderMark.size());  // and the lines after it
    std::string_view meant;
    if (line.starts_with(kDefineLine)) {
        meant = kDefineLine;
    } else if (line.starts_with(kGroupLine)) {
        meant = kGroupLine;
    } else if (line.starts_with(';')) {
        meant = ";";
    }
    MaterialNotes atStart = notes;
    atStart.line = 1;
    atStart.Add(MaterialProblem::ByteOrderMark, meant);
    return !meant.empty();
}

// The text after a directive, trimmed and with the file's definitions so far substituted: held
// in text, or, before the file has any definition, the trimmed part of rest itself.
std::string_view ExpandedDirective(std::string_view rest, DefineTable& defines, const MaterialNotes& notes,
                                   std::string& text) {
    const std::string_view written = Trim(rest);
    if (!HoldsDefines(defines)) return written;
    text = written;
    if (ExpandDefines(text, defines)) notes.Add(MaterialProblem::ExpansionBound, written);
    return text;
}

// A note keeps the start of a cut definition text, not all of it: a bounded expansion leaves up
// to 16 KB a line, and a file of such lines would hold them all in its notes.
constexpr std::size_t kCutTextKept = 256;

void NoteDefinitionPart(std::string_view part, std::size_t width, const MaterialNotes& notes) {
    if (part.size() > width)
        notes.Add(MaterialProblem::DefinitionCut, part.substr(0, std::max(width, kCutTextKept)),
                  static_cast<std::uint32_t>(width));
}

// "#DEFINE NAME WORDS...": the name is the first word, and the value the words after it,
// joined by one blank. Gives the number of words of text; without a name to fill, every word
// goes to the value.
std::size_t SplitDefinition(std::string_view text, std::string* name, std::string& value) {
    std::size_t words = 0;
    material_detail::ForEachWord(text, [&](std::string_view word) {
        ++words;
        if (name && words == 1) {
            *name = word;
            return;
        }
        if (!value.empty()) value += ' ';
        value += word;
    });
    return words;
}

void ReadDefineLine(std::string_view rest, DefineTable& defines, const MaterialNotes& notes) {
    std::string expanded;
    const std::string_view text = ExpandedDirective(rest, defines, notes, expanded);
    // Only the first characters of the name and the value are stored or noted, and an expansion
    // stopped by its bound leaves up to 16 KB. The name is found whole, as one word can be all of
    // it; the words after it are read from a start of the text that is long enough for the
    // value's characters. The words of a start are those of the whole text, but for a last one
    // cut short, so the value they give begins as the whole one does. A text with a zero byte is
    // split as a whole, as zero bytes change where words end.
    std::string name;
    std::string value;
    std::size_t words = 0;
    std::string_view first[1];
    if (text.find('\0') != std::string_view::npos) {
        words = SplitDefinition(text, &name, value);
    } else if (FirstWords(text, first, 1) == 1) {
        name = first[0];
        const std::string_view after =
            text.substr(static_cast<std::size_t>(first[0].data() + first[0].size() - text.data()));
        for (std::size_t length = 2 * kCutTextKept;; length *= 2) {
            value.clear();
            words = 1 + SplitDefinition(after.substr(0, length), nullptr, value);
            if (length >= after.size() || value.size() > kCutTextKept) break;
        }
    }
    if (words == 0) return;
    DefineEntry entry;
    StoreText(entry.name, name);
    NoteDefinitionPart(name, sizeof(entry.name), notes);
    StoreText(entry.value, value);
    NoteDefinitionPart(value, sizeof(entry.value), notes);
    AddDefine(defines, entry);
}

// Makes room for that many more name records, and in the index's slots for moreKeys more keys.
// Room made for records grows the tables at least twofold, so that making room again and again
// moves what they hold only as often as growing name by name would.
void ReserveRecords(MaterialSet& materials, std::size_t moreRecords, std::size_t moreKeys) {
    std::vector<MaterialName>& names = materials.names;
    if (names.size() + moreRecords > names.capacity()) {
        names.reserve(std::max(names.size() + moreRecords, 2 * names.capacity()));
    }
    material_detail::IndexOf(materials).Reserve(moreKeys, moreRecords, names);
}

// A large file is nearly all names lines, a name and its separator every nine bytes or so. Room
// for a name every eight bytes is made once, so that neither the names table nor the index grows
// (and moves what it holds) while such a file is read. The room is bounded: a huge file of
// comments or definitions must not make the index allocate for millions of names it never gets,
// and beyond the bound the tables simply grow as names come.
constexpr std::size_t kBytesPerName = 8;
constexpr std::size_t kMostReservedNames = std::size_t{1} << 16;

void ReserveForNames(std::size_t bytes, MaterialSet& materials) {
    const std::size_t expected = std::min(bytes / kBytesPerName, kMostReservedNames);
    ReserveRecords(materials, expected, expected);
}


// Every line that begins with "#DEFAULT" adds one group, so the groups a file adds are counted
// before it is read and room is made for exactly them: grown group by group, the table of a
// file of many short groups would be moved again and again, touching twice the memory it ends
// with (a page fault for every 4 KiB touched anew).
void ReserveForGroups(std::string_view text, MaterialSet& materials) {
    std::size_t lines = 0;
    for (std::size_t at = text.find(kGroupLine); at != std::string_view::npos; at = text.find(kGroupLine, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') ++lines;
    }
    std::vector<MaterialGroup>& groups = materials.groups;
    if (groups.size() + lines > groups.capacity()) groups.reserve(groups.size() + lines);
}

// A long names line is counted first and room set aside for a record for every word at once,
// so that a line of distinct names fills the tables without their moving: moving them touches
// all they hold once more, and every 4 KiB touched anew costs a page fault. Room that no name
// fills is never touched, so a line of one name repeated costs no memory for it. Where the
// system cannot set the room aside (a limit on the address space), the tables grow as the names
// come, as they would have anyway. The index's slots are not sized from the count: they are
// filled as they are made, and a repeated name needs one.
constexpr std::size_t kCountedLine = std::size_t{1} << 16;

void ReserveForLine(std::string_view line, MaterialSet& materials) {
    if (materials.groups.empty()) return;  // no word gets a record
    const std::size_t words = material_detail::WordStarts(line);
    UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        ReserveRecords(materials, words, 0);
        return Completion::Done;
    });
}

// After a counted line, the room its words did not fill is given back when less than half of it
// is used: a line of one name repeated would otherwise keep room for millions of records for the
// rest of the run (address space, and on some systems memory promised to the process). Making
// a table smaller copies what it holds, which is less than the room given back.
void GiveBackUnusedRoom(MaterialSet& materials) {
    UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        std::vector<MaterialName>& names = materials.names;
        if (names.size() < names.capacity() / 2) names.shrink_to_fit();
        if (materials.index) materials.index->GiveBackRoom();
        return Completion::Done;
    });
}

// A names line whose first word is "#DEFINE" or "#DEFAULT" in another letter case, a near
// miss of one ("#DEFUALT"), or any word starting "#DEF" was most likely meant as a directive:
// lower case and indentation make a names line. Texture names that begin with "#" (such as
// "#teleport") are too far from both to be taken for one.
bool LooksLikeDirective(std::string_view line) {
    std::string_view first[1];
    if (FirstWords(line, first, 1) != 1 || !first[0].starts_with('#')) return false;
    std::string word(first[0]);
    AsciiUpper(word);
    constexpr std::size_t kNearMiss = 2;
    return word.starts_with("#DEF") || EditDistance(word, "#DEFINE", kNearMiss) <= kNearMiss ||
           EditDistance(word, "#DEFAULT", kNearMiss) <= kNearMiss;
}

// Names lines are taken as read: no definitions, nothing removed from the line first. A line
// that looks like a directive is noted once, for the whole line, instead of word by word, and so
// is one noted already (notedWhole).
void ReadNamesLine(std::string_view line, MaterialSet& materials, const MaterialNotes& notes, bool notedWhole) {
    bool directive = notedWhole;
    if (notes.list && !directive && LooksLikeDirective(line)) {
        notes.Add(MaterialProblem::DirectiveAsNames, Trim(line));
        directive = true;
    }
    if (line.size() >= kCountedLine) ReserveForLine(line, materials);
    NameAdded added[material_detail::kWordsAtATime];
    material_detail::ForEachWords(line, [&](const std::string_view* names, std::size_t count) {
        AddMaterialNames(materials, names, count, added);
        for (std::size_t i = 0; i < count; ++i) {
            if (added[i] != NameAdded::WithoutGroup) {
                if (notes.nameLines && added[i] == NameAdded::Stored) notes.nameLines->push_back(notes.line);
                // Tested here: a call saved on every name otherwise.
                if (notes.list && !directive) NoteMaterialName(names[i], notes);
            } else if (!directive) {
                notes.Add(MaterialProblem::NameWithoutGroup, names[i]);
            }
        }
    });
    if (line.size() >= kCountedLine) GiveBackUnusedRoom(materials);
}

// The kind of a line is decided on its raw bytes, case-sensitive: an indented or lower-case
// directive, or an indented comment, is a names line.
void ReadLine(std::string_view line, DefineTable& defines, MaterialSet& materials,
              const MaterialNotes& notes, bool notedWhole) {
    if (line.empty() || line.front() == ';') return;
    if (line.starts_with(kDefineLine)) {
        ReadDefineLine(line.substr(kDefineLine.size()), defines, notes);
    } else if (line.starts_with(kGroupLine)) {
        std::string expanded;
        const std::string_view text = ExpandedDirective(line.substr(kGroupLine.size()), defines, notes, expanded);
        AddMaterialGroup(materials, ReadGroupLine(text, notes));
    } else {
        ReadNamesLine(line, materials, notes, notedWhole);
    }
}

}  // namespace

void LoadMaterialText(std::string_view bytes, MaterialSet& materials, std::vector<MaterialNote>* notes,
                      std::vector<std::uint64_t>* nameLines) {
    const std::size_t ctrlZ = bytes.find(kCtrlZ);
    std::string_view rest = ReadableText(bytes, ctrlZ);
    ReserveForNames(rest.size(), materials);
    ReserveForGroups(rest, materials);
    const DefineTablePointer defines = NewDefineTable();  // this file's only
    MaterialNotes lineNotes{notes, 0, nameLines};
    const bool firstLineNoted = NoteByteOrderMark(rest, lineNotes);
    while (!rest.empty()) {
        ++lineNotes.line;
        const std::size_t lineFeed = rest.find('\n');
        std::string_view line = rest.substr(0, lineFeed);
        if (lineFeed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ReadLine(line, *defines, materials, lineNotes, firstLineNoted && lineNotes.line == 1);
        if (lineFeed == std::string_view::npos) break;
        rest.remove_prefix(lineFeed + 1);
    }
    if (ctrlZ != std::string_view::npos) NoteTextAfterCtrlZ(bytes, ctrlZ, lineNotes);
}

Completion LoadMaterialFile(const std::string& fileName, MaterialSet& materials, std::vector<MaterialNote>* notes,
                            std::vector<std::uint64_t>* nameLines) {
    return UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        const MaterialNotes fileNotes{notes, 0};
        const std::string_view absence = AbsenceReason(fileName);
        if (!absence.empty()) {
            fileNotes.Add(MaterialProblem::FileSkipped, absence);
            return Completion::Done;
        }
        FileBuffer bytes;
        std::string failure;
        if (!ReadWholeFile(fileName, bytes, failure)) {
            fileNotes.Add(MaterialProblem::FileSkipped, failure);
            return Completion::Done;
        }
        LoadMaterialText(bytes.Bytes(), materials, notes, nameLines);
        return Completion::Done;
    });
}

}  // namespace pelmory
