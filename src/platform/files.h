// What the tool asks of the file system: the presence rule, reading a present file from its
// start, and the calls of the safe write. One side for POSIX systems (files_posix.cpp) and one
// for Windows (files_windows.cpp); nothing else in the tool calls the system for files.
//
// Names are UTF-8 text on every system. Nothing here prints or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmory {

// An error of the system: the errno value on POSIX systems, the GetLastError() value on
// Windows. 0 is no error.
using SystemError = int;
// The error of the last failed call here.
SystemError LastSystemError();
// The system's own text for an error, as one line without a final period.
std::string SystemErrorText(SystemError error);
// The error of a write that made no progress without saying why.
SystemError NoProgressError();
// Whether a call failed only because a signal interrupted it, so that it may be tried again.
bool IsInterruption(SystemError error);

// Whether c separates folders in a name: "/", and on Windows also "\".
bool IsFolderSeparator(char c);

// A name is present when it finds a regular file (symbolic links followed) that is not
// read-only and not hidden. Read-only is the owner write bit on POSIX systems and the
// read-only attribute on Windows; hidden is a name (after the last folder separator) that
// begins with ".", and on Windows also the hidden attribute.
bool IsPresent(const std::string& fileName);
// Whether the name after the last folder separator begins with ".".
bool HasHiddenName(const std::string& fileName);
// Why a name is not present ("not found", "not a regular file", "read-only", "hidden"), or an
// empty text when it is.
std::string_view AbsenceReason(const std::string& fileName);

// The regular files below folder whose names end in extension, as paths relative to folder with
// "/" between their parts and without the extension; at most most of them, in no given order.
// Links to folders are not followed; what cannot be listed is passed over.
std::vector<std::string> FilesBelow(const std::string& folder, std::string_view extension, std::size_t most);

// The bytes of a whole file, in a buffer that can be kept from file to file: it is grown, never
// zero-filled, when a file is larger than any before it.
struct FileBuffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;  // the bytes of the last file read
    std::string_view Bytes() const { return {data.get(), size}; }
};

// A file opened for reading, closed again with the object. It is opened without blocking, so
// that a name swapped for a FIFO or a device after the presence test cannot hang the run, and
// checked once more after opening: what was opened must be a regular file.
class ReadableFile {
public:
    explicit ReadableFile(const std::string& fileName);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Reads up to size bytes from the current position: the number read, 0 at the end of the
    // file, or -1 with error set.
    std::ptrdiff_t Read(char* buffer, std::size_t size, SystemError& error) const;
    // The same from the given offset, for a second look once reading is over: where Read goes
    // on afterwards is not said.
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, SystemError& error) const;
    // Reads from offset until size bytes are read or the file ends: the number read, fewer than
    // size only at the end of the file, or -1 with error set.
    std::ptrdiff_t ReadUpTo(char* buffer, std::size_t size, std::uint64_t offset, SystemError& error) const;
    // The whole file, from its start to its end, into buffer: 0, or the error of the read that
    // failed, with buffer.size then 0. A buffer of less than the file's size and one byte is made
    // that large first, so that the end of the file is seen without growing it; a file that has
    // grown since it was opened, or whose size the system does not know, is still read whole.
    // Like the standard library's containers, a failed allocation throws std::bad_alloc.
    SystemError ReadWhole(FileBuffer& buffer) const;
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }
    // Why the file is not open: the system's error text, or "not a regular file".
    std::string_view Failure() const { return failure_; }
    // Whether it is not open because nothing has that name (a folder on the way included).
    bool Missing() const { return missing_; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // a descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
    std::string failure_;
    bool missing_ = false;
};

// The calls of the safe write. Each returns what the POSIX call named beside it returns, and on
// failure leaves the reason in LastSystemError(). A handle is a descriptor or a Windows HANDLE;
// a mode is the permission bits on POSIX systems and the file attributes on Windows.
//
// The temporary file is made, renamed over the target and removed by its name in the target's
// folder, which is opened once for the write. On POSIX systems the folder is a descriptor and
// the calls go through it, so that only the length of a name counts, however long the folder's
// path is; on Windows, where the calls take whole paths, it keeps the folder's path, joined to
// each name.
struct FileSystemCalls {
    // Opens the folder whose path is directory: the start of the target's name up to and with
    // its last folder separator, or empty for the current folder.
    std::function<std::intptr_t(const char* directory)> openFolder;                // open
    std::function<int(std::intptr_t folder)> closeFolder;                          // close
    // Creates a new file in the folder from a name ending in "XXXXXX", whose X are replaced in
    // place.
    std::function<std::intptr_t(std::intptr_t folder, char* nameTemplate)> makeTemporary;  // mkstemp
    std::function<std::ptrdiff_t(std::intptr_t, const void*, std::size_t)> writeBytes;  // write
    std::function<int(std::intptr_t, std::uint32_t)> setMode;                      // fchmod
    std::function<int(std::intptr_t)> syncFile;                                    // fsync
    std::function<int(std::intptr_t)> closeFile;                                   // close
    // Moves the file over the target, both in the folder, in one step.
    std::function<int(std::intptr_t folder, const char* from, const char* to)> renameFile;  // renameat
    std::function<int(std::intptr_t folder, const char* name)> removeFile;         // unlinkat
    // Flushes the folder's entries to disk; does nothing where the move itself was flushed.
    std::function<int(std::intptr_t folder)> syncDirectory;                        // fsync
};

// The real system calls.
const FileSystemCalls& SystemFileCalls();

// The name a write finally replaces: with followLinks, a symbolic link (a chain of them
// included) is resolved to the file it names; otherwise the name itself. False with error
// set when a link cannot be resolved.
bool ResolveWriteTarget(const std::string& fileName, bool followLinks, std::string& target, SystemError& error);
// The mode that the replacement of target gets: the replaced regular file's own, or the usual
// one of a new file.
std::uint32_t ReplacementMode(const std::string& target);

// The names of the entries of the folder whose path is directory (as FileSystemCalls'
// openFolder takes it: empty for the current folder), in no set order; none when it cannot be
// read.
std::vector<std::string> NamesInFolder(const std::string& directory);
// Whether name leads to a folder (links followed).
bool IsFolder(const std::string& name);

// ---- Which names lead to the same place ----------------------------------------------------

// A file or folder as the system knows it, whatever names and links lead to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a path names, its last symbolic link not followed.
struct EntryFacts {
    enum class Kind { Missing, Link, Other } kind = Kind::Missing;
    FileIdentity identity;     // of the link itself or of the other entry
    std::uint64_t size = 0;    // of the other entry
    std::string linkTarget;    // a link's text, as written
};

// The identity of the folder that folder names (links followed); false when it cannot be found.
// Where the system cannot tell identities, always false.
bool FolderIdentity(const std::string& folder, FileIdentity& identity);
// The facts of the entry path names; false when they cannot be told (the name cannot be looked
// at for another reason than that it is missing, or the system cannot tell identities).
bool FactsOfEntry(const std::string& path, EntryFacts& facts);

}  // namespace pelmory
