// The eight-bytes-at-a-time byte tests against a byte-by-byte walk, and the byte-string hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "text/byte_blocks.h"
#include "text/text.h"

namespace pelmory {
namespace {

using namespace byte_scan;

// The position of the first byte of the block that passes the test, or 8.
template <typename Test>
int FirstByteLiterally(const char* bytes, Test test) {
    for (int i = 0; i < 8; ++i) {
        if (test(static_cast<unsigned char>(bytes[i]))) return i;
    }
    return 8;
}

int FirstFlagged(std::uint64_t flags) { return flags == 0 ? 8 : FirstFlaggedByte(flags); }

TEST(ByteScan, FirstFlaggedByteIsTheFirstByteThatPasses) {
    if constexpr (!kLittleEndian) GTEST_SKIP() << "positions follow the little-endian order";
    std::mt19937 random(7);
    // Bytes near the limits and the borrows between them: every byte below, at and above each
    // limit, mixed in every order.
    const unsigned char kBytes[] = {0, 1, 9, 10, 13, 26, 31, 32, 33, 41, 42, 43, 44, 127, 128, 129, 200, 255};
    for (int round = 0; round < 200000; ++round) {
        char bytes[8];
        for (char& byte : bytes) byte = static_cast<char>(kBytes[random() % std::size(kBytes)]);
        const std::uint64_t block = LoadBlock(bytes);
        for (const std::uint8_t limit : {std::uint8_t{1}, std::uint8_t{32}, std::uint8_t{42}, std::uint8_t{128}}) {
            ASSERT_EQ(FirstFlagged(BytesBelow(block, limit)),
                      FirstByteLiterally(bytes, [&](unsigned char c) { return c < limit; }))
                << "limit " << int{limit};
        }
        for (const char byte : {',', '"', '\0', '\x1a'}) {
            ASSERT_EQ(FirstFlagged(BytesEqual(block, byte)),
                      FirstByteLiterally(bytes, [&](unsigned char c) { return c == static_cast<unsigned char>(byte); }));
        }
    }
}

TEST(ByteScan, LoadsShortBlocksZeroFilled) {
    const char bytes[] = "abcdefgh";
    std::uint64_t expected = 0;
    std::memcpy(&expected, bytes, 3);
    EXPECT_EQ(LoadShortBlock(bytes, 3), expected);
    EXPECT_EQ(LoadShortBlock(bytes, 0), 0u);
    EXPECT_EQ(LoadShortBlock(bytes, 8), LoadBlock(bytes));
}

TEST(HashBytes, EveryByteAndTheSizeChangeTheHash) {
    // Texts of every size to 40, then each with one byte changed, and each one byte longer with a
    // zero byte: all distinct hashes, also in the low bits that pick a slot.
    std::set<std::uint64_t> hashes;
    std::set<std::uint64_t> lowBits;
    std::size_t texts = 0;
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
        const auto add = [&](const std::string& one) {
            ++texts;
            hashes.insert(HashBytes(one));
            lowBits.insert(HashBytes(one) & 0xFFFFF);
        };
        add(text);
        std::string longer = text;
        longer += '\0';
        add(longer);
        for (std::size_t at = 0; at < size; ++at) {
            std::string changed = text;
            changed[at] = static_cast<char>(changed[at] ^ 0x40);
            add(changed);
        }
    }
    EXPECT_EQ(hashes.size(), texts);
    EXPECT_GE(lowBits.size(), texts - 2);  // 20 bits for about 900 texts: a collision or two at most
    // Seeds give other hashes of the same bytes.
    EXPECT_NE(HashBytes("lava1", 1), HashBytes("lava1", 2));
    EXPECT_NE(HashBytes("lava1", 1), HashBytes("lava1"));
    EXPECT_NE(HashBytes("", 1), HashBytes(""));
}

TEST(HashBytes, NamesThatDifferInTheirLastBytesSpreadOverTheSlots) {
    // Definition names like M00000 to M09999 differ only in their last characters; their hashes
    // must still pick nearly distinct slots among 32768.
    std::set<std::uint64_t> slots;
    for (int n = 0; n < 10000; ++n) {
        std::string name = "M";
        name += IntegerText(100000 + n).substr(1);
        slots.insert(HashBytes(name) & 32767);
    }
    EXPECT_GT(slots.size(), 8000u);
}

}  // namespace
}  // namespace pelmory
