/*
 * Checks what loading reports beside the material set: notes on lines that do not work as written,
 * the line of each name added, and the reason why a file was skipped. The note tables pass a text
 * through NotesOf, which loads it into a fresh set, and compare the whole list, so the order,
 * line, detail, count, code and hint of the notes all matter. One test loads the same text with
 * and without notes to show that asking for them leaves the set unchanged. The last tests apply a
 * set to a small map and check the counts of changed faces and unmatched textures.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "material/material.h"
#include "material_test_support.h"

namespace pelmory {

// GoogleTest finds this function through the namespace of MaterialNote, so it has to stand outside
// the unnamed namespace below. Without it a failed comparison would not show the fields by name.
// The int{} makes the code print as a number, not as a character.
void PrintTo(const MaterialNote& note, std::ostream* out) {
    *out << "{problem " << static_cast<int>(note.problem) << ", line " << note.line << ", \"" << note.detail
         << "\", count " << note.count << ", code " << int{note.code} << ", hint \"" << note.hint << "\"}";
}

namespace {

using Problem = MaterialProblem;

std::vector<MaterialNote> NotesOf(const std::string& file) {
    MaterialSet materials;
    std::vector<MaterialNote> notes;
    // The set is thrown away. Passing a list is what asks for notes; without that argument loading
    // gives none.
    LoadMaterialText(file, materials, &notes);
    return notes;
}

// Lines count from 1, and fields left out of an expected note are zero or empty. The code is that
// of the operation stored for the word, so ":cont x" expects SET plus the contents bit. What count
// holds depends on the problem: 2 for 22 operations where 20 fit, 16 for the number read from
// "|0x10g", and 32 for the width to which a definition's name was cut.
TEST(MaterialNotes, NameEveryLineThatCannotWorkAsWritten) {
    struct Row {
        const char* label;
        std::string file;
        std::vector<MaterialNote> notes;
    };
    // One character more than the 30 a name keeps.
    const std::string longName(31, 'n');
    // 24 characters, two more than a prefix keeps. The note's detail gives it uncut.
    const std::string longPrefix = "textures/liquids/deeper/";
    const std::string twentyTwo = "#DEFAULT x/ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22";
    // In the self-referential row A becomes ":surf A" over and over. That adds only switches,
    // which are no operations, so a single "A" is left to be noted as a word without a number. A
    // line noted as a directive read as names gets that one note, even before any group, where
    // plain names are noted one by one.
    const std::vector<Row> rows = {
        {"a clean file", "; liquids\n#DEFINE L :cont |8\n#DEFAULT liquids/ L\nlava1 lava2\n", {}},
        {"names before any group", "lava1 lava2\n#DEFAULT x/\n",
         {{Problem::NameWithoutGroup, 1, "lava1"}, {Problem::NameWithoutGroup, 1, "lava2"}}},
        {"a misspelt target stores SET 0", "#DEFAULT x/ :CONT 8\n", {{Problem::NoNumber, 1, ":CONT", 0, kModeSet}}},
        {"a word without a number after :cont sets the contents", "#DEFAULT x/ :cont x\n",
         {{Problem::NoNumber, 1, "x", 0, kModeSet | kTargetContents}}},
        {"a sign without a number", "#DEFAULT x/ | ~0x\n",
         {{Problem::NoNumber, 1, "|", 0, kModeOr}, {Problem::NoNumber, 1, "~0x", 0, kModeAndNot}}},
        {"hexadecimal and radix words hold numbers", "#DEFAULT x/ 0xff &h10 |-1\n", {}},
        {"operations beyond the twentieth", twentyTwo + "\n", {{Problem::OperationsDropped, 1, "", 2}}},
        {"a prefix cut to its width", "\n#DEFAULT " + longPrefix + "\n", {{Problem::PrefixCut, 2, longPrefix}}},
        {"a name cut to its width", "#DEFAULT x/\n" + longName + "\n", {{Problem::NameCut, 2, longName}}},
        {"capitals in a prefix and a name", "#DEFAULT Liquids/\nLava1 lava2\n",
         {{Problem::UpperCase, 1, "Liquids/"}, {Problem::UpperCase, 2, "Lava1"}}},
        {"a prefix without its slash", "#DEFAULT textures/liquids 8\n",
         {{Problem::PrefixWithoutSlash, 1, "textures/liquids"}}},
        {"a group line without a prefix", "#DEFAULT\n", {{Problem::PrefixWithoutSlash, 1, ""}}},
        {"a definition cut to its width", "#DEFINE " + std::string(33, 'D') + " 1\n",
         {{Problem::DefinitionCut, 1, std::string(33, 'D'), 32}}},
        {"a self-referential definition", "#DEFINE A :surf A\n#DEFAULT x/ A\n",
         {{Problem::ExpansionBound, 2, "x/ A"}, {Problem::NoNumber, 2, "A", 0, kModeSet}}},
        {"text after a number", "#DEFAULT x/ |0x10g |1O 7\n",
         {{Problem::TextAfterNumber, 1, "|0x10g", 16, kModeOr}, {Problem::TextAfterNumber, 1, "|1O", 1, kModeOr}}},
        {"a lower-case directive is read as names", "#DEFAULT x/\n#default e1u1/ :surf 4\nsky1\n",
         {{Problem::DirectiveAsNames, 2, "#default e1u1/ :surf 4"}}},
        {"an indented directive is read as names", "#DEFAULT x/\n  #DEFAULT e1u1/ 4\n",
         {{Problem::DirectiveAsNames, 2, "#DEFAULT e1u1/ 4"}}},
        {"a misspelt directive is read as names", "#DEFAULT x/\n#DEFUALT e1u1/ 4\n#DEFNE A 1\n",
         {{Problem::DirectiveAsNames, 2, "#DEFUALT e1u1/ 4"}, {Problem::DirectiveAsNames, 3, "#DEFNE A 1"}}},
        {"a texture name that begins with #", "#DEFAULT tomf/\n#teleport #water\n", {}},
        {"a directive before any group", "#default e1u1/ 4\n",
         {{Problem::DirectiveAsNames, 1, "#default e1u1/ 4"}}},
        {"CR LF lines are counted like LF lines", "#DEFAULT x/\r\n\r\nLava\r\n", {{Problem::UpperCase, 3, "Lava"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Compares the lists in order, so a surplus note fails a row as much as a missing one.
        EXPECT_EQ(NotesOf(row.file), row.notes);
    }
}

// Each noted word is stored with operand 0 under the mode and target in its code; the note's kind
// and hint tell what it probably meant. Names of the line's own target, with or without prefix and
// in either letter case, give no note.
TEST(MaterialNotes, SayWhatAWordWithoutANumberMeant) {
    constexpr std::uint8_t kContents = kTargetContents;
    struct Row {
        const char* label;
        std::string file;
        std::vector<MaterialNote> notes;
    };
    // For joined names, count holds the bits together: SKY 4 and NODRAW 0x80 make 0x84. The hint
    // repeats the sign for OR and AND-NOT, but a word without a sign becomes "sky |surf_nodraw",
    // because a second SET would replace the first. A hint for a near name keeps the sign and
    // drops the prefix, so "|CONTENTS_WATR" gives "|WATER".
    const std::vector<Row> rows = {
        {"flag names of the target need no note", "#DEFAULT x/ |SKY ~surf_nodraw :cont |Water CONTENTS_LAVA\n", {}},
        {"a contents name under the surface flags", "#DEFAULT x/ |WATER\n",
         {{Problem::FlagNameOfOtherTarget, 1, "|WATER", 0, kModeOr, "WATER"}}},
        {"a surface name under the contents", "#DEFAULT x/ :cont ~sky\n",
         {{Problem::FlagNameOfOtherTarget, 1, "~sky", 0, kModeAndNot | kContents, "sky"}}},
        {"a contents name with its prefix under the surface flags", "#DEFAULT x/ CONTENTS_WATER\n",
         {{Problem::FlagNameOfOtherTarget, 1, "CONTENTS_WATER", 0, kModeSet, "CONTENTS_WATER"}}},
        {"names joined by |, in each mode",
         "#DEFAULT x/ |SKY|NODRAW ~SKY|NODRAW sky|surf_nodraw :cont |PLAYERCLIP|MONSTERCLIP\n",
         {{Problem::JoinedFlagNames, 1, "|SKY|NODRAW", 0x84, kModeOr, "|SKY |NODRAW"},
          {Problem::JoinedFlagNames, 1, "~SKY|NODRAW", 0x84, kModeAndNot, "~SKY ~NODRAW"},
          {Problem::JoinedFlagNames, 1, "sky|surf_nodraw", 0x84, kModeSet, "sky |surf_nodraw"},
          {Problem::JoinedFlagNames, 1, "|PLAYERCLIP|MONSTERCLIP", 0x30000, kModeOr | kContents,
           "|PLAYERCLIP |MONSTERCLIP"}}},
        {"joined parts that are not all names of the target", "#DEFAULT x/ |SKY||NODRAW |SKY|WATER |SKY|\n",
         {{Problem::NoNumber, 1, "|SKY||NODRAW", 0, kModeOr},
          {Problem::NoNumber, 1, "|SKY|WATER", 0, kModeOr},
          {Problem::NearFlagName, 1, "|SKY|", 0, kModeOr, "|SKY"}}},
        {"a slip away from a name", "#DEFAULT x/ |SKYY nodrw :cont ~PLAYRCLIP |CONTENTS_WATR\n",
         {{Problem::NearFlagName, 1, "|SKYY", 0, kModeOr, "|SKY"},
          {Problem::NearFlagName, 1, "nodrw", 0, kModeSet, "NODRAW"},
          {Problem::NearFlagName, 1, "~PLAYRCLIP", 0, kModeAndNot | kContents, "~PLAYERCLIP"},
          {Problem::NearFlagName, 1, "|CONTENTS_WATR", 0, kModeOr | kContents, "|WATER"}}},
        {"words far from every name, and switches in capitals", "#DEFAULT x/ liquid |; :SURF\n",
         {{Problem::NoNumber, 1, "liquid", 0, kModeSet},
          {Problem::NoNumber, 1, "|;", 0, kModeOr},
          {Problem::NoNumber, 1, ":SURF", 0, kModeSet}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(NotesOf(row.file), row.notes);
    }
}

// The note on a mark names the directive or the ';' that it hides, and has no detail before plain
// names. The note on a Ctrl-Z has the line of the Ctrl-Z and counts the bytes after it: in
// "a\x1a\nb c" these are the LF and "b c", four in all. If only blanks, line ends and further
// Ctrl-Z follow, there is no note.
TEST(MaterialNotes, NameAByteOrderMarkAndTextAfterACtrlZ) {
    struct Row {
        const char* label;
        std::string file;
        std::vector<MaterialNote> notes;
    };
    // A std::string, so that + joins it to the literals in the rows.
    const std::string mark = "\xEF\xBB\xBF";
    const std::vector<Row> rows = {
        // The line's own words are not noted one by one: the mark's note says what became of them.
        {"a mark before a group line", mark + "#DEFAULT x/ |1\nlava\n#DEFAULT y/\nLava\n",
         {{Problem::ByteOrderMark, 1, "#DEFAULT"}, {Problem::NameWithoutGroup, 2, "lava"}, {Problem::UpperCase, 4, "Lava"}}},
        {"a mark before a definition", mark + "#DEFINE A 1\n", {{Problem::ByteOrderMark, 1, "#DEFINE"}}},
        {"a mark before a comment", mark + "; liquids\n", {{Problem::ByteOrderMark, 1, ";"}}},
        {"a mark before names", mark + "lava\n",
         {{Problem::ByteOrderMark, 1, ""}, {Problem::NameWithoutGroup, 1, mark + "lava"}}},
        {"a mark alone", mark, {{Problem::ByteOrderMark, 1, ""}, {Problem::NameWithoutGroup, 1, mark}}},
        {"a mark after the start is a name's bytes", "#DEFAULT x/\n" + mark + "lava\n", {}},
        {"text after a Ctrl-Z", "#DEFAULT x/\na\x1a\nb c", {{Problem::TextAfterCtrlZ, 2, "", 4}}},
        {"a Ctrl-Z first", "\x1a#DEFAULT x/ 1\r\n", {{Problem::TextAfterCtrlZ, 1, "", 15}}},
        {"a Ctrl-Z after a CR", "#DEFAULT x/\r\na\r\x1azz", {{Problem::TextAfterCtrlZ, 2, "", 2}}},
        {"the note comes after those of the lines", "#DEFAULT x/\nLava\n\x1a;",
         {{Problem::UpperCase, 2, "Lava"}, {Problem::TextAfterCtrlZ, 3, "", 1}}},
        {"blanks, line ends and more Ctrl-Z after a Ctrl-Z", "#DEFAULT x/\r\n\x1a\x1a\x1a \r\n\t\n", {}},
        {"a mark and a Ctrl-Z", mark + "#DEFAULT x/\n\x1a" + mark,
         {{Problem::ByteOrderMark, 1, "#DEFAULT"}, {Problem::TextAfterCtrlZ, 2, "", 3}}},
        {"a mark after a Ctrl-Z is not read", "\x1a" + mark + "#DEFAULT x/",
         {{Problem::TextAfterCtrlZ, 1, "", 14}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(NotesOf(row.file), row.notes);
    }
}

// A definition's value is read from a start of its text long enough for what is stored and
// noted: with words and separators of every kind around every place of that start, the group a
// long definition makes, and the note of its cut value (the value's first 256 characters), are
// those of the whole text read word by word.
TEST(MaterialNotes, KeepTheStartOfALongDefinitionAsTheWholeTextGivesIt) {
    // The cycle of six separators runs against the cycles of five and seven that shape the words,
    // so the same word shapes meet different separators.
    const char* const separators[] = {" ", "\t", "  ", " ( ", ")", "\t \t"};
    // Ten lengths, from 40 to 373 words. Even 40 words of one character with 39 blanks between
    // them would be 79 characters, more than the 64 stored, so the value is cut in every round.
    for (std::size_t words = 40; words < 400; words += 37) {
        SCOPED_TRACE(words);
        // The same words are built up twice: text is the definition line with its mixed
        // separators, and value is what it must read as, with one blank between words. No word
        // contains a D, so the definition cannot meet its own name.
        std::string text = "D";
        std::string value;
        for (std::size_t w = 0; w < words; ++w) {
            // Every fifth word is an operation with its own number, such as "|35"; the others are
            // an x with up to six y and hold no number.
            std::string word(1, w % 5 == 0 ? '|' : 'x');
            if (w % 5 == 0) {
                word.append(std::to_string(w));
            } else {
                word.append(w % 7, 'y');
            }
            text.append(separators[w % 6]);
            text.append(word);
            if (!value.empty()) value.push_back(' ');
            value.append(word);
        }
        std::string file = "#DEFINE ";
        file.append(text).append("\n#DEFAULT a/ D\nn\n");
        const std::vector<MaterialNote> notes = NotesOf(file);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes[0].problem, Problem::DefinitionCut);
        // The shortest value has 187 characters, and substr then gives all of it; the longer ones
        // stop at 256, possibly inside a word.
        EXPECT_EQ(notes[0].detail, value.substr(0, 256));
        MaterialSet fromDefinition;
        LoadMaterialText(file, fromDefinition);
        MaterialSet written;
        // The first 64 characters written straight into the group line, cut at the same place as
        // the stored value, must give the same group as the definition.
        std::string plain = "#DEFAULT a/ ";
        plain.append(value.substr(0, 64)).append("\nn\n");
        LoadMaterialText(plain, written);
        EXPECT_EQ(fromDefinition.groups, written.groups);
    }
}

TEST(MaterialNotes, LeaveTheSetAsLoadingWithoutNotesMakesIt) {
    // Brings together a mark, a definition that holds its own name, capitals, a misspelt switch,
    // joined and misspelt flag names, a name of 40 characters and text after a Ctrl-Z, so that
    // many kinds of notes are made during one load.
    const std::string file = "\xEF\xBB\xBFlava0\n#DEFINE A xAy\n#DEFAULT Liquids/ :CONT A 1 2 |WATER |SKY|NODRAW |SKYY\nLava1 " +
                             std::string(40, 'q') + "\n\x1a#DEFAULT y/\n";
    MaterialSet plain;
    LoadMaterialText(file, plain);
    MaterialSet noted;
    std::vector<MaterialNote> notes;
    LoadMaterialText(file, noted, &notes);
    // Without a note the comparisons below would prove nothing.
    EXPECT_FALSE(notes.empty());
    EXPECT_EQ(noted.groups, plain.groups);
    EXPECT_EQ(noted.names, plain.names);
}

TEST(MaterialNotes, GiveTheLineOfEveryNameAdded) {
    // The set already holds the name "old" from another text, which must get no entry in the lines
    // of the next load.
    MaterialSet materials;
    LoadMaterialText("#DEFAULT x/\nold\n", materials);
    std::vector<std::uint64_t> lines;
    // The names before the file's first group join the group above; those of a directive read
    // as names count like any others.
    LoadMaterialText("early\n; note\n#DEFAULT y/\r\na b\r\n\r\n#default z/\nc\n", materials, nullptr, &lines);
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 4, 4, 6, 6, 7}));
    EXPECT_EQ(materials.names.size(), 1u + lines.size());
    // A name its group lists already takes no record, and so no line: the lines stay beside the
    // records, one for one.
    lines.clear();
    LoadMaterialText("#DEFAULT w/\na b a\nb c\n", materials, nullptr, &lines);
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{2, 2, 3}));
    EXPECT_EQ(materials.names.size(), 7u + lines.size());
}

TEST(MaterialNotes, NameAFileThatIsSkipped) {
    const testing::ScratchFolder directory;
    ASSERT_TRUE(directory.Ok());
    const std::string readOnly = directory.Write("locked.txt", "#DEFAULT x/\nlava\n");
    // Takes away the write permission, which is enough for the file to be skipped although it
    // could be read.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string hidden = directory.Write(".hidden.txt", "#DEFAULT x/\n");
    struct Row {
        const char* label;
        std::string name;
        std::string reason;
    };
    // File("") stands for the scratch folder itself.
    const Row rows[] = {
        {"missing", directory.File("missing.txt"), "not found"},
        {"read-only", readOnly, "read-only"},
        {"hidden", hidden, "hidden"},
        {"a directory", directory.File(""), "not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        MaterialSet materials;
        std::vector<MaterialNote> notes;
        LoadMaterialFile(row.name, materials, &notes);
        EXPECT_TRUE(materials.groups.empty());
        EXPECT_EQ(notes, (std::vector<MaterialNote>{{Problem::FileSkipped, 0, row.reason}}));
    }
}

// A texture is matched when a group's prefix followed by one of its names gives it. A face counts
// as changed only if its flags differ afterwards, so a matched face may appear in neither result.
TEST(MaterialStats, CountChangedFacesAndUnmatchedTexturesMostUsedFirst) {
    MaterialSet materials;
    LoadMaterialText("#DEFAULT liquids/ :cont |8\nlava1\n#DEFAULT sky/ |4\nsky1\n", materials);
    MapData map;
    // Ten faces: two with liquids/lava1 and one with sky/sky1 are matched. The texture
    // liquids/lava2 has the prefix of a group but is not among its names, so it stays unmatched.
    const char* textures[] = {"liquids/lava1", "liquids/lava1", "sky/sky1", "base/floor", "base/wall",
                              "base/wall",     "base/floor",    "base/wall", "liquids/lava2", ""};
    for (const char* texture : textures) StoreText(map.planes[map.numPlanes++].texture, texture);
    map.planes[1].contents = 8;  // already set: the group changes nothing on this face

    MaterialStats stats;
    ApplyMaterials(map, materials, &stats);
    // The first lava1 face and the sky face; the second lava1 face has the bit already.
    EXPECT_EQ(stats.changedFaces, 2u);
    // The highest count comes first, and equal counts go by name, so the empty texture stands
    // before liquids/lava2 although it comes later in the map.
    EXPECT_EQ(stats.unmatched, (std::vector<TextureCount>{
                                   {"base/wall", 3}, {"base/floor", 2}, {"", 1}, {"liquids/lava2", 1}}));
}

// A set without groups can change no face, but the textures must still be counted, so applying it
// may not return before that.
TEST(MaterialStats, ListEveryTextureWhenThereAreNoGroups) {
    MaterialSet materials;
    MapData map;
    StoreText(map.planes[map.numPlanes++].texture, "base/floor");
    MaterialStats stats;
    ApplyMaterials(map, materials, &stats);
    EXPECT_EQ(stats.changedFaces, 0u);
    EXPECT_EQ(stats.unmatched, (std::vector<TextureCount>{{"base/floor", 1}}));
}

}  // namespace
}  // namespace pelmory
