#include "map/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "map_test_support.h"

namespace pelmory {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

const std::string kOld = "old map\r\n";
const std::string kNew = "// entity 0\r\n{\r\n}\r\n";

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// Sets the process's umask for one test.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
    ~UmaskScope() { umask(saved_); }

private:
    mode_t saved_;
};

enum class Failing { MakeTemporary, ShortWriteThenFull, Write, SetMode, SyncFile, Close, Rename };

struct FailureRow {
    const char* label;
    Failing call;
    int error;
    bool replaceOnly = false;  // a step that only the replacement of the map itself takes
};

// The real calls, with the one named failing with error.
FileSystemCalls FailingCalls(Failing call, int error) {
    FileSystemCalls calls = SystemFileCalls();
    auto fail = [error] {
        errno = error;
        return -1;
    };
    switch (call) {
        case Failing::MakeTemporary: calls.makeTemporary = [fail](char*) { return fail(); }; break;
        case Failing::ShortWriteThenFull:
            calls.writeBytes = [fail, wrote = false](int descriptor, const void* data,
                                                     std::size_t size) mutable {
                if (wrote) return static_cast<ssize_t>(fail());
                wrote = true;
                return write(descriptor, data, size / 2);
            };
            break;
        case Failing::Write:
            calls.writeBytes = [fail](int, const void*, std::size_t) { return static_cast<ssize_t>(fail()); };
            break;
        case Failing::SetMode: calls.setMode = [fail](int, mode_t) { return fail(); }; break;
        case Failing::SyncFile: calls.syncFile = [fail](int) { return fail(); }; break;
        case Failing::Close:
            calls.closeFile = [fail](int descriptor) {
                close(descriptor);
                return fail();
            };
            break;
        case Failing::Rename: calls.renameFile = [fail](const char*, const char*) { return fail(); }; break;
    }
    return calls;
}

TEST(SafeFile, LeavesTheTargetAsItWasWhenAnyStepFails) {
    const std::vector<FailureRow> rows = {
        {"the temporary file cannot be created", Failing::MakeTemporary, EACCES},
        {"the disk fills up part-way", Failing::ShortWriteThenFull, ENOSPC},
        {"a write fails", Failing::Write, EIO},
        {"the permissions cannot be set", Failing::SetMode, EPERM},
        {"the flush to disk fails", Failing::SyncFile, EIO, true},
        {"closing reports a late write error", Failing::Close, EDQUOT},
        {"the rename fails", Failing::Rename, EXDEV},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.label);
        for (const WriteMode mode : {WriteMode::Replace, WriteMode::NewFile}) {
            if (row.replaceOnly && mode != WriteMode::Replace) continue;
            testing::TempDir dir;
            const std::string target = dir.File("hall.map");
            WriteBytes(target, kOld);
            chmod(target.c_str(), 0640);

            const WriteResult result = WriteFileSafely(target, kNew, mode, FailingCalls(row.call, row.error));

            EXPECT_EQ(result.status, WriteStatus::NotWritten);
            EXPECT_EQ(result.reason, std::strerror(row.error));
            EXPECT_EQ(ReadBytes(target), kOld);
            EXPECT_EQ(ModeOf(target), 0640u);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"}) << "no temporary file is left";
        }
    }
}

TEST(SafeFile, RetriesShortAndInterruptedWrites) {
    testing::TempDir dir;
    FileSystemCalls calls = SystemFileCalls();
    calls.writeBytes = [interrupted = false](int descriptor, const void* data, std::size_t size) mutable {
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return ssize_t{-1};
        }
        return write(descriptor, data, size < 3 ? size : 3);
    };
    const WriteResult result = WriteFileSafely(dir.File("hall.map"), kNew, WriteMode::Replace, calls);
    EXPECT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), kNew);
}

TEST(SafeFile, ReportsADirectoryFlushThatFailsAfterTheRenameAsSuch) {
    testing::TempDir dir;
    WriteBytes(dir.File("hall.map"), kOld);
    FileSystemCalls calls = SystemFileCalls();
    calls.syncDirectory = [](const char*) {
        errno = EIO;
        return -1;
    };
    const WriteResult result = WriteFileSafely(dir.File("hall.map"), kNew, WriteMode::Replace, calls);
    EXPECT_EQ(result.status, WriteStatus::FolderNotFlushed);
    EXPECT_EQ(result.reason, std::strerror(EIO));
    // The rename had already happened: the new map is whole and in place.
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), kNew);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"});
}

TEST(SafeFile, FlushesOnlyWhenReplacingTheMapItself) {
    for (const WriteMode mode : {WriteMode::Replace, WriteMode::NewFile}) {
        testing::TempDir dir;
        FileSystemCalls calls = SystemFileCalls();
        int fileSyncs = 0;
        std::vector<std::string> directorySyncs;
        calls.syncFile = [&fileSyncs](int descriptor) {
            ++fileSyncs;
            return fsync(descriptor);
        };
        calls.syncDirectory = [&directorySyncs](const char* directory) {
            directorySyncs.emplace_back(directory);
            return 0;
        };
        ASSERT_EQ(WriteFileSafely(dir.File("hall.map"), kNew, mode, calls).status, WriteStatus::Written);
        const bool replace = mode == WriteMode::Replace;
        EXPECT_EQ(fileSyncs, replace ? 1 : 0);
        EXPECT_EQ(directorySyncs,
                  replace ? std::vector<std::string>{dir.path() + "/"} : std::vector<std::string>{});
    }
}

