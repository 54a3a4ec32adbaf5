// Materials: material definition files, the expansion of their "#DEFINE" names, and the
// application of their flag operations to the faces of a map.
//
// LoadMaterialFile adds one file's groups and names to the run's MaterialSet; its definitions
// belong to that file alone. ApplyMaterials sets the contents and surface flags of every plane
// whose texture directory matches a group's prefix and whose base name matches a name the group
// lists, every matching group in the order the groups were read. A prefix or name matches when
// it equals the text byte for byte, or, when it holds "*" or "?" (a pattern), when "*" can stand
// for a run of characters other than "/" (none included) and "?" for one such character, and
// every other character for itself. Nothing here prints; nothing in a material
// file is ever rejected. The two operations the run calls give running out of memory back as a
// result; the building blocks below them leave std::bad_alloc to those two.
//
// The set keeps an index from (prefix, name) to the groups that list that name, filled as the
// groups and names are appended through AddMaterialGroup and AddMaterialNames (LoadMaterialFile
// uses them, and so do tests that build a set), so that applying the set costs at most
// one lookup per texture however many groups and names it holds. Listings with a pattern are
// kept apart as well, and what they give a texture is worked out once for a run and shared by
// the maps (and the threads) that use the set. Loading and applying exact names take memory and
// time in proportion to the files' size, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_records.h"
#include "text/results.h"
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

// ---- The set -------------------------------------------------------------------------------

// What applying a set with pattern listings worked out for each texture, kept for the whole run
// and shared by the threads that apply the set (it locks itself).
struct TextureEffectCache;
TextureEffectCache* NewTextureEffectCache();

namespace material_detail {
class MaterialIndex;  // material_index.h
class PatternListings;  // pattern_rules.h
// Releases what a set owns, where its type is known.
struct Release {
    void operator()(MaterialIndex* index) const;
    void operator()(PatternListings* listings) const;
    void operator()(TextureEffectCache* cache) const;
};
}  // namespace material_detail

struct MaterialSet {
    std::vector<MaterialGroup> groups;
    std::vector<MaterialName> names;
    // Kept by AddMaterialGroup and AddMaterialNames: the index from (prefix, name) to the groups
    // that list the name, made with the first group, and the pattern listings.
    std::unique_ptr<material_detail::MaterialIndex, material_detail::Release> index;
    // The listings whose group's prefix or whose name holds a pattern, kept beside the index:
    // made with the first group or name that holds one.
    std::unique_ptr<material_detail::PatternListings, material_detail::Release> patterns;
    // Made with the first pattern listing; a set without one has none and applies as before.
    std::unique_ptr<TextureEffectCache, material_detail::Release> effects;
};

// Whether some listing of the set holds a pattern.
bool HoldsPatternListings(const MaterialSet& materials);
// Whether a prefix or name holds "*" or "?", and so is matched as a pattern.
bool HoldsPattern(std::string_view text);
// Whether the pattern matches the whole text. Each "/" of the text must meet one of the
// pattern, since neither wildcard stands for it; a match costs at most the product of the two
// lengths, whatever the pattern.
bool MatchesPattern(std::string_view pattern, std::string_view text);
// Appends the name records of the pattern listings that match the texture (trimmed), in table
// order: those whose group's prefix matches its directory part and whose name matches its base
// name, where the prefix or the name holds a pattern.
void MatchingPatternListings(const MaterialSet& materials, std::string_view texture,
                             std::vector<std::uint32_t>& records);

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
    // The three below are words without a number, like NoNumber, with a hint of what was meant.
    FlagNameOfOtherTarget,  // detail: the operation word; hint: its text after the mode sign, a
                            // flag name of the target the word does not act on
    NearFlagName,           // detail: the operation word; hint: the mode sign and the flag name
                            // of its target nearest to the text after it
    JoinedFlagNames,        // detail: the operation word, flag names of its target joined by "|";
                            // hint: those names as separate operations; count: their bits
    ByteOrderMark,          // detail: the directive or ";" that line 1 begins with after the mark,
                            // empty when it is a names line anyway
    TextAfterCtrlZ,         // line: that of the Ctrl-Z; count: the bytes after it, at most 2^32-1
};

struct MaterialNote {
    MaterialProblem problem = MaterialProblem::FileSkipped;
    std::uint64_t line = 0;  // 0 for the whole file
    std::string detail;
    std::uint32_t count = 0;
    // The notes of operation words: the code byte the operation was stored with (its target and
    // mode), so that what the word was read as can be said.
    std::uint8_t code = 0;
    std::string hint = {};  // what a word without a number meant, as its problem says
    bool operator==(const MaterialNote&) const = default;
};

