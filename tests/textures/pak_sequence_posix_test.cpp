// A game folder that cannot be reached (a link loop, no permission, a name too long) gives the
// same failure for pak0.pak, pak1.pak and every number after: the paks end at the first one, so
// that the run ends and its memory stays small. A game folder of more paks than the process may
// open at once is read with a few open. Each check runs in a child process with a time and
// memory limit, so that a fault fails it instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "in_child_posix.h"
#include "texture_fixtures.h"
#include "textures/textures.h"

namespace pelmory {
namespace {

using testing::ChildLimits;
using testing::ChildOutcome;
using testing::GameFolder;
using testing::InChild;
using testing::PakOf;
using testing::WalBytes;

TextureNumbers N(std::uint32_t n) { return {.contents = n, .surfaceFlags = 0x100 + n, .value = 0x10000 + n}; }

const std::string kSky = "textures/e1u1/sky1.wal";

// An empty text when got is want, else both.
template <typename T>
std::string Differs(const char* what, const T& got, const T& want) {
    if (got == want) return {};
    return std::string(what) + ": got " + ::testing::PrintToString(got) + ", expected " +
           ::testing::PrintToString(want) + "\n";
}

void ExpectRan(const ChildOutcome& outcome) {
    if (outcome.skipped) GTEST_SKIP() << outcome.why;
    EXPECT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.why, "");
}

// Game folder `bad` cannot be reached; game folder b holds the texture loose. The search names
// what it could not open and goes on to b.
std::string CheckPassedOver(const std::string& bad, const GameFolder& scratch, const std::string& reason) {
    TextureFiles files;
    const std::vector<std::string> folders = {bad, scratch.File("b")};
    std::string problems;
    for (int round = 0; round < 2; ++round) {
        problems += Differs("the texture", files.Find(folders, "e1u1/sky1"),
                            TextureFound{.found = true, .numbers = N(1), .folder = 1, .pak = -1});
    }
    problems += Differs("a texture of no file", files.Find(folders, "e1u1/none"), TextureFound{});
    const std::vector<BadTextureFile> expected = {
        {bad + "/pak0.pak", reason},
        {bad + "/textures/e1u1/none.wal", reason},
        {bad + "/textures/e1u1/none.wal_json", reason},
        {bad + "/textures/e1u1/sky1.wal", reason},
        {bad + "/textures/e1u1/sky1.wal_json", reason},
    };
    problems += Differs("the bad files", files.BadFiles(), expected);
    return problems;
}

TEST(PakSequenceOnPosix, EndsAtAGameFolderThatIsALinkLoop) {
    const GameFolder scratch;
    scratch.Write("b/" + kSky, WalBytes(N(1)));
    ASSERT_EQ(symlink("loop", scratch.File("loop").c_str()), 0);
    ExpectRan(InChild({}, [&] { return CheckPassedOver(scratch.File("loop"), scratch, std::strerror(ELOOP)); }));
}

// Without permission to enter the folder; run as an ordinary user, since root needs none.
TEST(PakSequenceOnPosix, EndsAtAGameFolderThatCannotBeEntered) {
    const GameFolder scratch;
    scratch.Write("b/" + kSky, WalBytes(N(1)));
    scratch.Write("a/pak0.pak", PakOf({{kSky, N(9)}}));
    scratch.Write("a/pak1.pak", PakOf({{kSky, N(9)}}));
    // The ordinary user reaches the scratch folder and b, but not a.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(scratch.File("a").c_str(), 0), 0);
    ExpectRan(InChild({.asOrdinaryUser = true},
                      [&] { return CheckPassedOver(scratch.File("a"), scratch, std::strerror(EACCES)); }));
}

TEST(PakSequenceOnPosix, EndsAtAGameFolderWhoseNameIsTooLong) {
    const GameFolder scratch;
    scratch.Write("b/" + kSky, WalBytes(N(1)));
    std::string tooLong = scratch.File("x");
    while (tooLong.size() <= PATH_MAX) tooLong += "/" + std::string(200, 'd');
    ExpectRan(InChild({}, [&] { return CheckPassedOver(tooLong, scratch, std::strerror(ENAMETOOLONG)); }));
}

// More paks than the process may have files open: every pak is still read and searched, and a
// texture in the last one is found, and so is one in the first after it.
TEST(PakSequenceOnPosix, ReadsMorePaksThanFilesMayBeOpen) {
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    const auto openFiles = static_cast<rlim_t>(lowestFree + 12);
    const auto paks = static_cast<std::uint32_t>(openFiles + 8);
    const GameFolder scratch;
    for (std::uint32_t pak = 0; pak < paks; ++pak) {
        scratch.Write("a/pak" + std::to_string(pak) + ".pak",
                      PakOf({{"textures/t/" + std::to_string(pak) + ".wal", N(pak)}, {"textures/t/all.wal", N(pak)}}));
    }
    ExpectRan(InChild({.openFiles = openFiles}, [&] {
        TextureFiles files;
        const std::vector<std::string> folders = {scratch.File("a")};
        std::string problems;
        for (const std::uint32_t pak : {paks - 1, 0u, paks / 2, 1u, paks - 2}) {
            const std::string texture = "t/" + std::to_string(pak);
            problems += Differs(texture.c_str(), files.Find(folders, texture),
                                TextureFound{.found = true, .numbers = N(pak), .folder = 0,
                                             .pak = static_cast<std::int32_t>(pak)});
        }
        problems += Differs("t/all", files.Find(folders, "t/all"),
                            TextureFound{.found = true, .numbers = N(0), .folder = 0, .pak = 0});
        problems += Differs("the bad files", files.BadFiles(), std::vector<BadTextureFile>{});
        // A few paks are open, not all of them: a new file can still be opened.
        const int next = dup(0);
        if (next < 0) problems += std::string("no file can be opened after the look-ups: ") + std::strerror(errno);
        return problems;
    }));
}

}  // namespace
}  // namespace pelmory
