// The process on POSIX systems.
#include <csignal>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/process.h"
#include "platform/temporary_file.h"

namespace pelmory {

bool SetUpProcess() {
    // Over a file-size limit the kernel would end the process in the middle of writing a map;
    // ignored, the write fails with EFBIG instead, the temporary file is removed and the run
    // goes on with the next map.
    std::signal(SIGXFSZ, SIG_IGN);
    // The console is written map by map: a reader that has gone (a pager quit early) would end
    // the run at the next map. Ignored, the lines are lost and every map is still processed.
    std::signal(SIGPIPE, SIG_IGN);
    return RemoveTemporaryFileOnInterrupt();
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void ReturnFreedMemoryToTheSystem() {
#if defined(__GLIBC__)
    // Large blocks are mapped from the system from this size on, and given back when freed. The
    // C library would raise the size on its own after the first large block is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace pelmory
