// Definition expansion's shortcuts, each one alone and all of them together, against the steps
// as they are written, on generated tables and texts and on rows made to reach the bounds; and
// files whose definition lines build the table as the loader builds it.
#include <initializer_list>
#include <random>
#include <utility>

#include "material/define_table.h"
#include "material_test_support.h"

namespace pelmory {
namespace {

// ---- Generated input -----------------------------------------------------------------------

DefineEntry Definition(std::string_view name, std::string_view value) {
    DefineEntry entry;
    StoreText(entry.name, name);
    StoreText(entry.value, value);
    return entry;
}

// ---- The plain steps -----------------------------------------------------------------------

// The steps as they are written: every pass visits every entry in table order; an entry replaces
// the first occurrence of its name and searches again from the first character.
bool ExpandLiterally(std::string& text, const std::vector<DefineEntry>& defines) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const DefineEntry& entry : defines) {
        const std::string_view name = Trim(ReadText(entry.name));
        if (!name.empty()) entries.emplace_back(name, Trim(ReadText(entry.value)));
    }
    int budget = kMaxReplacements;
    bool changed = !entries.empty();
    while (changed) {
        changed = false;
        for (const auto& [name, value] : entries) {
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, name.size(), value);
                changed = true;
                if (--budget == 0 || (value.size() > name.size() && text.size() > kMaxExpandedLength)) {
                    text = std::string(Trim(text));
                    return true;
                }
            }
        }
    }
    text = std::string(Trim(text));
    return false;
}

// Each shortcut alone.
constexpr DefineShortcuts kCandidatesAlone{true, false, false, false, false};
constexpr DefineShortcuts kSearchOnAlone{false, true, false, false, false};
constexpr DefineShortcuts kChangedOnlyAlone{false, false, true, false, false};
constexpr DefineShortcuts kRepeatedLineAlone{false, false, false, true, false};
constexpr DefineShortcuts kToBoundAlone{false, false, false, false, true};

// The text is expanded twice with one table, as two equal lines of a file are.
void ExpectSameExpansion(const std::string& text, const std::vector<DefineEntry>& defines,
                         const DefineShortcuts& shortcuts) {
    const DefineTablePointer table = NewDefineTable(shortcuts);
    for (const DefineEntry& entry : defines) AddDefine(*table, entry);
    std::string literal = text;
    const bool literalBound = ExpandLiterally(literal, defines);
    for (int time = 0; time < 2; ++time) {
        std::string quick = text;
        const bool quickBound = ExpandDefines(quick, *table);
        ASSERT_EQ(quick, literal) << "text \"" << text << "\"";
        ASSERT_EQ(quickBound, literalBound) << "text \"" << text << "\"";
    }
}

// ---- Generated tables and texts ------------------------------------------------------------

// Names and values over a few letters, so that names occur often, inside each other, across
// the edges of inserted values and inside their own values; now and then a blank to trim or a
// value longer than its field.
std::vector<DefineEntry> GeneratedTable(Generator& generate, std::size_t entries) {
    std::vector<DefineEntry> defines;
    for (std::size_t e = 0; e < entries; ++e) {
        std::string name = generate.Text("abc", 4);
        std::string value = generate.Text("abc |1", 6);
        if (generate.Percent(5)) name = Cat({" ", name, " "});
        if (generate.Percent(3)) value = std::string(70, 'a');
        if (generate.Percent(3)) name = std::string(40, 'b');
        defines.push_back(Definition(name, value));
    }
    return defines;
}

std::string GeneratedText(Generator& generate) {
    std::string text = generate.Text("abcx |", 48);
    if (generate.Percent(5)) text += std::string(1, '\0');
    if (generate.Percent(5)) text = Cat({"  ", text, "  "});
    return text;
}

