// The parts of the file rules that are the same on every system.
#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace pelmory {

bool HasHiddenName(const std::string& fileName) {
    std::size_t nameStart = fileName.size();
    while (nameStart > 0 && !IsFolderSeparator(fileName[nameStart - 1])) --nameStart;
    return fileName.compare(nameStart, 1, ".") == 0;
}

bool IsPresent(const std::string& fileName) { return AbsenceReason(fileName).empty(); }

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
        if (!entry->is_regular_file(kindError)) continue;
        const std::u8string relative = entry->path().lexically_relative(root).generic_u8string();
        std::string name(relative.begin(), relative.end());
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        name.resize(name.size() - extension.size());
        found.push_back(std::move(name));
    }
    return found;
}

}  // namespace pelmory
