// The material tables and their index from (prefix, name) to the groups that list the name.
#include <algorithm>
#include <cstring>

#include "material/material.h"
#include "text/byte_scan.h"
#include "text/text.h"

namespace pelmory {

using material_detail::kNoItem;

namespace {

// A key is its prefix number and its name, hashed in one: the number stands for the prefix
// text, since equal prefixes get one number.
std::uint64_t KeyHash(std::uint32_t prefix, std::string_view name) {
    return byte_scan::MixHash((prefix + 1) * byte_scan::kHashFactor, byte_scan::HashBytes(name));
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

constexpr std::size_t kNameBytes = sizeof(MaterialName::name);

// The name as its record would hold it, trimmed: the first 30 bytes, up to a zero byte among
// them. A word of a names line holds no blank and no zero byte, so this is nearly always those
// bytes themselves.
std::string_view StoredName(std::string_view name) {
    name = name.substr(0, kNameBytes);
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ' || byte_scan::HasZeroByte(name))) {
        name = Trim(name.substr(0, std::min(name.find('\0'), name.size())));
    }
    return name;
}

}  // namespace

// ---- The index -----------------------------------------------------------------------------

MaterialIndex::Text MaterialIndex::Keep(std::string_view text, std::uint64_t hash) {
    const Text kept{bytes_.size(), static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(text.size())};
    bytes_.append(text);
    return kept;
}

std::uint32_t MaterialIndex::PrefixNumber(std::string_view prefix) const {
    return prefixSlots_.Find(byte_scan::HashBytes(prefix),
                             [&](std::uint32_t number) { return TextOf(prefixes_[number]) == prefix; });
}

void MaterialIndex::AddGroup(std::string_view prefix) {
    const std::uint64_t hash = byte_scan::HashBytes(prefix);
    prefixSlots_.MakeRoom(prefixes_.size() + 1, [&](std::uint32_t number) { return prefixes_[number].hash; });
    std::uint32_t& slot =
        prefixSlots_.Probe(hash, [&](std::uint32_t number) { return TextOf(prefixes_[number]) == prefix; });
    if (slot == 0) {
        prefixes_.push_back(Keep(prefix, hash));
        slot = static_cast<std::uint32_t>(prefixes_.size());
    }
    groupPrefixes_.push_back(slot - 1);
}

// Names join only the newest group and groups are only appended, so a key's listings come in
// table order, and a group that lists a name again finds itself as the key's last listing.
bool MaterialIndex::AddName(std::uint32_t group, std::string_view name) {
    name = name.substr(0, kNameBytes);
    const std::uint32_t prefix = groupPrefixes_[group];
    const std::uint64_t hash = KeyHash(prefix, name);
    keySlots_.MakeRoom(keys_.size() + 1, [&](std::uint32_t key) { return keys_[key].name.hash; });
    std::uint32_t& slot = keySlots_.Probe(hash, [&](std::uint32_t key) {
        const Key& held = keys_[key];
        return held.name.hash == static_cast<std::uint32_t>(hash) && held.prefix == prefix &&
               TextOf(held.name) == name;
    });
    const auto listing = static_cast<std::uint32_t>(listings_.size());
    if (slot == 0) {
        keys_.push_back({Keep(name, hash), prefix, listing, listing});
        slot = static_cast<std::uint32_t>(keys_.size());
    } else {
        Key& key = keys_[slot - 1];
        if (listings_[key.lastListing].group == group) return false;
        listings_[key.lastListing].next = listing;
        key.lastListing = listing;
    }
    listings_.push_back({group, kNoItem});
    return true;
}

void MaterialIndex::Reserve(std::size_t moreNames) {
    keySlots_.MakeRoom(keys_.size() + moreNames, [&](std::uint32_t key) { return keys_[key].name.hash; });
    keys_.reserve(keys_.size() + moreNames);
    listings_.reserve(listings_.size() + moreNames);
}

MaterialIndex::Groups MaterialIndex::Find(MaterialKey key) const {
    const Groups none(listings_.data(), kNoItem);
    // No stored prefix or name is longer than its field, so longer parts never match.
    if (key.prefix.size() > sizeof(MaterialGroup::prefix) || key.name.size() > kNameBytes) return none;
    const std::uint32_t prefix = PrefixNumber(key.prefix);
    if (prefix == kNoItem) return none;
    const std::uint64_t hash = KeyHash(prefix, key.name);
    const std::uint32_t found = keySlots_.Find(hash, [&](std::uint32_t k) {
        const Key& held = keys_[k];
        return held.name.hash == static_cast<std::uint32_t>(hash) && held.prefix == prefix &&
               TextOf(held.name) == key.name;
    });
    return found == kNoItem ? none : Groups(listings_.data(), keys_[found].firstListing);
}

// ---- The set -------------------------------------------------------------------------------

void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group) {
    MaterialGroup& added = materials.groups.emplace_back(group);
    added.firstName = static_cast<std::uint32_t>(materials.names.size());
    added.nameCount = 0;
    materials.index.AddGroup(ReadText(added.prefix));
}

bool AddMaterialName(MaterialSet& materials, std::string_view name) {
    if (materials.groups.empty()) return false;  // no group to join yet: the name changes nothing
    const auto group = static_cast<std::uint32_t>(materials.groups.size() - 1);
    if (!materials.index.AddName(group, StoredName(name))) return true;
    // A new record is all zero, so copying the kept bytes leaves the field as StoreText would.
    MaterialName& added = materials.names.emplace_back();
    CopyShort(added.name.bytes, name.data(), std::min(name.size(), kNameBytes));
    added.groupIndex = group;
    ++materials.groups.back().nameCount;
    return true;
}

}  // namespace pelmory
