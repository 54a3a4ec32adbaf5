// The thread that waits for the interrupts, on POSIX systems.
//
// The interrupts are held back in every thread of the process from the start (the threads
// started later inherit that), and one thread of its own takes them with sigwait: what an
// interrupt does then runs as ordinary code, and no worker is ever stopped in the middle of a
// step. The process ends as the signal's default action ends it, so that whoever started the
// tool sees the signal.
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/interrupt_end.h"
#include "platform/temporary_file.h"

namespace pelmory {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// The waiting thread's stack: it removes files and prints lines already made.
constexpr std::size_t kWaiterStack = 256 * 1024;

sigset_t awaited;

void* AwaitInterrupt(void*) {
    int signal = 0;
    while (sigwait(&awaited, &signal) != 0) {
    }
    EndTheRunForInterrupt();
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    return nullptr;
}

}  // namespace

bool RemoveTemporaryFileOnInterrupt() {
    sigemptyset(&awaited);
    bool any = false;
    for (const int signal : kInterrupts) {
        struct sigaction before {};
        // A signal ignored from the start (as "nohup" leaves SIGHUP) stays ignored.
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        sigaddset(&awaited, signal);
        any = true;
    }
    if (!any) return true;
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &awaited, &before);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return false;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const std::size_t least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, kWaiterStack < least ? least : kWaiterStack);
    pthread_t waiter;
    const int started = pthread_create(&waiter, &attributes, AwaitInterrupt, nullptr);
    pthread_attr_destroy(&attributes);
    // Without the thread an interrupt ends the process at once, as it would without the tool's
    // care; the caller ends the run before any file is written.
    if (started != 0) pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started == 0;
}

void SetLastSystemError(SystemError error) { errno = error; }

SystemError InterruptedError() { return EINTR; }

SystemError NameTooLongError() { return ENAMETOOLONG; }

std::size_t TemporaryNameRoom(const std::string& directory) {
    const long folderLimit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    const std::size_t limit = folderLimit > 0 ? static_cast<std::size_t>(folderLimit) : NAME_MAX;
    return limit < kMaxTemporaryName ? limit : kMaxTemporaryName;
}

}  // namespace pelmory
