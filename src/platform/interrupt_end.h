// What the two sides of the temporary files (temporary_file_posix.cpp and
// temporary_file_windows.cpp) and their shared part (temporary_file.cpp) give each other.
#pragma once

#include "platform/files.h"

namespace pelmory {

// Removes every temporary file, waits until the files renamed over their targets have been
// handed over, and calls the printer, if any (PrintOnInterrupt); from then on no temporary file
// is made or renamed. Called once, on the thread that handles the interrupt, which then ends
// the process.
void EndTheRunForInterrupt();

// Sets what LastSystemError() gives.
void SetLastSystemError(SystemError error);
// The system's errors for a call cut off by an interrupt and for a name too long.
SystemError InterruptedError();
SystemError NameTooLongError();

}  // namespace pelmory
