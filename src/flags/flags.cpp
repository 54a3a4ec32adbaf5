#include "flags/flags.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/text.h"

namespace pelmory {

namespace {

constexpr FlagTarget S = FlagTarget::Surface;
constexpr FlagTarget C = FlagTarget::Contents;

constexpr FlagName kNames[] = {
    {"LIGHT", S, 0x1, false},
    {"SLICK", S, 0x2, false},
    {"SKY", S, 0x4, false},
    {"WARP", S, 0x8, false},
    {"TRANS33", S, 0x10, false},
    {"TRANS66", S, 0x20, false},
    {"FLOWING", S, 0x40, false},
    {"NODRAW", S, 0x80, false},
    {"HINT", S, 0x100, false},
    {"SKIP", S, 0x200, false},
    {"ALPHATEST", S, 0x2000000, false},
    {"N64_UV", S, 0x10000000, false},
    {"N64_SCROLL_X", S, 0x20000000, false},
    {"SCROLLX", S, 0x20000000, true},
    {"N64_SCROLL_Y", S, 0x40000000, false},
    {"SCROLLY", S, 0x40000000, true},
    {"N64_SCROLL_FLIP", S, 0x80000000, false},
    {"SCROLLFLIP", S, 0x80000000, true},
    {"SOLID", C, 0x1, false},
    {"WINDOW", C, 0x2, false},
    {"AUX", C, 0x4, false},
    {"LAVA", C, 0x8, false},
    {"SLIME", C, 0x10, false},
    {"WATER", C, 0x20, false},
    {"MIST", C, 0x40, false},
    {"NO_WATERJUMP", C, 0x2000, false},
    {"PROJECTILECLIP", C, 0x4000, false},
    {"PROJCLIP", C, 0x4000, true},
    {"AREAPORTAL", C, 0x8000, false},
    {"PLAYERCLIP", C, 0x10000, false},
    {"MONSTERCLIP", C, 0x20000, false},
    {"CURRENT_0", C, 0x40000, false},
    {"CURRENT_90", C, 0x80000, false},
    {"CURRENT_180", C, 0x100000, false},
    {"CURRENT_270", C, 0x200000, false},
    {"CURRENT_UP", C, 0x400000, false},
    {"CURRENT_DOWN", C, 0x800000, false},
    {"CURRENT_DN", C, 0x800000, true},
    {"ORIGIN", C, 0x1000000, false},
    {"MONSTER", C, 0x2000000, false},
    {"DEADMONSTER", C, 0x4000000, false},
    {"CORPSE", C, 0x4000000, true},
    {"DETAIL", C, 0x8000000, false},
    {"TRANSLUCENT", C, 0x10000000, false},
    {"LADDER", C, 0x20000000, false},
    {"PLAYER", C, 0x40000000, false},
    {"PROJECTILE", C, 0x80000000, false},
};

// The surface names come first in the table, then the contents names.
constexpr std::size_t kFirstContentsName = [] {
    std::size_t n = 0;
    while (n < std::size(kNames) && kNames[n].target == S) ++n;
    return n;
}();

static_assert([] {
    for (std::size_t n = kFirstContentsName; n < std::size(kNames); ++n)
        if (kNames[n].target != C) return false;
    return true;
}(), "the surface names stand before the contents names");

// The indexes of the target's names in the table: from first up to end.
struct NameRange {
    std::size_t first;
    std::size_t end;
};
constexpr NameRange NamesOf(FlagTarget target) {
    return target == S ? NameRange{0, kFirstContentsName} : NameRange{kFirstContentsName, std::size(kNames)};
}

// One bit for each byte a name can hold (A to Z, 0 to 9, "_") and one for every other byte.
constexpr std::uint64_t ByteKinds(std::string_view text) {
    std::uint64_t kinds = 0;
    for (const char c : text) {
        int bit = 37;
        if (c >= 'A' && c <= 'Z') bit = c - 'A';
        else if (c >= '0' && c <= '9') bit = 26 + (c - '0');
        else if (c == '_') bit = 36;
        kinds |= std::uint64_t{1} << bit;
    }
    return kinds;
}

constexpr auto kNameByteKinds = [] {
    std::array<std::uint64_t, std::size(kNames)> kinds{};
    for (std::size_t n = 0; n < std::size(kNames); ++n) kinds[n] = ByteKinds(kNames[n].name);
    return kinds;
}();

// The longest name: a word longer by more than kMostSlips bytes is no slip away from any name.
constexpr std::size_t kLongestName = [] {
    std::size_t longest = 0;
    for (const FlagName& name : kNames) longest = std::max(longest, name.name.size());
    return longest;
}();

// Whether more than most bits are set; most is a slip or two, so the loop is short.
bool MoreBitsThan(std::uint64_t bits, std::size_t most) {
    for (std::size_t i = 0; i < most && bits != 0; ++i) bits &= bits - 1;
    return bits != 0;
}

}  // namespace

std::span<const FlagName> FlagNames() { return kNames; }

std::string_view FlagPrefix(FlagTarget target) { return target == S ? "SURF_" : "CONTENTS_"; }

std::string_view FlagTargetText(FlagTarget target) { return target == S ? "surface flags" : "contents"; }

const FlagName* FindFlagName(std::string_view word, FlagTarget target, bool prefixAllowed) {
    std::string_view bare = word;
    for (int pass = 0; pass < 2; ++pass) {
        const NameRange range = NamesOf(target);
        for (std::size_t n = range.first; n < range.end; ++n)
            if (SameLetters(bare, kNames[n].name)) return &kNames[n];
        if (!prefixAllowed || !StartsWithLetters(word, FlagPrefix(target))) break;
        bare = word.substr(FlagPrefix(target).size());
    }
    return nullptr;
}

const FlagName* FindFlagNameOfAnyTarget(std::string_view word, FlagTarget first, bool prefixAllowed) {
    if (const FlagName* name = FindFlagName(word, first, prefixAllowed)) return name;
    return FindFlagName(word, first == S ? C : S, prefixAllowed);
}

std::string FlagNamesText(std::uint32_t value, FlagTarget target) {
    std::string text;
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t mask = std::uint32_t{1} << bit;
        if ((value & mask) == 0) continue;
        if (!text.empty()) text += '|';
        const FlagName* found = nullptr;
        for (const FlagName& name : kNames)
            if (name.target == target && name.value == mask && !name.alias) found = &name;
        text += found ? std::string(found->name) : FlagHexText(mask);
    }
    return text;
}

