// What the readers of map and material files ask of the file system: the presence rule, and
// opening a present file for reading.
//
// Nothing here prints or throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmory {

// A name is present when it finds a regular file (symbolic links followed) whose owner write
// bit is set and whose own name, after the last "/", does not begin with ".".
bool IsPresent(const std::string& fileName);
// Why a name is not present ("not found", "not a regular file", "read-only", "hidden"), or an
// empty text when it is.
std::string_view AbsenceReason(const std::string& fileName);

// A file opened for reading, closed again with the object. It is opened without blocking, so
// that a name swapped for a FIFO or a device after the presence test cannot hang the run, and
// checked once more after opening: what was opened must be a regular file.
class ReadableFile {
public:
    explicit ReadableFile(const std::string& fileName);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    // The open descriptor, positioned at the start of the file; -1 when not open.
    int Descriptor() const { return descriptor_; }
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }
    // Why the file is not open: the system's error text, or "not a regular file".
    std::string_view Failure() const;

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    int error_ = 0;  // the errno of the failed call; 0 with a descriptor that is not a file
};

}  // namespace pelmory
