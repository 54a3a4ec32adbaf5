// The table of options, and what it says about one argument: whether it is an option, which
// one, and whether the option can take the value given to it.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "driver/arguments.h"
#include "driver/options.h"
#include "text/text.h"

namespace pelmory {

namespace {

// The texts of the number of workers name the most there may be.
static_assert(kMaxJobs == 8);

// Arguments are matched here against one constant table whose rows tie an option's spellings to a
// pointer to a member of RunOptions. The kind of member decides how the option behaves: a bool
// makes it a flag, and the other kinds tell TakeValue how to parse and store the value. Flags and
// options with a value have separate lookups, so "--jobs" and "--jobs=4" are told apart before a
// value is read. The extension test compares with upper-case names, so arguments go through
// WorkingText first.
constexpr OptionSpec kOptions[] = {
    {{"/TIDY", "--tidy"}, &RunOptions::tidy, {}, {},
     "floor face rotations, make \"angle\" a whole angle, write colours with two decimals and \"origin\" plainly"},
    {{"/REPLACE", "--replace"}, &RunOptions::replace, {}, {}, "write over each map instead of writing NAME.map.new"},
    {{"/REPORT", "--report"}, &RunOptions::report, {}, {},
     "also list problems in the material files, what each texture got, textures and rules that matched nothing, "
     "and what reading rounded or cut"},
    {{"/DRYRUN", "--dry-run", "--dryrun", "-n"}, &RunOptions::dryRun, {}, {},
     "do everything but write: no file is created or changed"},
    {{"/CHECK", "--check"}, &RunOptions::check, {}, {},
     "a dry run whose exit status is 1 when a map would change, could not be read or would not be written, or a "
     "warning was given; 0 otherwise (for CI and editors' compile steps)"},
    {{"/PRESERVE", "--preserve"}, &RunOptions::preserve, {}, {},
     "keep each map's own text and rewrite only the numbers the run changes: for maps from modern editors, maps "
     "under version control and maps with fractional points"},
    {{"/QUIET", "--quiet", "-q"}, &RunOptions::quiet, {}, {}, "print nothing on standard output but the lines of maps not read or not written"},
    {{"/DIAGNOSTICSFORMAT", "--diagnostics-format"}, &RunOptions::diagnosticsFormat, "F", "text, json or github",
     "write the warnings on standard error as text (FILE:LINE: warning: TEXT, the default), json (one JSON "
     "object a line) or github (workflow commands that annotate the line)"},
    {{"/JOBS", "--jobs"}, &RunOptions::jobs, "N", "a whole number of maps to process at once, from 1 to 8",
     "process N maps at once (also PELMORY_JOBS=N); the default is the machine's cores, at most 8; the output "
     "is the same",
     "-j"},
    {{"/TEXTURES", "--textures"}, &RunOptions::textureFolders, "FOLDER", "the name of a game folder",
     "also look for texture files in the game folder FOLDER (after the map's own: the folder above its maps "
     "folder)"},
    {{"/NOTEXTUREFILES", "--no-texture-files"}, &RunOptions::noTextureFiles, {}, {},
     "leave faces without numbers at 0 0 0"},
    {{"/HELP", "/?", "--help", "-h"}, &RunOptions::help, {}, {}, "show this text"},
    {{"/VERSION", "--version"}, &RunOptions::version, {}, {}, "show the version line"},
};

// A flag has no value name, and an option with a value sets a member that holds one.
static_assert(std::ranges::all_of(kOptions, [](const OptionSpec& option) {
    // The equality holds both ways: a bool member with a value name stops the build, and so does
    // another kind of member without one. TakesValue looks at the value name alone and relies on
    // this.
    return option.valueName.empty() == std::holds_alternative<bool RunOptions::*>(option.target);
}));

// FormatNamed searches this array and FormatNames hands it out, so a new format needs a row here;
// the help text of the format option lists the names separately.
constexpr FormatName kFormats[] = {
    {"text", DiagnosticsFormat::Text}, {"json", DiagnosticsFormat::Json}, {"github", DiagnosticsFormat::Github}};


// The value is compared untrimmed, in any letter case: "JSON" names a format, "json " with a blank
// does not.
std::optional<DiagnosticsFormat> FormatNamed(std::string_view name) {
    for (const FormatName& format : kFormats)
        if (SameLetters(name, format.name)) return format.format;
    // An empty result, not a default format, lets TakeValue refuse an unknown name instead of
    // quietly choosing one.
    return std::nullopt;
}

}  // namespace

// The span refers to a constant with static lifetime, so it and pointers to its rows stay valid
// for the whole run.
std::span<const OptionSpec> OptionTable() { return kOptions; }

std::span<const FormatName> FormatNames() { return kFormats; }

// The result is a copy, so the argument keeps its own letter case for values such as folder names.
// Views taken from the result, as by Extension, must not outlive it.
std::string WorkingText(std::string_view argument) {
    std::string upper(Trim(argument));
    AsciiUpper(upper);
    return upper;
}

// "A.MAP" gives "MAP", and so does a bare "MAP"; "A." gives an empty view, as substr may start at
// the very end.
std::string_view Extension(std::string_view working) {
    const std::size_t dot = working.rfind('.');
    return dot == std::string_view::npos ? working : working.substr(dot + 1);
}

// Neither a path ("/usr/games", "/TIDY.X", "/"), nor the "-" that names standard input.
bool LooksLikeOption(std::string_view working) {
    // This also keeps front() from being called on an empty view, which would be undefined.
    if (working.size() < 2) return false;
    if (working.front() == '-') return true;
    // The search starts at 1 to pass over the leading slash: "/USR/GAMES" has another at 4 and is
    // a path, "/TIDY" has none and is an option.
    return working.front() == '/' && working.find_first_of("/\\.", 1) == std::string_view::npos;
}

bool TakesValue(const OptionSpec& option) { return !option.valueName.empty(); }

// Decided by the kind of member, a list of strings. Without the early choice "--textures=game.map"
// would have the extension "MAP" and could pass for a map.
bool TakenBeforeExtension(const OptionSpec& option) {
    return std::holds_alternative<std::vector<std::string> RunOptions::*>(option.target);
}

// Options with a value are passed over, so "--JOBS" gives null here although the table holds it.
// Empty spellings are skipped so that an empty argument is not compared with one.
const OptionSpec* FlagSpelled(std::string_view working) {
    for (const OptionSpec& option : kOptions)
        if (!TakesValue(option))
            for (const std::string_view spelling : option.spellings)
                if (!spelling.empty() && SameLetters(working, spelling)) return &option;
    return nullptr;
}

// The "=" must stand directly after the spelling: in "--JOBS=4" the spelling has 6 characters and
// position 6 holds "=". The size test comes first, so that index exists. "--JOBS=" is found too;
// its empty value is left to TakeValue to judge.
ValueOption ValueOptionIn(std::string_view working) {
    for (const OptionSpec& option : kOptions)
        if (TakesValue(option))
            for (const std::string_view spelling : option.spellings)
                if (!spelling.empty() && working.size() > spelling.size() && working[spelling.size()] == '=' &&
                    SameLetters(working.substr(0, spelling.size()), spelling))
                    return {&option, spelling};
    return {};
}

// Finds what ValueOptionIn passes over for want of an "=", so that an option lacking its value can
// be told from an unknown one.
ValueOption ValueOptionWithoutValue(std::string_view working) {
    for (const OptionSpec& option : kOptions)
        if (TakesValue(option))
            for (const std::string_view spelling : option.spellings)
                if (!spelling.empty() && SameLetters(working, spelling)) return {&option, spelling};
    return {};
}

// Each std::get_if gives a pointer to a member pointer, hence the two stars in the assignments. A
// refused value leaves options unchanged. Only the jobs branch passes capped on, so the caller
// must set it to false beforehand.
bool TakeValue(const OptionSpec& option, std::string_view value, RunOptions& options, bool& capped) {
    if (const auto* jobs = std::get_if<std::uint32_t RunOptions::*>(&option.target)) {
        const std::uint32_t count = JobsFromText(value, &capped);
        // 0 stands for a refused text and must not be stored as a count: WorkerCount reads 0 as a
        // request to choose the number itself.
        if (count == 0) return false;
        options.**jobs = count;
        return true;
    }
    if (const auto* folders = std::get_if<std::vector<std::string> RunOptions::*>(&option.target)) {
        // Blanks around a folder's name are dropped, as around an argument; a number or a format takes none.
        const std::string_view folder = Trim(value);
        // A name of nothing but blanks is refused. Accepted folders add up when the option is
        // repeated, in the order given, while a repeated number or format replaces the earlier
        // one.
        if (folder.empty()) return false;
        (options.**folders).emplace_back(folder);
        return true;
    }
    if (const auto* format = std::get_if<DiagnosticsFormat RunOptions::*>(&option.target)) {
        const std::optional<DiagnosticsFormat> named = FormatNamed(value);
        if (!named) return false;
        options.**format = *named;
        return true;
    }
    // Reached by flags, whose bool member takes no value.
    return false;
}

// Runs the real parsing on options that are thrown away, so this answer cannot drift from what
// TakeValue accepts.
bool ValueFits(const OptionSpec& option, std::string_view value) {
    RunOptions scratch;
    bool capped = false;
    return TakeValue(option, value, scratch, capped);
}

// "README.MD" and "TIDY" would be ignored. "/TYDI" would not, as it looks like an option, and
// neither would a bare "MAP", because Extension returns a text without a dot whole.
bool WouldBeIgnored(std::string_view working) {
    const std::string_view extension = Extension(working);
    return !working.empty() && extension != "TXT" && extension != "MAP" && !FlagSpelled(working) &&
           !ValueOptionIn(working).option && !LooksLikeOption(working);
}

}  // namespace pelmory
