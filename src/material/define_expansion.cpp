// Substituting a file's "#DEFINE" names into the text of a later directive line.
//
// The rule is plain: pass over the table in order; each entry replaces the first occurrence of
// its name and searches again from the first character, until the name no longer occurs; passes
// repeat until one changes nothing. Three things make it cheap without changing any result:
// - the file's table is prepared once, as its definitions are read (names and values trimmed,
//   and an index of the names by their bytes), instead of on every line;
// - a pass only visits the entries whose names can occur in the text (see Candidates), and the
//   search after a replacement goes on from where a new occurrence can first be;
// - the text is held with a gap at the last replacement (see GapText), so that a value that
//   holds its own name, replaced hundreds of times near the start of a text of kilobytes, moves
//   only the bytes around it and not the whole rest of the text each time.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "material/material.h"
#include "text/byte_scan.h"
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
        std::uint32_t firstWithName = 0;  // the first entry with the same name (itself, mostly)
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
    // False when no name of this length begins with the leading bytes of key (length 2 or more).
    bool MayBeName(std::size_t key, std::size_t length) const {
        const std::size_t bit = LeadingLengthBit(key, length);
        return leadingLengths_[bit / 64] >> (bit % 64) & 1;
    }
    static std::size_t LeadingLengthBit(std::size_t key, std::size_t length) {
        return static_cast<std::uint32_t>(key * 0x9E3779B1u + length * 0x85EBCA77u) >> 16;
    }
    std::size_t LongestName() const {
        return static_cast<std::size_t>(63 - std::countl_zero(nameLengths_ | 1));
    }
    void Grow();

    std::vector<Entry> entries_;  // table order; entries whose name is empty are left out
    std::string bytes_;           // the names and values, back to back
    std::vector<std::uint32_t> slots_;  // the first entry of each name + 1; 0 marks a free slot
    std::uint64_t nameLengths_ = 0;     // bit n: some name has n bytes
    std::vector<std::uint64_t> leadingBytes_ = std::vector<std::uint64_t>((256 + 65536) / 64, 0);
    std::vector<std::uint64_t> leadingLengths_ = std::vector<std::uint64_t>(65536 / 64, 0);  // MayBeName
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
std::uint64_t NameHash(std::string_view name) { return byte_scan::HashBytes(name); }

// The text as it is being expanded: bytes [0, gapAt_) of buffer_ are its first part, the bytes
// after the gap of gap_ bytes are the rest. A replacement first moves the gap to just past the
// window that the name index looks at afterwards (kContiguous bytes past the inserted value),
// so that window is one piece, and then shifts only the bytes between the name and the gap.
class GapText {
public:
    static constexpr std::size_t kContiguous = 32;  // the longest name a definition can have

    explicit GapText(std::string&& text) : buffer_(std::move(text)), gapAt_(buffer_.size()) {}

    std::size_t size() const { return buffer_.size() - gap_; }

    // The text's first part, which holds at least kContiguous bytes past the last replacement's
    // value (or the text up to its end).
    std::string_view Front() const { return {buffer_.data(), gapAt_}; }

    // The first occurrence of name (not empty) that starts at or after from, or npos.
    std::size_t Find(std::string_view name, std::size_t from) const {
        const std::string_view front = Front();
        const std::string_view rest(buffer_.data() + gapAt_ + gap_, size() - gapAt_);
        const std::size_t inFront = front.find(name, from);
        if (inFront != std::string_view::npos) return inFront;
        // Occurrences that begin in the first part and end in the rest.
        const std::size_t firstAcross = gapAt_ + 1 > name.size() ? gapAt_ + 1 - name.size() : 0;
        for (std::size_t start = std::max(from, firstAcross); !rest.empty() && start < gapAt_; ++start) {
            const std::size_t before = gapAt_ - start;
            if (name.size() - before <= rest.size() && front.substr(start) == name.substr(0, before) &&
                rest.substr(0, name.size() - before) == name.substr(before)) {
                return start;
            }
        }
        const std::size_t inRest = rest.find(name, from > gapAt_ ? from - gapAt_ : 0);
        return inRest == std::string_view::npos ? inRest : gapAt_ + inRest;
    }

    // Replaces the `length` bytes at `at` by value (which lies outside this text).
    void Replace(std::size_t at, std::size_t length, std::string_view value) {
        MoveGapTo(std::min(size(), at + length + kContiguous));
        if (value.size() > length) MakeGap(value.size() - length);
        char* const bytes = buffer_.data();
        std::memmove(bytes + at + value.size(), bytes + at + length, gapAt_ - at - length);
        std::memcpy(bytes + at, value.data(), value.size());
        gap_ = gap_ + length - value.size();
        gapAt_ = gapAt_ + value.size() - length;
    }

    // The whole text as one piece, which it stays until the next replacement.
    std::string_view Whole() {
        MoveGapTo(size());
        return Front();
    }

