#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "driver/run.h"
#include "platform/process.h"

namespace {

// The console buffer lives in static storage, and std::cout stays on C's stdout: printing then
// never allocates, not even "Out of memory". (Unsynchronising the C++ streams from stdio would
// allocate six stream buffers first, and fail before the run had begun.)
char consoleBuffer[1 << 16];

// The C++ run-time allocates its reserve for throwing exceptions before main. Where not even this
// much memory is left at the start, that reserve is missing too, and the first failed allocation
// could not be reported at all; the run ends as every run out of memory does instead, and so it
// does when there is no memory for the thread that takes the interrupts.
constexpr std::size_t kRoomToStart = 1 << 16;

}  // namespace

#ifdef _WIN32
// The wide entry point, so that arguments arrive as typed whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    std::setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);
    const bool ready = pelmory::SetUpProcess();
    void* room = std::malloc(kRoomToStart);
    const bool roomy = room != nullptr;
    std::free(room);
    if (!ready || !roomy) {
        std::fputs("Out of memory\r\n", stdout);
        return 0;
    }
    return pelmory::RunProgram([&] { return pelmory::CommandLineArguments(argc, argv); }, std::cout, std::cerr);
}
