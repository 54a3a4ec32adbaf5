// The temporary file that a safe write is making, known to the handlers of SIGINT, SIGTERM and
// SIGHUP, so that an interrupted run removes it before the signal ends the process.
//
// Its name lives in static storage, where a handler finds it without allocating. The three
// signals are held back while the file is created, renamed or removed, so that a handler never
// meets a file it does not know of, half a name, or the name of a file already renamed over its
// target. There is one temporary file at a time: the tool writes one map at a time.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <string_view>

namespace pelmory {

// The longest path the system takes, and so the longest temporary name.
inline constexpr std::size_t kMaxTemporaryPath = PATH_MAX - 1;

// Creates the temporary file from nameTemplate (mkstemp's form) with makeTemporary. Returns the
// descriptor, or -1 with errno set (ENAMETOOLONG for a template longer than kMaxTemporaryPath).
int CreateTemporary(std::string_view nameTemplate, const std::function<int(char*)>& makeTemporary);

// Renames the temporary file over target with renameFile, and forgets it once renamed. Returns
// renameFile's result, errno as it left it.
int RenameTemporary(const char* target, const std::function<int(const char*, const char*)>& renameFile);

// Removes the temporary file with removeFile, and forgets it.
void RemoveTemporary(const std::function<int(const char*)>& removeFile);

}  // namespace pelmory
