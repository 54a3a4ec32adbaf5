#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/arguments.h"

namespace pelmory {
namespace {

using Names = std::vector<std::string>;

// One command line and what the driver must make of it. The material list always starts with
// "default.txt", as the run sets it up.
struct ArgumentRow {
    const char* label;
    Names arguments;
    Names maps;
    Names materials;
    bool tidy = false;
    bool replace = false;
};

struct Parsed {
    Names maps;
    Names materials{"default.txt"};
    RunOptions options;
};

Parsed Parse(const Names& arguments) {
    Parsed parsed;
    ParseArguments(arguments, parsed.maps, parsed.materials, parsed.options);
    return parsed;
}

void CheckRows(const std::vector<ArgumentRow>& rows) {
    for (const ArgumentRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Parsed parsed = Parse(row.arguments);
        EXPECT_EQ(parsed.maps, row.maps);
        EXPECT_EQ(parsed.materials, row.materials);
        EXPECT_EQ(parsed.options.tidy, row.tidy);
        EXPECT_EQ(parsed.options.replace, row.replace);
    }
}

TEST(ParseArguments, ClassifiesByTheTextAfterTheLastDotInAnyLetterCase) {
    CheckRows({
        {"no arguments", {}, {}, {"default.txt"}},
        {"a map and a material file", {"hall.map", "liquids.txt"}, {"hall.map"}, {"default.txt", "liquids.txt"}},
        {"mixed-case extensions", {"X.Map", "y.mAP", "Z.TxT"}, {"X.Map", "y.mAP"}, {"default.txt", "Z.TxT"}},
        {"a name without a dot is its own extension", {"map", "Txt"}, {"map"}, {"default.txt", "Txt"}},
        {"MAP.TXT is a material file", {"MAP.TXT"}, {}, {"default.txt", "MAP.TXT"}},
        {"the last dot decides", {"x.txt.map", "y.map.txt"}, {"x.txt.map"}, {"default.txt", "y.map.txt"}},
        {"a name ending in a dot is ignored", {"hall."}, {}, {"default.txt"}},
        {"base.map.bak is ignored", {"base.map.bak"}, {}, {"default.txt"}},
        {"a dot alone is ignored", {"."}, {}, {"default.txt"}},
        {"a hidden name is still a map", {".map"}, {".map"}, {"default.txt"}},
        {"other extensions are ignored", {"readme.md", "hall.bsp", "hall.mapx"}, {}, {"default.txt"}},
        {"a directory part does not matter", {"maps/e1/hall.map", "../materials/x.txt"}, {"maps/e1/hall.map"},
         {"default.txt", "../materials/x.txt"}},
        {"a tab after the extension is kept, so it is ignored", {"hall.map\t"}, {}, {"default.txt"}},
        {"bytes above 127 are not letters", {"hall.m\xC1p", "x.\xF4xt"}, {}, {"default.txt"}},
    });
}

TEST(ParseArguments, SetsOptionsFromTheWholeTextInAnyLetterCase) {
    CheckRows({
        {"both options", {"/TIDY", "/REPLACE"}, {}, {"default.txt"}, true, true},
        {"lower and mixed case", {"/tidy", "/RePlAcE"}, {}, {"default.txt"}, true, true},
        {"either alone", {"/Tidy"}, {}, {"default.txt"}, true, false},
        {"spaces around an option", {"  /REPLACE "}, {}, {"default.txt"}, false, true},
        {"anywhere among the names", {"/REPLACE", "a.map", "m.txt", "/TIDY"}, {"a.map"}, {"default.txt", "m.txt"},
         true, true},
        {"repeated", {"/TIDY", "/tidy"}, {}, {"default.txt"}, true, false},
        {"the extension decides before the options", {"/TIDY.MAP", "/REPLACE.TXT"}, {"/TIDY.MAP"},
         {"default.txt", "/REPLACE.TXT"}},
        {"near misses are ignored", {"/TIDYX", "TIDY", "-tidy", "/REPLACE/", "/ TIDY", "/TIDY\t"}, {},
         {"default.txt"}},
    });
}

TEST(ParseArguments, StopsAtAnEmptyArgumentOrOneOfSpacesOnly) {
    CheckRows({
        {"empty argument", {"a.map", "", "b.map", "/TIDY"}, {"a.map"}, {"default.txt"}},
        {"spaces only", {"a.map", "   ", "b.map", "x.txt"}, {"a.map"}, {"default.txt"}},
        {"first argument empty", {"", "a.map"}, {}, {"default.txt"}},
        {"options after the end are not set", {"/TIDY", " ", "/REPLACE"}, {}, {"default.txt"}, true, false},
        {"a tab is not a space, so it does not end the list", {"a.map", "\t", "b.map"}, {"a.map", "b.map"},
         {"default.txt"}},
    });
}

TEST(ParseArguments, KeepsNamesExactlyAsGivenAndInOrder) {
    CheckRows({
        {"leading space kept", {" hall.map"}, {" hall.map"}, {"default.txt"}},
        {"trailing spaces kept", {"hall.map  ", "m.txt "}, {"hall.map  "}, {"default.txt", "m.txt "}},
        {"leading tab kept", {"\thall.map"}, {"\thall.map"}, {"default.txt"}},
        {"letter case kept", {"Hall.MAP"}, {"Hall.MAP"}, {"default.txt"}},
        {"command-line order", {"b.map", "two.txt", "a.map", "one.txt"}, {"b.map", "a.map"},
         {"default.txt", "two.txt", "one.txt"}},
        {"repeats kept", {"a.map", "a.map", "default.txt"}, {"a.map", "a.map"}, {"default.txt", "default.txt"}},
    });
}

TEST(ParseArguments, KnowsTheShellStyleOptionsInAnyLetterCase) {
    struct Row {
        const char* label;
        Names arguments;
        RunOptions options;
        Names maps;
    };
    const std::vector<Row> rows = {
        {"long forms of the two options", {"--tidy", "--REPLACE"}, {.tidy = true, .replace = true}, {}},
        {"report, both spellings", {"/report"}, {.report = true}, {}},
        {"report, long form", {"--Report"}, {.report = true}, {}},
        {"dry run, both spellings", {"/DRYRUN", "--dry-run"}, {.dryRun = true}, {}},
        {"dry run, the other two spellings", {"--DryRun", "-n"}, {.dryRun = true}, {}},
        {"preserve, both spellings", {"/Preserve", "--PRESERVE"}, {.preserve = true}, {}},
        {"help forms", {"-h"}, {.help = true}, {}},
        {"help forms in capitals", {"-H", "--HELP"}, {.help = true}, {}},
        {"help as a question", {"/?"}, {.help = true}, {}},
        {"version", {"--version"}, {.version = true}, {}},
        {"the number of maps at once", {"--jobs=3"}, {.jobs = 3}, {}},
        {"jobs in any letter case, with blanks around", {" --JOBS=2 "}, {.jobs = 2}, {}},
        {"the last number of jobs counts", {"--jobs=3", "--jobs=1"}, {.jobs = 1}, {}},
        {"more jobs than workers there can be", {"--jobs=4000000000000"}, {.jobs = kMaxJobs}, {}},
        {"no number of jobs", {"--jobs=0", "--jobs=", "--jobs=-1", "--jobs=2x", "--jobs= 2", "--jobs"}, {}, {}},
        {"a jobs option that is a map name", {"--jobs=4.map"}, {}, {"--jobs=4.map"}},
        {"the extension still decides first", {"--tidy.map", "--help.txt"}, {}, {"--tidy.map"}},
        {"single-dash and unknown forms are ignored", {"-tidy", "/DRY-RUN", "-help", "--verbose", "/HELP"}, {}, {}},
        {"options after the end of the list are not set", {"--tidy", "", "--report"}, {.tidy = true}, {}},
        {"texture files off", {"--No-Texture-Files"}, {.noTextureFiles = true}, {}},
        {"game folders in order, as written, a dot in a name", {"--textures=../Q2/baseq2", "--TEXTURES=C:\\Games\\q2.1\\mod"},
         {.textureFolders = {"../Q2/baseq2", "C:\\Games\\q2.1\\mod"}}, {}},
        {"a game folder named like a map is a folder", {"--textures=maps.map"}, {.textureFolders = {"maps.map"}}, {}},
        {"no game folder named", {"--textures=", "--textures= ", "--textures"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Parsed parsed = Parse(row.arguments);
        EXPECT_EQ(parsed.maps, row.maps);
        EXPECT_TRUE(parsed.options == row.options);
    }
}

TEST(ParseArguments, NamesEveryIgnoredArgumentWithTheSpellingProbablyMeant) {
    const std::string kRange = "a whole number of maps to process at once, from 1 to 8";
    const std::string kNotANumber = "not a number of workers: --jobs=N takes " + kRange;
    struct Row {
        const char* label;
        Names arguments;
        std::vector<IgnoredArgument> ignored;
    };
    const std::vector<Row> rows = {
        {"nothing ignored", {"a.map", "b.txt", "/TIDY", "--dryrun", "-n", "--help", "--jobs=2"}, {}},
        {"a number of jobs that is none", {"--jobs=0", "--jobs=many", "--jobs=-1"},
         {{"--jobs=0", "", false, kNotANumber}, {"--jobs=many", "", false, kNotANumber},
          {"--jobs=-1", "", false, kNotANumber}}},
        {"the number as an argument of its own", {"--jobs", "4", "5"},
         {{"--jobs", "", false, "--jobs takes its number after \"=\", as in --jobs=4: " + kRange},
          {"4", "", false, "the number of workers goes after \"=\" in the same argument, as in --jobs=4"},
          {"5", ""}}},
        {"more workers than there may be", {"--jobs=99"}, {{"--jobs=99", "", false, "at most 8 maps are processed at once, so 8 are", true}}},
        {"an option with a dash too many", {"/DRY-RUN"}, {{"/DRY-RUN", "/DRYRUN"}}},
        {"a doubled letter", {"--tidyy"}, {{"--tidyy", "--tidy"}}},
        {"a single dash", {"-replace", "-Report"}, {{"-replace", "--replace"}, {"-Report", "--report"}}},
        {"a slash before a long word", {"/preserv"}, {{"/preserv", "/PRESERVE"}}},
        {"a bare word", {"tidy", "version"}, {{"tidy", "--tidy"}, {"version", "--version"}}},
        {"help in the slash style", {"/HELP"}, {{"/HELP", "/?"}}},
        {"a misspelt material file", {"q2.tx"}, {{"q2.tx", "q2.txt"}}},
        {"a slip before the value of an option", {"--textrues=../baseq2", "--Job=4"},
         {{"--textrues=../baseq2", "--textures=../baseq2"}, {"--Job=4", "--jobs=4"}}},
        {"swapped letters in a map's extension", {"a.mpa", "B.MPA"}, {{"a.mpa", "a.map"}, {"B.MPA", "B.map"}}},
        {"nothing near", {"--verbose", "readme.md", "hall.", "base.map.bak", "x"},
         {{"--verbose", ""}, {"readme.md", ""}, {"hall.", ""}, {"base.map.bak", ""}, {"x", ""}}},
        {"everything after an empty argument", {"a.map", "", "b.map", "--tidy", " "},
         {{"b.map", "", true}, {"--tidy", "", true}, {" ", "", true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Names maps;
        Names materials;
        RunOptions options;
        std::vector<IgnoredArgument> ignored;
        ParseArguments(row.arguments, maps, materials, options, &ignored);
        EXPECT_EQ(ignored, row.ignored);
    }
}

TEST(PrintIgnoredArguments, GivesOneLinePointingToHelpForEach) {
    std::ostringstream errors;
    PrintIgnoredArguments(errors, {{"--tidyy", "--tidy"}, {"x.md", ""}, {"b.map", "", true}, {"--jobs=x", "", false, "why"},
                                   {"--jobs=9", "", false, "capped", true}});
    EXPECT_EQ(errors.str(),
              "pelmory: ignoring \"--tidyy\": not a map (.map), a material file (.txt) or an option; did you mean "
              "--tidy? (see pelmory --help)\n"
              "pelmory: ignoring \"x.md\": not a map (.map), a material file (.txt) or an option (see pelmory --help)\n"
              "pelmory: ignoring \"b.map\": an empty or blank argument before it ends the argument list (see pelmory --help)\n"
              "pelmory: ignoring \"--jobs=x\": why (see pelmory --help)\n"
              "pelmory: \"--jobs=9\": capped\n");
}

}  // namespace
}  // namespace pelmory
