// The process on POSIX systems.
#include <csignal>

#include "platform/process.h"

namespace pelmory {

void SetUpProcess() {
    // Over a file-size limit the kernel would end the process in the middle of writing a map;
    // ignored, the write fails with EFBIG instead, the temporary file is removed and the run
    // goes on with the next map.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace pelmory
