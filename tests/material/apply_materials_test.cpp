// Setting face flags from the material groups, checked against a literal walk over every
// group and name on generated sets and maps.
#include <random>

#include "material_test_support.h"

namespace pelmory {
namespace {

// Gives ApplyMaterials small maps and compares the resulting plane flags with fixed numbers or
// with a slower reference. The fixed cases load a material text into a MaterialSet, add a plane
// through AddPlane, apply the set and read both flag words back. The generated cases draw material
// files and textures from a seeded Generator, build two identical maps, and run ApplyMaterials on
// one and ApplyByLiteralScan on the other. The two maps must receive the same planes in the same
// order, because they are compared index by index.
void AddPlane(MapData& map, std::string_view texture, std::uint32_t contents, std::uint32_t surfaceFlags) {
    // The count moves on as the slot is taken, with no check of the array's end, so a caller must
    // not add more than kMaxPlanes planes.
    PlaneRecord& plane = map.planes[map.numPlanes++];
    StoreText(plane.texture, texture);
    plane.contents = contents;
    plane.surfaceFlags = surfaceFlags;
    // A fixed mark in a field that the material step must leave alone; the row test reads it back.
    plane.value = 77;
}

struct ApplyRow {
    const char* label;
    std::string materials;
    std::string texture;
    std::uint32_t contents, surfaceFlags;                  // as read
    std::uint32_t expectedContents, expectedSurfaceFlags;  // after the material step
};

TEST(ApplyMaterials, SetsFlagsOfFacesWhoseDirectoryAndBaseNameMatch) {
    // Words after ":cont" act on the contents and words after ":surf" on the surface flags; before
    // either, they act on the surface flags. With this text, contents 1 | 8 give 9, and surface
    // flags 48 with bit 16 cleared give 32.
    const std::string liquids = "#DEFAULT textures/liquids/ :cont |8 :surf ~0x10\nlava1\n";
    // 26 letters and 5 digits make 31 characters, one more than a stored name keeps, so the cut
    // name differs from the texture's base name.
    const std::string name31 = "abcdefghijklmnopqrstuvwxyz01234";
    // In the row where several groups match, contents start at 0, the first "x/" group makes them
    // 1, the "y/" group is passed over, and the last group makes them 3 and sets the surface flags
    // to 7.
    const ApplyRow rows[] = {
        {"OR, AND-NOT", liquids, "textures/liquids/lava1", 1, 48, 9, 32},
        {"a final SET decides the surface flags",
         "#DEFAULT textures/liquids/ :cont |8 :surf ~0x10 256\nlava1", "textures/liquids/lava1", 1, 48, 9,
         256},
        {"another base name", liquids, "textures/liquids/lava2", 1, 48, 1, 48},
        {"the prefix must be the whole directory", "#DEFAULT textures/ :cont 5\nlava1",
         "textures/liquids/lava1", 1, 2, 1, 2},
        {"a longer prefix does not match a shorter directory", "#DEFAULT textures/liquids/ 5\nlava1",
         "textures/lava1", 1, 2, 1, 2},
        {"a prefix with capitals never matches", "#DEFAULT Textures/liquids/ 5\nlava1",
         "textures/liquids/lava1", 1, 2, 1, 2},
        {"a name with capitals never matches", "#DEFAULT textures/liquids/ 5\nLava1",
         "textures/liquids/lava1", 1, 2, 1, 2},
        {"a texture without '/' has an empty directory", "#DEFAULT / 5\nlava1", "lava1", 1, 2, 1, 2},
        {"a lone '/' is a directory", "#DEFAULT / 5\nlava1", "/lava1", 1, 2, 1, 5},
        {"a texture ending in '/' has an empty base name", "#DEFAULT textures/ 5\nliquids",
         "textures/liquids/", 1, 2, 1, 2},
        {"a name holding '/' never matches", "#DEFAULT textures/ 5\nliquids/lava1", "textures/liquids/lava1",
         1, 2, 1, 2},
        {"the last '/' splits", "#DEFAULT a/b/ 5\nc", "a/b/c", 1, 2, 1, 5},
        {"the texture is trimmed", "#DEFAULT x/ 5\nlava1", "  x/lava1  ", 1, 2, 1, 5},
        {"the later group wins",
         "#DEFAULT textures/liquids/ :cont 5\nlava1\n#DEFAULT textures/liquids/ :cont 9\nlava1",
         "textures/liquids/lava1", 1, 2, 9, 2},
        {"every matching group applies in order",
         "#DEFAULT x/ :cont |1\na\n#DEFAULT y/ :cont |64\na\n#DEFAULT x/ :cont |2 :surf 7\na", "x/a", 0, 0, 3,
         7},
        {"a group without operations changes nothing", "#DEFAULT x/\nlava1", "x/lava1", 1, 2, 1, 2},
        {"an empty prefix group changes nothing", "#DEFAULT\nlava1", "lava1", 1, 2, 1, 2},
        {"a group without names changes nothing", "#DEFAULT x/ 5\n#DEFAULT y/\nlava1", "x/lava1", 1, 2, 1, 2},
        {"a name listed twice acts as once", "#DEFAULT x/ :cont |1 ~3 |2 :surf ~1 |4\na b a", "x/a", 1, 3, 2,
         6},
        {"~-1 clears every bit", "#DEFAULT x/ ~-1 :cont ~-1\na", "x/a", 0xFFFFFFFFu, 0xF0F0F0F0u, 0, 0},
        {"|0 and ~0 change nothing", "#DEFAULT x/ |0 ~0 :cont |0 ~0\na", "x/a", 5, 6, 5, 6},
        {"SET 0 clears", "#DEFAULT x/ 0 :cont 0\na", "x/a", 5, 6, 0, 0},
        {"a base name past 30 characters never matches", "#DEFAULT x/ 5\n" + name31, "x/" + name31, 1, 2, 1,
         2},
        {"a directory past 22 characters never matches", "#DEFAULT textures/abcdefghijklmn/ 5\na",
         "textures/abcdefghijklmn/a", 1, 2, 1, 2},
    };
    for (const ApplyRow& row : rows) {
        SCOPED_TRACE(row.label);
        // A new set and a new map for each row keep the groups and planes of one row out of the
        // next.
        const MaterialSet materials = LoadTexts({row.materials});
        MapData map;
        AddPlane(map, row.texture, row.contents, row.surfaceFlags);
        ApplyMaterials(map, materials);
        EXPECT_EQ(map.planes[0].contents, row.expectedContents);
        EXPECT_EQ(map.planes[0].surfaceFlags, row.expectedSurfaceFlags);
        EXPECT_EQ(map.planes[0].value, 77u);
    }
}

// Group "x/" is still open when the second text begins, so "a" belongs to it and 1 | 4 gives 5.
// Had the name been dropped or given to "y/", the flags would stay 1.
TEST(ApplyMaterials, NamesOfALaterFileJoinTheGroupOfAnEarlierOne) {
    const MaterialSet materials = LoadTexts({"#DEFAULT x/ |4\n", "a\n#DEFAULT y/ 1\n"});
    MapData map;
    AddPlane(map, "x/a", 0, 1);
    ApplyMaterials(map, materials);
    EXPECT_EQ(map.planes[0].surfaceFlags, 5u);
}

TEST(ApplyMaterials, EmptyMapOrEmptySetChangesNothing) {
    MapData map;
    AddPlane(map, "x/a", 3, 4);
    ApplyMaterials(map, MaterialSet{});
    EXPECT_EQ(map.planes[0].contents, 3u);
    EXPECT_EQ(map.planes[0].surfaceFlags, 4u);

    MapData empty;
    ApplyMaterials(empty, LoadTexts({"#DEFAULT / 5\na\n"}));
    EXPECT_EQ(empty.numPlanes, 0u);
    // Comparing the whole first record with a default one shows a write to slot 0 even though the
    // count stays 0.
    EXPECT_EQ(empty.planes[0], PlaneRecord{});
}

TEST(ApplyMaterials, OnlyPlanesInUseAreChanged) {
    MapData map;
    AddPlane(map, "x/a", 0, 0);
    // The texture would match if it were looked at, so flags that stay 0 show that the walk ends
    // at numPlanes.
    StoreText(map.planes[1].texture, "x/a");  // beyond numPlanes
    ApplyMaterials(map, LoadTexts({"#DEFAULT x/ 5\na\n"}));
    EXPECT_EQ(map.planes[0].surfaceFlags, 5u);
    EXPECT_EQ(map.planes[1].surfaceFlags, 0u);
}

// ---- Against the literal walk --------------------------------------------------------------

// The literal walk of groups and names for every plane of the map.
void ApplyByLiteralScan(MapData& map, const MaterialSet& materials) {
    // Each plane is worked out from the groups alone, so nothing found for one texture is carried
    // over to the next plane.
    for (std::uint32_t p = 0; p < map.numPlanes; ++p) ApplyLiterally(map.planes[p], materials);
}

// The seed fixes the sequence of draws, so a failing seed can be run again. Adding, removing or
// moving a draw changes everything generated after it. The standard leaves the mapping done by
// uniform_int_distribution to the library, so another standard library may give other inputs for
// the same seed.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::string Pick(const std::vector<std::string>& choices) { return choices[Below(choices.size())]; }
    std::size_t Below(std::size_t bound) {
        // The bound must be at least 1: with 0 the subtraction wraps to the largest size_t. For
        // the same reason Pick needs a list that is not empty.
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    // A bit survives only if both draws have it, so about one bit in four is set. Such operands
    // leave most bits alone, and the order of several operations still shows in the result.
    std::uint32_t Bits() {
        return static_cast<std::uint32_t>(random_()) & static_cast<std::uint32_t>(random_());
    }

    // A material file: group lines over a few prefixes, names lines over a few names, repeats
    // and names before the file's first group included.
    std::string MaterialFile(const std::vector<std::string>& prefixes,
                             const std::vector<std::string>& names) {
        // No sign sets the flags, "|" adds bits and "~" clears them.
        static const std::vector<std::string> kSigns = {"", "|", "~"};
        std::string file;
        const std::size_t lines = 1 + Below(40);
        for (std::size_t line = 0; line < lines; ++line) {
            if (Below(3) == 0) {
                file += "#DEFAULT ";
                // When the empty prefix is picked and words follow, the first of those words
                // stands in the prefix's place.
                file += Pick(prefixes);
                const std::size_t words = Below(8);
                for (std::size_t w = 0; w < words; ++w) {
                    // Three kinds in five write an operation and two switch the target, so a line
                    // can name a target twice, name none, or end with one that has no operation.
                    const std::size_t kind = Below(5);
                    if (kind == 0) {
                        file += " :cont";
                    } else if (kind == 1) {
                        file += " :surf";
                    } else {
                        file += ' ';
                        file += Pick(kSigns);
                        file += UnsignedText(Bits());
                    }
                }
            } else {
                const std::size_t words = Below(5);
                for (std::size_t w = 0; w < words; ++w) {
                    file += Pick(names);
                    file += ' ';
                }
            }
            // The fixed texts end their lines with a bare line feed; here a carriage return left
            // in place would stick to the last word of a group line.
            file += "\r\n";
        }
        return file;
    }

private:
    std::mt19937 random_;
};

TEST(ApplyMaterials, MatchesALiteralScanOnGeneratedSetsAndMaps) {
    // "Textures/" is here for its capital, and the empty prefix stands beside "/" because a
    // texture without a slash must not match "/".
    const std::vector<std::string> prefixes = {"textures/", "textures/liquids/", "base/", "",
                                               "/",         "Textures/"};
    const std::vector<std::string> names = {"lava1", "lava2", "slime", "a", "Lava1", "water/x"};
    // "other/" is in no group's prefix, so some planes stay unmatched.
    const std::vector<std::string> directories = {"textures/", "textures/liquids/", "base/", "", "/",
                                                  "other/"};
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(UnsignedText(seed));
        Generator generate(seed);
        MaterialSet materials;
        const std::size_t files = 1 + generate.Below(3);
        // The files load into one set, so names at the start of a later file join the group the
        // earlier file left open.
        for (std::size_t f = 0; f < files; ++f)
            LoadMaterialText(generate.MaterialFile(prefixes, names), materials);

        MapData fast;
        MapData literal;
        const std::size_t planes = generate.Below(400);
        for (std::size_t p = 0; p < planes; ++p) {
            // The draws are taken once and kept; drawing again for the second map would give it
            // different planes.
            const std::string texture = generate.Pick(directories) + generate.Pick(names);
            const std::uint32_t contents = generate.Bits();
            const std::uint32_t surfaceFlags = generate.Bits();
            AddPlane(fast, texture, contents, surfaceFlags);
            AddPlane(literal, texture, contents, surfaceFlags);
        }
        ApplyMaterials(fast, materials);
        ApplyByLiteralScan(literal, materials);
        for (std::uint32_t p = 0; p < fast.numPlanes; ++p) {
            // Whole records are compared, so a change to the texture or the value fails as well as
            // a wrong flag.
            ASSERT_EQ(fast.planes[p], literal.planes[p]) << "plane " << UnsignedText(p);
        }
    }
}

TEST(ApplyMaterials, MatchesALiteralScanOnAFullMap) {
    Generator generate(2024);
    MaterialSet materials;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("tex" + IntegerText(i));
    const std::vector<std::string> prefixes = {"textures/a/", "textures/b/", "textures/c/"};
    // Four files of at most 40 lines with up to four names a line list at most 640 names, repeats
    // included, spread over three prefixes.
    for (int f = 0; f < 4; ++f) LoadMaterialText(generate.MaterialFile(prefixes, names), materials);

    MapData fast;
    MapData literal;
    // This fills the array exactly to its last slot; one more AddPlane would write past it.
    for (std::uint32_t p = 0; p < kMaxPlanes; ++p) {
        const std::string texture = generate.Pick(prefixes) + generate.Pick(names);
        // Faces share at most 900 textures, but each starts from its own flags: plane 5 gets 5 and
        // 0xFFFFFFFA. Results copied from another face of the same texture would therefore show.
        AddPlane(fast, texture, p, ~p);
        AddPlane(literal, texture, p, ~p);
    }
    ApplyMaterials(fast, materials);
    ApplyByLiteralScan(literal, materials);
    for (std::uint32_t p = 0; p < kMaxPlanes; ++p)
        ASSERT_EQ(fast.planes[p], literal.planes[p]) << UnsignedText(p);
}

}  // namespace
}  // namespace pelmory
