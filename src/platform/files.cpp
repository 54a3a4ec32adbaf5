// The parts of the file rules that are the same on every system.
#include "platform/files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelmory {

// Builds the system-independent file operations on primitives that each platform supplies. Reading
// is layered: ReadWhole fills its buffer through ReadUpTo, which repeats ReadAt at explicit
// offsets. FilesBelow stands apart and walks a folder tree with the standard library alone.
bool HasHiddenName(const std::string& fileName) {
    std::size_t nameStart = fileName.size();
    while (nameStart > 0 && !IsFolderSeparator(fileName[nameStart - 1])) --nameStart;
    // For a name ending in a separator, nameStart equals the size; compare accepts that position
    // and sees an empty part, so the result is false.
    return fileName.compare(nameStart, 1, ".") == 0;
}

bool IsPresent(const std::string& fileName) { return AbsenceReason(fileName).empty(); }

std::ptrdiff_t ReadableFile::ReadUpTo(char* buffer, std::size_t size, std::uint64_t offset, SystemError& error) const {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t count = ReadAt(buffer + got, size - got, offset + got, error);
        if (count < 0) return -1;
        // A short count is not the end of the file, so the loop asks again for the rest; only a
        // count of 0 ends it early.
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(got);
}

SystemError ReadableFile::ReadWhole(FileBuffer& buffer) const {
    buffer.size = 0;
    const std::size_t wanted = static_cast<std::size_t>(size_) + 1;
    if (buffer.capacity < wanted) {
        buffer.data = std::make_unique_for_overwrite<char[]>(wanted);
        buffer.capacity = wanted;
    }
    std::size_t used = 0;
    for (;;) {
        SystemError error = 0;
        const std::ptrdiff_t count = ReadUpTo(buffer.data.get() + used, buffer.capacity - used, used, error);
        if (count < 0) return error;
        used += static_cast<std::size_t>(count);
        // A full buffer cannot tell whether more bytes follow, so it is doubled and read on from
        // used. With a reported size of 0 and 5 bytes present, a new buffer grows 1, 2, 4, 8 and
        // stops with used at 5.
        if (used < buffer.capacity) break;  // the end of the file
        std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(buffer.capacity * 2);
        std::memcpy(larger.get(), buffer.data.get(), used);
        buffer.data = std::move(larger);
        buffer.capacity *= 2;
    }
    buffer.size = used;
    return 0;
}

std::vector<std::string> FilesBelow(const std::string& folder, std::string_view extension, std::size_t most) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    // Names are UTF-8 on every system; the path is made from them as such.
    const fs::path root(std::u8string(folder.begin(), folder.end()));
    // Links to folders are not followed, so a tree that links back into itself ends.
    fs::recursive_directory_iterator entry(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && entry != fs::recursive_directory_iterator() && found.size() < most; entry.increment(error)) {
        std::error_code kindError;
        // A separate error code keeps one entry whose kind cannot be read from ending the whole
        // walk.
        if (!entry->is_regular_file(kindError)) continue;
        const std::u8string relative = entry->path().lexically_relative(root).generic_u8string();
        std::string name(relative.begin(), relative.end());
        // The size test comes first so that the subtraction cannot wrap around.
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        name.resize(name.size() - extension.size());
        found.push_back(std::move(name));
    }
    return found;
}

}  // namespace pelmory
