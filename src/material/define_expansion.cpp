// Substituting a file's "#DEFINE" names into the text of a later directive line.
//
// The rule (see ExpandDefines in material.h), step by step: a pass visits the entries in table
// order; each replaces the first occurrence of its name by its value and searches again from
// the first character until its name occurs nowhere; passes repeat until one changes nothing,
// or a bound ends the line. The five shortcuts of DefineShortcuts change only which entries
// are visited, where a search looks and how the text is held, never what is replaced.
#include <string>
#include <string_view>

#include "material/define_bytes.h"
#include "material/define_candidates.h"
#include "material/define_changes.h"
#include "material/define_table.h"
#include "material/define_text.h"
#include "text/text.h"

namespace pelmory {

using define_detail::ByteCounts;
using define_detail::Candidates;
using define_detail::ChangeLog;
using define_detail::ExpansionText;
using define_detail::kNone;
using define_detail::Span;

namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

// The first occurrence of the name that starts in [from, to), or kNowhere. FindName (held to
// string_view::find by FindName.*) keeps a search through long runs of the name's first byte,
// such as a cycle that keeps putting "A"s before "AB", from comparing at every byte.
std::size_t Find(ExpansionText& text, const DefineTable& table, std::uint32_t name, std::size_t from,
                 std::size_t to) {
    const std::string_view bytes = table.names[name];
    const std::size_t end = std::min(text.size(), to + bytes.size() - 1);
    if (from >= to || from + bytes.size() > end) return kNowhere;
    const std::size_t at = material_detail::FindName(text.Bytes(from, end), bytes, table.borders[name]);
    return at == std::string_view::npos ? kNowhere : from + at;
}

// The first occurrence of the entry's name that starts in `starts`, just after the entry put its
// value in at byte `at`. With knownValues the value's own bytes are not searched again: an
// occurrence that starts in them and ends in them is where the value holds the name, known
// when the entry was added; only those that start before the value (and may run into it) and
// those that start in its last bytes or after it are searched for. Held to the plain steps by
// DefineShortcuts.KnownValuesAloneGiveThePlainText.
std::size_t FindAfterOwnValue(ExpansionText& text, const DefineTable& table, std::uint32_t entry, std::size_t at,
                              Span starts, bool knownValues) {
    const DefineTable::Entry& replaced = table.entries[entry];
    if (!knownValues) return Find(text, table, replaced.name, starts.from, starts.to);
    const std::size_t nameSize = table.names[replaced.name].size();
    const std::size_t valueSize = replaced.value.size();
    // Occurrences that lie wholly in the value start in [at, insideTo).
    const std::size_t insideTo = valueSize >= nameSize ? at + valueSize - nameSize + 1 : at;
    const std::size_t before = Find(text, table, replaced.name, starts.from, std::min(at, starts.to));
    if (before != kNowhere) return before;
    if (replaced.nameInValue != std::string_view::npos) {
        const std::size_t inside = at + replaced.nameInValue;
        if (inside >= starts.from && inside < starts.to) return inside;
    }
    return Find(text, table, replaced.name, std::max(insideTo, starts.from), starts.to);
}

// What one line's expansion knows of each entry's last search: lent the table's room and leaves
// it as it found it.
class Searches {
public:
    Searches(DefineTable::Room& room, bool changedSpans) : room_(room), changedSpans_(changedSpans) {}
    ~Searches() {
        for (const std::uint32_t entry : room_.touched) room_.cleanSince[entry] = 0;
        room_.touched.clear();
    }
    Searches(const Searches&) = delete;
    Searches& operator=(const Searches&) = delete;

    // Where the first occurrence of the entry's name can start, as the bytes [from, to): the
    // whole text, or with the shortcut, once the entry has found its name nowhere, only around
    // what changed since (nothing, when nothing did).
    Span Starts(std::uint32_t entry, std::size_t nameSize, const ChangeLog& changes, std::size_t textSize) const {
        const std::uint32_t since = room_.cleanSince[entry];
        if (!changedSpans_ || since == 0) return {0, textSize};
        if (since - 1 == changes.Count()) return {0, 0};
        const Span changed = changes.Since(since - 1, textSize);
        return {changed.from >= nameSize ? changed.from - (nameSize - 1) : 0, changed.to};
    }

