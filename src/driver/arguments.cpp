// The command line: sorting the arguments into maps, material files and options, and naming
// every argument that is ignored, with the spelling that was probably meant.
#include <algorithm>
#include <string>
#include <string_view>

#include "driver/arguments.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

// Every spelling of every option, upper case, as the working text of an argument must be.
struct OptionSpelling {
    std::string_view upper;
    bool RunOptions::*flag;
};

constexpr OptionSpelling kSpellings[] = {
    {"/TIDY", &RunOptions::tidy},         {"--TIDY", &RunOptions::tidy},
    {"/REPLACE", &RunOptions::replace},   {"--REPLACE", &RunOptions::replace},
    {"/REPORT", &RunOptions::report},     {"--REPORT", &RunOptions::report},
    {"/DRYRUN", &RunOptions::dryRun},     {"--DRY-RUN", &RunOptions::dryRun},
    {"--DRYRUN", &RunOptions::dryRun},    {"-N", &RunOptions::dryRun},
    {"/PRESERVE", &RunOptions::preserve}, {"--PRESERVE", &RunOptions::preserve},
    {"--NO-TEXTURE-FILES", &RunOptions::noTextureFiles},
    {"--CHECK", &RunOptions::check},
    {"-H", &RunOptions::help},            {"--HELP", &RunOptions::help},
    {"/?", &RunOptions::help},            {"--VERSION", &RunOptions::version},
};

// What an option is called once its marks are taken away, and how to write it in the
// "/WORD" and the "--word" style.
struct OptionWord {
    std::string_view core;
    std::string_view slashForm;
    std::string_view dashForm;
};

constexpr OptionWord kWords[] = {
    {"TIDY", "/TIDY", "--tidy"},          {"REPLACE", "/REPLACE", "--replace"},
    {"REPORT", "/REPORT", "--report"},    {"DRYRUN", "/DRYRUN", "--dry-run"},
    {"PRESERVE", "/PRESERVE", "--preserve"}, {"HELP", "/?", "--help"},
    {"VERSION", "--version", "--version"}, {"NOTEXTUREFILES", "--no-texture-files", "--no-texture-files"},
    {"CHECK", "--check", "--check"},
};

// The option that chooses the number of workers, as "--JOBS=N" in upper case, and what is
// said when it holds no number or one beyond the most.
constexpr std::string_view kJobsOption = "--JOBS=";
constexpr std::string_view kJobsWord = "--JOBS";
// Made when needed: texts in static storage would be allocated before the program can say
// that memory ran out.
std::string JobsRange() { return "a whole number of maps to process at once, from 1 to " + std::to_string(kMaxJobs); }
std::string JobsWithoutNumber() { return "--jobs takes its number after \"=\", as in --jobs=4: " + JobsRange(); }
std::string JobsNotANumber() { return "not a number of workers: --jobs=N takes " + JobsRange(); }
std::string JobsCapped() {
    return "at most " + std::to_string(kMaxJobs) + " maps are processed at once, so " + std::to_string(kMaxJobs) + " are";
}

bool IsCount(std::string_view text) {
    std::uint32_t count = 0;
    return !text.empty() && ReadCount(text, count);
}
// The option that names a game folder, as "--TEXTURES=FOLDER" in upper case. It is taken before
// the extension, since a folder's name may hold a dot.
constexpr std::string_view kTexturesOption = "--TEXTURES=";

