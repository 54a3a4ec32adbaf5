// The material tables and their index from (prefix, name) to the groups that list the name.
#include <algorithm>
#include <cstring>

#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The prefix and the name are hashed apart and combined, eight bytes at a step, so that a face's
// (directory, base name) hashes without being joined into one string first.
constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kHashFactor;
    return hash ^ (hash >> 29);
}

std::uint64_t Load(const char* bytes, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    return word;
}

// Whole words, then the last eight bytes (overlapping the word before them when the size is not
// a multiple of eight), or for fewer than eight bytes the first and last four: every byte counts
// and the size is mixed in, without a loop over single bytes.
inline std::uint64_t HashPart(std::string_view bytes) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t hash = size;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) hash = Mix(hash, Load(data + at, 8));
        return Mix(hash, Load(data + size - 8, 8));
    }
    if (size >= 4) return Mix(hash, Load(data, 4) | Load(data + size - 4, 4) << 32);
    std::uint64_t tail = 0;
    for (std::size_t at = 0; at < size; ++at) tail = tail << 8 | static_cast<unsigned char>(data[at]);
    return Mix(hash, tail);
}

// Copies a text of at most 32 bytes with two overlapping moves of a fixed size: a name is
// stored 20,000 times in a large file, and a call that copies any size costs more than the copy.
inline void CopyShort(char* to, const char* from, std::size_t size) {
    if (size >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Whether any byte is zero, a word at a time: a byte is zero when subtracting one borrows into
// its top bit while the byte itself had that bit clear.
inline bool HasZeroByte(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTops = 0x8080808080808080ull;
    const auto holdsZero = [](std::uint64_t word) { return ((word - kOnes) & ~word & kTops) != 0; };
    const char* const data = text.data();
    const std::size_t size = text.size();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (holdsZero(Load(data + at, 8))) return true;
        }
        return holdsZero(Load(data + size - 8, 8));
    }
    if (size >= 4) return holdsZero(Load(data, 4) | Load(data + size - 4, 4) << 32);
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == '\0') return true;
    }
    return false;
}

std::uint64_t HashKey(MaterialKey key) { return Mix(HashPart(key.prefix) * kHashFactor, HashPart(key.name)); }

// The table is kept at most half full, so a probe for a key that is not there ends soon.
constexpr std::size_t kFirstSlots = 64;

void RebuildIndex(MaterialSet& materials) { materials.index = BuildMaterialIndex(materials); }

}  // namespace

bool IndexIsCurrent(const MaterialSet& materials) {
    return materials.index.groupCount == materials.groups.size() &&
           materials.index.nameCount == materials.names.size();
}

std::size_t MaterialKeyHash::operator()(const std::string& joinedKey) const {
    const std::string_view joined = joinedKey;
    const std::size_t separator = std::min(joined.find('\0'), joined.size());
    return static_cast<std::size_t>(
        HashKey({joined.substr(0, separator), joined.substr(std::min(separator + 1, joined.size()))}));
}

std::size_t MaterialKeyHash::operator()(const MaterialKey& key) const {
    return static_cast<std::size_t>(HashKey(key));
}

bool MaterialKeyEqual::operator()(const std::string& joinedKey, const MaterialKey& key) const {
    const std::size_t prefixSize = key.prefix.size();
    return joinedKey.size() == prefixSize + 1 + key.name.size() &&
           joinedKey.compare(0, prefixSize, key.prefix) == 0 && joinedKey[prefixSize] == '\0' &&
           joinedKey.compare(prefixSize + 1, std::string::npos, key.name) == 0;
}

// ---- The table -----------------------------------------------------------------------------

namespace {

// A key is its prefix number and its name, hashed in one: the number stands for the prefix
// text, since equal prefixes get one number.
std::uint64_t EntryHash(std::uint32_t prefix, std::string_view name) {
    return Mix((prefix + 1) * kHashFactor, HashPart(name));
}

}  // namespace

