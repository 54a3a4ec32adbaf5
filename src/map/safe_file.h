// Writing a file so that it is either replaced whole or left exactly as it was.
//
// The bytes go to a temporary file created next to the target, which gets the permission bits
// of the file it replaces and is renamed over the target only when everything before succeeded.
// The system calls come through a table (platform/files.h) so that tests can make any of them
// fail part-way.
#pragma once

#include <string>
#include <string_view>

#include "map/map_writer.h"
#include "platform/files.h"

namespace pelmory {

// Writes bytes to fileName as WriteMap does. With WriteMode::Replace a symbolic link is
// followed to the file it finally names, which is replaced while the link stays, and the file
// and its directory are flushed to disk; with WriteMode::NewFile a link of that name is itself
// replaced, so a link planted there cannot redirect the write. On failure the target is left as
// it was, the temporary file is removed, and the result says NotWritten with the system's text
// for the error; a folder that cannot be flushed after the rename gives FolderNotFlushed.
WriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes, WriteMode mode,
                            const FileSystemCalls& calls);

}  // namespace pelmory
