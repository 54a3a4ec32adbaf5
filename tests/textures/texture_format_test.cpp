/*
 * Checks how a texture header, a pak header and a pak entry are taken apart, and how texture names
 * are folded and screened. Small builders lay out raw bytes with PutWord, tables pair those bytes
 * with the expected outcome, and a loop runs each row under its own trace. The pak readers return
 * a problem text and fill an out parameter; an empty text means success, and only then are the
 * filled fields compared. The file size is handed over as a plain number, so limits can be tried
 * without building paks of that size.
 */
#include "textures/texture_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texture_fixtures.h"

namespace pelmory::texture_detail {
namespace {

using testing::PutWord;

TEST(TextureHeader, ReadsSurfaceFlagsContentsAndValueLittleEndianAt88) {
    // The filler is not zero, so a word read from a wrong offset does not pass for an empty field.
    std::string header(100, '\x5A');
    // Four different bytes, so a read in the wrong byte order gives another number.
    PutWord(header, 88, 0x04030201u);
    PutWord(header, 92, 0x80000010u);
    PutWord(header, 96, 0xFFFFFFFFu);
    const TextureNumbers numbers = NumbersOfHeader(reinterpret_cast<const unsigned char*>(header.data()));
    EXPECT_EQ(numbers, (TextureNumbers{.contents = 0x80000010u, .surfaceFlags = 0x04030201u, .value = 0xFFFFFFFFu}));
}

// A header of "PACK", the directory's offset and its length.
std::string PakHeader(std::uint32_t offset, std::uint32_t length, std::string_view magic = "PACK") {
    // The magic has to be four characters long, because the words go to the fixed places 4 and 8
    // of the 12 bytes.
    std::string bytes = std::string(magic) + std::string(8, '\0');
    PutWord(bytes, 4, offset);
    PutWord(bytes, 8, length);
    return bytes;
}

struct HeaderRow {
    const char* label;
    std::string bytes;
    std::uint64_t fileSize;
    std::string problem;
    std::uint64_t offset = 0;
    std::uint64_t entries = 0;
};

TEST(PakHeader, TakesADirectoryOnlyWhenItLiesWithinTheFile) {
    // The bounds are tried to the byte: 100 + 128 = 228 fits a file of 228 bytes and not one of
    // 227. 0xFFFFFFC0 + 0x80 wraps to 0x40 in 32 bits, which would seem to fit in 1000, so the sum
    // needs more than 32 bits. A length of 191 is two entries of 64 bytes with 63 left over, and
    // the rest is ignored.
    const std::vector<HeaderRow> rows = {
        {"an empty directory", PakHeader(12, 0), 12, "", 12, 0},
        {"two entries at the end", PakHeader(100, 128), 228, "", 100, 2},
        {"a directory longer than the rest of the file", PakHeader(100, 128), 227,
         "its directory reaches past the end of the file"},
        {"offset and length that wrap around in 32 bits", PakHeader(0xFFFFFFC0u, 0x80), 1000,
         "its directory reaches past the end of the file"},
        {"an offset past the end", PakHeader(2000, 0), 1000, "its directory reaches past the end of the file"},
        {"a length that is not a whole number of entries: its whole ones", PakHeader(12, 191), 1000, "", 12, 2},
        {"a length of less than one entry", PakHeader(12, 63), 1000, "", 12, 0},
        {"the most entries", PakHeader(12, 32768 * 64 + 63), 12 + 32768 * 64 + 63, "", 12, 32768},
        {"one entry more", PakHeader(12, 32769 * 64), 12 + 32769 * 64,
         "its directory holds more than 32768 entries, far more than a game's pak"},
        {"another magic", PakHeader(12, 0, "PAK0"), 12, "does not begin with PACK"},
        {"lower-case magic", PakHeader(12, 0, "pack"), 12, "does not begin with PACK"},
        {"eleven bytes", PakHeader(12, 0).substr(0, 11), 11, "shorter than a pak header"},
        {"nothing at all", "", 0, "shorter than a pak header"},
        {"just PACK", "PACK", 4, "shorter than a pak header"},
    };
    for (const HeaderRow& row : rows) {
        SCOPED_TRACE(row.label);
        // Starting at 99 makes a reader that leaves a field unset fail, even where 0 entries are
        // expected.
        PakDirectory directory{.offset = 99, .entries = 99};
        EXPECT_EQ(ReadPakHeader(row.bytes, row.fileSize, directory), row.problem);
        if (row.problem.empty()) {
            EXPECT_EQ(directory.offset, row.offset);
            EXPECT_EQ(directory.entries, row.entries);
        }
    }
}

// One directory entry: name bytes (zero-filled to 56), offset and length.
std::string EntryBytes(std::string_view name, std::uint32_t offset, std::uint32_t length) {
    // The name overwrites as many zeros as it has characters, so the entry stays 64 bytes long. A
    // name of 56 characters fills its field and leaves no zero byte before the offset.
    std::string bytes(64, '\0');
    bytes.replace(0, name.size(), name);
    PutWord(bytes, 56, offset);
    PutWord(bytes, 60, length);
    return bytes;
}

struct EntryRow {
    const char* label;
    std::string bytes;
    std::uint64_t fileSize;
    std::string problem;
    std::string name = {};
};

TEST(PakEntry, NamesAFileOnlyWithinThePakAndUpToAZeroByte) {
    const std::string longest(55, 'n');
    // The length 10 keeps the zero byte and the junk behind it in the string; without it the name
    // would end at the zero. 12 + 100 = 112 just fits the file, 12 + 101 does not, and 0xFFFFFF00
    // + 0x200 would wrap to 0x100.
    const std::vector<EntryRow> rows = {
        {"a file that ends the pak", EntryBytes("textures/e1u1/sky1.wal", 12, 100), 112, "", "textures/e1u1/sky1.wal"},
        {"letter case and backslashes", EntryBytes("TEXTURES\\E1U1\\Sky1.WAL", 12, 100), 500, "",
         "textures/e1u1/sky1.wal"},
        {"bytes after the zero are not the name", EntryBytes(std::string("a.wal\0junk", 10), 12, 100), 500, "",
         "a.wal"},
        {"55 characters and a zero", EntryBytes(longest, 12, 100), 500, "", longest},
        {"an empty name", EntryBytes("", 12, 0), 500, "", ""},
        {"56 characters, no zero byte", EntryBytes(std::string(56, 'n'), 12, 100), 500,
         "an entry's name has no zero byte"},
        {"one byte past the end", EntryBytes("a.wal", 12, 101), 112, "an entry reaches past the end of the file"},
        {"an offset past the end", EntryBytes("a.wal", 5000, 0), 112, "an entry reaches past the end of the file"},
        {"offset and length that wrap around in 32 bits", EntryBytes("a.wal", 0xFFFFFF00u, 0x200), 1000,
         "an entry reaches past the end of the file"},
    };
    for (const EntryRow& row : rows) {
        SCOPED_TRACE(row.label);
        PakEntry entry;
        // Only a pointer is passed, without a length, so each row must supply a whole 64-byte
        // entry.
        EXPECT_EQ(ReadPakEntry(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.fileSize, entry),
                  row.problem);
        if (row.problem.empty()) {
            EXPECT_EQ(entry.name, row.name);
        }
    }
}

TEST(PakEntry, ReadsTheOffsetAndLengthOfTheEntry) {
    const std::string bytes = EntryBytes("a.wal", 0x01020304u, 0x100);
    PakEntry entry;
    // The claimed size lies above 0x01020304 + 0x100, so the entry is accepted although no such
    // file is made.
    EXPECT_EQ(ReadPakEntry(reinterpret_cast<const unsigned char*>(bytes.data()), 0x02000000u, entry), "");
    EXPECT_EQ(entry.offset, 0x01020304u);
    EXPECT_EQ(entry.length, 0x100u);
}

TEST(ComparableName, LowersAsciiLettersOnlyAndReadsBackslashAsSlash) {
    EXPECT_EQ(ComparableName("TEXTURES\\E1U1\\Sky1.WAL"), "textures/e1u1/sky1.wal");
    EXPECT_EQ(ComparableName("a/b_C-1+2"), "a/b_c-1+2");
    EXPECT_EQ(ComparableName("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // bytes beyond ASCII stay
    EXPECT_EQ(ComparableName(""), "");
}

struct LookUpRow {
    const char* name;
    bool mayLookUp;
};

// A name that would lead out of the textures folder or to another root is never looked up;
// dots are only a ".." when they are a whole part of the name.
TEST(MayLookUp, RefusesNamesThatLeaveTheTexturesFolder) {
    // Both kinds of slash split a name into parts, and a part that is exactly two dots refuses it.
    // So "a/..b/c" passes while "a\..\b" does not. A leading slash, a drive colon and an empty
    // name are refused as well, but a single dot stays in the folder and is allowed.
    const std::vector<LookUpRow> rows = {
        {"e1u1/sky1", true},
        {"a..b", true},
        {"a/..b/c", true},
        {"a/b../c", true},
        {"...", true},
        {"./a", true},
        {"a.", true},
        {"..", false},
        {"../a", false},
        {"a/..", false},
        {"a/../b", false},
        {"a\\..\\b", false},
        {"a/..\\b", false},
        {"/a", false},
        {"\\a", false},
        {"c:a", false},
        {"C:/a", false},
        {"", false},
    };
    for (const LookUpRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MayLookUp(row.name), row.mayLookUp);
    }
}

}  // namespace
}  // namespace pelmory::texture_detail
