// The index from (prefix, name) to the groups that list the name.
#include "material_test_support.h"

namespace pelmory {
namespace {

using Runs = std::vector<GroupRun>;

Runs RunsOf(const MaterialIndex& index, std::string_view prefix, std::string_view name) {
    const Runs* runs = FindMaterialGroups(index, {prefix, name});
    return runs ? *runs : Runs{};
}

TEST(MaterialIndex, ListsTheGroupsOfANameInTableOrderWithTheirRepeats) {
    const MaterialSet materials = LoadTexts({"#DEFAULT x/ 1\na a b\n#DEFAULT y/\na\n", "#DEFAULT x/ 2\na\n"});
    EXPECT_EQ(RunsOf(materials.index, "x/", "a"), (Runs{{0, 2}, {2, 1}}));
    EXPECT_EQ(RunsOf(materials.index, "y/", "a"), (Runs{{1, 1}}));
    EXPECT_EQ(RunsOf(materials.index, "x/", "b"), (Runs{{0, 1}}));
    EXPECT_EQ(RunsOf(materials.index, "y/", "b"), Runs{});
    EXPECT_EQ(RunsOf(materials.index, "x", "/a"), Runs{});
    EXPECT_EQ(RunsOf(materials.index, "", "x/a"), Runs{});
    EXPECT_TRUE(IndexIsCurrent(materials));
}

TEST(MaterialIndex, BothKeyFormsHashAndCompareAlike) {
    const std::string joined("textures/\0lava1", 15);
    const MaterialKey key{"textures/", "lava1"};
    EXPECT_EQ(MaterialKeyHash()(joined), MaterialKeyHash()(key));
    EXPECT_TRUE(MaterialKeyEqual()(joined, key));
    EXPECT_TRUE(MaterialKeyEqual()(key, joined));
    EXPECT_FALSE(MaterialKeyEqual()(joined, MaterialKey{"textures", "/lava1"}));
    EXPECT_FALSE(MaterialKeyEqual()(joined, MaterialKey{"textures/", "lava"}));
}

TEST(MaterialIndex, NamesWithoutAGroupStayOutOfTheTables) {
    MaterialSet materials;
    AddMaterialName(materials, "lava1");
    EXPECT_TRUE(materials.names.empty());
    EXPECT_TRUE(materials.index.runs.empty());
}

TEST(MaterialIndex, IncrementalIndexEqualsOneBuiltFromTheTables) {
    const MaterialSet materials = LoadTexts({
        "a\n#DEFAULT x/ 1\na b a\n#DEFAULT\nb\n#DEFAULT x/\nc a\n",
        "d\n#DEFAULT y/ :cont 3\nabcdefghijklmnopqrstuvwxyz0123456789\n",
        "#DEFAULT x/ 2\n",
    });
    const MaterialIndex rebuilt = BuildMaterialIndex(materials);
    EXPECT_EQ(rebuilt.runs, materials.index.runs);
    EXPECT_EQ(rebuilt.groupCount, materials.groups.size());
    EXPECT_EQ(rebuilt.nameCount, materials.names.size());
    EXPECT_EQ(RunsOf(materials.index, "y/", "abcdefghijklmnopqrstuvwxyz0123"), (Runs{{3, 1}}));
}

TEST(MaterialIndex, TablesFilledByHandAreStillApplied) {
    MaterialSet materials;
    materials.groups.push_back(ReadGroupLine("x/ :cont 7"));
    materials.groups[0].nameCount = 1;
    MaterialName name;
    StoreText(name.name, "a");
    materials.names.push_back(name);
    EXPECT_FALSE(IndexIsCurrent(materials));

    MapData map;
    StoreText(map.planes[0].texture, "x/a");
    map.numPlanes = 1;
    ApplyMaterials(map, materials);
    EXPECT_EQ(map.planes[0].contents, 7u);

    // Appending through the set's own functions brings the index up to date first.
    AddMaterialName(materials, "b");
    EXPECT_TRUE(IndexIsCurrent(materials));
    EXPECT_EQ(RunsOf(materials.index, "x/", "a"), (Runs{{0, 1}}));
    EXPECT_EQ(RunsOf(materials.index, "x/", "b"), (Runs{{0, 1}}));
}

TEST(MaterialIndex, RangesBeyondTheNamesTableAreCut) {
    MaterialSet materials;
    materials.groups.push_back(ReadGroupLine("x/ 7"));
    materials.groups[0].firstName = 5;
    materials.groups[0].nameCount = 4000000000u;
    const MaterialIndex index = BuildMaterialIndex(materials);
    EXPECT_TRUE(index.runs.empty());
}

}  // namespace
}  // namespace pelmory
