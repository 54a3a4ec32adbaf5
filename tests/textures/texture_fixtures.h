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
