// The rows of the kinds of texture file, and their readers.
#include "textures/texture_sources.h"

#include <algorithm>
#include <array>

namespace pelmory::texture_detail {

namespace {

// A .wal: the numbers of its header, which a shorter file does not have.
std::string ReadWalFile(const FileBytes& file, TextureRead& read) {
    unsigned char header[kHeaderBytes];
    if (file.Size() < kHeaderBytes || !file.Read(0, header, kHeaderBytes)) return "shorter than a texture file's header";
    read.numbers = NumbersOfHeader(header);
    read.hasContents = read.hasSurfaceFlags = read.hasValue = true;
    return {};
}

// A .wal_json: a larger one is not read at all.
std::string ReadJsonFile(const FileBytes& file, TextureRead& read) {
    if (file.Size() > kMostJsonBytes) return "larger than 64 KiB";
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    if (!file.Read(0, bytes.data(), bytes.size())) return "cannot be read";
    return ReadJsonTexture(bytes, read);
}

constexpr std::array<TextureSource, 2> kSources = {{
    {TextureFileKind::WalJson, ".wal_json", ".wal_json in ", ReadJsonFile},
    {TextureFileKind::Wal, ".wal", "", ReadWalFile},
}};

// The report lists sources by kind in search order, which is the order of the kinds.
constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < kSources.size(); ++i)
        if (static_cast<std::size_t>(kSources[i].kind) != i) return false;
    return true;
}
static_assert(InKindOrder(), "the rows of the kinds of texture file must be in the order of TextureFileKind");

}  // namespace

bool ReadWhole(const ReadableFile& file, void* buffer, std::size_t size, std::uint64_t offset) {
    SystemError error = 0;
    return file.ReadUpTo(static_cast<char*>(buffer), size, offset, error) == static_cast<std::ptrdiff_t>(size);
}

std::span<const TextureSource> TextureSources() { return kSources; }

const TextureSource& SourceOfKind(TextureFileKind kind) { return kSources[static_cast<std::size_t>(kind)]; }

std::optional<std::string_view> TextureOfFileName(std::string_view name) {
    if (!name.starts_with(kTexturesFolder)) return std::nullopt;
    for (const TextureSource& source : TextureSources())
        if (name.size() >= kTexturesFolder.size() + source.extension.size() && name.ends_with(source.extension))
            return name.substr(kTexturesFolder.size(), name.size() - kTexturesFolder.size() - source.extension.size());
    return std::nullopt;
}

void BadFileList::Add(std::string file, std::string reason) {
    const std::lock_guard lock(mutex_);
    files_.push_back({std::move(file), std::move(reason)});
}

std::vector<BadTextureFile> BadFileList::Sorted() const {
    std::vector<BadTextureFile> files;
    {
        const std::lock_guard lock(mutex_);
        files = files_;
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace pelmory::texture_detail
