// The file calls on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"

namespace pelmory {

namespace {

constexpr std::string_view kNotRegular = "not a regular file";

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// The folder is opened only to be reached through: no read permission is needed for that where
// the system can open a folder for nothing else.
#if defined(O_PATH)
constexpr int kFolderAccess = O_PATH;
#elif defined(O_SEARCH)
constexpr int kFolderAccess = O_SEARCH;
#else
constexpr int kFolderAccess = O_RDONLY;
#endif

std::intptr_t OpenFolder(const char* directory) {
    return open(*directory == '\0' ? "." : directory, kFolderAccess | O_DIRECTORY | O_CLOEXEC);
}

// mkstemp's rule in a folder reached through its descriptor: the six X become letters and
// digits until a name is free, and the file is made new there (never one that was present),
// readable and writable by its owner alone. The names need only differ: O_EXCL keeps a name
// made by someone else meanwhile from being used.
std::intptr_t MakeTemporaryIn(std::intptr_t folder, char* nameTemplate) {
    constexpr std::string_view kXs = "XXXXXX";
    const std::size_t length = std::strlen(nameTemplate);
    if (length < kXs.size() || std::string_view(nameTemplate + length - kXs.size()) != kXs) {
        errno = EINVAL;
        return -1;
    }
    char* const letters = nameTemplate + length - kXs.size();
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t kLetterCount = sizeof kLetters - 1;
    // Another start for every call and process, so that names made at once differ from the
    // first try on.
    static std::atomic<std::uint64_t> calls{0};
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t state = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    state ^= static_cast<std::uint64_t>(getpid()) << 32;
    state += calls.fetch_add(1) * 0x9E3779B97F4A7C15u;
    constexpr int kAttempts = 1 << 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // splitmix64: every step of the state gives well-mixed bits.
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t bits = state;
        bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
        bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
        bits ^= bits >> 31;
        for (std::size_t i = 0; i < kXs.size(); ++i) {
            letters[i] = kLetters[bits % kLetterCount];
            bits /= kLetterCount;
        }
        const int descriptor =
            openat(Descriptor(folder), nameTemplate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// The folder is opened once more to be flushed: a descriptor opened only to reach the folder
// through cannot be.
int SyncFolder(std::intptr_t folder) {
    const int descriptor = openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    const int synced = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

}  // namespace

SystemError LastSystemError() { return errno; }

namespace {

// strerror_r comes in two kinds: the POSIX one fills the buffer and returns 0, the GNU one
// returns the text (in the buffer or a static one). Either way the text is the thread's own,
// where strerror's may be overwritten by another thread.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) { return result; }

}  // namespace

std::string SystemErrorText(SystemError error) {
    char buffer[256] = "";
    return ErrorTextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}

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
        missing_ = errno == ENOENT || errno == ENOTDIR;
        failure_ = SystemErrorText(errno);
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        failure_ = SystemErrorText(errno);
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
        OpenFolder,
        [](std::intptr_t folder) { return close(Descriptor(folder)); },
        MakeTemporaryIn,
        [](std::intptr_t descriptor, const void* data, std::size_t size) -> std::ptrdiff_t {
            return write(Descriptor(descriptor), data, size);
        },
        [](std::intptr_t descriptor, std::uint32_t mode) {
            return fchmod(Descriptor(descriptor), static_cast<mode_t>(mode));
        },
        [](std::intptr_t descriptor) { return fsync(Descriptor(descriptor)); },
        [](std::intptr_t descriptor) { return close(Descriptor(descriptor)); },
        [](std::intptr_t folder, const char* from, const char* to) {
            return renameat(Descriptor(folder), from, Descriptor(folder), to);
        },
        [](std::intptr_t folder, const char* name) { return unlinkat(Descriptor(folder), name, 0); },
        SyncFolder,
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

std::vector<std::string> NamesInFolder(const std::string& directory) {
    std::vector<std::string> names;
    DIR* const folder = opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) return names;
    struct Closing {
        DIR* folder;
        ~Closing() { closedir(folder); }
    } closing{folder};
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

bool IsFolder(const std::string& name) {
    struct stat facts {};
    return stat(name.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

}  // namespace pelmory
