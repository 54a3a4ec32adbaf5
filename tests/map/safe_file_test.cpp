/*
 * Checks that a map file is replaced as a whole or not at all. WriteFileSafely reaches the system
 * through a FileSystemCalls table, so a test takes the real one from SystemFileCalls and swaps
 * single members to make a step fail, run short or be counted. Failures travel through errno, and
 * the reason in the result is compared with strerror of the value that was set. The tests then
 * look at the disk itself: bytes, permissions, link targets and the folder's list of names, where
 * a leftover temporary file would show. The two modes differ: Replace follows links and flushes to
 * disk, NewFile does neither. The last test runs WriteMap over real files.
 */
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
#include "support/long_paths.h"

namespace pelmory {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// The old text is 9 bytes and the new one 19, so half of the new text is as long as the old. Only
// comparing the bytes, not the size, tells a half-written target from an untouched one.
const std::string kOld = "old map\r\n";
const std::string kNew = "// entity 0\r\n{\r\n}\r\n";

// Uses lstat, so a link left where a file should be is reported with its own mode instead of its
// target's. The mask drops the file type and keeps the permission, set-id and sticky bits. The
// status starts zeroed, so a failed lstat is recorded and gives mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Gives an empty string when path is not a link or does not exist, which lets a test show that a
// link has become a plain file. readlink adds no terminating null and cuts a long target without
// an error, so the length comes from its result and the buffer must hold the longest target used
// here.
std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// Sets the process's umask for one test.
class UmaskScope {
public:
    // umask returns the previous mask while setting the new one, so one call both saves and sets.
    // The mask belongs to the whole process, and the destructor puts it back even when an ASSERT
    // leaves the test early.
    explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
    ~UmaskScope() { umask(saved_); }

private:
    mode_t saved_;
};

// Each value picks one member of the call table for FailingCalls to break. ShortWriteThenFull lets
// half of the first write through, so the failure comes with data already in the temporary file;
// Write fails from the first byte.
enum class Failing { OpenFolder, MakeTemporary, ShortWriteThenFull, Write, SetMode, SyncFile, Close, Rename };

struct FailureRow {
    const char* label;
    Failing call;
    int error;
    bool replaceOnly = false;  // a step that only the replacement of the map itself takes
};

// The real calls, with the one named failing with error; openFolders counts the folders opened
// and not closed again.
FileSystemCalls FailingCalls(Failing call, int error, int& openFolders) {
    // Starts from the real table, so the steps before and after the broken one do real work on the
    // disk.
    FileSystemCalls calls = SystemFileCalls();
    // Behaves like a failing system call: errno first, then -1. It captures error by value because
    // the lambdas that copy it outlive this function.
    auto fail = [error] {
        errno = error;
        return -1;
    };
    // Only a successful open is counted, and each close takes one off, so the count ends at 0
    // exactly when opens and closes match. The counter is held by reference and must outlive the
    // returned table.
    calls.openFolder = [&openFolders](const char* directory) {
        const std::intptr_t folder = SystemFileCalls().openFolder(directory);
        if (folder != -1) ++openFolders;
        return folder;
    };
    calls.closeFolder = [&openFolders](std::intptr_t folder) {
        --openFolders;
        return SystemFileCalls().closeFolder(folder);
    };
    switch (call) {
        // Replaces the counting version set above. Nothing is opened in this case, so the count
        // must stay 0, and a close of the invalid folder would make it -1.
        case Failing::OpenFolder: calls.openFolder = [fail](const char*) { return fail(); }; break;
        case Failing::MakeTemporary: calls.makeTemporary = [fail](std::intptr_t, char*) { return fail(); }; break;
        case Failing::ShortWriteThenFull:
            // The flag lives inside the lambda, hence mutable, and starts false in each table
            // built. Offered all 19 bytes of kNew, the first call writes 9 and the next one fails.
            // The cast is needed because both returns must deduce the same type, and write returns
            // ssize_t.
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
            // Closes the descriptor for real so that the test does not leak it, and sets errno
            // afterwards so that the real close cannot overwrite the chosen error.
            calls.closeFile = [fail](int descriptor) {
                close(descriptor);
                return fail();
            };
            break;
        case Failing::Rename:
            calls.renameFile = [fail](std::intptr_t, const char*, const char*) { return fail(); };
            break;
    }
    return calls;
}

TEST(SafeFile, LeavesTheTargetAsItWasWhenAnyStepFails) {
    const std::vector<FailureRow> rows = {
        {"the folder cannot be opened", Failing::OpenFolder, EACCES},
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
            // NewFile never calls syncFile, so breaking it there would let the write succeed and
            // the row would fail wrongly.
            if (row.replaceOnly && mode != WriteMode::Replace) continue;
            testing::ScratchFolder dir;
            const std::string target = dir.File("hall.map");
            WriteBytes(target, kOld);
            // Set by chmod, which ignores the umask, so the mode to compare with is known whatever
            // mask the tests run under.
            chmod(target.c_str(), 0640);

            int openFolders = 0;
            const WriteResult result =
                WriteFileSafely(target, kNew, mode, FailingCalls(row.call, row.error, openFolders));

            EXPECT_EQ(result.status, WriteStatus::NotWritten);
            // The reason must name the first failure, so errno has to be kept before the clean-up
            // makes further calls that may change it.
            EXPECT_EQ(result.reason, std::strerror(row.error));
            EXPECT_EQ(ReadBytes(target), kOld);
            EXPECT_EQ(ModeOf(target), 0640u);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"}) << "no temporary file is left";
            EXPECT_EQ(openFolders, 0) << "the folder is closed again";
        }
    }
}

