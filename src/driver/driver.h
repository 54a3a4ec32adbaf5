// The run driver: turns the command line into the map list, the material list and the options,
// loads every material file into one set, and takes each map through reading, the optional tidy
// pass, material application and writing. A run of several maps processes them on worker
// threads, each reusing stores of its own, and prints their lines in command-line order: the
// console and the files end exactly as with one map at a time.
//
// Run is the whole program apart from turning argv into strings: it prints to the console it is
// given and returns the exit status, which is 0 on every path, out of memory included.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"
#include "material/material.h"

namespace pelmory {

inline constexpr const char* kBanner = "Pelmory 1.0 - map material flag tool";

struct RunOptions {
    bool tidy = false;     // "/TIDY", "--tidy"
    bool replace = false;  // "/REPLACE", "--replace"
    bool report = false;   // "/REPORT", "--report": extra lines on what was changed or lost
    bool dryRun = false;   // "/DRYRUN", "--dry-run": everything but writing
    bool preserve = false; // "/PRESERVE", "--preserve": the map's own text, only changed numbers
    bool help = false;     // "-h", "--help", "/?"
    bool version = false;  // "--version"
    // "--jobs=N": how many maps are processed at once; 0 when not given (PELMORY_JOBS, or the
    // machine's cores up to kDefaultJobs).
    std::uint32_t jobs = 0;
    bool operator==(const RunOptions&) const = default;
};

// An argument the run does not use: neither a map, nor a material file, nor an option, or one
// after the empty argument that ended the list.
struct IgnoredArgument {
    std::string argument;
    std::string meant;        // the option or file name that was probably meant, or empty
    bool afterEnd = false;    // it follows an empty argument, which ends the list
    bool operator==(const IgnoredArgument&) const = default;
};

// The most maps processed at once when the number is not chosen, and the most that may be chosen.
inline constexpr std::uint32_t kDefaultJobs = 8;
inline constexpr std::uint32_t kMaxJobs = kDefaultJobs;

// The number of workers in "--jobs=N" or PELMORY_JOBS=N: 1 to kMaxJobs (a larger N counts as
// kMaxJobs); 0 for a text that is not a whole number from 1 up.
std::uint32_t JobsFromText(std::string_view number);

// Sorts the arguments (program name excluded) into the two lists and the options. Names are
// appended exactly as given; an empty argument, or one of spaces only, ends the list. Options
// are recognised in any letter case, after the extension test, so "/TIDY.MAP" is a map. With
// ignored, every argument that is not used is appended to it, in order.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options,
                    std::vector<IgnoredArgument>* ignored = nullptr);

// One line on the error stream for every ignored argument.
void PrintIgnoredArguments(std::ostream& errors, const std::vector<IgnoredArgument>& ignored);

// The usage text shown for "--help", one console line per entry.
void PrintUsage(std::ostream& console);

// ---- What a run did, for "/REPORT" ---------------------------------------------------------
// Worked out from the store before and after a step, so the steps themselves stay as they are.

struct FaceFlags {
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    auto operator<=>(const FaceFlags&) const = default;
};

// The flags of every face of the map, in face order.
std::vector<FaceFlags> FlagsOfFaces(const MapData& map);

// What the material step did to the faces of one texture: how many of them it changed, and the
// change most of them got (the lowest flags first among equally common ones).
struct TextureChange {
    std::string texture;
    std::uint32_t faces = 0;
    FaceFlags before;
    FaceFlags after;
    std::uint32_t commonFaces = 0;  // the faces that got that very change
    bool operator==(const TextureChange&) const = default;
};

// The textures whose faces changed between before and the map's flags now, most changed faces
// first, ties in the order of the texture names.
std::vector<TextureChange> ChangesByTexture(const MapData& map, const std::vector<FaceFlags>& before);

// What the tidy pass changed, by kind.
struct TidyChanges {
    std::uint32_t rotations = 0;
    std::uint32_t anglesRewritten = 0;
    std::uint32_t anglesRemoved = 0;
    std::uint32_t colours = 0;
    std::uint32_t origins = 0;
    bool operator==(const TidyChanges&) const = default;
};

struct TidySnapshot {
    std::vector<float> rotations;
    std::vector<FieldRecord> fields;
};

TidySnapshot SnapshotForTidy(const MapData& map);
// The tidy pass only rewrites "angle", "origin" and the colour keys, so every other field that
// changed is a colour.
TidyChanges CompareTidy(const TidySnapshot& before, const MapData& after);

// The textures of all maps of the run that were read, with their faces.
using TextureFaces = std::map<std::string, std::uint64_t, std::less<>>;
void CountTextures(const MapData& map, TextureFaces& textures);

// Where the names of one material file went: the names it added are the set's names from
// firstName on, one for each entry of lines.
struct MaterialSource {
    std::string file;
    std::size_t firstName = 0;
    std::vector<std::uint64_t> lines;
};

// A material name whose group prefix and name together match no texture of the run, and the
// texture it was most likely meant for: the same name in a directory that differs by a slip
// or by a leading part ("textures/e1u1/" for "e1u1/"), or the nearest texture a slip or two
// away; empty when none is near.
struct UnusedRule {
    std::string file;
    std::uint64_t line = 0;
    std::string prefix;
    std::string name;
    std::string meant;
    bool operator==(const UnusedRule&) const = default;
};

// A rule whose prefix or name holds a pattern, and how many textures of the run it matched.
struct PatternRule {
    std::string file;
    std::uint64_t line = 0;
    std::string prefix;
    std::string name;
    std::uint64_t textures = 0;
    bool operator==(const PatternRule&) const = default;
};

