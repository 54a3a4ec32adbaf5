// Reading a material definition file: its bytes, its lines and the five kinds of line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "map/map.h"
#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

constexpr char kCtrlZ = 26;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or false when it cannot be opened or a read fails part-way: a file that is
// only partly read adds nothing rather than a truncated set of groups.
bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) return false;
    char chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    return std::ferror(file.get()) == 0;
}

// A byte 26 ends the file; a CR that is then the very last byte is dropped. Any other lone CR
// stays an ordinary character of its line.
std::string_view ReadableText(std::string_view bytes) {
    const std::size_t end = bytes.find(kCtrlZ);
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return bytes;
}

// The text after a directive, trimmed and with the file's definitions so far substituted.
std::string ExpandedDirective(std::string_view rest, const std::vector<DefineEntry>& defines,
                              const MaterialNotes& notes) {
    std::string text(Trim(rest));
    const std::string written = notes.list ? text : std::string();
    if (ExpandDefines(text, defines)) notes.Add(MaterialProblem::ExpansionBound, written);
    return text;
}

void NoteDefinitionPart(std::string_view part, std::size_t width, const MaterialNotes& notes) {
    if (part.size() > width) notes.Add(MaterialProblem::DefinitionCut, part, static_cast<std::uint32_t>(width));
}

// "#DEFINE NAME WORDS...": the value is the words after the name joined by one blank.
void ReadDefineLine(std::string_view rest, std::vector<DefineEntry>& defines, const MaterialNotes& notes) {
    std::string text = ExpandedDirective(rest, defines, notes);
    const std::int32_t count = SplitWords(text);
    if (count <= 0) return;
    WordCursor words(text);
    DefineEntry entry;
    const std::string_view name = words.Next();
    StoreText(entry.name, name);
    NoteDefinitionPart(name, sizeof(entry.name), notes);
    std::string value;
    for (std::int32_t i = 1; i < count; ++i) {
        if (i > 1) value += ' ';
        value += words.Next();
    }
    StoreText(entry.value, value);
    NoteDefinitionPart(value, sizeof(entry.value), notes);
    defines.push_back(entry);
}

// Names lines are taken as read: no definitions, nothing removed from the line first.
void ReadNamesLine(std::string_view line, MaterialSet& materials, const MaterialNotes& notes) {
    std::string text(line);
    const std::int32_t count = SplitWords(text);
    WordCursor words(text);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string_view name = words.Next();
        if (AddMaterialName(materials, name)) {
            NoteMaterialName(name, notes);
        } else {
            notes.Add(MaterialProblem::NameWithoutGroup, name);
        }
    }
}

// The kind of a line is decided on its raw bytes, case-sensitive: an indented or lower-case
// directive, or an indented comment, is a names line.
void ReadLine(std::string_view line, std::vector<DefineEntry>& defines, MaterialSet& materials,
              const MaterialNotes& notes) {
    if (line.empty() || line.front() == ';') return;
    if (line.starts_with("#DEFINE")) {
        ReadDefineLine(line.substr(7), defines, notes);
    } else if (line.starts_with("#DEFAULT")) {
        AddMaterialGroup(materials, ReadGroupLine(ExpandedDirective(line.substr(8), defines, notes), notes));
    } else {
        ReadNamesLine(line, materials, notes);
    }
}

}  // namespace

void LoadMaterialText(std::string_view bytes, MaterialSet& materials, std::vector<MaterialNote>* notes) {
    std::string_view rest = ReadableText(bytes);
    std::vector<DefineEntry> defines;  // this file's only
    MaterialNotes lineNotes{notes, 0};
    while (!rest.empty()) {
        ++lineNotes.line;
        const std::size_t lineFeed = rest.find('\n');
        std::string_view line = rest.substr(0, lineFeed);
        if (lineFeed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ReadLine(line, defines, materials, lineNotes);
        if (lineFeed == std::string_view::npos) break;
        rest.remove_prefix(lineFeed + 1);
    }
}

void LoadMaterialFile(const std::string& fileName, MaterialSet& materials, std::vector<MaterialNote>* notes) {
    const MaterialNotes fileNotes{notes, 0};
    const std::string_view absence = AbsenceReason(fileName);
    if (!absence.empty()) {
        fileNotes.Add(MaterialProblem::FileSkipped, absence);
        return;
    }
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) {
        fileNotes.Add(MaterialProblem::FileSkipped, std::strerror(errno));
        return;
    }
    LoadMaterialText(bytes, materials, notes);
}

}  // namespace pelmory
