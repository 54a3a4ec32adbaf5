// Used only inside src/material: the index of a material set from (prefix, name) to the groups
// that list the name, which AddMaterialGroup and AddMaterialNames keep and applying the set reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "material/hash_slots.h"
#include "material/material.h"

namespace pelmory::material_detail {

// A texture's directory part (up to and including its last "/") and its base name.
struct MaterialKey {
    std::string_view prefix;
    std::string_view name;
};

// The groups that list each (prefix, trimmed name), kept beside the tables: every group is added
// with its prefix and every name with its group, in table order, so that applying the set costs
// one lookup per texture however many groups and names it holds. Each distinct prefix gets a
// number once. A name record is one listing of a key (the record's group lists the record's
// name), and the records of one key form a ring in table order: beside each record the index
// keeps the key's next record, and the last one leads back to the first (so a record is its
// key's last exactly when its next record is not a later one). The slots hold each key's last
// record, so one more group costs one listing whatever the key holds already. The index holds
// no copy of a name nor its hash: it reads names and groups from the records, which the caller
// passes, and that costs it 4 bytes a record and 8 to 16 a key; a vector of records for each key
// instead costs loading more (BM_LoadMaterialFile_20000Names shows how much), and
// MaterialIndexQuickly.FindsTheGroupsALiteralWalkFinds holds the rings to a walk over the tables.
class MaterialIndex {
public:
    // The groups that list one key, in table order, each once; valid until the set changes.
    class Groups {
    public:
        class Iterator {
        public:
            Iterator(const MaterialName* names, const std::uint32_t* next, std::uint32_t at, std::uint32_t last)
                : names_(names), next_(next), at_(at), last_(last) {}
            std::uint32_t operator*() const { return names_[at_].groupIndex; }
            Iterator& operator++() {
                at_ = at_ == last_ ? kNoItem : next_[at_];
                return *this;
            }
            bool operator==(const Iterator& other) const { return at_ == other.at_; }

        private:
            const MaterialName* names_;
            const std::uint32_t* next_;
            std::uint32_t at_;    // a record, or kNoItem past the last
            std::uint32_t last_;  // the key's last record
        };
        Groups(const MaterialName* names, const std::uint32_t* next, std::uint32_t last)
            : names_(names), next_(next), last_(last) {}
        Iterator begin() const { return {names_, next_, empty() ? last_ : next_[last_], last_}; }
        Iterator end() const { return {names_, next_, kNoItem, last_}; }
        bool empty() const { return last_ == kNoItem; }

    private:
        const MaterialName* names_;
        const std::uint32_t* next_;
        std::uint32_t last_;  // the key's last record, or kNoItem when no group lists it
    };

    void AddGroup(std::string_view prefix);
    // Whether the group, the newest one added, should get a record for the name (trimmed, at
    // most the 30 bytes that are stored): false when it lists the name already, since a second
    // listing in one group changes nothing. When true, the index counts on that record being
    // appended to names next, with that group and those bytes.
    bool AddName(std::uint32_t group, std::string_view name, const std::vector<MaterialName>& names);
    // Makes room for that many more keys and records, so that adding them moves no slot or
    // listing; room for records grows the listings at least twofold.
    void Reserve(std::size_t moreKeys, std::size_t moreRecords, const std::vector<MaterialName>& names);
    // Gives back the room for listings that records do not fill, when they fill less than half.
    void GiveBackRoom();
    // The groups that list the key, read from the set's names; none when a part is longer than
    // its field.
    Groups Find(MaterialKey key, const std::vector<MaterialName>& names) const;

private:
    static constexpr std::size_t kPrefixBytes = sizeof(MaterialGroup::prefix);
    static constexpr std::size_t kNameBytes = sizeof(MaterialName::name);
    struct Prefix {
        std::uint32_t hash = 0;  // the low bits of the text's hash
        std::uint8_t size = 0;
        char text[kPrefixBytes] = {};
    };
    HashSlots::Place LookPrefix(std::string_view prefix, std::uint64_t hash) const;
    HashSlots::Place LookKey(std::uint32_t prefix, std::string_view name, std::uint64_t hash,
                             const std::vector<MaterialName>& names) const;
    // Sizes the key slots for that many keys and puts each key's last record back in.
    void RebuildKeySlots(std::size_t keys, const std::vector<MaterialName>& names);

    std::vector<Prefix> prefixes_;  // by prefix number
    HashSlots prefixSlots_{16};
    std::vector<std::uint32_t> groupPrefixes_;  // the prefix number of every group
    std::vector<std::uint32_t> next_;           // for every name record, its key's next record
    HashSlots keySlots_{64};                    // the last record of each key
};

// The name as its record would hold it, trimmed: the first 30 bytes, up to a zero byte among
// them.
std::string_view StoredName(std::string_view name);

// The set's index, made with the first group or the first room asked for.
MaterialIndex& IndexOf(MaterialSet& materials);
// The groups that list the key in the set's index; none before the first group.
MaterialIndex::Groups FindGroups(const MaterialSet& materials, MaterialKey key);
}  // namespace pelmory::material_detail
