// Substituting a file's "#DEFINE" names into the text of a later directive line.
//
// The rule (see ExpandDefines in material.h) is followed step by step in Expand below. Five
// things make it cheap without changing what it gives:
// - Only candidates are visited: a pass skips an entry whose name cannot occur in the text. The
//   candidates are kept so that every entry whose name occurs is one of them: at first every
//   name found in the text, then after each replacement every name found in a window of the
//   text that overlaps the inserted value or spans the place where it went (an occurrence
//   elsewhere lies wholly in text that has not changed, so it was there before and its entry is
//   a candidate already); an entry visited that finds no occurrence is dropped until a
//   replacement brings its name back.
// - From the second pass on, the text's bytes are counted (ByteCounts): an entry whose name has
//   a byte the text lacks is not searched for, so a cycle among a few entries does not make the
//   others of a small table search on every pass.
// - A search looks only where an occurrence can be (SearchStarts, ChangedSpans): once an entry
//   has found its name nowhere, the text outside the spans changed since is as it was then and
//   holds none, so only an occurrence that overlaps one of them can be there. An entry with no
//   change since is not searched at all, and after its own replacement the value it put in is
//   not searched again (whether and where a value holds its own name is known in advance). So
//   passes that each make replacements in a few places of a long text do not search all of it
//   again and again.
// - A name is found by one search (FindName) that takes memchr's speed on ordinary text and a
//   few steps a byte at worst, however often the name's first byte occurs; what its linear walk
//   needs to know about a name is made once, with the entry.
// - The text is held with a gap (GapText), and a replacement moves only the bytes between the
//   gap and the name, not the rest of a long text. A line costs time in proportion to its
//   length plus its replacements, which are bounded.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "material/hash_slots.h"
#include "material/name_search.h"
#include "material/material.h"
#include "text/byte_scan.h"
#include "text/text.h"

namespace pelmory {

using material_detail::kNoItem;

namespace {

// The longest name a definition can have: its field's width. The lengths of the names are
// kept as the bits of one word.
constexpr std::size_t kNameWidth = sizeof(DefineEntry::name);
static_assert(kNameWidth < 64, "a name's length is a bit of DefineTable::nameLengths");
static_assert(kNameWidth <= material_detail::kLongestSearchedName, "FindName takes every name");

class GapText;
class ChangedSpans;

// What SearchStarts keeps while one text is expanded, kept with the table between expansions and
// left empty (every absentSince zero) after each: so that a line does not clear a word for
// every entry of a large table, nor grow its lists again from nothing.
struct SearchRoom {
    struct Replacement {
        std::size_t at = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
    };
    struct Change {
        std::size_t time = 0;   // the replacement's number, from 0
        std::size_t bytes = 0;  // its byte, or the bytes after its value
    };
    std::vector<std::uint32_t> absentSince;  // by entry: replacements made then + 1, 0 while never searched
    std::vector<std::uint32_t> visited;      // the entries whose absentSince is not 0
    std::vector<Replacement> log;            // every replacement, in order
    std::vector<Change> lowest;    // by time, with the byte rising: the lowest byte changed from each time on
    std::vector<Change> lastEnds;  // by time, with the bytes after rising: the highest end from each time on
};

}  // namespace

struct DefineTable {
    // How a replacement by an entry changes the count of one byte value in the text.
    struct ByteChange {
        unsigned char byte = 0;
        std::int8_t by = 0;  // -32 to 64
    };
    struct Entry {
        std::uint32_t nameAt = 0;  // in bytes
        std::uint32_t nameSize = 0;
        std::uint32_t valueAt = 0;
        std::uint32_t valueSize = 0;
        std::uint32_t hash = 0;                  // the low bits of the name's hash
        std::uint32_t nextWithName = kNoItem;    // the next entry with the same name
        std::uint32_t lastWithName = kNoItem;    // in the first entry of a name: the last one with it
        std::uint32_t nameInValue = kNoItem;     // where the value first holds the name
    };

    std::string_view Name(const Entry& entry) const { return {bytes.data() + entry.nameAt, entry.nameSize}; }
    std::string_view Value(const Entry& entry) const { return {bytes.data() + entry.valueAt, entry.valueSize}; }
    std::span<const ByteChange> Changes(std::uint32_t entry) const;

