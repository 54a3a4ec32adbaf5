// The process on Windows.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <new>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "platform/temporary_file.h"
#include "platform/wide_text.h"

namespace pelmory {

bool SetUpProcess() {
    // In text mode the C runtime would write every LF as CR LF, and the tool's CR LF as CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return RemoveTemporaryFileOnInterrupt();
}

// Windows reserves a thread's stack without committing it, and knows no address-space limit.
struct WorkerThread::State {
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> body, std::size_t) {
    try {
        auto state = std::make_unique<State>();
        state->thread = std::thread(std::move(body));
        state_ = std::move(state);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

WorkerThread::~WorkerThread() {
    if (state_) state_->thread.join();
}

std::vector<std::string> CommandLineArguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
    return arguments;
}

void ReturnFreedMemoryToTheSystem() {}

}  // namespace pelmory
