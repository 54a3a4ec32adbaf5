/*
 * Runs made-up command lines through ParseArguments and compares what comes out with tables
 * written by hand. Tests of what is accepted go through Parse, which returns the maps, material
 * files and options; tests of what is rejected go through IgnoredOf, which returns an entry for
 * each argument the parser reports. The last tests feed such entries to StopsTheRun and
 * ArgumentFindings directly, without parsing. Each row starts from fresh lists and default
 * options, so rows do not depend on one another, and the row's label or argument is put in the
 * trace so that a failure names its row.
 */
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "driver/arguments.h"
#include "driver/diagnostics.h"
#include "driver/options.h"
#include "text/text.h"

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
    // Rows that leave out the two flags expect them to stay false, so a row about names also
    // checks that no name sets one of these options.
    bool tidy = false;
    bool replace = false;
};

// Materials start with one entry because the parser appends to the caller's list. If it cleared
// the list or inserted at the front, the expected lists that begin with "default.txt" would no
// longer match.
struct Parsed {
    Names maps;
    Names materials{"default.txt"};
    RunOptions options;
};

// Leaves out the optional list of ignored arguments, so callers see what was taken but not what
// was passed over.
Parsed Parse(const Names& arguments) {
    Parsed parsed;
    ParseArguments(arguments, parsed.maps, parsed.materials, parsed.options);
    return parsed;
}

// Looks at tidy and replace alone among the options; tests of the others compare a whole
// RunOptions. The checks are EXPECT, not ASSERT, so a failing row does not keep later rows from
// running.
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
    // The extension is what follows the last dot, or the whole name if there is no dot:
    // "y.map.txt" gives "txt" and is a material file, "map" gives "map" and is a map, "hall."
    // gives nothing and is ignored. In the last row 0xC1 is 'A' and 0xF4 is 't' with the top bit
    // set, so a comparison that dropped that bit would wrongly accept both names.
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
    // An option must match as a whole once the spaces around it are dropped: "  /REPLACE " counts,
    // while "/ TIDY" has a space inside and "/TIDY" followed by a tab keeps the tab, so neither
    // does. The extension is examined first, which makes "/TIDY.MAP" a map and leaves tidy false.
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
        {"near misses set nothing", {"/TIDYX", "TIDY", "-tidy", "/REPLACE/", "/ TIDY", "/TIDY\t"}, {},
         {"default.txt"}},
    });
}

