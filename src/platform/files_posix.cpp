// The file calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace pelmory {

namespace {

constexpr std::string_view kNotRegular = "not a regular file";

int SyncDirectory(const char* directory) {
    const int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    const int synced = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

SystemError LastSystemError() { return errno; }

std::string SystemErrorText(SystemError error) { return std::strerror(error); }

SystemError NoProgressError() { return EIO; }

bool IsInterruption(SystemError error) { return error == EINTR; }

bool IsFolderSeparator(char c) { return c == '/'; }

std::string_view AbsenceReason(const std::string& fileName) {
    struct stat status {};
    if (stat(fileName.c_str(), &status) != 0) return "not found";
    if (!S_ISREG(status.st_mode)) return kNotRegular;
    // Read-only is the owner's write bit, a property of the file: it holds for root too.
    if ((status.st_mode & S_IWUSR) == 0) return "read-only";
    if (HasHiddenName(fileName)) return "hidden";
    return {};
}

ReadableFile::ReadableFile(const std::string& fileName) {
    const int descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        failure_ = std::strerror(errno);
    } else if (S_ISREG(status.st_mode)) {
        handle_ = descriptor;
        size_ = static_cast<std::uint64_t>(status.st_size);
        return;
    } else {
        failure_ = kNotRegular;
    }
    close(descriptor);
}

ReadableFile::~ReadableFile() {
    if (IsOpen()) close(Descriptor(handle_));
}

std::ptrdiff_t ReadableFile::Read(char* buffer, std::size_t size, SystemError& error) const {
    for (;;) {
        const ssize_t count = read(Descriptor(handle_), buffer, size);
        if (count >= 0) return count;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::ptrdiff_t ReadableFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset, SystemError& error) const {
    for (;;) {
        const ssize_t count = pread(Descriptor(handle_), buffer, size, static_cast<off_t>(offset));
        if (count >= 0) return count;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

const FileSystemCalls& SystemFileCalls() {
    static const FileSystemCalls calls{
        [](char* nameTemplate) -> std::intptr_t { return mkostemp(nameTemplate, O_CLOEXEC); },
        [](std::intptr_t descriptor, const void* data, std::size_t size) -> std::ptrdiff_t {
            return write(Descriptor(descriptor), data, size);
        },
        [](std::intptr_t descriptor, std::uint32_t mode) {
            return fchmod(Descriptor(descriptor), static_cast<mode_t>(mode));
        },
        [](std::intptr_t descriptor) { return fsync(Descriptor(descriptor)); },
        [](std::intptr_t descriptor) { return close(Descriptor(descriptor)); },
        [](const char* from, const char* to) { return rename(from, to); },
        [](const char* name) { return unlink(name); },
        SyncDirectory,
    };
    return calls;
}

bool ResolveWriteTarget(const std::string& fileName, bool followLinks, std::string& target, SystemError& error) {
    target = fileName;
    if (!followLinks) return true;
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

std::uint32_t ReplacementMode(const std::string& target) {
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 0777;
    }
    // The mask can only be read by setting it; it is read once, so that maps written at once
    // never see one another's zero in between.
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

bool FolderIdentity(const std::string& folder, FileIdentity& identity) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return false;
    identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

bool FactsOfEntry(const std::string& path, EntryFacts& facts) {
    facts = {};
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
    facts.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    if (!S_ISLNK(status.st_mode)) {
        facts.kind = EntryFacts::Kind::Other;
        facts.size = static_cast<std::uint64_t>(status.st_size);
        return true;
    }
    facts.kind = EntryFacts::Kind::Link;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    // A link rewritten meanwhile to a longer text cannot be told.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return false;
    target.resize(static_cast<std::size_t>(length));
    facts.linkTarget = std::move(target);
    return true;
}

}  // namespace pelmory
