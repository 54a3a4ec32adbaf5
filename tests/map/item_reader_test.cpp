#include "map/item_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "map_test_support.h"

namespace pelmory {
namespace {

using testing::Repeat;

// Reads items the way the map reader's loop does: one item, then stop if nothing is left.
std::vector<std::string> CutItems(ItemReader& reader) {
    std::vector<std::string> items;
    // AtEnd is asked only after an item has been taken, so empty input still yields one empty
    // item, while "a\r" yields just "a" because the line end is consumed with it.
    do {
        items.emplace_back(reader.Next());
    } while (!reader.AtEnd());
    return items;
}

std::vector<std::string> CutItems(std::string_view bytes) {
    ItemReader reader(bytes);
    return CutItems(reader);
}

using namespace std::string_literals;

// A double quote, the text and what follows, built by appending (GCC 12 warns wrongly about
// prepending to a std::string).
std::string InQuotes(std::string_view text, std::string_view after) {
    // No closing quote is added here; the caller passes it in after. With a text of 4096 letters
    // and bc" d behind it, the quote comes two characters past the limit and is ordinary text of
    // the next item.
    std::string out = "\"";
    out += text;
    out += after;
    return out;
}

// The bytes are a std::string because some rows contain zero bytes. Their literals need the s
// suffix, which keeps the full length where a plain C string would stop at the first zero.
struct ItemRow {
    const char* label;
    std::string bytes;
    std::vector<std::string> items;
};

TEST(ItemReader, CutsBytesIntoItems) {
    // This fills one item exactly, so whatever follows it in a row shows where the cut falls. A
    // zero byte uses up a place too: 4095 letters and a zero fill the item, and xyz starts the
    // next one.
    const std::string a4096 = Repeat("a", 4096);
    const std::vector<ItemRow> rows = {
        {"empty file gives one empty item", "", {""}},
        {"blanks only", "  \t ", {""}},
        {"quoted key and value", "\"classname\" \"worldspawn\"\r\n", {"classname", "worldspawn"}},
        {"unquoted item keeps inner and trailing blanks", "  a b  ,c\r\n", {"a b  ", "c"}},
        {"a tab is skipped before an item but kept inside it", "\tx\t\n", {"x\t"}},
        {"a quote inside an unquoted item is ordinary", "ab\"cd\" e\n", {"ab\"cd\" e"}},
        {"a quoted item keeps blanks and commas", "\" a, b \"\n", {" a, b "}},
        {"line ends and commas end empty items", "\r\n,\n", {"", "", ""}},
        {"a lone CR ends a line and keeps the next character", "a\rb\r\n", {"a", "b"}},
        {"LF then CR are two line ends", "a\n\rb", {"a", "", "b"}},
        {"a CR as the last byte ends the last item", "a\r", {"a"}},
        {"blanks and one comma after a closing quote are consumed", "\"a\"  ,b\n", {"a", "b"}},
        {"only one comma after a closing quote", "\"a\",,b", {"a", "", "b"}},
        {"other text after a closing quote starts the next item", "\"k\"v  \n", {"k", "v  "}},
        {"a line end after a closing quote is consumed", "\"k\"\r\n\"v\"", {"k", "v"}},
        {"two quotes make an empty item", "\"\" \"v\"\n", {"", "v"}},
        {"a line end inside quotes ends the item", "\"abc\r\ndef\"", {"abc", "def\""}},
        {"the end of the file ends a quoted item", "\"abc", {"abc"}},
        {"Ctrl-Z ends the file", "a\x1a b\n", {"a"}},
        {"Ctrl-Z inside quotes ends the file", "\"a\x1a\"b\"", {"a"}},
        {"Ctrl-Z at the start of an item", "a\n\x1a", {"a"}},
        {"Ctrl-Z after a CR", "a\r\x1a\n", {"a"}},
        {"a zero byte ends the text, the rest of the item is dropped", "ab\0cd,e"s, {"ab", "e"}},
        {"a zero byte in quotes", "\"a\0b\" c"s, {"a", "c"}},
        {"an item ends at 4096 characters", a4096 + "b\n", {a4096, "b"}},
        {"blanks and a comma after a full item are consumed", a4096 + "  ,b", {a4096, "b"}},
        {"a line end right after a full item is consumed", a4096 + "\r\nb", {a4096, "b"}},
        {"a full quoted item leaves its rest as the next item", InQuotes(a4096, "bc\" d\n"),
         {a4096, "bc\" d"}},
        {"zero bytes count toward the limit", Repeat("a", 4095) + "\0xyz\n"s,
         {Repeat("a", 4095), "xyz"}},
        {"characters after a zero byte count toward the limit", "a\0"s + Repeat("b", 4094) + "cd",
         {"a", "cd"}},
    };
    for (const ItemRow& row : rows) {
        // The trace names the failing row, and EXPECT lets the remaining rows run after a
        // mismatch.
        SCOPED_TRACE(row.label);
        EXPECT_EQ(CutItems(row.bytes), row.items);
    }
}

// Map-like text with every kind of item, line end and character that matters to the reader.
std::string MixedText(std::size_t size) {
    // The C++ standard fixes the output of mt19937 for a given seed, so the same text comes out on
    // each run and a failure can be repeated. Plain remainders are used below because the results
    // of the standard distributions differ between libraries.
    std::mt19937 random(12345);
    // Pieces are joined without separators, so one can change how the next is read: the CR piece
    // followed by the LF piece is a single line end, and a lone quote at the start of an item
    // takes in a following comma. No piece holds a Ctrl-Z, which would end the reading early.
    const std::vector<std::string> small = {"\"classname\" \"worldspawn\"\r\n",
                                            "{\r\n",
                                            "}\n",
                                            "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) tex 0 0 0 1 1 0 0 0\r",
                                            "// comment, with a comma\r\n",
                                            "  \t",
                                            ",",
                                            "\"",
                                            "\"quoted, \tvalue\"  ,",
                                            "\0"s,
                                            "\r",
                                            "\n"};
    // The lengths lie around the limit of 4096. At the start of an item, 4095 leaves room for one
    // more character, 5000 leaves 904 for the next item and the quoted 4100 leaves 4.
    const std::vector<std::string> large = {Repeat("x", 4095), Repeat("y", 5000) + "\n",
                                            InQuotes(Repeat("q", 4100), "\"\r\n")};
    std::string text;
    // Pieces are added whole, so the text has at least size bytes and may run past it.
    while (text.size() < size) {
        text += random() % 32 == 0 ? large[random() % large.size()] : small[random() % small.size()];
    }
    return text;
}

TEST(ItemReader, ReadsAFileInChunksAsItReadsMemory) {
    testing::ScratchFolder dir;
    const std::string text = MixedText(5 * ItemReader::kChunkSize);
    const std::string path = dir.File("mixed.map");
    testing::WriteBytes(path, text);

    const ReadableFile file(path);
    ASSERT_TRUE(file.IsOpen());
    ItemReader fromFile(file);
    const std::vector<std::string> items = CutItems(fromFile);

    EXPECT_EQ(fromFile.ReadError(), 0);
    EXPECT_EQ(items, CutItems(text));
    EXPECT_GT(items.size(), 1000u);
}

// The buffer boundary falls between the CR and the LF of one line end, and a Ctrl-Z is the
// first byte of a later chunk.
TEST(ItemReader, KeepsLineEndsAndCtrlZWholeAcrossChunks) {
    constexpr std::size_t kChunk = ItemReader::kChunkSize;
    std::string text = Repeat("x,", (kChunk - 2) / 2) + "a\r\nb\n";
    const std::size_t yCount = 2 * kChunk - 1 - text.size();
    text += Repeat("y", yCount) + "\n\x1a" + "after";
    ASSERT_EQ(text[kChunk - 1], '\r');
    ASSERT_EQ(text[2 * kChunk], '\x1a');
    std::vector<std::string> expected((kChunk - 2) / 2, "x");
    expected.push_back("a");
    expected.push_back("b");
    for (std::size_t i = 0; i < yCount / 4096; ++i) expected.push_back(Repeat("y", 4096));
    expected.push_back(Repeat("y", yCount % 4096));

    testing::ScratchFolder dir;
    const std::string path = dir.File("boundary.map");
    testing::WriteBytes(path, text);
    const ReadableFile file(path);
    ASSERT_TRUE(file.IsOpen());
    ItemReader fromFile(file);
    const std::vector<std::string> items = CutItems(fromFile);

    EXPECT_EQ(items, expected);
    EXPECT_EQ(CutItems(text), expected);
}

// What ended each item: a zero byte that cut its text, a Ctrl-Z that cut the item and the file;
// and where the Ctrl-Z stands. Each text is read from memory and, with the Ctrl-Z or zero byte
// placed across a chunk boundary, from a file.
TEST(ItemReader, TellsWhatCutAnItemShortAndWhereTheCtrlZStands) {
    struct Row {
        const char* label;
        std::string bytes;
        std::vector<std::string> cuts;  // per item: "" none, "0" a zero byte, "z" a Ctrl-Z, "0z" both
        std::size_t ctrlZ;              // std::string::npos when reading ends without one
    };
    const std::size_t none = std::string::npos;
    const std::vector<Row> rows = {
        {"no cut", "a,b\r\n", {"", ""}, none},
        {"a zero byte", "a\0b,c"s, {"0", ""}, none},
        {"a zero byte at the end of its line", "a\0\nc"s, {"0", ""}, none},
        {"a zero byte in quotes", "\"a\0b\" c"s, {"0", ""}, none},
        {"a Ctrl-Z inside an item", "ab\x1a,c", {"z"}, 2},
        {"a Ctrl-Z inside quotes", "\"a\x1a\"", {"z"}, 2},
        {"a zero byte, then a Ctrl-Z in the same item", "a\0b\x1a"s, {"0z"}, 3},
        {"a Ctrl-Z after a line end cuts no item", "a\r\n\x1a b", {""}, 3},
        {"a Ctrl-Z after blanks starts no item", "a,  \x1a", {"", ""}, 4},
        {"a Ctrl-Z after a closing quote cuts no item", "\"a\" \x1a", {""}, 4},
        {"a Ctrl-Z after a full item cuts no item", Repeat("a", 4096) + "\x1a", {""}, 4096},
    };
    const auto cutsOf = [](ItemReader& reader) {
        std::vector<std::string> cuts;
        do {
            reader.Next();
            cuts.push_back(std::string(reader.LastItemHeldZeroByte() ? "0" : "") +
                           (reader.LastItemEndedAtCtrlZ() ? "z" : ""));
        } while (!reader.AtEnd());
        return cuts;
    };
    testing::ScratchFolder dir;
    const std::string path = dir.File("cut.map");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ItemReader fromMemory(row.bytes);
        EXPECT_EQ(cutsOf(fromMemory), row.cuts);
        EXPECT_EQ(fromMemory.StoppedAtCtrlZ(), row.ctrlZ != none);
        if (row.ctrlZ != none) {
            EXPECT_EQ(fromMemory.CtrlZOffset(), row.ctrlZ);
        }
        // The same text after full chunks of commas, so that its first byte opens the second chunk.
        const std::string shifted = std::string(ItemReader::kChunkSize, ',') + row.bytes;
        testing::WriteBytes(path, shifted);
        const ReadableFile file(path);
        ASSERT_TRUE(file.IsOpen());
        ItemReader fromFile(file);
        std::vector<std::string> cuts = cutsOf(fromFile);
        ASSERT_GT(cuts.size(), ItemReader::kChunkSize);
        cuts.erase(cuts.begin(), cuts.begin() + ItemReader::kChunkSize);
        EXPECT_EQ(cuts, row.cuts);
        EXPECT_EQ(fromFile.StoppedAtCtrlZ(), row.ctrlZ != none);
        if (row.ctrlZ != none) {
            EXPECT_EQ(fromFile.CtrlZOffset(), ItemReader::kChunkSize + row.ctrlZ);
        }
    }
}

#ifndef _WIN32  // a file whose reading fails: Linux only
TEST(ItemReader, ReportsAFailedRead) {
    // Reading address 0 of the process's own memory fails with EIO on Linux.
    const ReadableFile file("/proc/self/mem");
    if (!file.IsOpen()) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    ItemReader reader(file);
    EXPECT_EQ(reader.Next(), "");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadError(), EIO);
}
#endif

}  // namespace
}  // namespace pelmory
