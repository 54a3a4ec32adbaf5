// The temporary file's name in static storage, and the signal handlers that remove the file
// when an interrupt ends the run, on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/temporary_file.h"

namespace pelmory {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

char temporaryName[kMaxTemporaryPath + 1];
volatile std::sig_atomic_t temporaryExists = 0;

sigset_t Interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) sigaddset(&set, signal);
    return set;
}

// Holds the interrupts back for its life; one that comes meanwhile is delivered at its end.
class InterruptsHeld {
public:
    InterruptsHeld() {
        const sigset_t interrupts = Interrupts();
        sigprocmask(SIG_BLOCK, &interrupts, &saved_);
    }
    ~InterruptsHeld() {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &saved_, nullptr);
        errno = error;
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

// Only async-signal-safe calls: remove the file, then end as the signal's default action ends
// the process, so that whoever started the tool sees the signal.
extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (temporaryExists) unlink(temporaryName);
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

}  // namespace

void RemoveTemporaryFileOnInterrupt() {
    struct sigaction handler {};
    handler.sa_handler = RemoveTemporaryAndEnd;
    handler.sa_mask = Interrupts();
    for (const int signal : kInterrupts) {
        struct sigaction before {};
        // A signal ignored from the start (as "nohup" leaves SIGHUP) stays ignored.
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &handler, nullptr);
    }
}

std::intptr_t CreateTemporary(std::string_view nameTemplate, const std::function<std::intptr_t(char*)>& makeTemporary) {
    if (nameTemplate.size() > kMaxTemporaryPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const InterruptsHeld held;
    std::memcpy(temporaryName, nameTemplate.data(), nameTemplate.size());
    temporaryName[nameTemplate.size()] = '\0';
    const std::intptr_t descriptor = makeTemporary(temporaryName);
    temporaryExists = descriptor >= 0;
    return descriptor;
}

int RenameTemporary(const char* target, const std::function<int(const char*, const char*)>& renameFile) {
    const InterruptsHeld held;
    const int renamed = renameFile(temporaryName, target);
    if (renamed == 0) temporaryExists = 0;
    return renamed;
}

void RemoveTemporary(const std::function<int(const char*)>& removeFile) {
    const InterruptsHeld held;
    removeFile(temporaryName);
    temporaryExists = 0;
}

std::size_t MaxNameInFolder(const std::string& directory) {
    const long folderLimit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return folderLimit > 0 ? static_cast<std::size_t>(folderLimit) : NAME_MAX;
}

}  // namespace pelmory
