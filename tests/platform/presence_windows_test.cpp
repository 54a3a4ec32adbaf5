// The presence rule on Windows: the read-only and hidden attributes, and "\" between folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/wide_text.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {

class PresenceWindows : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override {
        folder_ = testing::MakeScratchFolder("pelmory-presence");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        // Attributes are reset first because Windows refuses to delete a read-only file. Errors
        // are ignored so that cleaning up does not fail a test.
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
            SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Make(const std::string& name, DWORD attributes) {
        const std::string path = folder_ + "\\" + name;
        // The temporary stream closes at the end of this statement, before the attributes are set;
        // a file already read-only could not be opened for writing. Binary mode keeps each CR LF
        // as written.
        std::ofstream(std::filesystem::path(WideFromUtf8(path)), std::ios::binary) << "{\r\n}\r\n";
        if (attributes != 0) {
            EXPECT_TRUE(SetFileAttributesW(WideFromUtf8(path).c_str(), attributes));
        }
        return path;
    }
    std::string folder_;
};

TEST_F(PresenceWindows, FollowsTheAttributes) {
    EXPECT_EQ(AbsenceReason(Make("room.map", 0)), "");
    EXPECT_EQ(AbsenceReason(Make("locked.map", FILE_ATTRIBUTE_READONLY)), "read-only");
    // A leading dot is enough, without the hidden attribute.
    EXPECT_EQ(AbsenceReason(Make(".dot.map", 0)), "hidden");
    EXPECT_EQ(AbsenceReason(folder_ + "\\missing.map"), "not found");
    EXPECT_EQ(AbsenceReason(folder_), "not a regular file");
    // NUL names a device, which exists but is not a file on disk.
    EXPECT_EQ(AbsenceReason("NUL"), "not a regular file");
    const std::string hidden = Make("secret.map", FILE_ATTRIBUTE_HIDDEN);
    // The attribute is read back because setting it can succeed without lasting. This check comes
    // last so that a skip loses none of those above.
    if ((GetFileAttributesW(WideFromUtf8(hidden).c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
        GTEST_SKIP() << "this file system does not keep the hidden attribute";
    }
    EXPECT_EQ(AbsenceReason(hidden), "hidden");
}

TEST_F(PresenceWindows, ANameIsHiddenAfterEitherSeparator) {
    EXPECT_TRUE(HasHiddenName("maps\\.old.map"));
    EXPECT_TRUE(HasHiddenName("maps/.old.map"));
    // Only the last part of the path counts, so a dotted folder does not hide the file in it.
    EXPECT_FALSE(HasHiddenName(".maps\\old.map"));
    // The name is UTF-8 and has to be converted to wide text the same way for creating and for
    // checking, or the file would not be found.
    EXPECT_EQ(AbsenceReason(Make("h\xC3\xA4lle.map", 0)), "");  // "hälle.map"
}

}  // namespace
}  // namespace pelmory
