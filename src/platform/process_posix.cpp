// The process on POSIX systems.
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <new>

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

struct WorkerThread::State {
    std::function<void()> body;
    pthread_t thread;
};

namespace {

extern "C" void* RunBody(void* state) {
    static_cast<std::function<void()>*>(state)->operator()();
    return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body, std::size_t stackBytes) {
    std::unique_ptr<State> state(new (std::nothrow) State{std::move(body), {}});
    pthread_attr_t attributes;
    if (!state || pthread_attr_init(&attributes) != 0) return;
    const std::size_t least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, stackBytes < least ? least : stackBytes);
    const int started = pthread_create(&state->thread, &attributes, RunBody, &state->body);
    pthread_attr_destroy(&attributes);
    if (started == 0) state_ = std::move(state);
}

WorkerThread::~WorkerThread() {
    if (state_) pthread_join(state_->thread, nullptr);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void ReturnFreedMemoryToTheSystem() {
#if defined(__GLIBC__)
    // Large blocks are mapped from the system from this size on, and given back when freed. The
    // C library would raise the size on its own after the first large block is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Under an address-space limit every thread takes its memory from the one heap: the C
    // library would reserve 64 MiB of addresses for the heap of each further thread, and where
    // that does not fit, map a page of its own for every small block that thread allocates.
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace pelmory
