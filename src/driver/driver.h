// The run driver: turns the command line into the map list, the material list and the options,
// loads every material file into one set, and takes each map through reading, the optional tidy
// pass, material application and writing, reusing one store for all maps.
//
// Run is the whole program apart from turning argv into strings: it prints to the console it is
// given and returns the exit status, which is 0 on every path, out of memory included.
#pragma once

#include <functional>
#include <ostream>
#include <string>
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
    bool operator==(const RunOptions&) const = default;
};

// Sorts the arguments (program name excluded) into the two lists and the options. Names are
// appended exactly as given; an empty argument, or one of spaces only, ends the list. Options
// are recognised in any letter case, after the extension test, so "/TIDY.MAP" is a map.
void ParseArguments(const std::vector<std::string>& arguments, std::vector<std::string>& mapList,
                    std::vector<std::string>& materialList, RunOptions& options);

// The usage text shown for "--help", one console line per entry.
void PrintUsage(std::ostream& console);

// The lines "/REPORT" adds: a material file's problems after "Loading material files...", and
// after a map's statistics what the material step did and what reading changed or lost.
void PrintMaterialReport(std::ostream& console, const std::string& fileName,
                         const std::vector<MaterialNote>& notes);
void PrintMapReport(std::ostream& console, std::uint32_t faces, const MaterialStats& stats,
                    const ReadNotes& notes);
void PrintDryRun(std::ostream& console, const std::string& target);
// After a map whose reading stopped with an error: the file line where it stopped, and a brace
// with text after it on its line, the usual cause.
void PrintReadStopReport(std::ostream& console, const ReadNotes& notes);
void PrintTextureAxesReport(std::ostream& console, std::uint32_t faces);
void PrintPreservedReport(std::ostream& console, const PreservedEdits& edits);

// The line after a map's statistics for a write that did not end with the new map in place and
// flushed as asked: "Cannot write" when the target was left as it was, and a line that says the
// map was written when only the flush of its folder failed. Nothing for Written and OutOfMemory.
void PrintWriteFailure(std::ostream& console, const std::string& target, const WriteResult& written);

// Whatever runs out of memory, at any step, ends the run with the line "Out of memory".
int Run(const std::vector<std::string>& arguments, std::ostream& console);

// Run for the arguments that arguments() gives, called where running out of memory ends the run
// as it ends every run.
int RunProgram(const std::function<std::vector<std::string>()>& arguments, std::ostream& console);

}  // namespace pelmory
