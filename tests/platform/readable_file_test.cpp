#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace pelmory {
namespace {

class Folder {
public:
    Folder() : path_(testing::MakeScratchFolder("pelmory-files")) {}
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct OpenRow {
    const char* label;
    std::string name;
    bool opens;
    std::string failure;
};

// What the presence test cannot see between its look and the open: whatever is opened must be
// a regular file, and opening must not wait (a FIFO opened for reading blocking waits for a
// writer that may never come).
TEST(ReadableFile, OpensOnlyARegularFileAndNeverWaits) {
    const Folder folder;
    std::ofstream(folder.File("hall.map"), std::ios::binary) << "{\n}\n";
    ASSERT_EQ(mkfifo(folder.File("fifo.map").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(folder.File("folder.map").c_str(), 0755), 0);
    const std::vector<OpenRow> rows = {
        {"a regular file", folder.File("hall.map"), true, ""},
        {"a FIFO", folder.File("fifo.map"), false, "not a regular file"},
        {"a folder", folder.File("folder.map"), false, "not a regular file"},
        {"a device", "/dev/null", false, "not a regular file"},
        {"nothing", folder.File("missing.map"), false, "No such file or directory"},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.label);
        const ReadableFile file(row.name);
        EXPECT_EQ(file.IsOpen(), row.opens);
        EXPECT_EQ(file.Failure(), row.failure);
        if (row.opens) {
            EXPECT_EQ(file.Size(), 4u);
            char bytes[8] = {};
            SystemError error = 0;
            EXPECT_EQ(file.Read(bytes, sizeof bytes, error), 4);
        }
    }
}

}  // namespace
}  // namespace pelmory
