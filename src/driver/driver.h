// The run driver: turns the command line into the map list, the material list and the options,
// loads every material file into one set, and takes each map through reading, the optional tidy
// pass, material application and writing, reusing one store for all maps.
//
// Run is the whole program apart from turning argv into strings: it prints to the console it is
// given and returns the exit status, which is 0 on every path.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pelmory {

inline constexpr const char* kBanner = "Pelmory 1.0 - map material flag tool";

struct RunOptions {
    bool tidy = false;     // "/TIDY"
    bool replace = false;  // "/REPLACE"
};

// Sorts the arguments (program name excluded) into the two lists and the options. Names are
// appended exactly as given; an empty argument, or one of spaces only, ends the list.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options);

int Run(const std::vector<std::string>& arguments, std::ostream& console);

}  // namespace pelmory
