// The command line: sorting the arguments into maps, material files and options by the table of
// options, and naming every argument that is not used as written.
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "driver/arguments.h"
#include "driver/options.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

// Made when needed: texts in static storage would be allocated before the program can say
// that memory ran out.
std::string JobsCapped() {
    return "at most " + std::to_string(kMaxJobs) + " maps are processed at once, so " + std::to_string(kMaxJobs) + " are";
}

// "SPELLING=VALUE": the value taken, or the line that says what it must be.
void TakeOrRefuse(const std::string& argument, ValueOption found, RunOptions& options,
                  std::vector<IgnoredArgument>* ignored) {
    // The value is cut from the argument as given, not from the working text the spelling was
    // matched in, so it stays as the user typed it. For "--jobs=4" the spelling has 6 characters,
    // and the cut at 7 also drops the "=".
    const std::string_view value = Trim(argument).substr(found.spelling.size() + 1);
    bool capped = false;
    // A capped value still counts as taken: the option is set, and the entry only reports that the
    // number was lowered.
    if (TakeValue(*found.option, value, options, capped)) {
        if (ignored && capped) ignored->push_back({argument, {}, ArgumentFate::Capped, JobsCapped()});
        return;
    }
    if (!ignored) return;
    const std::string form = std::string(found.spelling) + "=";
    std::string meant;
    // Only an option that sets a DiagnosticsFormat gets a guess at its value; for the others, or
    // when no format name is near, meant stays empty and the message has no "did you mean".
    if (std::holds_alternative<DiagnosticsFormat RunOptions::*>(found.option->target))
        if (const std::string_view format = MeantFormat(value); !format.empty()) meant = form + std::string(format);
    ignored->push_back({argument, meant, ArgumentFate::NotUnderstood,
                        form + std::string(found.option->valueName) + " takes " + std::string(found.option->valueMeaning)});
}

// An argument that is no map, material file or option: not understood when it looks like an
// option, else ignored. Returns true when the hint took the argument after it as its value.
bool NoteUnknown(const std::vector<std::string>& arguments, std::size_t i, std::string_view working,
                 std::vector<IgnoredArgument>& ignored) {
    const std::string& argument = arguments[i];
    bool usedNext = false;
    const std::string meant = MeantSpelling(arguments, i, usedNext);
    if (const ValueOption bare = ValueOptionWithoutValue(working); bare.option) {
        const std::string spelling(bare.spelling);
        // The guess is passed on only when it holds a real value, as "--jobs=4" for "--jobs"
        // followed by "4". Without one it would end in the value's placeholder name, which the
        // explanation already shows.
        ignored.push_back({argument, usedNext ? meant : std::string(), ArgumentFate::NotUnderstood,
                           spelling + " takes its value after \"=\" in the same argument, as in " + spelling + "=" +
                               std::string(bare.option->valueName)});
    } else {
        // No explanation is given here, and ArgumentFindings relies on that: an empty one makes it
        // print "unknown option".
        ignored.push_back({argument, meant, LooksLikeOption(working) ? ArgumentFate::NotUnderstood : ArgumentFate::Ignored});
    }
    return usedNext;
}

}  // namespace

// Returns 0 for text that ReadCount rejects, and then leaves *capped untouched, so a caller must
// set it beforehand. A larger number than kMaxJobs comes back as kMaxJobs with *capped true.
std::uint32_t JobsFromText(std::string_view number, bool* capped) {
    std::uint32_t jobs = 0;
    if (!ReadCount(number, jobs)) return 0;
    if (capped) *capped = jobs > kMaxJobs;
    return std::min(jobs, kMaxJobs);
}

