// Workloads for the benchmarks: realistic maps in the brush format the tool reads, a material
// file that lists most of their textures, and the worst cases the tool must still get through
// in about the time of an ordinary input of the same size.
//
// Everything is deterministic: the same seed gives the same bytes, so figures taken on
// different days, or before and after a change, measure the same input. Numbers in the
// generated text are written with the tool's own number rules or taken from fixed tables of
// number words, so the generator needs nothing beyond the core library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "material/material.h"

namespace pelmory::bench {

// splitmix64: small and fast, and good enough to vary sizes, textures and number forms.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // A whole number from low to high, both included.
    std::int32_t Between(std::int32_t low, std::int32_t high);
    // True in about percent calls out of a hundred.
    bool Percent(std::int32_t percent);
    const std::string& Pick(const std::vector<std::string>& items);

private:
    std::uint64_t state_;
};

// The texture directories maps draw from and, for each directory, the base names that the
// material file lists. Maps also use textures outside these lists, which match no group.
struct Palette {
    std::vector<std::string> directories;         // each ends in "/"
    std::vector<std::vector<std::string>> names;  // names[d] belong to directories[d]
};

inline constexpr std::size_t kDirectories = 50;
inline constexpr std::size_t kNamesPerDirectory = 400;  // 50 x 400 = 20,000 material names

Palette MakePalette();

struct MapShape {
    std::uint32_t faces = 32767;             // plane lines, at most
    std::size_t bytes = static_cast<std::size_t>(-1);  // stop near this size, if it comes first
    bool crlf = true;
    bool editorComments = true;    // "// entity n" and "// brush n" lines, as editors write
    bool trailingIntegers = true;  // every face carries contents, flags and value
    bool decimalPoints = false;    // coordinates written with six decimals, as some exporters do
    bool hostileRotations = false;  // every rotation about -8e9, near where adding 360 stops counting
};

// A map of worldspawn brushes, brush entities and point entities with the usual fields, within
// every capacity of the store, so the whole file is read.
std::string OrdinaryMap(const Palette& palette, const MapShape& shape, std::uint64_t seed);

// 50 groups, one for each palette directory, with 20,000 names and a few definitions.
// When minimumBytes is larger than that file, further names are appended until it is reached.
std::string MaterialFile(const Palette& palette, std::size_t minimumBytes = 0);

// ---- Worst cases ---------------------------------------------------------------------------

// 4096 "angle" fields of -2147483000 (the whole field capacity), for a run with "/TIDY".
std::string AngleMap();

// Items of exactly 4096 characters, the item limit: plane lines of very long number words, of
// very many words and of a very long texture name, unquoted keys and values, and comments.
std::string LongItemMap(std::size_t bytes);

// Comment lines only, CR LF, written straight to the file; false when writing failed.
bool WriteCommentMap(const std::string& path, std::size_t bytes);

enum class HostileDefinitions {
    SelfReferential,  // a value that holds its own name
    Cyclic,           // names whose values lead back to each other
    Doubling,         // a chain in which every name stands for two copies of the next
    TenThousand,      // 10,000 definitions, each line expanded against all earlier ones
    CycleAtTheEnd,    // two names that bring each other back at the end of the text, which grows
};

// The ordinary material file with definitions of the given kind on top and group lines that
// use them.
std::string HostileMaterialFile(const Palette& palette, HostileDefinitions kind);

// Material files of definitions alone, as crafted files would be written.
enum class CraftedDefinitions {
    // "#DEFINE D0 :cont |0", "#DEFINE D1 :cont |1" and so on: from D10 on a line's own name
    // holds an earlier one, so D10 is stored under ":cont" with a value that holds ":cont", and
    // every later line is stopped by a bound.
    NamesHoldEarlierNames,
    // The self-referential and cyclic definitions of the worst cases above, defined again and
    // again, with group lines that use them.
    SelfReferentialAndCyclic,
    // "#DEFINE e ee", then group lines "#DEFAULT x/ e", each stopped by a bound.
    DoublingLetter,
};

