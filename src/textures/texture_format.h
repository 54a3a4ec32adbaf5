// The bytes of texture files (.wal and .wal_json) and pak files, read from buffers: what is
// inside the textures folder only. Nothing here opens a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textures/textures.h"

namespace pelmory::texture_detail {

// What one texture file gives: the numbers it holds, each marked as held or not. A .wal holds
// all three; a .wal_json those of its keys.
struct TextureRead {
    TextureNumbers numbers;
    bool hasContents = false;
    bool hasSurfaceFlags = false;
    bool hasValue = false;
    bool HoldsAll() const { return hasContents && hasSurfaceFlags && hasValue; }
    // Takes from other the numbers this one does not hold.
    void FillFrom(const TextureRead& other);
    bool operator==(const TextureRead&) const = default;
};

// A texture file begins with a header of this size; the little-endian 32-bit words at 88, 92
// and 96 are its surface flags, contents and value.
inline constexpr std::size_t kHeaderBytes = 100;
TextureNumbers NumbersOfHeader(const unsigned char* header);

// A JSON texture file is read only up to this size; a larger one is no texture file.
inline constexpr std::size_t kMostJsonBytes = 65536;
// The numbers of a JSON texture file's bytes (the rules are in textures.h); an empty text when
// they are one, else why not. Never throws but std::bad_alloc.
std::string ReadJsonTexture(std::string_view bytes, TextureRead& read);

// A pak file begins with "PACK", its directory's offset and its length; the directory is a run
// of entries of a 56-byte name ended by a zero byte, then the entry's offset and length. Bytes
// of a directory's length after its last whole entry are no entry, as the game reads it.
inline constexpr std::size_t kPakHeaderBytes = 12;
inline constexpr std::size_t kPakEntryBytes = 64;
inline constexpr std::size_t kPakNameBytes = 56;

// The most entries a pak's directory may hold to be read: a game's paks hold a few thousand, and
// reading and indexing a directory costs time in proportion to its entries, so a pak beyond
// this is taken as a broken one (named in the report) instead of costing seconds.
inline constexpr std::uint64_t kMostPakEntries = 32768;

struct PakDirectory {
    std::uint64_t offset = 0;
    std::uint64_t entries = 0;
};

// The directory of a pak file of fileSize bytes from its first kPakHeaderBytes bytes (fewer when
// the file is shorter), counted in whole entries; an empty text when they are one, else why not.
std::string ReadPakHeader(std::string_view bytes, std::uint64_t fileSize, PakDirectory& directory);

struct PakEntry {
    std::string name;  // lower case, "\" read as "/"
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// One directory entry of kPakEntryBytes bytes; an empty text when it names a file that lies
// within the pak, else why it does not.
std::string ReadPakEntry(const unsigned char* bytes, std::uint64_t fileSize, PakEntry& entry);

// A name as pak entries are compared: ASCII letters in lower case, "\" as "/".
std::string ComparableName(std::string_view name);
void MakeComparable(std::string& name);

// Whether a texture name may be looked up as a file: not empty, no ".." part, not beginning
// with a folder separator or a drive.
bool MayLookUp(std::string_view texture);

}  // namespace pelmory::texture_detail
