// The temporary files' names, one slot for each thread that writes maps, and the end of a run
// that an interrupt stops, on every system. The interrupt itself arrives on a thread of its own
// (a thread that waits for the signals on POSIX systems, the console handler's on Windows), so
// that everything here is ordinary code under one lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/interrupt_end.h"
#include "platform/temporary_file.h"

namespace pelmory {

namespace {

struct TemporarySlot {
    std::intptr_t folder = -1;
    char name[kMaxTemporaryName + 1];
    bool exists = false;
    bool renamed = false;  // a file renamed over its target, not handed over yet
};

// What the threads share: the slots and the ending under one lock, which a step of a thread's
// own file (one system call) holds, and the printer under another, which the end of the run
// keeps until the process has ended.
struct Temporaries {
    std::mutex lock;
    std::condition_variable handedOver;
    TemporarySlot slots[kTemporarySlots];
    bool ending = false;
    std::mutex printerLock;
    const std::function<void()>* printer = nullptr;
};

Temporaries temporaries;
std::atomic<bool> endingSeen{false};
thread_local std::size_t slotOfThread = 0;

bool AnyRenamed() {
    for (const TemporarySlot& slot : temporaries.slots)
        if (slot.renamed) return true;
    return false;
}

}  // namespace

void EndTheRunForInterrupt() {
    {
        std::unique_lock lock(temporaries.lock);
        temporaries.ending = true;
        endingSeen = true;
        for (TemporarySlot& slot : temporaries.slots) {
            if (slot.exists) SystemFileCalls().removeFile(slot.folder, slot.name);
            slot.exists = false;
        }
        // No file is renamed from here on; the maps renamed before are finishing their lines.
        temporaries.handedOver.wait(lock, [] { return !AnyRenamed(); });
    }
    temporaries.printerLock.lock();  // kept: the process ends with it held
    if (temporaries.printer) (*temporaries.printer)();
}

bool InterruptIsEndingTheRun() { return endingSeen; }

void AwaitTheInterruptsEnd() {
    if (!InterruptIsEndingTheRun()) return;
    // The thread of the interrupt ends the process once it has printed what is to be printed.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void UseTemporarySlot(std::size_t slot) { slotOfThread = slot < kTemporarySlots ? slot : 0; }

std::intptr_t CreateTemporary(std::intptr_t folder, std::string_view nameTemplate,
                              const std::function<std::intptr_t(std::intptr_t, char*)>& makeTemporary) {
    if (nameTemplate.size() > kMaxTemporaryName) {
        SetLastSystemError(NameTooLongError());
        return -1;
    }
    const std::lock_guard lock(temporaries.lock);
    if (temporaries.ending) {
        SetLastSystemError(InterruptedError());
        return -1;
    }
    TemporarySlot& slot = temporaries.slots[slotOfThread];
    slot.folder = folder;
    std::memcpy(slot.name, nameTemplate.data(), nameTemplate.size());
    slot.name[nameTemplate.size()] = '\0';
    const std::intptr_t handle = makeTemporary(folder, slot.name);
    slot.exists = handle != -1;
    return handle;
}

int RenameTemporary(const char* targetName,
                    const std::function<int(std::intptr_t, const char*, const char*)>& renameFile) {
    const std::lock_guard lock(temporaries.lock);
    if (temporaries.ending) {
        SetLastSystemError(InterruptedError());
        return -1;
    }
    TemporarySlot& slot = temporaries.slots[slotOfThread];
    const int renamed = renameFile(slot.folder, slot.name, targetName);
    if (renamed == 0) {
        slot.exists = false;
        slot.renamed = true;
    }
    return renamed;
}

void RemoveTemporary(const std::function<int(std::intptr_t, const char*)>& removeFile) {
    const std::lock_guard lock(temporaries.lock);
    TemporarySlot& slot = temporaries.slots[slotOfThread];
    // Gone already when an interrupt removed it.
    if (slot.exists) {
        const SystemError error = LastSystemError();
        removeFile(slot.folder, slot.name);
        SetLastSystemError(error);
    }
    slot.exists = false;
}

bool HasRenamedSinceHandOver() {
    const std::lock_guard lock(temporaries.lock);
    return temporaries.slots[slotOfThread].renamed;
}

void HandOverRenamed() {
    {
        const std::lock_guard lock(temporaries.lock);
        temporaries.slots[slotOfThread].renamed = false;
    }
    temporaries.handedOver.notify_all();
}

void PrintOnInterrupt(const std::function<void()>* printer) {
    const std::lock_guard lock(temporaries.printerLock);
    temporaries.printer = printer;
}

}  // namespace pelmory
