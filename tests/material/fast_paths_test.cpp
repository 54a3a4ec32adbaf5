// The quick ways of the material steps checked against the literal rules they stand for, on
// generated inputs: the name index, the words of names and definition lines walked in place,
// and flag effects composed once per texture. Definition expansion has its own file
// (define_shortcuts_test.cpp).
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "material_test_support.h"

namespace pelmory {
namespace {

// ---- Generated input -----------------------------------------------------------------------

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

TEST(MaterialIndexQuickly, ALongLineOfOneNameKeepsNoRoomForItsWords) {
    // Room is made for every word of a long line before its names are known; when the words
    // turn out to be one name, that room is given back after the line.
    std::string repeated = "#DEFAULT x/\n";
    for (int n = 0; n < 200000; ++n) repeated += "x ";
    MaterialSet materials;
    LoadMaterialText(Cat({repeated, "\n"}), materials);
    ASSERT_EQ(materials.names.size(), 1u);
    EXPECT_LT(materials.names.capacity(), 1000u);
    ExpectIndexAsTheTablesGive(materials);
}

TEST(MaterialIndexQuickly, AFileOfManyGroupsGetsRoomForExactlyItsGroups) {
    // Only lines that begin with the directive add a group: not an indented one, not one later
    // in a line, not a definition. A second file adds room for its own.
    std::string file = "#DEFINE D |1\n  #DEFAULT a/\nx #DEFAULT\n";
    for (int n = 0; n < 3000; ++n) file += n % 2 ? "#DEFAULT d/ |1\nx\n" : "#DEFAULT d/ D\r\ny\n";
    MaterialSet materials;
    LoadMaterialText(file, materials);
    EXPECT_EQ(materials.groups.size(), 3000u);
    EXPECT_EQ(materials.groups.capacity(), 3000u);
    LoadMaterialText("#DEFAULT e/\nz\n#DEFAULT", materials);
    EXPECT_EQ(materials.groups.size(), 3002u);
    EXPECT_EQ(materials.groups.capacity(), 3002u);
    ExpectIndexAsTheTablesGive(materials);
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

// Faces are looked up by their texture field up to its first zero byte: texts of every length,
// with zero bytes or any other bytes after their end, each beside faces whose fields share all
// but their last bytes, must get what the literal rule gives their text, and be counted as one
// texture per text.
TEST(ApplyMaterialsQuickly, FacesWithOneTextAreOneTexture) {
    MaterialSet materials;  // one group of the empty prefix, listing every other text
    MaterialGroup group = ReadGroupLine("x/ |4");
    StoreText(group.prefix, "");
    AddMaterialGroup(materials, group);
    for (std::size_t size = 1; size < 64; size += 2) AddMaterialName(materials, Cat({std::string(size - 1, 'n'), "m"}));
    MapData quick;
    MapData literal;
    std::map<std::string, std::uint32_t> unmatched;
    for (std::size_t size = 0; size <= 64; ++size) {
        for (const char after : {'\0', 'm', '\xff'}) {
            for (const char last : {'m', 'n'}) {
                PlaneRecord& plane = quick.planes[quick.numPlanes++];
                std::fill(std::begin(plane.texture.bytes), std::end(plane.texture.bytes), after);
                std::fill(plane.texture.bytes, plane.texture.bytes + size, 'n');
                if (size > 0) plane.texture.bytes[size - 1] = last;
                if (size < 64) plane.texture.bytes[size] = '\0';
                literal.planes[literal.numPlanes++] = plane;
            }
        }
    }
    MaterialStats stats;
    ApplyMaterials(quick, materials, &stats);
    for (std::uint32_t p = 0; p < literal.numPlanes; ++p) {
        const std::string text(Trim(ReadText(literal.planes[p].texture)));
        if (!ApplyLiterally(literal.planes[p], materials)) ++unmatched[text];
        ASSERT_EQ(quick.planes[p], literal.planes[p]) << text;
    }
    std::vector<TextureCount> expected;
    for (const auto& [texture, faces] : unmatched) expected.push_back({texture, faces});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TextureCount& a, const TextureCount& b) { return a.faces > b.faces; });
    EXPECT_EQ(stats.unmatched, expected);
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
