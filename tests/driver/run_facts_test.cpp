/*
 * Checks what the tool reports after a run: which textures had their flags changed, what tidying
 * altered, and which material rules matched nothing or, for patterns, how many textures they
 * matched. The tests build a small map in memory, load rules from literal text, and compare the
 * result with a whole expected list, so the order counts as much as the content. Snapshots have to
 * be taken before the map is altered, because the old numbers are set against the map as it then
 * stands. The printing tests hand ready-made lists to the printers and compare the text down to
 * its CR LF line ends.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/face_changes.h"
#include "driver/run_report.h"

namespace pelmory {

// When a comparison fails, googletest finds PrintTo by argument-dependent lookup, so these
// overloads stand in pelmory itself and not in the unnamed namespace below. For a type it cannot
// print, googletest falls back to raw bytes.
void PrintTo(const UnusedRule& rule, std::ostream* out) {
    *out << "{" << rule.file << " line " << rule.line << ": " << rule.prefix << rule.name << " -> \"" << rule.meant
         << "\"}";
}

void PrintTo(const PatternRule& rule, std::ostream* out) {
    *out << "{" << rule.file << " line " << rule.line << ": " << rule.prefix << " " << rule.name << ": "
         << rule.textures << " textures}";
}

// The pairs read contents/surface flags, before and after, and the last number is how many faces
// share that change. The clip entry expected below prints as {e1u1/clip: 3 faces, 1/0 ->
// 196608/128 on 2}.
void PrintTo(const TextureChange& change, std::ostream* out) {
    *out << "{" << change.texture << ": " << change.faces << " faces, " << change.before.contents << "/"
         << change.before.surfaceFlags << " -> " << change.after.contents << "/" << change.after.surfaceFlags
         << " on " << change.commonFaces << "}";
}

namespace {

// Fills the next free plane record, so the first face added to a new map is planes[0]. The tests
// rely on this when they later change faces by number.
void AddFace(MapData& map, const char* texture, std::uint32_t contents = 0, std::uint32_t surfaceFlags = 0) {
    PlaneRecord& plane = map.planes[map.numPlanes++];
    StoreText(plane.texture, texture);
    plane.contents = contents;
    plane.surfaceFlags = surfaceFlags;
}

TEST(ChangesByTexture, CountsChangedFacesWithTheMostCommonChangeMostFacesFirst) {
    MapData map;
    AddFace(map, "e1u1/wall");           // unchanged
    AddFace(map, "e1u1/clip", 1, 0);     // 1/0 -> 196608/128
    AddFace(map, "e1u1/clip", 1, 0);
    AddFace(map, "e1u1/clip", 0, 0);     // 0/0 -> 196608/128
    AddFace(map, "e1u1/sky1", 0, 0);     // 0/0 -> 0/4
    // Taken before the next lines change the faces; taken after them it would equal the map, and
    // no change would be found.
    const std::vector<FaceNumbers> before = NumbersOfFaces(map);
    for (std::uint32_t i = 1; i <= 3; ++i) map.planes[i].contents = 196608, map.planes[i].surfaceFlags = 128;
    map.planes[4].surfaceFlags = 4;
    // Three clip faces changed, two of them from 1/0 and one from 0/0, so 1/0 is given as the old
    // value with a count of 2. Clip comes before sky1 with 3 faces against 1, and wall is absent
    // because its numbers stayed the same.
    EXPECT_EQ(ChangesByTexture(map, before),
              (std::vector<TextureChange>{{"e1u1/clip", 3, {1, 0}, {196608, 128}, 2},
                                          {"e1u1/sky1", 1, {0, 0}, {0, 4}, 1}}));
}

// Makes one change of each kind beside entries that stay as they are: planes[1], the angle 90 and
// the classname. Counting an untouched entry would push a total above 1.
TEST(CompareTidy, TellsTheChangesApartByKind) {
    MapData map;
    AddFace(map, "a/b");
    AddFace(map, "a/b");
    map.planes[0].rotation = 45.5f;
    map.planes[1].rotation = 90;
    const char* fields[][2] = {{"angle", "-90"}, {"angle", "0"}, {"angle", "90"}, {"_color", "1 0.5 0"},
                               {"origin", "1.0 2 3"}, {"classname", "light"}};
    for (const auto& field : fields) {
        // The index moves on only with the value, so key and value land in the same field.
        StoreText(map.fields[map.numFields].key, field[0]);
        StoreText(map.fields[map.numFields++].value, field[1]);
    }
    const TidySnapshot before = SnapshotForTidy(map);
    map.planes[0].rotation = 45;
    StoreText(map.fields[0].value, "270");
    // A removed field is an emptied key and value in the same slot, so the indices used below
    // still fit.
    StoreText(map.fields[1].key, "");
    StoreText(map.fields[1].value, "");
    StoreText(map.fields[3].value, "1.00 0.50 0.00");
    StoreText(map.fields[4].value, "1 2 3");
    // The five ones are the rotation 45.5 to 45, the angle -90 to 270, the emptied angle 0, the
    // respelt _color and the respelt origin.
    EXPECT_EQ(CompareTidy(before, map), (TidyChanges{1, 1, 1, 1, 1}));
}

TEST(UnusedRules, NameRulesThatMatchedNoTextureWithTheTextureProbablyMeant) {
    MaterialSet materials;
    std::vector<MaterialSource> sources(2);
    sources[0] = {"default.txt", 0, {}};
    LoadMaterialText("#DEFAULT e1u1/ 4\nsky_1\n#DEFAULT textures/e1u1/ 128\nclip\n#DEFAULT e1ul/ 1\nhint\n",
                     materials, nullptr, &sources[0].lines);
    // The second value is the number of names loaded so far, which marks where the rules of
    // more.txt begin in the shared set, as 0 does for default.txt. It has to be read between the
    // two loads.
    sources[1] = {"more.txt", materials.names.size(), {}};
    LoadMaterialText("#DEFAULT e1u1/ 8\nlava\nwatr1 Lava water6 water1_3\nxy unrelated a/b brlava\n#DEFAULT e2u3/ 4\nsky1\n#DEFAULT e3u1/ 4\nsky1\n", materials,
                     nullptr, &sources[1].lines);
    MapData map;
    // e1u1/water1 is given twice so that it has more faces than the other textures near watr1,
    // which are e2u1/water1 and e1u1/water4. e1u1/xz is one letter away from the rule xy and shows
    // that so short a name still gets no suggestion.
    for (const char* texture : {"e1u1/sky1", "e1u1/clip", "e1u1/hint", "e1u1/water1", "e1u1/water1", "e2u1/water1",
                                "e1u1/water4", "e1u1/lava", "e1u1/xz"})
        AddFace(map, texture);
    TextureFaces textures;
    CountTextures(map, textures);
    EXPECT_EQ(textures.at("e1u1/water1"), 2u);
    EXPECT_EQ(UnusedRules(materials, sources, textures),
              (std::vector<UnusedRule>{
                  {"default.txt", 2, "e1u1/", "sky_1", "e1u1/sky1"},          // a slip in the name
                  {"default.txt", 4, "textures/e1u1/", "clip", "e1u1/clip"},  // a leading directory too many
                  {"default.txt", 6, "e1ul/", "hint", "e1u1/hint"},           // a slip in the directory
                  {"more.txt", 3, "e1u1/", "watr1", "e1u1/water1"},           // the most used of the near ones
                  {"more.txt", 3, "e1u1/", "Lava", ""},         // near e1u1/lava, which a rule covers
                  {"more.txt", 3, "e1u1/", "water6", ""},       // another member of the family water4 is in
                  {"more.txt", 3, "e1u1/", "water1_3", ""},     // and one of the family of water1
                  {"more.txt", 4, "e1u1/", "xy", ""},           // too short to guess
                  {"more.txt", 4, "e1u1/", "unrelated", ""},
                  {"more.txt", 4, "e1u1/", "a/b", ""},
                  {"more.txt", 4, "e1u1/", "brlava", ""},
                  {"more.txt", 6, "e2u3/", "sky1", ""},         // a directory of its own, not a slip
                  {"more.txt", 8, "e3u1/", "sky1", ""},         // nor is one digit in it
              }));
}

TEST(RuleUseOf, CountsTheTexturesOfEveryPatternRuleAndTakesNoPatternForASlip) {
    MaterialSet materials;
    std::vector<MaterialSource> sources(1);
    sources[0] = {"a.txt", 0, {}};
    // A wildcard in the prefix is enough to make a rule a pattern: e?u1/ water1 is expected among
    // the patterns although its name is exact.
    LoadMaterialText("#DEFAULT */ |4\nsky* skx*\n#DEFAULT e1u1/ 8\nsky1 wal1 *ater*\n#DEFAULT e?u1/ 1\nwater1\n",
                     materials, nullptr, &sources[0].lines);
    MapData map;
    for (const char* texture : {"e1u1/sky1", "e1u1/sky1", "e2u1/sky2", "textures/e1u1/sky1", "e1u1/water1",
                                "e2u1/water1", "e1u1/wall1"})
        AddFace(map, texture);
    TextureFaces textures;
    CountTextures(map, textures);
    const RuleUse use = RuleUseOf(materials, sources, textures);
    // A texture counts for more than one pattern: e1u1/water1 is the 1 of *ater* and also one of
    // the 2 of e?u1/ water1. The 2 of sky* are e1u1/sky1, which has two faces, and e2u1/sky2.
    EXPECT_EQ(use.patterns, (std::vector<PatternRule>{
                                {"a.txt", 2, "*/", "sky*", 2},  // textures, not faces; not across "/"
                                {"a.txt", 2, "*/", "skx*", 0},
                                {"a.txt", 4, "e1u1/", "*ater*", 1},
                                {"a.txt", 6, "e?u1/", "water1", 2},
                            }));
    // skx* stands in both lists, as a pattern with 0 textures and as an unused rule.
    EXPECT_EQ(use.unused, (std::vector<UnusedRule>{
                              {"a.txt", 2, "*/", "skx*", ""},  // near sky*, and near e1u1/sky1: no slip
                              {"a.txt", 4, "e1u1/", "wal1", "e1u1/wall1"},
                          }));
    EXPECT_EQ(UnusedRules(materials, sources, textures), use.unused);

    // A texture a pattern covers is not what a misspelt exact rule meant.
    MaterialSet covered;
    std::vector<MaterialSource> coveredSources(1);
    coveredSources[0] = {"b.txt", 0, {}};
    // skyy1 is one letter away from e1u1/sky1, but sky? already covers that texture, so nothing is
    // suggested. The pattern comes after the exact rule, so what is covered must be known for the
    // whole set before a suggestion is chosen.
    LoadMaterialText("#DEFAULT e1u1/ 4\nskyy1\n#DEFAULT */ 4\nsky?\n", covered, nullptr, &coveredSources[0].lines);
    EXPECT_EQ(RuleUseOf(covered, coveredSources, textures).unused,
              (std::vector<UnusedRule>{{"b.txt", 2, "e1u1/", "skyy1", ""}}));
}