void MaterialRunTable::AddGroup(std::string_view prefix) {
    const auto number = static_cast<std::uint32_t>(prefixNumbers_.size());
    const auto held = prefixNumbers_.try_emplace(std::string(prefix), number).first;
    groupPrefixes_.push_back(held->second);
}

// The slot that holds the key, or the free slot where it would go. Inline: the probe takes a
// few steps, and a call around it cost about as much again for every name added.
inline std::size_t MaterialRunTable::SlotOf(std::uint32_t prefix, std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0) return slot;
        const Entry& entry = entries_[held - 1];
        if (entry.hash == hash && entry.prefix == prefix && NameOf(entry) == name) {
            return slot;
        }
    }
}

// The slot count is a power of two, at least twice the entries to come.
void MaterialRunTable::Grow(std::size_t slotCount) {
    std::vector<std::uint32_t> slots(slotCount, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t e = 0; e < entries_.size(); ++e) {
        std::size_t slot = static_cast<std::size_t>(entries_[e].hash) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = e + 1;
    }
    slots_ = std::move(slots);
    entries_.reserve(slots_.size() / 2);  // the entries the slots can take, so they move at most once
}

// Lists are never changed once made, since keys share them: one more listing makes a new list,
// or reuses the one the same step made last time. Within a names line the step is nearly always
// the same (a new name in the newest group: from the empty list to that group alone).
std::uint32_t MaterialRunTable::NewList(std::uint32_t from, std::uint32_t group) {
    std::vector<GroupRun> runs = lists_[from];
    if (!runs.empty() && runs.back().group == group) {
        ++runs.back().times;
    } else {
        runs.push_back({group, 1});
    }
    lists_.push_back(std::move(runs));
    lastStep_ = {from, group, static_cast<std::uint32_t>(lists_.size() - 1)};
    return lastStep_.to;
}

std::uint32_t MaterialRunTable::ListAfter(std::uint32_t from, std::uint32_t group) {
    if (lastStep_.to != 0 && lastStep_.from == from && lastStep_.group == group) return lastStep_.to;
    return NewList(from, group);
}

const std::vector<GroupRun>* MaterialRunTable::Find(MaterialKey key) const {
    if (entries_.empty() || key.name.size() > kNameBytes) return nullptr;
    const auto prefix = prefixNumbers_.find(key.prefix);
    if (prefix == prefixNumbers_.end()) return nullptr;
    const std::uint32_t held = slots_[SlotOf(prefix->second, key.name, EntryHash(prefix->second, key.name))];
    return held == 0 ? nullptr : &lists_[entries_[held - 1].list];
}

// Names join only the newest group and groups are only appended, so a group's runs always
// come after those of earlier groups, and repeats of one name in one group are adjacent.
void MaterialRunTable::AddName(std::uint32_t group, std::string_view name) {
    if (group >= groupPrefixes_.size()) return;  // no such group: nothing can list the name
    name = name.substr(0, kNameBytes);
    const std::size_t count = entries_.size();
    // Four times as many slots: a table that grows to 20,000 names moves each key about once.
    if (2 * (count + 1) > slots_.size()) Grow(std::max(kFirstSlots, slots_.size() * 4));
    const std::uint32_t prefix = groupPrefixes_[group];
    const std::uint64_t hash = EntryHash(prefix, name);
    const std::size_t slot = SlotOf(prefix, name, hash);
    if (slots_[slot] != 0) {
        Entry& entry = entries_[slots_[slot] - 1];
        entry.list = ListAfter(entry.list, group);
        return;
    }
    Entry& entry = entries_.emplace_back();
    entry.hash = hash;
    entry.prefix = prefix;
    entry.list = ListAfter(0, group);
    entry.nameSize = static_cast<std::uint32_t>(name.size());
    CopyShort(entry.name, name.data(), name.size());
    slots_[slot] = static_cast<std::uint32_t>(count + 1);
}

