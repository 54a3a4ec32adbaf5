// The temporary file that a safe write is making, known to what handles an interrupt (SIGINT,
// SIGTERM and SIGHUP on POSIX systems; Ctrl+C, Ctrl+Break and closing the console on Windows),
// so that an interrupted run removes it before the process ends.
//
// The names live in static storage, where a handler finds them without allocating: one slot for
// each thread that writes maps, each with at most one temporary file at a time, known by its
// folder (as FileSystemCalls' openFolder gave it, open until the file is renamed or removed)
// and its name in that folder. Interrupts are held back while a file is created, renamed or
// removed, and a handler waits for those steps, so that it never meets a file it does not know
// of, half a name, or the name of a file already renamed over its target.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pelmory {

// The longest temporary name that is kept: a name is never longer than a path.
inline constexpr std::size_t kMaxTemporaryName = PATH_MAX - 1;

// Makes an interrupt remove the temporary file, if any, before it ends the process as it would
// have ended it anyway; the map is then as it was or wholly replaced. On POSIX systems a signal
// that is ignored when this is called stays ignored. Called once, at the start of the program.
void RemoveTemporaryFileOnInterrupt();

// Whether an interrupt has begun to end the run: what is printed from then on may not be true
// any more (a write it cut off says it failed), so nothing more is printed.
bool InterruptIsEndingTheRun();

// The threads that may write maps at the same time: each has a slot of its own for its
// temporary file, so that an interrupt removes every one of them.
inline constexpr std::size_t kTemporarySlots = 8;

// The slot of the calling thread's temporary files, from 0 to kTemporarySlots - 1; a thread
// that chooses none has slot 0. Two threads that write at the same time need different slots.
void UseTemporarySlot(std::size_t slot);

// Creates the temporary file from nameTemplate (mkstemp's form) in folder with makeTemporary.
// Returns the handle, or -1 with LastSystemError() set (a name too long for a template longer
// than kMaxTemporaryName; the call interrupted once an interrupt is ending the run).
std::intptr_t CreateTemporary(std::intptr_t folder, std::string_view nameTemplate,
                              const std::function<std::intptr_t(std::intptr_t, char*)>& makeTemporary);

// Renames the temporary file over targetName, in the same folder, with renameFile, and forgets
// it once renamed. Returns renameFile's result, LastSystemError() as it left it.
int RenameTemporary(const char* targetName,
                    const std::function<int(std::intptr_t, const char*, const char*)>& renameFile);

// Removes the temporary file with removeFile, and forgets it.
void RemoveTemporary(const std::function<int(std::intptr_t, const char*)>& removeFile);

// The longest name the temporary file may have in the folder whose path is directory (as
// FileSystemCalls' openFolder takes it): the folder's own limit for one name, and on Windows,
// where the file is reached by its whole path, no more than the longest path leaves.
std::size_t TemporaryNameRoom(const std::string& directory);

}  // namespace pelmory
