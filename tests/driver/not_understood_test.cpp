// A run whose command line holds an argument that looks like an option but is none, or an option
// with a value it cannot take: it stops before the banner, reads and writes nothing, and ends
// with status 2, whatever else the command line asks for.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/arguments.h"
#include "driver/run.h"
#include "support/scratch_folder.h"

namespace pelmory {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMap = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";

TEST(NotUnderstood, StopsTheRunBeforeItPrintsReadsOrWritesAnything) {
    const testing::ScratchFolder folder("pelmory-stop");
    ASSERT_TRUE(folder.Ok());
    const std::string map = folder.Write("hall.map", kMap);
    // A material file that cannot be opened gets a warning whenever a run tries to read it.
    const std::string rules = folder.Write("rules.txt", "#DEFAULT base/ |4\r\n");
    fs::permissions(rules, fs::perms::owner_write, fs::perm_options::replace);
    struct Row {
        const char* label;
        std::vector<std::string> arguments;
        std::vector<std::string> named;  // the arguments that get a line, in order
    };
    const std::vector<Row> rows = {
        {"a misspelt option", {map, rules, "/REPLACE", "-preserve", "--dry"}, {"-preserve", "--dry"}},
        {"a check, misspelt", {map, rules, "--chek"}, {"--chek"}},
        {"a check with a misspelt option ends with 2, not 1", {"--check", map, rules, "-preserv"}, {"-preserv"}},
        {"with --help", {"--help", "-x"}, {"-x"}},
        {"with --version", {"--version", "--verbose"}, {"--verbose"}},
        {"without a map", {"/TIDYY"}, {"/TIDYY"}},
        {"a number of workers that is none", {map, "--jobs=abc"}, {"--jobs=abc"}},
        {"a format that is none", {map, "--diagnostics-format=xml"}, {"--diagnostics-format=xml"}},
        {"an empty game folder", {map, "--textures="}, {"--textures="}},
        {"the value as an argument of its own", {map, "--textures", "../q2"}, {"--textures"}},
        {"ignored arguments are named too, capped workers not", {map, "q2.tx", "--jobs=100", "-x"}, {"q2.tx", "-x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::ostringstream console;
        std::ostringstream errors;
        EXPECT_EQ(pelmory::Run(row.arguments, console, errors), kStatusNotUnderstood);
        EXPECT_EQ(console.str(), "");
        std::istringstream lines(errors.str());
        std::vector<std::string> named;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t open = line.find('"');
            named.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
            EXPECT_TRUE(line.ends_with("(see pelmory --help)")) << line;
        }
        EXPECT_EQ(named, row.named);
        EXPECT_FALSE(fs::exists(map + ".new"));
    }
    EXPECT_EQ(fs::file_size(map), std::string(kMap).size());
}

TEST(NotUnderstood, OtherUnknownArgumentsLetTheRunGoOn) {
    const testing::ScratchFolder folder("pelmory-stop");
    ASSERT_TRUE(folder.Ok());
    const std::string map = folder.Write("hall.map", kMap);
    std::ostringstream console;
    std::ostringstream errors;
    EXPECT_EQ(pelmory::Run({map, "readme", "/TIDY.X", "/", "-", "--jobs=100"}, console, errors), 0);
    EXPECT_TRUE(console.str().starts_with(std::string(kBanner) + "\r\n"));
    EXPECT_NE(errors.str().find("\"--jobs=100\": at most 8"), std::string::npos);
    EXPECT_TRUE(fs::exists(map + ".new"));
}

}  // namespace
}  // namespace pelmory