TEST(SafeFile, RetriesShortAndInterruptedWrites) {
    testing::ScratchFolder dir;
    FileSystemCalls calls = SystemFileCalls();
    // The first call is interrupted before it writes anything, and later ones take at most 3
    // bytes. The 19 bytes of kNew need seven such calls, six of 3 and one of 1, each continuing
    // where the last one stopped.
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
    testing::ScratchFolder dir;
    WriteBytes(dir.File("hall.map"), kOld);
    FileSystemCalls calls = SystemFileCalls();
    // The folder is flushed after the rename, when the old map is already gone. The failure
    // therefore needs a status of its own: NotWritten would wrongly say that the old map is still
    // there.
    calls.syncDirectory = [](std::intptr_t) {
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
        testing::ScratchFolder dir;
        FileSystemCalls calls = SystemFileCalls();
        int fileSyncs = 0;
        std::vector<ino_t> directorySyncs;
        calls.syncFile = [&fileSyncs](int descriptor) {
            ++fileSyncs;
            return fsync(descriptor);
        };
        // Records the inode instead of flushing, so the check below covers both how often a folder
        // was flushed and that it was the one holding the target.
        calls.syncDirectory = [&directorySyncs](std::intptr_t folder) {
            struct stat status {};
            EXPECT_EQ(fstat(static_cast<int>(folder), &status), 0);
            directorySyncs.push_back(status.st_ino);
            return 0;
        };
        ASSERT_EQ(WriteFileSafely(dir.File("hall.map"), kNew, mode, calls).status, WriteStatus::Written);
        const bool replace = mode == WriteMode::Replace;
        struct stat folder {};
        ASSERT_EQ(stat(dir.path().c_str(), &folder), 0);
        EXPECT_EQ(fileSyncs, replace ? 1 : 0);
        EXPECT_EQ(directorySyncs, replace ? std::vector<ino_t>{folder.st_ino} : std::vector<ino_t>{});
    }
}

