// The command line: the options of a run, the one table that every option is known by (its
// spellings, what it takes, what it sets, its line in --help), and the sorting of the arguments
// into maps, material files and options, with a line for every argument that is not used.
//
// An argument that looks like an option but is none, or an option with a value it cannot take,
// is not understood: the run then stops before it prints, reads or writes anything, and ends
// with kStatusNotUnderstood. Every other argument that is not used is ignored, with its line.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/findings.h"

namespace pelmory {

inline constexpr const char* kBanner = "Pelmory 1.0 - map material flag tool";

// How findings are written on standard error: "FILE:LINE: warning: ..." lines for people, one
// JSON object a line, or GitHub workflow commands that annotate the line.
enum class DiagnosticsFormat : std::uint8_t { Text, Json, Github };

// The spellings of every option are those of its row in OptionTable().
struct RunOptions {
    bool tidy = false;
    bool replace = false;
    bool report = false;   // extra lines on what was changed or lost
    bool dryRun = false;   // everything but writing
    bool preserve = false; // the map's own text, only changed numbers
    bool noTextureFiles = false;  // faces without numbers stay 0 0 0
    // A dry run whose exit status is 1 when a map would change, was not read or would not be
    // written, or a warning was given.
    bool check = false;
    // Game folders searched for texture files after the map's own, in order.
    std::vector<std::string> textureFolders = {};
    bool quiet = false;    // no standard output but what fails
    DiagnosticsFormat diagnosticsFormat = DiagnosticsFormat::Text;
    bool help = false;
    bool version = false;
    // How many maps are processed at once; 0 when not given (PELMORY_JOBS, or the machine's
    // cores up to kDefaultJobs).
    std::uint32_t jobs = 0;
    bool operator==(const RunOptions&) const = default;
};

// The exit status of a run that stopped because an argument was not understood.
inline constexpr int kStatusNotUnderstood = 2;

// What an option sets: a flag set by the option alone, or the member its value goes to (a
// number of maps at once, a game folder appended to the list, a format).
using OptionTarget = std::variant<bool RunOptions::*, std::uint32_t RunOptions::*,
                                  std::vector<std::string> RunOptions::*, DiagnosticsFormat RunOptions::*>;

// One option. A flag (no valueName) is its spelling alone; an option with a value takes it after
// "=" in the same argument ("--jobs=4"). Spellings are matched in any letter case.
struct OptionSpec {
    std::array<std::string_view, 4> spellings;  // as --help writes them, slash forms first; unused ones empty
    OptionTarget target;
    std::string_view valueName;     // what stands after "=" in --help ("N"); empty for a flag
    std::string_view valueMeaning;  // what the value must be, said when it cannot be taken
    std::string_view help;          // one line, wrapped by --help
    std::string_view hintOnly = {}; // no spelling, but a slip that means this option ("-j4")
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> OptionTable();

// An argument the run does not use as written.
enum class ArgumentFate : std::uint8_t {
    Ignored,        // neither a map, nor a material file, nor an option, nor like one
    AfterEnd,       // it follows an empty argument, which ends the list
    Capped,         // taken, but not as written (a number of workers capped)
    NotUnderstood,  // it looks like an option but is none, or holds a value its option cannot take
};

// An argument that is not used as written, and what can be said about it.
struct IgnoredArgument {
    std::string argument;
    std::string meant = {};   // the option or file name that was probably meant, or empty
    ArgumentFate fate = ArgumentFate::Ignored;
    std::string why = {};     // what is wrong with it, where more can be said than that it is unknown
    bool operator==(const IgnoredArgument&) const = default;
};

// The most maps processed at once when the number is not chosen, and the most that may be chosen.
inline constexpr std::uint32_t kDefaultJobs = 8;
inline constexpr std::uint32_t kMaxJobs = kDefaultJobs;

// The number of workers in "--jobs=N" or PELMORY_JOBS=N: 1 to kMaxJobs (a larger N counts as
// kMaxJobs, and sets capped when given); 0 for a text that is not a whole number from 1 up.
std::uint32_t JobsFromText(std::string_view number, bool* capped = nullptr);

// Sorts the arguments (program name excluded) into the two lists and the options. Names are
// appended exactly as given; an empty argument, or one of spaces only, ends the list. Options
// are recognised in any letter case, after the extension test, so "/TIDY.MAP" is a map (but a
// game folder's name may hold a dot, so "--textures=q2.map" names a folder). With ignored,
// every argument that is not used as written is appended to it, in order.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options,
                    std::vector<IgnoredArgument>* ignored = nullptr);

// True when an argument was not understood, so that the run must stop before it begins.
bool StopsTheRun(const std::vector<IgnoredArgument>& ignored);

// A finding for every ignored argument, and for every one not understood.
// When the run stops, the numbers of workers that were capped are not mentioned: nothing runs.
Findings ArgumentFindings(const std::vector<IgnoredArgument>& ignored);

// The usage text shown for "--help", one console line per entry, its options from OptionTable().
void PrintUsage(std::ostream& console);

}  // namespace pelmory
