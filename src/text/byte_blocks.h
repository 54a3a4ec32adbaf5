// Byte tests eight bytes at a time, for the scans over file text that run over every byte of a
// large input (the item reader's search for the end of a run) and for HashBytes, which reads its
// bytes as blocks. The hash itself and the Ctrl-Z that ends a text file are in text.h.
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

namespace pelmory::byte_scan {

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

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

// The position (0 to 7) of the lowest flagged byte; flags must not be 0.
inline int FirstFlaggedByte(std::uint64_t flags) { return std::countr_zero(flags) / 8; }

}  // namespace pelmory::byte_scan
