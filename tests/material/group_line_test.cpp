// The operations that a "#DEFAULT" line stores: targets, mode signs and operand reading.
#include "flags/flags.h"
#include "material/line_words.h"
#include "material_test_support.h"

namespace pelmory {
namespace {

// The operand that "-1", "0xffffffff" and "4294967295" give alike, as an operand keeps the low 32
// bits of its number. 4294967296 is 2^32, whose low 32 bits are clear, so it gives 0.
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

// An operation is written as {code, operand}. The code is the mode, 2 for OR, 4 for AND-NOT and 6
// for SET, plus 1 when the target is the contents flags. So ":cont |8" is {3, 8}, and a bare 5
// under the surface flags is {6, 5}.
struct GroupRow {
    const char* label;
    std::string line;  // the whole line, "#DEFAULT" included
    // The prefix as it is stored, so already cut where the line's own is too long.
    std::string prefix;
    // In the order of the line; a word that switches the target takes no entry.
    std::vector<StoredOperation> operations;
};

// Each row's line, loaded alone, gives one group with the row's prefix and operations.
template <std::size_t kRows>
void ExpectGroups(const GroupRow (&rows)[kRows]) {
    for (const GroupRow& row : rows) {
        SCOPED_TRACE(row.label);
        const MaterialSet materials = LoadTexts({row.line});
        // A wrong count returns from the helper, which leaves out the remaining rows but keeps
        // groups[0] below from being read in an empty list.
        ASSERT_EQ(materials.groups.size(), 1u);
        EXPECT_EQ(ReadText(materials.groups[0].prefix), row.prefix);
        EXPECT_EQ(OperationsOf(materials.groups[0]), row.operations);
    }
}

// A line starts on the surface flags, and ":cont" or ":surf" holds until the next switch. Any
// other word after the prefix is one operation: a first character | or ~ picks OR or AND-NOT, no
// sign means SET, and the rest is the operand. A word that gives no value still takes its place,
// with operand 0.
TEST(GroupLine, StoresTheOperationsOfItsWords) {
    // Some operands traced: 2.5 and 3.5 round to the even 2 and 4, and -2.5 to -2, which is
    // 0xFFFFFFFE in 32 bits. 4294967298 is 2^32 + 2 and keeps 2. "&17" is octal, 1 * 8 + 7 = 15.
    // In "1|2" the | is not the first character, so the word is a SET of the 1 before it.
    const GroupRow rows[] = {
        {"targets and the three modes",
         "#DEFAULT textures/ :cont |8 :surf ~0x10 5",
         "textures/",
         {{3, 8}, {4, 16}, {6, 5}}},
        {"';' and other words are SET 0", "#DEFAULT x/ |1 ; liquid", "x/", {{2, 1}, {6, 0}, {6, 0}}},
        {"a misspelt target is SET 0", "#DEFAULT x/ :CONT 5", "x/", {{6, 0}, {6, 5}}},
        {"only a prefix", "#DEFAULT textures/liquids/", "textures/liquids/", {}},
        {"nothing at all", "#DEFAULT", "", {}},
        {"blanks only", "#DEFAULT    ", "", {}},
        {"signs alone and 0x alone", "#DEFAULT x/ | ~ 0x", "x/", {{2, 0}, {4, 0}, {6, 0}}},
        {"all bits four ways, then 2^32",
         "#DEFAULT x/ 4294967295 0xffffffff 0xFFFFFFFF -1 4294967296",
         "x/",
         {{6, kAllBits}, {6, kAllBits}, {6, kAllBits}, {6, kAllBits}, {6, 0}}},
        {"the target switches any number of times",
         "#DEFAULT x/ :cont :surf :cont 1 :surf 2 :cont",
         "x/",
         {{7, 1}, {6, 2}}},
        {"signs combine with hexadecimal", "#DEFAULT x/ |0x10 ~0xff", "x/", {{2, 16}, {4, 255}}},
        {"0x reads as a radix integer, D included", "#DEFAULT x/ 0x1D", "x/", {{6, 29}}},
        {"0X is left to the decimal reader", "#DEFAULT x/ 0X10", "x/", {{6, 16}}},
        {"radix forms of the number reader", "#DEFAULT x/ &h10 &b101 &17", "x/", {{6, 16}, {6, 5}, {6, 15}}},
        {"rounding ties to even", "#DEFAULT x/ 2.5 3.5 |-2.5", "x/", {{6, 2}, {6, 4}, {2, 0xFFFFFFFEu}}},
        {"low 32 bits of wide numbers",
         "#DEFAULT x/ 0xffffffffff 4294967298 1e3",
         "x/",
         {{6, kAllBits}, {6, 2}, {6, 1000}}},
        {"out of range gives 0 in the low bits", "#DEFAULT x/ 1e300 -1e300", "x/", {{6, 0}, {6, 0}}},
        {"AND-NOT of all bits", "#DEFAULT x/ :cont ~-1", "x/", {{5, kAllBits}}},
        {"a sign after the first character is no sign", "#DEFAULT x/ 1|2 -~1", "x/", {{6, 1}, {6, 0}}},
        {"tabs and parentheses separate, leading tab stays until split",
         "#DEFAULT \t(x/)(|1)\t:cont(2)",
         "x/",
         {{2, 1}, {7, 2}}},
        {"a sign before a target word makes it an operation", "#DEFAULT x/ |:cont 3", "x/", {{2, 0}, {6, 3}}},
        {"prefix cut to 22 characters",
         "#DEFAULT textures/abcdefghijklmnopq/ 1",
         "textures/abcdefghijklm",
         {{6, 1}}},
    };
    ExpectGroups(rows);
}

// Every name of the flag table, for its own target, with each mode sign, with its prefix and in
// lower case, has the name's value as its operand.
TEST(GroupLine, ReadsEveryFlagNameOfTheLinesTarget) {
    for (const FlagName& name : FlagNames()) {
        const bool contents = name.target == FlagTarget::Contents;
        std::string lower(name.name);
        // Changes the string in place, which is why the name was copied first.
        AsciiLower(lower);
        const std::string prefixed = Cat({FlagPrefix(name.target), name.name});
        // For WATER, a contents name of value 0x20, the line is "#DEFAULT x/ :cont |WATER ~water
        // CONTENTS_WATER" and gives {3, 0x20}, {5, 0x20}, {7, 0x20}. A surface name needs no
        // switch, as the line starts on that target.
        const std::string line = Cat({"#DEFAULT x/ ", contents ? ":cont " : "", "|", name.name, " ~", lower, " ",
                                      prefixed});
        SCOPED_TRACE(line);
        const MaterialSet materials = LoadTexts({line});
        ASSERT_EQ(materials.groups.size(), 1u);
        const std::uint8_t target = contents ? kTargetContents : 0;
        // The | works on ints, and a braced list takes no narrowing from int to a byte, so each
        // code is cast back.
        const std::vector<StoredOperation> expected = {{static_cast<std::uint8_t>(target | kModeOr), name.value},
                                                       {static_cast<std::uint8_t>(target | kModeAndNot), name.value},
                                                       {static_cast<std::uint8_t>(target | kModeSet), name.value}};
        EXPECT_EQ(OperationsOf(materials.groups[0]), expected);
    }
}

// The whole word after the sign must be a name of the current target, with that target's prefix at
// most once. A number at the start is taken first, so "|4SKY" is OR 4, while "|SKY|NODRAW" is
// neither number nor name and gives 0.
TEST(GroupLine, ReadsFlagNamesOnlyWhereTheyNameABitOfTheTarget) {
    const GroupRow rows[] = {
        {"surface names in any letter case", "#DEFAULT x/ SKY |nodraw ~Hint", "x/", {{6, 4}, {2, 0x80}, {4, 0x100}}},
        {"both prefixes in any letter case",
         "#DEFAULT x/ |SURF_SKY |surf_Warp :cont |CONTENTS_WATER |contents_lava",
         "x/",
         {{2, 4}, {2, 8}, {3, 0x20}, {3, 8}}},
        {"aliases",
         "#DEFAULT x/ |SCROLLX |scrolly |SCROLLFLIP :cont |PROJCLIP |CORPSE |CURRENT_DN",
         "x/",
         {{2, 0x20000000}, {2, 0x40000000}, {2, 0x80000000}, {3, 0x4000}, {3, 0x4000000}, {3, 0x800000}}},
        {"the target switches back", "#DEFAULT x/ :cont |WATER :surf |WARP", "x/", {{3, 0x20}, {2, 8}}},
        {"a name of the other target reads as 0", "#DEFAULT x/ |WATER :cont |SKY", "x/", {{2, 0}, {3, 0}}},
        {"a prefix of the other target reads as 0",
         "#DEFAULT x/ |CONTENTS_SKY :cont |SURF_WATER",
         "x/",
         {{2, 0}, {3, 0}}},
        {"the prefix stands once", "#DEFAULT x/ |SURF_SURF_SKY |SURF_", "x/", {{2, 0}, {2, 0}}},
        {"names joined by | are one word that reads as 0", "#DEFAULT x/ |SKY|NODRAW", "x/", {{2, 0}}},
        {"a second sign stays part of the word", "#DEFAULT x/ ||SKY ~|SKY", "x/", {{2, 0}, {4, 0}}},
        {"parentheses separate names", "#DEFAULT x/ (|SKY)(|NODRAW)", "x/", {{2, 4}, {2, 0x80}}},
        {"a number before a name is read as the number, as before",
         "#DEFAULT x/ |4SKY 0x80NODRAW",
         "x/",
         {{2, 4}, {6, 0x80}}},
        {"a name with a number after it is no name", "#DEFAULT x/ |SKY4 :cont |CURRENT_0x |CURRENT_00", "x/",
         {{2, 0}, {3, 0}, {3, 0}}},
        {"a name that ends in digits", "#DEFAULT x/ |TRANS33 :cont CURRENT_0 |current_270", "x/",
         {{2, 0x10}, {7, 0x40000}, {3, 0x200000}}},
        {"numbers that begin with a letter read as before", "#DEFAULT x/ |inf |nan", "x/", {{2, 0}, {2, 0}}},
        {"the top bits", "#DEFAULT x/ N64_SCROLL_FLIP :cont PROJECTILE", "x/", {{6, 0x80000000}, {7, 0x80000000}}},
    };
    ExpectGroups(rows);
}

// Definitions are replaced as plain text before the line is split, even inside a longer word: with
// ND as "|NOD", "NDRAW" becomes "|NODRAW" and reads as OR 0x80. A switch inside a value lasts
// beyond it, which is why "|WARP" after ":cont |1" finds no contents name and gives {3, 0}.
TEST(GroupLine, ExpandsDefinitionsBeforeItReadsNames) {
    const GroupRow rows[] = {
        {"a file's own SKY wins", "#DEFINE SKY 16\n#DEFAULT x/ |SKY", "x/", {{2, 16}}},
        {"a definition may switch the target", "#DEFINE SKY :cont |1\n#DEFAULT x/ SKY |WARP", "x/", {{3, 1}, {3, 0}}},
        {"a definition may hold names",
         "#DEFINE LIQUID :cont ~SOLID |WATER\n#DEFAULT x/ LIQUID :surf |WARP",
         "x/",
         {{5, 1}, {3, 0x20}, {2, 8}}},
        // "|MONSTERCLIP" becomes the one word "|MONSTER|1".
        {"a definition's name inside a flag name changes it",
         "#DEFINE CLIP |1\n#DEFAULT x/ :cont |MONSTERCLIP",
         "x/",
         {{3, 0}}},
        {"a definition that makes a name", "#DEFINE ND |NOD\n#DEFAULT x/ NDRAW", "x/", {{2, 0x80}}},
    };
    ExpectGroups(rows);
}

TEST(GroupLine, KeepsTheFirstTwentyOperations) {
    std::string line = "#DEFAULT x/";
    std::vector<StoredOperation> expected;
    // Each operand is its own position, so a lost or shifted operation shows in the comparison,
    // not only in the count.
    for (int i = 1; i <= 22; ++i) {
        line += " |";
        line += IntegerText(i);
        if (i <= kMaxOperations) expected.push_back({2, static_cast<std::uint32_t>(i)});
        if (i == 21) line += " :cont";  // target words after the limit still count for nothing
    }
    const MaterialSet materials = LoadTexts({line});
    ASSERT_EQ(materials.groups.size(), 1u);
    EXPECT_EQ(materials.groups[0].operationCount, kMaxOperations);
    EXPECT_EQ(OperationsOf(materials.groups[0]), expected);
}

// The words after the twentieth operation are counted from their bytes; a walk word by word
// counts every word but the switches.
TEST(GroupLine, CountsTheWordsBeyondTheTwentiethAsAWalkWould) {
    // Near misses such as ":surfx", ":SURF" and ":cont:surf" are ordinary words. "(:surf)" and
    // ":surf(" do hold a switch, because parentheses separate words.
    const std::string_view pieces[] = {"|1",     ":surf", ":cont", ":surfx", "x:cont", "(:surf)", ":SURF",
                                       ":sur",   "(",     ")",     "\t",     " ",      "  ",      ":cont:surf",
                                       ":surf(", "\x1a", "#",     "\xff"};
    Generator generate(35);
    for (int round = 0; round < 600; ++round) {
        std::string tail;
        const std::size_t length = generate.Below(12);
        for (std::size_t i = 0; i < length; ++i) {
            // Without a blank two pieces can join into a new word: ":surf" followed by "|1" is the
            // single word ":surf|1", which is no switch.
            if (!tail.empty() && generate.Percent(70)) tail += ' ';
            tail += pieces[generate.Below(std::size(pieces))];
        }
        // The split works on a copy, since the checks below need the tail as it was written.
        std::string split = tail;
        const std::int32_t count = SplitWords(split);
        WordCursor words(split);
        std::size_t switches = 0;
        for (std::int32_t w = 0; w < count; ++w) {
            const std::string_view word = words.Next();
            switches += word == ":surf" || word == ":cont";
        }
        EXPECT_EQ(material_detail::WordStarts(tail), static_cast<std::size_t>(count)) << tail;
        EXPECT_EQ(material_detail::SwitchWords(tail), switches) << tail;

        std::string line = "x/";
        // Fills all twenty places, so that the count in the note comes from the tail alone.
        for (int i = 0; i < kMaxOperations; ++i) line += " |1";
        std::vector<MaterialNote> notes;
        // ReadGroupLine takes the text behind "#DEFAULT". The blank keeps the tail's first piece
        // from joining the last "|1".
        ReadGroupLine(line + " " + tail, MaterialNotes{&notes});
        // Stays 0 when there is no such note, which is right for a tail that is empty or holds
        // only switches.
        std::uint32_t dropped = 0;
        for (const MaterialNote& note : notes)
            if (note.problem == MaterialProblem::OperationsDropped) dropped = note.count;
        // A tail ":cont |1 :surfx" has three words and one switch, so two operations are dropped.
        EXPECT_EQ(dropped, static_cast<std::size_t>(count) - switches) << tail;
    }
}

TEST(GroupLine, BytesAfterTheLastOperationStayZero) {
    const MaterialGroup group = ReadGroupLine("x/ |0x01020304");
    // The code comes first, then the operand with its lowest byte first: 0x01020304 is stored as
    // 04 03 02 01.
    const std::uint8_t expected[kOperationBytes] = {0x02, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(group.operations, expected, kOperationBytes));
    // Runs from byte 5 to the end of the last of the twenty places, so groups with equal
    // operations also have equal bytes here.
    for (int i = kOperationBytes; i < kMaxOperations * kOperationBytes; ++i)
        EXPECT_EQ(group.operations[i], 0) << i;
    // A group read by itself has no names yet; its place in the names list is known only once it
    // joins a set.
    EXPECT_EQ(group.firstName, 0u);
    EXPECT_EQ(group.nameCount, 0u);
}

TEST(GroupLine, GroupAddedAfterNamesStartsItsNamesAtTheEnd) {
    // The names a, b and c take records 0 to 2 of the list that all groups share, so the second
    // group's names would start at 3.
    const MaterialSet materials = LoadTexts({"#DEFAULT x/\na b c\n#DEFAULT y/ 1\n"});
    ASSERT_EQ(materials.groups.size(), 2u);
    EXPECT_EQ(materials.groups[1].firstName, 3u);
    EXPECT_EQ(materials.groups[1].nameCount, 0u);
}

}  // namespace
}  // namespace pelmory
