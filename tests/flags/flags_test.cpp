/*
 * Checks the lookup of flag names, the text written for flag values and the hint offered for a
 * misspelt name. Names fall under two targets, Surface and Contents, so each check passes the
 * target along with the word or value. Lookup, text and some hints are held against fixed answers,
 * while the bits are checked over the table that FlagNames() gives. The hint is also compared with
 * a slower reference search kept here, over a large set of words made by damaging the table's own
 * names.
 */
#include "flags/flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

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
    // A prefix counts only for its own target and only where allowed: contents_detail finds
    // 0x8000000 among Contents, while SURF_DETAIL finds nothing there.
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
        // A null result is compared as 0, so found and missing names share one check.
        EXPECT_EQ(name ? name->value : 0, row.value);
    }
}

TEST(FlagNames, EachTargetNamesEachBitOnceAndValuesAreSingleBits) {
    for (const FlagTarget target : {FlagTarget::Surface, FlagTarget::Contents}) {
        // Starts again for each target, because both may use the same bit: 0x80000000 is
        // PROJECTILE in Contents and N64_SCROLL_FLIP in Surface.
        std::uint32_t seen = 0;
        for (const FlagName& name : FlagNames()) {
            // An alias is a further name for a bit, so counting it would fail the check for
            // repeats below.
            if (name.target != target || name.alias) continue;
            // Taking 1 away flips the lowest set bit and those under it, so the AND keeps only
            // higher bits: 0x80 & 0x7f is 0, but 0x81 & 0x80 is 0x80.
            EXPECT_EQ(name.value & (name.value - 1), 0u) << name.name;
            EXPECT_EQ(seen & name.value, 0u) << name.name;
            seen |= name.value;
        }
    }
}

TEST(FlagNames, WritesValuesWithTheirNames) {
    EXPECT_EQ(FlagValueText(4, FlagTarget::Surface), "4 (SKY)");
    // 196608 is 0x30000, that is 0x10000 and 0x20000, named from the lower bit up.
    EXPECT_EQ(FlagValueText(196608, FlagTarget::Contents), "196608 (PLAYERCLIP|MONSTERCLIP)");
    EXPECT_EQ(FlagValueText(0, FlagTarget::Contents), "0");
    // A bit without a name in the target is written in hex: 0x81 is SOLID (1) and 0x80, which is
    // NODRAW only for Surface.
    EXPECT_EQ(FlagValueText(0x81, FlagTarget::Contents), "129 (SOLID|0x80)");
    EXPECT_EQ(FlagValueText(0x80000000u, FlagTarget::Surface), "2147483648 (N64_SCROLL_FLIP)");
    EXPECT_EQ(FlagHexText(0x84), "0x84");
    EXPECT_EQ(FlagHexText(0), "0x0");
    EXPECT_EQ(FlagHexText(0xFFFFFFFFu), "0xffffffff");
}

TEST(FlagNames, OffersTheNearestName) {
    EXPECT_EQ(NearestFlagName("NODRAWW", FlagTarget::Surface), "NODRAW");
    EXPECT_EQ(NearestFlagName("surf_skyy", FlagTarget::Surface), "SKY");
    EXPECT_EQ(NearestFlagName("PLAYRCLIP", FlagTarget::Contents), "PLAYERCLIP");
    EXPECT_EQ(NearestFlagName("XYZZY", FlagTarget::Contents), "");
    // Two letters swapped are one slip, as in the options' hints.
    EXPECT_EQ(NearestFlagName("LIGTH", FlagTarget::Surface), "LIGHT");
    // LAVA has four letters and so allows one slip; the swap must count as one for it to be
    // offered.
    EXPECT_EQ(NearestFlagName("contents_lvaa", FlagTarget::Contents), "LAVA");
}

// The nearest name by the plain rule: the full count against every name of the target.
std::string_view PlainNearestFlagName(std::string_view word, FlagTarget target) {
    std::string upper(word);
    AsciiUpper(upper);
    if (upper.starts_with(FlagPrefix(target))) upper.erase(0, FlagPrefix(target).size());
    std::string_view nearest;
    std::size_t nearestSlips = 0;
    for (const FlagName& name : FlagNames()) {
        if (name.target != target) continue;
        // Names of six letters or more allow two slips, shorter ones one, so that a short name is
        // not offered for an unrelated word.
        const std::size_t allowed = name.name.size() >= 6 ? 2 : 1;
        const std::size_t slips = Slips(upper, name.name, allowed);
        // The strict comparison keeps the earlier name in table order on a tie. The empty test
        // lets the first match in, since nearestSlips starts at 0 and no count is below that.
        if (slips <= allowed && (nearest.empty() || slips < nearestSlips)) {
            nearest = name.name;
            nearestSlips = slips;
        }
    }
    return nearest;
}

TEST(FlagNames, NearestNameIsThatOfTheFullCount) {
    // Every name with each byte dropped, doubled or replaced, two neighbouring bytes swapped, two
    // such slips, and other words.
    std::vector<std::string> words = {"", "x", "|", "SURF_", "contents_", "a-b", "\xEF\xBB\xBF", "CURRENT_",
                                      "N64", "SCROLL", "LIQUID", "trans3", "TRANS_33"};
    const std::string replacements = "AEIOUSTX0_9-";
    // Words a slip or two longer than a name, with and without its prefix, and far longer.
    words.push_back(std::string(1025, 'e'));
    for (const FlagName& name : FlagNames()) {
        const std::string text(name.name);
        // For a name of six letters or more, XX is the last within its limit and XXX is past it;
        // for a shorter one XX is already past.
        for (const std::string& longer : {text + "X", text + "XX", text + "XXX"}) {
            words.push_back(longer);
            words.push_back(std::string(FlagPrefix(name.target)) + longer);
        }
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (at + 1 < text.size()) {
                std::string swapped = text;
                std::swap(swapped[at], swapped[at + 1]);
                words.push_back(swapped);
            }
            // With SKY and at = 1 this line gives SY, and the next gives SKKY.
            words.push_back(text.substr(0, at) + text.substr(at + 1));
            words.push_back(text.substr(0, at + 1) + text.substr(at));
            for (const char c : replacements) {
                std::string replaced = text;
                replaced[at] = c;
                words.push_back(replaced);
                // A second slip on top of the replacement: SKY with A at 1 gives SAY, then SA here
                // and ASAY below.
                words.push_back(replaced.substr(0, replaced.size() - 1));
                replaced.insert(0, 1, c);
                words.push_back(replaced);
            }
        }
    }
    for (const std::string& word : words) {
        // Both targets are asked, so a name of one is also tried as a stray word against the
        // other.
        for (const FlagTarget target : {FlagTarget::Surface, FlagTarget::Contents}) {
            SCOPED_TRACE(word);
            EXPECT_EQ(NearestFlagName(word, target), PlainNearestFlagName(word, target));
        }
    }
}

}  // namespace
}  // namespace pelmory
