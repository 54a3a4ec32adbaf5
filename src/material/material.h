// Materials: material definition files, the expansion of their "#DEFINE" names, and the
// application of their flag operations to the faces of a map.
//
// LoadMaterialFile adds one file's groups and names to the run's MaterialSet; its definitions
// belong to that file alone. ApplyMaterials sets the contents and surface flags of every plane
// whose texture directory equals a group's prefix and whose base name the group lists, every
// matching group in the order the groups were read. Nothing here prints or throws; nothing in
// a material file is ever rejected.
//
// The set keeps an index from (prefix, name) to the groups that list that name, filled as the
// groups and names are appended through AddMaterialGroup and AddMaterialName (LoadMaterialFile
// uses them), so that applying the set costs one lookup per face however many groups and names
// it holds. A set whose tables were filled some other way is still applied correctly: the
// index is then rebuilt from the tables for that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "map/map.h"
#include "text/text.h"

namespace pelmory {

// The code byte of a FlagOperation: bit 0 the target (1 contents, 0 surface flags), bits 1-2
// the mode.
inline constexpr std::uint8_t kTargetContents = 1;
inline constexpr std::uint8_t kModeOr = 2;
inline constexpr std::uint8_t kModeAndNot = 4;
inline constexpr std::uint8_t kModeSet = 6;

inline constexpr int kMaxOperations = 20;
inline constexpr int kOperationBytes = 5;  // code byte, then a 32-bit little-endian operand

struct MaterialGroup {
    std::uint8_t operations[kMaxOperations * kOperationBytes] = {};
    FixedText<22> prefix;
    std::uint16_t operationCount = 0;
    std::uint32_t firstName = 0;
    std::uint32_t nameCount = 0;
    bool operator==(const MaterialGroup&) const = default;
};

struct MaterialName {
    FixedText<30> name;
    std::uint32_t groupIndex = 0;
    bool operator==(const MaterialName&) const = default;
};

struct DefineEntry {
    FixedText<32> name;
    FixedText<64> value;
    bool operator==(const DefineEntry&) const = default;
};

// ---- The index -----------------------------------------------------------------------------

// A texture's directory part (up to and including its last "/") and its base name.
struct MaterialKey {
    std::string_view prefix;
    std::string_view name;
};

// Index keys are stored as prefix, one zero byte, name (a stored prefix never holds a zero
// byte). The hash and the comparison accept a MaterialKey as well, so a face is looked up
// without building a string.
struct MaterialKeyHash {
    using is_transparent = void;
    std::size_t operator()(const std::string& joinedKey) const;
    std::size_t operator()(const MaterialKey& key) const;
};

struct MaterialKeyEqual {
    using is_transparent = void;
    bool operator()(const std::string& left, const std::string& right) const { return left == right; }
    bool operator()(const std::string& joinedKey, const MaterialKey& key) const;
    bool operator()(const MaterialKey& key, const std::string& joinedKey) const {
        return (*this)(joinedKey, key);
    }
};

// One group that lists a name, and how many times it lists it in a row.
struct GroupRun {
    std::uint32_t group = 0;
    std::uint32_t times = 0;
    bool operator==(const GroupRun&) const = default;
};

struct MaterialIndex {
    // The groups that list each (prefix, trimmed name), in table order.
    std::unordered_map<std::string, std::vector<GroupRun>, MaterialKeyHash, MaterialKeyEqual> runs;
    // How much of the tables the index covers; a mismatch means it is out of date.
    std::size_t groupCount = 0;
    std::size_t nameCount = 0;
};

struct MaterialSet {
    std::vector<MaterialGroup> groups;
    std::vector<MaterialName> names;
    MaterialIndex index;
};

// ---- Problems, for the run's report -------------------------------------------------------
// Loading gives the same set with or without a list of notes; with one, it also notes every
// place where a file says something that cannot work as written.

enum class MaterialProblem {
    FileSkipped,         // detail: why the file is not read
    NameWithoutGroup,    // detail: the name, dropped since no group exists yet
    NoNumber,            // detail: the operation word, which stores its mode with operand 0
    OperationsDropped,   // count: operation words beyond the twentieth
    PrefixCut,           // detail: the prefix as written
    NameCut,             // detail: the name as written
    DefinitionCut,       // detail: the definition's name or value as written; count: its width
    UpperCase,           // detail: the prefix or name; textures are lower case, so it never matches
    PrefixWithoutSlash,  // detail: the prefix, which can only equal a directory ending in "/"
    ExpansionBound,      // detail: the directive's text before expansion
};

struct MaterialNote {
    MaterialProblem problem = MaterialProblem::FileSkipped;
    std::uint64_t line = 0;  // 0 for the whole file
    std::string detail;
    std::uint32_t count = 0;
    bool operator==(const MaterialNote&) const = default;
};

// Where problems go while a file is read: the list (none when no report is wanted) and the
// line being read.
struct MaterialNotes {
    std::vector<MaterialNote>* list = nullptr;
    std::uint64_t line = 0;
    void Add(MaterialProblem problem, std::string_view detail, std::uint32_t count = 0) const {
        if (list) list->push_back({problem, line, std::string(detail), count});
    }
};

// ---- Filling the set -----------------------------------------------------------------------

void LoadMaterialFile(const std::string& fileName, MaterialSet& materials,
                      std::vector<MaterialNote>* notes = nullptr);

// The same for the bytes of a file already in memory (the presence test is the caller's).
void LoadMaterialText(std::string_view bytes, MaterialSet& materials,
                      std::vector<MaterialNote>* notes = nullptr);

// The group of one group line: text is the line after "#DEFAULT", already expanded. The
// prefix is its first word, every further word an item; firstName and nameCount are left 0.
MaterialGroup ReadGroupLine(std::string text, const MaterialNotes& notes = {});

// Notes a material name that is cut to its width or can never match a lower-case texture.
void NoteMaterialName(std::string_view name, const MaterialNotes& notes);

// Appends a group as the newest one; its names start at the current end of names.
void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group);

