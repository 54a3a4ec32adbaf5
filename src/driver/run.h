// The whole run: turns the command line into the map list, the material list and the options,
// loads every material file into one set, and takes each map through reading, the optional tidy
// pass, material application and writing. A run of several maps processes them on worker
// threads, each reusing stores of its own, and prints their lines in command-line order: the
// console and the files end exactly as with one map at a time.
//
// Run is the whole program apart from turning argv into strings: it prints to the console it is
// given and returns the exit status, which is 0 on every path, out of memory included.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pelmory {

// The whole run. Console lines go to console; warnings about the command line go to errors.
// Whatever runs out of memory, at any step, ends the run with the line "Out of memory".
int Run(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors);

// Run for the arguments that arguments() gives, called where running out of memory ends the run
// as it ends every run.
int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console,
               std::ostream& errors);

}  // namespace pelmory
