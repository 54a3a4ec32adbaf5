// Maps processed at once must leave the console and every file exactly as one map at a time:
// the same batches run with one worker and with many, in two directories built alike.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/arguments.h"
#include "driver/map_loop.h"
#include "driver/run.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {

namespace fs = std::filesystem;


// Runs in dir as the tool would when started there.
class InDirectory {
public:
    explicit InDirectory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(before_); }

private:
    fs::path before_;
};

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small map of one brush whose texture and offsets make every map's file its own.
std::string SmallMap(int number) {
    std::ostringstream text;
    text << "{\n\"classname\" \"worldspawn\"\n\"message\" \"map " << number << "\"\n{\n"
         << "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) liquids/water1 " << number << " 0 0 1 1\n"
         << "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) common/sky 0 " << number << " 0 1 1 0 0 0\n"
         << "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) base/floor 0.5 0 15.5 1 1 0 0 0\n}\n}\n";
    return text.str();
}

std::string NumberedMap(int number) {
    std::string name = "m";
    name += std::to_string(number);
    name += ".map";
    return name;
}

// A map of more faces than a worker's store keeps its pages for, so that the store is made
// again after it.
std::string LargeMap() {
    std::ostringstream text;
    text << "{\n\"classname\" \"worldspawn\"\n";
    for (int brush = 0; brush < 1100; ++brush) {
        text << "{\n";
        for (int face = 0; face < 4; ++face)
            text << "( " << brush << " 0 0 ) ( 0 " << face << " 0 ) ( 0 0 1 ) liquids/water1 0 0 " << face << " 1 1\n";
        text << "}\n";
    }
    text << "}\n";
    return text.str();
}

const std::string kMaterials =
    "#DEFAULT liquids/ :cont 8\nwater1\n#DEFAULT common/ :surf 4\nsky\n#DEFAULT base/ :cont 1\nnothing\n";

// Everything in dir, in name order: a regular file by its bytes, a link by its target, a
// directory by its mark, and which names share a file (hard links) by a number per file.
std::string Tree(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::map<ino_t, int> files;
    std::string tree;
    for (const fs::path& path : paths) {
        tree += fs::relative(path, dir).string();
        struct stat status {};
        ::lstat(path.c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            tree += " -> " + fs::read_symlink(path).string();
        } else if (S_ISDIR(status.st_mode)) {
            tree += "/";
        } else {
            const int file = files.emplace(status.st_ino, static_cast<int>(files.size())).first->second;
            tree += " [file " + std::to_string(file) + ", mode " + std::to_string(status.st_mode & 0777) + "]\n" +
                    ReadFile(path);
        }
        tree += "\n";
    }
    return tree;
}

// Where two texts first differ, by line, so that a failure shows the place and not all of both.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string left;
    std::string right;
    for (int line = 1;; ++line) {
        const bool moreLeft = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!moreLeft && !moreRight) return {};
        if (!moreLeft || !moreRight || left != right)
            return "line " + std::to_string(line) + ": expected \"" + (moreLeft ? left : "(end)") +
                   "\", got \"" + (moreRight ? right : "(end)") + "\"";
    }
}

struct RunResult {
    std::string console;
    std::string errors;
    std::string tree;
};

RunResult RunIn(const std::function<void(const fs::path&)>& build, std::vector<std::string> arguments,
                const std::string& jobs) {
    const testing::ScratchFolder dir;
    if (!dir.Ok()) return {};
    build(fs::path(dir.path()));
    arguments.push_back(jobs);
    std::ostringstream console;
    std::ostringstream errors;
    {
        const InDirectory inside(fs::path(dir.path()));
        Run(arguments, console, errors);
    }
    return {console.str(), errors.str(), Tree(fs::path(dir.path()))};
}