TEST(SafeFile, GivesANewFileTheUsualPermissions) {
    // A new file usually gets 0666 without the bits of the umask: 0666 with 027 removed is 0640. A
    // temporary file left private at 0600 would not pass.
    const UmaskScope mask(027);
    testing::ScratchFolder dir;
    const WriteResult result =
        WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new")), kNew);
    EXPECT_EQ(ModeOf(dir.File("hall.map.new")), 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map.new"});
}

TEST(SafeFile, KeepsThePermissionsOfTheFileItReplaces) {
    // Under this mask a new file would get 0600, so 0604 can only come from the file being
    // replaced. The mask also affects WriteBytes, which is why the mode is set with chmod
    // afterwards.
    const UmaskScope mask(077);
    for (const WriteMode mode : {WriteMode::Replace, WriteMode::NewFile}) {
        testing::ScratchFolder dir;
        const std::string target = dir.File("hall.map");
        WriteBytes(target, kOld);
        chmod(target.c_str(), 0604);
        ASSERT_EQ(WriteFileSafely(target, kNew, mode, SystemFileCalls()).status, WriteStatus::Written);
        EXPECT_EQ(ReadBytes(target), kNew);
        EXPECT_EQ(ModeOf(target), 0604u);
    }
}

TEST(SafeFile, ReplacesTheFileAChainOfLinksNamesAndKeepsTheLinks) {
    testing::ScratchFolder dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    WriteBytes(dir.File("real/hall.map"), kOld);
    chmod(dir.File("real/hall.map").c_str(), 0620);
    // Both links are relative and resolve from the folder that holds them. A rename onto first.map
    // itself would destroy the link, so the write has to find real/hall.map first and replace
    // that.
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
    // The temporary file may be made beside the links or beside the real file, so both folders are
    // checked for leftovers.
    EXPECT_EQ(testing::ScratchFolder::NamesIn(dir.File("real")), std::vector<std::string>{"hall.map"});
}

TEST(SafeFile, ReplacesAPlantedLinkInsteadOfFollowingIt) {
    testing::ScratchFolder dir;
    WriteBytes(dir.File("victim.txt"), kOld);
    ASSERT_EQ(symlink("victim.txt", dir.File("hall.map.new").c_str()), 0);

    const WriteResult result =
        WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());

    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    // An empty target means that hall.map.new is no longer a link: the rename replaced the name
    // itself, and victim.txt was not written through it.
    EXPECT_EQ(LinkTarget(dir.File("hall.map.new")), "");
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new")), kNew);
    EXPECT_EQ(ReadBytes(dir.File("victim.txt")), kOld);
}

