// The pattern listings of a material set and the lookup of those that match a texture.
#include <algorithm>

#include "material/material.h"
#include "material/pattern_rules.h"
#include "text/text.h"

namespace pelmory::material_detail {

namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Heads and tails are hashed apart, so that a head never meets a tail of the same bytes.
constexpr std::uint64_t kHeadSeed = 1;
constexpr std::uint64_t kTailSeed = 2;

std::uint64_t HeadHash(std::string_view bytes) { return HashBytes(bytes, kHeadSeed); }
std::uint64_t TailHash(std::string_view bytes) { return HashBytes(bytes, kTailSeed); }

}  // namespace

std::uint64_t ByteBits(std::string_view text) {
    std::uint64_t bits = 0;
    for (const char c : text) bits |= std::uint64_t{1} << (static_cast<unsigned char>(c) & 63);
    return bits;
}

void PatternList::Add(std::string_view pattern, std::uint32_t id) {
    const std::uint64_t hash = HashBytes(pattern);
    const HashSlots::Place place =
        patternSlots_.Look(hash, [&](std::uint32_t entry) { return entries_[entry].pattern == pattern; });
    if (place.item != kNoItem) {
        entries_[place.item].ids.push_back(id);
        return;
    }
    const auto number = static_cast<std::uint32_t>(entries_.size());
    Entry& entry = entries_.emplace_back();
    entry.pattern = std::string(pattern);
    entry.ids.push_back(id);
    std::string literal;
    for (const char c : pattern) {
        if (c == '*') {
            entry.star = true;
        } else {
            ++entry.least;
            if (c != '?') literal += c;
        }
    }
    entry.needs = ByteBits(literal);
    patternSlots_.Insert(place, hash, number,
                         [&](std::uint32_t held) { return HashBytes(entries_[held].pattern); });

    const std::size_t firstWildcard = std::find_if(pattern.begin(), pattern.end(), IsWildcard) - pattern.begin();
    const std::size_t afterLast = pattern.size() - (std::find_if(pattern.rbegin(), pattern.rend(), IsWildcard) -
                                                    pattern.rbegin());
    const std::string_view head = pattern.substr(0, std::min(firstWildcard, kKeyBytes));
    const std::size_t tailSize = std::min(pattern.size() - std::max(afterLast, firstWildcard), kKeyBytes);
    const std::string_view tail = pattern.substr(pattern.size() - tailSize);
    if (head.empty() && tail.empty()) {
        unkeyed_.push_back(number);
        return;
    }
    const bool byHead = head.size() >= tail.size();
    const std::uint64_t keyHash = byHead ? HeadHash(head) : TailHash(tail);
    (byHead ? headSizes_ : tailSizes_) |= std::uint32_t{1} << ((byHead ? head : tail).size() - 1);
    const HashSlots::Place keyPlace =
        keySlots_.Look(keyHash, [&](std::uint32_t key) { return keys_[key].hash == keyHash; });
    if (keyPlace.item != kNoItem) {
        keys_[keyPlace.item].entries.push_back(number);
        return;
    }
    const auto keyNumber = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back({keyHash, {number}});
    keySlots_.Insert(keyPlace, keyHash, keyNumber, [&](std::uint32_t held) { return keys_[held].hash; });
}

void PatternList::TryEntry(std::uint32_t number, std::string_view text, std::uint64_t has,
                           std::vector<std::uint32_t>& ids) const {
    const Entry& entry = entries_[number];
    if (text.size() < entry.least || (!entry.star && text.size() != entry.least)) return;
    if ((entry.needs & ~has) != 0 || !MatchesPattern(entry.pattern, text)) return;
    ids.insert(ids.end(), entry.ids.begin(), entry.ids.end());
}

// Every entry sits under one key or among the unkeyed ones, and the keys looked up are
// distinct (or share a hash, and then a slot), so no entry is tried twice.
void PatternList::Matching(std::string_view text, std::vector<std::uint32_t>& ids) const {
    if (entries_.empty()) return;
    const std::uint64_t has = ByteBits(text);
    const auto tryKey = [&](std::uint64_t hash) {
        const std::uint32_t key = keySlots_.Look(hash, [&](std::uint32_t held) { return keys_[held].hash == hash; }).item;
        if (key == kNoItem) return;
        for (const std::uint32_t entry : keys_[key].entries) TryEntry(entry, text, has, ids);
    };
    if (!keys_.empty()) {
        const std::size_t longest = std::min(text.size(), kKeyBytes);
        for (std::size_t size = 1; size <= longest; ++size) {
            const std::uint32_t bit = std::uint32_t{1} << (size - 1);
            if (headSizes_ & bit) tryKey(HeadHash(text.substr(0, size)));
            if (tailSizes_ & bit) tryKey(TailHash(text.substr(text.size() - size)));
        }
    }
    for (const std::uint32_t entry : unkeyed_) TryEntry(entry, text, has, ids);
}

void PatternRules::AddGroup(std::string_view prefix, std::uint32_t prefixNumber) {
    if (IsPatternPrefix(prefixNumber) || !HoldsPattern(prefix)) return;
    if (patternPrefix_.size() <= prefixNumber) patternPrefix_.resize(prefixNumber + 1, false);
    patternPrefix_[prefixNumber] = true;
    prefixes_.Add(prefix, prefixNumber);
}

bool PatternRules::AddName(std::uint32_t record, std::uint32_t prefixNumber, bool patternPrefix,
                           std::string_view name) {
    if (!patternPrefix && !HoldsPattern(name)) return false;
    if (listOf_.size() <= prefixNumber) listOf_.resize(prefixNumber + 1, kNoItem);
    if (listOf_[prefixNumber] == kNoItem) {
        listOf_[prefixNumber] = static_cast<std::uint32_t>(names_.size());
        names_.emplace_back();
    }
    names_[listOf_[prefixNumber]].Add(name, record);
    ++listings_;
    return true;
}

void PatternRules::Matching(std::string_view directory, std::string_view base, std::uint32_t exactNumber,
                            std::vector<std::uint32_t>& records) const {
    if (Empty()) return;
    const std::size_t first = records.size();
    std::vector<std::uint32_t> prefixes;
    prefixes_.Matching(directory, prefixes);
    // A pattern prefix also matches its own text, so the exact one may come twice.
    if (exactNumber != kNoItem && !IsPatternPrefix(exactNumber)) prefixes.push_back(exactNumber);
    for (const std::uint32_t prefix : prefixes) {
        if (prefix < listOf_.size() && listOf_[prefix] != kNoItem) names_[listOf_[prefix]].Matching(base, records);
    }
    std::sort(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
}

void Release::operator()(PatternRules* rules) const { delete rules; }

}  // namespace pelmory::material_detail

namespace pelmory {

bool HoldsPatternListings(const MaterialSet& materials) {
    return materials.patterns && !materials.patterns->Empty();
}

}  // namespace pelmory