    // The same after a replacement at byte `at`: the text before it is as it was, and held no
    // occurrence that starts there and ends before the replaced bytes.
    Span StartsAfter(std::uint32_t entry, std::size_t at, std::size_t nameSize, const ChangeLog& changes,
                     std::size_t textSize) const {
        if (!changedSpans_) return {0, textSize};
        const Span starts = Starts(entry, nameSize, changes, textSize);
        return {at + 1 >= nameSize ? at + 1 - nameSize : 0, starts.to};
    }

    void FoundNowhere(std::uint32_t entry, const ChangeLog& changes) {
        if (room_.cleanSince[entry] == 0) room_.touched.push_back(entry);
        room_.cleanSince[entry] = changes.Count() + 1;
    }

private:
    DefineTable::Room& room_;
    bool changedSpans_;
};

}  // namespace

bool DefineTable::Expand(std::string& text) {
    bool bounded = false;
    if (!entries.empty()) {
        ExpansionText held(std::move(text), shortcuts.gapText);
        ChangeLog changes;
        Searches searches(room, shortcuts.changedSpans);
        Candidates candidates(*this, room.marks, held);
        ByteCounts bytes;
        int budget = kMaxReplacements;
        for (bool changed = true, firstPass = true; changed && !bounded; firstPass = false) {
            changed = false;
            // A line that the first pass leaves as it was, as nearly every line is, counts nothing.
            if (shortcuts.byteCounts && !firstPass && !bytes.Counted()) bytes.Count(held.Bytes(0, held.size()));
            for (std::uint32_t e = candidates.Next(0); e != kNone && !bounded; e = candidates.Next(e + 1)) {
                const std::uint32_t visitStart = changes.Count();
                const std::string_view name = Name(e);
                const std::string_view value = entries[e].value;
                if (bytes.Counted() && !bytes.MayHold(name)) {
                    searches.FoundNowhere(e, changes);
                    candidates.Visited(e, held, nullptr);
                    continue;
                }
                Span starts = searches.Starts(e, name.size(), changes, held.size());
                for (std::size_t at = Find(held, *this, entries[e].name, starts.from, starts.to); at != kNowhere;
                     at = FindAfterOwnValue(held, *this, e, at, starts, shortcuts.knownValues)) {
                    held.Replace(at, name.size(), value);
                    changes.Replaced(at, value.size(), held.size());
                    if (bytes.Counted()) {
                        Entry& replaced = entries[e];
                        if (!replaced.byteChangesKnown) {
                            replaced.byteChanges = define_detail::ByteChangesOf(name, value);
                            replaced.byteChangesKnown = true;
                        }
                        bytes.Replaced(replaced.byteChanges);
                    }
                    changed = true;
                    // A value that holds its own name, or names that lead back to each other,
                    // never stop producing a name again: the bounds end such a line.
                    if (--budget == 0 || (value.size() > name.size() && held.size() > kMaxExpandedLength)) {
                        bounded = true;
                        break;
                    }
                    starts = searches.StartsAfter(e, at, name.size(), changes, held.size());
                }
                if (bounded) break;
                searches.FoundNowhere(e, changes);
                if (changes.Count() == visitStart) {
                    candidates.Visited(e, held, nullptr);
                } else {
                    const Span changedByVisit = changes.Since(visitStart, held.size());
                    candidates.Visited(e, held, &changedByVisit);
                }
            }
        }
        text = held.Take();
    }
    // A text that is trimmed already, as one without replacements is, keeps its buffer.
    const std::string_view trimmed = Trim(text);
    if (trimmed.size() != text.size()) text = std::string(trimmed);
    return bounded;
}

}  // namespace pelmory