    // The whole text in one piece.
    std::string Take() {
        const std::size_t length = size();
        MoveGapTo(length);
        buffer_.resize(length);
        gap_ = 0;
        return std::move(buffer_);
    }

private:
    void MoveGapTo(std::size_t at) {
        char* const bytes = buffer_.data();
        if (at < gapAt_) {
            std::memmove(bytes + at + gap_, bytes + at, gapAt_ - at);
        } else if (at > gapAt_) {
            std::memmove(bytes + gapAt_, bytes + gapAt_ + gap_, at - gapAt_);
        }
        gapAt_ = at;
    }

    // Makes the gap at least `bytes` long, growing the buffer by half its size or more.
    void MakeGap(std::size_t bytes) {
        if (gap_ >= bytes) return;
        const std::size_t rest = size() - gapAt_;
        const std::size_t grown = std::max(buffer_.size() + bytes - gap_, buffer_.size() * 3 / 2 + 64);
        std::string buffer(grown, '\0');
        std::memcpy(buffer.data(), buffer_.data(), gapAt_);
        std::memcpy(buffer.data() + grown - rest, buffer_.data() + gapAt_ + gap_, rest);
        gap_ = grown - gapAt_ - rest;
        buffer_ = std::move(buffer);
    }

    std::string buffer_;
    std::size_t gapAt_ = 0;
    std::size_t gap_ = 0;
};

// The entries whose names may occur in the text: every entry whose name does occur is among
// them (they may also hold some whose name no longer does, found out when they are visited).
//
// With few entries, or a long text, that is simply every entry, until repeated passes have cost
// more than the look-up below (NextPass). Otherwise the text is looked up
// window by window in the name index, for every length that a name has, and the set is kept
// true as the text changes: a replacement changes only the bytes it inserts, so an occurrence
// in the new text either lies wholly before them or wholly after them, where the text is as it
// was (such an occurrence was there before, so its entry is already a candidate), or it overlaps
// them, and those windows are looked up again (Changed).
class Candidates {
public:
    Candidates(const DefineTable& table, std::string_view text) : table_(table) {
        spent_ = PassCost(text.size());
        everyEntry_ = table.entries_.size() < kIndexedFrom || ScanCost(text.size()) >= spent_;
        if (!everyEntry_) MarkStarts(text, 0, text.size(), 0);
    }

    // Called before every pass after the first. Visiting every entry costs the same again on
    // each pass, while the index is looked up once: a cycle that makes one replacement a pass
    // would otherwise search the whole text for every entry up to a thousand times. Once the
    // passes have cost as much as a look-up of the whole text, the text is looked up.
    void NextPass(GapText& text) {
        if (!everyEntry_) return;
        spent_ += PassCost(text.size());
        if (spent_ < ScanCost(text.size())) return;
        everyEntry_ = false;
        const std::string_view whole = text.Whole();
        MarkStarts(whole, 0, whole.size(), 0);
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
        if (everyEntry_) return;
        bits_[entry / 64] &= ~(1ull << (entry % 64));
        const std::uint32_t first = table_.entries_[entry].firstWithName;
        wholeName_[first / 64] &= ~(1ull << (first % 64));
        innerMarked_ = kNone;
    }

    // The entry's value has just been put at [at, at + its size) of text (an empty value: the
    // bytes on either side of at have come together): every window that overlaps those bytes, or
    // spans at, is looked up. The windows wholly inside the value hold the same names at every
    // replacement by that entry, so they are looked up only when the entry differs from the one
    // before or a candidate was dropped since; a value that holds its own name is inserted
    // hundreds of times in a row, and then only the windows across its two edges are new.
    void Changed(std::string_view text, std::size_t at, std::uint32_t entry) {
        if (everyEntry_) return;
        const std::size_t end = at + table_.entries_[entry].valueSize;
        const std::size_t reach = table_.LongestName() - 1;  // a window spans at most this many more bytes
        MarkStarts(text, at > reach ? at - reach : 0, at, at);
        if (entry == innerMarked_) {
            MarkStarts(text, std::max(at, end > reach ? end - reach : 0), end, end);
        } else {
            MarkStarts(text, at, end, 0);
            innerMarked_ = entry;
        }
    }

private:
    std::size_t PassCost(std::size_t textSize) const {
        return table_.entries_.size() * (textSize / kSearchBytesPerCost + kSearchCost);
    }
    std::size_t ScanCost(std::size_t textSize) const {
        return static_cast<std::size_t>(std::popcount(table_.nameLengths_)) * textSize * kWindowLookupCost;
    }

