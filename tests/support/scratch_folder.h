// A fresh, empty folder under the system's temporary folder, for the tests that need files.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The one scratch folder of the tests: made fresh and empty, removed with everything in it
// afterwards (its owner's permissions given back first, to it and all below it, for tests that
// take them away).
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix = "pelmory-test") : path_(MakeScratchFolder(prefix)) {
        if (path_.empty()) ADD_FAILURE() << "cannot make a scratch folder";
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        for (auto item = std::filesystem::recursive_directory_iterator(path_, ignored);
             item != std::filesystem::recursive_directory_iterator(); item.increment(ignored))
            std::filesystem::permissions(item->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                         ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Writes bytes to a file of the folder (its folders made on the way) and gives its name.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string file = File(name);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) ADD_FAILURE() << "cannot write " << file;
        return file;
    }
    void MakeFolder(std::string_view name) const {
        std::error_code ignored;
        std::filesystem::create_directories(File(name), ignored);
    }
    std::string Read(std::string_view name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names in the folder, sorted, hidden ones included.
    std::vector<std::string> Names() const { return NamesIn(path_); }
    static std::vector<std::string> NamesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

}  // namespace pelmory::testing
