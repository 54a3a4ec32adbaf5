// Materials: material definition files, the expansion of their "#DEFINE" names, and the
// application of their flag operations to the faces of a map.
//
// LoadMaterialFile adds one file's groups and names to the run's MaterialSet; its definitions
// belong to that file alone. ApplyMaterials sets the contents and surface flags of every plane
// whose texture directory equals a group's prefix and whose base name the group lists, every
// matching group in the order the groups were read. Nothing here prints; nothing in a material
// file is ever rejected. The two operations the run calls give running out of memory back as a
// result; the building blocks below them leave std::bad_alloc to those two.
//
// The set keeps an index from (prefix, name) to the groups that list that name, filled as the
// groups and names are appended through AddMaterialGroup and AddMaterialName (LoadMaterialFile
// uses them), so that applying the set costs at most one lookup per face however many groups
// and names it holds. A set whose tables were filled some other way is still applied
// correctly: the index is then rebuilt from the tables for that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A key written as one string is prefix, one zero byte, name (a stored prefix never holds a
// zero byte). The hash and the comparison accept a MaterialKey as well, so both forms of a key
// hash and compare alike.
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

// The groups that list each (prefix, trimmed name), in table order, kept beside the tables:
// every group is added with its prefix and every name with its group, in table order. Each
// distinct prefix gets a number once, so a name is keyed by its group's prefix number and its
// own bytes, found by open addressing. Names listed by the same groups share one list of runs
// (most names of a file belong to one group, so most keys share a handful of lists), so adding
// a name allocates nothing of its own. A list found stays valid until the table changes.
class MaterialRunTable {
public:
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<GroupRun>* Find(MaterialKey key) const;
    void AddGroup(std::string_view prefix);
    // Records that the group, the newest one that lists names so far, lists the name once more.
    // Only the first 30 bytes of a name count, as only they are stored.
    void AddName(std::uint32_t group, std::string_view name);
    // Makes room for that many more names, so that adding them moves no key.
    void Reserve(std::size_t moreNames);
    // Equal when both hold the same keys with the same runs, whatever the order of insertion.
    bool operator==(const MaterialRunTable& other) const;

private:
    static constexpr std::size_t kNameBytes = sizeof(MaterialName::name);
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t prefix = 0;  // the prefix number
        std::uint32_t list = 0;    // in lists_
        std::uint32_t nameSize = 0;
        char name[kNameBytes] = {};
    };
    // A list reached from list `from` by one more listing in `group`.
    struct Step {
        std::uint32_t from = 0;
        std::uint32_t group = 0;
        std::uint32_t to = 0;
    };
    struct PrefixHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view prefix) const {
            return std::hash<std::string_view>()(prefix);
        }
    };
    struct PrefixEqual {
        using is_transparent = void;
        bool operator()(std::string_view left, std::string_view right) const { return left == right; }
    };
    static std::string_view NameOf(const Entry& entry) { return {entry.name, entry.nameSize}; }
    std::size_t SlotOf(std::uint32_t prefix, std::string_view name, std::uint64_t hash) const;
    std::uint32_t ListAfter(std::uint32_t from, std::uint32_t group);
    std::uint32_t NewList(std::uint32_t from, std::uint32_t group);
    void Grow(std::size_t slotCount);

    std::unordered_map<std::string, std::uint32_t, PrefixHash, PrefixEqual> prefixNumbers_;
    std::vector<std::uint32_t> groupPrefixes_;  // the prefix number of every group
    std::vector<std::uint32_t> slots_;          // entry index + 1; 0 marks a free slot
    std::vector<Entry> entries_;
    std::vector<std::vector<GroupRun>> lists_{std::vector<GroupRun>()};  // list 0 is empty
    Step lastStep_;  // the list the latest step made, to reuse for the same step
};

struct MaterialIndex {
    MaterialRunTable runs;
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
    TextAfterNumber,     // detail: the operation word; count: the operand used, read from its start
    DirectiveAsNames,    // detail: a names line that looks like a misspelt or indented directive
};

struct MaterialNote {
    MaterialProblem problem = MaterialProblem::FileSkipped;
    std::uint64_t line = 0;  // 0 for the whole file
    std::string detail;
    std::uint32_t count = 0;
    bool operator==(const MaterialNote&) const = default;
};

// Where problems go while a file is read: the list (none when no report is wanted), the line
// being read, and the line of every name added (none when not wanted).
struct MaterialNotes {
    std::vector<MaterialNote>* list = nullptr;
    std::uint64_t line = 0;
    std::vector<std::uint64_t>* nameLines = nullptr;
    void Add(MaterialProblem problem, std::string_view detail, std::uint32_t count = 0) const {
        if (list) list->push_back({problem, line, std::string(detail), count});
    }
};

// ---- Filling the set -----------------------------------------------------------------------

// With nameLines, the line of every name the file adds is appended to it, in the order the
// names are added to the set. OutOfMemory leaves the set only fit to be released.
Completion LoadMaterialFile(const std::string& fileName, MaterialSet& materials,
                            std::vector<MaterialNote>* notes = nullptr,
                            std::vector<std::uint64_t>* nameLines = nullptr);

// The same for the bytes of a file already in memory (the presence test is the caller's).
void LoadMaterialText(std::string_view bytes, MaterialSet& materials,
                      std::vector<MaterialNote>* notes = nullptr,
                      std::vector<std::uint64_t>* nameLines = nullptr);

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

// A file's definitions, prepared for expansion as they are added: names and values trimmed
// once, and an index of the names, so that a line is only searched for the names it can hold.
// Expanding with the table gives what ExpandDefines gives with the same entries.
struct DefineTable;
using DefineTablePointer = std::unique_ptr<DefineTable, void (*)(DefineTable*)>;
DefineTablePointer NewDefineTable();
void AddDefine(DefineTable& table, const DefineEntry& entry);
bool ExpandDefines(std::string& text, const DefineTable& table);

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

// OutOfMemory leaves some planes changed and others not: such a map must not be written.
Completion ApplyMaterials(MapData& map, const MaterialSet& materials, MaterialStats* stats = nullptr);

}  // namespace pelmory
