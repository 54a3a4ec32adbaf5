/*
 * Writes game folders of loose .wal files and paks, looks textures up with TextureFiles::Find and
 * compares the answers and the list of bad files with what is expected. An answer In(folder, pak,
 * numbers) holds the folder's place in the list given to Find, and pak -1 for a loose file. Where
 * files compete for one name they hold different N(n), so the numbers show which file was read.
 * Tables of rows go through Check; tests that need one TextureFiles over several look-ups build
 * the folder and the object themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "texture_fixtures.h"
#include "textures/textures.h"

namespace pelmory {
namespace {

using testing::GameFolder;
using testing::PakBytes;
using testing::PakEntrySpec;
using testing::PakOf;
using testing::PutWord;
using testing::WalBytes;

using testing::In;
using testing::N;

const std::string kSky = "textures/e1u1/sky1.wal";

void Check(const testing::FindRow& row) { testing::CheckFind(row); }
using testing::File;
using testing::FindRow;

TEST(TextureFiles, TakesTheFirstFileInSearchOrder) {
    // An empty answer, {}, means that no file was found. Some rows need an empty pak0.pak: without
    // it the paks would end at number 0 and pak1.pak would not be reached. The row with pak0 and
    // pak2 shows the same rule from the other side, since its texture lies behind the gap. A row
    // may end with its own list of game folders, as the one with a folder that is not there does.
    const std::vector<FindRow> rows = {
        {"a loose file", {{"a/" + kSky, WalBytes(N(1))}}, "e1u1/sky1", In(0, -1, N(1))},
        {"a pak entry", {{"a/pak0.pak", PakOf({{kSky, N(2)}})}}, "e1u1/sky1", In(0, 0, N(2))},
        {"pak0 before pak1", {{"a/pak0.pak", PakOf({{kSky, N(2)}})}, {"a/pak1.pak", PakOf({{kSky, N(3)}})}},
         "e1u1/sky1", In(0, 0, N(2))},
        {"a later pak", {{"a/pak0.pak", PakOf({{"textures/e1u1/sky2.wal", N(2)}})}, {"a/pak1.pak", PakOf({{kSky, N(3)}})}},
         "e1u1/sky1", In(0, 1, N(3))},
        {"an entry in capitals with backslashes", {{"a/pak0.pak", PakOf({{"TEXTURES\\E1U1\\SKY1.WAL", N(2)}})}},
         "e1u1/sky1", In(0, 0, N(2))},
        {"a texture written in capitals finds the lower-case file", {{"a/" + kSky, WalBytes(N(1))}}, "E1U1/Sky1",
         In(0, -1, N(1))},
        {"the loose file before the pak", {{"a/" + kSky, WalBytes(N(1))}, {"a/pak0.pak", PakOf({{kSky, N(2)}})}},
         "e1u1/sky1", In(0, -1, N(1))},
        {"the first game folder before the next, pak or not",
         {{"a/pak1.pak", PakOf({{kSky, N(2)}})}, {"a/pak0.pak", PakOf({})}, {"b/" + kSky, WalBytes(N(1))}},
         "e1u1/sky1", In(0, 1, N(2))},
        {"a later game folder", {{"a/pak0.pak", PakOf({})}, {"b/pak0.pak", PakOf({{kSky, N(3)}})}}, "e1u1/sky1",
         In(1, 0, N(3))},
        {"a game folder that does not exist", {{"b/" + kSky, WalBytes(N(1))}}, "e1u1/sky1", In(1, -1, N(1)),
         {}, {"missing", "b"}},
        {"the paks end at the first missing number",
         {{"a/pak0.pak", PakOf({})}, {"a/pak2.pak", PakOf({{kSky, N(3)}})}}, "e1u1/sky1", {}},
        {"the first of two entries of one name", {{"a/pak0.pak", PakOf({{kSky, N(2)}, {kSky, N(3)}})}}, "e1u1/sky1",
         In(0, 0, N(2))},
        {"only entries below textures/ and ending in .wal",
         {{"a/pak0.pak", PakOf({{"e1u1/sky1.wal", N(2)}, {"pics/e1u1/sky1.wal", N(3)}, {"textures/e1u1/sky1", N(4)}})}},
         "e1u1/sky1", {}},
        {"no file anywhere", {{"a/textures/e1u1/sky2.wal", WalBytes(N(1))}}, "e1u1/sky1", {}},
        {"a name with dots that are no .. part", {{"a/textures/e1u1/a..b.wal", WalBytes(N(1))}}, "e1u1/a..b",
         In(0, -1, N(1))},
        {"a longer file: the header is its first 100 bytes", {{"a/" + kSky, WalBytes(N(1), 4000)}}, "e1u1/sky1",
         In(0, -1, N(1))},
    };
    for (const FindRow& row : rows) Check(row);
}

// A broken file gives no numbers, is named with why, and the search goes on to the next file,
// which holds N(3).
TEST(TextureFiles, PassesOverBrokenFilesAndNamesThem) {
    // N(9) marks what must not be read: an answer that holds it came from a broken file.
    const std::string good = PakOf({{kSky, N(9)}});
    // The directory is the last part of the pak, so one byte less already makes it reach past the
    // end.
    std::string truncated = good.substr(0, good.size() - 1);
    // The words at bytes 4 and 8 of the header are the directory's offset and length. Their true
    // sum is 0x100000040, far past the end, but cut to 32 bits it is 0x40, which lies inside this
    // file. A check that added in 32 bits would let the pak through.
    std::string wrapping = good;
    PutWord(wrapping, 4, 0xFFFFFFC0u);  // with the length 0x80 it ends at 0x40 in 32 bits
    PutWord(wrapping, 8, 0x80);
    // A pak that can be opened but is broken does not end the paks as a missing number does:
    // pak1.pak is still searched.
    const File next{"a/pak1.pak", PakOf({{kSky, N(3)}})};
    const std::string past = "its directory reaches past the end of the file";
    const std::string skipped = "; such entries were skipped";
    // The name field of an entry has 56 bytes, and 9 + 43 + 4 fills it to the last one, which
    // leaves no room for the zero byte that should end the name.
    const std::string noName = std::string(kSky.substr(0, 9)) + std::string(43, 'n') + ".wal";  // 56 bytes
    // The last two values of an entry given to PakBytes replace its offset and length; {} leaves
    // the offset as it is. 99 bytes is one less than the header of a texture file. A fault in the
    // directory is named with the pak alone, a fault in the entry's own bytes with the pak and the
    // entry. A pak with two kinds of bad entry is named once, with the reason met first: the row
    // with noName and an entry of length 5000 expects the zero byte reason alone.
    const std::vector<FindRow> rows = {
        {"a truncated pak", {{"a/pak0.pak", truncated}, next}, "e1u1/sky1", In(0, 1, N(3)), {{"a/pak0.pak", past}}},
        {"a pak of its header alone", {{"a/pak0.pak", good.substr(0, 12)}, next}, "e1u1/sky1", In(0, 1, N(3)),
         {{"a/pak0.pak", past}}},
        {"a pak shorter than its header", {{"a/pak0.pak", "PACK\x0c"}, next}, "e1u1/sky1", In(0, 1, N(3)),
         {{"a/pak0.pak", "shorter than a pak header"}}},
        {"an empty pak", {{"a/pak0.pak", ""}, next}, "e1u1/sky1", In(0, 1, N(3)),
         {{"a/pak0.pak", "shorter than a pak header"}}},
        {"not a pak", {{"a/pak0.pak", "PK\x03\x04" + good.substr(4)}, next}, "e1u1/sky1", In(0, 1, N(3)),
         {{"a/pak0.pak", "does not begin with PACK"}}},
        {"a directory whose end wraps around in 32 bits", {{"a/pak0.pak", wrapping}, next}, "e1u1/sky1",
         In(0, 1, N(3)), {{"a/pak0.pak", past}}},
        {"an entry past the end", {{"a/pak0.pak", PakBytes({{kSky, WalBytes(N(9)), {}, 5000}})}, next}, "e1u1/sky1",
         In(0, 1, N(3)), {{"a/pak0.pak", "an entry reaches past the end of the file" + skipped}}},
        {"an entry whose end wraps around in 32 bits",
         {{"a/pak0.pak", PakBytes({{kSky, WalBytes(N(9)), 0xFFFFFF00u, 0x200}})}, next}, "e1u1/sky1", In(0, 1, N(3)),
         {{"a/pak0.pak", "an entry reaches past the end of the file" + skipped}}},
        {"an entry shorter than a texture header", {{"a/pak0.pak", PakBytes({{kSky, WalBytes(N(9), 99)}})}, next},
         "e1u1/sky1", In(0, 1, N(3)), {{"a/pak0.pak: " + kSky, "shorter than a texture file's header"}}},
        {"a short entry, then a whole one of the same name",
         {{"a/pak0.pak", PakBytes({{kSky, WalBytes(N(9), 99)}, {kSky, WalBytes(N(3))}})}}, "e1u1/sky1",
         In(0, 0, N(3)), {{"a/pak0.pak: " + kSky, "shorter than a texture file's header"}}},
        {"an entry name without a zero byte",
         {{"a/pak0.pak", PakOf({{noName, N(9)}})}, {"b/textures/" + std::string(43, 'n') + ".wal", WalBytes(N(3))}},
         std::string(43, 'n'), In(1, -1, N(3)), {{"a/pak0.pak", "an entry's name has no zero byte" + skipped}}},
        {"the other entries of a pak with a bad entry still count",
         {{"a/pak0.pak", PakBytes({{noName, WalBytes(N(9))}, {kSky, WalBytes(N(3)), {}, 5000}, {kSky, WalBytes(N(2))}})}},
         "e1u1/sky1", In(0, 0, N(2)), {{"a/pak0.pak", "an entry's name has no zero byte" + skipped}}},
        {"a loose file shorter than its header",
         {{"a/" + kSky, WalBytes(N(9), 99)}, {"a/pak0.pak", PakOf({{kSky, N(3)}})}}, "e1u1/sky1", In(0, 0, N(3)),
         {{"a/" + kSky, "shorter than a texture file's header"}}},
        {"an empty loose file", {{"a/" + kSky, ""}, {"b/" + kSky, WalBytes(N(3))}}, "e1u1/sky1", In(1, -1, N(3)),
         {{"a/" + kSky, "shorter than a texture file's header"}}},
    };
    for (const FindRow& row : rows) Check(row);
}

// A directory whose length is not a whole number of entries is read as the game reads it: its
// whole entries count, the bytes after them do not, and the pak is not named as bad.
TEST(TextureFiles, ReadsTheWholeEntriesOfADirectoryWithBytesOver) {
    // The wanted texture is the second entry, the last whole one, so a count rounded down too far
    // would lose it.
    const std::string sky2 = "textures/e1u1/sky2.wal";
    // An entry has 64 bytes; these are the least, a middle and the greatest number of bytes that
    // do not make another one.
    for (const std::uint32_t over : {1u, 32u, 63u}) {
        SCOPED_TRACE(over);
        // The extra bytes must really be in the file: with the longer length alone the directory
        // would reach past the end and the pak would be refused for that.
        std::string pak = PakOf({{kSky, N(1)}, {sky2, N(2)}}) + std::string(over, 'x');
        // 128 is two entries of 64 bytes; with 63 over, the length is 191 and still counts as two.
        PutWord(pak, 8, 128 + over);
        Check({"both entries", {{"a/pak0.pak", pak}}, "e1u1/sky2", In(0, 0, N(2))});
        // With a length of less than one entry the directory is empty.
        std::string shorter = pak;
        // The offset still points at the first entry, sky1 with N(1), but fewer than 64 bytes of
        // it belong to the directory.
        PutWord(shorter, 8, over);
        // N(3) from pak1 shows that pak0 gave no entry; N(1) would mean that the cut entry had
        // been read.
        Check({"no whole entry", {{"a/pak0.pak", shorter}, {"a/pak1.pak", PakOf({{kSky, N(3)}})}}, "e1u1/sky1",
               In(0, 1, N(3))});
    }
}

// Names that lead out of the textures folder are not looked up, even where a file answers to
// them, in a pak or loose.
TEST(TextureFiles, NeverLooksUpANameThatLeavesTheTexturesFolder) {
    // These files lie where a plain joining of the names would lead: textures/../secret.wal is
    // a/secret.wal, and sub/../sub/x is a file inside the textures folder. The pak holds entries
    // spelled with the .. itself, so a comparison of names would match too.
    const std::vector<File> files = {
        {"a/secret.wal", WalBytes(N(9))},
        {"a/textures/sub/x.wal", WalBytes(N(9))},
        {"a/" + kSky, WalBytes(N(9))},
        {"a/pak0.pak", PakOf({{"textures/../secret.wal", N(9)}, {"textures/sub/../sub/x.wal", N(9)}})},
    };
    // A .. part is refused even when the path comes back into the folder, and a backslash parts
    // names as a slash does. A slash or backslash at the start and a drive letter are refused as
    // well.
    for (const char* texture : {"../secret", "sub/../sub/x", "sub\\..\\sub\\x", "/e1u1/sky1", "\\e1u1/sky1",
                                "c:e1u1/sky1", ".."}) {
        // The answer is empty and no bad file is expected: such a name is no fault of any file.
        Check({texture, files, texture, {}});
    }
}

// A pak of entries names, each pointing at one of a few texture files.
std::string PakOfEntries(std::uint32_t entries, std::uint32_t files) {
    // The header has 12 bytes: PACK and two words, filled in below once the directory's place is
    // known.
    std::string pak = "PACK" + std::string(8, '\0');
    // Each texture file has 100 bytes, so file f begins at byte 12 + 100 * f. Sharing a few files
    // keeps a pak of many entries down to little more than its directory.
    for (std::uint32_t file = 0; file < files; ++file) pak += WalBytes(N(file));
    const auto directory = static_cast<std::uint32_t>(pak.size());
    PutWord(pak, 4, directory);
    PutWord(pak, 8, entries * 64);
    // The zeros end each name and fill the rest of its field. The string gets its full size before
    // the loop, as pointers into it would not outlast a later growth.
    pak.resize(directory + std::size_t{entries} * 64, '\0');
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        // An entry is 56 bytes of name, then the offset and the length of its file, 4 bytes each.
        char* record = pak.data() + directory + std::size_t{entry} * 64;
        std::snprintf(record, 56, "textures/big/t%07u.wal", static_cast<unsigned>(entry));
        std::string word(8, '\0');
        // The remainder is taken first, then multiplied: with 7 files, entry 16383 has remainder 3
        // and points at byte 12 + 300 = 312.
        PutWord(word, 0, 12 + entry % files * 100);
        PutWord(word, 4, 100);
        // PutWord writes into a string, so both words are made in one and copied behind the name.
        word.copy(record + 56, 8);
    }
    return pak;
}

// The most entries a pak may hold: each is found by name, without a buffer of the directory's
// size, and finds its own file.
TEST(TextureFiles, FindsEntriesInAPakOfTheMostEntries) {
    // The greatest number that is accepted; the next test begins at one more.
    constexpr std::uint32_t kEntries = 32768;
    // Neighbouring entries point at different files, so an answer taken from the entry beside the
    // right one shows in its numbers.
    constexpr std::uint32_t kFiles = 7;
    const GameFolder scratch;
    scratch.Write("a/pak0.pak", PakOfEntries(kEntries, kFiles));
    TextureFiles files;
    const std::vector<std::string> folders = {scratch.File("a")};
    // The first two, the last two and one in the middle: a search that is off by one at an end
    // fails here. Their files are 0, 1, 3, 6 and 0.
    for (const std::uint32_t entry : {0u, 1u, 16383u, 32766u, 32767u}) {
        char name[32];
        std::snprintf(name, sizeof name, "big/t%07u", static_cast<unsigned>(entry));
        SCOPED_TRACE(name);
        EXPECT_EQ(files.Find(folders, name), In(0, 0, N(entry % kFiles)));
    }
    // The first name after the last entry; a search that runs past the directory's end would go
    // wrong here.
    EXPECT_EQ(files.Find(folders, "big/t0032768"), TextureFound{});
    EXPECT_EQ(files.BadFiles(), std::vector<BadTextureFile>{});
}

// A pak of more entries, a million among them (64 MB of directory), is no game's pak: it is not
// read beyond its header, it is named, and the search goes on to the next pak.
TEST(TextureFiles, PassesOverAPakOfTooManyEntries) {
    // 32769 is one above the limit, and a million entries of 64 bytes make 64,000,000 bytes.
    for (const std::uint32_t entries : {32769u, 1000000u}) {
        SCOPED_TRACE(entries);
        const GameFolder scratch;
        scratch.Write("a/pak0.pak", PakOfEntries(entries, 3));
        // pak0 holds an entry of this name too, with N(1), so N(9) shows that its directory was
        // passed over.
        scratch.Write("a/pak1.pak", PakOf({{"textures/big/t0000001.wal", N(9)}}));
        TextureFiles files;
        const std::vector<std::string> folders = {scratch.File("a")};
        EXPECT_EQ(files.Find(folders, "big/t0000001"), In(0, 1, N(9)));
        const std::vector<BadTextureFile> bad = files.BadFiles();
        // ASSERT and not EXPECT, since the next line reads bad[0], which an empty list does not
        // have.
        ASSERT_EQ(bad.size(), 1u);
        EXPECT_EQ(bad[0].reason, "its directory holds more than 32768 entries, far more than a game's pak");
    }
}

// Each texture is looked up once per game folder and run: the answer stays when the files go.
TEST(TextureFiles, KeepsEachAnswerForTheRun) {
    const GameFolder scratch;
    scratch.Write("a/" + kSky, WalBytes(N(1)));
    scratch.Write("a/pak0.pak", PakOf({{"textures/e1u1/sky2.wal", N(2)}}));
    const std::vector<std::string> folders = {scratch.File("a")};
    // One object for the whole test: the kept answers belong to it.
    TextureFiles files;
    EXPECT_EQ(files.Find(folders, "e1u1/sky1"), In(0, -1, N(1)));
    EXPECT_EQ(files.Find(folders, "e1u1/sky2"), In(0, 0, N(2)));
    // No file of this name is there yet. That answer is kept as well, as the look-up after the
    // writing below shows.
    EXPECT_EQ(files.Find(folders, "e1u1/sky3"), TextureFound{});
    // sky1 changes its numbers and sky3 comes into being, so a second reading of the disk would
    // show as N(5) or N(6).
    scratch.Write("a/" + kSky, WalBytes(N(5)));
    scratch.Write("a/textures/e1u1/sky3.wal", WalBytes(N(6)));
    EXPECT_EQ(files.Find(folders, "e1u1/sky1"), In(0, -1, N(1)));
    // Capitals lead to the same kept answer, not to a new look-up.
    EXPECT_EQ(files.Find(folders, "E1U1/SKY1"), In(0, -1, N(1)));
    EXPECT_EQ(files.Find(folders, "e1u1/sky3"), TextureFound{});
    // The same folder later in another map's list answers from what it found.
    EXPECT_EQ(files.Find({scratch.File("b"), scratch.File("a")}, "e1u1/sky2"), In(1, 0, N(2)));
}

// A bad pak is named once however many textures pass over it, a bad loose file once however
// often it is met; the list is in name order.
TEST(TextureFiles, NamesEachBadFileOnceInNameOrder) {
    const GameFolder scratch;
    // Only the 4 bytes of the mark, less than the 12 of a header.
    scratch.Write("b/pak0.pak", "PACK");
    scratch.Write("a/textures/x.wal", "short");
    // The folders are searched with b first, but the list below has a first: its order is that of
    // the names, not that in which the faults were met.
    const std::vector<std::string> folders = {scratch.File("b"), scratch.File("a")};
    TextureFiles files;
    for (const char* texture : {"x", "y", "z", "x"}) EXPECT_EQ(files.Find(folders, texture), TextureFound{});
    // Another list of folders, so the bad loose file is met by a different call and must still be
    // named once.
    EXPECT_EQ(files.Find({scratch.File("a")}, "x"), TextureFound{});
    EXPECT_EQ(files.BadFiles(), (std::vector<BadTextureFile>{
                                    {scratch.File("a/textures/x.wal"), "shorter than a texture file's header"},
                                    {scratch.File("b/pak0.pak"), "shorter than a pak header"}}));
}

// Workers share one TextureFiles: at once they get what one thread alone gets.
TEST(TextureFiles, AnswersSeveralThreadsAtOnceAsOneAlone) {
    const GameFolder scratch;
    std::vector<std::pair<std::string, TextureNumbers>> inPak;
    for (std::uint32_t n = 0; n < 300; ++n) inPak.push_back({"textures/t/" + std::to_string(n) + ".wal", N(n)});
    scratch.Write("a/pak0.pak", PakOf(inPak));
    // Every seventh texture is also loose, with numbers 1000 higher, so both kinds of source are
    // read while the threads run.
    for (std::uint32_t n = 0; n < 300; n += 7) scratch.Write("a/textures/t/" + std::to_string(n) + ".wal", WalBytes(N(1000 + n)));
    const std::vector<std::string> folders = {scratch.File("b"), scratch.File("a")};
    // The folder b is never made, so what is found has folder 1. From 300 on there is no file, and
    // the threads ask for those names too.
    const auto expected = [](std::uint32_t n) {
        if (n >= 300) return TextureFound{};
        return n % 7 == 0 ? In(1, -1, N(1000 + n)) : In(1, 0, N(n));
    };
    TextureFiles files;
    // The outer vector has its full size before the first thread starts, and each thread adds to
    // its own inner one, so the results need no lock.
    std::vector<std::vector<TextureFound>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t thread = 0; thread < results.size(); ++thread) {
        // The thread's number is captured by value, as the loop changes its variable while the
        // threads run.
        threads.emplace_back([&, thread] {
            // 13 and 350 have no common factor, so each thread asks for all 350 names once. The
            // shift by 41 gives each another start: thread 0 begins with 0, 13, 26 and thread 1
            // with 41, 54, 67. They meet the same names at different times, some new and some
            // already answered.
            for (std::uint32_t n = 0; n < 350; ++n)
                results[thread].push_back(files.Find(folders, "t/" + std::to_string((n * 13 + thread * 41) % 350)));
        });
    }
    // The results may be read once all threads have ended.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t thread = 0; thread < results.size(); ++thread) {
        for (std::uint32_t n = 0; n < 350; ++n) {
            // The same formula as in the threads, so that place n of a result is compared with the
            // name that was asked for there.
            const std::uint32_t texture = static_cast<std::uint32_t>((n * 13 + thread * 41) % 350);
            EXPECT_EQ(results[thread][n], expected(texture)) << "thread " << thread << ", t/" << texture;
        }
    }
    EXPECT_EQ(files.BadFiles(), std::vector<BadTextureFile>{});
}

}  // namespace
}  // namespace pelmory
