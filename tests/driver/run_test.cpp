/*
 * Runs the tool in process through pelmory::Run and compares its console and error output, caught
 * in string streams, with exact text. Maps that do not exist are enough to check the headers,
 * their order and the dry run, and a scratch folder shows that nothing was written. One test
 * writes real maps at the longest path the system allows and reads them back. Run is expected to
 * return 0 even when a map is missing, so the text alone tells the outcomes apart.
 */
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/arguments.h"
#include "driver/run.h"
#include "driver/run_report.h"
#include "support/scratch_folder.h"
#ifndef _WIN32
#include "support/long_paths.h"
#endif

namespace pelmory {
namespace {

namespace fs = std::filesystem;

const std::string kBannerLines = std::string(kBanner) + "\r\n\r\n";
const std::string kProgressLines = "Loading material files...\r\nProcessing MAP files...\r\n\r\n";

// A fresh empty directory, removed again with everything in it; maps named inside it that were
// never created are missing, so a run sees no file and can write none.
class EmptyDirectory {
public:
    // If no folder could be made, path_ stays empty and Name would give paths relative to the
    // current directory. Tests therefore have to assert Ready() before they use the object.
    EmptyDirectory() {
        const std::string folder = testing::MakeScratchFolder("pelmory-run");
        if (!folder.empty()) path_ = folder;
    }
    // The error_code overload is used because remove_all could otherwise throw, and an exception
    // leaving a destructor ends the program.
    ~EmptyDirectory() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // Only joins the path and creates nothing, so a run given this name finds no file.
    std::string Name(const std::string& file) const { return (path_ / file).string(); }
    bool Ready() const { return !path_.empty(); }
    bool StillEmpty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
};

// One run and the output expected of it. An empty console text means that the console is not
// compared.
struct RunRow {
    const char* label;
    std::vector<std::string> arguments;
    std::string console;
    std::string errors;
};

// Ends in a bare LF, unlike the console lines with their CR LF, and the exact comparison holds
// both to that.
const std::string kNoMap =
    "pelmory: no map named (NAME.map), so nothing was read or written; pelmory --help shows how to run it\n";

// The expected console stops after the banner, without the progress lines, because a run with no
// map ends before it loads material files. In the third row the empty argument ends the list, so
// hall.map is first reported as ignored and the run then counts as having no map.
TEST(Run, PrintsTheBannerAndEndsWhenNoMapIsNamedSayingHowToGetHelp) {
    const std::vector<RunRow> rows = {
        {"no arguments", {}, kBannerLines, kNoMap},
        {"material files and options only", {"default.txt", "liquids.txt", "/TIDY", "/REPLACE"}, kBannerLines, kNoMap},
        {"the map comes after the end of the list", {"/TIDY", "", "hall.map"}, kBannerLines,
         "pelmory: ignoring \"hall.map\": an empty or blank argument before it ends the argument list (see pelmory --help)\n" +
             kNoMap},
        {"help says nothing more", {"--help", "x"}, "",
         "pelmory: ignoring \"x\": not a map (.map), a material file (.txt) or an option (see pelmory --help)\n"},
    };
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::ostringstream console;
        std::ostringstream errors;
        EXPECT_EQ(pelmory::Run(row.arguments, console, errors), 0);
        // The help text itself is not pinned here; its row checks the return value and the error
        // output.
        if (!row.console.empty()) {
            EXPECT_EQ(console.str(), row.console);
        }
        EXPECT_EQ(errors.str(), row.errors);
    }
}

// The error lines have a fixed order: the missing material files first, then the skipped map, and
// the dry-run line last. The map's header is printed even though the map is not found.
TEST(Run, SaysAtTheEndOfADryRunThatNothingWasWritten) {
    const EmptyDirectory folder;
    ASSERT_TRUE(folder.Ready());
    const std::string map = folder.Name("hall.map");
    std::ostringstream console;
    std::ostringstream errors;
    EXPECT_EQ(pelmory::Run({map, "-n"}, console, errors), 0);
    EXPECT_EQ(console.str(), kBannerLines + kProgressLines + "---- " + map + " ----\r\n");
    EXPECT_EQ(errors.str(), "pelmory: no material file was read, so no material rule changes any face\n" + map +
                                ": error: map skipped, not found\nDry run: no file was written.\n");
    EXPECT_TRUE(folder.StillEmpty());
}

TEST(Run, PrintsProgressLinesThenAHeaderForEveryMissingMapInOrder) {
    const EmptyDirectory folder;
    ASSERT_TRUE(folder.Ready());
    const std::string second = folder.Name("second.map");
    const std::string first = folder.Name("First.MAP");
    std::ostringstream console;
    std::ostringstream errors;

    // The same map is named twice and gets two headers, so repeated names are neither merged nor
    // sorted. The option and the material file between the maps do not disturb their order, and
    // ".MAP" in upper case still counts as a map.
    EXPECT_EQ(pelmory::Run({second, "/REPLACE", first, "x.txt", second}, console, errors), 0);

    EXPECT_EQ(console.str(), kBannerLines + kProgressLines + "---- " + second + " ----\r\n" + "---- " + first +
                                 " ----\r\n" + "---- " + second + " ----\r\n");
    EXPECT_TRUE(folder.StillEmpty());
}

struct WriteRow {
    WriteStatus status;
    std::string reason;
    std::string line;
};

// NotWritten and FolderNotFlushed must read differently, because in the second case the new map is
// already in place. Written and OutOfMemory print nothing from this function.
TEST(Run, SaysWhatAFailedWriteLeft) {
    const std::vector<WriteRow> rows = {
        {WriteStatus::Written, "", ""},
        {WriteStatus::NotWritten, "No space left on device", "Cannot write hall.map: No space left on device\r\n"},
        {WriteStatus::FolderNotFlushed, "Input/output error",
         "Cannot flush the folder of hall.map: Input/output error (the map was written)\r\n"},
        {WriteStatus::OutOfMemory, "", ""},
    };
    for (const WriteRow& row : rows) {
        std::ostringstream console;
        PrintWriteFailure(console, "hall.map", {row.status, row.reason});
        EXPECT_EQ(console.str(), row.line);
    }
}

#ifndef _WIN32
// Maps whose written file has a path as long as the system allows and a short name, too short to
// be cut down to leave room for the rest of the usual temporary name: the map itself with
// "/REPLACE", its ".new" file without.
TEST(Run, WritesAMapWhosePathIsAsLongAsTheSystemAllows) {
    struct DeepRow {
        const char* label;
        std::string map;
        std::vector<std::string> options;
        std::string written;
    };
    const std::vector<DeepRow> rows = {
        {"replaced", "a.map", {"/REPLACE"}, "a.map"},
        {"a new file beside it", "b.map", {}, "b.map.new"},
    };
    for (const DeepRow& row : rows) {
        SCOPED_TRACE(row.label);
        // Declared inside the loop, so each row starts in a fresh folder and the list of names at
        // the end holds only its own files.
        const EmptyDirectory scratch;
        ASSERT_TRUE(scratch.Ready());
        ASSERT_TRUE(fs::create_directory(scratch.Name("deep")));
        // The room is sized for the file to be written, not for the map read. With a PATH_MAX of
        // 4096, "a.map" needs a folder path of 4089 characters and "b.map.new" one of 4085.
        const std::string folder = testing::FoldersLeavingRoomFor(scratch.Name("deep"), row.written.size());
        ASSERT_FALSE(folder.empty()) << std::strerror(errno);
        const std::string map = folder + "/" + row.map;
        // PATH_MAX counts the terminating null, so the longest usable path has one character less.
        ASSERT_EQ(folder.size() + 1 + row.written.size(), std::size_t{PATH_MAX - 1});
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Run reads it.
        std::ofstream(map, std::ios::binary) << "{\n\"classname\" \"worldspawn\"\n}\n";

        std::vector<std::string> arguments = row.options;
        arguments.push_back(map);
        std::ostringstream console;
        std::ostringstream errors;
        EXPECT_EQ(pelmory::Run(arguments, console, errors), 0);

        EXPECT_EQ(console.str().find("Cannot write"), std::string::npos) << console.str();
        std::ifstream written(folder + "/" + row.written, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // directory_iterator gives names in no set order, so they are sorted before the
        // comparison.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{row.map};
        // With "/REPLACE" the written file is the map itself, so one name is expected; otherwise
        // the map and its ".new" file stand side by side.
        if (row.written != row.map) expected.push_back(row.written);
        EXPECT_EQ(names, expected) << "no temporary file is left";
    }
}
#endif

}  // namespace
}  // namespace pelmory
