// The command line: the options of a run, and the sorting of the arguments into maps, material
// files and options, with a line for every argument that is ignored.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelmory {

inline constexpr const char* kBanner = "Pelmory 1.0 - map material flag tool";

// How findings are written on standard error: "FILE:LINE: warning: ..." lines for people, one
// JSON object a line, or GitHub workflow commands that annotate the line.
enum class DiagnosticsFormat : std::uint8_t { Text, Json, Github };

struct RunOptions {
    bool tidy = false;     // "/TIDY", "--tidy"
    bool replace = false;  // "/REPLACE", "--replace"
    bool report = false;   // "/REPORT", "--report": extra lines on what was changed or lost
    bool dryRun = false;   // "/DRYRUN", "--dry-run": everything but writing
    bool preserve = false; // "/PRESERVE", "--preserve": the map's own text, only changed numbers
    bool noTextureFiles = false;  // "--no-texture-files": faces without numbers stay 0 0 0
    // "--check": a dry run whose exit status is 1 when a map would change, was not read or would
    // not be written, or a warning was given.
    bool check = false;
    // "--textures=FOLDER": game folders searched for texture files after the map's own, in order.
    std::vector<std::string> textureFolders = {};
    bool quiet = false;    // "--quiet", "-q", "/QUIET": no standard output but what fails
    DiagnosticsFormat diagnosticsFormat = DiagnosticsFormat::Text;  // "--diagnostics-format=F"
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
    std::string why = {};     // what is wrong with it, where more can be said than that it is unknown
    bool used = false;        // it was taken, but not as written (a number of workers capped)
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
// are recognised in any letter case, after the extension test, so "/TIDY.MAP" is a map. With
// ignored, every argument that is not used is appended to it, in order.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options,
                    std::vector<IgnoredArgument>* ignored = nullptr);

// One line on the error stream for every ignored argument.
void PrintIgnoredArguments(std::ostream& errors, const std::vector<IgnoredArgument>& ignored);

// The usage text shown for "--help", one console line per entry.
void PrintUsage(std::ostream& console);

}  // namespace pelmory
