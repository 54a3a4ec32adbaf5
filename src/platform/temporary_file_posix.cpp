// The temporary files' names in static storage, one slot for each thread that writes maps, and
// the signal handlers that remove the files when an interrupt ends the run, on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/temporary_file.h"

namespace pelmory {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// A handler may run on any thread while another one is between the steps of its own file:
// busy marks those steps, and a handler waits them out (a moment: one system call) before it
// looks at the slot. The thread itself holds the interrupts back meanwhile, so a handler never
// waits for the thread it runs on.
struct TemporarySlot {
    int folder = -1;
    char name[kMaxTemporaryName + 1];
    std::atomic<int> busy{0};
    std::atomic<int> exists{0};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");

TemporarySlot slots[kTemporarySlots];
// Set by the first handler before it looks at any slot: from then on no temporary file is made.
std::atomic<int> ending{0};
thread_local std::size_t slotOfThread = 0;

// Marks the calling thread's slot busy for its life.
class SlotBusy {
public:
    SlotBusy() : slot_(slots[slotOfThread]) { slot_.busy = 1; }
    ~SlotBusy() { slot_.busy = 0; }
    SlotBusy(const SlotBusy&) = delete;
    SlotBusy& operator=(const SlotBusy&) = delete;
    TemporarySlot& Slot() const { return slot_; }

private:
    TemporarySlot& slot_;
};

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
        pthread_sigmask(SIG_BLOCK, &interrupts, &saved_);
    }
    ~InterruptsHeld() {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        errno = error;
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

// Only async-signal-safe calls: remove the files (by their names in their folders, which stay
// open while the files exist, so that the length of the folders' paths does not matter), then
// end as the signal's default action ends the process, so that whoever started the tool sees
// the signal.
extern "C" void RemoveTemporaryAndEnd(int signal) {
    ending = 1;
    for (TemporarySlot& slot : slots) {
        while (slot.busy) {
        }
        if (slot.exists) unlinkat(slot.folder, slot.name, 0);
    }
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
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

bool InterruptIsEndingTheRun() { return ending != 0; }

void UseTemporarySlot(std::size_t slot) { slotOfThread = slot < kTemporarySlots ? slot : 0; }

std::intptr_t CreateTemporary(std::intptr_t folder, std::string_view nameTemplate,
                              const std::function<std::intptr_t(std::intptr_t, char*)>& makeTemporary) {
    if (nameTemplate.size() > kMaxTemporaryName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const InterruptsHeld held;
    const SlotBusy busy;
    TemporarySlot& slot = busy.Slot();
    if (ending) {
        errno = EINTR;
        return -1;
    }
    slot.folder = static_cast<int>(folder);
    std::memcpy(slot.name, nameTemplate.data(), nameTemplate.size());
    slot.name[nameTemplate.size()] = '\0';
    const std::intptr_t descriptor = makeTemporary(folder, slot.name);
    slot.exists = descriptor >= 0;
    return descriptor;
}

int RenameTemporary(const char* targetName,
                    const std::function<int(std::intptr_t, const char*, const char*)>& renameFile) {
    const InterruptsHeld held;
    const SlotBusy busy;
    TemporarySlot& slot = busy.Slot();
    const int renamed = renameFile(slot.folder, slot.name, targetName);
    if (renamed == 0) slot.exists = 0;
    return renamed;
}

void RemoveTemporary(const std::function<int(std::intptr_t, const char*)>& removeFile) {
    const InterruptsHeld held;
    const SlotBusy busy;
    TemporarySlot& slot = busy.Slot();
    removeFile(slot.folder, slot.name);
    slot.exists = 0;
}

std::size_t TemporaryNameRoom(const std::string& directory) {
    const long folderLimit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    const std::size_t limit = folderLimit > 0 ? static_cast<std::size_t>(folderLimit) : NAME_MAX;
    return limit < kMaxTemporaryName ? limit : kMaxTemporaryName;
}

}  // namespace pelmory
