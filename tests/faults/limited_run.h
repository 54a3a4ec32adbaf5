// Runs the real pelmory executable as a child process in a folder of its own, under an address
// space limit or ended by a signal part-way, for the tests of what every run must leave behind
// however it ends: a map as it was or wholly replaced, no temporary file, console lines that are
// the start of the usual ones.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "file_tree.h"
#include "support/scratch_folder.h"

namespace pelmory::faults {

struct LimitedRun {
    std::vector<std::string> arguments;
    std::string directory;            // the working directory, which must exist
    std::uint64_t addressSpace = 0;   // when not 0, the limit of RLIMIT_AS in bytes
    int signal = 0;                   // when not 0, sent to the tool after the delay
    std::chrono::microseconds delay{0};
    unsigned secondsAtMost = 60;  // then the tool is ended by SIGALRM, as one that hangs
    bool consoleGone = false;     // standard output is a pipe whose reader has gone
};

struct LimitedOutcome {
    bool started = false;   // false when fork or exec failed; see why
    std::string why;
    int exitStatus = -1;    // when it ended by itself
    int signal = 0;         // the signal that ended it, or 0
    std::string out;
    std::string err;
};

LimitedOutcome RunLimited(const LimitedRun& run);

// True when the dynamic loader could not map the program and its libraries into the address
// space given: the tool's own code never ran.
bool LoaderFailed(const LimitedOutcome& outcome);

// A fresh folder under the system's temporary directory, removed with everything in it.
// The tests' scratch folder, laid out afresh for each run.
class ScratchFolder {
public:
    const std::string& Path() const { return folder_.path(); }
    // Removes everything in the folder and writes these files (paths relative to it, their
    // folders made as needed).
    void Lay(const std::vector<TreeEntry>& files) const;

private:
    testing::ScratchFolder folder_{"pelmory-limits"};
};

}  // namespace pelmory::faults
