// Substituting a file's "#DEFINE" names into the text of a later directive line.
//
// The rule is plain: pass over the table in order; each entry replaces the first occurrence of
// its name and searches again from the first character, until the name no longer occurs; passes
// repeat until one changes nothing. Two things make it cheap without changing any result:
// - the file's table is prepared once, as its definitions are read (names and values trimmed,
//   and an index of the names by their bytes), instead of on every line;
// - a pass only visits the entries whose names can occur in the text (see Candidates), and the
//   search after a replacement goes on from where a new occurrence can first be.
#include <algorithm>
#include <bit>
#include <memory>

#include "material/material.h"
#include "text/text.h"

namespace pelmory {

// A file's definitions, prepared for expansion as they are added. Used by LoadMaterialText,
// which holds one per file through the functions at the end of this file; only this file sees
// its members.
struct DefineTable {
    void Add(const DefineEntry& entry);
    bool Expand(std::string& text) const;

    struct Entry {
        std::uint64_t hash = 0;    // of the name
        std::uint32_t nameAt = 0;  // in bytes_
        std::uint32_t nameSize = 0;
        std::uint32_t valueAt = 0;
        std::uint32_t valueSize = 0;
        std::uint32_t nextWithName = 0;  // the next entry with the same name, or kNone
        std::uint32_t lastWithName = 0;  // in the first entry of a name: the last one with it
    };

    std::string_view Name(const Entry& entry) const { return {&bytes_[entry.nameAt], entry.nameSize}; }
    std::string_view Value(const Entry& entry) const { return {&bytes_[entry.valueAt], entry.valueSize}; }
    // The slot of the first entry with this name, or the free slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint64_t hash) const;
    // Bit b of leadingBytes_ stands for the name of one byte b, bit 256 + (b1 << 8 | b2) for the
    // longer names that begin b1 b2.
    static std::size_t LeadingKey(std::string_view text) {
        const std::size_t first = static_cast<unsigned char>(text[0]);
        return text.size() < 2 ? first : 256 + (first << 8 | static_cast<unsigned char>(text[1]));
    }
    // False when no name has the first bytes of text (text is not empty).
    bool MayBeName(std::string_view text) const {
        const std::size_t key = LeadingKey(text);
        return leadingBytes_[key / 64] >> (key % 64) & 1;
    }
    void Grow();

    std::vector<Entry> entries_;  // table order; entries whose name is empty are left out
    std::string bytes_;           // the names and values, back to back
    std::vector<std::uint32_t> slots_;  // the first entry of each name + 1; 0 marks a free slot
    std::uint64_t nameLengths_ = 0;     // bit n: some name has n bytes
    std::vector<std::uint64_t> leadingBytes_ = std::vector<std::uint64_t>((256 + 65536) / 64, 0);
};

namespace {

constexpr std::uint32_t kNone = ~0u;

// Rough costs in instructions, to choose between the two ways of finding candidates: looking up
// one window of the text in the name index, and searching a text for a name (memchr and
// memcmp go through about eight bytes an instruction).
constexpr std::size_t kWindowLookupCost = 30;
constexpr std::size_t kSearchCost = 20;
constexpr std::size_t kSearchBytesPerCost = 8;

// Below this many entries every entry is visited: a replacement then costs nothing more than
// itself, while the name index looks up again every window around the inserted bytes.
constexpr std::size_t kIndexedFrom = 128;

constexpr std::size_t kFirstSlots = 16;  // the name index is kept at most half full

// Any good hash of a short text will do; the material key's is at hand and cheap.
std::uint64_t NameHash(std::string_view name) { return MaterialKeyHash()(MaterialKey{{}, name}); }

// The entries whose names may occur in the text: every entry whose name does occur is among
// them (they may also hold some whose name no longer does, found out when they are visited).
//
// With few entries, or a long text, that is simply every entry. Otherwise the text is looked up
// window by window in the name index, for every length that a name has, and the set is kept
// true as the text changes: a replacement changes only the bytes it inserts, so an occurrence
// in the new text either lies wholly before them or wholly after them, where the text is as it
// was (such an occurrence was there before, so its entry is already a candidate), or it overlaps
// them, and those windows are looked up again (Changed).
class Candidates {
public:
    Candidates(const DefineTable& table, std::string_view text) : table_(table) {
        const std::size_t entries = table.entries_.size();
        const std::size_t lengths = static_cast<std::size_t>(std::popcount(table.nameLengths_));
        const std::size_t scanCost = lengths * text.size() * kWindowLookupCost;
        const std::size_t passCost = entries * (text.size() / kSearchBytesPerCost + kSearchCost);
        everyEntry_ = entries < kIndexedFrom || scanCost >= passCost;
        if (!everyEntry_) Changed(text, 0, text.size());
    }