// A file of that kind of about the given size, or of that many definition or group lines when
// lines is not 0.
std::string CraftedDefinitionFile(CraftedDefinitions kind, std::size_t bytes, std::size_t lines = 0);

// The crafted files the benchmarks load, each beside an ordinary material file of its size.
struct CraftedDefinitionCase {
    const char* name;  // of the file, without ".txt"
    CraftedDefinitions kind;
    std::size_t bytes;
    std::size_t lines;
};
inline constexpr CraftedDefinitionCase kCraftedDefinitionCases[] = {
    {"earlier_names_2000", CraftedDefinitions::NamesHoldEarlierNames, 0, 2000},
    {"earlier_names_4000", CraftedDefinitions::NamesHoldEarlierNames, 0, 4000},
    {"earlier_names_8000", CraftedDefinitions::NamesHoldEarlierNames, 0, 8000},
    {"earlier_names_2mb", CraftedDefinitions::NamesHoldEarlierNames, 2000000, 0},
    {"selfref_cyclic_2mb", CraftedDefinitions::SelfReferentialAndCyclic, 2000000, 0},
    {"doubling_letter", CraftedDefinitions::DoublingLetter, 0, 50000},
};

// The bytes of text that the definitions of a material file give its directive lines, the
// lines' expanded texts added up: a line stopped by a bound gives far more text than it holds.
// The expansion takes the given shortcuts (the loader's, by default).
std::size_t ExpandedDirectiveBytes(const std::string& file, const DefineShortcuts& shortcuts = {});

// Definitions whose names share their heads: chains of 2 to 16 links, each link's name the one
// before with one more "X" ("#DEFINE AAAAX ...", "#DEFINE AAAAXX ...", ...), every chain's head
// "AAAA" and a few letters of its own, and after each chain a group line that uses its names.
// Each definition line holds the names of the links above it, so expanding it replaces them.
std::string SharedHeadDefinitionFile(std::size_t bytes);

// Material files that are mostly names, as crafted files would be written.
enum class HostileNames {
    ManyGroups,     // "#DEFAULT d/ |1" and the one name "x", again and again: one name in every group
    OneLongLine,    // one group, then a single names line of the one-byte name "x" again and again
    DistinctNames,  // one group, then a single names line of distinct names of one to five bytes
};

// A file of that kind of about the given size.
std::string HostileNamesFile(HostileNames kind, std::size_t bytes);

// ---- Patterns in bulk ----------------------------------------------------------------------

// A map of 32,764 faces (8,191 brushes of four), each with a texture of its own: 50
// directories "pNN/" and base names of 27 characters that share their first and last eight.
std::string DistinctTextureMap();

enum class BulkNames {
    Exact,     // 20,000 of the map's textures as exact names, in 50 groups (one a directory)
    Patterns,  // the same names as patterns of the same length, under the prefix "p*/": every
               // other one "*" and the name without its first character, the others the name
               // with one "?"
    Hostile,   // 20,000 patterns under "p*/" that share their literal parts: "?" and "*" with
               // only four bytes of a name among them, "*" alone and wildcards only
};

// A material file for DistinctTextureMap(); the three kinds are of about the same size.
std::string BulkNameFile(BulkNames kind);

// ---- Texture files -------------------------------------------------------------------------

// A texture file of size bytes (at least its 100-byte header), whose header words give the
// numbers of texture number n: some sky, liquid or clip flags, some none.
std::string TextureFileBytes(std::uint32_t n, std::size_t size);

// A pak file whose entries are textures/NAME.wal for each name, each a texture file of
// entryBytes bytes, in that order: "PACK", the directory's offset and length, the entries'
// files, then the directory.
std::string PakFile(const std::vector<std::string>& names, std::size_t entryBytes);

// A pak of entries directory entries, written straight to the file: the names first, then
// textures/big/NNNNNNN.wal, all sharing a few texture files; false when writing failed.
bool WriteManyEntryPak(const std::string& path, const std::vector<std::string>& names, std::uint32_t entries);

// ---- Files ---------------------------------------------------------------------------------

// Writes text to path as bytes; false when the file could not be written in full.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace pelmory::bench
