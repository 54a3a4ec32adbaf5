// The console handler that ends a run stopped by Ctrl+C, Ctrl+Break or closing the console, on
// Windows.
//
// Windows runs the handler on a thread of its own, as ordinary code. The files are opened
// shared for deletion, so a temporary file can be removed while the writing thread still holds
// it open. Returning FALSE lets the next handler, Windows' own, end the process as it would
// have.
#include <windows.h>

#include <string>

#include "platform/interrupt_end.h"
#include "platform/temporary_file.h"

namespace pelmory {

namespace {

BOOL WINAPI EndOnInterrupt(DWORD) {
    EndTheRunForInterrupt();
    return FALSE;
}

}  // namespace

bool RemoveTemporaryFileOnInterrupt() {
    SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
    return true;
}

void SetLastSystemError(SystemError error) { SetLastError(static_cast<DWORD>(error)); }

SystemError InterruptedError() { return ERROR_OPERATION_ABORTED; }

SystemError NameTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }

// The file is reached by its whole path, which must fit the longest path too.
std::size_t TemporaryNameRoom(const std::string& directory) {
    constexpr std::size_t kNameLimit = 255;
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    const std::size_t pathRoom = kLongestPath > directory.size() ? kLongestPath - directory.size() : 0;
    return pathRoom < kNameLimit ? pathRoom : kNameLimit;
}

}  // namespace pelmory
