// The temporary file that a safe write is making, known to what handles an interrupt (SIGINT,
// SIGTERM and SIGHUP on POSIX systems; Ctrl+C, Ctrl+Break and closing the console on Windows),
// so that an interrupted run removes it before the process ends, and the end of such a run.
//
// The names live in static storage: one slot for each thread that writes maps, each with at
// most one temporary file at a time, known by its folder (as FileSystemCalls' openFolder gave
// it, open until the file is renamed or removed) and its name in that folder. The interrupt is
// handled on a thread of its own, and a file's creation, rename and removal each hold it off,
// so that it never meets a file it does not know of, half a name, or the name of a file already
// renamed over its target. Once it has begun no file is made or renamed; it waits for the maps
// renamed before to hand their lines over, lets the printer print the lines of the maps that
// are done, and ends the process: so every map that was replaced is on the console.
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

// Makes an interrupt remove the temporary files, if any, and print what the printer prints,
// before it ends the process as it would have ended it anyway; every map is then as it was or
// wholly replaced. On POSIX systems a signal that is ignored when this is called stays
// ignored, and the others are held back in the calling thread and every thread it starts from
// then on, for the thread that takes them. Called once, at the start of the program, before
// any other thread starts; false when that thread could not be started (no memory for it).
bool RemoveTemporaryFileOnInterrupt();

// Whether an interrupt has begun to end the run: what a map that finishes from then on says may
// not be true any more (a write it cut off says it failed), so only the lines of the maps
// finished before and of those whose file was renamed are printed.
bool InterruptIsEndingTheRun();

// When an interrupt is ending the run, waits for it to end the process, and so never returns: the
// run must not end as usual beside it (with status 0, and lines printed after the interrupt's).
// Returns at once otherwise.
void AwaitTheInterruptsEnd();

// What an interrupt prints: printer is called once, on the thread of the interrupt, after every
// file renamed over its target has been handed over (HandOverRenamed), and the process ends as
// it returns. Set while maps are processed, nullptr otherwise; setting waits for a printer that
// is running, which is never left.
void PrintOnInterrupt(const std::function<void()>* printer);

// Whether the calling thread has renamed a temporary file over its target since it last handed
// its files over.
bool HasRenamedSinceHandOver();

// Hands the calling thread's renamed files over: an interrupt waits for that after every rename,
// so that the lines of a map that was replaced reach the printer first. Every thread that may
// rename calls it once what it renamed is known to the printer.
void HandOverRenamed();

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
// it once renamed. Returns renameFile's result, LastSystemError() as it left it; once an
// interrupt is ending the run nothing is renamed (-1, the call interrupted).
int RenameTemporary(const char* targetName,
                    const std::function<int(std::intptr_t, const char*, const char*)>& renameFile);

// Removes the temporary file with removeFile, unless an interrupt removed it, and forgets it;
// LastSystemError() stays as it was.
void RemoveTemporary(const std::function<int(std::intptr_t, const char*)>& removeFile);

// The longest name the temporary file may have in the folder whose path is directory (as
// FileSystemCalls' openFolder takes it): the folder's own limit for one name, and on Windows,
// where the file is reached by its whole path, no more than the longest path leaves.
std::size_t TemporaryNameRoom(const std::string& directory);

}  // namespace pelmory