TEST(SafeFile, FailsCleanlyWhereNoFileCanBeMade) {
    testing::ScratchFolder dir;
    WriteResult result =
        WriteFileSafely(dir.File("nowhere/hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(ENOENT));

    // A directory in the target's place cannot be replaced by a file.
    ASSERT_EQ(mkdir(dir.File("hall.map.new").c_str(), 0755), 0);
    WriteBytes(dir.File("hall.map.new/keep"), kOld);
    // Here the temporary file can be created and filled, and it is the rename onto a directory
    // that fails, so the file must be removed again.
    result = WriteFileSafely(dir.File("hall.map.new"), kNew, WriteMode::NewFile, SystemFileCalls());
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(EISDIR));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map.new"});
    EXPECT_EQ(ReadBytes(dir.File("hall.map.new/keep")), kOld);
}

TEST(SafeFile, FailsCleanlyInAReadOnlyDirectory) {
    // Root is not held back by the missing write permission, so the write would succeed and the
    // test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    testing::ScratchFolder dir;
    WriteBytes(dir.File("hall.map"), kOld);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const WriteResult result =
        WriteFileSafely(dir.File("hall.map"), kNew, WriteMode::Replace, SystemFileCalls());
    // Write permission comes back before the checks, so that the folder and its contents can be
    // removed even when a check fails.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result.status, WriteStatus::NotWritten);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"hall.map"});
}

TEST(SafeFile, WritesATargetWithALongName) {
    testing::ScratchFolder dir;
    // The name is 254 bytes, one short of the usual limit of 255. A temporary name that adds to it
    // must shorten the target's part or it could not be created.
    const std::string name = testing::Repeat("n", 250) + ".map";
    const WriteResult result = WriteFileSafely(dir.File(name), kNew, WriteMode::Replace, SystemFileCalls());
    ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
}

// A target whose whole path is as long as the system allows: the temporary file beside it has a
// longer name (the target's, 16 bytes longer) and so a path longer than the system takes, and is
// reached through its folder instead. Short names are the hard case, since the target's name in
// the temporary one cannot be cut enough to make room for the rest.
TEST(SafeFile, WritesATargetWhosePathIsAsLongAsTheSystemAllows) {
    struct PathRow {
        const char* label;
        std::string name;
        bool throughALink;  // the target is named by a short link beside the folders
    };
    const std::vector<PathRow> rows = {
        {"a name of one byte", "a", false},
        {"a name of three bytes", "a.m", false},
        {"a name of 14 bytes", "abcdefghij.map", false},
        {"a name of 44 bytes", testing::Repeat("n", 40) + ".map", false},
        {"a name of 200 bytes", testing::Repeat("n", 196) + ".map", false},
        {"a name of one byte through a link", "a", true},
        {"a name of 200 bytes through a link", testing::Repeat("n", 196) + ".map", true},
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.label);
        testing::ScratchFolder dir;
        const std::string folder = testing::FoldersLeavingRoomFor(dir.path(), row.name.size());
        ASSERT_FALSE(folder.empty()) << std::strerror(errno);
        const std::string target = folder + '/' + row.name;
        // PATH_MAX counts the terminating null, so the longest usable path is one byte less. With
        // a PATH_MAX of 4096 and the name "a", the folder takes 4093 bytes, and a temporary name
        // of 17 bytes beside it would make a path of 4111.
        ASSERT_EQ(target.size(), std::size_t{PATH_MAX - 1});
        const std::string link = dir.File("l.map");
        if (row.throughALink) {
            WriteBytes(target, kOld);
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }

        // NewFile runs first and creates the target, then Replace meets an existing file. The
        // bytes differ by mode, so the second read cannot pass on what the first write left.
        for (const WriteMode mode : {WriteMode::NewFile, WriteMode::Replace}) {
            if (row.throughALink && mode == WriteMode::NewFile) continue;  // a link is followed only then
            const std::string bytes = kNew + (mode == WriteMode::Replace ? "replaced" : "new");
            const WriteResult result = WriteFileSafely(row.throughALink ? link : target, bytes, mode, SystemFileCalls());
            ASSERT_EQ(result.status, WriteStatus::Written) << result.reason;
            EXPECT_EQ(ReadBytes(target), bytes);
            EXPECT_EQ(testing::ScratchFolder::NamesIn(folder), std::vector<std::string>{row.name});
        }
        if (row.throughALink) {
            EXPECT_EQ(LinkTarget(link), target);
        }
    }
}

TEST(MapWriter, WritesTheLayoutOfTheStore) {
    testing::ScratchFolder dir;
    MapData map;
    ASSERT_EQ(WriteMap(dir.File("empty.map.new"), map, WriteMode::NewFile).status, WriteStatus::Written);
    EXPECT_EQ(ReadBytes(dir.File("empty.map.new")), "");

    map.numEntities = 1;
    map.numFields = 1;
    map.entities[0].fieldCount = 1;
    map.fields[0] = testing::Field("classname", "worldspawn");
    // The file is compared with FormatMap and that text with a literal, so a mistake shared by the
    // writer and the formatter still shows.
    std::string expected;
    FormatMap(map, expected);
    ASSERT_EQ(WriteMap(dir.File("hall.map"), map, WriteMode::Replace).status, WriteStatus::Written);
    EXPECT_EQ(ReadBytes(dir.File("hall.map")), expected);
    EXPECT_EQ(expected, "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
}

}  // namespace
}  // namespace pelmory
