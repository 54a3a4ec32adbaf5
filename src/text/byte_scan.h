// Byte tests eight bytes at a time, for the scans over file text and record fields that run over
// every byte of a large input, and the hash of short byte strings that the tables build on.
//
// A block is eight bytes loaded as one 64-bit word in the machine's order; on a little-endian
// machine the byte at the lowest address is the lowest byte of the word, so FirstFlaggedByte
// gives the position of the first flagged byte in the text. Scans that rely on that order test
// kLittleEndian and fall back to a byte loop elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pelmory::byte_scan {

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// A byte 26 (Ctrl-Z) ends a text file: nothing from it on is read.
inline constexpr char kCtrlZ = 26;

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;      // 1 in every byte
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;  // the top bit of every byte

// Eight bytes at bytes as one block.
inline std::uint64_t LoadBlock(const char* bytes) {
    std::uint64_t block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

// Up to eight bytes as the low bytes of a block, the others zero.
inline std::uint64_t LoadShortBlock(const char* bytes, std::size_t size) {
    std::uint64_t block = 0;
    std::memcpy(&block, bytes, size);
    return block;
}

// Flags (the top bit of a byte) the bytes of a block below limit (at most 128). The lowest flag
// is always exact: a byte's subtraction borrows only from a byte below it that is itself below
// limit. Flags above the lowest one may be wrong, so only the lowest is used; whether any flag is
// set at all is exact.
inline std::uint64_t BytesBelow(std::uint64_t block, std::uint8_t limit) {
    return (block - kOnes * limit) & ~block & kHighBits;
}

// Flags the bytes equal to byte, with the same rule: the lowest flag is exact.
inline std::uint64_t BytesEqual(std::uint64_t block, char byte) {
    return BytesBelow(block ^ (kOnes * static_cast<unsigned char>(byte)), 1);
}

// Whether any byte of the block is zero.
inline bool HasZeroByte(std::uint64_t block) { return BytesBelow(block, 1) != 0; }

// The position (0 to 7) of the lowest flagged byte; flags must not be 0.
inline int FirstFlaggedByte(std::uint64_t flags) { return std::countr_zero(flags) / 8; }

// Whether any byte of text is zero, a block at a time (the last block overlaps the one before it
// when the size is not a multiple of eight).
inline bool HasZeroByte(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (HasZeroByte(LoadBlock(data + at))) return true;
        }
        return HasZeroByte(LoadBlock(data + size - 8));
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == '\0') return true;
    }
    return false;
}

// ---- Hashing ----------------------------------------------------------------------------------

// 2^64 divided by the golden ratio: multiplying by it spreads every input bit over the high bits.
inline constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15u;

// Folds one block into a hash; the shift brings the well-mixed high bits down to the low bits,
// which the tables use to pick a slot.
inline std::uint64_t MixHash(std::uint64_t hash, std::uint64_t block) {
    hash = (hash ^ block) * kHashFactor;
    return hash ^ (hash >> 29);
}

// The last step of a hash: a product's low bits depend only on the low bits of what was
// multiplied, so the high half is folded down first, and every bit then reaches the low bits.
inline std::uint64_t FinishHash(std::uint64_t hash) { return MixHash(hash ^ (hash >> 32), 0); }

// A hash of a byte string in which every byte and the size count: whole blocks, then the last
// eight bytes (overlapping the block before them), or for fewer than eight bytes the first and
// last four, or the bytes one by one below four; no loop over single bytes for longer strings.
// A seed (a number that stands for the rest of a key) gives another hash of the same bytes.
inline std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t hash = seed * kHashFactor ^ size;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) hash = MixHash(hash, LoadBlock(data + at));
        return FinishHash(MixHash(hash, LoadBlock(data + size - 8)));
    }
    if (size >= 4) {
        return FinishHash(MixHash(hash, LoadShortBlock(data, 4) | LoadShortBlock(data + size - 4, 4) << 32));
    }
    std::uint64_t tail = 0;
    for (std::size_t at = 0; at < size; ++at) tail = tail << 8 | static_cast<unsigned char>(data[at]);
    return FinishHash(MixHash(hash, tail));
}

}  // namespace pelmory::byte_scan