    // Looks up every window of text that starts in [from, to) and ends after byte `past` (a
    // window that starts at or after past: any that fits). The leading bytes of a window, and
    // then those bytes with its length, rule out almost every window before its name is hashed.
    void MarkStarts(std::string_view text, std::size_t from, std::size_t to, std::size_t past) {
        const std::uint64_t names = table_.nameLengths_;
        const auto shortestName = static_cast<std::size_t>(std::countr_zero(names | 1ull << 63));
        if (text.size() < shortestName) return;
        to = std::min(to, text.size() + 1 - shortestName);  // no name fits after that
        for (std::size_t start = from; start < to; ++start) {
            std::uint64_t lengths = names;
            if (start < past) {
                if (past - start >= 32) continue;  // no name is that long
                lengths &= ~0ull << (past - start + 1);
            }
            const std::size_t room = text.size() - start;
            if (room < 63) lengths &= (2ull << room) - 1;
            if (lengths & 2) Mark(text.substr(start, 1));
            lengths &= ~3ull;
            if (lengths == 0) continue;
            const std::string_view window = text.substr(start);
            if (!table_.MayBeName(window)) continue;
            const std::size_t key = DefineTable::LeadingKey(window);
            for (; lengths != 0; lengths &= lengths - 1) {
                const auto length = static_cast<std::size_t>(std::countr_zero(lengths));
                if (table_.MayBeName(key, length)) Mark(window.substr(0, length));
            }
        }
    }

    void Mark(std::string_view window) {
        if (!table_.MayBeName(window)) return;
        const std::uint32_t held = table_.slots_[table_.SlotOf(window, NameHash(window))];
        if (held == 0) return;
        if (bits_.empty()) {
            bits_.assign((table_.entries_.size() + 63) / 64, 0);
            wholeName_.assign(bits_.size(), 0);
        }
        const std::uint32_t first = held - 1;
        if (wholeName_[first / 64] >> (first % 64) & 1) return;
        wholeName_[first / 64] |= 1ull << (first % 64);
        for (std::uint32_t e = first; e != kNone; e = table_.entries_[e].nextWithName) {
            bits_[e / 64] |= 1ull << (e % 64);
            lowest_ = std::min(lowest_, e);
            highest_ = std::max(highest_, e + 1);
        }
    }

    const DefineTable& table_;
    bool everyEntry_ = true;
    std::size_t spent_ = 0;  // the cost of the passes that visited every entry
    std::vector<std::uint64_t> bits_;  // bit e: entry e is a candidate; made at the first one
    // Bit e, for the first entry e of a name: every entry with that name is a candidate. A name
    // is defined again only where a bound stopped the expansion of its line, but then often
    // hundreds of times, and its entries are walked once instead of at every occurrence.
    std::vector<std::uint64_t> wholeName_;
    std::uint32_t lowest_ = kNone;     // no candidate lies outside [lowest_, highest_)
    std::uint32_t highest_ = 0;
    std::uint32_t innerMarked_ = kNone;  // the names inside this entry's value are all candidates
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
    entries_.push_back({hash, nameAt, nameSize, nameAt + nameSize, valueSize, kNone, index, index});
    bytes_.append(name);
    bytes_.append(value);
    if (slots_[slot] == 0) {
        slots_[slot] = index + 1;
    } else {
        Entry& first = entries_[slots_[slot] - 1];
        entries_[first.lastWithName].nextWithName = index;
        first.lastWithName = index;
        entries_.back().firstWithName = slots_[slot] - 1;
    }
    nameLengths_ |= 1ull << name.size();  // a trimmed name has at most 32 bytes
    const std::size_t key = LeadingKey(name);
    leadingBytes_[key / 64] |= 1ull << (key % 64);
    const std::size_t bit = LeadingLengthBit(key, name.size());
    leadingLengths_[bit / 64] |= 1ull << (bit % 64);
}

bool DefineTable::Expand(std::string& text) const {
    Candidates candidates(*this, text);
    GapText gapped(std::move(text));
    int budget = kMaxReplacements;
    bool changed = !entries_.empty();
    for (bool first = true; changed; first = false) {
        changed = false;
        if (!first) candidates.NextPass(gapped);
        for (std::uint32_t e = candidates.Next(0); e != kNone; e = candidates.Next(e + 1)) {
            const std::string_view name = Name(entries_[e]);
            const std::string_view value = Value(entries_[e]);
            std::size_t at = gapped.Find(name, 0);
            if (at == std::string::npos) candidates.Drop(e);
            while (at != std::string::npos) {
                gapped.Replace(at, name.size(), value);
                changed = true;
                // A value that holds its own name, or names that lead back to each other, never
                // stop producing a name again: the bounds end such a line.
                const bool grewTooLong = value.size() > name.size() && gapped.size() > kMaxExpandedLength;
                if (--budget == 0 || grewTooLong) {
                    text = gapped.Take();
                    text = std::string(Trim(text));
                    return true;
                }
                candidates.Changed(gapped.Front(), at, e);
                // The search starts again from the first character, but the first occurrence
                // cannot start before at + 1 - name.size(): one that did would lie wholly before
                // at, where the text is unchanged and held none, since at was the first.
                at = gapped.Find(name, at + 1 > name.size() ? at + 1 - name.size() : 0);
            }
        }
    }
    text = gapped.Take();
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