std::string FlagHexText(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    std::uint32_t rest = value;
    do {
        hex.insert(hex.begin(), kDigits[rest & 15]);
        rest >>= 4;
    } while (rest != 0);
    return "0x" + hex;
}

std::string FlagValueText(std::uint32_t value, FlagTarget target) {
    std::string text = UnsignedText(value);
    if (value != 0) text += " (" + FlagNamesText(value, target) + ")";
    return text;
}

std::string_view NearestFlagName(std::string_view word, FlagTarget target) {
    // Each byte more than a name has costs a slip, so a long word is near none and is not copied:
    // a line of definitions can make a word of thousands of bytes (bench/run's row "a doubling
    // letter, 50,000 lines"). FlagNames.NearestNameIsThatOfTheFullCount holds the cut to the
    // full count.
    if (word.size() > FlagPrefix(target).size() + kLongestName + kMostSlips) return {};
    std::string upper(word);
    AsciiUpper(upper);
    if (upper.starts_with(FlagPrefix(target))) upper.erase(0, FlagPrefix(target).size());
    const std::uint64_t wordBytes = ByteKinds(upper);
    const FlagName* nearest = nullptr;
    std::size_t nearestSlips = 0;
    const NameRange range = NamesOf(target);
    for (std::size_t n = range.first; n < range.end; ++n) {
        const FlagName& name = kNames[n];
        const std::size_t allowed = AllowedSlips(name.name);
        // Every kind of byte that one text holds and the other lacks costs at least one slip: a
        // cheap bound that passes over nearly every name before the full count.
        const std::uint64_t nameBytes = kNameByteKinds[n];
        if (MoreBitsThan(wordBytes & ~nameBytes, allowed) || MoreBitsThan(nameBytes & ~wordBytes, allowed)) continue;
        const std::size_t slips = Slips(upper, name.name, allowed);
        if (slips <= allowed && (!nearest || slips < nearestSlips)) {
            nearest = &name;
            nearestSlips = slips;
        }
    }
    return nearest ? nearest->name : std::string_view();
}

}  // namespace pelmory
