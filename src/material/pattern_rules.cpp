// The pattern listings of a material set and the lookup of those that match a texture.
#include <algorithm>

#include "material/material.h"
#include "material/pattern_rules.h"
#include "text/text.h"

namespace pelmory::material_detail {

namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// The pattern with each run of wildcards written as its "?"s and then one "*" if it holds any:
// "*?" and "?*" take the same texts, and so do "**" and "*".
std::string Canonical(std::string_view pattern) {
    std::string canonical;
    for (std::size_t at = 0; at < pattern.size();) {
        if (!IsWildcard(pattern[at])) {
            canonical += pattern[at++];
            continue;
        }
        bool star = false;
        for (; at < pattern.size() && IsWildcard(pattern[at]); ++at) {
            if (pattern[at] == '*') {
                star = true;
            } else {
                canonical += '?';
            }
        }
        if (star) canonical += '*';
    }
    return canonical;
}

// One run of literal bytes of a pattern, and the texts' runs that are it: a run anchored at a
// place is only ever compared with the text's bytes at that place.
struct Window {
    std::uint64_t hash = 0;
    KeyShape shape;
};

std::uint64_t WindowHash(std::string_view bytes, const KeyShape& shape) {
    return HashBytes(bytes, std::uint64_t{shape.offset} << 2 | static_cast<std::uint8_t>(shape.anchor));
}

// The runs of literal bytes a pattern may be filed under: of each run between wildcards, the
// whole run when it is at most kKeyBytes long, else its windows of kKeyBytes at every fourth
// byte and the last one (so that a part of the run that no other pattern shares is in one).
std::vector<Window> WindowsOf(std::string_view pattern) {
    constexpr std::size_t kKeyBytes = PatternListings::kKeyBytes;
    const std::size_t firstStar = pattern.find('*');
    const std::size_t lastStar = pattern.rfind('*');
    std::vector<Window> windows;
    const auto add = [&](std::size_t at, std::size_t size) {
        KeyShape shape;
        shape.size = static_cast<std::uint8_t>(size);
        if (at + size <= firstStar) {
            shape.anchor = Anchor::Start;
            shape.offset = static_cast<std::uint16_t>(at);
        } else if (at > lastStar) {
            shape.anchor = Anchor::End;
            shape.offset = static_cast<std::uint16_t>(pattern.size() - at);
        }
        windows.push_back({WindowHash(pattern.substr(at, size), shape), shape});
    };
    for (std::size_t at = 0; at < pattern.size();) {
        if (IsWildcard(pattern[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < pattern.size() && !IsWildcard(pattern[at])) ++at;
        const std::size_t size = at - start;
        if (size <= kKeyBytes) {
            add(start, size);
            continue;
        }
        for (std::size_t from = 0;; from = std::min(from + 4, size - kKeyBytes)) {
            add(start + from, kKeyBytes);
            if (from == size - kKeyBytes) break;
        }
    }
    return windows;
}

// A table from hashes to numbers, for the keys and for counting how many patterns could take
// each one.
struct HashNumbers {
    std::vector<std::uint64_t> hashes;
    HashSlots slots{64};

    // The number of the hash, added when it is new.
    std::uint32_t Of(std::uint64_t hash) {
        const HashSlots::Place place = slots.Look(hash, [&](std::uint32_t held) { return hashes[held] == hash; });
        if (place.item != kNoItem) return place.item;
        const auto number = static_cast<std::uint32_t>(hashes.size());
        hashes.push_back(hash);
        slots.Insert(place, hash, number, [&](std::uint32_t held) { return hashes[held]; });
        return number;
    }
};

}  // namespace

bool JoinedPattern(std::string_view prefix, std::string_view name, std::string& pattern) {
    if (name.find('/') != std::string_view::npos) return false;
    const std::size_t slash = prefix.rfind('/');
    const std::size_t kept = slash == std::string_view::npos ? 0 : slash + 1;
    if (prefix.find_first_not_of('*', kept) != std::string_view::npos) return false;
    pattern = Canonical(std::string(prefix.substr(0, kept)) + std::string(name));
    return true;
}

void PatternListings::Add(std::uint32_t record, std::string_view prefix, std::string_view name) {
    ++listings_;
    std::string pattern;
    if (!JoinedPattern(prefix, name, pattern)) return;
    const std::uint64_t hash = HashBytes(pattern);
    const HashSlots::Place place =
        entrySlots_.Look(hash, [&](std::uint32_t entry) { return entries_[entry].pattern == pattern; });
    if (place.item != kNoItem) {
        entries_[place.item].records.push_back(record);
        return;
    }
    const auto number = static_cast<std::uint32_t>(entries_.size());
    Entry& entry = entries_.emplace_back();
    entry.pattern = std::move(pattern);
    entry.records.push_back(record);
    for (const char c : entry.pattern) {
        if (c == '*') {
            entry.star = true;
        } else {
            ++entry.least;
        }
    }
    const std::string_view kept = entry.pattern;
    const std::size_t firstStar = std::min(kept.find('*'), kept.size());
    const std::size_t lastStar = entry.star ? kept.rfind('*') : kept.size();
    const auto probe = [&](bool fromEnd, std::size_t offset, char byte) {
        if (entry.probeCount < kProbes && offset <= 0xFF) entry.probes[entry.probeCount++] = {fromEnd, static_cast<std::uint8_t>(offset), byte};
    };
    for (std::size_t at = kept.size(); entry.star && at > lastStar + 1;) {
        --at;
        if (kept[at] != '?') probe(true, kept.size() - at, kept[at]);
    }
    for (std::size_t at = 0; at < firstStar; ++at)
        if (kept[at] != '?') probe(false, at, kept[at]);
    entrySlots_.Insert(place, hash, number,
                       [&](std::uint32_t held) { return HashBytes(entries_[held].pattern); });
    built_ = false;
}

void PatternListings::Build() const {
    keys_.clear();
    keySlots_ = HashSlots(16);
    shapes_.clear();
    for (std::vector<std::uint32_t>& list : wildcardsOnly_) list.clear();
    std::vector<std::vector<Window>> windows(entries_.size());
    HashNumbers counted;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> numbers;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        windows[e] = WindowsOf(entries_[e].pattern);
        numbers.clear();
        for (const Window& window : windows[e]) numbers.push_back(counted.Of(window.hash));
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        counts.resize(counted.hashes.size(), 0);
        for (const std::uint32_t number : numbers) ++counts[number];
    }
    HashNumbers keyNumbers;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const Entry& entry = entries_[e];
        if (windows[e].empty()) {
            std::vector<std::uint32_t>& list = wildcardsOnly_[entry.star ? 1 : 0];
            if (list.size() <= entry.least) list.resize(entry.least + 1, kNoItem);
            list[entry.least] = static_cast<std::uint32_t>(e);
            continue;
        }
        // The window the fewest patterns could take; of those, the longest, then the last.
        const Window* best = nullptr;
        std::uint32_t bestCount = 0;
        for (const Window& window : windows[e]) {
            const std::uint32_t count = counts[counted.Of(window.hash)];
            if (!best || count < bestCount || (count == bestCount && window.shape.size >= best->shape.size)) {
                best = &window;
                bestCount = count;
            }
        }
        const std::uint32_t key = keyNumbers.Of(best->hash);
        if (key == keys_.size()) keys_.push_back({best->hash, {}});
        keys_[key].entries.push_back(static_cast<std::uint32_t>(e));
        if (std::find(shapes_.begin(), shapes_.end(), best->shape) == shapes_.end()) shapes_.push_back(best->shape);
    }
    keySlots_ = std::move(keyNumbers.slots);
    built_ = true;
}