// Many maps, some read under several names, links and hard links, a link to a file another map
// writes, failing maps of every kind, and a folder.
void BuildBatch(const fs::path& dir) {
    WriteFile(dir / "q2.txt", kMaterials);
    for (int i = 0; i < 24; ++i) WriteFile(dir / NumberedMap(i), SmallMap(i));
    WriteFile(dir / "sub" / "deep.map", SmallMap(100));
    WriteFile(dir / "large.map", LargeMap());
    fs::create_symlink("m1.map", dir / "link.map");
    fs::create_symlink("link.map", dir / "link-to-link.map");
    fs::create_symlink("../m2.map", dir / "sub" / "up.map");
    fs::create_hard_link(dir / "m3.map", dir / "hard.map");
    // Read before and after m4.map writes m4.map.new: it must see what the order says.
    fs::create_symlink("m4.map.new", dir / "later.map");
    // A link planted where a map's ".new" file goes is replaced, never written through.
    fs::create_symlink("m6.map", dir / "m5.map.new");
    WriteFile(dir / "broken.map", "{\n\"classname\" \"worldspawn\"\n{\n{\n");
    WriteFile(dir / "unbalanced.map", "}\n" + SmallMap(7));
    WriteFile(dir / "refused.map", "{\n\"classname\" \"world\\\"spawn\"\n}\n");
    WriteFile(dir / "blocked.map", SmallMap(8));
    fs::create_directory(dir / "blocked.map.new");
    WriteFile(dir / "readonly.map", SmallMap(9));
    fs::permissions(dir / "readonly.map", fs::perms::owner_read | fs::perms::group_read);
    WriteFile(dir / ".hidden.map", SmallMap(10));
    WriteFile(dir / "empty.map", "");
}

std::vector<std::string> BatchArguments() {
    std::vector<std::string> maps = {"later.map", "m4.map", "later.map", "large.map"};
    for (int i = 0; i < 24; ++i) maps.push_back(NumberedMap(i));
    const std::vector<std::string> more = {
        "./m0.map",        "m1.map",        "link.map",      "link-to-link.map", "sub/up.map", "sub/../m2.map",
        "hard.map",        "m3.map",        "sub/deep.map",  "broken.map",       "missing.map", "nodir/x.map",
        "unbalanced.map",  "refused.map",   "blocked.map",   "readonly.map",     ".hidden.map", "empty.map",
        "M7.MAP",          "m0.map",        "later.map",     "large.map",        "q2.txt",
    };
    maps.insert(maps.end(), more.begin(), more.end());
    return maps;
}

