// Texture and pak files made by the tests, byte by byte, and a scratch game folder to put them
// in. The files are this project's own: a 100-byte header with the three words at 88, 92 and
// 96, and paks of that layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"
#include "textures/textures.h"

namespace pelmory::testing {

inline void PutWord(std::string& bytes, std::size_t at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(word >> (8 * i) & 0xFF);
}

// A texture file of size bytes (a whole header by default) holding numbers; the other bytes
// are a pattern, so that a word read from the wrong place shows.
inline std::string WalBytes(TextureNumbers numbers, std::size_t size = 100) {
    std::string bytes(size < 100 ? 100 : size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA0 + i % 32);
    PutWord(bytes, 88, numbers.surfaceFlags);
    PutWord(bytes, 92, numbers.contents);
    PutWord(bytes, 96, numbers.value);
    bytes.resize(size);
    return bytes;
}

struct PakEntrySpec {
    std::string name;  // zero-filled to 56 bytes; a name of 56 characters leaves no zero byte
    std::string data;
    std::optional<std::uint32_t> offset = {};  // where the entry says its file is, else where data went
    std::optional<std::uint32_t> length = {};  // else data.size()
};

// "PACK", the directory's offset and length, the entries' data, then the directory.
inline std::string PakBytes(const std::vector<PakEntrySpec>& entries) {
    std::string bytes = "PACK" + std::string(8, '\0');
    std::vector<std::uint32_t> offsets;
    for (const PakEntrySpec& entry : entries) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        bytes += entry.data;
    }
    const auto directory = static_cast<std::uint32_t>(bytes.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string record(64, '\0');
        record.replace(0, std::min<std::size_t>(entries[i].name.size(), 56), entries[i].name.substr(0, 56));
        PutWord(record, 56, entries[i].offset.value_or(offsets[i]));
        PutWord(record, 60, entries[i].length.value_or(static_cast<std::uint32_t>(entries[i].data.size())));
        bytes += record;
    }
    PutWord(bytes, 4, directory);
    PutWord(bytes, 8, static_cast<std::uint32_t>(entries.size() * 64));
    return bytes;
}

// A pak of texture files: each name, as the entry stores it, with its numbers.
inline std::string PakOf(const std::vector<std::pair<std::string, TextureNumbers>>& textures) {
    std::vector<PakEntrySpec> entries;
    for (const auto& [name, numbers] : textures) entries.push_back({name, WalBytes(numbers)});
    return PakBytes(entries);
}

// A scratch folder removed with everything in it afterwards; files are written below it, their
// folders made on the way.
class GameFolder {
public:
    GameFolder() : path_(MakeScratchFolder("pelmory-textures")) {
        if (path_.empty()) ADD_FAILURE() << "cannot make a scratch folder";
    }
    ~GameFolder() {
        std::error_code ignored;
        for (auto item = std::filesystem::recursive_directory_iterator(path_, ignored);
             item != std::filesystem::recursive_directory_iterator(); item.increment(ignored))
            std::filesystem::permissions(item->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                         ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

    void Write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path file = File(name);
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        ASSERT_TRUE(out.good()) << "cannot write " << file.string();
    }
    void MakeFolder(std::string_view name) const {
        std::error_code ignored;
        std::filesystem::create_directories(File(name), ignored);
    }

private:
    std::string path_;
};

}  // namespace pelmory::testing

namespace pelmory {
inline void PrintTo(const TextureNumbers& numbers, std::ostream* out) {
    *out << "{contents " << numbers.contents << ", surfaceFlags " << numbers.surfaceFlags << ", value "
         << numbers.value << "}";
}
inline void PrintTo(const TextureFound& found, std::ostream* out) {
    if (!found.found) {
        *out << "not found";
        return;
    }
    *out << "folder " << found.folder << " pak " << found.pak << " ";
    PrintTo(found.numbers, out);
}
inline void PrintTo(const BadTextureFile& file, std::ostream* out) { *out << file.file << ": " << file.reason; }
}  // namespace pelmory
