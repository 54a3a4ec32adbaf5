// Writing a file so that it is either replaced whole or left exactly as it was.
//
// The bytes go to a temporary file created next to the target, which gets the permission bits
// of the file it replaces and is renamed over the target only when everything before succeeded.
// The system calls come through a table so that tests can make any of them fail part-way.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "map/map.h"

namespace pelmory {

// Each call has the meaning, the result and the errno of the system call named beside it.
struct FileSystemCalls {
    std::function<int(char* nameTemplate)> makeTemporary;              // mkstemp
    std::function<ssize_t(int, const void*, std::size_t)> writeBytes;  // write
    std::function<int(int, mode_t)> setMode;                           // fchmod
    std::function<int(int)> syncFile;                                  // fsync
    std::function<int(int)> closeFile;                                 // close
    std::function<int(const char* from, const char* to)> renameFile;   // rename
    std::function<int(const char*)> removeFile;                        // unlink
    std::function<int(const char* directory)> syncDirectory;           // open, fsync, close
};

// The real system calls.
const FileSystemCalls& SystemFileCalls();

// Writes bytes to fileName as WriteMap does. With WriteMode::Replace a symbolic link is
// followed to the file it finally names, which is replaced while the link stays, and the file
// and its directory are flushed to disk; with WriteMode::NewFile a link of that name is itself
// replaced, so a link planted there cannot redirect the write. On failure the target is left as
// it was, the temporary file is removed, and the result says NotWritten with the system's text
// for the error; a folder that cannot be flushed after the rename gives FolderNotFlushed.
WriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes, WriteMode mode,
                            const FileSystemCalls& calls);

}  // namespace pelmory
