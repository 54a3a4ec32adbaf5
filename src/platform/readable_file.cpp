// The presence rule and opening a present file for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace pelmory {

namespace {

// Tests a name with stat, and on opening tests the descriptor itself with fstat, so that the
// second answer holds for the very file that will be read. In both, an empty reason means success.
constexpr std::string_view kNotRegular = "not a regular file";

}  // namespace

std::string_view AbsenceReason(const std::string& fileName) {
    struct stat status {};
    if (stat(fileName.c_str(), &status) != 0) return "not found";
    if (!S_ISREG(status.st_mode)) return kNotRegular;
    // Read-only is the owner's write bit, a property of the file: it holds for root too.
    if ((status.st_mode & S_IWUSR) == 0) return "read-only";
    // Only the last part of the name counts: in "./a.txt" the slash is at 1 and the name starts at
    // 2 with "a", so it is not hidden, while "maps/.a.txt" is.
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (fileName.compare(nameStart, 1, ".") == 0) return "hidden";
    return {};
}

bool IsPresent(const std::string& fileName) { return AbsenceReason(fileName).empty(); }

ReadableFile::ReadableFile(const std::string& fileName)
    : descriptor_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        error_ = errno;
    } else if (S_ISREG(status.st_mode)) {
        size_ = static_cast<std::uint64_t>(status.st_size);
        return;
    }
    // Reached when fstat failed or the file is not regular; the -1 then keeps the destructor from
    // closing the descriptor again.
    close(descriptor_);
    descriptor_ = -1;
}

std::string_view ReadableFile::Failure() const {
    if (IsOpen()) return {};
    // No system call failed when something other than a regular file was opened, so a zero error_
    // selects the fixed text.
    return error_ != 0 ? std::string_view(std::strerror(error_)) : kNotRegular;
}

ReadableFile::~ReadableFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace pelmory
