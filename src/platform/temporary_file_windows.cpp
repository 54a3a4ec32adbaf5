// The temporary files' names in static storage, one slot for each thread that writes maps, and
// the console handler that removes the files when Ctrl+C, Ctrl+Break or closing the console ends
// the run, on Windows.
//
// The handler runs on a thread of its own. A lock stands for the held-back signals: the handler
// takes it, so it waits while the file is created, renamed or removed, and then keeps it, so
// that nothing is renamed after the file is gone. The file is opened shared for deletion, so it
// can be removed while the writing thread still holds it open.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/temporary_file.h"

namespace pelmory {

namespace {

struct TemporarySlot {
    std::intptr_t folder = -1;
    char name[kMaxTemporaryName + 1];
    bool exists = false;
};
TemporarySlot slots[kTemporarySlots];
thread_local std::size_t slotOfThread = 0;
CRITICAL_SECTION temporaryLock;
bool lockReady = false;
std::atomic<bool> ending{false};

class LockHeld {
public:
    LockHeld() {
        if (lockReady) EnterCriticalSection(&temporaryLock);
    }
    ~LockHeld() {
        if (lockReady) LeaveCriticalSection(&temporaryLock);
    }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;
};

// Removes the file and lets the next handler, Windows' own, end the process as it would have.
BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
    ending = true;
    EnterCriticalSection(&temporaryLock);  // kept: the process ends with it held
    for (const TemporarySlot& slot : slots)
        if (slot.exists) SystemFileCalls().removeFile(slot.folder, slot.name);
    return FALSE;
}

}  // namespace

void RemoveTemporaryFileOnInterrupt() {
    InitializeCriticalSection(&temporaryLock);
    lockReady = true;
    SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

bool InterruptIsEndingTheRun() { return ending; }

void UseTemporarySlot(std::size_t slot) { slotOfThread = slot < kTemporarySlots ? slot : 0; }

std::intptr_t CreateTemporary(std::intptr_t folder, std::string_view nameTemplate,
                              const std::function<std::intptr_t(std::intptr_t, char*)>& makeTemporary) {
    if (nameTemplate.size() > kMaxTemporaryName) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    const LockHeld held;
    TemporarySlot& slot = slots[slotOfThread];
    slot.folder = folder;
    std::memcpy(slot.name, nameTemplate.data(), nameTemplate.size());
    slot.name[nameTemplate.size()] = '\0';
    const std::intptr_t handle = makeTemporary(folder, slot.name);
    slot.exists = handle != -1;
    return handle;
}

int RenameTemporary(const char* targetName,
                    const std::function<int(std::intptr_t, const char*, const char*)>& renameFile) {
    const LockHeld held;
    TemporarySlot& slot = slots[slotOfThread];
    const int renamed = renameFile(slot.folder, slot.name, targetName);
    if (renamed == 0) slot.exists = false;
    return renamed;
}

void RemoveTemporary(const std::function<int(std::intptr_t, const char*)>& removeFile) {
    const LockHeld held;
    const DWORD error = GetLastError();
    TemporarySlot& slot = slots[slotOfThread];
    removeFile(slot.folder, slot.name);
    slot.exists = false;
    SetLastError(error);
}

// The file is reached by its whole path, which must fit the longest path too.
std::size_t TemporaryNameRoom(const std::string& directory) {
    constexpr std::size_t kNameLimit = 255;
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    const std::size_t pathRoom = kLongestPath > directory.size() ? kLongestPath - directory.size() : 0;
    return pathRoom < kNameLimit ? pathRoom : kNameLimit;
}

}  // namespace pelmory
