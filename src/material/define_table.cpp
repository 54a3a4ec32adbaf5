// A file's definitions, built up line by line as the loader reads them.
#include "material/define_table.h"

#include <algorithm>

#include "text/text.h"

namespace pelmory {

// Add shifts a 64-bit one by the name's length, which is defined only for lengths up to 63.
static_assert(sizeof(DefineEntry::name) < 64, "a name's length is a bit of DefineTable::nameLengths");
static_assert(sizeof(DefineEntry::name) <= material_detail::kLongestSearchedName, "FindName takes every name");

// A name defined twice keeps one id but gets an entry for each definition, so a later one is added
// after the earlier, not put in its place. A name that is empty once trimmed adds nothing.
void DefineTable::Add(const DefineEntry& entry) {
    const std::string_view name = Trim(ReadText(entry.name));
    if (name.empty()) return;
    auto id = static_cast<std::uint32_t>(names.size());
    const auto found = nameIds.find(name);
    if (found == nameIds.end()) {
        names.emplace_back(name);
        entriesOf.emplace_back();
        borders.push_back(material_detail::BordersOf(name));
        nameIds.emplace(names.back(), id);
    } else {
        id = found->second;
    }
    const auto index = static_cast<std::uint32_t>(entries.size());
    const std::string_view value = Trim(ReadText(entry.value));
    // The find gives npos when the value does not hold its own name.
    entries.push_back({id, std::string(value), value.find(name), {}, false});
    // Indexes are appended as entries grow, so each list stays in rising order, which the
    // upper_bound in Candidates::Mark relies on.
    entriesOf[id].push_back(index);
    room.cleanSince.push_back(0);
    // One word serves 64 entries, and one more is enough since entries grow by one: the 65th entry
    // adds the second word.
    if (room.marks.size() * 64 < entries.size()) room.marks.push_back(0);
    nameLengths |= std::uint64_t{1} << name.size();
    longestName = std::max(longestName, name.size());
    const auto first = static_cast<unsigned char>(name[0]);
    if (name.size() == 1) {
        oneByteNames[first / 64] |= std::uint64_t{1} << (first % 64);
    } else {
        // MarkWindows builds the same index from the text, first byte high: "ab" gives 0x6162 =
        // 24930, which is bit 34 of word 389.
        const std::size_t pair = first << 8 | static_cast<unsigned char>(name[1]);
        leadingPairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
}

DefineTablePointer NewDefineTable(const DefineShortcuts& shortcuts) {
    // The pointer carries its own deleter, so its holder never calls delete.
    return DefineTablePointer(new DefineTable(shortcuts), [](DefineTable* table) { delete table; });
}

DefineTablePointer NewDefineTable() { return NewDefineTable(DefineShortcuts{}); }

void AddDefine(DefineTable& table, const DefineEntry& entry) { table.Add(entry); }

bool ExpandDefines(std::string& text, DefineTable& table) { return table.Expand(text); }

bool HoldsDefines(const DefineTable& table) { return !table.entries.empty(); }

}  // namespace pelmory