// Appends to both lists without clearing them. With a null ignored, unusable arguments are dropped
// silently and no hint is sought, so the argument after one is still sorted on its own.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options,
                    std::vector<IgnoredArgument>* ignored) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string working = WorkingText(argument);
        // With "a.map", "", "b.map" only "a.map" is listed; "b.map" is recorded as AfterEnd, and
        // the blank argument itself is not recorded.
        if (working.empty()) {
            if (ignored)
                for (std::size_t later = i + 1; later < arguments.size(); ++later)
                    ignored->push_back({arguments[later], {}, ArgumentFate::AfterEnd});
            return;
        }
        // Such an option must be tried before the extension, since its value may itself end like a
        // file name and would otherwise land in one of the lists.
        const ValueOption withValue = ValueOptionIn(working);
        if (withValue.option && TakenBeforeExtension(*withValue.option)) {
            TakeOrRefuse(argument, withValue, options, ignored);
            continue;
        }
        const std::string_view extension = Extension(working);
        if (extension == "TXT") {
            materialList.push_back(argument);
        } else if (extension == "MAP") {
            mapList.push_back(argument);
        } else if (const OptionSpec* flag = FlagSpelled(working)) {
            // std::get throws if the target is not a bool member, so FlagSpelled may return only
            // options that are plain switches.
            options.*std::get<bool RunOptions::*>(flag->target) = true;
        } else if (withValue.option) {
            // Reached only when the extension is neither TXT nor MAP: an argument such as
            // "--jobs=4.txt" has already been listed as a material file.
            TakeOrRefuse(argument, withValue, options, ignored);
        } else if (ignored && NoteUnknown(arguments, i, working, *ignored)) {
            // The argument after it is the value that the hint already names.
            ++i;
        }
    }
}

// One argument that was not understood is enough; capped, ignored and after-the-end entries let
// the run go on, as does an empty list.
bool StopsTheRun(const std::vector<IgnoredArgument>& ignored) {
    return std::ranges::any_of(ignored,
                               [](const IgnoredArgument& argument) { return argument.fate == ArgumentFate::NotUnderstood; });
}

Findings ArgumentFindings(const std::vector<IgnoredArgument>& ignored) {
    const bool stops = StopsTheRun(ignored);
    Findings findings;
    for (const IgnoredArgument& argument : ignored) {
        const std::string quoted = "\"" + argument.argument + "\"";
        // These defaults serve the Ignored and AfterEnd cases; NotUnderstood replaces both
        // severity and rule below.
        Finding finding{"", 0, Severity::Warning, rule::kArgumentIgnored, "", {{"argument", argument.argument}}};
        switch (argument.fate) {
            case ArgumentFate::Capped:
                // When the run stops, no maps are processed, so a note on how many run at once
                // would be pointless.
                if (!stops) findings.push_back({"", 0, Severity::Warning, rule::kArgumentCapped, quoted + ": " + argument.why,
                                                {{"argument", argument.argument}}});
                // Goes on to the next argument, past the shared ending below, so this finding gets
                // no pointer to the help.
                continue;
            case ArgumentFate::NotUnderstood:
                finding.severity = Severity::Error;
                finding.rule = rule::kArgumentNotUnderstood;
                // An entry for "--tidyy" with the guess "--tidy" and no explanation becomes:
                // unknown option "--tidyy" (did you mean --tidy?); nothing was read or written
                // (see pelmory --help).
                finding.message = argument.why.empty() ? "unknown option " + quoted : quoted + ": " + argument.why;
                if (!argument.meant.empty()) finding.message += " (did you mean " + argument.meant + "?)";
                finding.message += "; nothing was read or written";
                break;
            case ArgumentFate::AfterEnd:
                finding.message = "ignoring " + quoted + ": an empty or blank argument before it ends the argument list";
                break;
            case ArgumentFate::Ignored:
                finding.message = "ignoring " + quoted + ": not a map (.map), a material file (.txt) or an option";
                if (!argument.meant.empty()) finding.message += "; did you mean " + argument.meant + "?";
                break;
        }
        // The guess is also kept as a fact of its own, so that it can be had without parsing the
        // message.
        if (!argument.meant.empty()) finding.facts.push_back({"meant", argument.meant});
        finding.message += " (see pelmory --help)";
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace pelmory
