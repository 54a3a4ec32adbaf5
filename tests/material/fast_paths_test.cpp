// The quick ways of the material steps checked against the literal rules they stand for, on
// generated inputs: definition expansion (prepared tables, candidate entries, the search that
// goes on after a replacement), the name index, the words of names and definition lines walked
// in place, and flag effects composed once per texture.
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "material_test_support.h"

namespace pelmory {
namespace {

// ---- Generated input -----------------------------------------------------------------------

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::size_t Below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    bool Percent(std::size_t percent) { return Below(100) < percent; }
    std::uint32_t Bits() { return static_cast<std::uint32_t>(random_()); }

    std::string Text(std::string_view alphabet, std::size_t most) {
        std::string text;
        const std::size_t length = Below(most + 1);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[Below(alphabet.size())];
        return text;
    }

private:
    std::mt19937 random_;
};

// Texts joined into one (GCC 12 warns wrongly about chains of std::string + on literals).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

DefineEntry Definition(std::string_view name, std::string_view value) {
    DefineEntry entry;
    StoreText(entry.name, name);
    StoreText(entry.value, value);
    return entry;
}

// ---- Definition expansion ------------------------------------------------------------------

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

void ExpectSameExpansion(const std::string& text, const std::vector<DefineEntry>& defines) {
    std::string quick = text;
    std::string literal = text;
    const bool quickBound = ExpandDefines(quick, defines);
    const bool literalBound = ExpandLiterally(literal, defines);
    ASSERT_EQ(quick, literal) << "text \"" << text << "\"";
    ASSERT_EQ(quickBound, literalBound) << "text \"" << text << "\"";
}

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

TEST(DefineExpansionQuickly, MatchesTheLiteralStepsWithAFewEntries) {
    // With few entries every entry is visited on every pass: this checks the prepared table and
    // the search that goes on after a replacement.
    Generator generate(11);
    for (int round = 0; round < 20000; ++round) {
        const std::vector<DefineEntry> defines = GeneratedTable(generate, generate.Below(9));
        ExpectSameExpansion(GeneratedText(generate), defines);
        if (HasFatalFailure()) return;
    }
}

TEST(DefineExpansionQuickly, MatchesTheLiteralStepsWithManyEntries) {
    // Hundreds of entries and short texts: only the entries whose names the text can hold are
    // visited, and the windows around every inserted value are looked up again.
    Generator generate(12);
    for (int round = 0; round < 1000; ++round) {
        const std::vector<DefineEntry> defines = GeneratedTable(generate, 200 + generate.Below(300));
        ExpectSameExpansion(GeneratedText(generate), defines);
        if (HasFatalFailure()) return;
    }
}

TEST(DefineExpansionQuickly, MatchesTheLiteralStepsWithManyEntriesOfDistinctNames) {
    // Names that mostly do not occur, as in a file of thousands of definitions: "M" and digits.
    Generator generate(13);
    for (int round = 0; round < 300; ++round) {
        std::vector<DefineEntry> defines;
        const std::size_t entries = 150 + generate.Below(1500);
        for (std::size_t e = 0; e < entries; ++e) {
            defines.push_back(Definition(Cat({"M", generate.Text("0123", 3)}), generate.Text("M0123 |", 8)));
        }
        const std::string text = generate.Text("M0123 :|", 40);
        ExpectSameExpansion(text, defines);
        if (HasFatalFailure()) return;
    }
}

TEST(DefineExpansionQuickly, MatchesTheLiteralStepsOnLongTexts) {
    // Texts of hundreds of bytes: a replacement far from the end leaves the held text split
    // around it, and occurrences come to lie across the split, inside inserted values and at
    // their edges.
    Generator generate(15);
    for (int round = 0; round < 200; ++round) {
        const std::size_t entries = generate.Percent(50) ? generate.Below(9) : 150 + generate.Below(200);
        const std::vector<DefineEntry> defines = GeneratedTable(generate, entries);
        std::string text;
        const std::size_t pieces = 1 + generate.Below(12);
        for (std::size_t piece = 0; piece < pieces; ++piece) text += GeneratedText(generate);
        ExpectSameExpansion(text, defines);
        if (HasFatalFailure()) return;
    }
}

TEST(DefineExpansionQuickly, MatchesTheLiteralStepsAtTheBounds) {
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
    const Row rows[] = {
        {"a value that holds its name", {Definition("A", "xAy")}, "A"},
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
        ExpectSameExpansion(row.text, row.defines);
    }
}

// Loads the lines as one file and checks every group's prefix against the literal steps, with
// the table built line by line as the loader builds it: each definition line is expanded with
// the entries above it, then split into its name and value. Gives the number of lines that a
// bound stopped.
int ExpectFileLoadsAsTheLiteralStepsGive(const std::vector<std::string>& lines) {
    int bounded = 0;
    std::string file;
    std::vector<DefineEntry> defines;
    std::vector<std::string> expectedPrefixes;
    for (const std::string& line : lines) {
        file += Cat({line, "\n"});
        const bool definition = line.starts_with("#DEFINE");
        std::string text(Trim(std::string_view(line).substr(definition ? 7 : 8)));
        if (ExpandLiterally(text, defines)) ++bounded;
        const std::int32_t count = SplitWords(text);
        WordCursor words(text);
        if (!definition) {
            expectedPrefixes.push_back(std::string(count > 0 ? words.Next().substr(0, 22) : ""));
            continue;
        }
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
    EXPECT_EQ(materials.groups.size(), expectedPrefixes.size());
    for (std::size_t g = 0; g < std::min(expectedPrefixes.size(), materials.groups.size()); ++g) {
        EXPECT_EQ(ReadText(materials.groups[g].prefix), expectedPrefixes[g]) << "group " << g;
    }
    return bounded;
}

TEST(DefineExpansionQuickly, FileWithThousandsOfDefinitionsLoadsAsTheLiteralStepsGive) {
    std::vector<std::string> lines;
    for (int n = 0; n < 1500; ++n) {
        lines.push_back(
            Cat({"#DEFINE M", IntegerText(n % 997), " ", n % 3 ? "p" : "M", IntegerText(n % 13), "/"}));
        if (n % 50 == 0) lines.push_back(Cat({"#DEFAULT M", IntegerText(n % 997)}));
    }
    ExpectFileLoadsAsTheLiteralStepsGive(lines);
}

TEST(DefineExpansionQuickly, FileThatDefinesItsNamesAgainLoadsAsTheLiteralStepsGive) {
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

// ---- Words of names and definition lines ---------------------------------------------------

// The words as SplitWords and WordCursor give them.
std::vector<std::string> SplitLiterally(std::string_view line) {
    std::string text(line);
    const std::int32_t count = SplitWords(text);
    WordCursor cursor(text);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < count; ++i) words.emplace_back(cursor.Next());
    return words;
}

std::string GeneratedLine(Generator& generate) {
    std::string line;
    const std::size_t words = generate.Below(80);
    for (std::size_t w = 0; w < words; ++w) {
        line += generate.Text(" \t()", 3);
        line += generate.Text("abz01_/.;#", 12);
    }
    line += generate.Text(" \t()", 2);
    if (generate.Percent(10)) line.insert(generate.Below(line.size() + 1), 1, '\0');
    return line;
}

TEST(NamesLinesQuickly, GiveTheWordsSplitWordsGives) {
    Generator generate(21);
    for (int round = 0; round < 3000; ++round) {
        const std::string line = GeneratedLine(generate);
        if (line.starts_with(";") || line.starts_with("#DEFINE") || line.starts_with("#DEFAULT")) continue;
        const MaterialSet materials = LoadTexts({Cat({"#DEFAULT x/\n", line, "\n"})});
        std::vector<std::string> names;
        for (const MaterialName& name : materials.names) names.emplace_back(ReadText(name.name));
        std::vector<std::string> expected;
        for (const std::string& word : SplitLiterally(line)) {
            MaterialName stored;
            StoreText(stored.name, word);
            // A name the group lists already is not stored again.
            const std::string kept(ReadText(stored.name));
            if (std::find(expected.begin(), expected.end(), kept) == expected.end()) expected.push_back(kept);
        }
        ASSERT_EQ(names, expected) << "round " << round;
    }
}

TEST(DefinitionLinesQuickly, JoinTheWordsSplitWordsGives) {
    // The definition's value is seen through a group line that uses it: it must give the group
    // that a group line written with the value's words joined by blanks gives.
    Generator generate(22);
    for (int round = 0; round < 3000; ++round) {
        std::string words = "p/";
        const std::size_t count = 1 + generate.Below(30);
        for (std::size_t w = 0; w < count; ++w) {
            words += generate.Text(" \t()", 3);
            words += generate.Percent(20) ? std::string(generate.Percent(50) ? ":cont" : ":surf")
                                          : generate.Text("|~", 1) + generate.Text("0123456789", 3);
        }
        if (generate.Percent(10)) words.insert(2 + generate.Below(words.size() - 1), 1, '\0');
        const std::vector<std::string> split = SplitLiterally(words);
        std::string value;
        for (std::size_t w = 0; w < split.size(); ++w) {
            if (w > 0) value += ' ';
            value += split[w];
        }
        DefineEntry stored;
        StoreText(stored.value, value);  // cut to its width, then used trimmed
        const MaterialSet defined = LoadTexts({Cat({"#DEFINE QQ ", words, "\n#DEFAULT QQ\n"})});
        const MaterialSet expected = LoadTexts({Cat({"#DEFAULT ", Trim(ReadText(stored.value)), "\n"})});
        ASSERT_EQ(defined.groups, expected.groups) << "round " << round;
    }
}

// ---- The name index ------------------------------------------------------------------------

using Groups = std::vector<std::uint32_t>;
using Key = std::pair<std::string, std::string>;

// Every group in table order and each of its names: the groups that list a key, each once.
std::map<Key, Groups> GroupsLiterally(const MaterialSet& materials) {
    std::map<Key, Groups> groups;
    for (std::uint32_t g = 0; g < materials.groups.size(); ++g) {
        const MaterialGroup& group = materials.groups[g];
        for (std::uint32_t n = group.firstName; n < group.firstName + group.nameCount; ++n) {
            const std::string name(Trim(ReadText(materials.names[n].name)));
            Groups& key = groups[{std::string(ReadText(group.prefix)), name}];
            if (key.empty() || key.back() != g) key.push_back(g);
        }
    }
    return groups;
}

void ExpectIndexAsTheTablesGive(const MaterialSet& materials) {
    for (const auto& [key, groups] : GroupsLiterally(materials)) {
        ASSERT_EQ(GroupsOf(materials, key.first, key.second), groups) << key.first << key.second;
    }
}

std::string GeneratedMaterialFile(Generator& generate, std::size_t lines) {
    static const char* const kPrefixes[] = {"a/", "b/", "a/b/", "", "/", "textures/liquids/"};
    std::string file;
    for (std::size_t line = 0; line < lines; ++line) {
        if (generate.Percent(15)) {
            file += Cat({"#DEFAULT ", kPrefixes[generate.Below(std::size(kPrefixes))], " :cont |",
                         UnsignedText(generate.Bits() & 0xff), "\n"});
        } else {
            const std::size_t names = generate.Below(12);
            for (std::size_t n = 0; n < names; ++n) file += Cat({generate.Text("abcd", 3), " "});
            file += "\n";
        }
    }
    return file;
}

// The generated files read literally (no definitions, blanks between words): each group's prefix
// and its distinct names in the order they first come, as "prefix[name,name]" like Describe.
std::string DescribeLiterally(const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& file : files) {
        std::size_t start = 0;
        for (std::size_t end = file.find('\n'); end != std::string::npos; end = file.find('\n', start)) {
            std::vector<std::string> words;
            std::string word;
            for (const char c : file.substr(start, end - start) + " ") {
                if (c != ' ') {
                    word += c;
                } else if (!word.empty()) {
                    words.push_back(word);
                    word.clear();
                }
            }
            start = end + 1;
            if (!words.empty() && words[0] == "#DEFAULT") {
                groups.emplace_back(words.size() > 1 ? words[1].substr(0, 22) : "", std::vector<std::string>());
                continue;
            }
            if (groups.empty()) continue;
            std::vector<std::string>& names = groups.back().second;
            for (const std::string& name : words) {
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            }
        }
    }
    std::string text;
    for (const auto& [prefix, names] : groups) {
        if (!text.empty()) text += ' ';
        text += prefix + "[";
        for (std::size_t n = 0; n < names.size(); ++n) text += (n > 0 ? "," : "") + names[n];
        text += "]";
    }
    return text;
}

TEST(MaterialIndexQuickly, FindsTheGroupsALiteralWalkFinds) {
    Generator generate(31);
    for (int round = 0; round < 200; ++round) {
        MaterialSet materials;
        std::vector<std::string> files(1 + generate.Below(3));
        for (std::string& file : files) {
            file = GeneratedMaterialFile(generate, 60);
            LoadMaterialText(file, materials);
        }
        ASSERT_EQ(Describe(materials), DescribeLiterally(files)) << "round " << round;
        ExpectIndexAsTheTablesGive(materials);
        // Keys that no group lists: other prefixes, a name split at another "/", longer names.
        const std::map<Key, Groups> literal = GroupsLiterally(materials);
        const Key absent[] = {
            {"c/", "a"}, {"a", "/a"}, {"a/", "abcde"}, {"a/b", "/a"}, {"textures/", "liquids/a"}};
        for (const Key& key : absent) {
            if (literal.count(key) == 0) {
                EXPECT_EQ(GroupsOf(materials, key.first, key.second), Groups{});
            }
        }
    }
}

TEST(MaterialIndexQuickly, KeepsNamesAndPrefixesAsTheirFieldsHoldThem) {
    MaterialSet materials;
    AddMaterialGroup(materials, ReadGroupLine("textures/liquids/deeper/ 5"));  // cut to 22 characters
    AddMaterialName(materials, std::string(31, 'n'));                          // cut to 30
    AddMaterialName(materials, " lava ");                                       // used trimmed
    AddMaterialName(materials, "lava");                                         // the same name again
    AddMaterialGroup(materials, ReadGroupLine("textures/liquids/deeper/ 6"));
    AddMaterialName(materials, "lava");
    const std::string_view prefix = "textures/liquids/deepe";
    EXPECT_EQ(GroupsOf(materials, prefix, std::string(30, 'n')), (Groups{0}));
    EXPECT_EQ(GroupsOf(materials, prefix, std::string(31, 'n')), Groups{});
    EXPECT_EQ(GroupsOf(materials, prefix, "lava"), (Groups{0, 1}));
    EXPECT_EQ(GroupsOf(materials, "textures/liquids/deeper/", "lava"), Groups{});
    EXPECT_EQ(Describe(materials), Cat({prefix, "[", std::string(30, 'n'), ", lava ] ", prefix, "[lava]"}));
}

TEST(MaterialIndexQuickly, StoresAndKeysEachNameAsTheFieldRulesGive) {
    // A name is copied into its fresh record once and keyed by those bytes when they hold no zero
    // byte and no blank at either end; every other name must come out as StoreText, ReadText and
    // Trim give it.
    struct Row {
        const char* label;
        std::string name;
    };
    const std::string zero(1, '\0');
    const Row rows[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"three bytes", "abc"},
        {"four bytes", "abcd"},
        {"seven bytes", "abcdefg"},
        {"eight bytes", "abcdefgh"},
        {"nine bytes", "abcdefghi"},
        {"sixteen bytes", std::string(16, 'p')},
        {"seventeen bytes", "abcdefghijklmnopq"},
        {"the whole field", "abcdefghijklmnopqrstuvwxyz0123"},
        {"cut to the field", "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"blanks around it", " lava "},
        {"a blank in front", " lava"},
        {"a blank after", "lava "},
        {"blanks only", "   "},
        {"a blank where the cut falls", Cat({std::string(29, 'n'), " x"})},
        {"a tab at its end stays", "lava\t"},
        {"a zero byte first", Cat({zero, "lava"})},
        {"a zero byte in a short name", Cat({"la", zero, "va"})},
        {"a zero byte in a long name", Cat({"abcdefghijkl", zero, "mnopqrst"})},
        {"a zero byte last of the kept bytes", Cat({std::string(29, 'z'), zero})},
        {"a zero byte beyond the cut", Cat({std::string(30, 'z'), zero, "x"})},
        {"a blank before a zero byte", Cat({"lava ", zero, "x"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        MaterialSet materials;
        AddMaterialGroup(materials, ReadGroupLine("x/"));
        ASSERT_EQ(AddMaterialName(materials, row.name), NameAdded::Stored);
        ASSERT_EQ(AddMaterialName(materials, row.name), NameAdded::AlreadyListed);
        MaterialName expected;
        StoreText(expected.name, row.name);
        ASSERT_EQ(materials.names.size(), 1u);
        EXPECT_EQ(materials.names[0], expected);
        EXPECT_EQ(GroupsOf(materials, "x/", Trim(ReadText(expected.name))), (Groups{0}));
    }
}

TEST(MaterialIndexQuickly, GeneratedNamesAreStoredAndKeyedAsTheFieldRulesGive) {
    Generator generate(32);
    for (int round = 0; round < 500; ++round) {
        MaterialSet materials;
        std::vector<MaterialName> expected;
        const std::size_t groups = 1 + generate.Below(4);
        for (std::size_t g = 0; g < groups; ++g) {
            AddMaterialGroup(materials, ReadGroupLine(generate.Percent(50) ? "a/" : "b/"));
            std::vector<std::string> keys;  // the names of this group, as they are compared
            const std::size_t names = generate.Below(30);
            for (std::size_t n = 0; n < names; ++n) {
                std::string name = generate.Text(generate.Percent(80) ? "ab" : std::string_view("ab \t\0", 5), 36);
                AddMaterialName(materials, name);
                MaterialName stored;
                StoreText(stored.name, name);
                stored.groupIndex = static_cast<std::uint32_t>(g);
                const std::string key(Trim(ReadText(stored.name)));
                if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
                keys.push_back(key);
                expected.push_back(stored);
            }
        }
        ASSERT_EQ(materials.names, expected) << "round " << round;
        ExpectIndexAsTheTablesGive(materials);
        if (HasFatalFailure()) return;
    }
}

TEST(MaterialIndexQuickly, FilesWithMoreNamesThanTheirSizeSuggestAreIndexedWhole) {
    // Room is made for a name every eight bytes; names of one to four characters outrun that, so
    // the index grows while the file is read, and again for a second file on top.
    std::string first = "#DEFAULT a/ 1\n";
    for (int n = 0; n < 6000; ++n) first += Cat({IntegerText(n), n % 10 == 9 ? "\n" : " "});
    std::string second = "b c\n#DEFAULT b/ 2\n";
    for (int n = 0; n < 3000; ++n) second += Cat({IntegerText(n % 4000), " "});
    const MaterialSet materials = LoadTexts({first, second});
    ASSERT_EQ(materials.names.size(), 9002u);
    ExpectIndexAsTheTablesGive(materials);
}

TEST(MaterialIndexQuickly, LongNamesLinesGiveTheWordsSplitWordsGives) {
    // A names line of 64 KiB or more is counted first and room made for all its words at once:
    // distinct names, names given again, one name repeated, a zero byte that splits words its
    // own way, and each of them joining a group that lists some names already.
    std::string distinct;
    for (int n = 0; n < 20000; ++n) distinct += Cat({IntegerText(n % 7 == 6 ? n / 2 : n), n % 3 ? " " : "\t"});
    std::string repeated;
    for (int n = 0; n < 40000; ++n) repeated += "x ";
    std::string zero = distinct;
    zero[zero.size() / 2] = '\0';
    const struct {
        const char* label;
        const std::string& line;
    } rows[] = {{"distinct names", distinct}, {"one name repeated", repeated}, {"a zero byte", zero}};
    for (const auto& row : rows) {
        for (const bool namesBefore : {false, true}) {
            SCOPED_TRACE(row.label);
            SCOPED_TRACE(namesBefore ? "names before" : "the first names");
            MaterialSet materials;
            std::vector<std::string> expected;
            std::string file = "#DEFAULT x/\n";
            if (namesBefore) {
                file += "1 2 3 x\n";
                expected = {"1", "2", "3", "x"};
            }
            LoadMaterialText(Cat({file, row.line, "\n"}), materials);
            std::set<std::string> listed(expected.begin(), expected.end());
            for (const std::string& word : SplitLiterally(row.line)) {
                MaterialName stored;
                StoreText(stored.name, word);
                const std::string kept(ReadText(stored.name));
                if (listed.insert(kept).second) expected.push_back(kept);
            }
            std::vector<std::string> names;
            for (const MaterialName& name : materials.names) names.emplace_back(ReadText(name.name));
            ASSERT_EQ(names, expected);
            ExpectIndexAsTheTablesGive(materials);
        }
    }
    EXPECT_TRUE(LoadTexts({distinct}).names.empty());  // no group yet: the words change nothing
}

// ---- Flag effects --------------------------------------------------------------------------


// Groups made by hand with any code bytes (not only the six a file can give) and operands that
// share bits, and names listed in several groups and several times.
MaterialSet GeneratedSet(Generator& generate) {
    static const char* const kPrefixes[] = {"a/", "b/", "", "textures/a/", "textures/liquids/"};
    static const char* const kNames[] = {"x", "y", "z", "x ", "lava1", "lava2"};
    MaterialSet materials;
    const std::size_t groups = 1 + generate.Below(6);
    for (std::size_t g = 0; g < groups; ++g) {
        MaterialGroup group;
        StoreText(group.prefix, kPrefixes[generate.Below(std::size(kPrefixes))]);
        group.operationCount = static_cast<std::uint16_t>(generate.Below(kMaxOperations + 3));
        for (int op = 0; op < std::min<int>(group.operationCount, kMaxOperations); ++op) {
            std::uint8_t* bytes = group.operations + op * kOperationBytes;
            const std::size_t code = generate.Percent(90) ? 2 + generate.Below(6) : generate.Below(256);
            bytes[0] = static_cast<std::uint8_t>(code);
            const std::uint32_t operand = generate.Bits() & generate.Bits();
            for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(operand >> (8 * i));
        }
        AddMaterialGroup(materials, group);
        const std::size_t names = generate.Below(4);
        for (std::size_t n = 0; n < names; ++n) {
            AddMaterialName(materials, kNames[generate.Below(std::size(kNames))]);
        }
    }
    return materials;
}

// Textures written in the ways a field can hold them: with bytes after its end, filling the
// whole field, with blanks around it, the same as the face before.
void StoreGeneratedTexture(Generator& generate, PlaneRecord& plane, const PlaneRecord* before) {
    static const char* const kTextures[] = {"a/x",           "a/y",         "b/x",
                                            "b/z",           "x",           "a/",
                                            "c/x",           " a/x ",       "a/x ",
                                            "textures/a/x",  "textures/a/y", "textures/liquids/lava1",
                                            "textures/liquids/lava2", "textures/liquids/lava2 "};
    if (before && generate.Percent(40)) {
        plane.texture = before->texture;
        return;
    }
    if (generate.Percent(3)) {
        for (char& byte : plane.texture.bytes) byte = static_cast<char>('a' + generate.Below(3));
        if (generate.Percent(50)) std::memcpy(plane.texture.bytes, "a/", 2);
        return;
    }
    StoreText(plane.texture, kTextures[generate.Below(std::size(kTextures))]);
    if (generate.Percent(10)) {
        const std::size_t end = ReadText(plane.texture).size();
        for (std::size_t at = end + 1; at < sizeof(plane.texture.bytes); ++at) {
            plane.texture.bytes[at] = static_cast<char>(generate.Below(256));
        }
    }
}

TEST(ApplyMaterialsQuickly, GivesTheFlagsOfTheLiteralOperations) {
    Generator generate(41);
    for (int round = 0; round < 3000; ++round) {
        const MaterialSet materials = GeneratedSet(generate);
        MapData quick;
        MapData literal;
        const std::size_t planes = generate.Below(300);
        for (std::size_t p = 0; p < planes; ++p) {
            PlaneRecord& plane = quick.planes[p];
            StoreGeneratedTexture(generate, plane, p > 0 ? &quick.planes[p - 1] : nullptr);
            plane.contents = generate.Bits();
            plane.surfaceFlags = generate.Bits();
            literal.planes[p] = plane;
        }
        quick.numPlanes = literal.numPlanes = static_cast<std::uint32_t>(planes);
        MaterialStats stats;
        ApplyMaterials(quick, materials, &stats);
        std::uint32_t changed = 0;
        std::map<std::string, std::uint32_t> unmatched;
        for (std::size_t p = 0; p < planes; ++p) {
            const PlaneRecord before = literal.planes[p];
            const bool matched = ApplyLiterally(literal.planes[p], materials);
            ASSERT_EQ(quick.planes[p], literal.planes[p]) << "round " << round << ", plane " << p;
            if (literal.planes[p] != before) ++changed;
            if (!matched) ++unmatched[std::string(Trim(ReadText(before.texture)))];
        }
        EXPECT_EQ(stats.changedFaces, changed);
        std::vector<TextureCount> expected;
        for (const auto& [texture, faces] : unmatched) expected.push_back({texture, faces});
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TextureCount& a, const TextureCount& b) { return a.faces > b.faces; });
        ASSERT_EQ(stats.unmatched, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace pelmory
