// Flag names: the names map makers know the game's surface flags and contents by, each with its
// value, in one table. Material files, JSON texture files, the report and the warnings all take
// their names from here, and a test holds the README's table to it.
//
// A name is compared without regard to ASCII letter case. Where a prefix is allowed, "SURF_" may
// stand before a surface name and "CONTENTS_" before a contents name. Nothing here allocates but
// the texts it returns, and nothing throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmory {

enum class FlagTarget : std::uint8_t { Surface, Contents };

struct FlagName {
    std::string_view name;  // upper case, without a prefix
    FlagTarget target;
    std::uint32_t value;
    bool alias;  // a second name for a value whose first name comes earlier in the table
};

// Every name, surface names first, each target's names in the order of their values.
std::span<const FlagName> FlagNames();

// The prefix that may stand before a name of the target: "SURF_" or "CONTENTS_".
std::string_view FlagPrefix(FlagTarget target);
// "surface flags" or "contents", as messages name a target.
std::string_view FlagTargetText(FlagTarget target);

// The name's entry for the target, or none.
const FlagName* FindFlagName(std::string_view word, FlagTarget target, bool prefixAllowed);
// The entry of either target, the given one first: for saying where a name belongs.
const FlagName* FindFlagNameOfAnyTarget(std::string_view word, FlagTarget first, bool prefixAllowed);

// The names of value's bits, joined by "|" in the order of the bits, each by its first name; a
// bit without a name is written in hexadecimal ("0x80"). Empty for 0.
std::string FlagNamesText(std::uint32_t value, FlagTarget target);
// The value in hexadecimal as a material file reads it: "0x" and lower-case digits ("0x84", "0x0").
std::string FlagHexText(std::uint32_t value);
// The number, then its names in parentheses where it has any bit: "196608 (PLAYERCLIP|MONSTERCLIP)",
// "0".
std::string FlagValueText(std::uint32_t value, FlagTarget target);

// The name of the target nearest to word (a slip or two away, letter case ignored), or empty.
std::string_view NearestFlagName(std::string_view word, FlagTarget target);

}  // namespace pelmory