// Where problems go while a file is read: the list (none when no report is wanted), the line
// being read, and the line of every name added (none when not wanted).
struct MaterialNotes {
    std::vector<MaterialNote>* list = nullptr;
    std::uint64_t line = 0;
    std::vector<std::uint64_t>* nameLines = nullptr;
    void Add(MaterialProblem problem, std::string_view detail, std::uint32_t count = 0, std::uint8_t code = 0,
             std::string_view hint = {}) const {
        if (list) list->push_back({problem, line, std::string(detail), count, code, std::string(hint)});
    }
};

// ---- Filling the set -----------------------------------------------------------------------

// With nameLines, the line of every name the file adds is appended to it, in the order the
// names are added to the set (a name its group lists already adds none). OutOfMemory leaves
// the set only fit to be released.
Completion LoadMaterialFile(const std::string& fileName, MaterialSet& materials,
                            std::vector<MaterialNote>* notes = nullptr,
                            std::vector<std::uint64_t>* nameLines = nullptr);

// The same for the bytes of a file already in memory (the presence test is the caller's).
void LoadMaterialText(std::string_view bytes, MaterialSet& materials,
                      std::vector<MaterialNote>* notes = nullptr,
                      std::vector<std::uint64_t>* nameLines = nullptr);

// The group of one group line: text is the line after "#DEFAULT", already expanded. The
// prefix is its first word, every further word an item; firstName and nameCount are left 0.
MaterialGroup ReadGroupLine(std::string_view text, const MaterialNotes& notes = {});

// Appends a group as the newest one; its names start at the current end of names.
void AddMaterialGroup(MaterialSet& materials, const MaterialGroup& group);

// A name (cut to its width) is appended to the newest group, unless that group lists it already
// (trimmed, as stored): a repeat changes nothing, and a file of one name written millions of
// times must not cost a record for each. Without any group the name is dropped.
enum class NameAdded {
    Stored,         // a new record at the end of names
    AlreadyListed,  // the newest group lists the name already; no record
    WithoutGroup,   // no group exists yet; no record
};
// Appends several names, in order: added[i] tells what became of names[i].
void AddMaterialNames(MaterialSet& materials, const std::string_view* names, std::size_t count, NameAdded* added);

// ---- Definitions ---------------------------------------------------------------------------

// A file's definitions, in the order of their lines; a line is expanded with those above it.
// Names and values are used trimmed, as stored (cut to their widths).
//
// ExpandDefines substitutes them into text in place, then trims it: a pass takes the entries in
// table order, and each replaces the first occurrence of its name (byte by byte, also inside a
// longer word) by its value and searches again from the first character, until the name no
// longer occurs; passes repeat until one changes nothing. Every line ends: expansion stops after
// 1024 replacements, or once a replacement that lengthens the text has made it longer than
// 16384 bytes, and the text as it then stands is trimmed. The result tells whether a bound
// stopped it.
struct DefineTable;
using DefineTablePointer = std::unique_ptr<DefineTable, void (*)(DefineTable*)>;
DefineTablePointer NewDefineTable();
void AddDefine(DefineTable& table, const DefineEntry& entry);
bool ExpandDefines(std::string& text, DefineTable& table);
// Whether the table holds a definition that expansion could substitute.
bool HoldsDefines(const DefineTable& table);

// The shortcuts expansion takes (tests and benchmarks turn each one off; the loader takes them
// all through NewDefineTable()). Each gives exactly the text of the plain steps, which
// DefineShortcuts.* in tests/material hold it to, one at a time and all together.
struct DefineShortcuts {
    // Visit only the entries whose names occur in the text, found with a tree of the names at
    // the start of a line and, after each visit, where it changed the text. A file of thousands
    // of definitions otherwise visits every entry for every line (bench/'s rows of 10,000
    // definitions and of names that hold earlier names).
    bool candidates = true;
    // After a replacement, search on from just before it rather than from the first character:
    // the text before it is as it was and held no occurrence that starts there. A line that a
    // bound stops otherwise searches its whole text a thousand times (the self-referential and
    // cyclic rows).
    bool searchOn = true;
    // An entry that has searched the whole text and found its name nowhere searches it again
    // only where the text changed since: a cycle that changes the text in one place pass after
    // pass then searches that place (the row of a cycle at the end of a growing text).
    bool changedOnly = true;
    // A line equal to the line before it, with no definition between them, gives the same
    // text again (the row of a doubling letter, whose every line a bound stops).
    bool repeatedLine = true;
    // A visit whose value holds its own name, once each replacement is made inside the value the
    // one before inserted and the text before it ends as it did the time before, goes on that way
    // until a bound stops the line: the text at the bound is written at once (the rows of
    // definitions whose values hold their names, where nearly every line stops at a bound).
    bool toBound = true;
};

DefineTablePointer NewDefineTable(const DefineShortcuts& shortcuts);

inline constexpr int kMaxReplacements = 1024;
inline constexpr std::size_t kMaxExpandedLength = 16384;

// ---- Applying the set ----------------------------------------------------------------------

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
