// The kinds of texture file as one ordered list: each kind is a row with the extension its files
// end in and the reader of its bytes. A game folder is searched row by row, each row loose
// below textures/ first and then in the paks in order, so another kind of file is another row
// and its reader. Also the pieces the search shares: reading parts of an open file, and the
// list of bad files met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "textures/texture_format.h"
#include "textures/textures.h"

namespace pelmory::texture_detail {

// Reads size bytes at offset, whatever number of reads that takes; false when they cannot all be
// read.
bool ReadWhole(const ReadableFile& file, void* buffer, std::size_t size, std::uint64_t offset);

// The bytes of one texture file: a loose file, or an entry of a pak (a part of the pak's file).
class FileBytes {
public:
    FileBytes(const ReadableFile& file, std::uint64_t offset, std::uint64_t size)
        : file_(file), offset_(offset), size_(size) {}
    std::uint64_t Size() const { return size_; }
    // Reads size bytes from at, which with size lies within the file; false when they cannot
    // all be read.
    bool Read(std::uint64_t at, void* buffer, std::size_t size) const {
        return ReadWhole(file_, buffer, size, offset_ + at);
    }

private:
    const ReadableFile& file_;
    std::uint64_t offset_;
    std::uint64_t size_;
};

// What a file of its kind gives, or (a non-empty text) why it is not a texture file.
using TextureReader = std::string (*)(const FileBytes& file, TextureRead& read);

struct TextureSource {
    TextureFileKind kind;
    std::string_view extension;    // after the texture's name: textures/TEXTURE.wal_json
    std::string_view reportStart;  // before the source's name in the report, "" for the first kind
    TextureReader read;
};

// Every kind, in search order.
std::span<const TextureSource> TextureSources();
const TextureSource& SourceOfKind(TextureFileKind kind);

// The folder of a game folder that holds the texture files, loose and in the paks.
inline constexpr std::string_view kTexturesFolder = "textures/";

// The texture that a comparable file name below the game folder is a file of, of some kind
// ("textures/e1u1/sky1.wal" gives "e1u1/sky1"), or none.
std::optional<std::string_view> TextureOfFileName(std::string_view name);

// The bad files met by the workers of a run, each with why.
class BadFileList {
public:
    void Add(std::string file, std::string reason);
    // Each once, in name order.
    std::vector<BadTextureFile> Sorted() const;

private:
    mutable std::mutex mutex_;
    std::vector<BadTextureFile> files_;
};

}  // namespace pelmory::texture_detail