// What the end of the run says about the rules: those that matched nothing (a pattern among them
// without a texture it probably meant, since a pattern is no slip for one texture), and every
// pattern rule with the textures it matched. A texture a pattern matched is covered, and so not
// taken as what a misspelt exact rule meant.
struct RuleUse {
    std::vector<UnusedRule> unused;
    std::vector<PatternRule> patterns;
};

RuleUse RuleUseOf(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                  const TextureFaces& textures);
std::vector<UnusedRule> UnusedRules(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                                    const TextureFaces& textures);

// The lines "/REPORT" adds: a material file's problems after "Loading material files...",
// after a map's statistics what the material step and the tidy pass did and what reading
// changed or lost, and at the end of the run the rules that matched nothing.
void PrintMaterialReport(std::ostream& console, const std::string& fileName,
                         const std::vector<MaterialNote>& notes);
void PrintMapReport(std::ostream& console, std::uint32_t faces, const MaterialStats& stats,
                    const std::vector<TextureChange>& changes, const ReadNotes& notes);
void PrintTidyReport(std::ostream& console, const TidyChanges& changes);
void PrintSkippedMap(std::ostream& console, std::string_view reason);
void PrintUnusedRules(std::ostream& console, const std::vector<UnusedRule>& rules);
// The unused rules, then the pattern rules when there are any.
void PrintRuleUse(std::ostream& console, const RuleUse& use);
void PrintDryRun(std::ostream& console, const std::string& target);
// The line that ends a dry run.
void PrintNothingWritten(std::ostream& console);
// After a map whose reading stopped with an error: the file line where it stopped, and a brace
// with text after it on its line, the usual cause.
void PrintReadStopReport(std::ostream& console, const ReadNotes& notes);
void PrintTextureAxesReport(std::ostream& console, std::uint32_t faces);
void PrintPreservedReport(std::ostream& console, const PreservedEdits& edits);

// ---- One map of the run -------------------------------------------------------------------

// The stores one map is read into: the records, and with "--preserve" the map's own text.
struct MapStores {
    explicit MapStores(bool keepText);
    // False when an allocation failed.
    bool Usable() const;
    MapData map;
    std::unique_ptr<MapText> text;
};

// What the end of the run needs from a map after its console lines: for the report, whether it
// was read and the faces of its textures.
struct MapOutcome {
    bool read = false;
    TextureFaces textures;
    // Adds other's facts to these.
    void Add(const MapOutcome& other);
};

// One map through reading, the optional tidy pass, materials and writing, printing its
// console lines; Completion::OutOfMemory when an allocation failed on the way. It may run on
// any thread: it reads materials and options only, and changes nothing but stores, console,
// outcome and the map's files.
using MapWork = std::function<Completion(std::size_t mapIndex, MapStores& stores, std::ostream& console,
                                         MapOutcome& outcome)>;

// ---- Maps in parallel ----------------------------------------------------------------------

// Which maps must wait for which when maps are processed at once. Two maps depend on each other
// when one of them writes a file or a directory entry that the other reads or writes, whatever
// the names, links, hard links or path aliases that lead there: they keep the order of the
// command line. A map whose name could not be followed to the end runs alone.
struct MapOrder {
    std::vector<std::vector<std::uint32_t>> after;  // for every map, earlier maps it must follow
    std::vector<bool> alone;  // starts once every earlier map is done; no later map starts before it ends
    std::vector<std::uint64_t> bytes;  // every map file's size, 0 when it was not found
};

// Works out the order from the file system as it stands, before any map is processed. A dry
// run writes nothing, so its maps never depend on each other.
MapOrder OrderOfMaps(const std::vector<std::string>& mapList, const RunOptions& options);

// The number of workers for a run of mapCount maps: jobs, or when it is 0 the machine's cores up
// to kDefaultJobs; never more than the maps.
std::uint32_t WorkerCount(std::uint32_t jobs, std::size_t mapCount);

enum class ParallelRun {
    Done,         // every map was processed
    OutOfMemory,  // the console ends with the lines of the map that ran out of memory
    NotStarted,   // no worker thread could be started; nothing was processed
};

// Processes the maps on up to workers threads, each with its own stores (the first worker uses
// firstStores), as order allows, and prints every map's console lines to console in map
// order, each map's as soon as it and every map before it are done, flushing after each; the
// outcomes are added to runOutcome in map order. A map starts only while what the maps running
// take, estimated from their sizes, stays within a bound, so that memory stays about that of a
// few maps however many workers run. After a map that ran out of memory no later map is started,
// and the run ends once the maps before it and its own lines are printed.
ParallelRun RunMapsInParallel(std::size_t mapCount, const MapOrder& order, std::uint32_t workers,
                              MapStores& firstStores, bool keepText, const MapWork& work,
                              std::ostream& console, MapOutcome& runOutcome);

// The line after a map's statistics for a write that did not end with the new map in place and
// flushed as asked: "Cannot write" when the target was left as it was, and a line that says the
// map was written when only the flush of its folder failed. Nothing for Written and OutOfMemory.
void PrintWriteFailure(std::ostream& console, const std::string& target, const WriteResult& written);

// The whole run. Console lines go to console; warnings about the command line go to errors.
// Whatever runs out of memory, at any step, ends the run with the line "Out of memory".
int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors);
// The same with the warnings among the console lines, for callers that keep one stream.
int Run(const std::vector<std::string>& arguments, std::ostream& console);

// Run for the arguments that arguments() gives, called where running out of memory ends the run
// as it ends every run.
int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
               std::ostream& errors);

}  // namespace pelmory