TEST(RuleUseOf, NeverGivesARuleItselfAsWhatItMeant) {
    MaterialSet materials;
    std::vector<MaterialSource> sources(1);
    sources[0] = {"a.txt", 0, {}};
    // water4 is spelled exactly like a known texture and is unused only because the map lacks it,
    // so it gets no suggestion, not even its neighbour water5. watr5 lacks one letter of water5
    // and does get one.
    LoadMaterialText("#DEFAULT e1u1/ 8\nwater4 watr5\n", materials, nullptr, &sources[0].lines);
    MapData map;
    AddFace(map, "e1u1/wall1");
    TextureFaces textures;
    CountTextures(map, textures);
    // The game folders hold e1u1/water4 and e1u1/water5, which no map of the run uses.
    EXPECT_EQ(RuleUseOf(materials, sources, textures, {"e1u1/water4", "e1u1/water5"}).unused,
              (std::vector<UnusedRule>{{"a.txt", 2, "e1u1/", "water4", ""}, {"a.txt", 2, "e1u1/", "watr5", "e1u1/water5"}}));
}

TEST(PrintRuleUse, ListsPatternRulesAfterTheUnusedOnesOnlyWhenThereAreAny) {
    std::ostringstream exact;
    PrintRuleUse(exact, {{{"a.txt", 2, "e1u1/", "x", ""}}, {}});
    EXPECT_EQ(exact.str(), "Material rules that matched no face in any map: 1\r\n  a.txt line 2: e1u1/ x\r\n");

    std::ostringstream patterns;
    // The pattern a* has an empty prefix, which is printed as "(no prefix)", and its count of 1
    // takes the singular. Patterns get a line apiece even when they share file, line and prefix.
    PrintRuleUse(patterns, {{{"a.txt", 2, "*/", "skx*", ""}},
                            {{"a.txt", 2, "*/", "sky*", 2}, {"a.txt", 2, "*/", "skx*", 0}, {"a.txt", 5, "", "a*", 1}}});
    EXPECT_EQ(patterns.str(),
              "Material rules that matched no face in any map: 1\r\n"
              "  a.txt line 2: */ skx*\r\n"
              "Patterns in material rules, with the textures each matched in the maps: 3\r\n"
              "  a.txt line 2: */ sky*: 2 textures\r\n"
              "  a.txt line 2: */ skx*: 0 textures\r\n"
              "  a.txt line 5: (no prefix) a*: 1 texture\r\n");
}

TEST(PrintUnusedRules, GivesTheNamesOfOneLineTogetherAfterTheirPrefix) {
    std::ostringstream console;
    // The heading counts names, 4, not the 3 lines below it. A new line starts when the prefix
    // changes, as at e2u3/, or the file does, as at b.txt, although the line number is 2
    // throughout.
    PrintUnusedRules(console, {{"a.txt", 2, "e1u1/", "sky_1", "e1u1/sky1"},
                               {"a.txt", 2, "e1u1/", "water6", ""},
                               {"a.txt", 2, "e2u3/", "x", ""},
                               {"b.txt", 2, "e1u1/", "y", ""}});
    EXPECT_EQ(console.str(),
              "Material rules that matched no face in any map: 4\r\n"
              "  a.txt line 2: e1u1/ sky_1 (probably meant e1u1/sky1) water6\r\n"
              "  a.txt line 2: e2u3/ x\r\n"
              "  b.txt line 2: e1u1/ y\r\n");
}

}  // namespace
}  // namespace pelmory
