// The material tables and their index from (prefix, name) to the groups that list the name.
#include <algorithm>
#include <cstring>

#include "material/material.h"
#include "material/material_index.h"
#include "material/pattern_rules.h"
#include "text/text.h"

namespace pelmory::material_detail {

namespace {

// A key is its prefix number and its name, hashed in one: the number stands for the prefix
// text, since equal prefixes get one number.
std::uint64_t KeyHash(std::uint32_t prefix, std::string_view name) {
    return HashBytes(name, prefix + 1);
}

}  // namespace

std::string_view StoredName(std::string_view name) {
    name = name.substr(0, sizeof(MaterialName::name));
    return Trim(name.substr(0, std::min(name.find('\0'), name.size())));
}

// ---- The index -----------------------------------------------------------------------------

namespace {

template <std::size_t Width>
bool SameText(const char (&held)[Width], std::uint8_t heldSize, std::string_view text) {
    return std::string_view(held, heldSize) == text;
}

}  // namespace

HashSlots::Place MaterialIndex::LookPrefix(std::string_view prefix, std::uint64_t hash) const {
    return prefixSlots_.Look(hash, [&](std::uint32_t number) {
        const Prefix& held = prefixes_[number];
        return held.hash == static_cast<std::uint32_t>(hash) && SameText(held.text, held.size, prefix);
    });
}

// A key's name is read from its last record, as it was stored there (so trimmed again). The
// name's first byte rules out nearly every other record before anything else is read: a stored
// name begins with its record's first byte unless that byte is a blank that trimming removes.
HashSlots::Place MaterialIndex::LookKey(std::uint32_t prefix, std::string_view name, std::uint64_t hash,
                                        const std::vector<MaterialName>& names) const {
    return keySlots_.Look(hash, [&](std::uint32_t record) {
        const MaterialName& held = names[record];
        const char first = held.name.bytes[0];
        if (!name.empty() && first != name.front() && first != ' ') return false;
        return groupPrefixes_[held.groupIndex] == prefix && Trim(ReadText(held.name)) == name;
    });
}

// The slots are filled again from the records, in table order: a record is its key's last
// exactly when its next record is not a later one, and the key is hashed again from it.
void MaterialIndex::RebuildKeySlots(std::size_t keys, const std::vector<MaterialName>& names) {
    keySlots_.Rebuild(keys, [&](auto put) {
        const auto records = static_cast<std::uint32_t>(next_.size());
        for (std::uint32_t record = 0; record < records; ++record) {
            if (next_[record] > record) continue;
            const MaterialName& held = names[record];
            put(record, KeyHash(groupPrefixes_[held.groupIndex], Trim(ReadText(held.name))));
        }
    });
}

void MaterialIndex::AddGroup(std::string_view prefix) {
    prefix = prefix.substr(0, kPrefixBytes);
    const std::uint64_t hash = HashBytes(prefix);
    const HashSlots::Place place = LookPrefix(prefix, hash);
    std::uint32_t number = place.item;
    if (number == kNoItem) {
        number = static_cast<std::uint32_t>(prefixes_.size());
        Prefix& added = prefixes_.emplace_back();
        added.hash = static_cast<std::uint32_t>(hash);
        added.size = static_cast<std::uint8_t>(prefix.size());
        std::memcpy(added.text, prefix.data(), prefix.size());
        prefixSlots_.Insert(place, hash, number, [&](std::uint32_t held) { return prefixes_[held].hash; });
    }
    groupPrefixes_.push_back(number);
}

// Names join only the newest group and groups are only appended, so a key's records come in
// table order, and a group that lists a name again finds itself in the key's last record. The
// slots are made larger before the probe, so that the free slot it finds stays where the key goes.
bool MaterialIndex::AddName(std::uint32_t group, std::string_view name, const std::vector<MaterialName>& names) {
    name = name.substr(0, kNameBytes);
    const std::uint32_t prefix = groupPrefixes_[group];
    const std::uint64_t hash = KeyHash(prefix, name);
    if (!keySlots_.HasRoom(1)) RebuildKeySlots(keySlots_.Count() + 1, names);
    const HashSlots::Place place = LookKey(prefix, name, hash, names);
    const auto record = static_cast<std::uint32_t>(next_.size());  // the one appended next
    if (place.item == kNoItem) {
        next_.push_back(record);  // a ring of one
        keySlots_.Put(place, record);
        return true;
    }
    if (names[place.item].groupIndex == group) return false;
    const std::uint32_t first = next_[place.item];
    next_[place.item] = record;
    next_.push_back(first);
    keySlots_.Replace(place, record);
    return true;
}

void MaterialIndex::Reserve(std::size_t moreKeys, std::size_t moreRecords, const std::vector<MaterialName>& names) {
    if (!keySlots_.HasRoom(moreKeys)) RebuildKeySlots(keySlots_.Count() + moreKeys, names);
    if (next_.size() + moreRecords > next_.capacity()) {
        next_.reserve(std::max(next_.size() + moreRecords, 2 * next_.capacity()));
    }
}

void MaterialIndex::GiveBackRoom() {
    if (next_.size() < next_.capacity() / 2) next_.shrink_to_fit();
}

MaterialIndex::Groups MaterialIndex::Find(MaterialKey key, const std::vector<MaterialName>& names) const {
    const Groups none(names.data(), next_.data(), kNoItem);
    // No stored prefix or name is longer than its field, so longer parts never match.
    if (key.prefix.size() > kPrefixBytes || key.name.size() > kNameBytes) return none;
    const std::uint32_t prefix = LookPrefix(key.prefix, HashBytes(key.prefix)).item;
    if (prefix == kNoItem) return none;
    const std::uint32_t found = LookKey(prefix, key.name, KeyHash(prefix, key.name), names).item;
    return Groups(names.data(), next_.data(), found);
}

void Release::operator()(MaterialIndex* index) const { delete index; }

MaterialIndex& IndexOf(MaterialSet& materials) {
    if (!materials.index) materials.index.reset(new MaterialIndex);
    return *materials.index;
}

MaterialIndex::Groups FindGroups(const MaterialSet& materials, MaterialKey key) {
    if (!materials.index) return MaterialIndex::Groups(nullptr, nullptr, kNoItem);
    return materials.index->Find(key, materials.names);
}

}  // namespace pelmory::material_detail

