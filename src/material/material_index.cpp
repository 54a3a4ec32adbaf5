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

std::uint64_t HashPart(std::string_view bytes) {
    std::uint64_t hash = bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = Mix(hash, word);
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; at < bytes.size(); ++at, shift += 8) {
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << shift;
    }
    return Mix(hash, tail);
}

std::uint64_t HashKey(std::string_view prefix, std::string_view name) {
    return Mix(HashPart(prefix) * kHashFactor, HashPart(name));
}

std::string JoinedKey(std::string_view prefix, std::string_view name) {
    std::string key;
    key.reserve(prefix.size() + 1 + name.size());
    key.append(prefix);
    key.push_back('\0');
    key.append(name);
    return key;
}

// Names join only the newest group and groups are only appended, so a group's runs always
// come after those of earlier groups, and repeats of one name in one group are adjacent.
void IndexName(MaterialIndex& index, std::string_view prefix, std::string_view name, std::uint32_t group) {
    std::vector<GroupRun>& runs = index.runs[JoinedKey(prefix, name)];
    if (!runs.empty() && runs.back().group == group) {
        ++runs.back().times;
    } else {
        runs.push_back({group, 1});
    }
}

// Tables filled by hand leave the index behind; catch up before appending to it.
void BringIndexUpToDate(MaterialSet& materials) {
    if (!IndexIsCurrent(materials)) materials.index = BuildMaterialIndex(materials);
}

}  // namespace

std::size_t MaterialKeyHash::operator()(const std::string& joinedKey) const {
    const std::string_view joined = joinedKey;
    const std::size_t separator = std::min(joined.find('\0'), joined.size());
    return static_cast<std::size_t>(
        HashKey(joined.substr(0, separator), joined.substr(std::min(separator + 1, joined.size()))));
}

std::size_t MaterialKeyHash::operator()(const MaterialKey& key) const {
    return static_cast<std::size_t>(HashKey(key.prefix, key.name));
}

bool MaterialKeyEqual::operator()(const std::string& joinedKey, const MaterialKey& key) const {
    const std::size_t prefixSize = key.prefix.size();
    return joinedKey.size() == prefixSize + 1 + key.name.size() &&
           joinedKey.compare(0, prefixSize, key.prefix) == 0 && joinedKey[prefixSize] == '\0' &&
           joinedKey.compare(prefixSize + 1, std::string::npos, key.name) == 0;
}

void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group) {
    BringIndexUpToDate(materials);
    MaterialGroup added = group;
    added.firstName = static_cast<std::uint32_t>(materials.names.size());
    added.nameCount = 0;
    materials.groups.push_back(added);
    materials.index.groupCount = materials.groups.size();
}

bool AddMaterialName(MaterialSet& materials, std::string_view name) {
    if (materials.groups.empty()) return false;  // no group to join yet: the name changes nothing
    BringIndexUpToDate(materials);
    MaterialName added;
    StoreText(added.name, name);
    added.groupIndex = static_cast<std::uint32_t>(materials.groups.size() - 1);
    materials.names.push_back(added);
    MaterialGroup& group = materials.groups.back();
    ++group.nameCount;
    IndexName(materials.index, ReadText(group.prefix), Trim(ReadText(added.name)), added.groupIndex);
    materials.index.nameCount = materials.names.size();
    return true;
}

MaterialIndex BuildMaterialIndex(const MaterialSet& materials) {
    MaterialIndex index;
    const std::size_t nameTotal = materials.names.size();
    for (std::size_t g = 0; g < materials.groups.size(); ++g) {
        const MaterialGroup& group = materials.groups[g];
        const std::size_t first = std::min<std::size_t>(group.firstName, nameTotal);
        const std::size_t end = first + std::min<std::size_t>(group.nameCount, nameTotal - first);
        for (std::size_t n = first; n < end; ++n) {
            IndexName(index, ReadText(group.prefix), Trim(ReadText(materials.names[n].name)),
                      static_cast<std::uint32_t>(g));
        }
    }
    index.groupCount = materials.groups.size();
    index.nameCount = nameTotal;
    return index;
}

bool IndexIsCurrent(const MaterialSet& materials) {
    return materials.index.groupCount == materials.groups.size() &&
           materials.index.nameCount == materials.names.size();
}

const std::vector<GroupRun>* FindMaterialGroups(const MaterialIndex& index, MaterialKey key) {
    // No stored prefix or name is longer than its field, so longer parts never match.
    if (key.prefix.size() > sizeof(MaterialGroup::prefix) || key.name.size() > sizeof(MaterialName::name)) {
        return nullptr;
    }
    const auto found = index.runs.find(key);
    return found == index.runs.end() ? nullptr : &found->second;
}

}  // namespace pelmory
