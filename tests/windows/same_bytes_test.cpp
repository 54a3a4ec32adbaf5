// The Linux and the Windows executables, given the same files and arguments, must print the
// same console bytes and leave the same files behind. The Windows executable runs under Wine.
// Each map is run on its own with the example material file (default.txt) and /TIDY, once
// writing the .new file and once with /REPLACE; the example maps also run together, and a map in
// a game folder takes the numbers of texture files, loose and in a pak, there and in a folder
// named with --textures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cases/case_process.h"
#include "cases/case_tree.h"
#include "support/scratch_folder.h"
#include "textures/texture_fixtures.h"

namespace pelmory {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeLimitSeconds = 300;

struct Outcome {
    std::string console;
    cases::Tree files;
};

// Runs one build in a fresh folder holding the maps and the example material file.
Outcome RunIn(const fs::path& executable, const std::vector<std::string>& prefix, const std::vector<fs::path>& maps,
              const std::vector<std::string>& options) {
    const std::string folder = testing::MakeScratchFolder("pelmory-same-bytes");
    EXPECT_FALSE(folder.empty());
    fs::copy_file(fs::path(PELMORY_EXAMPLES_DIR) / "default.txt", fs::path(folder) / "default.txt");
    std::vector<std::string> arguments = prefix;
    for (const fs::path& map : maps) {
        fs::copy_file(map, fs::path(folder) / map.filename());
        // A read-only copy would not be present.
        fs::permissions(fs::path(folder) / map.filename(), fs::perms::owner_write, fs::perm_options::add);
        arguments.push_back(map.filename().string());
    }
    arguments.insert(arguments.end(), options.begin(), options.end());

    const cases::ProcessResult run = cases::RunProcess(executable, arguments, folder, kTimeLimitSeconds);
    EXPECT_TRUE(run.ran) << run.failure;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << executable << "\n" << run.err;
    Outcome outcome{run.out, cases::SnapshotTree(folder)};
    cases::RemoveTree(folder);
    return outcome;
}

// Returns whether the run without /REPLACE wrote any file, so that the comparison is known to
// cover written maps (a map with a structure error is rightly not written).
bool ExpectSameBytes(const std::vector<fs::path>& maps) {
    bool wrote = false;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/TIDY"}, std::vector<std::string>{"/TIDY", "/REPLACE"}}) {
        SCOPED_TRACE(options.back());
        const Outcome linux = RunIn(PELMORY_LINUX_EXECUTABLE, {}, maps, options);
        const Outcome windows = RunIn(PELMORY_WINE, {PELMORY_WINDOWS_EXECUTABLE}, maps, options);
        EXPECT_EQ(cases::DescribeTextDifference(linux.console, windows.console), "");
        EXPECT_EQ(cases::CompareTrees(linux.files, windows.files), std::vector<std::string>{});
        if (options.back() != "/REPLACE") wrote = linux.files.size() > maps.size() + 1;
    }
    return wrote;
}

std::vector<fs::path> MapsIn(const fs::path& folder) {
    std::vector<fs::path> maps;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".map") maps.push_back(entry.path());
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

TEST(SameBytes, ExampleMaps) { EXPECT_TRUE(ExpectSameBytes(MapsIn(PELMORY_EXAMPLES_DIR))); }

TEST(SameBytes, RealMaps) {
    if (!fs::is_directory(PELMORY_REALMAPS_DIR)) GTEST_SKIP() << "no folder " << PELMORY_REALMAPS_DIR;
    const std::vector<fs::path> maps = MapsIn(PELMORY_REALMAPS_DIR);
    ASSERT_FALSE(maps.empty());
    std::size_t written = 0;
    for (const fs::path& map : maps) {
        SCOPED_TRACE(map.string());
        if (ExpectSameBytes({map})) ++written;
    }
    EXPECT_GT(written, maps.size() / 2) << "most real maps are written";
}

// A game folder with a map whose faces lack their numbers, a loose texture file and a pak, and
// a second folder named with --textures, with a rule that ORs into a face's texture numbers.
void LayGameFolder(const fs::path& folder) {
    const auto put = [&](const fs::path& name, const std::string& bytes) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    std::string map = "{\n\"classname\" \"worldspawn\"\n{\n";
    for (const char* texture : {"e1u1/sky1", "e1u1/clip", "e1u1/water1", "e1u1/wall", "mod/glass"})
        map += std::string("( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) ") + texture + " 0 0 0 1 1\n";
    map += "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) e1u1/sky1 0 0 0 1 1 0 0 0\n}\n}\n";
    put("game/maps/bare.map", map);
    put("game/maps/light.txt", "#DEFAULT e1u1/ |1\r\nsky1\r\n");
    put("game/textures/e1u1/sky1.wal", testing::WalBytes({0, 4, 0}));
    put("game/pak0.pak", testing::PakOf({{"TEXTURES\\E1U1\\CLIP.WAL", {65536, 128, 0}},
                                         {"textures/e1u1/water1.wal", {32, 40, 7}}}));
    put("mod/textures/mod/glass.wal", testing::WalBytes({0, 16, 0}));
}

Outcome RunInGameFolder(const fs::path& executable, const std::vector<std::string>& prefix,
                        const std::vector<std::string>& options) {
    const std::string folder = testing::MakeScratchFolder("pelmory-same-bytes");
    EXPECT_FALSE(folder.empty());
    LayGameFolder(folder);
    std::vector<std::string> arguments = prefix;
    arguments.insert(arguments.end(), {"maps/bare.map", "maps/light.txt", "--textures=../mod", "/REPORT"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    const cases::ProcessResult run =
        cases::RunProcess(executable, arguments, fs::path(folder) / "game", kTimeLimitSeconds);
    EXPECT_TRUE(run.ran) << run.failure;
    EXPECT_EQ(run.exitStatus, 0) << executable << "\n" << run.err;
    Outcome outcome{run.out, cases::SnapshotTree(folder)};
    cases::RemoveTree(folder);
    return outcome;
}

TEST(SameBytes, MapInAGameFolder) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--preserve"}}) {
        SCOPED_TRACE(options.empty() ? "fixed layout" : "--preserve");
        const Outcome linux = RunInGameFolder(PELMORY_LINUX_EXECUTABLE, {}, options);
        const Outcome windows = RunInGameFolder(PELMORY_WINE, {PELMORY_WINDOWS_EXECUTABLE}, options);
        EXPECT_NE(linux.console.find("took their texture's"), std::string::npos) << linux.console;
        EXPECT_EQ(cases::DescribeTextDifference(linux.console, windows.console), "");
        EXPECT_EQ(cases::CompareTrees(linux.files, windows.files), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace pelmory