    // The first entry with this name, or kNoItem.
    material_detail::HashSlots::Place Look(std::string_view name, std::uint64_t hash) const {
        return names.Look(hash, [&](std::uint32_t e) {
            return entries[e].hash == static_cast<std::uint32_t>(hash) && Name(entries[e]) == name;
        });
    }

    // Cheap tests that rule out nearly every window that starts no name, before a name is
    // hashed: whether some name begins with the window's first byte; then bit b for the names
    // of one byte b, bit 256 + (b1 << 8 | b2) for the longer names that begin with b1 b2.
    bool MayStartName(unsigned char first) const { return firstBytes[first / 64] >> (first % 64) & 1; }
    static std::size_t LeadingBit(std::string_view text) {
        const std::size_t first = static_cast<unsigned char>(text[0]);
        return text.size() < 2 ? first : 256 + (first << 8 | static_cast<unsigned char>(text[1]));
    }
    bool MayStartName(std::string_view window) const {
        const std::size_t bit = LeadingBit(window);
        return leading[bit / 64] >> (bit % 64) & 1;
    }

    void Add(const DefineEntry& entry);
    bool Expand(std::string& text) const;
    std::size_t NextOccurrence(GapText& text, std::uint32_t entry, std::size_t at, const ChangedSpans& spans,
                               std::size_t& searched) const;

