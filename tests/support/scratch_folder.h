// A fresh, empty folder under the system's temporary folder, for the tests that need files.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmory::testing {

// The new folder's name, or an empty text when none could be made. On POSIX systems it is
// made under TMPDIR (or /tmp) by mkdtemp.
inline std::string MakeScratchFolder(std::string_view prefix) {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / (std::string(prefix) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    return {};
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
}

}  // namespace pelmory::testing