// Appends a name (cut to its width) to the newest group. Without any group it is dropped and
// the result is false.
bool AddMaterialName(MaterialSet& materials, std::string_view name);

// An index built from the tables alone, following each group's firstName and nameCount.
MaterialIndex BuildMaterialIndex(const MaterialSet& materials);

// Whether the set's index covers all of its tables.
bool IndexIsCurrent(const MaterialSet& materials);

// The groups that apply to a texture split into directory part and base name; nullptr when
// none does.
const std::vector<GroupRun>* FindMaterialGroups(const MaterialIndex& index, MaterialKey key);

// ---- Definitions ---------------------------------------------------------------------------

// Substitutes the definitions into text in place, then trims it. Every line ends: expansion
// stops after 1024 replacements, or once a replacement has made the text longer than 16384
// bytes, and the text as it then stands is trimmed. The result tells whether a bound stopped it.
bool ExpandDefines(std::string& text, const std::vector<DefineEntry>& defines);

inline constexpr int kMaxReplacements = 1024;
inline constexpr std::size_t kMaxExpandedLength = 16384;

// ---- Applying the set ----------------------------------------------------------------------

// Applies one group's operations, in order, to one plane.
void ApplyGroupOperations(const MaterialGroup& group, PlaneRecord& plane);

// What applying the set did to one map, for the run's report.
struct TextureCount {
    std::string texture;
    std::uint32_t faces = 0;
    bool operator==(const TextureCount&) const = default;
};

struct MaterialStats {
    std::uint32_t changedFaces = 0;       // faces whose contents or surface flags changed
    std::vector<TextureCount> unmatched;  // textures no group matched, most faces first
};

void ApplyMaterials(MapData& map, const MaterialSet& materials, MaterialStats* stats = nullptr);

}  // namespace pelmory
