#include "map/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pelmory {

namespace {

// Keeps the temporary name within the usual 255-byte limit of one name, whatever the target's.
constexpr std::size_t kMaxNameInTemporary = 200;
constexpr std::size_t kMaxWrite = std::size_t{1} << 30;

int SyncDirectory(const char* directory) {
    const int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    const int synced = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

WriteResult Failure(int error) { return {WriteStatus::NotWritten, std::strerror(error)}; }

// The file that is finally replaced: with Replace, a symbolic link (a chain of them included)
// is resolved to the file it names.
bool ResolveTarget(const std::string& fileName, WriteMode mode, std::string& target, int& error) {
    target = fileName;
    if (mode != WriteMode::Replace) return true;
    struct stat status {};
    if (lstat(fileName.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    char* resolved = realpath(fileName.c_str(), nullptr);
    if (resolved == nullptr) {
        error = errno;
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
}

// The permission bits of the regular file that is replaced, or those a new file gets.
mode_t TargetMode(const std::string& target) {
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 0777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name that no map can have: maps end in ".map" and are never hidden.
std::string TemporaryTemplate(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    const std::string name = target.substr(directory.size(), kMaxNameInTemporary);
    return directory + "." + name + ".pelmory-XXXXXX";
}

int WriteAll(int descriptor, std::string_view bytes, const FileSystemCalls& calls) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t rest = bytes.size() - written;
        const std::size_t size = rest < kMaxWrite ? rest : kMaxWrite;
        const ssize_t count = calls.writeBytes(descriptor, bytes.data() + written, size);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return EIO;  // no progress and no reason: never loop on it
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// Everything up to the rename, on the open temporary file. Returns 0 or the errno.
int FillTemporary(int descriptor, std::string_view bytes, mode_t mode, WriteMode writeMode,
                  const FileSystemCalls& calls) {
    if (const int error = WriteAll(descriptor, bytes, calls)) return error;
    if (calls.setMode(descriptor, mode) != 0) return errno;
    if (writeMode == WriteMode::Replace && calls.syncFile(descriptor) != 0) return errno;
    return 0;
}

}  // namespace

const FileSystemCalls& SystemFileCalls() {
    static const FileSystemCalls calls{
        [](char* nameTemplate) { return mkostemp(nameTemplate, O_CLOEXEC); },
        [](int descriptor, const void* data, std::size_t size) {
            return write(descriptor, data, size);
        },
        [](int descriptor, mode_t mode) { return fchmod(descriptor, mode); },
        [](int descriptor) { return fsync(descriptor); },
        [](int descriptor) { return close(descriptor); },
        [](const char* from, const char* to) { return rename(from, to); },
        [](const char* name) { return unlink(name); },
        SyncDirectory,
    };
    return calls;
}

WriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes, WriteMode mode,
                            const FileSystemCalls& calls) {
    std::string target;
    int error = 0;
    if (!ResolveTarget(fileName, mode, target, error)) return Failure(error);
    const mode_t targetMode = TargetMode(target);

    std::string temporary = TemporaryTemplate(target);
    const int descriptor = calls.makeTemporary(temporary.data());
    if (descriptor < 0) return Failure(errno);

    error = FillTemporary(descriptor, bytes, targetMode, mode, calls);
    // A failed close can be the first report of a failed write (on network file systems).
    if (calls.closeFile(descriptor) != 0 && error == 0) error = errno;
    if (error == 0 && calls.renameFile(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        calls.removeFile(temporary.c_str());
        return Failure(error);
    }

    if (mode == WriteMode::Replace) {
        // The new file is in place by now, but without this flush the rename itself may not
        // survive a crash; a failure here is still reported, since the write was asked to be
        // durable, but as what it is: the map was replaced.
        const std::string directory = DirectoryOf(target);
        if (calls.syncDirectory(directory.empty() ? "." : directory.c_str()) != 0) {
            return {WriteStatus::FolderNotFlushed, std::strerror(errno)};
        }
    }
    return {};
}

}  // namespace pelmory