TEST(SafeFile, GivesANewFileTheUsualPermissions) {
    const UmaskScope mask(027);
    testing::TempDir dir;
    const WriteResult result =
        WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new")), kNew);
    EXPECT_EQ(ModeOf(dir.File("hall.map.new")), 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map.new"});
}

TEST(SafeFile, KeepsThePermissionsOfTheFileItReplaces) {
    const UmaskScope mask(077);
    for (const WriteMode mode : {WriteMode::Replace, WriteMode::NewFile}) {
        testing::TempDir dir;
        const std::string target = dir.File("hall.map");
        WriteBytes(target, kOld);
        chmod(target.c_str(), 0604);
        ASSERT_EQ(WriteFileSafely(target, kNew, mode, SystemFileCalls()).status, WriteStatus::Written);
        EXPECT_EQ(ReadBytes(target), kNew);
        EXPECT_EQ(ModeOf(target), 0604u);
    }
}

TEST(SafeFile, ReplacesTheFileAChainOfLinksNamesAndKeepsTheLinks) {
    testing::TempDir dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    WriteBytes(dir.File("real/hall.map"), kOld);
    chmod(dir.File("real/hall.map").c_str(), 0620);
    ASSERT_EQ(symlink("real/hall.map", dir.File("second.map").c_str()), 0);
    ASSERT_EQ(symlink("second.map", dir.File("first.map").c_str()), 0);

    const WriteResult result =
        WriteFileSafely(dir.File("first.map"), kNew, WriteMode::Replace, SystemFileCalls());

    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(LinkTarget(dir.File("first.map")), "second.map");
    EXPECT_EQ(LinkTarget(dir.File("second.map")), "real/hall.map");
    EXPECT_EQ(ReadBytes(dir.File("real/hall.map")), kNew);
    EXPECT_EQ(ModeOf(dir.File("real/hall.map")), 0620u);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"first.map", "real", "second.map"}));
    EXPECT_EQ(testing::TempDir::NamesIn(dir.File("real")), std::vector<std::string>{"hall.map"});
}

TEST(SafeFile, ReplacesAPlantedLinkInsteadOfFollowingIt) {
    testing::TempDir dir;
    WriteBytes(dir.File("victim.txt"), kOld);
    ASSERT_EQ(symlink("victim.txt", dir.File("hall.map.new").c_str()), 0);

    const WriteResult result =
        WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());

    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(LinkTarget(dir.File("hall.map.new")), "");
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new")), kNew);
    EXPECT_EQ(ReadBytes(dir.File("victim.txt")), kOld);
}

TEST(SafeFile, FailsCleanlyWhereNoFileCanBeMade) {
    testing::TempDir dir;
    WriteResult result =
        WriteFileSafely(dir.File("nowhere/hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(ENOENT));

    // A directory in the target's place cannot be replaced by a file.
    ASSERT_EQ(mkdir(dir.File("hall.map.new").c_str(), 0755), 0);
    WriteBytes(dir.File("hall.map.new/keep"), kOld);
    result = WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(EISDIR));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map.new"});
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new/keep")), kOld);
}

TEST(SafeFile, FailsCleanlyInAReadOnlyDirectory) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    testing::TempDir dir;
    WriteBytes(dir.File("hall.map"), kOld);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const WriteResult result =
        WriteFileSafely(dir.File("hall.map"), kNew, WriteMode::Replace, SystemFileCalls());
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"});
}

TEST(SafeFile, WritesATargetWithALongName) {
    testing::TempDir dir;
    const std::string name = testing::Repeat("n", 250) + ".map";
    const WriteResult result = WriteFileSafely(dir.File(name), kNew, WriteMode::Replace, SystemFileCalls());
    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
}

// A target whose whole path is as long as the system allows: the temporary name beside it must
// be shorter than the usual one (its name, 16 bytes longer), or it could never be made.
TEST(SafeFile, WritesATargetWhosePathIsAsLongAsTheSystemAllows) {
    testing::TempDir dir;
    const std::string name = testing::Repeat("n", 40) + ".map";
    const std::size_t longest = PATH_MAX - 1;
    std::string folder = dir.path();
    while (folder.size() + 1 + name.size() < longest) {
        // Folders of 200 bytes, the last one as long as leaves room for "/" and the name.
        const std::size_t room = longest - folder.size() - 1 - name.size();
        folder.push_back('/');
        folder.append(room > 250 ? 200 : room - 1, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
    }
    const std::string target = folder + '/' + name;
    ASSERT_EQ(target.size(), std::size_t{PATH_MAX - 1});

    for (const WriteMode mode : {WriteMode::Replace, WriteMode::NewFile}) {
        const WriteResult result = WriteFileSafely(target, kNew, mode, SystemFileCalls());
        ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
        EXPECT_EQ(ReadBytes(target), kNew);
        EXPECT_EQ(testing::TempDir::NamesIn(folder), std::vector<std::string>{name});
    }
}

TEST(MapWriter, WritesTheLayoutOfTheStore) {
    testing::TempDir dir;
    MapData map;
    ASSERT_EQ(WriteMap(dir.File("empty.map.new"), map, WriteMode::NewFile).status, WriteStatus::Written);
    EXPECT_EQ(ReadBytes(dir.File("empty.map.new")), "");

    map.numEntities = 1;
    map.numFields = 1;
    map.entities[0].fieldCount = 1;
    map.fields[0] = testing::Field("classname", "worldspawn");
    std::string expected;
    FormatMap(map, expected);
    ASSERT_EQ(WriteMap(dir.File("hall.map"), map, WriteMode::Replace).status, WriteStatus::Written);
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), expected);
    EXPECT_EQ(expected, "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
}

}  // namespace
}  // namespace pelmory