// Few entries: the search that goes on after a replacement.
void ExpectFewEntries(const DefineShortcuts& shortcuts) {
    Generator generate(11);
    for (int round = 0; round < 20000; ++round) {
        const std::vector<DefineEntry> defines = GeneratedTable(generate, generate.Below(9));
        ExpectSameExpansion(GeneratedText(generate), defines, shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Hundreds of entries and short texts: the entries whose names the text holds, found again
// around every change.
void ExpectManyEntries(const DefineShortcuts& shortcuts) {
    Generator generate(12);
    for (int round = 0; round < 1000; ++round) {
        const std::vector<DefineEntry> defines = GeneratedTable(generate, 200 + generate.Below(300));
        ExpectSameExpansion(GeneratedText(generate), defines, shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Names that mostly do not occur, as in a file of thousands of definitions: "M" and digits.
void ExpectManyEntriesOfDistinctNames(const DefineShortcuts& shortcuts) {
    Generator generate(13);
    for (int round = 0; round < 300; ++round) {
        std::vector<DefineEntry> defines;
        const std::size_t entries = 150 + generate.Below(1500);
        for (std::size_t e = 0; e < entries; ++e) {
            defines.push_back(Definition(Cat({"M", generate.Text("0123", 3)}), generate.Text("M0123 |", 8)));
        }
        ExpectSameExpansion(generate.Text("M0123 :|", 40), defines, shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Texts of hundreds of bytes: occurrences come to lie inside inserted values and at their edges,
// far from the start.
void ExpectLongTexts(const DefineShortcuts& shortcuts) {
    Generator generate(15);
    for (int round = 0; round < 200; ++round) {
        const std::size_t entries = generate.Percent(50) ? generate.Below(9) : 150 + generate.Below(200);
        const std::vector<DefineEntry> defines = GeneratedTable(generate, entries);
        std::string text;
        const std::size_t pieces = 1 + generate.Below(12);
        for (std::size_t piece = 0; piece < pieces; ++piece) text += GeneratedText(generate);
        ExpectSameExpansion(text, defines, shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// ---- Rows at the bounds --------------------------------------------------------------------

void ExpectRowsAtTheBounds(const DefineShortcuts& shortcuts) {
    struct Row {
        const char* label;
        std::vector<DefineEntry> defines;
        std::string text;
    };
    std::vector<DefineEntry> many;
    for (int e = 0; e < 300; ++e) {
        many.push_back(Definition(Cat({"N", IntegerText(e)}), Cat({"N", IntegerText(e + 1)})));
    }
    many.push_back(Definition("N300", "xN0y"));
    std::vector<DefineEntry> doubling;
    for (int level = 0; level < 40; ++level) {
        const std::string next = Cat({"Q", IntegerText(level + 1), ";"});
        doubling.push_back(Definition(Cat({"Q", IntegerText(level), ";"}), Cat({next, next})));
    }
    // Hundreds of entries, so that only the candidates are visited: names that are the start of
    // one another, each with a value of its own.
    std::vector<DefineEntry> prefixes;
    for (int e = 0; e < 200; ++e) prefixes.push_back(Definition(Cat({"N", IntegerText(e)}), "|1"));
    std::vector<DefineEntry> growsAtItsStart = prefixes;
    growsAtItsStart.push_back(Definition("|1", "|120295 |1 |1 |118179 |1"));
    std::vector<DefineEntry> staysAsItIs = prefixes;
    staysAsItIs.push_back(Definition("|1", "|1"));
    std::vector<DefineEntry> growsAtItsEnd = prefixes;
    growsAtItsEnd.push_back(Definition("|1", "|1 N1 |1 N12"));
    // A name that a replacement completes with the first byte it inserts, and one that a second
    // replacement by the same entry completes with the byte after its value; none of the
    // other names is longer.
    std::vector<DefineEntry> completedAtTheStart = prefixes;
    completedAtTheStart.push_back(Definition("Q", "Y"));
    completedAtTheStart.push_back(Definition("xxxxY", "|8"));
    std::vector<DefineEntry> completedAtTheEnd = prefixes;
    completedAtTheEnd.push_back(Definition("Q", "Jabcd"));
    completedAtTheEnd.push_back(Definition("abcdZ", "|8"));
    std::vector<DefineEntry> definedAgain = prefixes;
    for (int e = 0; e < 50; ++e) definedAgain.push_back(Definition("|1", e % 2 ? "N7|1 |1" : "|1"));
    // A chain that goes back one entry a pass, so that each pass makes one replacement; its
    // last link leads to its start.
    std::vector<DefineEntry> backwards;
    for (int e = 0; e < 300; ++e) {
        const int next = e > 0 ? e - 1 : 299;
        backwards.push_back(Definition(Cat({"C", IntegerText(e), "x"}), Cat({"C", IntegerText(next), "x"})));
    }
    std::vector<DefineEntry> shortBackwards;
    for (int e = 0; e < 100; ++e) {
        const int next = e > 0 ? e - 1 : 99;
        shortBackwards.push_back(Definition(Cat({"C", IntegerText(e), "x"}), Cat({"C", IntegerText(next), "x"})));
    }
    // Two replacements a pass, both at the end of a text that grows by 30 bytes a pass: the
    // searches start from where the text last changed, not from its start.
    const std::vector<DefineEntry> growsAtTheEnd = {Definition("AB", Cat({std::string(30, 'A'), " CB"})),
                                                    Definition("C", "A")};
    std::vector<DefineEntry> manyGrowAtTheEnd = prefixes;
    manyGrowAtTheEnd.insert(manyGrowAtTheEnd.end(), growsAtTheEnd.begin(), growsAtTheEnd.end());
    // Two cycles across passes, one at the start of the text and one in its middle, which moves
    // as the start grows, beside names of a frequent first byte that never occur: each pass
    // changes the text in two places far apart (the shape of a file found by fuzzing).
    const std::string runOfC(30, 'c');
    const std::vector<DefineEntry> growsInTwoPlaces = {
        Definition(Cat({runOfC, "cZ"}), "|1"), Definition("cccd", "x"), Definition("ab", Cat({"Xb", runOfC})),
        Definition("X", "a"),
        Definition("de", Cat({"Ye", runOfC, "d"})),
        Definition("Y", "d"),
        Definition(Cat({runOfC, "ed"}), "|2")};
    // A cycle at the start of a text of runs of 'c', beside names that begin with 'c' and fail
    // there again and again and names with bytes the text lacks (the shape of a crafted file).
    const std::vector<DefineEntry> cycleInRunsOfC = {
        Definition("Q", "A#DFEINE AB |1"),
        Definition("A#DFEINE", "AB |1 A"),
        Definition("A", Cat({std::string(10, 'c'), "a", std::string(53, 'c')})),
        Definition(Cat({std::string(10, 'c'), "a", std::string(21, 'c')}), "|2"),
        Definition(Cat({"|2", std::string(30, 'c')}), "|1"),
        Definition("|1cc", Cat({std::string(34, 'c'), "&", std::string(29, 'c')})),
        Definition(std::string(32, 'c'), "|1")};
    // The same cycle in many places of one text: between two visits of an entry the text
    // changes in more places than are kept apart, and after more replacements than are played
    // again.
    std::string sites;
    for (int site = 0; site < 12; ++site) sites += "ab.";
    std::string manyNames;
    for (int e = 0; e < 120; ++e) manyNames += Cat({"N", IntegerText(e * 7 % 230), " "});
    const std::string longText = Cat({std::string(3000, '.'), " N15 ", std::string(3000, ':'), " N150|1"});
    // Replacements by another entry first, so that a value that holds its name has only part of
    // the budget left when it starts to repeat.
    std::string deletedFirst(500, 'D');
    deletedFirst += " A";
    const Row rows[] = {
        {"a value that holds its name", {Definition("A", "xAy")}, "A"},
        {"a value that holds its name twice", {Definition("A", "xAyAz")}, "A"},
        {"a value that holds its name, other occurrences after it", {Definition("A", "xAy")}, "A A .A"},
        {"a value that holds its name after fewer bytes than the name has",
         {Definition("abcd", "xabcdy")},
         "abcd"},
        {"a value that holds its name, an occurrence across the bytes before it",
         {Definition("aa", "baab")},
         "aa"},
        {"a value that holds its name, the text before it ends in part of the name",
         {Definition("abcd", "dabcd")},
         "abcabcd"},
        {"a value that holds its name at its start, growth up to the length bound exactly",
         {Definition("A", "AAAAAAAAA")},
         std::string(16384 - 8 * 600 - 1, '.') + "A"},
        {"growth that reaches 16384 bytes exactly, then passes it",
         {Definition("A", "xAy")},
         Cat({std::string(16381, '.'), "A"})},
        {"a value that holds its name once the budget is partly used",
         {Definition("D", ""), Definition("A", "xAy")},
         deletedFirst},
        {"a value that holds its name, reached in a later pass",
         {Definition("A", "xAy"), Definition("Q", "A")},
         "Q Q"},
        {"a value that holds its name at its start", {Definition("SKY", "SKYSKY")}, "x/ SKY 1"},
        {"a value that holds its name at its end", {Definition("W", "|32 W")}, "x/ W"},
        {"growth past 16384 bytes", {Definition("A", std::string(64, 'A'))}, "A"},
        {"growth past 16384 bytes from a long text",
         {Definition("A", "xAy")},
         Cat({std::string(16383, '.'), "A"})},
        {"a text already past 16384 bytes that shrinks", {Definition("D", "")}, std::string(20000, 'D')},
        {"a cycle of two names", {Definition("A", "BB"), Definition("B", "AA")}, "A"},
        {"a value that holds its name, and an occurrence across its start", {Definition("ab", "bab")}, "aab"},
        {"a value that holds its name, and an occurrence across its end", {Definition("ab", "bab")}, "abb"},
        {"a value that holds its name across its own copies", {Definition("aba", "bab")}, "abaaba"},
        {"cycles at the start and in the middle of a growing text", growsInTwoPlaces, "ab.de|dede"},
        {"cycles at the start and in the middle of a growing text, a long one", growsInTwoPlaces,
         Cat({"ab", longText, "de", std::string(300, 'c'), "ed"})},
        {"one cycle in a few places of a text", growsInTwoPlaces, "ab.ab.ab.de.ab"},
        {"a cycle at the start of runs of one byte", cycleInRunsOfC, "A"},
        {"a cycle at the start of runs of one byte, other names after it", cycleInRunsOfC, "QB x/ A |1"},
        {"one cycle in many places of a text", growsInTwoPlaces, sites},
        {"one cycle in many places of a text, many entries",
         [&] {
             std::vector<DefineEntry> defines = prefixes;
             defines.insert(defines.end(), growsInTwoPlaces.begin(), growsInTwoPlaces.end());
             return defines;
         }(),
         Cat({sites, manyNames})},
        {"a cycle across passes", {Definition("ab", "Xb"), Definition("X", "a")}, "Xb"},
        {"a chain through hundreds of entries back to its start", many, "N0"},
        {"a cycle across passes at the end of a growing text", growsAtTheEnd, "d/ AB"},
        {"a cycle across passes at the end of a growing text, names before it", growsAtTheEnd, "C AB AB C AB"},
        {"definitions that double at every level", doubling, "x/ Q0; Q20;"},
        {"a replacement that forms an occurrence before it", {Definition("ab", "a"), Definition("aab", "X")},
         "aaaabbbb"},
        {"an empty value joining the text on both sides",
         {Definition("b", ""), Definition("aa", "c")},
         "abababa"},
        {"many entries, a value that holds its name at its start", growsAtItsStart, "N12 |1"},
        {"many entries, a value that holds its name at its start, a long text", growsAtItsStart, longText},
        {"many entries, a value that holds its name at its end", growsAtItsEnd, manyNames},
        {"many entries, a value that is its own name", staysAsItIs, "N4808 |1"},
        {"many entries, a value that is its own name, a long text", staysAsItIs, longText},
        {"many entries, names that are the start of others", prefixes, manyNames},
        {"many entries, a name completed by the first byte of a value", completedAtTheStart, ".xxxxQ"},
        {"many entries, a name completed by the byte after a value", completedAtTheEnd, "QQZ"},
        {"many entries, a name defined again and again", definedAgain, Cat({manyNames, "|1"})},
        {"many entries, a cycle across passes at the end of a long text", manyGrowAtTheEnd,
         Cat({manyNames, longText, " AB"})},
        {"a chain back to its start, one replacement a pass", backwards, "C299x"},
        {"a chain back to its start in a long text", backwards, Cat({longText, "C150x"})},
        {"a chain of a hundred entries back to its start in a long text", shortBackwards,
         Cat({longText, "C50x"})},
        {"a chain of a hundred entries that ends in a long text", shortBackwards, Cat({"C50x", longText})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ExpectSameExpansion(row.text, row.defines, shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void ExpectEveryFamily(const DefineShortcuts& shortcuts) {
    for (void (*family)(const DefineShortcuts&) : {ExpectFewEntries, ExpectManyEntries, ExpectManyEntriesOfDistinctNames,
                                                    ExpectLongTexts, ExpectRowsAtTheBounds}) {
        family(shortcuts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(DefineShortcuts, CandidatesAloneGiveThePlainText) { ExpectEveryFamily(kCandidatesAlone); }

TEST(DefineShortcuts, SearchOnAloneGivesThePlainText) { ExpectEveryFamily(kSearchOnAlone); }

TEST(DefineShortcuts, ChangedOnlyAloneGivesThePlainText) { ExpectEveryFamily(kChangedOnlyAlone); }

TEST(DefineShortcuts, RepeatedLineAloneGivesThePlainText) { ExpectEveryFamily(kRepeatedLineAlone); }

TEST(DefineShortcuts, ToBoundAloneGivesThePlainText) { ExpectEveryFamily(kToBoundAlone); }

TEST(DefineShortcuts, AllTogetherGiveThePlainText) { ExpectEveryFamily(DefineShortcuts{}); }

// ---- Files ---------------------------------------------------------------------------------

// Loads the lines as one file and checks every group (prefix and operations) against the
// literal steps, with the table built line by line as the loader builds it: each definition
// line is expanded with the entries above it, then split into its name and value. Gives the
// number of lines that a bound stopped.
int ExpectFileLoadsAsTheLiteralStepsGive(const std::vector<std::string>& lines) {
    int bounded = 0;
    std::string file;
    std::vector<DefineEntry> defines;
    std::vector<MaterialGroup> expectedGroups;
    for (const std::string& line : lines) {
        file += Cat({line, "\n"});
        const bool definition = line.starts_with("#DEFINE");
        std::string text(Trim(std::string_view(line).substr(definition ? 7 : 8)));
        if (ExpandLiterally(text, defines)) ++bounded;
        if (!definition) {
            expectedGroups.push_back(ReadGroupLine(text));
            continue;
        }
        const std::int32_t count = SplitWords(text);
        WordCursor words(text);
        if (count == 0) continue;
        const std::string name(words.Next());
        std::string value;
        for (std::int32_t i = 1; i < count; ++i) {
            if (i > 1) value += ' ';
            value += words.Next();
        }
        defines.push_back(Definition(name, value));
    }
    const MaterialSet materials = LoadTexts({file});
    EXPECT_EQ(materials.groups, expectedGroups);
    return bounded;
}

TEST(DefineExpansionInFiles, FileWithThousandsOfDefinitionsLoadsAsTheLiteralStepsGive) {
    std::vector<std::string> lines;
    for (int n = 0; n < 1500; ++n) {
        lines.push_back(
            Cat({"#DEFINE M", IntegerText(n % 997), " ", n % 3 ? "p" : "M", IntegerText(n % 13), "/"}));
        if (n % 50 == 0) lines.push_back(Cat({"#DEFAULT M", IntegerText(n % 997)}));
    }
    ExpectFileLoadsAsTheLiteralStepsGive(lines);
}

TEST(DefineExpansionInFiles, FileThatDefinesItsNamesAgainLoadsAsTheLiteralStepsGive) {
    // Hundreds of names N<number> with the value "|1", many of them defined twice: the second
    // definition of a name defines "|1" itself, every later line that holds "|1" stops at a
    // bound, and its first word is defined again and again. Now and then a name that is the
    // start of others, a line without a value, bytes above 127, and "|1" defined again with a
    // value that holds it at its start (the rows at the bounds grow texts with such a value).
    Generator generate(14);
    std::vector<std::string> lines;
    const auto number = [&](std::size_t below) {
        return IntegerText(static_cast<std::int32_t>(generate.Below(below)));
    };
    for (int n = 0; n < 400; ++n) {
        std::string line = Cat({"#DEFINE N", number(150), " |1"});
        if (generate.Percent(4)) line = Cat({"#DEFINE N", number(15)});
        if (generate.Percent(3)) line = Cat({"#DEFINE N", number(150), " |"});
        if (generate.Percent(2)) line = Cat({"#DEFINE N\xbc\xce", std::string(40, '\x80'), " |1"});
        if (n == 200) line = "#DEFINE |1 |120295 |1 |1 |118179 |1";
        lines.push_back(line);
        if (n % 40 == 39) lines.push_back(Cat({"#DEFAULT N", IntegerText(n % 150), "/ |1 N12"}));
    }
    const int bounded = ExpectFileLoadsAsTheLiteralStepsGive(lines);
    EXPECT_GT(bounded, 200) << "the file no longer has the shape it is meant to have";
}

// Files crafted so that nearly every line is stopped by a bound, which once took minutes: each
// must still load as the literal steps give it.
TEST(DefineExpansionInFiles, CraftedFilesOfBoundedLinesLoadAsTheLiteralStepsGive) {
    struct Row {
        const char* label;
        std::vector<std::string> lines;
        int bounded;
    };
    // "#DEFINE D10 ..." is expanded by D1 and stored under ":cont" with a value that holds
    // ":cont", so every later line loops to a bound; the group lines show the table.
    std::vector<std::string> earlierNames;
    for (int n = 0; n < 30; ++n) earlierNames.push_back(Cat({"#DEFINE D", IntegerText(n), " :cont |", IntegerText(n)}));
    earlierNames.push_back("#DEFAULT x/ D5 D12 D29 :surf 1");
    std::vector<std::string> again;
    for (int round = 0; round < 4; ++round) {
        for (const char* line : {"#DEFINE WATER |32 WATER", "#DEFINE A xAy", "#DEFINE SKY SKYSKY", "#DEFINE LAVA SLIME",
                                 "#DEFINE SLIME |8 LAVA", "#DEFINE CYA CYB", "#DEFINE CYB CYC", "#DEFINE CYC |1 CYA",
                                 "#DEFAULT d/ WATER A SKY LAVA CYA SLIME"}) {
            again.emplace_back(line);
        }
    }
    std::vector<std::string> doublingLetter = {"#DEFINE e ee"};
    for (int n = 0; n < 20; ++n) doublingLetter.emplace_back("#DEFAULT x/ e |1");
    // Equal lines with a definition between them: the second is expanded with the new one.
    const std::vector<std::string> equalLines = {"#DEFINE e ee", "#DEFAULT x/ e f", "#DEFAULT x/ e f",
                                                 "#DEFINE f |1", "#DEFAULT x/ e f", "#DEFAULT x/ e f"};
    const Row rows[] = {
        {"definition names that hold earlier names", earlierNames, 20},
        {"self-referential and cyclic definitions again and again", again, 32},
        {"a doubling letter used again and again", doublingLetter, 20},
        {"equal lines around a definition", equalLines, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ExpectFileLoadsAsTheLiteralStepsGive(row.lines), row.bounded);
    }
}

}  // namespace
}  // namespace pelmory
