// The temporary file that a safe write is making, known to what handles an interrupt (SIGINT,
// SIGTERM and SIGHUP on POSIX systems; Ctrl+C, Ctrl+Break and closing the console on Windows),
// so that an interrupted run removes it before the process ends.
//
// Its name lives in static storage, where a handler finds it without allocating. Interrupts are
// held back while the file is created, renamed or removed, so that a handler never meets a file
// it does not know of, half a name, or the name of a file already renamed over its target. There
// is one temporary file at a time: the tool writes one map at a time.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pelmory {

// The longest path the system takes, and so the longest temporary name.
inline constexpr std::size_t kMaxTemporaryPath = PATH_MAX - 1;

// Makes an interrupt remove the temporary file, if any, before it ends the process as it would
// have ended it anyway; the map is then as it was or wholly replaced. On POSIX systems a signal
// that is ignored when this is called stays ignored. Called once, at the start of the program.
void RemoveTemporaryFileOnInterrupt();

// Creates the temporary file from nameTemplate (mkstemp's form) with makeTemporary. Returns the
// handle, or -1 with LastSystemError() set (a name too long for a template longer than
// kMaxTemporaryPath).
std::intptr_t CreateTemporary(std::string_view nameTemplate, const std::function<std::intptr_t(char*)>& makeTemporary);

// Renames the temporary file over target with renameFile, and forgets it once renamed. Returns
// renameFile's result, LastSystemError() as it left it.
int RenameTemporary(const char* target, const std::function<int(const char*, const char*)>& renameFile);

// Removes the temporary file with removeFile, and forgets it.
void RemoveTemporary(const std::function<int(const char*)>& removeFile);

// The longest name of one file that the folder takes.
std::size_t MaxNameInFolder(const std::string& directory);

}  // namespace pelmory
