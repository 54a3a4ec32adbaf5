// Texture and pak files made byte by byte by the tests and the case folders: a 100-byte header
// with its surface flags, contents and value at 88, 92 and 96, and paks of "PACK", the
// directory's offset and length, the entries' files and then the directory. These are the
// project's own made-up files; no game's file is kept anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmory::testing {

inline void PutWord(std::string& bytes, std::size_t at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(word >> (8 * i) & 0xFF);
}

// A texture file of size bytes (a whole header by default; fewer cut it) holding the numbers;
// the other bytes are a pattern, so that a word read from the wrong place shows.
inline std::string TextureFileBytes(std::uint32_t surfaceFlags, std::uint32_t contents, std::uint32_t value,
                                    std::size_t size = 100) {
    std::string bytes(size < 100 ? 100 : size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA0 + i % 32);
    PutWord(bytes, 88, surfaceFlags);
    PutWord(bytes, 92, contents);
    PutWord(bytes, 96, value);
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

}  // namespace pelmory::testing