// The part after the last "."; the whole text when it holds none.
std::string_view Extension(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// Short words are only taken for one another on a single slip, longer ones on two.
std::size_t AllowedSlips(std::string_view word) { return word.size() >= 6 ? 2 : 1; }

// An option with its marks, blanks, dashes or underscores misplaced ("-tidy", "/DRY-RUN",
// "--tidyy", "tidy"): the known option nearest to what is left, written in the "/WORD" style
// when the argument starts with "/", in the "--word" style otherwise.
std::string MeantOption(std::string_view working) {
    std::string core;
    for (const char c : working)
        if (c != '/' && c != '-' && c != '_' && c != ' ') core += c;
    if (core.empty()) return {};
    const bool slashStyle = working.starts_with('/');
    const OptionWord* nearest = nullptr;
    std::size_t nearestSlips = 0;
    for (const OptionWord& word : kWords) {
        const std::size_t allowed = AllowedSlips(word.core);
        const std::size_t slips = EditDistance(core, word.core, allowed);
        if (slips <= allowed && (!nearest || slips < nearestSlips)) {
            nearest = &word;
            nearestSlips = slips;
        }
    }
    if (!nearest) return {};
    return std::string(slashStyle ? nearest->slashForm : nearest->dashForm);
}

// A file name whose extension is one slip, or a swap of letters, away from "map" or "txt"
// ("q2.tx", "a.mpa"): the name with the extension that was probably meant.
std::string MeantFileName(std::string_view argument, std::string_view working) {
    const std::size_t dot = working.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = working.substr(dot + 1);
    for (const std::string_view known : {std::string_view("MAP"), std::string_view("TXT")}) {
        std::string sortedExtension(extension);
        std::string sortedKnown(known);
        std::sort(sortedExtension.begin(), sortedExtension.end());
        std::sort(sortedKnown.begin(), sortedKnown.end());
        if (EditDistance(extension, known, 1) <= 1 || sortedExtension == sortedKnown) {
            const std::string_view name = Trim(argument);
            std::string meant(name.substr(0, name.rfind('.') + 1));
            meant += known == "MAP" ? "map" : "txt";
            return meant;
        }
    }
    return {};
}

// An option that takes a value, a slip away before its "=" ("--textrues=../baseq2",
// "--job=4"): the option meant, with the value as given.
std::string MeantValueOption(std::string_view argument, std::string_view working) {
    const std::size_t equals = working.find('=');
    if (!working.starts_with("--") || equals == std::string_view::npos) return {};
    const std::string_view head = working.substr(2, equals - 2);
    for (const std::string_view option : {std::string_view("TEXTURES"), std::string_view("JOBS")}) {
        if (head == option || EditDistance(head, option, AllowedSlips(option)) > AllowedSlips(option)) continue;
        std::string meant = "--";
        for (const char c : option) meant += static_cast<char>(c - 'A' + 'a');
        const std::string_view given = Trim(argument);
        return meant + std::string(given.substr(given.find('=')));
    }
    return {};
}

std::string MeantSpelling(std::string_view argument, std::string_view working) {
    if (std::string valueOption = MeantValueOption(argument, working); !valueOption.empty()) return valueOption;
    if (working.find('.') == std::string_view::npos || working.starts_with('/') || working.starts_with('-')) {
        std::string option = MeantOption(working);
        if (!option.empty()) return option;
    }
    return MeantFileName(argument, working);
}

}  // namespace

std::uint32_t JobsFromText(std::string_view number, bool* capped) {
    std::uint32_t jobs = 0;
    if (!ReadCount(number, jobs)) return 0;
    if (capped) *capped = jobs > kMaxJobs;
    return std::min(jobs, kMaxJobs);
}

void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options,
                    std::vector<IgnoredArgument>* ignored) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string upper = argument;
        AsciiUpper(upper);
        const std::string_view working = Trim(upper);
        if (working.empty()) {
            if (ignored)
                for (std::size_t later = i + 1; later < arguments.size(); ++later)
                    ignored->push_back({arguments[later], {}, true});
            return;
        }
        if (working.starts_with(kTexturesOption)) {
            const std::string_view folder =
                Trim(std::string_view(argument).substr(argument.find('=') + 1));
            if (!folder.empty()) {
                options.textureFolders.emplace_back(folder);
            } else if (ignored) {
                ignored->push_back({argument, {}, false});
            }
            continue;
        }
        const std::string_view extension = Extension(working);
        if (extension == "TXT") {
            materialList.push_back(argument);
            continue;
        }
        if (extension == "MAP") {
            mapList.push_back(argument);
            continue;
        }
        if (working.starts_with(kJobsOption) || working == kJobsWord) {
            bool capped = false;
            const std::uint32_t jobs = working == kJobsWord ? 0 : JobsFromText(working.substr(kJobsOption.size()), &capped);
            if (jobs != 0) options.jobs = jobs;
            if (ignored && jobs == 0)
                ignored->push_back({argument, {}, false, working == kJobsWord ? JobsWithoutNumber() : JobsNotANumber()});
            if (ignored && capped) ignored->push_back({argument, {}, false, JobsCapped(), true});
            continue;
        }
        // "--jobs 4": the number as an argument of its own.
        if (ignored && i > 0 && Trim(arguments[i - 1]) == "--jobs" && IsCount(working)) {
            ignored->push_back({argument, {}, false, "the number of workers goes after \"=\" in the same argument, "
                                                     "as in --jobs=" + std::string(working)});
            continue;
        }
        bool known = false;
        for (const OptionSpelling& spelling : kSpellings) {
            if (working == spelling.upper) {
                options.*spelling.flag = true;
                known = true;
                break;
            }
        }
        if (!known && ignored) ignored->push_back({argument, MeantSpelling(argument, working), false});
    }
}

void PrintIgnoredArguments(std::ostream& errors, const std::vector<IgnoredArgument>& ignored) {
    for (const IgnoredArgument& argument : ignored) {
        if (argument.used) {
            errors << "pelmory: \"" + argument.argument + "\": " + argument.why << '\n';
            continue;
        }
        std::string line = "pelmory: ignoring \"" + argument.argument + "\": ";
        if (!argument.why.empty()) {
            line += argument.why;
        } else if (argument.afterEnd) {
            line += "an empty or blank argument before it ends the argument list";
        } else {
            line += "not a map (.map), a material file (.txt) or an option";
            if (!argument.meant.empty()) line += "; did you mean " + argument.meant + "?";
        }
        line += " (see pelmory --help)";
        errors << line << '\n';
    }
}

}  // namespace pelmory
