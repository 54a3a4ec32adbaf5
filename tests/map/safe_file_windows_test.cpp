// The safe write on Windows: a target held open by another program, the target's attributes,
// and the system's own error texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "map/safe_file.h"
#include "map_test_support.h"
#include "platform/wide_text.h"

namespace pelmory {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Write tests run WriteFileSafely with the real SystemFileCalls on a file in their own scratch
// folder, then check the status and what is left on disk. Where the target can't be replaced, the
// old bytes and the folder's list of names must be unchanged, and the obstacle is lifted before
// the checks. SystemErrorText supplies the expected reasons and has a test of its own.
const std::string kOld = "old map\r\n";
const std::string kNew = "// entity 0\r\n{\r\n}\r\n";

// Wine carries out file calls on a POSIX file system, where renaming over a read-only file
// succeeds.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version and the one in Windows does not, so the lookup tells
    // them apart.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A missing file gives INVALID_FILE_ATTRIBUTES, which has all bits set, so the attribute checks
// below fail on it instead of passing.
DWORD AttributesOf(const std::string& name) { return GetFileAttributesW(WideFromUtf8(name).c_str()); }

TEST(SafeFileWindows, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    // Both modes must replace an existing target. The folder is made anew in each round, so the
    // second mode also starts from the old bytes.
    for (const WriteMode mode : {WriteMode::NewFile, WriteMode::Replace}) {
        testing::ScratchFolder dir;
        WriteBytes(dir.File("hall.map"), kOld);
        const WriteResult result = WriteFileSafely(dir.File("hall.map"), kNew, mode, SystemFileCalls());
        EXPECT_EQ(result.status, WriteStatus::Written) << result.reason;
        EXPECT_EQ(ReadBytes(dir.File("hall.map")), kNew);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"});
        EXPECT_EQ(AttributesOf(dir.File("hall.map")) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
}

TEST(SafeFileWindows, AFileHeldOpenByAnotherProgramIsLeftAsItWas) {
    testing::ScratchFolder dir;
    const std::string target = dir.File("hall.map");
    WriteBytes(target, kOld);
    // As an editor holds a file: open, and shared with nobody.
    const HANDLE held = CreateFileW(WideFromUtf8(target).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without this handle the write would meet no obstacle, so the test stops here.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const WriteResult result = WriteFileSafely(target, kNew, WriteMode::Replace, SystemFileCalls());
    // The handle shares nothing, so it has to stay open through the write and be closed before
    // ReadBytes can open the file.
    CloseHandle(held);

    // Windows refuses the move with "access denied"; the text is the system's own.
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_TRUE(result.reason == SystemErrorText(ERROR_ACCESS_DENIED) ||
                result.reason == SystemErrorText(ERROR_SHARING_VIOLATION))
        << result.reason;
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"});
}

TEST(SafeFileWindows, TheReplacementKeepsTheTargetsAttributes) {
    testing::ScratchFolder dir;
    const std::string target = dir.File("hall.map.new");
    WriteBytes(target, kOld);
    const DWORD wanted = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(target).c_str(), wanted));
    // The attributes are read back because a successful call does not prove that the file system
    // stored them.
    if (AttributesOf(target) != wanted) GTEST_SKIP() << "this file system does not keep the hidden attribute";
    const WriteResult result = WriteFileSafely(target, kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(ReadBytes(target), kNew);
    // Compared whole, not by mask: 0x20 | 0x2 must come back as exactly 0x22, so an extra
    // attribute fails too.
    EXPECT_EQ(AttributesOf(target), wanted);
}

TEST(SafeFileWindows, AReadOnlyTargetIsLeftAsItWas) {
    if (RunningUnderWine()) GTEST_SKIP() << "Wine replaces a read-only file as a POSIX rename does";
    testing::ScratchFolder dir;
    const std::string target = dir.File("hall.map.new");
    WriteBytes(target, kOld);
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(target).c_str(), FILE_ATTRIBUTE_READONLY));
    const WriteResult result = WriteFileSafely(target, kNew, WriteMode::NewFile, SystemFileCalls());
    // Windows refuses to delete a read-only file, so the attribute is cleared before any check.
    SetFileAttributesW(WideFromUtf8(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map.new"});
}

TEST(SafeFileWindows, ErrorTextsAreOneLineWithoutAFinalPeriod) {
    for (const DWORD error : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_PATH_NOT_FOUND}) {
        const std::string text = SystemErrorText(static_cast<SystemError>(error));
        SCOPED_TRACE(text);
        // Calling back() on an empty string is undefined, so an empty text ends the test here.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(text.back(), '.');
        EXPECT_NE(text.back(), ' ');
    }
}

TEST(SafeFileWindows, ANameWithLettersBeyondAsciiIsWrittenUnderThatName) {
    testing::ScratchFolder dir;
    const std::string target = dir.File("h\xC3\xA4lle \xE2\x82\xAC.map");  // "hälle €.map"
    const WriteResult result = WriteFileSafely(target, kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::Written) << result.reason;
    // The file name is spelled as a wide literal instead of going through WideFromUtf8, so a wrong
    // conversion there can't hide itself. OPEN_EXISTING fails if the file got another name.
    const HANDLE file = CreateFileW((WideFromUtf8(dir.path()) + L"\\h\u00e4lle \u20ac.map").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace
}  // namespace pelmory
