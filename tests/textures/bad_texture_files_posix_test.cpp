// What only a POSIX file system can hold: FIFOs, permission bits and link loops, in the places
// of texture and pak files. (Game folders that cannot be reached: pak_sequence_posix_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "texture_fixtures.h"
#include "textures/textures.h"

namespace pelmory {
namespace {

using testing::GameFolder;
using testing::PakOf;
using testing::WalBytes;

TextureNumbers N(std::uint32_t n) { return {.contents = n, .surfaceFlags = 0x100 + n, .value = 0x10000 + n}; }

const std::string kSky = "textures/e1u1/sky1.wal";

// pak0.pak is not a file that can be read: the paks end there, as they end at a missing number,
// so pak1.pak is not searched; the search goes on in the next game folder.
void CheckPakZeroEndsThePaks(const GameFolder& scratch, const std::string& reason) {
    scratch.Write("a/pak1.pak", PakOf({{kSky, N(9)}}));
    scratch.Write("b/pak0.pak", PakOf({{kSky, N(3)}}));
    TextureFiles files;
    EXPECT_EQ(files.Find({scratch.File("a"), scratch.File("b")}, "e1u1/sky1"),
              (TextureFound{.found = true, .numbers = N(3), .folder = 1, .pak = 0}));
    EXPECT_EQ(files.BadFiles(), (std::vector<BadTextureFile>{{scratch.File("a/pak0.pak"), reason}}));
}

// A FIFO opened for reading would wait for a writer; it is opened without waiting.
TEST(TextureFilesOnPosix, EndsThePaksAtAFifoPak) {
    const GameFolder scratch;
    scratch.MakeFolder("a");
    ASSERT_EQ(mkfifo(scratch.File("a/pak0.pak").c_str(), 0644), 0);
    CheckPakZeroEndsThePaks(scratch, "not a regular file");
}

TEST(TextureFilesOnPosix, EndsThePaksAtAFolderNamedLikeAPak) {
    const GameFolder scratch;
    scratch.MakeFolder("a/pak0.pak");
    CheckPakZeroEndsThePaks(scratch, "not a regular file");
}

TEST(TextureFilesOnPosix, EndsThePaksAtAnUnreadablePak) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const GameFolder scratch;
    scratch.Write("a/pak0.pak", PakOf({{kSky, N(9)}}));
    ASSERT_EQ(chmod(scratch.File("a/pak0.pak").c_str(), 0), 0);
    CheckPakZeroEndsThePaks(scratch, std::strerror(EACCES));
}

// textures/e1u1/sky1.wal is not a file that can be read; pak0.pak holds the texture.
TEST(TextureFilesOnPosix, PassesOverLooseFilesThatCannotBeRead) {
    // A link on the way stops the .wal_json as well as the .wal.
    const auto check = [](const GameFolder& scratch, const std::string& badFile, const std::string& reason,
                          bool onTheWay = false) {
        scratch.Write("a/pak0.pak", PakOf({{kSky, N(3)}}));
        TextureFiles files;
        EXPECT_EQ(files.Find({scratch.File("a")}, "e1u1/sky1"),
                  (TextureFound{.found = true, .numbers = N(3), .folder = 0, .pak = 0}));
        std::vector<BadTextureFile> bad = {{scratch.File(badFile), reason}};
        if (onTheWay) bad.push_back({scratch.File(badFile + "_json"), reason});
        EXPECT_EQ(files.BadFiles(), bad);
    };
    {
        SCOPED_TRACE("a FIFO");
        const GameFolder scratch;
        scratch.MakeFolder("a/textures/e1u1");
        ASSERT_EQ(mkfifo(scratch.File("a/" + kSky).c_str(), 0644), 0);
        check(scratch, "a/" + kSky, "not a regular file");
    }
    {
        SCOPED_TRACE("a folder");
        const GameFolder scratch;
        scratch.MakeFolder("a/" + kSky);
        check(scratch, "a/" + kSky, "not a regular file");
    }
    {
        SCOPED_TRACE("a link that leads to itself on the way");
        const GameFolder scratch;
        scratch.MakeFolder("a/textures");
        ASSERT_EQ(symlink("e1u1", scratch.File("a/textures/e1u1").c_str()), 0);
        check(scratch, "a/" + kSky, std::strerror(ELOOP), true);
    }
    {
        SCOPED_TRACE("two links that lead to each other");
        const GameFolder scratch;
        scratch.MakeFolder("a/textures");
        ASSERT_EQ(symlink("other", scratch.File("a/textures/e1u1").c_str()), 0);
        ASSERT_EQ(symlink("e1u1", scratch.File("a/textures/other").c_str()), 0);
        check(scratch, "a/" + kSky, std::strerror(ELOOP), true);
    }
    if (geteuid() != 0) {
        SCOPED_TRACE("an unreadable file");
        const GameFolder scratch;
        scratch.Write("a/" + kSky, WalBytes(N(9)));
        ASSERT_EQ(chmod(scratch.File("a/" + kSky).c_str(), 0), 0);
        check(scratch, "a/" + kSky, std::strerror(EACCES));
    }
}

// A textures folder that holds a link to its own game folder is an ordinary loop for a tree
// walk; a lookup goes through it once and finds the file it names.
TEST(TextureFilesOnPosix, FollowsALinkBackToTheGameFolder) {
    const GameFolder scratch;
    scratch.Write("a/" + kSky, WalBytes(N(1)));
    ASSERT_EQ(symlink("..", scratch.File("a/textures/up").c_str()), 0);
    TextureFiles files;
    EXPECT_EQ(files.Find({scratch.File("a")}, "up/textures/up/textures/e1u1/sky1"),
              (TextureFound{.found = true, .numbers = N(1), .folder = 0, .pak = -1}));
    EXPECT_EQ(files.BadFiles(), std::vector<BadTextureFile>{});
}

}  // namespace
}  // namespace pelmory
