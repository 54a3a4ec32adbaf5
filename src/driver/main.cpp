#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "driver/driver.h"
#include "map/map.h"

namespace {

// The console buffer lives in static storage, and std::cout stays on C's stdout: printing then
// never allocates, not even "Out of memory". (Unsynchronising the C++ streams from stdio would
// allocate six stream buffers first, and fail before the run had begun.)
char consoleBuffer[1 << 16];

// The C++ run-time allocates its reserve for throwing exceptions before main. Where not even this
// much memory is left at the start, that reserve is missing too, and the first failed allocation
// could not be reported at all; the run ends as every run out of memory does instead.
constexpr std::size_t kRoomToStart = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);
    // Over a file-size limit the kernel would end the process in the middle of writing a map;
    // ignored, the write fails with EFBIG instead, the temporary file is removed and the run
    // goes on with the next map.
    std::signal(SIGXFSZ, SIG_IGN);
    // The console is written map by map: a reader that has gone (a pager quit early) would end
    // the run at the next map. Ignored, the lines are lost and every map is still processed.
    std::signal(SIGPIPE, SIG_IGN);
    pelmory::RemoveTemporaryFileOnInterrupt();
    void* room = std::malloc(kRoomToStart);
    if (room == nullptr) {
        std::fputs("Out of memory\r\n", stdout);
        return 0;
    }
    std::free(room);
    return pelmory::RunProgram(argc, argv, std::cout, std::cerr);
}
