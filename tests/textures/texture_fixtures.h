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
#include "support/texture_bytes.h"
#include "textures/textures.h"

namespace pelmory::testing {

// A texture file of size bytes (a whole header by default) holding numbers.
inline std::string WalBytes(TextureNumbers numbers, std::size_t size = 100) {
    return TextureFileBytes(numbers.surfaceFlags, numbers.contents, numbers.value, size);
}

// A pak of texture files: each name, as the entry stores it, with its numbers.
inline std::string PakOf(const std::vector<std::pair<std::string, TextureNumbers>>& textures) {
    std::vector<PakEntrySpec> entries;
    for (const auto& [name, numbers] : textures) entries.push_back({name, WalBytes(numbers)});
    return PakBytes(entries);
}

// The game folders of the tests are scratch folders.
using GameFolder = ScratchFolder;

// Numbers that tell the files of a case apart.
inline TextureNumbers N(std::uint32_t n) { return {.contents = n, .surfaceFlags = 0x100 + n, .value = 0x10000 + n}; }

// Found in a game folder, loose (pak -1) or in a pak, from a file of a kind.
inline TextureFound In(std::uint32_t folder, std::int32_t pak, TextureNumbers numbers,
                       TextureFileKind kind = TextureFileKind::Wal) {
    return {.found = true, .numbers = numbers, .folder = folder, .pak = pak, .kind = kind};
}
inline TextureFound InJson(std::uint32_t folder, std::int32_t pak, TextureNumbers numbers) {
    return In(folder, pak, numbers, TextureFileKind::WalJson);
}

struct File {
    std::string name;  // below the scratch folder
    std::string bytes;
};

// One look-up in game folders of files made for it.
struct FindRow {
    const char* label;
    std::vector<File> files;
    std::string texture;
    TextureFound expected;
    std::vector<BadTextureFile> bad = {};  // names below the scratch folder
    std::vector<std::string> folders = {"a", "b"};
};

// Runs one row in a scratch folder of its own, with a fresh TextureFiles.
inline void CheckFind(const FindRow& row) {
    SCOPED_TRACE(row.label);
    const GameFolder scratch;
    for (const File& file : row.files) scratch.Write(file.name, file.bytes);
    std::vector<std::string> folders;
    for (const std::string& folder : row.folders) folders.push_back(scratch.File(folder));
    TextureFiles files;
    EXPECT_EQ(files.Find(folders, row.texture), row.expected);
    std::vector<BadTextureFile> bad;
    for (const BadTextureFile& file : row.bad) bad.push_back({scratch.File(file.file), file.reason});
    EXPECT_EQ(files.BadFiles(), bad);
}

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
    *out << "folder " << found.folder << " pak " << found.pak
         << (found.kind == TextureFileKind::WalJson ? " .wal_json " : " .wal ");
    PrintTo(found.numbers, out);
}
inline void PrintTo(const BadTextureFile& file, std::ostream* out) { *out << file.file << ": " << file.reason; }
}  // namespace pelmory