namespace pelmory {

// ---- The set -------------------------------------------------------------------------------

void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group) {
    MaterialGroup& added = materials.groups.emplace_back(group);
    added.firstName = static_cast<std::uint32_t>(materials.names.size());
    added.nameCount = 0;
    const std::string_view prefix = ReadText(added.prefix);
    material_detail::MaterialIndex& index = material_detail::IndexOf(materials);
    index.AddGroup(prefix);
}

void AddMaterialNames(MaterialSet& materials, const std::string_view* names, std::size_t count, NameAdded* added) {
    if (materials.groups.empty()) {  // the names change nothing
        std::fill(added, added + count, NameAdded::WithoutGroup);
        return;
    }
    material_detail::MaterialIndex& index = *materials.index;
    const auto group = static_cast<std::uint32_t>(materials.groups.size() - 1);
    const std::string_view prefix = ReadText(materials.groups.back().prefix);
    const bool patternPrefix = HoldsPattern(prefix);
    std::unique_ptr<material_detail::PatternListings, material_detail::Release>& listings = materials.patterns;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view stored = material_detail::StoredName(names[i]);
        if (!index.AddName(group, stored, materials.names)) {
            added[i] = NameAdded::AlreadyListed;
            continue;
        }
        // A new record is all zero, so copying the kept bytes leaves the field as StoreText would.
        const auto record = static_cast<std::uint32_t>(materials.names.size());
        MaterialName& name = materials.names.emplace_back();
        std::memcpy(name.name.bytes, names[i].data(), std::min(names[i].size(), sizeof name.name.bytes));
        name.groupIndex = group;
        ++materials.groups.back().nameCount;
        added[i] = NameAdded::Stored;
        // A name that holds a wildcard, and every name of a pattern prefix, is also a pattern
        // listing, by the name as the index keys it.
        if (!patternPrefix && !HoldsPattern(stored)) continue;
        if (!listings) listings.reset(new material_detail::PatternListings);
        listings->Add(record, prefix, stored);
        if (!materials.effects) materials.effects.reset(NewTextureEffectCache());
    }
}

}  // namespace pelmory
