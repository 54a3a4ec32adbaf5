#include "flags/flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmory {
namespace {

struct LookupRow {
    const char* label;
    std::string_view word;
    FlagTarget target;
    bool prefixAllowed;
    std::uint32_t value;  // 0: no name of the target
};

TEST(FlagNames, FindsEveryNameWithItsPrefixAndInAnyLetterCase) {
    const LookupRow rows[] = {
        {"surface", "SKY", FlagTarget::Surface, true, 0x4},
        {"lower case", "nodraw", FlagTarget::Surface, true, 0x80},
        {"surface prefix", "surf_Hint", FlagTarget::Surface, true, 0x100},
        {"prefix not allowed", "SURF_HINT", FlagTarget::Surface, false, 0},
        {"alias", "scrollx", FlagTarget::Surface, true, 0x20000000},
        {"contents", "PLAYERCLIP", FlagTarget::Contents, true, 0x10000},
        {"contents prefix", "contents_detail", FlagTarget::Contents, true, 0x8000000},
        {"wrong prefix", "SURF_DETAIL", FlagTarget::Contents, true, 0},
        {"wrong target", "WATER", FlagTarget::Surface, true, 0},
        {"top bit", "PROJECTILE", FlagTarget::Contents, true, 0x80000000},
        {"not a name", "SKYY", FlagTarget::Surface, true, 0},
        {"empty", "", FlagTarget::Surface, true, 0},
    };
    for (const LookupRow& row : rows) {
        SCOPED_TRACE(row.label);
        const FlagName* name = FindFlagName(row.word, row.target, row.prefixAllowed);
        EXPECT_EQ(name ? name->value : 0, row.value);
    }
}

TEST(FlagNames, EachTargetNamesEachBitOnceAndValuesAreSingleBits) {
    for (const FlagTarget target : {FlagTarget::Surface, FlagTarget::Contents}) {
        std::uint32_t seen = 0;
        for (const FlagName& name : FlagNames()) {
            if (name.target != target || name.alias) continue;
            EXPECT_EQ(name.value & (name.value - 1), 0u) << name.name;
            EXPECT_EQ(seen & name.value, 0u) << name.name;
            seen |= name.value;
        }
    }
}

TEST(FlagNames, WritesValuesWithTheirNames) {
    EXPECT_EQ(FlagValueText(4, FlagTarget::Surface), "4 (SKY)");
    EXPECT_EQ(FlagValueText(196608, FlagTarget::Contents), "196608 (PLAYERCLIP|MONSTERCLIP)");
    EXPECT_EQ(FlagValueText(0, FlagTarget::Contents), "0");
    EXPECT_EQ(FlagValueText(0x81, FlagTarget::Contents), "129 (SOLID|0x80)");
    EXPECT_EQ(FlagValueText(0x80000000u, FlagTarget::Surface), "2147483648 (N64_SCROLL_FLIP)");
}

TEST(FlagNames, OffersTheNearestName) {
    EXPECT_EQ(NearestFlagName("NODRAWW", FlagTarget::Surface), "NODRAW");
    EXPECT_EQ(NearestFlagName("surf_skyy", FlagTarget::Surface), "SKY");
    EXPECT_EQ(NearestFlagName("PLAYRCLIP", FlagTarget::Contents), "PLAYERCLIP");
    EXPECT_EQ(NearestFlagName("XYZZY", FlagTarget::Contents), "");
}

}  // namespace
}  // namespace pelmory