void MaterialRunTable::Reserve(std::size_t moreNames) {
    const std::size_t needed = 2 * (entries_.size() + moreNames);
    if (needed <= slots_.size()) return;
    std::size_t slotCount = std::max(kFirstSlots, slots_.size());
    while (slotCount < needed) slotCount *= 2;
    Grow(slotCount);
}

bool MaterialRunTable::operator==(const MaterialRunTable& other) const {
    if (size() != other.size()) return false;
    std::vector<std::string_view> prefixes(prefixNumbers_.size());
    for (const auto& [prefix, number] : prefixNumbers_) prefixes[number] = prefix;
    for (const Entry& entry : entries_) {
        const std::vector<GroupRun>* theirs = other.Find({prefixes[entry.prefix], NameOf(entry)});
        if (!theirs || *theirs != lists_[entry.list]) return false;
    }
    return true;
}

// ---- The set -------------------------------------------------------------------------------

void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group) {
    if (!IndexIsCurrent(materials)) RebuildIndex(materials);  // tables filled by hand: catch up first
    MaterialGroup& added = materials.groups.emplace_back(group);
    added.firstName = static_cast<std::uint32_t>(materials.names.size());
    added.nameCount = 0;
    materials.index.runs.AddGroup(ReadText(added.prefix));
    materials.index.groupCount = materials.groups.size();
}

bool AddMaterialName(MaterialSet& materials, std::string_view name) {
    if (materials.groups.empty()) return false;  // no group to join yet: the name changes nothing
    if (!IndexIsCurrent(materials)) RebuildIndex(materials);  // tables filled by hand: catch up first
    // From here the index's counts are those of the tables.
    MaterialIndex& index = materials.index;
    // A new record is all zero, so copying the kept bytes leaves the field as StoreText would.
    MaterialName& added = materials.names.emplace_back();
    const std::size_t kept = std::min(name.size(), sizeof(added.name));
    CopyShort(added.name.bytes, name.data(), kept);
    added.groupIndex = static_cast<std::uint32_t>(index.groupCount - 1);
    ++materials.groups.back().nameCount;
    // The name as stored, trimmed: the kept bytes themselves when they hold no zero byte (where
    // the stored text would end) and no blank at either end, as for every word of a names line.
    std::string_view stored(added.name.bytes, kept);
    if (kept > 0 && (stored.front() == ' ' || stored.back() == ' ' || HasZeroByte(stored))) {
        stored = Trim(ReadText(added.name));
    }
    index.runs.AddName(added.groupIndex, stored);
    ++index.nameCount;
    return true;
}

MaterialIndex BuildMaterialIndex(const MaterialSet& materials) {
    MaterialIndex index;
    const std::size_t nameTotal = materials.names.size();
    index.runs.Reserve(nameTotal);
    for (std::size_t g = 0; g < materials.groups.size(); ++g) {
        const MaterialGroup& group = materials.groups[g];
        index.runs.AddGroup(ReadText(group.prefix));
        const std::size_t first = std::min<std::size_t>(group.firstName, nameTotal);
        const std::size_t end = first + std::min<std::size_t>(group.nameCount, nameTotal - first);
        for (std::size_t n = first; n < end; ++n) {
            index.runs.AddName(static_cast<std::uint32_t>(g), Trim(ReadText(materials.names[n].name)));
        }
    }
    index.groupCount = materials.groups.size();
    index.nameCount = nameTotal;
    return index;
}

const std::vector<GroupRun>* FindMaterialGroups(const MaterialIndex& index, MaterialKey key) {
    // No stored prefix or name is longer than its field, so longer parts never match.
    if (key.prefix.size() > sizeof(MaterialGroup::prefix) || key.name.size() > sizeof(MaterialName::name)) {
        return nullptr;
    }
    return index.runs.Find(key);
}

}  // namespace pelmory