void PatternListings::TryEntry(std::uint32_t number, std::string_view texture,
                               std::vector<std::uint32_t>& records) const {
    const Entry& entry = entries_[number];
    if (texture.size() < entry.least || (!entry.star && texture.size() != entry.least)) return;
    for (std::uint8_t p = 0; p < entry.probeCount; ++p) {
        const Probe& probe = entry.probes[p];
        if (texture[probe.fromEnd ? texture.size() - probe.offset : probe.offset] != probe.byte) return;
    }
    if (!MatchesPattern(entry.pattern, texture)) return;
    records.insert(records.end(), entry.records.begin(), entry.records.end());
}

// Every entry is filed under one key or among those without literal bytes, and each key is
// visited once however many of the texture's runs lead to it, so no entry is tried twice.
void PatternListings::Matching(std::string_view texture, std::vector<std::uint32_t>& records) const {
    if (entries_.empty()) return;
    {
        const std::lock_guard<std::mutex> held(building_);
        if (!built_) Build();
    }
    const std::size_t first = records.size();
    std::vector<std::uint32_t> found;
    const auto look = [&](std::size_t at, const KeyShape& shape) {
        const std::uint64_t hash = WindowHash(texture.substr(at, shape.size), shape);
        const std::uint32_t key = keySlots_.Look(hash, [&](std::uint32_t held) { return keys_[held].hash == hash; }).item;
        if (key != kNoItem) found.push_back(key);
    };
    const std::size_t size = texture.size();
    for (const KeyShape& shape : shapes_) {
        if (shape.size > size) continue;
        switch (shape.anchor) {
            case Anchor::Start:
                if (shape.offset + shape.size <= size) look(shape.offset, shape);
                break;
            case Anchor::End:
                if (shape.offset <= size) look(size - shape.offset, shape);
                break;
            case Anchor::Anywhere:
                for (std::size_t at = 0; at + shape.size <= size; ++at) look(at, shape);
                break;
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const std::uint32_t key : found)
        for (const std::uint32_t entry : keys_[key].entries) TryEntry(entry, texture, records);
    const std::vector<std::uint32_t>& exactly = wildcardsOnly_[0];
    if (texture.size() < exactly.size() && exactly[texture.size()] != kNoItem) {
        TryEntry(exactly[texture.size()], texture, records);
    }
    const std::vector<std::uint32_t>& atLeast = wildcardsOnly_[1];
    for (std::size_t count = 0; count < atLeast.size() && count <= texture.size(); ++count)
        if (atLeast[count] != kNoItem) TryEntry(atLeast[count], texture, records);
    std::sort(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
}

void Release::operator()(PatternListings* listings) const { delete listings; }

}  // namespace pelmory::material_detail

namespace pelmory {

bool HoldsPatternListings(const MaterialSet& materials) {
    return materials.patterns && !materials.patterns->Empty();
}

}  // namespace pelmory
