#include "platform/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/long_paths.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The system's own mkstemp cannot make a file through a folder's descriptor, so the tool has its
// own: each call must give a new file under a name of its own, made for its owner alone.
TEST(TemporaryFile, EachIsANewFileUnderANameOfItsOwnForItsOwnerAlone) {
    const std::string folder = testing::MakeScratchFolder("pelmory-names");
    ASSERT_FALSE(folder.empty());
    const FileSystemCalls& calls = SystemFileCalls();
    const std::intptr_t opened = calls.openFolder((folder + "/").c_str());
    ASSERT_NE(opened, -1) << std::strerror(errno);
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        char name[] = ".hall.map.pelmory-XXXXXX";
        const std::intptr_t file = calls.makeTemporary(opened, name);
        ASSERT_NE(file, -1) << std::strerror(errno);
        EXPECT_EQ(calls.writeBytes(file, "x", 1), 1);
        EXPECT_EQ(calls.closeFile(file), 0);
        const std::string made(name);
        EXPECT_EQ(made.rfind(".hall.map.pelmory-", 0), 0u) << made;
        EXPECT_EQ(made.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 18),
                  std::string::npos)
            << made;
        struct stat status {};
        ASSERT_EQ(stat((folder + "/" + made).c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << made;
        EXPECT_EQ(status.st_size, 1) << made << " was made before";
    }
    EXPECT_EQ(NamesIn(folder).size(), std::size_t{kFiles});
    char noLetters[] = ".hall.map.pelmory-";
    EXPECT_EQ(calls.makeTemporary(opened, noLetters), -1);
    EXPECT_EQ(errno, EINVAL);
    calls.closeFolder(opened);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

struct InterruptRow {
    const char* label;
    int signal;
    std::size_t slot;
    bool deep;  // the folder's path leaves no room for the temporary name in a whole path
};

// A child process makes a temporary file the way a write does and is then interrupted: the
// handler must remove the file and end the process by that signal. In a folder whose path is as
// long as the system takes, the file can only be reached through its folder.
TEST(TemporaryFile, AnInterruptRemovesItAndEndsTheProcessBySignal) {
    const std::vector<InterruptRow> rows = {
        {"SIGINT", SIGINT, 0, false},
        {"SIGTERM in another slot", SIGTERM, 5, false},
        {"SIGHUP in a folder as deep as paths go", SIGHUP, 0, true},
        {"SIGTERM in a folder as deep as paths go, another slot", SIGTERM, 7, true},
    };
    for (const InterruptRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string scratch = testing::MakeScratchFolder("pelmory-interrupt");
        ASSERT_FALSE(scratch.empty());
        const std::string folder = row.deep ? testing::FoldersLeavingRoomFor(scratch, 1) : scratch;
        ASSERT_FALSE(folder.empty()) << std::strerror(errno);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!RemoveTemporaryFileOnInterrupt()) _exit(6);
            UseTemporarySlot(row.slot);
            const FileSystemCalls& calls = SystemFileCalls();
            const std::intptr_t opened = calls.openFolder((folder + "/").c_str());
            if (opened == -1) _exit(2);
            if (CreateTemporary(opened, ".a.pelmory-XXXXXX", calls.makeTemporary) == -1) _exit(3);
            if (NamesIn(folder).size() != 1) _exit(4);
            kill(getpid(), row.signal);
            // The interrupt is taken on a thread of its own, which ends the process.
            sleep(30);
            _exit(5);  // the interrupt did not end the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), row.signal);
        }
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{}) << "the temporary file is removed";
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
}

}  // namespace
}  // namespace pelmory