TEST(ParseArguments, StopsAtAnEmptyArgumentOrOneOfSpacesOnly) {
    // What came before the end marker stays in force: with "/TIDY", " ", "/REPLACE" tidy is set
    // and replace is not. A lone tab is merely passed over, so "b.map" after it is still taken.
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
    // Spaces are dropped only for the purpose of recognising a name; the list receives the
    // original text. "hall.map  " is therefore seen as a map yet stored with both trailing spaces.
    // Repeats are not merged either, so "default.txt" on the command line appears a second time.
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
        // Designated initialisers leave the unnamed members at their defaults, so each row also
        // states that no other option changes.
        RunOptions options;
        Names maps;
    };
    // The extension rule outranks an option with one exception: "--jobs=4.map" is a map, but
    // "--textures=maps.map" is a folder, because folder names may contain dots. Blanks after "="
    // are dropped for a folder, yet make "--jobs= 2" and "--diagnostics-format= json" set nothing.
    // The huge job count does not fit 32 bits, so it must end at kMaxJobs and not wrap round. A
    // row with two spellings of one flag would pass if just one of them worked; the next test
    // tries each spelling alone.
    const std::vector<Row> rows = {
        {"long forms of the two options", {"--tidy", "--REPLACE"}, {.tidy = true, .replace = true}, {}},
        {"report, both spellings", {"/report"}, {.report = true}, {}},
        {"report, long form", {"--Report"}, {.report = true}, {}},
        {"dry run, both spellings", {"/DRYRUN", "--dry-run"}, {.dryRun = true}, {}},
        {"dry run, the other two spellings", {"--DryRun", "-n"}, {.dryRun = true}, {}},
        {"preserve, both spellings", {"/Preserve", "--PRESERVE"}, {.preserve = true}, {}},
        {"check, both spellings", {"/check"}, {.check = true}, {}},
        {"check, long form", {"--CHECK"}, {.check = true}, {}},
        {"quiet, three spellings", {"--quiet", "-Q", "/Quiet"}, {.quiet = true}, {}},
        {"help forms", {"-h"}, {.help = true}, {}},
        {"help forms in capitals", {"-H", "--HELP"}, {.help = true}, {}},
        {"help as a question", {"/?"}, {.help = true}, {}},
        {"help as a word", {"/help"}, {.help = true}, {}},
        {"version", {"--version"}, {.version = true}, {}},
        {"version, slash form", {"/Version"}, {.version = true}, {}},
        {"the number of maps at once", {"--jobs=3"}, {.jobs = 3}, {}},
        {"the number of maps at once, slash form", {"/jobs=5"}, {.jobs = 5}, {}},
        {"jobs in any letter case, with blanks around", {" --JOBS=2 "}, {.jobs = 2}, {}},
        {"the last number of jobs counts", {"--jobs=3", "/JOBS=1"}, {.jobs = 1}, {}},
        {"more jobs than workers there can be", {"--jobs=4000000000000"}, {.jobs = kMaxJobs}, {}},
        {"no number of jobs", {"--jobs=0", "--jobs=", "--jobs=-1", "--jobs=2x", "--jobs= 2", "--jobs"}, {}, {}},
        {"a jobs option that is a map name", {"--jobs=4.map"}, {}, {"--jobs=4.map"}},
        {"the extension still decides first", {"--tidy.map", "--help.txt"}, {}, {"--tidy.map"}},
        {"single-dash and unknown forms are not options", {"-tidy", "/DRY-RUN", "-help", "--verbose", "/HELPS"}, {}, {}},
        {"options after the end of the list are not set", {"--tidy", "", "--report"}, {.tidy = true}, {}},
        {"texture files off", {"--No-Texture-Files"}, {.noTextureFiles = true}, {}},
        {"texture files off, slash form", {"/notexturefiles"}, {.noTextureFiles = true}, {}},
        {"game folders in order, as written, a dot in a name", {"--textures=../Q2/baseq2", "--TEXTURES=C:\\Games\\q2.1\\mod"},
         {.textureFolders = {"../Q2/baseq2", "C:\\Games\\q2.1\\mod"}}, {}},
        {"game folders in both spellings, blanks around the name dropped", {"/textures= baseq2 ", "--textures=mod"},
         {.textureFolders = {"baseq2", "mod"}}, {}},
        {"a game folder named like a map is a folder", {"--textures=maps.map", "/TEXTURES=x.txt"},
         {.textureFolders = {"maps.map", "x.txt"}}, {}},
        {"no game folder named", {"--textures=", "--textures= ", "--textures", "/TEXTURES="}, {}, {}},
        {"diagnostics formats in any letter case, the last counts", {"--diagnostics-format=JSON"},
         {.diagnosticsFormat = DiagnosticsFormat::Json}, {}},
        {"diagnostics format, slash form", {"/DiagnosticsFormat=github"}, {.diagnosticsFormat = DiagnosticsFormat::Github}, {}},
        {"diagnostics format back to text", {"--diagnostics-format=github", "--diagnostics-format=Text"}, {}, {}},
        {"no diagnostics format", {"--diagnostics-format=xml", "--diagnostics-format=", "--diagnostics-format= json"}, {}, {}},
        {"a diagnostics format that is a material file", {"--diagnostics-format=json.txt"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Parsed parsed = Parse(row.arguments);
        // Material files are not compared here, so the rows with "--help.txt" and
        // "--diagnostics-format=json.txt" show only that these set no option and add no unexpected
        // map.
        EXPECT_EQ(parsed.maps, row.maps);
        EXPECT_TRUE(parsed.options == row.options);
    }
}

// Every spelling of the table, in its own letter case, in lower and in upper case, sets what
// its row says; a value option without a value sets nothing.
TEST(ParseArguments, EverySpellingOfTheTableSetsItsOption) {
    // Expectations are built from the table itself, so a spelling added to an existing option is
    // covered without a change here.
    for (const OptionSpec& option : OptionTable()) {
        for (const std::string_view spelling : option.spellings) {
            // An entry may have unused places in its list of spellings; an empty one would become
            // an empty argument, which ends the list.
            if (spelling.empty()) continue;
            for (const bool upper : {false, true}) {
                std::string argument(spelling);
                if (upper) {
                    AsciiUpper(argument);
                } else {
                    AsciiLower(argument);
                }
                SCOPED_TRACE(argument);
                RunOptions expected;
                std::string value;
                // The target is a variant of pointers to members of RunOptions, and the
                // alternative it holds tells what kind of value the option stores. A plain flag
                // leaves value empty, which the checks below use to tell flags from options that
                // need a value.
                if (const auto* flag = std::get_if<bool RunOptions::*>(&option.target)) {
                    expected.*(*flag) = true;
                } else if (const auto* jobs = std::get_if<std::uint32_t RunOptions::*>(&option.target)) {
                    // The text and the number must agree, and must lie within the accepted 1 to 8,
                    // or the parser would cap or refuse the value and the comparison would fail.
                    value = "3";
                    expected.*(*jobs) = 3;
                } else if (const auto* folders = std::get_if<std::vector<std::string> RunOptions::*>(&option.target)) {
                    value = "baseq2";
                    (expected.*(*folders)).push_back(value);
                } else {
                    // Text is the default format, so asking for it would leave the options
                    // unchanged and prove nothing; another format has to be used.
                    value = "github";
                    // Since the other kinds were tried above, std::get must find this one. A new
                    // kind of target without a branch of its own makes it throw, which fails the
                    // test.
                    expected.*std::get<DiagnosticsFormat RunOptions::*>(option.target) = DiagnosticsFormat::Github;
                }
                const Parsed alone = Parse({argument});
                // The spelling without "=" must change the options exactly when it is a flag. For
                // "--tidy" value is empty and the options must differ from the defaults; for
                // "--jobs" value is "3" and they must be equal to them.
                EXPECT_EQ(alone.options == RunOptions{}, !value.empty());
                const Parsed parsed = Parse({value.empty() ? argument : argument + "=" + value});
                EXPECT_TRUE(parsed.options == expected);
                EXPECT_TRUE(parsed.maps.empty());
            }
        }
    }
}

using Fates = std::vector<ArgumentFate>;

// The arguments that a parse of arguments does not take as maps, material files or options.
std::vector<IgnoredArgument> IgnoredOf(const Names& arguments) {
    Names maps;
    Names materials;
    RunOptions options;
    std::vector<IgnoredArgument> ignored;
    // Handing over the address of a list asks the parser to record the arguments it passes over or
    // caps; the maps, materials and options of this parse are dropped.
    ParseArguments(arguments, maps, materials, options, &ignored);
    return ignored;
}

// Reduces each entry to its fate, in command-line order, for tests that do not care about hints or
// reasons.
Fates FatesOf(const Names& arguments) {
    Fates fates;
    for (const IgnoredArgument& argument : IgnoredOf(arguments)) fates.push_back(argument.fate);
    return fates;
}

// An unknown argument that, upper-cased and trimmed, begins with "-" and holds more, or with "/"
// followed by a name without "/", "\" or ".", is not understood; every other one is ignored.
TEST(ParseArguments, TellsArgumentsThatLookLikeOptionsFromOthers) {
    struct Row {
        const char* argument;
        ArgumentFate fate;
    };
    constexpr ArgumentFate kStops = ArgumentFate::NotUnderstood;
    constexpr ArgumentFate kIgnored = ArgumentFate::Ignored;
    // Trimming removes spaces but not tabs, so "  -x  " begins with "-" and is not understood,
    // whereas a tab before "-x" hides the dash and the argument is merely ignored. Slashes and
    // dots matter only after a leading "/": "-a/b" and "-.bak" still look like options, but
    // "/usr/games" and "/TIDY.X" look like file names.
    const Row rows[] = {
        {"-preserve", kStops},   {"--dry", kStops},        {"-x", kStops},          {"--", kStops},
        {"-5", kStops},          {"-.bak", kStops},        {"-a/b", kStops},        {"-", kIgnored},
        {"  -x  ", kStops},      {" - ", kIgnored},        {"/X", kStops},          {"/??", kStops},
        {"/ TIDY", kStops},      {"/TIDY\t", kStops},      {"/-tidy", kStops},      {"/", kIgnored},
        {" / ", kIgnored},       {"/TIDY.X", kIgnored},    {"/usr/games", kIgnored}, {"/a\\b", kIgnored},
        {"//x", kIgnored},       {"/.", kIgnored},         {"readme", kIgnored},    {"base.map.bak", kIgnored},
        {"hall.", kIgnored},     {"x-y", kIgnored},        {"\t-x", kIgnored},      {"\t/X", kIgnored},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        // Comparing with a list of one fate also requires that the argument yields exactly one
        // entry.
        EXPECT_EQ(FatesOf({row.argument}), Fates{row.fate});
    }
}

TEST(ParseArguments, ValuesAnOptionCannotTakeAreNotUnderstood) {
    // The limit of 8 is written out in the expected texts of this test, so a change in the limit
    // that the messages report has to be made here as well.
    const std::string kJobs = "--jobs=N takes a whole number of maps to process at once, from 1 to 8";
    struct Row {
        const char* label;
        Names arguments;
        // An entry is written as the argument, the spelling meant, the fate and a reason. An entry
        // without a fate, such as {"5", ""}, has the fate Ignored.
        std::vector<IgnoredArgument> ignored;
    };
    // Messages name the option in its table spelling, so "/Jobs=x" is answered with "/JOBS=N". A
    // number above the limit is accepted and lowered, not refused. In the last row "4" becomes
    // part of the hint "--jobs=4" and gets no entry of its own, while "5" is reported separately.
    const std::vector<Row> rows = {
        {"numbers of jobs that are none", {"--jobs=abc", "--jobs=0", "--jobs=-1"},
         {{"--jobs=abc", "", ArgumentFate::NotUnderstood, kJobs},
          {"--jobs=0", "", ArgumentFate::NotUnderstood, kJobs},
          {"--jobs=-1", "", ArgumentFate::NotUnderstood, kJobs}}},
        {"the spelling given is the one named", {"/Jobs=x"},
         {{"/Jobs=x", "", ArgumentFate::NotUnderstood,
           "/JOBS=N takes a whole number of maps to process at once, from 1 to 8"}}},
        {"more workers than there may be are taken, capped", {"--jobs=100"},
         {{"--jobs=100", "", ArgumentFate::Capped, "at most 8 maps are processed at once, so 8 are"}}},
        {"a format that is none, and one a slip away", {"--diagnostics-format=xml", "--diagnostics-format=jsn"},
         {{"--diagnostics-format=xml", "", ArgumentFate::NotUnderstood, "--diagnostics-format=F takes text, json or github"},
          {"--diagnostics-format=jsn", "--diagnostics-format=json", ArgumentFate::NotUnderstood,
           "--diagnostics-format=F takes text, json or github"}}},
        {"an empty or blank game folder", {"--textures=", "/TEXTURES= "},
         {{"--textures=", "", ArgumentFate::NotUnderstood, "--textures=FOLDER takes the name of a game folder"},
          {"/TEXTURES= ", "", ArgumentFate::NotUnderstood, "/TEXTURES=FOLDER takes the name of a game folder"}}},
        {"an option that takes a value, written without it", {"--jobs", "/textures"},
         {{"--jobs", "", ArgumentFate::NotUnderstood,
           "--jobs takes its value after \"=\" in the same argument, as in --jobs=N"},
          {"/textures", "", ArgumentFate::NotUnderstood,
           "/TEXTURES takes its value after \"=\" in the same argument, as in /TEXTURES=FOLDER"}}},
        {"the value as an argument of its own", {"--jobs", "4", "5"},
         {{"--jobs", "--jobs=4", ArgumentFate::NotUnderstood,
           "--jobs takes its value after \"=\" in the same argument, as in --jobs=N"},
          {"5", ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(IgnoredOf(row.arguments), row.ignored);
    }
}

// The spelling probably meant, for one argument or two; the argument after an option that takes
// a value is the value meant when it would be ignored otherwise and fits.
TEST(ParseArguments, HintsTheSpellingProbablyMeant) {
    struct Row {
        Names arguments;
        // An empty text means that no spelling is near enough to suggest.
        const char* meant;
        bool takesNext = false;  // the hint holds the argument after as its value
    };
    // Hints keep the style of the argument, so "/chek" gives "/CHECK" and "--chek" gives
    // "--check". A beginning shared by several options gives no hint: "--rep" could be report or
    // replace. A value that cannot be used leaves the placeholder, as with "-j" before "x.map",
    // which is a map in its own right, or before "many", which is no number. An option spelt
    // correctly but lacking a usable value, such as "--textures" before "-x", gets no hint. A bare
    // word needs the full name, so "tidy" has a hint and "dry" has none.
    const Row rows[] = {
        {{"-j4"}, "--jobs=4"},
        {{"-J=4"}, "--jobs=4"},
        {{"--jobs4"}, "--jobs=4"},
        {{"/jobs4"}, "/JOBS=4"},
        {{"-j", "4"}, "--jobs=4", true},
        {{"--jbos", "4"}, "--jobs=4", true},
        {{"-j"}, "--jobs=N"},
        {{"-j", "x.map"}, "--jobs=N"},
        {{"-j", "many"}, "--jobs=N"},
        {{"--textures", "../baseq2"}, "--textures=../baseq2", true},
        {{"--textures", "maps/x.map"}, ""},
        {{"--textures", "-x"}, ""},
        {{"--textrues"}, "--textures=FOLDER"},
        {{"--textrues=../baseq2"}, "--textures=../baseq2"},
        {{"--Job=4"}, "--jobs=4"},
        {{"-preserve"}, "--preserve"},
        {{"--chek"}, "--check"},
        {{"-check"}, "--check"},
        {{"/chek"}, "/CHECK"},
        {{"--dry"}, "--dry-run"},
        {{"/dry"}, "/DRYRUN"},
        {{"--ver"}, "--version"},
        {{"--diag"}, "--diagnostics-format=F"},
        {{"--diagnostic-format=json"}, "--diagnostics-format=json"},
        {{"/diagnosticsformatgithub"}, "/DIAGNOSTICSFORMAT=github"},
        {{"--quite"}, "--quiet"},
        {{"-quiet"}, "--quiet"},
        {{"/DRY-RUN"}, "/DRYRUN"},
        {{"--tidyy"}, "--tidy"},
        {{"--tidy=yes"}, "--tidy"},
        {{"-replace"}, "--replace"},
        {{"-Report"}, "--report"},
        {{"/preserv"}, "/PRESERVE"},
        {{"/helpp"}, "/HELP"},
        {{"/HLEP"}, "/HELP"},
        {{"--no_texture_files"}, "--no-texture-files"},
        {{"/no-texture-files"}, "/NOTEXTUREFILES"},
        {{"--n"}, "--dry-run"},
        {{"tidy"}, "--tidy"},
        {{"jobs=4"}, "--jobs=4"},
        {{"jobs", "4"}, "--jobs=N"},
        {{"version"}, "--version"},
        {{"q2.tx"}, "q2.txt"},
        {{"a.mpa"}, "a.map"},
        {{"B.MPA"}, "B.map"},
        {{"--rep"}, ""},
        {{"--re"}, ""},
        {{"--verbose"}, ""},
        {{"readme.md"}, ""},
        {{"hall."}, ""},
        {{"base.map.bak"}, ""},
        {{"x"}, ""},
        {{"dry"}, ""},
        {{"--"}, ""},
        {{"/??"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[0]);
        const std::vector<IgnoredArgument> ignored = IgnoredOf(row.arguments);
        // The lines below read the first entry, so an empty list has to end the test here.
        ASSERT_FALSE(ignored.empty());
        EXPECT_EQ(ignored[0].meant, row.meant);
        // A hint is never the argument itself, and names the value it took from the argument after.
        EXPECT_NE(WorkingText(ignored[0].meant), WorkingText(row.arguments[0]));
        if (row.arguments.size() < 2) continue;
        const std::string next = WorkingText(row.arguments[1]);
        // Tells whether the second argument was reported on its own account, which must not happen
        // when the hint has already absorbed it.
        const bool namesNext = ignored.size() > 1 && ignored[1].argument == row.arguments[1];
        // For "-j", "many" the second argument is not absorbed and would be ignored, so it needs
        // its own entry. For "-j", "4" it is absorbed, and for "-j", "x.map" it is taken as a map;
        // neither may have one.
        EXPECT_EQ(namesNext, !row.takesNext && (WouldBeIgnored(next) || LooksLikeOption(next)));
    }
}

TEST(ParseArguments, NamesEveryIgnoredArgumentWithTheSpellingProbablyMeant) {
    struct Row {
        const char* label;
        Names arguments;
        std::vector<IgnoredArgument> ignored;
    };
    constexpr ArgumentFate kStops = ArgumentFate::NotUnderstood;
    // The empty argument that ends the list gets no entry, but a blank one after it does, since by
    // then everything is reported as AfterEnd. Entries after the end carry no hint and are not
    // examined as options, so "-x" there does not count as not understood.
    const std::vector<Row> rows = {
        {"nothing ignored", {"a.map", "b.txt", "/TIDY", "--dryrun", "-n", "--help", "--jobs=2", "/check", "-q"}, {}},
        {"an option with a dash too many", {"/DRY-RUN"}, {{"/DRY-RUN", "/DRYRUN", kStops}}},
        {"a doubled letter", {"--tidyy"}, {{"--tidyy", "--tidy", kStops}}},
        {"a single dash", {"-replace", "-Report"}, {{"-replace", "--replace", kStops}, {"-Report", "--report", kStops}}},
        {"a bare word is ignored with its hint", {"tidy", "version"}, {{"tidy", "--tidy"}, {"version", "--version"}}},
        {"a misspelt material file", {"q2.tx"}, {{"q2.tx", "q2.txt"}}},
        {"nothing near", {"--verbose", "readme.md", "hall.", "base.map.bak", "x", "/TIDY.X", "/", "-"},
         {{"--verbose", "", kStops}, {"readme.md", ""}, {"hall.", ""}, {"base.map.bak", ""}, {"x", ""}, {"/TIDY.X", ""},
          {"/", ""}, {"-", ""}}},
        {"everything after an empty argument, whatever it looks like", {"a.map", "", "b.map", "--tidy", "-x", " "},
         {{"b.map", "", ArgumentFate::AfterEnd}, {"--tidy", "", ArgumentFate::AfterEnd}, {"-x", "", ArgumentFate::AfterEnd},
          {" ", "", ArgumentFate::AfterEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(IgnoredOf(row.arguments), row.ignored);
    }
}

TEST(StopsTheRun, OnlyWhenAnArgumentIsNotUnderstood) {
    EXPECT_FALSE(StopsTheRun({}));
    // Covers the three fates that let the run go on: ignored, after the end and capped.
    EXPECT_FALSE(StopsTheRun({{"x.md"}, {"b.map", "", ArgumentFate::AfterEnd}, {"--jobs=9", "", ArgumentFate::Capped, "c"}}));
    // One argument that is not understood is enough, even when a harmless entry comes before it.
    EXPECT_TRUE(StopsTheRun({{"x.md"}, {"-x", "", ArgumentFate::NotUnderstood}}));
}

// The findings of the arguments as text lines.
std::string ArgumentLines(const std::vector<IgnoredArgument>& ignored) {
    std::string text;
    // Rendering returns a line without its line break, so one is added here; the tests can then
    // compare number, order and wording of the lines in one go.
    for (const Finding& finding : ArgumentFindings(ignored))
        text += Diagnostics::Render(finding, DiagnosticsFormat::Text) + "\n";
    return text;
}

TEST(ArgumentFindings, GiveOneLinePointingToHelpForEach) {
    // A capped number is still used, so its line neither says "ignoring" nor points to the help;
    // it gives just the argument and the reason from the entry.
    const std::string lines = ArgumentLines({{"q2.tx", "q2.txt"}, {"x.md", ""}, {"b.map", "", ArgumentFate::AfterEnd},
                                   {"--jobs=9", "", ArgumentFate::Capped, "capped"}});
    EXPECT_EQ(lines,
              "pelmory: ignoring \"q2.tx\": not a map (.map), a material file (.txt) or an option; did you mean "
              "q2.txt? (see pelmory --help)\n"
              "pelmory: ignoring \"x.md\": not a map (.map), a material file (.txt) or an option (see pelmory --help)\n"
              "pelmory: ignoring \"b.map\": an empty or blank argument before it ends the argument list (see pelmory --help)\n"
              "pelmory: \"--jobs=9\": capped\n");
}

// When the run stops, every line says that nothing was read or written; the ignored arguments
// are still named, so that one run shows everything to correct, but not the capped numbers.
TEST(ArgumentFindings, SayNothingWasReadOrWrittenWhenTheRunStops) {
    // Five entries give four lines, because "--jobs=9" is left out once the run stops. An entry
    // with a reason prints that reason, as "--jobs=x" does with "why"; without one the argument is
    // called an unknown option, followed by the hint if there is any.
    const std::string lines = ArgumentLines({{"q2.tx", "q2.txt"}, {"-preserve", "--preserve", ArgumentFate::NotUnderstood},
                                   {"--jobs=9", "", ArgumentFate::Capped, "capped"},
                                   {"--verbose", "", ArgumentFate::NotUnderstood},
                                   {"--jobs=x", "", ArgumentFate::NotUnderstood, "why"}});
    EXPECT_EQ(lines,
              "pelmory: ignoring \"q2.tx\": not a map (.map), a material file (.txt) or an option; did you mean "
              "q2.txt? (see pelmory --help)\n"
              "pelmory: unknown option \"-preserve\" (did you mean --preserve?); nothing was read or written (see "
              "pelmory --help)\n"
              "pelmory: unknown option \"--verbose\"; nothing was read or written (see pelmory --help)\n"
              "pelmory: \"--jobs=x\": why; nothing was read or written (see pelmory --help)\n");
}

}  // namespace
}  // namespace pelmory
