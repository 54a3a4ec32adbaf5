// Reading material definition files: line ends, line kinds, names and groups across files.
#include <sys/stat.h>

#include "flags/flags.h"
#include "material_test_support.h"

namespace pelmory {
namespace {

// With LIQUID replaced, the group line reads "textures/liquids/ :cont |8 :surf ~0x10 256", which
// makes three operations. The tests on disk below write the same text.
constexpr std::string_view kExampleFile =
    "; liquids\n"
    "#DEFINE LIQUID :cont |8\n"
    "#DEFAULT textures/liquids/ LIQUID :surf ~0x10 256\n"
    "lava1 lava2\n"
    "slime1\n";

// Follows one file through every step: the comment is skipped, the definition is put into the
// group line, the operations are packed into bytes, and the two names lines join the group.
TEST(MaterialFile, ExampleFileStoresItsOperationBytesAndNames) {
    const MaterialSet materials = LoadTexts({std::string(kExampleFile)});
    ASSERT_EQ(materials.groups.size(), 1u);
    const MaterialGroup& group = materials.groups[0];
    EXPECT_EQ(ReadText(group.prefix), "textures/liquids/");
    EXPECT_EQ(group.operationCount, 3);
    // The places not listed are zero, so the comparison of the whole array also checks that the
    // unused seventeen operations are.
    const std::uint8_t expected[kMaxOperations * kOperationBytes] = {
        0x03, 0x08, 0x00, 0x00, 0x00,  // contents OR 8
        0x04, 0x10, 0x00, 0x00, 0x00,  // surface flags AND-NOT 16
        0x06, 0x00, 0x01, 0x00, 0x00,  // surface flags SET 256
    };
    EXPECT_EQ(0, std::memcmp(group.operations, expected, sizeof expected));
    // The link between a group and its names is kept on both sides: the group holds the first
    // index and the count, and each name holds the index of its group. The two must agree.
    EXPECT_EQ(group.firstName, 0u);
    EXPECT_EQ(group.nameCount, 3u);
    ASSERT_EQ(materials.names.size(), 3u);
    EXPECT_EQ(ReadText(materials.names[0].name), "lava1");
    EXPECT_EQ(ReadText(materials.names[1].name), "lava2");
    EXPECT_EQ(ReadText(materials.names[2].name), "slime1");
    for (const MaterialName& name : materials.names) EXPECT_EQ(name.groupIndex, 0u);
}

// Describe() writes each group as its prefix with its names in brackets, and a blank between
// groups: "x/[a] y/[b]". A set without groups gives an empty string, so dropped names leave no
// trace in it.
struct LineRow {
    const char* label;
    std::string bytes;
    std::string expected;  // Describe() of the set after loading
};

// The text ends at the first Ctrl-Z, lines end at LF, and a single CR is dropped before an LF or
// at the very end. A line is a comment or a directive only if ';' or the directive in capitals
// stands at its first byte; every other line is a list of names.
TEST(MaterialFile, ReadsLinesAndTheirKinds) {
    // Two rows that need a trace: "#DEFINEX 5" defines X as 5, so "#DEFAULT X/" makes the prefix
    // "5/". In "ab\r\r\n" only the second CR belongs to the line end, so the name keeps the first
    // one.
    const LineRow rows[] = {
        {"LF ends lines", "#DEFAULT x/\na\nb", "x/[a,b]"},
        {"CR LF ends lines", "#DEFAULT x/\r\na\r\nb\r\n", "x/[a,b]"},
        {"a lone CR is part of the line", "#DEFAULT x/\na\rb c\r\n", "x/[a\rb,c]"},
        {"only the CR before LF goes", "#DEFAULT x/\nab\r\r\n", "x/[ab\r]"},
        {"a final CR is dropped", "#DEFAULT x/\nab\r", "x/[ab]"},
        {"CR-only lines are one line", "#DEFAULT x/\rlava1\rlava2", "x/\rlava1\rlava2[]"},
        {"Ctrl-Z ends the file", std::string("#DEFAULT x/\na\x1a\nb c"), "x/[a]"},
        {"a CR before Ctrl-Z is the final CR", std::string("#DEFAULT x/\na\r\x1a"), "x/[a]"},
        {"Ctrl-Z as first byte", std::string("\x1a#DEFAULT x/"), ""},
        {"empty file", "", ""},
        {"empty lines and comments only", "\n; a comment\n\r\n;#DEFAULT x/\n", ""},
        {"a ';' after the start is an ordinary character", "#DEFAULT x/\na ;b\n", "x/[a,;b]"},
        {"an indented comment is a names line", "#DEFAULT x/\n ;liquids here\n", "x/[;liquids,here]"},
        {"a lower-case directive is a names line", "#DEFAULT x/\n#define LIQUID 8\n", "x/[#define,LIQUID,8]"},
        {"an indented directive is a names line", "#DEFAULT x/\n\t#DEFAULT y/\n", "x/[#DEFAULT,y/]"},
        {"a directive needs no blank after it", "#DEFAULTy/\na", "y/[a]"},
        {"#DEFINE without a blank defines the next word", "#DEFINEX 5\n#DEFAULT X/\na", "5/[a]"},
        {"#DEFAULT alone makes a group without prefix", "#DEFAULT\na", "[a]"},
        {"#DEFINE alone has no effect", "#DEFINE\n#DEFAULT x/\na", "x/[a]"},
        {"separators only make no names", "#DEFAULT x/\n \t() \n", "x/[]"},
        {"parentheses and tabs separate names", "#DEFAULT x/\n(a)\tb(c)\n", "x/[a,b,c]"},
        {"names before any group are dropped", "a b\n#DEFAULT x/\nc", "x/[c]"},
        {"names join the newest group", "#DEFAULT x/\na\n#DEFAULT y/\nb\n#DEFAULT z/", "x/[a] y/[b] z/[]"},
        {"names lines are not expanded", "#DEFINE A lava\n#DEFAULT x/\nA", "x/[A]"},
        {"a byte-order mark makes the first line a names line", "#DEFAULT x/\n\xEF\xBB\xBF#DEFAULT y/",
         "x/[\xEF\xBB\xBF#DEFAULT,y/]"},
        {"a name is cut to 30 characters", "#DEFAULT x/\nabcdefghijklmnopqrstuvwxyz0123456789",
         "x/[abcdefghijklmnopqrstuvwxyz0123]"},
        {"a prefix is cut to 22 characters", "#DEFAULT textures/abcdefghijklmnop/\na",
         "textures/abcdefghijklm[a]"},
        {"the prefix is the first word of the expanded line", "#DEFINE P t/\n#DEFAULT   P 5\na", "t/[a]"},
    };
    for (const LineRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Describe(LoadTexts({row.bytes})), row.expected);
    }
}

TEST(MaterialFile, ByteOrderMarkAtTheStartHidesTheFirstDirective) {
    const MaterialSet materials = LoadTexts({"\xEF\xBB\xBF#DEFAULT x/ 5\na\n"});
    EXPECT_TRUE(materials.groups.empty());
    EXPECT_TRUE(materials.names.empty());
}

// Without an LF the text is a single line that starts with the directive, so there is no names
// line and the later words are read as operations.
TEST(MaterialFile, CrOnlyFileStartingWithADirectiveIsOneGroup) {
    const MaterialSet materials = LoadTexts({"#DEFAULT x/ :cont 1\rlava1 2\rslime1"});
    ASSERT_EQ(materials.groups.size(), 1u);
    // The CR joins "1" with "lava1" and "2" with "slime1": two operation words, both on the
    // contents flags, reading 1 and 2.
    const std::vector<StoredOperation> expected = {{7, 1}, {7, 2}};
    EXPECT_EQ(OperationsOf(materials.groups[0]), expected);
    EXPECT_TRUE(materials.names.empty());
}

TEST(MaterialFile, LineHasNoLengthLimit) {
    std::string file = "#DEFAULT x/\n";
    // The number makes every name different; a name that its group already lists would take no
    // record and lower the count.
    for (int i = 0; i < 20000; ++i) file += "lava" + IntegerText(i) + " ";
    file += "last\n";
    const MaterialSet materials = LoadTexts({file});
    ASSERT_EQ(materials.names.size(), 20001u);
    EXPECT_EQ(ReadText(materials.names.back().name), "last");
    EXPECT_EQ(materials.groups[0].nameCount, 20001u);
}

// The newest group belongs to the set and not to the file, so c and d join y/, which the first
// file opened.
TEST(MaterialFile, NamesAtTheTopOfALaterFileJoinTheLastGroupOfAnEarlierOne) {
    const MaterialSet materials =
        LoadTexts({"#DEFAULT x/ 1\na\n#DEFAULT y/ 2\nb\n", "c d\n#DEFAULT z/\ne\n"});
    EXPECT_EQ(Describe(materials), "x/[a] y/[b,c,d] z/[e]");
    // The records are a, b, c, d, e in that order: index 2 is c, in group 1, and z/ starts at
    // index 4 with e.
    EXPECT_EQ(materials.names[2].groupIndex, 1u);
    EXPECT_EQ(materials.groups[2].firstName, 4u);
}

// Groups with the same prefix are not merged, and a name is held back as a duplicate only within
// its own group, so the second "a" is stored again.
TEST(MaterialFile, SameFileTwiceAddsItsGroupsTwice) {
    const std::string file = "#DEFAULT x/ 1\na\n";
    EXPECT_EQ(Describe(LoadTexts({file, file})), "x/[a] x/[a]");
}

// In the second file W is plain text once more, neither a number nor a flag name, and gives SET 0.
TEST(MaterialFile, DefinitionsDoNotReachTheNextFile) {
    const MaterialSet materials = LoadTexts({"#DEFINE W |4\n#DEFAULT a/ W\n", "#DEFAULT b/ W\n"});
    ASSERT_EQ(materials.groups.size(), 2u);
    EXPECT_EQ(OperationsOf(materials.groups[0]), (std::vector<StoredOperation>{{2, 4}}));
    EXPECT_EQ(OperationsOf(materials.groups[1]), (std::vector<StoredOperation>{{6, 0}}));
}

TEST(MaterialFile, RedefinitionIsExpandedBeforeItIsStored) {
    // The second line reads "|1 |2" after expansion, so it defines "|1" as "|2".
    const MaterialSet materials = LoadTexts({"#DEFINE A |1\n#DEFINE A |2\n#DEFAULT x/ A\n#DEFAULT y/ |1\n"});
    ASSERT_EQ(materials.groups.size(), 2u);
    // A becomes "|1", which the second definition then turns into "|2". The group y/ writes "|1"
    // itself and ends the same way, which shows that "|1" was the name defined.
    EXPECT_EQ(OperationsOf(materials.groups[0]), (std::vector<StoredOperation>{{2, 2}}));
    EXPECT_EQ(OperationsOf(materials.groups[1]), (std::vector<StoredOperation>{{2, 2}}));
}

// The second definition line is itself expanded first and reads "|8FALL |16", so it defines
// "|8FALL". In the group line LAVAFALL becomes "|8FALL" and then "|16", while the LAVA after it
// becomes "|8".
TEST(MaterialFile, EarlierDefinitionAppliesInsideALaterName) {
    const MaterialSet materials =
        LoadTexts({"#DEFINE LAVA |8\n#DEFINE LAVAFALL |16\n#DEFAULT x/ LAVAFALL LAVA\n"});
    ASSERT_EQ(materials.groups.size(), 1u);
    EXPECT_EQ(OperationsOf(materials.groups[0]), (std::vector<StoredOperation>{{2, 16}, {2, 8}}));
}

TEST(MaterialFile, DefinitionValueIsJoinedByOneBlankAndCutTo64Characters) {
    // Ten words "|1000" joined by one blank are 59 characters; the value keeps 64, so the last
    // word "|12345" keeps only "|123".
    std::string file = "#DEFINE OPS";
    // Tab, blanks and parentheses all separate words, so each piece adds only the word "|1000",
    // and a run of separators shrinks to one blank in the value.
    for (int i = 0; i < 10; ++i) file += "\t( |1000 )";
    file += "  |12345\n#DEFAULT x/ OPS\n";
    const MaterialSet materials = LoadTexts({file});
    ASSERT_EQ(materials.groups.size(), 1u);
    std::vector<StoredOperation> expected(10, StoredOperation{2, 1000});
    // The ten words and the blank after them take 60 characters, which leaves four for "|123".
    expected.push_back({2, 123});
    EXPECT_EQ(OperationsOf(materials.groups[0]), expected);
}

// The name has 40 characters, so eight of its digits are left over in the group line.
TEST(MaterialFile, DefinitionNameIsCutTo32Characters) {
    // Only the first 32 characters of the name are stored and searched for, so the rest of the
    // word stays behind the inserted value: "|1" followed by "23456789".
    const MaterialSet materials = LoadTexts({
        "#DEFINE N123456789012345678901234567890123456789 |1\n"
        "#DEFAULT x/ N123456789012345678901234567890123456789\n",
    });
    ASSERT_EQ(materials.groups.size(), 1u);
    EXPECT_EQ(OperationsOf(materials.groups[0]), (std::vector<StoredOperation>{{2, 123456789}}));
}

// Every replacement of A by "xAy" leaves another A, so the expansion has to stop by itself for
// loading to end. The grown word gives no value and reads as SET 0; the "|4" behind it and the
// line after it are still read.
TEST(MaterialFile, SelfReferentialDefinitionEndsTheLine) {
    const MaterialSet materials = LoadTexts({"#DEFINE A xAy\n#DEFAULT p/ A |4\nlava\n"});
    ASSERT_EQ(materials.groups.size(), 1u);
    EXPECT_EQ(ReadText(materials.groups[0].prefix), "p/");
    EXPECT_EQ(OperationsOf(materials.groups[0]), (std::vector<StoredOperation>{{6, 0}, {2, 4}}));
    EXPECT_EQ(Describe(materials), "p/[lava]");
}

TEST(MaterialFile, FlagNamesGiveTheSetTheirNumbersGive) {
    // Every name in both letter cases, with and without its prefix, beside a file that writes
    // the same operations as numbers.
    std::string withNames;
    std::string withNumbers;
    for (const FlagName& name : FlagNames()) {
        // A line starts on the surface flags, so only contents names need the switch.
        const std::string_view target = name.target == FlagTarget::Contents ? ":cont " : "";
        std::string lower(name.name);
        AsciiLower(lower);
        const std::string number = UnsignedText(name.value);
        withNames += Cat({"#DEFAULT e1u1/ ", target, "|", name.name, " ~", lower, " ", FlagPrefix(name.target),
                          name.name, " :surf |1\n", lower, "\n"});
        // The names line under each group is the same in both files, so only the way the operands
        // are written differs.
        withNumbers += Cat({"#DEFAULT e1u1/ ", target, "|", number, " ~", number, " ", number, " :surf |1\n", lower,
                            "\n"});
    }
    // NOT_SOLID is replaced while LIQUID is being defined, so LIQUID holds ":cont ~SOLID :surf
    // |WARP". The text below has the same lines with SOLID as 1, WARP as 8, WATER as 32 and
    // TRANS33 as 16.
    const std::string liquids =
        "#DEFINE NOT_SOLID :cont ~SOLID\n#DEFINE LIQUID NOT_SOLID :surf |WARP\n"
        "#DEFAULT e?u?/ LIQUID :cont |WATER :surf |TRANS33\nwater4\n"
        "#DEFAULT e?u?/ :cont ~SOLID |PLAYERCLIP |MONSTERCLIP :surf |NODRAW\nclip\n";
    const std::string liquidNumbers =
        "#DEFINE NOT_SOLID :cont ~1\n#DEFINE LIQUID NOT_SOLID :surf |8\n"
        "#DEFAULT e?u?/ LIQUID :cont |32 :surf |16\nwater4\n"
        "#DEFAULT e?u?/ :cont ~1 |0x10000 |0x20000 :surf |0x80\nclip\n";
    const MaterialSet named = LoadTexts({withNames, liquids});
    const MaterialSet numbered = LoadTexts({withNumbers, liquidNumbers});
    // One group for each flag name and two from the second file. This also keeps the comparisons
    // below from passing on two empty sets.
    EXPECT_EQ(named.groups.size(), FlagNames().size() + 2);
    EXPECT_EQ(named.groups, numbered.groups);
    EXPECT_EQ(named.names, numbered.names);
}

// ---- Files on disk -------------------------------------------------------------------------

TEST(MaterialFile, LoadsAPresentFile) {
    const testing::ScratchFolder directory;
    ASSERT_TRUE(directory.Ok());
    MaterialSet materials;
    LoadMaterialFile(directory.Write("liquids.txt", kExampleFile), materials);
    EXPECT_EQ(Describe(materials), "textures/liquids/[lava1,lava2,slime1]");
}

// A file counts as present only if it is a regular, writable file whose name does not start with a
// dot.
TEST(MaterialFile, SkipsFilesThatAreNotPresent) {
    const testing::ScratchFolder directory;
    ASSERT_TRUE(directory.Ok());
    const std::string readOnly = directory.Write("readonly.txt", kExampleFile);
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    const std::string hidden = directory.Write(".hidden.txt", kExampleFile);
    // Named like a material file, so that only its kind can tell it apart.
    const std::string folder = directory.File("folder.txt");
    std::filesystem::create_directory(folder);
    const std::string missing = directory.File("missing.txt");
    for (const std::string& name : {readOnly, hidden, folder, missing}) {
        SCOPED_TRACE(name);
        MaterialSet materials;
        LoadMaterialFile(name, materials);
        EXPECT_TRUE(materials.groups.empty());
        EXPECT_TRUE(materials.names.empty());
    }
}

#ifndef _WIN32  // Windows files have no read permission bit
TEST(MaterialFile, PresentFileThatCannotBeOpenedAddsNothing) {
    // For root the open would succeed in spite of the mode, and the file would be loaded.
    if (geteuid() == 0) GTEST_SKIP() << "root opens files without read permission";
    const testing::ScratchFolder directory;
    ASSERT_TRUE(directory.Ok());
    const std::string name = directory.Write("locked.txt", kExampleFile);
    // Write permission without read permission: the file is not read-only, so it is not skipped
    // for that, but opening it for reading fails. Loading must then leave the set as it was.
    ASSERT_EQ(0, chmod(name.c_str(), 0200));
    MaterialSet materials;
    LoadMaterialFile(name, materials);
    EXPECT_TRUE(materials.groups.empty());
}
#endif

TEST(MaterialFile, ReadsAFileLargerThanOneReadChunk) {
    const testing::ScratchFolder directory;
    ASSERT_TRUE(directory.Ok());
    std::string file = "#DEFAULT x/ 1\r\n";
    // Together about 319,000 bytes. A name or a CR LF may fall across two reads, and a name torn
    // in two there would raise the count checked below.
    for (int i = 0; i < 30000; ++i) file += "name" + IntegerText(i) + "\r\n";
    // No line end follows, so the last line must be taken at the end of the file.
    file += "last";
    MaterialSet materials;
    LoadMaterialFile(directory.Write("big.txt", file), materials);
    ASSERT_EQ(materials.names.size(), 30001u);
    EXPECT_EQ(ReadText(materials.names.back().name), "last");
}

}  // namespace
}  // namespace pelmory
