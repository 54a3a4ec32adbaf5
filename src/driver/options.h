// Inside the driver: what the table of options says about one argument, shared by the sorting
// of the command line and by the hints for the arguments that it does not know.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/arguments.h"

namespace pelmory {

// Upper-cased and trimmed, as every test of an argument reads it.
std::string WorkingText(std::string_view argument);

// The part after the last "."; the whole text when it holds none.
std::string_view Extension(std::string_view working);

// Begins with "-" and holds more, or with "/" followed by a name without "/", "\" or ".".
bool LooksLikeOption(std::string_view working);

bool TakesValue(const OptionSpec& option);

// A game folder's name may hold a dot, so its option is taken before the extension decides.
bool TakenBeforeExtension(const OptionSpec& option);

// The flag spelt exactly as working, or null.
const OptionSpec* FlagSpelled(std::string_view working);

// An option with a value, and the spelling it was given in.
struct ValueOption {
    const OptionSpec* option = nullptr;
    std::string_view spelling;
};

// The option of "SPELLING=VALUE", or none.
ValueOption ValueOptionIn(std::string_view working);

// An option with a value spelt exactly, without its "=" and value ("--jobs"), or none.
ValueOption ValueOptionWithoutValue(std::string_view working);

// Gives the option its value; false when it cannot take it. capped is
// set when the value is a number of workers beyond the most.
bool TakeValue(const OptionSpec& option, std::string_view value, RunOptions& options, bool& capped);

// Whether the option could take the value.
bool ValueFits(const OptionSpec& option, std::string_view value);

// The argument would be ignored: neither a material file, nor a map, nor an option, nor like one.
bool WouldBeIgnored(std::string_view working);

// The names of the formats of standard error's findings, in any letter case.
struct FormatName {
    std::string_view name;
    DiagnosticsFormat format;
};
std::span<const FormatName> FormatNames();

// The spelling probably meant by the argument i that is not used, or empty; never the argument
// itself. usedNext is set when the hint takes the argument after it as the value of an option
// ("--jobs 4" means "--jobs=4").
std::string MeantSpelling(const std::vector<std::string>& arguments, std::size_t i, bool& usedNext);

// The format name probably meant by a value that names none ("jsno"), or empty.
std::string_view MeantFormat(std::string_view value);

}  // namespace pelmory