    std::vector<Entry> entries;  // table order; entries whose name is empty are left out
    std::vector<material_detail::NameBorders> borders;  // by entry, for the search of its name
    std::string bytes;           // the names and values, back to back
    material_detail::HashSlots names{16};  // the first entry of each name
    std::uint64_t nameLengths = 0;         // bit n: some name has n bytes (1 to kNameWidth)
    std::size_t longestName = 0;
    std::uint64_t firstBytes[256 / 64] = {};
    std::vector<std::uint64_t> leading = std::vector<std::uint64_t>((256 + 65536) / 64, 0);
    mutable SearchRoom searchRoom;
    // Made for an entry the first time a replacement by it is counted: by entry, where its
    // changes begin in byteChanges and how many there are (kNoItem while not made).
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> changesOf;
    mutable std::vector<ByteChange> byteChanges;
};

// An empty name is never found, so it is left out.
void DefineTable::Add(const DefineEntry& entry) {
    const std::string_view name = Trim(ReadText(entry.name));
    if (name.empty()) return;
    const std::string_view value = Trim(ReadText(entry.value));
    const auto index = static_cast<std::uint32_t>(entries.size());
    const std::uint64_t hash = byte_scan::HashBytes(name);
    const material_detail::HashSlots::Place place = Look(name, hash);
    const auto nameAt = static_cast<std::uint32_t>(bytes.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    entries.push_back({nameAt, nameSize, nameAt + nameSize, static_cast<std::uint32_t>(value.size()),
                       static_cast<std::uint32_t>(hash)});
    Entry& added = entries.back();
    borders.push_back(material_detail::BordersOf(name));
    const std::size_t nameInValue = material_detail::FindName(value, name, borders.back());
    if (nameInValue != std::string_view::npos) added.nameInValue = static_cast<std::uint32_t>(nameInValue);
    searchRoom.absentSince.push_back(0);
    changesOf.emplace_back(kNoItem, 0);
    bytes.append(name);
    bytes.append(value);
    if (place.item == kNoItem) {
        names.Insert(place, hash, index, [&](std::uint32_t e) { return entries[e].hash; });
    } else {
        Entry& first = entries[place.item];
        entries[first.lastWithName == kNoItem ? place.item : first.lastWithName].nextWithName = index;
        first.lastWithName = index;
    }
    nameLengths |= std::uint64_t{1} << name.size();
    longestName = std::max(longestName, name.size());
    const auto firstByte = static_cast<unsigned char>(name[0]);
    firstBytes[firstByte / 64] |= std::uint64_t{1} << (firstByte % 64);
    const std::size_t bit = LeadingBit(name);
    leading[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Each byte value that a replacement leaves more or fewer of, once.
std::span<const DefineTable::ByteChange> DefineTable::Changes(std::uint32_t entry) const {
    if (changesOf[entry].first == kNoItem) {
        const std::string_view name = Name(entries[entry]);
        const std::string_view value = Value(entries[entry]);
        std::array<std::int8_t, 256> by{};
        for (const char c : name) --by[static_cast<unsigned char>(c)];
        for (const char c : value) ++by[static_cast<unsigned char>(c)];
        const auto at = static_cast<std::uint32_t>(byteChanges.size());
        for (const std::string_view part : {name, value}) {
            for (const char c : part) {
                const auto byte = static_cast<unsigned char>(c);
                if (by[byte] != 0) byteChanges.push_back({byte, std::exchange(by[byte], std::int8_t{0})});
            }
        }
        changesOf[entry] = {at, static_cast<std::uint32_t>(byteChanges.size()) - at};
    }
    return {byteChanges.data() + changesOf[entry].first, changesOf[entry].second};
}

namespace {

// The text as it is being expanded: the bytes before the gap, then those after it. A search
// takes the bytes it looks at in one piece, with the gap moved out of them over the fewer bytes
// on one side of it (never more than the search goes over); a replacement is made right before
// the gap, where it moves only the bytes between the gap and the name.
class GapText {
public:
    explicit GapText(std::string&& text) : buffer_(std::move(text)) {}

    std::size_t size() const { return gapAt_ + (buffer_.size() - backAt_); }

    // The text from byte `at` on, in one piece; the gap is then at `at`.
    std::string_view From(std::size_t at) {
        if (at < gapAt_) {
            const std::size_t moved = gapAt_ - at;
            std::memmove(buffer_.data() + backAt_ - moved, buffer_.data() + at, moved);
            backAt_ -= moved;
        } else if (at > gapAt_) {
            const std::size_t moved = at - gapAt_;
            std::memmove(buffer_.data() + gapAt_, buffer_.data() + backAt_, moved);
            backAt_ += moved;
        }
        gapAt_ = at;
        return {buffer_.data() + backAt_, buffer_.size() - backAt_};
    }

    // The first occurrence of name (not empty, with its borders) that starts in [from, to), or npos.
    std::size_t Find(std::string_view name, const material_detail::NameBorders& borders, std::size_t from,
                     std::size_t to) {
        const std::size_t end = std::min(size(), to + (name.size() - 1));  // an occurrence ends by then
        if (from >= to || from + name.size() > end) return std::string_view::npos;
        if (from < gapAt_ && gapAt_ < end) From(gapAt_ - from <= end - gapAt_ ? from : end);
        const char* bytes = buffer_.data() + (from < gapAt_ ? from : backAt_ + (from - gapAt_));
        const std::size_t at = material_detail::FindName({bytes, end - from}, name, borders);
        return at == std::string_view::npos ? at : from + at;
    }

    // Replaces the `length` bytes right before the gap by value (which lies outside this text).
    // The gap stays after the value, where the search for the name goes on: a value that holds
    // its own name, replaced a thousand times in a row, moves no other byte.
    void ReplaceBeforeGap(std::size_t length, std::string_view value) {
        gapAt_ -= length;
        if (backAt_ - gapAt_ < value.size()) Widen(value.size());
        std::memcpy(buffer_.data() + gapAt_, value.data(), value.size());
        gapAt_ += value.size();
    }

    std::string Take() {
        From(size());
        buffer_.resize(gapAt_);
        return std::move(buffer_);
    }

private:
    // Makes the gap at least `bytes` long, growing the buffer by half or more. Each byte of the
    // text is copied once, and only the gap is filled.
    void Widen(std::size_t bytes) {
        const std::size_t back = buffer_.size() - backAt_;
        const std::size_t size = std::max(gapAt_ + bytes + back, buffer_.size() * 3 / 2 + 64);
        std::string buffer;
        buffer.reserve(size);
        buffer.append(buffer_.data(), gapAt_);
        buffer.append(size - gapAt_ - back, '\0');
        buffer.append(buffer_.data() + backAt_, back);
        backAt_ = size - back;
        buffer_ = std::move(buffer);
    }

    std::string buffer_;
    std::size_t gapAt_ = 0;   // the text's bytes before the gap are buffer_[0, gapAt_)
    std::size_t backAt_ = 0;  // and those after it buffer_[backAt_, end)
};

// The parts of the text changed since some moment, as a few spans in order (a span may be
// empty: a value of no bytes still joins two parts of the text). The bytes between them, before
// the first and after the last are the bytes of the text then, so an occurrence of a name that
// was nowhere then overlaps a span now. Past kMostSpans the two closest spans are joined, which
// only widens what is searched.
class ChangedSpans {
public:
    // Left without initial values: a line makes a set of spans for every visit of an entry, and
    // only the first count_ of them are read.
    struct Span {
        std::size_t from;
        std::size_t to;
    };
    static constexpr std::size_t kMostSpans = 8;

    ChangedSpans() = default;

    // The one span changed.
    void Set(Span span) {
        spans_[0] = span;
        count_ = 1;
    }

    // The text had `removed` bytes at byte `at` replaced by `inserted` bytes.
    void Replaced(std::size_t at, std::size_t removed, std::size_t inserted) {
        if (count_ == 0) return Set({at, at + inserted});
        // Most often the replacement meets the last span alone (an entry replacing its name again
        // and again at the end of what it changed): that span grows in place.
        if (spans_[count_ - 1].from <= at + removed && spans_[count_ - 1].to >= at &&
            (count_ == 1 || spans_[count_ - 2].to < at)) {
            Span& last = spans_[count_ - 1];
            last.from = std::min(last.from, at);
            last.to = std::max(last.to >= at + removed ? last.to - removed + inserted : 0, at + inserted);
            return;
        }
        std::array<Span, kMostSpans + 1> after;
        std::size_t count = 0;
        Span changed{at, at + inserted};
        bool placed = false;
        for (std::size_t i = 0; i < count_; ++i) {
            const Span span = spans_[i];
            if (span.to < at) {
                after[count++] = span;
            } else if (span.from > at + removed) {
                if (!placed) after[count++] = changed, placed = true;
                after[count++] = {span.from - removed + inserted, span.to - removed + inserted};
            } else {  // it meets the replaced bytes
                changed.from = std::min(changed.from, span.from);
                changed.to = std::max(changed.to, span.to >= at + removed ? span.to - removed + inserted : 0);
            }
        }
        if (!placed) after[count++] = changed;
        if (count > kMostSpans) {
            std::size_t closest = 0;
            for (std::size_t i = 1; i + 1 < count; ++i) {
                if (after[i + 1].from - after[i].to < after[closest + 1].from - after[closest].to) closest = i;
            }
            after[closest].to = after[closest + 1].to;
            std::copy(after.begin() + closest + 2, after.begin() + count, after.begin() + closest + 1);
            --count;
        }
        std::copy(after.begin(), after.begin() + count, spans_.begin());
        count_ = count;
    }

    const Span* begin() const { return spans_.data(); }
    const Span* end() const { return spans_.data() + count_; }

private:
    std::array<Span, kMostSpans> spans_;
    std::size_t count_ = 0;
};

// What changed since each entry last searched and found its name nowhere. Each replacement is
// logged and each such entry noted with the number of replacements made by then. The changes
// since are played again when they are few; when they are many, the span from the lowest byte
// changed to the highest end of the values inserted since stands for them (kept for every moment
// at once, so it costs a lookup). With no replacement since, the name cannot occur. So passes that
// each make replacements near the ends or the middle of a long text do not search all of it again
// and again.
class SearchStarts {
public:
    // room: lent for the expansion of one text and given back empty, so that a line costs
    // nothing for the entries it never visits.
    explicit SearchStarts(SearchRoom& room)
        : absentSince_(room.absentSince), visited_(room.visited), log_(room.log), lowest_(room.lowest),
          lastEnds_(room.lastEnds) {}
    ~SearchStarts() {
        for (const std::uint32_t entry : visited_) absentSince_[entry] = 0;
        visited_.clear();
        log_.clear();
        lowest_.clear();
        lastEnds_.clear();
    }
    SearchStarts(const SearchStarts&) = delete;
    SearchStarts& operator=(const SearchStarts&) = delete;

    // The spans of a text of textSize bytes that an occurrence of the entry's name overlaps.
    ChangedSpans Changed(std::uint32_t entry, std::size_t textSize) const {
        ChangedSpans spans;
        const std::size_t absentSince = absentSince_[entry];
        if (absentSince == 0) {  // never searched
            spans.Set({0, textSize});
        } else if (log_.size() - (absentSince - 1) <= kPlayedAgain) {
            for (auto r = log_.begin() + static_cast<std::ptrdiff_t>(absentSince - 1); r != log_.end(); ++r) {
                spans.Replaced(r->at, r->removed, r->inserted);
            }
        } else {
            spans.Set({FirstSince(lowest_, absentSince - 1)->bytes,
                       textSize - FirstSince(lastEnds_, absentSince - 1)->bytes});
        }
        return spans;
    }

    // The text, now textSize bytes long, had `removed` bytes at byte `at` replaced by `inserted`.
    void Replaced(std::size_t at, std::size_t removed, std::size_t inserted, std::size_t textSize) {
        const auto time = log_.size();
        log_.push_back({at, removed, inserted});
        // Only the lowest byte changed since a given replacement is asked for: a change at or
        // after the byte of a later one is never that. Likewise only the highest end, kept as
        // the bytes after it, which a replacement before it does not move: an end no further
        // from the end of the text than this value's is never that.
        while (!lowest_.empty() && lowest_.back().bytes >= at) lowest_.pop_back();
        lowest_.push_back({time, at});
        const std::size_t after = textSize - (at + inserted);
        while (!lastEnds_.empty() && lastEnds_.back().bytes >= after) lastEnds_.pop_back();
        lastEnds_.push_back({time, after});
    }

    void FoundNowhere(std::uint32_t entry) {
        if (absentSince_[entry] == 0) visited_.push_back(entry);
        absentSince_[entry] = static_cast<std::uint32_t>(log_.size() + 1);
    }

private:
    // Changes since an entry's last search are played again up to this many: a few cost little
    // beside a search, while a pass that visits every entry after many changes would play them
    // all for every entry.
    static constexpr std::size_t kPlayedAgain = 16;

    using Change = SearchRoom::Change;
    // The first change at or after time `since`.
    static std::vector<Change>::const_iterator FirstSince(const std::vector<Change>& changes, std::size_t since) {
        return std::lower_bound(changes.begin(), changes.end(), since,
                                [](const Change& c, std::size_t time) { return c.time < time; });
    }

    std::vector<std::uint32_t>& absentSince_;
    std::vector<std::uint32_t>& visited_;
    std::vector<SearchRoom::Replacement>& log_;
    std::vector<Change>& lowest_;
    std::vector<Change>& lastEnds_;
};

// The first occurrence of name in text that overlaps one of the spans and starts at or after
// byte `from`, or npos; `searched` grows by the bytes gone over.
std::size_t FindOverlapping(GapText& text, std::string_view name, const material_detail::NameBorders& borders,
                            const ChangedSpans& spans, std::size_t from, std::size_t& searched) {
    // A window that overlaps a span starts at most name.size() - 1 before it and before its end.
    // In order, the first found is the first: one in a later span that started earlier would lie
    // in this one's starts too.
    for (const ChangedSpans::Span& span : spans) {
        const std::size_t start = std::max(from, span.from > name.size() - 1 ? span.from - (name.size() - 1) : 0);
        if (start >= span.to) continue;
        const std::size_t at = text.Find(name, borders, start, span.to);
        searched += (at == std::string_view::npos ? span.to : at) - start;
        if (at != std::string_view::npos) return at;
    }
    return std::string_view::npos;
}

// Rough costs in instructions, to choose between visiting every entry and keeping candidates:
// searching a text for a name (memchr and memcmp take about eight bytes an instruction), and
// looking up one window of the text among the names.
constexpr std::size_t kSearchCost = 20;
constexpr std::size_t kSearchBytesPerCost = 8;
constexpr std::size_t kWindowCost = 30;

// Below this many entries every entry is visited from the start: a replacement then costs
// nothing beyond itself, while candidates look up every window around each inserted value.
constexpr std::size_t kCandidatesFrom = 128;

// The entries that may hold a name found in the text: bit e for entry e, none outside
// [lowest_, end_). Or, while that is cheaper, every entry.
class Candidates {
public:
    // With many entries and a short text the candidates are found at once; otherwise every
    // entry is visited until the passes have cost as much as finding them (StartPass).
    Candidates(const DefineTable& table, std::string_view text) : table_(table) {
        everyEntry_ = table.entries.size() < kCandidatesFrom || WindowsCost(text.size()) >= PassCost(text.size());
        if (!everyEntry_) MarkWindows(text, 0, 0, text.size(), 0);
    }

    // Before every pass after the first, with the bytes the searches of the last pass went
    // over. Visiting every entry costs a little on every pass, and a search from a change near
    // the start of the text goes over the rest of it, while the windows are looked up once: a
    // chain that makes one replacement a pass near the start would otherwise search the whole
    // text for every entry a thousand times.
    void StartPass(GapText& text, std::size_t searched) {
        if (!everyEntry_) return;
        spent_ += table_.entries.size() * kSearchCost + searched / kSearchBytesPerCost;
        if (spent_ < WindowsCost(text.size())) return;
        everyEntry_ = false;
        const std::string_view whole = text.From(0);
        MarkWindows(whole, 0, 0, whole.size(), 0);
    }

    // The first candidate from entry `from` on, in table order, or kNoItem.
    std::uint32_t Next(std::uint32_t from) const {
        if (everyEntry_) return from < table_.entries.size() ? from : kNoItem;
        from = std::max(from, lowest_);
        for (std::size_t word = from / 64; word * 64 < end_; ++word) {
            const std::uint64_t bits = bits_[word] & (word == from / 64 ? ~0ull << (from % 64) : ~0ull);
            if (bits != 0) return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
        return kNoItem;
    }

    void Drop(std::uint32_t entry) {
        if (!everyEntry_) bits_[entry / 64] &= ~(1ull << (entry % 64));
    }

    // After a replacement that put value at byte `at` of the text: the gap goes back to where
    // the windows that reach it start, and they are looked up.
    void Changed(GapText& text, std::size_t at, std::size_t valueSize) {
        if (everyEntry_) return;
        // A window that reaches byte `at` starts at most this many bytes before it. Candidates
        // are kept only for a table with entries, and every entry's name has a byte or more.
        const std::size_t reach = table_.longestName - 1;
        const std::size_t from = at > reach ? at - reach : 0;
        MarkWindows(text.From(from), from, from, at + valueSize, at);
    }

    // Every name found in a window of text (text begins at byte `offset` of the whole text) that
    // starts in [from, to) and does not end at or before byte `past`: those that start before
    // `past` reach beyond it, those that start from it on may have any length.
    void MarkWindows(std::string_view text, std::size_t offset, std::size_t from, std::size_t to,
                     std::size_t past) {
        to = std::min(to, offset + text.size());
        for (std::size_t start = from; start < to; ++start) {
            if (!table_.MayStartName(static_cast<unsigned char>(text[start - offset]))) continue;
            const std::string_view window = text.substr(start - offset);
            std::uint64_t lengths = table_.nameLengths;
            if (start < past) lengths &= ~0ull << (past - start + 1);  // a length that reaches past `past`
            if (window.size() < 63) lengths &= (2ull << window.size()) - 1;  // a length that fits
            if ((lengths & 2) && table_.MayStartName(window.substr(0, 1))) Mark(window.substr(0, 1));
            lengths &= ~3ull;  // the longer names, which the test of the first two bytes rules out
            if (lengths == 0 || !table_.MayStartName(window)) continue;
            for (; lengths != 0; lengths &= lengths - 1) {
                Mark(window.substr(0, static_cast<std::size_t>(std::countr_zero(lengths))));
            }
        }
    }

private:
    std::size_t PassCost(std::size_t textSize) const {
        return table_.entries.size() * (textSize / kSearchBytesPerCost + kSearchCost);
    }
    std::size_t WindowsCost(std::size_t textSize) const {
        return static_cast<std::size_t>(std::popcount(table_.nameLengths)) * textSize * kWindowCost;
    }

    // Every entry with this name, if it is one.
    void Mark(std::string_view name) {
        const std::uint32_t first = table_.Look(name, byte_scan::HashBytes(name)).item;
        if (first == kNoItem) return;
        if (bits_.empty()) bits_.assign((table_.entries.size() + 63) / 64, 0);
        for (std::uint32_t e = first; e != kNoItem; e = table_.entries[e].nextWithName) {
            bits_[e / 64] |= 1ull << (e % 64);
            lowest_ = std::min(lowest_, e);
            end_ = std::max<std::size_t>(end_, e + 1);
        }
    }

    const DefineTable& table_;
    bool everyEntry_ = true;
    std::size_t spent_ = 0;            // what the passes that visited every entry cost
    std::vector<std::uint64_t> bits_;  // made when the first candidate is found
    std::uint32_t lowest_ = kNoItem;
    std::size_t end_ = 0;
};

// How often each byte value occurs in the text, counted from the second pass on (a line whose
// first pass changes nothing never counts them): a name one of whose bytes is nowhere in the
// text occurs nowhere, and is not searched for. A cycle that keeps a few names coming back
// leaves the other entries of a small table without a search on every pass.
class ByteCounts {
public:
    void Count(std::string_view text) {
        counts_.fill(0);
        for (const char c : text) ++counts_[static_cast<unsigned char>(c)];
        counted_ = true;
    }
    bool Counted() const { return counted_; }

    bool MayHold(std::string_view name) const {
        if (!counted_) return true;
        for (const char c : name) {
            if (counts_[static_cast<unsigned char>(c)] == 0) return false;
        }
        return true;
    }

    // Each change once, rather than each byte: the counts of a long run of one byte added one
    // by one would each wait for the one before.
    void Replaced(const DefineTable& table, std::uint32_t entry) {
        if (!counted_) return;
        // Added as unsigned numbers, a change of -1 takes one off.
        for (const DefineTable::ByteChange change : table.Changes(entry)) {
            counts_[change.byte] += static_cast<std::size_t>(change.by);
        }
    }

private:
    std::array<std::size_t, 256> counts_;  // set by Count
    bool counted_ = false;
};

}  // namespace

// After the entry's value was put at byte `at`: the first occurrence of its name that overlaps
// a changed span. None starts before at + 1 - the name's length: it would lie wholly before
// `at`, where the text is unchanged and held none. One that starts in the value and ends in it
// is where the value holds the name, known in advance, so the value is not searched again.
std::size_t DefineTable::NextOccurrence(GapText& text, std::uint32_t e, std::size_t at, const ChangedSpans& spans,
                                        std::size_t& searched) const {
    const Entry& entry = entries[e];
    const std::string_view name = Name(entry);
    const std::size_t reachesIn = at + 1 > name.size() ? at + 1 - name.size() : 0;
    const std::size_t acrossStart = text.Find(name, borders[e], reachesIn, at);
    if (acrossStart != std::string_view::npos) return acrossStart;
    if (entry.nameInValue != kNoItem) return at + entry.nameInValue;
    const std::size_t endsPast = at + entry.valueSize + 1 > name.size() ? at + entry.valueSize + 1 - name.size() : 0;
    return FindOverlapping(text, name, borders[e], spans, std::max(at, endsPast), searched);
}

bool DefineTable::Expand(std::string& text) const {
    bool bounded = false;
    if (!entries.empty()) {
        Candidates candidates(*this, text);
        SearchStarts starts(searchRoom);
        GapText gapped(std::move(text));
        int budget = kMaxReplacements;
        bool changed = true;
        std::size_t searched = 0;  // the bytes the searches of a pass went over
        ByteCounts textBytes;
        for (bool first = true; changed && !bounded; first = false) {
            changed = false;
            if (!first) {
                candidates.StartPass(gapped, searched);
                if (!textBytes.Counted()) textBytes.Count(gapped.From(0));
            }
            searched = 0;
            for (std::uint32_t e = candidates.Next(0); e != kNoItem && !bounded; e = candidates.Next(e + 1)) {
                const std::string_view name = Name(entries[e]);
                const std::string_view value = Value(entries[e]);
                if (!textBytes.MayHold(name)) {  // the name occurs nowhere
                    candidates.Drop(e);
                    starts.FoundNowhere(e);
                    continue;
                }
                ChangedSpans spans = starts.Changed(e, gapped.size());
                std::size_t at = FindOverlapping(gapped, name, borders[e], spans, 0, searched);
                while (at != std::string_view::npos) {
                    gapped.From(at + name.size());
                    gapped.ReplaceBeforeGap(name.size(), value);
                    textBytes.Replaced(*this, e);
                    starts.Replaced(at, name.size(), value.size(), gapped.size());
                    spans.Replaced(at, name.size(), value.size());
                    changed = true;
                    // A value that holds its own name, or names that lead back to each other,
                    // never stop producing a name again: the bounds end such a line.
                    if (--budget == 0 || (value.size() > name.size() && gapped.size() > kMaxExpandedLength)) {
                        bounded = true;
                        break;
                    }
                    candidates.Changed(gapped, at, value.size());
                    at = NextOccurrence(gapped, e, at, spans, searched);
                }
                // Searched from where an occurrence could start and found none: the name does
                // not occur until a replacement brings it back.
                if (!bounded) {
                    candidates.Drop(e);
                    starts.FoundNowhere(e);
                }
            }
        }
        text = gapped.Take();
    }
    text = std::string(Trim(text));
    return bounded;
}

// ---- For LoadMaterialText -------------------------------------------------------------------

DefineTablePointer NewDefineTable() {
    return DefineTablePointer(new DefineTable(), [](DefineTable* table) { delete table; });
}

void AddDefine(DefineTable& table, const DefineEntry& entry) { table.Add(entry); }

bool ExpandDefines(std::string& text, const DefineTable& table) { return table.Expand(text); }

}  // namespace pelmory
