// Helpers shared by the material tests: readable failure output for the records, a compact
// description of a whole set, and a scratch directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "material/material.h"
#include "material/material_index.h"
#include "support/scratch_folder.h"
#include "text/text.h"

namespace pelmory {

// Random choices for generated inputs, the same for a seed on every system.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::size_t Below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    bool Percent(std::size_t percent) { return Below(100) < percent; }
    std::uint32_t Bits() { return static_cast<std::uint32_t>(random_()); }

    std::string Text(std::string_view alphabet, std::size_t most) {
        std::string text;
        const std::size_t length = Below(most + 1);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[Below(alphabet.size())];
        return text;
    }

private:
    std::mt19937 random_;
};

// Texts joined into one (GCC 12 warns wrongly about chains of std::string + on literals).
inline std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// One name appended as a names line appends it: what became of it.
inline NameAdded AddMaterialName(MaterialSet& materials, std::string_view name) {
    NameAdded added = NameAdded::Stored;
    AddMaterialNames(materials, &name, 1, &added);
    return added;
}

struct StoredOperation {
    std::uint8_t code = 0;
    std::uint32_t operand = 0;
    bool operator==(const StoredOperation&) const = default;
};

inline void PrintTo(const StoredOperation& operation, std::ostream* out) {
    *out << "{code " << UnsignedText(operation.code) << ", operand " << UnsignedText(operation.operand)
         << "}";
}

inline void PrintTo(const MaterialGroup& group, std::ostream* out) {
    *out << "{prefix \"" << ReadText(group.prefix) << "\", " << UnsignedText(group.operationCount)
         << " operations, names " << UnsignedText(group.firstName) << " + " << UnsignedText(group.nameCount)
         << "}";
}

// The stored operations of a group, decoded from its bytes.
inline std::vector<StoredOperation> OperationsOf(const MaterialGroup& group) {
    std::vector<StoredOperation> operations;
    for (int n = 0; n < group.operationCount; ++n) {
        const std::uint8_t* bytes = group.operations + n * kOperationBytes;
        operations.push_back({bytes[0], static_cast<std::uint32_t>(bytes[1]) |
                                            static_cast<std::uint32_t>(bytes[2]) << 8 |
                                            static_cast<std::uint32_t>(bytes[3]) << 16 |
                                            static_cast<std::uint32_t>(bytes[4]) << 24});
    }
    return operations;
}

// Every group as "prefix[name,name]", the groups separated by one blank; the operations are
// left out. Names are shown as stored.
inline std::string Describe(const MaterialSet& materials) {
    std::string text;
    for (const MaterialGroup& group : materials.groups) {
        if (!text.empty()) text += ' ';
        text += ReadText(group.prefix);
        text += '[';
        for (std::uint32_t n = 0; n < group.nameCount; ++n) {
            if (n > 0) text += ',';
            text += ReadText(materials.names[group.firstName + n].name);
        }
        text += ']';
    }
    return text;
}

inline MaterialSet LoadTexts(const std::vector<std::string>& files) {
    MaterialSet materials;
    for (const std::string& file : files) LoadMaterialText(file, materials);
    return materials;
}

// The groups that the set's index gives for a key, in its order.
inline std::vector<std::uint32_t> GroupsOf(const MaterialSet& materials, std::string_view prefix,
                                           std::string_view name) {
    std::vector<std::uint32_t> groups;
    for (const std::uint32_t group : material_detail::FindGroups(materials, {prefix, name})) groups.push_back(group);
    return groups;
}

// Expands text with a table built from the entries, as a file's lines are expanded with the
// definitions above them.
inline bool ExpandDefines(std::string& text, const std::vector<DefineEntry>& defines) {
    const DefineTablePointer table = NewDefineTable();
    for (const DefineEntry& entry : defines) AddDefine(*table, entry);
    return ExpandDefines(text, *table);
}

// Whether a prefix or name matches a text, read straight from the rule: "*" tries every run of
// characters other than "/", shortest first, "?" takes one such character, anything else must
// be the same byte. Exponential on some patterns; kept for short ones.
inline bool PlainMatch(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == '*') {
        if (PlainMatch(pattern.substr(1), text)) return true;
        return !text.empty() && text.front() != '/' && PlainMatch(pattern, text.substr(1));
    }
    if (text.empty()) return false;
    if (pattern.front() == '?' ? text.front() == '/' : pattern.front() != text.front()) return false;
    return PlainMatch(pattern.substr(1), text.substr(1));
}

// Every group in table order; for each listed name that matches the base name (when the prefix
// matches the directory part), every operation of the group from its bytes, whatever its code
// byte holds. Tells whether any group matched.
inline bool ApplyLiterally(PlaneRecord& plane, const MaterialSet& materials) {
    bool matched = false;
    const std::string_view texture = Trim(ReadText(plane.texture));
    const std::size_t slash = texture.rfind('/');
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view() : texture.substr(0, slash + 1);
    const std::string_view base = slash == std::string_view::npos ? texture : texture.substr(slash + 1);
    for (const MaterialGroup& group : materials.groups) {
        if (!PlainMatch(ReadText(group.prefix), directory)) continue;
        for (std::uint32_t n = group.firstName; n < group.firstName + group.nameCount; ++n) {
            if (!PlainMatch(Trim(ReadText(materials.names[n].name)), base)) continue;
            matched = true;
            for (int op = 0; op < std::min<int>(group.operationCount, kMaxOperations); ++op) {
                const std::uint8_t* bytes = group.operations + op * kOperationBytes;
                std::uint32_t operand = 0;
                for (int i = 0; i < 4; ++i) operand |= static_cast<std::uint32_t>(bytes[1 + i]) << (8 * i);
                std::uint32_t& target = (bytes[0] & 1) ? plane.contents : plane.surfaceFlags;
                switch (bytes[0] & 6) {
                    case 2: target |= operand; break;
                    case 4: target &= ~operand; break;
                    case 6: target = operand; break;
                    default: break;
                }
            }
        }
    }
    return matched;
}


}  // namespace pelmory