    // The first candidate from entry `from` on, in table order, or kNone.
    std::uint32_t Next(std::uint32_t from) const {
        if (everyEntry_) return from < table_.entries_.size() ? from : kNone;
        from = std::max(from, lowest_);
        if (from >= highest_) return kNone;
        std::size_t word = from / 64;
        std::uint64_t bits = bits_[word] & (~0ull << (from % 64));
        while (bits == 0) {
            if (++word * 64 >= highest_) return kNone;
            bits = bits_[word];
        }
        return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

    // The entry's name does not occur in the text as it now stands.
    void Drop(std::uint32_t entry) {
        if (!everyEntry_) bits_[entry / 64] &= ~(1ull << (entry % 64));
    }

    // The bytes at [at, at + inserted) of text are new (inserted 0: the bytes on either side of
    // at have come together): every window that overlaps them, or spans at, is looked up.
    void Changed(std::string_view text, std::size_t at, std::size_t inserted) {
        if (everyEntry_) return;
        for (std::uint64_t lengths = table_.nameLengths_; lengths != 0; lengths &= lengths - 1) {
            const std::size_t length = static_cast<std::size_t>(std::countr_zero(lengths));
            if (length > text.size() || at + inserted == 0) continue;
            const std::size_t first = at + 1 > length ? at + 1 - length : 0;
            const std::size_t last = std::min(at + inserted - 1, text.size() - length);
            for (std::size_t start = first; start <= last; ++start) Mark(text.substr(start, length));
        }
    }

private:
    void Mark(std::string_view window) {
        if (!table_.MayBeName(window)) return;
        const std::uint32_t held = table_.slots_[table_.SlotOf(window, NameHash(window))];
        if (held == 0) return;
        if (bits_.empty()) bits_.assign((table_.entries_.size() + 63) / 64, 0);
        for (std::uint32_t e = held - 1; e != kNone; e = table_.entries_[e].nextWithName) {
            bits_[e / 64] |= 1ull << (e % 64);
            lowest_ = std::min(lowest_, e);
            highest_ = std::max(highest_, e + 1);
        }
    }

    const DefineTable& table_;
    bool everyEntry_ = true;
    std::vector<std::uint64_t> bits_;  // bit e: entry e is a candidate; made at the first one
    std::uint32_t lowest_ = kNone;     // no candidate lies outside [lowest_, highest_)
    std::uint32_t highest_ = 0;
};

}  // namespace

std::size_t DefineTable::SlotOf(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0) return slot;
        const Entry& entry = entries_[held - 1];
        if (entry.hash == hash && Name(entry) == name) return slot;
    }
}

void DefineTable::Grow() {
    std::vector<std::uint32_t> slots(std::max(kFirstSlots, slots_.size() * 4), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t held : slots_) {
        if (held == 0) continue;
        std::size_t slot = static_cast<std::size_t>(entries_[held - 1].hash) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = held;
    }
    slots_ = std::move(slots);
}

// Names and values are used trimmed, as stored (cut to their widths). An empty name is never
// found, so it is left out.
void DefineTable::Add(const DefineEntry& entry) {
    const std::string_view name = Trim(ReadText(entry.name));
    if (name.empty()) return;
    const std::string_view value = Trim(ReadText(entry.value));
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    const auto index = static_cast<std::uint32_t>(entries_.size());
    const std::uint64_t hash = NameHash(name);
    const std::size_t slot = SlotOf(name, hash);
    const auto nameAt = static_cast<std::uint32_t>(bytes_.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    const auto valueSize = static_cast<std::uint32_t>(value.size());
    entries_.push_back({hash, nameAt, nameSize, nameAt + nameSize, valueSize, kNone, index});
    bytes_.append(name);
    bytes_.append(value);
    if (slots_[slot] == 0) {
        slots_[slot] = index + 1;
    } else {
        Entry& first = entries_[slots_[slot] - 1];
        entries_[first.lastWithName].nextWithName = index;
        first.lastWithName = index;
    }
    nameLengths_ |= 1ull << name.size();  // a trimmed name has at most 32 bytes
    const std::size_t key = LeadingKey(name);
    leadingBytes_[key / 64] |= 1ull << (key % 64);
}

bool DefineTable::Expand(std::string& text) const {
    Candidates candidates(*this, text);
    int budget = kMaxReplacements;
    bool changed = !entries_.empty();
    while (changed) {
        changed = false;
        for (std::uint32_t e = candidates.Next(0); e != kNone; e = candidates.Next(e + 1)) {
            const std::string_view name = Name(entries_[e]);
            const std::string_view value = Value(entries_[e]);
            std::size_t at = text.find(name);
            if (at == std::string::npos) candidates.Drop(e);
            while (at != std::string::npos) {
                text.replace(at, name.size(), value);
                changed = true;
                // A value that holds its own name, or names that lead back to each other, never
                // stop producing a name again: the bounds end such a line.
                const bool grewTooLong = value.size() > name.size() && text.size() > kMaxExpandedLength;
                if (--budget == 0 || grewTooLong) {
                    text = std::string(Trim(text));
                    return true;
                }
                candidates.Changed(text, at, value.size());
                // The search starts again from the first character, but the first occurrence
                // cannot start before at + 1 - name.size(): one that did would lie wholly before
                // at, where the text is unchanged and held none, since at was the first.
                at = text.find(name, at + 1 > name.size() ? at + 1 - name.size() : 0);
            }
        }
    }
    text = std::string(Trim(text));
    return false;
}

bool ExpandDefines(std::string& text, const std::vector<DefineEntry>& defines) {
    DefineTable table;
    for (const DefineEntry& entry : defines) table.Add(entry);
    return table.Expand(text);
}

// ---- For LoadMaterialText -------------------------------------------------------------------

using DefineTablePointer = std::unique_ptr<DefineTable, void (*)(DefineTable*)>;

DefineTablePointer NewDefineTable() {
    return DefineTablePointer(new DefineTable(), [](DefineTable* table) { delete table; });
}

void AddDefine(DefineTable& table, const DefineEntry& entry) { table.Add(entry); }

bool ExpandDefines(std::string& text, const DefineTable& table) { return table.Expand(text); }

}  // namespace pelmory
