// Substituting a file's "#DEFINE" names into the text of a later directive line.
//
// The rule (see ExpandDefines in material.h), step by step: a pass visits the entries in table
// order; each replaces the first occurrence of its name by its value and searches again until
// its name occurs nowhere; passes repeat until one changes nothing, or a bound ends the line.
// The shortcuts of DefineShortcuts change only which entries are visited and where a search
// starts, never what is replaced.
//
// Which entries a pass visits, with the candidates shortcut: an entry whose name the text does
// not hold changes nothing, so for every name the text holds, the next entry with that name in
// the order of the visits (later in this pass, or else from the start of the next) is a
// candidate: at first for every name in the text, and after each visit for every name found
// where the visit changed the text (anywhere else the text is as it was, and its names were
// candidates already). A visit ends with its name nowhere in the text, so no other entry of
// that name is needed then.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "material/define_table.h"
#include "text/text.h"

namespace pelmory {

namespace {

// Appends piece count times, doubling what it has appended.
void AppendRepeated(std::string& out, std::string_view piece, std::size_t count) {
    if (piece.empty() || count == 0) return;
    const std::size_t start = out.size();
    const std::size_t total = piece.size() * count;
    out.append(piece);
    for (std::size_t done = piece.size(); done < total; done = out.size() - start)
        out.append(out, start, std::min(done, total - done));
}

// A visit of a name N whose value is A N B has replaced N at previous and finds it next at at.
// When that is the N it inserted (at = previous + |A|) and the |N| - 1 bytes before at are those
// that stood before previous, the search after the next replacement meets the same bytes before
// the N that it inserts, and so finds that N again, and so on: each replacement puts A before the
// N and B after it, until a bound stops the line. (The text before the first byte that a
// replacement can reach into holds no N, or the occurrence replaced would not have been the
// first.)
bool RepeatsUntilBound(std::string_view text, std::size_t previous, std::size_t at, std::size_t nameSize,
                       std::size_t selfAt) {
    if (selfAt == std::string::npos || at != previous + selfAt) return false;
    if (selfAt == 0) return true;
    const std::size_t reach = nameSize - 1;
    return previous >= reach && std::memcmp(text.data() + previous - reach, text.data() + at - reach, reach) == 0;
}

// The text after the replacements of RepeatsUntilBound from at on, up to the one that a bound
// stops: A and B each once for every replacement, around the N at at.
void JumpToBound(std::string& text, std::size_t at, std::string_view name, std::string_view value, std::size_t selfAt,
                 int budget) {
    const std::size_t growth = value.size() - name.size();
    auto steps = static_cast<std::size_t>(budget);
    if (growth > 0) {
        const std::size_t toPass =
            text.size() > kMaxExpandedLength ? 1 : (kMaxExpandedLength - text.size()) / growth + 1;
        steps = std::min(steps, toPass);
    }
    const std::string_view before = value.substr(0, selfAt);
    const std::string_view after = value.substr(selfAt + name.size());
    // Room as the replacements one by one would have left it, doubling: texts of exactly their
    // size leave freed blocks that the next line's text does not fit, and a file of thousands of
    // such lines then holds more memory.
    std::string out;
    out.reserve(std::bit_ceil(text.size() + steps * growth));
    out.append(text, 0, at);
    AppendRepeated(out, before, steps);
    out.append(name);
    AppendRepeated(out, after, steps);
    out.append(text, at + name.size());
    text.swap(out);
}

}  // namespace

void DefineTable::Add(const DefineEntry& entry) {
    lastKnown = false;
    const std::string_view name = Trim(ReadText(entry.name));
    bool isNew = false;
    const std::uint32_t number = tree.Add(name, isNew);
    if (number == material_detail::NameTree::kNone) return;
    if (isNew) {
        names.emplace_back(name);
        entriesOf.emplace_back();
        markedIn.push_back(0);
        longestName = std::max(longestName, name.size());
    }
    entriesOf[number].push_back(static_cast<std::uint32_t>(entries.size()));
    std::string value(Trim(ReadText(entry.value)));
    const std::size_t selfAt = value.find(name);
    entries.push_back({number, std::move(value), selfAt});
    cleanSince.push_back(0);
}

void DefineTable::MarkNames(std::string_view text, std::size_t first, std::size_t end, std::uint32_t after,
                            Candidates& pass, Candidates& nextPass) {
    if (++markCall == 0) {
        std::fill(markedIn.begin(), markedIn.end(), 0);
        markCall = 1;
    }
    tree.ForEachName(text, first, end, [&](std::uint32_t name) {
        if (markedIn[name] == markCall) return;
        markedIn[name] = markCall;
        const std::vector<std::uint32_t>& withName = entriesOf[name];
        const auto next = after == kNone ? withName.begin() : std::upper_bound(withName.begin(), withName.end(), after);
        if (next == withName.end()) {
            nextPass.Put(withName.front());
        } else {
            pass.Put(*next);
        }
    });
}

DefineTable::ChangedPart DefineTable::PartChanged(std::size_t first, std::size_t size) const {
    ChangedPart part{size, size};
    for (std::size_t c = first; c < changes.size(); ++c) {
        part.from = std::min(part.from, changes[c].at);
        part.keptAtEnd = std::min(part.keptAtEnd, changes[c].keptAtEnd);
    }
    return part;
}

bool DefineTable::Expand(std::string& text) {
    if (entries.empty()) {
        text = std::string(Trim(text));
        return false;
    }
    if (shortcuts.repeatedLine && lastKnown && text == lastLine) {
        text = lastResult;
        return lastBounded;
    }
    if (shortcuts.repeatedLine) lastLine = text;
    pass.Clear();
    nextPass.Clear();
    changes.clear();
    if (shortcuts.candidates) {
        MarkNames(text, 0, text.size(), kNone, pass, nextPass);
    }
    int budget = kMaxReplacements;
    bool bounded = false;
    for (bool changed = true; changed && !bounded;) {
        changed = false;
        for (std::uint32_t e = 0; !bounded; ++e) {
            if (shortcuts.candidates) {
                // Every entry put in this pass comes after the one visited when it was put.
                if (pass.Empty()) break;
                e = pass.Take();
            } else if (e == entries.size()) {
                break;
            }
            const std::string_view name = names[entries[e].name];
            const std::string_view value = entries[e].value;
            // Where the first occurrence of the name can start: with changedOnly, once the entry
            // has found its name nowhere, only in a window around what changed since.
            std::size_t from = 0;
            std::size_t to = text.size();
            if (shortcuts.changedOnly && cleanSince[e] != 0) {
                const ChangedPart since = PartChanged(cleanSince[e] - 1, text.size());
                from = since.from >= name.size() ? since.from + 1 - name.size() : 0;
                to = text.size() - since.keptAtEnd;
            }
            const std::size_t visitFirst = changes.size();  // the first change this visit makes
            std::size_t at = from < to ? text.find(name, from) : std::string::npos;
            if (at >= to) at = std::string::npos;
            std::size_t previous = std::string::npos;  // where the visit last replaced its name
            while (at != std::string::npos) {
                if (shortcuts.toBound && previous != std::string::npos &&
                    RepeatsUntilBound(text, previous, at, name.size(), entries[e].selfAt)) {
                    JumpToBound(text, at, name, value, entries[e].selfAt, budget);
                    bounded = true;
                    break;
                }
                previous = at;
                text.replace(at, name.size(), value);
                changed = true;
                changes.push_back({at, text.size() - at - value.size()});
                // A value that holds its own name, or names that lead back to each other, never
                // stop producing a name again: the bounds end such a line.
                if (--budget == 0 || (value.size() > name.size() && text.size() > kMaxExpandedLength)) {
                    bounded = true;
                    break;
                }
                from = !shortcuts.searchOn ? 0 : at + 1 >= name.size() ? at + 1 - name.size() : 0;
                at = text.find(name, from);
            }
            if (bounded) break;
            if (cleanSince[e] == 0) touched.push_back(e);
            cleanSince[e] = static_cast<std::uint32_t>(changes.size() + 1);
            if (!shortcuts.candidates || changes.size() == visitFirst) continue;
            const ChangedPart visit = PartChanged(visitFirst, text.size());
            const std::size_t first = visit.from >= longestName ? visit.from + 1 - longestName : 0;
            const std::size_t end = std::max(text.size() - visit.keptAtEnd, visit.from + 1);
            MarkNames(text, first, std::min(end, text.size()), e, pass, nextPass);
        }
        pass.Swap(nextPass);
        nextPass.Clear();
    }
    for (const std::uint32_t entry : touched) cleanSince[entry] = 0;
    touched.clear();
    // A text that is trimmed already, as one without replacements is, keeps its buffer.
    const std::string_view trimmed = Trim(text);
    if (trimmed.size() != text.size()) text = std::string(trimmed);
    if (shortcuts.repeatedLine) {
        lastResult = text;
        lastBounded = bounded;
        lastKnown = true;
    }
    return bounded;
}

DefineTablePointer NewDefineTable(const DefineShortcuts& shortcuts) {
    return DefineTablePointer(new DefineTable(shortcuts), [](DefineTable* table) { delete table; });
}

DefineTablePointer NewDefineTable() { return NewDefineTable(DefineShortcuts{}); }

void AddDefine(DefineTable& table, const DefineEntry& entry) { table.Add(entry); }

bool ExpandDefines(std::string& text, DefineTable& table) { return table.Expand(text); }

bool HoldsDefines(const DefineTable& table) { return !table.entries.empty(); }

}  // namespace pelmory
