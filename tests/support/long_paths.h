// Paths as long as a POSIX system takes, for the tests of files whose folders lie that deep.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <string>

namespace pelmory::testing {

// Makes folders below folder, of 200 bytes a name and the last one shorter, so that a name of
// nameLength bytes in the last one has a path of exactly PATH_MAX - 1 bytes, the longest the
// system takes. Returns the last folder, or an empty text (errno set) when one cannot be made.
inline std::string FoldersLeavingRoomFor(std::string folder, std::size_t nameLength) {
    constexpr std::size_t kLongest = PATH_MAX - 1;
    while (folder.size() + 1 + nameLength < kLongest) {
        const std::size_t room = kLongest - folder.size() - 1 - nameLength;
        folder.push_back('/');
        folder.append(room > 250 ? 200 : room - 1, 'd');
        if (mkdir(folder.c_str(), 0755) != 0) return {};
    }
    return folder;
}

}  // namespace pelmory::testing
