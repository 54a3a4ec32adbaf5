// The Linux and the Windows executables, given the same files and arguments, must print the
// same console bytes and leave the same files behind. The Windows executable runs under Wine.
// Each map is run on its own with the example material file (default.txt) and /TIDY, once
// writing the .new file and once with /REPLACE; the example maps also run together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/case_process.h"
#include "cases/case_tree.h"
#include "support/scratch_folder.h"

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

}  // namespace
}  // namespace pelmory
