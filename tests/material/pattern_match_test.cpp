// Patterns in material rules: the matcher against a table of cases and the plain reading of the
// rule, and the flags faces get when pattern rules and exact rules meet.
#include <random>
#include <thread>

#include "material_test_support.h"

namespace pelmory {
namespace {

// A pattern, a text and whether the whole text must match. Both are C strings, so a row cannot
// hold a zero byte.
struct MatchRow {
    const char* pattern;
    const char* text;
    bool matches;
};

// Runs the rows through MatchesPattern and also through PlainMatch. The later tests take
// PlainMatch as their reference, so this table is what ties that reference to answers written by
// hand.
TEST(MatchesPattern, FollowsTheTableOfCases) {
    const MatchRow rows[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "sky1", true},
        {"**", "", true},
        {"**", "sky1", true},
        {"***a", "a", true},
        {"?", "", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"??", "ab", true},
        {"sky*", "sky", true},
        {"sky*", "sky1", true},
        {"sky*", "xsky1", false},
        {"*sky*", "xsky1", true},
        {"*sky", "sky", true},
        {"*sky", "skyx", false},
        {"s?y1", "sky1", true},
        {"s?y1", "sy1", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"a*b*c", "abcb", false},
        {"a*b*c", "abcbc", true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
        // Neither wildcard stands for "/".
        {"*", "a/b", false},
        {"?", "/", false},
        {"a?b", "a/b", false},
        {"*/", "e1u1/", true},
        {"*/", "textures/e1u1/", false},
        {"*/*/", "textures/e1u1/", true},
        {"textures/*/", "textures/liquids/", true},
        {"textures/*/", "textures//", true},
        {"textures/*/", "textures/a/b/", false},
        {"e?u?/", "e1u1/", true},
        {"e?u?/", "e1u10/", false},
        {"*/", "/", true},
        {"/*", "/", true},
        {"a*/", "a/", true},
        {"*a/", "ba/b/", false},
        // Wildcards in the text are ordinary characters.
        {"sky*", "sky*", true},
        {"?", "*", true},
        {"a", "*", false},
        // Bytes above 127 are bytes like any other, and "?" takes one of them, not a character.
        {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
        {"?t?", "\xC3\xA9t\xC3\xA9", false},
        {"??t??", "\xC3\xA9t\xC3\xA9", true},
        {"*\xFF", "a\xFF", true},
        {"*\xFF", "a\x7F", false},
        // Letter case counts, as for exact names.
        {"Sky*", "sky1", false},
    };
    // EXPECT lets the loop go on after a failure, so one run reports every row that disagrees, and
    // by which of the two matchers. The trace names the pair, since several rows share a pattern
    // or a text.
    for (const MatchRow& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " against " + row.text);
        EXPECT_EQ(MatchesPattern(row.pattern, row.text), row.matches);
        EXPECT_EQ(PlainMatch(row.pattern, row.text), row.matches);
    }
}

// Compares the two matchers on 20000 random pairs. Patterns stay within 8 bytes and texts within
// 10 because PlainMatch tries the runs of each "*" by recursion and grows steeply with length.
TEST(MatchesPattern, AgreesWithThePlainReadingOnGeneratedPairs) {
    std::mt19937 random(7);
    // Only two letters beside the special bytes, so that pairs often match or nearly match; with a
    // wide alphabet almost every pair would fail at its first letter.
    const std::string alphabet = "ab/*?";
    const auto text = [&](std::size_t longest, std::string_view bytes) {
        std::string made;
        // Both ends of the distribution are included, so the size can be 0 and empty patterns and
        // empty texts occur too.
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, longest)(random);
        for (std::size_t i = 0; i < size; ++i)
            made += bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
        return made;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::string pattern = text(8, alphabet);
        // The text may hold "*" but no "?". A "*" in it is an ordinary byte, which a letter in the
        // pattern must not match.
        const std::string subject = text(10, "ab/*");
        ASSERT_EQ(MatchesPattern(pattern, subject), PlainMatch(pattern, subject)) << pattern << " against " << subject;
    }
}

TEST(HoldsPattern, FindsEitherWildcardAnywhere) {
    EXPECT_FALSE(HoldsPattern(""));
    EXPECT_FALSE(HoldsPattern("textures/liquids/"));
    EXPECT_TRUE(HoldsPattern("*"));
    // The wildcard is the last of 31 bytes, so a scan that stops early misses it. The next two put
    // it at the eighth and the ninth byte.
    EXPECT_TRUE(HoldsPattern("abcdefghijklmnopqrstuvwxyz0123?"));
    EXPECT_TRUE(HoldsPattern("abcdefg*"));
    EXPECT_TRUE(HoldsPattern("abcdefgh*"));
}

// ---- Faces under pattern rules -------------------------------------------------------------

void AddPlane(MapData& map, std::string_view texture, std::uint32_t contents, std::uint32_t surfaceFlags) {
    // Takes the next free index and counts it, so planes keep the order of the calls. The tests
    // below rely on this when they pair plane p with the texture at index p.
    PlaneRecord& plane = map.planes[map.numPlanes++];
    StoreText(plane.texture, texture);
    plane.contents = contents;
    plane.surfaceFlags = surfaceFlags;
}

// One material file, one texture and the flags its face must end with. Each row runs with a set
// and a map of its own, so rows don't affect each other.
struct PatternRow {
    const char* label;
    std::string materials;
    std::string texture;
    std::uint32_t expectedContents, expectedSurfaceFlags;  // from contents 1, surface flags 2
};

// Shows that pattern groups and exact groups take effect in one common order, that of the table.
// In the row with groups in between, surface flags 2 become 16, then 32, then 32 | 64 = 96;
// applying the exact group after both pattern groups would give 32 instead.
TEST(ApplyMaterials, PatternRulesApplyInTableOrderWithExactRules) {
    const std::string long30 = "abcdefghijklmnopqrstuvwxyz0123";
    const PatternRow rows[] = {
        {"a pattern name", "#DEFAULT e1u1/ |4\nsky*", "e1u1/sky1", 1, 6},
        {"a pattern prefix", "#DEFAULT e?u*/ |4\nsky1", "e3u1/sky1", 1, 6},
        {"both", "#DEFAULT */ |4\nsky*", "e3u3/sky9", 1, 6},
        {"the prefix pattern stops at '/'", "#DEFAULT */ |4\nsky*", "textures/e1u1/sky1", 1, 2},
        {"a later exact rule has the last word", "#DEFAULT */ |4\nsky*\n#DEFAULT e1u1/ 0\nsky1", "e1u1/sky1", 1,
         0},
        {"a later pattern rule has the last word", "#DEFAULT e1u1/ 0\nsky1\n#DEFAULT */ |4\nsky*", "e1u1/sky1", 1,
         4},
        {"a group whose exact and pattern names both match applies once, in its place",
         "#DEFAULT e1u1/ :cont |8\nsky1 sky*\n#DEFAULT e1u1/ :cont ~8\nsky1\n", "e1u1/sky1", 1, 2},
        {"groups in between keep their place", "#DEFAULT */ 16\nsky*\n#DEFAULT e1u1/ 32\nsky1\n#DEFAULT e1u1/ |64\ns*",
         "e1u1/sky1", 1, 96},
        {"a prefix of '*' matches the empty directory", "#DEFAULT * |4\nsky*", "sky1", 1, 6},
        {"a prefix without '/' matches no directory", "#DEFAULT e1u* |4\nsky*", "e1u1/sky1", 1, 2},
        {"a pattern name never matches across '/'", "#DEFAULT */ |4\n*", "a/b/c", 1, 2},
        {"a pattern reaches base names past 30 characters", "#DEFAULT x/ |4\nabc*", "x/abc" + long30, 1, 6},
        {"a pattern reaches directories past 22 characters", "#DEFAULT */ |4\nsky",
         "abcdefghijklmnopqrstuvwxyz/sky", 1, 6},
        {"a name cut to 30 characters loses the wildcard after them", "#DEFAULT x/ |4\n" + long30 + "*",
         "x/" + long30 + "4", 1, 2},
        {"... and is then the exact name it was cut to", "#DEFAULT x/ |4\n" + long30 + "*", "x/" + long30, 1, 6},
        {"a wildcard within the 30 characters stays", "#DEFAULT x/ |4\n" + long30.substr(0, 29) + "*",
         "x/" + long30 + "456", 1, 6},
        {"a prefix cut to 22 characters loses its wildcard and its '/'",
         "#DEFAULT textures/abcdefghijklm*/ |4\nsky1", "textures/abcdefghijklmn/sky1", 1, 2},
        {"a wildcard within the 22 characters stays", "#DEFAULT textures/abcdefghijk*/ |4\nsky1",
         "textures/abcdefghijklmnopqrstuvwxyz/sky1", 1, 6},
        {"a pattern with capitals never matches", "#DEFAULT */ |4\nSky*", "e1u1/sky1", 1, 2},
        {"a texture that holds the pattern's own text matches it once", "#DEFAULT */ :cont |8\nsky*\n",
         "*/sky*", 9, 2},
    };
    for (const PatternRow& row : rows) {
        SCOPED_TRACE(row.label);
        const MaterialSet materials = LoadTexts({row.materials});
        MapData map;
        AddPlane(map, row.texture, 1, 2);
        // The copy has to be taken before ApplyMaterials changes the map, so that the literal walk
        // starts from the same contents 1 and surface flags 2.
        PlaneRecord literal = map.planes[0];
        ApplyLiterally(literal, materials);
        ApplyMaterials(map, materials);
        EXPECT_EQ(map.planes[0].contents, row.expectedContents);
        EXPECT_EQ(map.planes[0].surfaceFlags, row.expectedSurfaceFlags);
        // The numbers above fix the expected flags by hand; this compares the whole record with
        // the literal walk, so a wrong row and a wrong walk can't hide each other.
        EXPECT_EQ(map.planes[0], literal);
    }
}

// Three faces, three outcomes: sky1 goes from 0 to 4 and counts as changed; floor matches nothing
// and is listed as unmatched; sky2 already has 4, and 4 | 4 = 4, so it is matched yet neither
// changed nor listed.
TEST(ApplyMaterials, UnmatchedTexturesLeaveOutThoseAPatternMatched) {
    const MaterialSet materials = LoadTexts({"#DEFAULT */ |4\nsky*\n"});
    MapData map;
    AddPlane(map, "e1u1/sky1", 0, 0);
    AddPlane(map, "e1u1/floor", 0, 0);
    AddPlane(map, "e1u1/sky2", 0, 4);
    MaterialStats stats;
    ApplyMaterials(map, materials, &stats);
    EXPECT_EQ(stats.changedFaces, 1u);
    EXPECT_EQ(stats.unmatched, (std::vector<TextureCount>{{"e1u1/floor", 1}}));
}

// ---- Against the literal walk --------------------------------------------------------------

// A material file of group lines over the prefixes and names lines over the names, with a few
// operations each.
std::string GeneratedFile(std::mt19937& random, const std::vector<std::string>& prefixes,
                          const std::vector<std::string>& names) {
    // Gives 0 to bound - 1. The bound must be at least 1, because 0 - 1 wraps round to the largest
    // std::size_t.
    const auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    std::string file;
    const std::size_t lines = 1 + below(30);
    for (std::size_t line = 0; line < lines; ++line) {
        // About one line in three opens a group and the rest list names, so a group can get names
        // from several lines or none. A file may also begin with a names line.
        if (below(3) == 0) {
            file += "#DEFAULT " + prefixes[below(prefixes.size())];
            // The count is drawn once, when the loop starts: 0 to 3 operations, so some groups
            // have names but nothing to apply.
            for (std::size_t w = below(4); w > 0; --w) {
                static const char* const kOperations[] = {" |1", " |6", " ~2", " 8", " :cont |16", " :cont ~1", " :cont 0"};
                // The 7 is the number of entries in kOperations and has to change with it, or a
                // new entry is never drawn.
                file += kOperations[below(7)];
            }
        } else {
            // 0 to 4 names, drawn independently, so a line can be empty or list the same name
            // twice.
            for (std::size_t w = below(5); w > 0; --w) file += names[below(names.size())] + " ";
        }
        file += "\n";
    }
    return file;
}

TEST(ApplyMaterials, PatternRulesMatchALiteralScanOnGeneratedSetsAndMaps) {
    // Heads and tails longer and shorter than the key of the pattern lists, patterns without
    // either, exact names beside them, and prefixes of each kind.
    const std::vector<std::string> prefixes = {"e1u1/", "e?u1/", "*/", "e*/", "*1/", "textures/*/", "*", "", "x*/"};
    // Some of these must never match: a base name holds no "/", which rules out "a/b*", and no
    // texture below has the capital of "Sky*". Others aim at one texture, as "w*a*t*e*r*1" does at
    // "w1a2t3e4r51", where the stars take 1, 2, 3, 4 and 5.
    const std::vector<std::string> names = {
        "sky1",         "sky*",        "*sky*",      "s?y1",          "*1",      "*",       "?",
        "water1_3",     "water*",      "*_3",        "waterfall*x",   "*fall_long_tail1", "w*a*t*e*r*1",
        "waterfall_long_tail1",        "??????????????????????",      "a/b*",    "Sky*",
    };
    // These include an empty directory ("sky1"), which the prefixes "" and "*" match, and an empty
    // base name ("e1u1/"), which of the names above only "*" matches.
    const std::vector<std::string> textures = {
        "e1u1/sky1", "e2u1/sky1", "e1u1/xsky1", "e1u1/water1_3", "e1u1/waterfall_long_tail1", "textures/e1u1/sky1",
        "sky1",      "e1u1/",     "x/a",        "e1u1/w1a2t3e4r51", "e1u1/waterfall__x", "e1u1/abcdefghijklmnopqrstuv",
    };
    std::mt19937 random(11);
    for (int seed = 0; seed < 80; ++seed) {
        SCOPED_TRACE(seed);
        MaterialSet materials;
        // Loads one to three files into the same set, so that groups of later files follow those
        // of earlier ones in the table.
        for (std::size_t f = random() % 3 + 1; f > 0; --f) LoadMaterialText(GeneratedFile(random, prefixes, names), materials);
        MapData fast;
        MapData literal;
        for (const std::string& texture : textures) {
            // Random flags give the clearing and assigning operations bits to remove; starting
            // from 0, a "~2" that was skipped could go unnoticed. Both maps get the same values.
            const std::uint32_t contents = static_cast<std::uint32_t>(random());
            const std::uint32_t surfaceFlags = static_cast<std::uint32_t>(random());
            AddPlane(fast, texture, contents, surfaceFlags);
            AddPlane(literal, texture, contents, surfaceFlags);
        }
        ApplyMaterials(fast, materials);
        for (std::uint32_t p = 0; p < literal.numPlanes; ++p) ApplyLiterally(literal.planes[p], materials);
        for (std::uint32_t p = 0; p < fast.numPlanes; ++p) ASSERT_EQ(fast.planes[p], literal.planes[p]) << textures[p];
        // A second map finds what the first one left in the run's cache.
        MapData again;
        for (std::uint32_t p = 0; p < literal.numPlanes; ++p) {
            AddPlane(again, textures[p], 0, 0);
            // The first walk has already changed these records, so the flags go back to 0 and only
            // the texture is kept. Starting from other flags than the first map also exposes a
            // result that was remembered as finished flags instead of as matching rules.
            literal.planes[p].contents = literal.planes[p].surfaceFlags = 0;
            ApplyLiterally(literal.planes[p], materials);
        }
        ApplyMaterials(again, materials);
        for (std::uint32_t p = 0; p < again.numPlanes; ++p) ASSERT_EQ(again.planes[p], literal.planes[p]) << textures[p];
    }
}

// The pattern lists file each pattern under its literal head or tail (MatchingPatternListings):
// the records they give must be those of a walk over every listing.
TEST(MatchingPatternListings, GivesTheListingsALiteralWalkGives) {
    std::mt19937 random(5);
    const auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    const std::string bytes = "ab_1/*?";
    const auto word = [&](std::size_t longest) {
        std::string made;
        for (std::size_t size = below(longest + 1); size > 0; --size) made += bytes[below(bytes.size() - 1)];
        return made;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string file;
        for (int g = 0; g < 20; ++g) {
            std::string prefix = word(4);
            // Every directory looked up below ends in "/", and no wildcard takes that byte, so a
            // prefix that doesn't end in it can match none of them. Three in four prefixes surely
            // end in it.
            if (below(4) != 0) prefix += '/';
            file += "#DEFAULT " + prefix + " |1\n";
            for (int n = 0; n < 12; ++n) {
                std::string name;
                // One draw in three uses all six bytes, the others only the four plain ones, so a
                // byte is a wildcard with chance 1/3 * 2/6 = 1/9. That leaves many names exact and
                // gives others plain heads or tails of varied length.
                for (std::size_t size = below(14); size > 0; --size) name += "ab_1*?"[below(below(3) == 0 ? 6 : 4)];
                if (!name.empty()) file += name + " ";
            }
            file += "\n";
        }
        const MaterialSet materials = LoadTexts({file});
        for (int t = 0; t < 60; ++t) {
            // The "/" added here is the last one in the texture, as the base name is made of
            // "ab_1" alone. The search for it below therefore always succeeds and needs no test
            // for npos.
            std::string texture = word(3) + "/";
            for (std::size_t size = below(14); size > 0; --size) texture += "ab_1"[below(4)];
            std::vector<std::uint32_t> found;
            MatchingPatternListings(materials, texture, found);
            const std::size_t slash = texture.rfind('/');
            const std::string_view directory = std::string_view(texture).substr(0, slash + 1);
            const std::string_view base = std::string_view(texture).substr(slash + 1);
            std::vector<std::uint32_t> expected;
            for (std::uint32_t record = 0; record < materials.names.size(); ++record) {
                const std::string_view prefix = ReadText(materials.groups[materials.names[record].groupIndex].prefix);
                const std::string_view name = Trim(ReadText(materials.names[record].name));
                // A listing counts as a pattern when either half holds a wildcard, so an exact
                // name under a pattern prefix belongs in the result. Fully exact listings are left
                // out even if they match.
                if (!HoldsPattern(prefix) && !HoldsPattern(name)) continue;
                if (PlainMatch(prefix, directory) && PlainMatch(name, base)) expected.push_back(record);
            }
            // Vectors compare element by element, and expected is filled by rising record number.
            // So found must have that order too, with no record twice.
            ASSERT_EQ(found, expected) << texture;
        }
    }
}

// Four threads apply one const set at the same time, each to its own map. From contents 1 and
// surface flags 2, e1u1/sky1 ends with 1 and 0, e1u1/sky2 with 1 and 6, e1u1/lava with 9 and 2;
// the other two textures match nothing and keep 1 and 2.
TEST(ApplyMaterials, WorkersSharingASetWithPatternsGetTheLiteralFlags) {
    const MaterialSet materials = LoadTexts({"#DEFAULT */ |4\nsky*\n#DEFAULT e1u1/ :cont |8\n*a*\n#DEFAULT e1u1/ 0\nsky1\n"});
    const std::vector<std::string> textures = {"e1u1/sky1", "e1u1/sky2", "e2u1/lava", "e1u1/lava", "e1u1/floor"};
    // All four maps exist before the first thread starts. The threads hold references into this
    // vector, so it must not grow while they run.
    std::vector<MapData> maps(4);
    std::vector<std::thread> workers;
    for (MapData& map : maps) {
        for (int n = 0; n < 2000; ++n) AddPlane(map, textures[static_cast<std::size_t>(n) % textures.size()], 1, 2);
        // This worker starts while the loop is still filling the later maps, which is no conflict
        // because it writes to its own map only.
        workers.emplace_back([&materials, &map] { ApplyMaterials(map, materials); });
    }
    // Every join comes before the first check, so no map is read while its worker may still be
    // writing to it.
    for (std::thread& worker : workers) worker.join();
    for (const MapData& map : maps) {
        for (std::uint32_t p = 0; p < map.numPlanes; ++p) {
            PlaneRecord literal;
            // Rebuilds the input of plane p by the same p % 5 cycle that filled the maps, since
            // the worker has overwritten the flags it started from.
            StoreText(literal.texture, textures[p % textures.size()]);
            literal.contents = 1;
            literal.surfaceFlags = 2;
            ApplyLiterally(literal, materials);
            ASSERT_EQ(map.planes[p], literal) << UnsignedText(p);
        }
    }
}

}  // namespace
}  // namespace pelmory
