// What an argument that is not used probably meant: an option written with its marks, its
// value or its letters slightly off, or a file name with a slip in its extension.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "driver/arguments.h"
#include "driver/options.h"
#include "text/text.h"

namespace pelmory {

namespace {

// What is left of a text once its marks, dashes, underscores and blanks are taken away, in upper
// case: the name an option is known by, whichever way it is spelt.
std::string Core(std::string_view text) {
    std::string core;
    for (const char c : text)
        if (c != '/' && c != '-' && c != '_' && c != ' ') core += c;
    AsciiUpper(core);
    return core;
}

// Calls visit with every name an option may be meant by: its spellings' and its hint's.
template <typename Visit>
void ForEachName(const OptionSpec& option, Visit&& visit) {
    for (const std::string_view spelling : option.spellings)
        if (!spelling.empty()) visit(Core(spelling));
    if (!option.hintOnly.empty()) visit(Core(option.hintOnly));
}

// Names of fewer letters ("N", "Q", "?") are a slip away from nearly everything, and a name cut
// to fewer is the start of too many: both are only taken as they are.
constexpr std::size_t kShortestNearName = 3;

// An option probably meant, with the value seen for it, as given.
struct Meant {
    const OptionSpec* option = nullptr;
    std::optional<std::string_view> value;
};

// A value glued to the name of an option that takes one ("-j4", "--jobs4"). A game folder is
// never read so: any text would do as one.
Meant GluedValue(std::string_view given, std::string_view working, const std::string& core) {
    for (const OptionSpec& option : OptionTable()) {
        if (!TakesValue(option) || TakenBeforeExtension(option)) continue;
        Meant glued;
        ForEachName(option, [&](const std::string& name) {
            if (glued.option || core.size() <= name.size() || !core.starts_with(name)) return;
            const std::string_view rest = std::string_view(core).substr(name.size());
            if (working.ends_with(rest) && ValueFits(option, given.substr(given.size() - rest.size())))
                glued = {&option, given.substr(given.size() - rest.size())};
        });
        if (glued.option) return glued;
    }
    return {};
}

// The one option whose name begins with core ("--dry"), or none when no option or several do.
const OptionSpec* OptionBegun(const std::string& core) {
    const OptionSpec* begun = nullptr;
    for (const OptionSpec& option : OptionTable()) {
        bool begins = false;
        ForEachName(option, [&](const std::string& name) { begins = begins || name.starts_with(core); });
        if (begins && begun) return nullptr;
        if (begins) begun = &option;
    }
    return begun;
}

// The option whose name is the fewest slips away from core, within what the name allows; the
// first in the table on a tie.
const OptionSpec* NearestOption(const std::string& core) {
    const OptionSpec* nearest = nullptr;
    std::size_t nearestSlips = 0;
    for (const OptionSpec& option : OptionTable()) {
        ForEachName(option, [&](const std::string& name) {
            if (name.size() < kShortestNearName) return;
            const std::size_t allowed = AllowedSlips(name);
            const std::size_t slips = Slips(core, name, allowed);
            if (slips <= allowed && (!nearest || slips < nearestSlips)) {
                nearest = &option;
                nearestSlips = slips;
            }
        });
    }
    return nearest;
}

// The option that a text means: its marks, blanks, dashes or underscores misplaced ("-preserve",
// "/DRY-RUN", "--no_texture_files"); and where it is written like an option, a value glued to the
// name ("-j4") or the name cut short ("--dry"); else a slip in its name ("--tidyy", "--chek").
// A value after "=" is kept as given.
Meant MeantOption(std::string_view given, std::string_view working) {
    const std::size_t equals = working.find('=');
    const std::string core = Core(working.substr(0, equals));
    if (core.empty()) return {};
    const bool optionStyle = working.starts_with('-') || working.starts_with('/');
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = given.substr(equals + 1);
    for (const OptionSpec& option : OptionTable()) {
        bool same = false;
        ForEachName(option, [&](const std::string& name) { same = same || name == core; });
        if (same) return {&option, value};
    }
    if (optionStyle && equals == std::string_view::npos)
        if (const Meant glued = GluedValue(given, working, core); glued.option) return glued;
    if (optionStyle && core.size() >= kShortestNearName)
        if (const OptionSpec* begun = OptionBegun(core)) return {begun, value};
    if (const OptionSpec* nearest = NearestOption(core)) return {nearest, value};
    return {};
}

// A file name whose extension is one slip, or a swap of letters, away from "map" or "txt"
// ("q2.tx", "a.mpa"): the name with the extension that was probably meant.
std::string MeantFileName(std::string_view given, std::string_view working) {
    const std::size_t dot = working.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = working.substr(dot + 1);
    for (const std::string_view known : {std::string_view("MAP"), std::string_view("TXT")}) {
        std::string sortedExtension(extension);
        std::string sortedKnown(known);
        std::sort(sortedExtension.begin(), sortedExtension.end());
        std::sort(sortedKnown.begin(), sortedKnown.end());
        if (EditDistance(extension, known, 1) <= 1 || sortedExtension == sortedKnown) {
            std::string meant(given.substr(0, given.rfind('.') + 1));
            meant += known == "MAP" ? "map" : "txt";
            return meant;
        }
    }
    return {};
}

// "--jobs 4", "--textures ../baseq2": the argument after an option written without its value,
// when that argument would otherwise be ignored and fits as the value.
std::optional<std::string_view> ValueInNextArgument(const OptionSpec& option, const std::vector<std::string>& arguments,
                                                    std::size_t next) {
    if (next >= arguments.size()) return std::nullopt;
    const std::string_view given = Trim(arguments[next]);
    if (!WouldBeIgnored(WorkingText(given)) || !ValueFits(option, given)) return std::nullopt;
    return given;
}

// The option as it is written in the "/WORD" style or the "--word" style.
std::string_view Form(const OptionSpec& option, bool slashStyle) {
    for (const std::string_view spelling : option.spellings)
        if (slashStyle ? spelling.starts_with('/') : spelling.starts_with("--")) return spelling;
    return option.spellings[0];
}

}  // namespace

std::string MeantSpelling(const std::vector<std::string>& arguments, std::size_t i, bool& usedNext) {
    const std::string_view given = Trim(arguments[i]);
    const std::string working = WorkingText(given);
    usedNext = false;
    std::string meant;
    if (working.find('.') == std::string::npos || working.starts_with('-') || working.starts_with('/')) {
        Meant option = MeantOption(given, working);
        if (option.option) {
            meant = Form(*option.option, working.starts_with('/'));
            if (TakesValue(*option.option)) {
                // Only an argument that stops the run takes the one after it: in a run that goes
                // on, every argument ignored is named on its own.
                if (!option.value && LooksLikeOption(working)) {
                    option.value = ValueInNextArgument(*option.option, arguments, i + 1);
                    usedNext = option.value.has_value();
                }
                meant += "=";
                meant += option.value ? *option.value : option.option->valueName;
            }
        }
    }
    if (meant.empty()) meant = MeantFileName(given, working);
    if (SameLetters(working, meant)) {
        usedNext = false;
        return {};
    }
    return meant;
}

std::string_view MeantFormat(std::string_view value) {
    const std::string core = Core(value);
    for (const FormatName& format : FormatNames()) {
        const std::size_t allowed = AllowedSlips(format.name);
        if (Slips(core, Core(format.name), allowed) <= allowed) return format.name;
    }
    return {};
}

}  // namespace pelmory
