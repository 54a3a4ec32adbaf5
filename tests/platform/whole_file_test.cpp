// Reading a whole file, and a range of one, with the one reading loop of the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {

class Folder {
public:
    Folder() : path_(testing::MakeScratchFolder("pelmory-whole-file")) {}
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string path_;
};

// Bytes of every value, so that a zero byte, a Ctrl-Z or a CR is read as any other byte.
std::string Bytes(std::size_t size) {
    std::string bytes;
    for (std::size_t at = 0; at < size; ++at) bytes += static_cast<char>((at * 7 + at / 256) % 256);
    return bytes;
}

TEST(WholeFile, ReadsEveryByteOfFilesOfEverySizeIntoOneKeptBuffer) {
    const Folder folder;
    FileBuffer buffer;
    // Larger and smaller files in turn: the buffer grows for a larger one and is kept for a
    // smaller one, which must not show any byte of the one before.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{70000},
                                   std::size_t{3}, std::size_t{0}, std::size_t{1 << 20}, std::size_t{65536}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Bytes(size);
        const ReadableFile file(folder.Write("file" + std::to_string(size), bytes));
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.ReadWhole(buffer), 0);
        EXPECT_EQ(buffer.Bytes(), bytes);
        EXPECT_GT(buffer.capacity, size);  // the end is seen without growing
    }
}

TEST(WholeFile, ReadsAFileThatGrewOrShrankAfterItWasOpened) {
    const Folder folder;
    const std::string path = folder.Write("grows.map", "{\n}\n");
    const ReadableFile grown(path);
    ASSERT_TRUE(grown.IsOpen());
    const std::string more = Bytes(100000);
    std::ofstream(path, std::ios::binary | std::ios::app) << more;
    FileBuffer buffer;
    EXPECT_EQ(grown.ReadWhole(buffer), 0);
    EXPECT_EQ(buffer.Bytes(), "{\n}\n" + more);

    const ReadableFile shrunk(path);
    ASSERT_TRUE(shrunk.IsOpen());
    std::filesystem::resize_file(path, 2);
    EXPECT_EQ(shrunk.ReadWhole(buffer), 0);
    EXPECT_EQ(buffer.Bytes(), "{\n");
}

// A file whose size the system gives as 0 although it holds bytes.
TEST(WholeFile, ReadsAFileWhoseSizeIsNotKnownAhead) {
    const std::string name = "/proc/self/status";
    const ReadableFile file(name);
    if (!file.IsOpen() || file.Size() != 0) GTEST_SKIP() << "no such file of unknown size here";
    FileBuffer buffer;
    EXPECT_EQ(file.ReadWhole(buffer), 0);
    EXPECT_NE(buffer.Bytes().find("Name:"), std::string_view::npos);
}

struct RangeRow {
    const char* label;
    std::uint64_t offset;
    std::size_t size;
    std::size_t read;  // all of size, or what is left before the end
};

TEST(WholeFile, ReadsARangeUpToItsSizeOrTheEndOfTheFile) {
    const Folder folder;
    const std::string bytes = Bytes(200000);
    const ReadableFile file(folder.Write("pak0.pak", bytes));
    ASSERT_TRUE(file.IsOpen());
    const std::vector<RangeRow> rows = {
        {"a header", 0, 12, 12},
        {"the middle, in more than one read", 1000, 150000, 150000},
        {"up to the very end", 199936, 64, 64},
        {"past the end", 199990, 64, 10},
        {"from the end", 200000, 64, 0},
        {"beyond the end", 300000, 64, 0},
        {"nothing", 5, 0, 0},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<char> read(row.size + 1, '#');
        SystemError error = 0;
        ASSERT_EQ(file.ReadUpTo(read.data(), row.size, row.offset, error), static_cast<std::ptrdiff_t>(row.read));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(std::string(read.data(), row.read), bytes.substr(std::min<std::size_t>(row.offset, bytes.size()), row.read));
        EXPECT_EQ(read[row.read], '#');  // nothing written past what was read
    }
}

}  // namespace
}  // namespace pelmory
