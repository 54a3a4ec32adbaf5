/*
 * Decodes texture headers and pak directories from buffers the caller has filled, and sets how
 * names are compared and which may be looked up. A pak takes two steps: ReadPakHeader checks the
 * first bytes and gives the directory's offset and entry count, then ReadPakEntry decodes one
 * entry at a time. Both return an empty text on success, else the reason. No state is kept between
 * calls.
 */
#include "textures/texture_format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "text/text.h"

namespace pelmory::texture_detail {

namespace {

// Built byte by byte, so neither alignment nor the machine's byte order matters: 10 00 00 80 gives
// 0x80000010. The casts come before the shifts because a high byte shifted as int would reach the
// sign bit.
std::uint32_t Word(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// The numbers are copied before the flags are merged; the other way round, each test would see its
// number as already held.
void TextureRead::FillFrom(const TextureRead& other) {
    if (!hasContents && other.hasContents) numbers.contents = other.numbers.contents;
    if (!hasSurfaceFlags && other.hasSurfaceFlags) numbers.surfaceFlags = other.numbers.surfaceFlags;
    if (!hasValue && other.hasValue) numbers.value = other.numbers.value;
    hasContents = hasContents || other.hasContents;
    hasSurfaceFlags = hasSurfaceFlags || other.hasSurfaceFlags;
    hasValue = hasValue || other.hasValue;
}

// Checks no length: header must point to at least kHeaderBytes bytes.
TextureNumbers NumbersOfHeader(const unsigned char* header) {
    TextureNumbers numbers;
    numbers.surfaceFlags = Word(header + 88);
    numbers.contents = Word(header + 92);
    numbers.value = Word(header + 96);
    return numbers;
}

std::string ReadPakHeader(std::string_view bytes, std::uint64_t fileSize, PakDirectory& directory) {
    if (bytes.size() < kPakHeaderBytes || fileSize < kPakHeaderBytes) return "shorter than a pak header";
    if (bytes.substr(0, 4) != "PACK") return "does not begin with PACK";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Held in 64 bits so the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and
    // pass.
    const std::uint64_t offset = Word(data + 4);
    const std::uint64_t length = Word(data + 8);
    if (offset + length > fileSize) return "its directory reaches past the end of the file";
    if (length / kPakEntryBytes > kMostPakEntries)
        return "its directory holds more than " + std::to_string(kMostPakEntries) + " entries, far more than a game's pak";
    directory.offset = offset;
    // Division drops a partial entry: a length of 130 gives 2 entries.
    directory.entries = length / kPakEntryBytes;
    return {};
}

std::string ReadPakEntry(const unsigned char* bytes, std::uint64_t fileSize, PakEntry& entry) {
    // The zero byte must lie within the 56 bytes, so a name has at most 55 characters.
    const void* end = std::memchr(bytes, 0, kPakNameBytes);
    if (end == nullptr) return "an entry's name has no zero byte";
    const auto nameLength = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes);
    // Assigned into the entry's own text, so that a loop over a directory reuses its room.
    entry.name.assign(reinterpret_cast<const char*>(bytes), nameLength);
    MakeComparable(entry.name);
    entry.offset = Word(bytes + kPakNameBytes);
    entry.length = Word(bytes + kPakNameBytes + 4);
    // By now entry is already overwritten, so its contents count only when the text returned is
    // empty.
    if (std::uint64_t{entry.offset} + entry.length > fileSize) return "an entry reaches past the end of the file";
    return {};
}

void MakeComparable(std::string& name) {
    AsciiLower(name);
    std::replace(name.begin(), name.end(), '\\', '/');
}

std::string ComparableName(std::string_view name) {
    std::string comparable(name);
    MakeComparable(comparable);
    return comparable;
}

// Compares whole parts: "a/../b" is refused, "a..b" is allowed.
bool MayLookUp(std::string_view texture) {
    if (texture.empty() || IsSeparator(texture[0])) return false;
    if (texture.size() >= 2 && texture[1] == ':') return false;  // a drive, "c:..."
    std::size_t start = 0;
    while (start <= texture.size()) {
        std::size_t end = start;
        while (end < texture.size() && !IsSeparator(texture[end])) ++end;
        if (texture.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace pelmory::texture_detail
