// Runs the tool as a child process in a working directory of its own and collects the bytes it
// wrote to standard output and standard error. Standard input is /dev/null, so a tool that
// waits for input ends instead of hanging; a run that outlives its time limit is killed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cases {

struct ProcessResult {
    bool ran = false;        // false when the process could not be started; see failure
    bool timedOut = false;   // killed after the time limit
    int exitStatus = -1;     // the exit status when it ended normally
    int signal = 0;          // the signal that ended it, or 0
    std::string out;         // standard output, byte for byte
    std::string err;         // standard error, byte for byte
    std::string failure;     // why it could not be started
};

ProcessResult RunProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds);

}  // namespace cases
