// The index from (prefix, name) to the groups that list the name, and the records it keeps.
#include "material_test_support.h"

namespace pelmory {
namespace {

using Groups = std::vector<std::uint32_t>;

TEST(MaterialIndex, ListsTheGroupsOfANameInTableOrderEachOnce) {
    const MaterialSet materials = LoadTexts({"#DEFAULT x/ 1\na a b\n#DEFAULT y/\na\n", "#DEFAULT x/ 2\na\n"});
    // Group numbers run on from one loaded text to the next: the first text makes x/ group 0 and
    // y/ group 1, so the second text's x/ is group 2. The doubled a must not list group 0 twice.
    EXPECT_EQ(GroupsOf(materials, "x/", "a"), (Groups{0, 2}));
    EXPECT_EQ(GroupsOf(materials, "y/", "a"), (Groups{1}));
    EXPECT_EQ(GroupsOf(materials, "x/", "b"), (Groups{0}));
    EXPECT_EQ(GroupsOf(materials, "y/", "b"), Groups{});
    // This key and the next both spell x/a when joined, yet they find nothing: where the prefix
    // ends and the name begins is part of the key.
    EXPECT_EQ(GroupsOf(materials, "x", "/a"), Groups{});
    EXPECT_EQ(GroupsOf(materials, "", "x/a"), Groups{});
}

TEST(MaterialIndex, NameAGroupListsAgainIsStoredOnce) {
    // A repeat changes nothing, so it takes no record: the group's names are its distinct names
    // in the order they first come, however often the file writes them.
    const MaterialSet materials = LoadTexts({"#DEFAULT x/ 1\na a b\na (b)\n#DEFAULT y/\nb a b\n#DEFAULT x/\na\n"});
    EXPECT_EQ(Describe(materials), "x/[a,b] y/[b,a] x/[a]");
    EXPECT_EQ(GroupsOf(materials, "x/", "a"), (Groups{0, 2}));
    // Every record must lie in the range of the group it points back to. Here records 0 and 1
    // belong to group 0, 2 and 3 to group 1, and 4 to group 2.
    for (std::size_t n = 0; n < materials.names.size(); ++n) {
        SCOPED_TRACE(n);
        const MaterialGroup& group = materials.groups[materials.names[n].groupIndex];
        EXPECT_GE(n, group.firstName);
        EXPECT_LT(n, group.firstName + group.nameCount);
    }
}

TEST(MaterialIndex, OneNameInManyGroupsListsThemAll) {
    std::string file;
    for (int g = 0; g < 3000; ++g) file += "#DEFAULT d/ |1\nx\nx\n";
    const MaterialSet materials = LoadTexts({file});
    // The 6000 mentions of x leave one record for each group.
    ASSERT_EQ(materials.names.size(), 3000u);
    const Groups groups = GroupsOf(materials, "d/", "x");
    ASSERT_EQ(groups.size(), 3000u);
    for (std::uint32_t g = 0; g < 3000; ++g) ASSERT_EQ(groups[g], g);
}

TEST(MaterialIndex, NamesWithoutAGroupStayOutOfTheTables) {
    MaterialSet materials;
    EXPECT_EQ(AddMaterialName(materials, "lava1"), NameAdded::WithoutGroup);
    EXPECT_TRUE(materials.names.empty());
    EXPECT_EQ(GroupsOf(materials, "", "lava1"), Groups{});
}

TEST(MaterialIndex, KeysAreCutAndTrimmedAsTheFieldsHoldThem) {
    const MaterialSet materials = LoadTexts({
        "a\n#DEFAULT x/ 1\na b a\n#DEFAULT\nb\n#DEFAULT x/\nc a\n",
        "d\n#DEFAULT y/ :cont 3\nabcdefghijklmnopqrstuvwxyz0123456789\n",
        "#DEFAULT textures/liquids/deeper/ 2\nlava\n",
    });
    // The 36-character name is stored as its first 30 characters, and the 24-character prefix
    // below as its first 22. A lookup does not cut its key to match, so the full spellings find
    // nothing.
    EXPECT_EQ(GroupsOf(materials, "y/", "abcdefghijklmnopqrstuvwxyz0123"), (Groups{3}));
    EXPECT_EQ(GroupsOf(materials, "y/", "abcdefghijklmnopqrstuvwxyz0123456789"), Groups{});
    // A group line without a prefix is found under the empty prefix.
    EXPECT_EQ(GroupsOf(materials, "", "b"), (Groups{1}));
    EXPECT_EQ(GroupsOf(materials, "x/", "a"), (Groups{0, 2}));
    EXPECT_EQ(GroupsOf(materials, "textures/liquids/deepe", "lava"), (Groups{4}));
    EXPECT_EQ(GroupsOf(materials, "textures/liquids/deeper/", "lava"), Groups{});
}

}  // namespace
}  // namespace pelmory