TEST(ParallelRun, GivesTheConsoleAndFilesOfARunOneMapAtATime) {
    struct Row {
        const char* label;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"new files", {}},
        {"over the maps", {"/REPLACE"}},
        {"over the maps, tidied, with the report", {"/REPLACE", "/TIDY", "/REPORT"}},
        {"the maps' own text, over the maps", {"--preserve", "/REPLACE", "/REPORT"}},
        {"the maps' own text, new files", {"--preserve", "/TIDY"}},
        {"a dry run with the report", {"--dry-run", "/REPORT"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> arguments = BatchArguments();
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const RunResult alone = RunIn(BuildBatch, arguments, "--jobs=1");
        ASSERT_FALSE(alone.console.empty());
        // Several runs at once, since an ordering fault may only show now and then.
        for (const char* jobs : {"--jobs=8", "--jobs=3", "--jobs=2", "--jobs=8"}) {
            SCOPED_TRACE(jobs);
            const RunResult many = RunIn(BuildBatch, arguments, jobs);
            EXPECT_EQ(FirstDifference(alone.console, many.console), "") << "on the console";
            EXPECT_EQ(FirstDifference(alone.errors, many.errors), "") << "on the error stream";
            EXPECT_EQ(FirstDifference(alone.tree, many.tree), "") << "in the files";
        }
    }
}

// The order itself, on names that lead to the same places in different ways.
TEST(OrderOfMaps, KeepsTheOrderOfMapsThatMeetWhereOneWrites) {
    const testing::ScratchFolder dir;
    ASSERT_TRUE(dir.Ok());
    BuildBatch(fs::path(dir.path()));
    const InDirectory inside(fs::path(dir.path()));
    struct Row {
        const char* label;
        std::vector<std::string> maps;
        std::vector<std::string> options;
        std::vector<std::vector<std::uint32_t>> after;
        std::vector<bool> alone;
    };
    const std::vector<Row> rows = {
        {"different maps are independent", {"m0.map", "m1.map", "sub/deep.map"}, {}, {{}, {}, {}}, {false, false, false}},
        {"the same name twice", {"m0.map", "m1.map", "m0.map"}, {}, {{}, {}, {0}}, {false, false, false}},
        {"a path alias", {"m2.map", "sub/../m2.map", "sub/up.map"}, {}, {{}, {0}, {1}}, {false, false, false}},
        {"a link, also with /REPLACE", {"link-to-link.map", "m1.map", "link.map"}, {"/REPLACE"}, {{}, {0}, {1}},
         {false, false, false}},
        {"a hard link with /REPLACE", {"m3.map", "hard.map"}, {"/REPLACE"}, {{}, {0}}, {false, false}},
        {"a link to another map's new file", {"later.map", "m4.map", "later.map"}, {}, {{}, {0}, {0, 1}},
         {false, false, false}},
        {"a link planted at a new file is replaced, not followed", {"m5.map", "m6.map"}, {}, {{}, {}}, {false, false}},
        {"read twice, written by neither", {"m0.map", "m0.map"}, {"--dry-run"}, {{}, {}}, {false, false}},
        {"a missing file is a place too", {"missing.map", "missing.map"}, {}, {{}, {0}}, {false, false}},
        {"a missing folder: alone", {"m0.map", "nodir/x.map", "m1.map"}, {}, {{}, {}, {}}, {false, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> mapList;
        std::vector<std::string> materials;
        RunOptions options;
        ParseArguments(row.options, mapList, materials, options);
        const MapOrder order = OrderOfMaps(row.maps, options, 2);
        EXPECT_EQ(order.after, row.after);
        EXPECT_EQ(order.alone, row.alone);
    }
}

TEST(ParallelRun, NamesAWorkerVariableThatHoldsNoNumberAndGoesOn) {
    const std::string kNoMaterials = "pelmory: no material file was read, so no material rule changes any face\n";
    const testing::ScratchFolder dir;
    ASSERT_TRUE(dir.Ok());
    const InDirectory inside(fs::path(dir.path()));
    for (const char* value : {"many", "0", "-2"}) {
        SCOPED_TRACE(value);
        ::setenv("PELMORY_JOBS", value, 1);
        std::ostringstream console;
        std::ostringstream errors;
        pelmory::Run({"missing.map", "other.map"}, console, errors);
        ::unsetenv("PELMORY_JOBS");
        EXPECT_EQ(errors.str(), kNoMaterials + "pelmory: PELMORY_JOBS=" + std::string(value) +
                                    " is not a number of maps to process at once (1 or more); it was ignored\n"
                                    "missing.map: error: map skipped, not found\n"
                                    "other.map: error: map skipped, not found\n");
        EXPECT_NE(console.str().find("---- other.map ----\r\n"), std::string::npos);
    }
    // "--jobs=N" comes first: the variable is not even read.
    ::setenv("PELMORY_JOBS", "many", 1);
    std::ostringstream console;
    std::ostringstream errors;
    pelmory::Run({"missing.map", "--jobs=2"}, console, errors);
    ::unsetenv("PELMORY_JOBS");
    EXPECT_EQ(errors.str(), kNoMaterials + "missing.map: error: map skipped, not found\n");
}

TEST(WorkerCount, TakesTheChoiceOrTheCoresUpToEightAndNeverMoreThanTheMaps) {
    EXPECT_EQ(WorkerCount(1, 200), 1u);
    EXPECT_EQ(WorkerCount(3, 200), 3u);
    EXPECT_EQ(WorkerCount(kMaxJobs, 200), kMaxJobs);
    EXPECT_EQ(WorkerCount(8, 2), 2u);
    EXPECT_GE(WorkerCount(0, 200), 1u);
    EXPECT_LE(WorkerCount(0, 200), kDefaultJobs);
    EXPECT_EQ(WorkerCount(0, 1), 1u);
}

}  // namespace
}  // namespace pelmory
