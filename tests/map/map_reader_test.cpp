/*
 * Map texts go through ReadMap, and the result, the console lines and the stored records are
 * compared with expected ones. In most tests the fixture writes a text to a scratch file, resets
 * its map and reads the file back. The console output is cut into lines, the header is checked and
 * dropped, and the rest is returned beside the result. The map stays in the fixture, so a test can
 * look at counters and records after the read. The last tests, for POSIX systems, cover paths that
 * are passed over and files that cannot be read.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <sstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "map_test_support.h"
#include "platform/files.h"

namespace pelmory {
namespace {

using testing::Crlf;
using testing::Field;
using testing::Repeat;
using testing::Statistics;

// What a test compares after one read. The lines hold a message, if there was one, followed by the
// statistics if they were printed.
struct Outcome {
    ReadResult result;
    std::vector<std::string> lines;  // the console lines after the header
};

// Reads a file through ReadMap and checks the header line.
Outcome ReadFile(const std::string& path, MapData& map) {
    std::ostringstream console;
    const ReadResult result = ReadMap(path, map, console);
    std::vector<std::string> lines = testing::ConsoleLines(console.str());
    EXPECT_FALSE(lines.empty());
    // EXPECT_FALSE records a failure but lets the function go on, and front() on an empty vector
    // is undefined, so the empty case has to leave here.
    if (lines.empty()) return {result, {}};
    EXPECT_EQ(lines.front(), "---- " + path + " ----");
    lines.erase(lines.begin());
    return {result, lines};
}

class MapReader : public ::testing::Test {
protected:
    // Each call overwrites the same scratch file and resets the map first, so a table of rows can
    // share one fixture and still expect counters that begin at zero. The records stay in map_
    // until the next call.
    Outcome Read(std::string_view text) {
        const std::string path = dir_.File("test.map");
        testing::WriteBytes(path, text);
        ResetMapData(map_);
        return ReadFile(path, map_);
    }

    // Copies just the first numFields records, so whatever lies in the array beyond the counter
    // takes no part in a comparison.
    std::vector<FieldRecord> Fields() const {
        return std::vector<FieldRecord>(map_.fields.get(), map_.fields.get() + map_.numFields);
    }

    testing::ScratchFolder dir_;
    MapData map_;
};

// Puts message lines ahead of the statistics, the order in which the console shows them. The first
// list is taken by value because it is extended and returned.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// One input with its expected result and console lines. The label is what a failing row is known
// by.
struct StructureRow {
    const char* label;
    std::string text;
    ReadResult result;
    std::vector<std::string> lines;
};

TEST_F(MapReader, FollowsTheNestingOfEntitiesAndBrushes) {
    // Eighteen words: nine coordinates, a texture and eight numbers. These rows only check that it
    // counts as one plane.
    const std::string plane = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0";
    const std::vector<StructureRow> rows = {
        {"empty file", "", ReadResult::Ok, Statistics("0", "0", "0", "0")},
        {"only blanks, empty lines and comments", Crlf("   \n// a comment\n\n  // indented\n"),
         ReadResult::Ok, Statistics("0", "0", "0", "0")},
        {"a comma ends a comment", Crlf("// a, b\n"), ReadResult::StructureError,
         With({"LINE 2: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"text before the first brace", Crlf("hello\n{\n}\n"), ReadResult::StructureError,
         With({"LINE 1: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"a byte-order mark is text", "\xEF\xBB\xBF" + Crlf("{\n}\n"), ReadResult::StructureError,
         With({"LINE 1: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"three opening braces", Crlf("{\n{\n{\n"), ReadResult::StructureError,
         With({"Open bracket out of scope, something went wrong!"}, Statistics("1", "0", "1", "0"))},
        {"an opening brace after a surplus closing brace", Crlf("}\n{\n"), ReadResult::StructureError,
         With({"Open bracket out of scope, something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"data after a surplus closing brace", Crlf("{\n}\n}\nx\n"), ReadResult::StructureError,
         With({"LINE 4: Out of scope (-1), something went wrong!"}, Statistics("1", "0", "0", "0"))},
        {"surplus closing braces at the end", Crlf("{\n}\n}\n}\n"), ReadResult::Ok,
         Statistics("1", "0", "0", "0")},
        {"the file ends inside a brush", Crlf("{\n\"k\" \"v\"\n{\n" + plane + "\n"), ReadResult::Ok,
         Statistics("1", "1", "1", "1")},
        {"a brace followed by a tab is text", Crlf("{\t\n"), ReadResult::StructureError,
         With({"LINE 1: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"blanks before a brace", Crlf(" \t{\n}\n"), ReadResult::Ok, Statistics("1", "0", "0", "0")},
        {"a quoted brace is a brace", Crlf("\"{\"\n\"}\"\n"), ReadResult::Ok, Statistics("1", "0", "0", "0")},
        {"a brace followed by blanks and a comment is a brace",
         Crlf("{ // entity 0\n\"k\" \"v\"\n{\t// brush 0\n" + plane + "\n} \t //\n}  // end\n"), ReadResult::Ok,
         Statistics("1", "1", "1", "1")},
        {"a quoted brace with a comment is a brace", Crlf("\"{ // e\"\n\" } // e\"\n"), ReadResult::Ok,
         Statistics("1", "0", "0", "0")},
        {"a brace with a comment right after it is text", Crlf("{//x\n"), ReadResult::StructureError,
         With({"LINE 1: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        {"a brace followed by other text is text", Crlf("{ x // y\n"), ReadResult::StructureError,
         With({"LINE 1: Out of scope (0), something went wrong!"}, Statistics("0", "0", "0", "0"))},
        // As on a comment line, the comment ends at a comma: " b" is a key, "}" its value.
        {"a comment after a brace ends at a comma", Crlf("{ // a, b\n}\n"), ReadResult::Ok,
         Statistics("1", "1", "0", "0")},
        {"Ctrl-Z ends the file with the entity open", Crlf("{\n\"k\" \"v\"\n\x1a}\nxx\n"), ReadResult::Ok,
         Statistics("1", "1", "0", "0")},
        {"CR line ends", "{\r\"k\" \"v\"\r{\r" + plane + "\r}\r}\r", ReadResult::Ok,
         Statistics("1", "1", "1", "1")},
        {"LF line ends", "{\n\"k\" \"v\"\n{\n" + plane + "\n}\n}\n", ReadResult::Ok,
         Statistics("1", "1", "1", "1")},
        {"items separated by commas", "{,\"k\",\"v\",{," + plane + ",},}", ReadResult::Ok,
         Statistics("1", "1", "1", "1")},
        {"empty items and comments count as lines", Crlf("{\n\n// c\n\"k\" \"v\"\n}\nzz\n"),
         ReadResult::StructureError,
         With({"LINE 6: Out of scope (0), something went wrong!"}, Statistics("1", "1", "0", "0"))},
    };
    for (const StructureRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Outcome outcome = Read(row.text);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.lines, row.lines);
    }
}

TEST_F(MapReader, StopsAtEachExhaustedCapacity) {
    const std::vector<StructureRow> rows = {
        {"the 2049th entity", Repeat("{\n}\n", 2049), ReadResult::CapacityReached,
         With({"Entity stack exhausted at 2048, line 4097"}, Statistics("2048", "0", "0", "0"))},
        {"the 4097th field", "{\n" + Repeat("\"k\" \"v\"\n", 4097), ReadResult::CapacityReached,
         With({"Field stack exhausted at 4096, line 4098"}, Statistics("1", "4096", "0", "0"))},
        {"the 8193rd brush", "{\n" + Repeat("{\n}\n", 8193), ReadResult::CapacityReached,
         With({"Brush stack exhausted at 8192, line 16386"}, Statistics("1", "0", "8192", "0"))},
        {"the 32768th plane", "{\n{\n" + Repeat("x\n", 32768), ReadResult::CapacityReached,
         With({"Plane stack exhausted at 32767, line 32770"}, Statistics("1", "0", "1", "32767"))},
    };
    for (const StructureRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Outcome outcome = Read(row.text);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.lines, row.lines);
    }
    // The field whose capacity ran out has no value read: the store holds 4096 whole fields.
    Read("{\n" + Repeat("\"k\" \"v\"\n", 4097));
    // Index 4095 is the last slot, so this checks that the final field that fitted was stored with
    // both its key and its value.
    EXPECT_EQ(map_.fields[4095], Field("k", "v"));
}

TEST_F(MapReader, ReadsKeysAndValuesByTheItemRules) {
    // Commas inside quotes belong to the value, while an unquoted value runs up to the comma and
    // keeps its trailing blanks. The empty key is passed over, so "becomes key" moves into its
    // place and takes its value from the next line. A brace followed by a tab is text and
    // therefore a key. The last key meets the end of the file and gets an empty value.
    const std::string text = Crlf(
        "{\n"
        "\"classname\" \"worldspawn\"\n"
        "\"spaced\" \"  a, b  \"\n"
        "\"plain\" unquoted value  ,\"next\" \"x\"\n"
        "\"averyveryverylongkeyname\" \"" + Repeat("v", 60) + "\"\n"
        "\"\" \"becomes key\"\n"
        "\"its value\"\n"
        "\"ownline\"\n"
        "}\n"
        "{\t\n"
        "\"tab key value\"\n"
        "}\n"
        "{\n"
        "\"last\"");
    const Outcome outcome = Read(text);
    EXPECT_EQ(outcome.result, ReadResult::Ok);
    const std::vector<FieldRecord> expected = {
        Field("classname", "worldspawn"),
        Field("spaced", "  a, b  "),
        Field("plain", "unquoted value  "),
        Field("next", "x"),
        Field("averyveryverylon", Repeat("v", 48)),
        Field("becomes key", "its value"),
        Field("ownline", "}"),
        Field("{\t", "tab key value"),
        Field("last", ""),
    };
    EXPECT_EQ(Fields(), expected);
    // Field builds the expected records with StoreText as well, so a character lost there could be
    // missing on both sides of the comparison above. The literal sizes 16 and 48 rule that out.
    EXPECT_EQ(ReadText(map_.fields[4].key).size(), 16u);
    EXPECT_EQ(ReadText(map_.fields[4].value).size(), 48u);
    // "ownline" took the closing brace as its value, so the tab key still belongs to the first
    // entity; the brace after it closes that entity and the last one is left open.
    ASSERT_EQ(map_.numEntities, 2u);
    // The initializer gives the two counts first and then the two start indexes: eight fields from
    // index 0 here, and one field from index 8 for the next entity.
    EXPECT_EQ(map_.entities[0], (EntityRecord{8, 0, 0, 0}));
    EXPECT_EQ(map_.entities[1], (EntityRecord{1, 0, 8, 0}));
}

TEST_F(MapReader, KeepsEveryEntitysFieldsAndBrushesContiguous) {
    const std::string plane = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0";
    // The first entity mixes its parts on purpose: an empty brush, a field, a brush with two
    // planes, then another field. Its fields must still be neighbours in the field array, and its
    // brushes in the brush array.
    const std::string text = Crlf(
        "{\n{\n}\n\"a\" \"1\"\n{\n" + plane + "\n" + plane + "\n}\n\"b\" \"2\"\n}\n"
        "{\n}\n"
        "{\n\"c\" \"3\"\n{\n" + plane + "\n}\n}\n");
    ASSERT_EQ(Read(text).result, ReadResult::Ok);
    ASSERT_EQ(map_.numEntities, 3u);
    EXPECT_EQ(map_.entities[0], (EntityRecord{2, 2, 0, 0}));
    // An entity without contents still records where its ranges would begin: two fields and two
    // brushes were stored before it opened.
    EXPECT_EQ(map_.entities[1], (EntityRecord{0, 0, 2, 2}));
    EXPECT_EQ(map_.entities[2], (EntityRecord{1, 1, 2, 2}));
    ASSERT_EQ(map_.numBrushes, 3u);
    EXPECT_EQ(map_.brushes[0], (BrushRecord{0, 0}));
    // The empty brush before this one used up a brush slot but no plane, so both start at plane 0.
    // The third brush starts at 2, behind the two planes stored here.
    EXPECT_EQ(map_.brushes[1], (BrushRecord{2, 0}));
    EXPECT_EQ(map_.brushes[2], (BrushRecord{1, 2}));
    EXPECT_EQ(map_.numPlanes, 3u);
    EXPECT_EQ(Fields(), (std::vector<FieldRecord>{Field("a", "1"), Field("b", "2"), Field("c", "3")}));
}

TEST_F(MapReader, PrintsTheStatisticsInOneColumn) {
    std::ostringstream console;
    const std::string path = dir_.File("hall.map");
    testing::WriteBytes(path, Crlf("{\n\"classname\" \"worldspawn\"\n}\n"));
    EXPECT_EQ(ReadMap(path, map_, console), ReadResult::Ok);
    // The raw text is compared, not the cut lines, so the CR LF ends and the padding count too.
    // Labels are filled with blanks on the left to the 11 characters of "numEntities".
    EXPECT_EQ(console.str(), "---- " + path + " ----\r\n"
                             "numEntities 1/2048\r\n"
                             "  numFields 1/4096\r\n"
                             " numBrushes 0/8192\r\n"
                             "  numPlanes 0/32767\r\n");
}

// Permission bits, symbolic links and file limits: POSIX systems only.
#ifndef _WIN32
TEST_F(MapReader, SkipsFilesThatAreNotPresentWithoutAMessage) {
    // The text is a valid map, so reading the locked or the hidden file by mistake would show as
    // Ok with statistics.
    const std::string map = Crlf("{\n}\n");
    testing::WriteBytes(dir_.File("locked.map"), map);
    chmod(dir_.File("locked.map").c_str(), 0444);
    testing::WriteBytes(dir_.File(".hidden.map"), map);
    mkdir(dir_.File("folder.map").c_str(), 0755);
    // The target is relative to the scratch folder, where nothing of that name is created, so the
    // link leads nowhere.
    symlink("nowhere.map", dir_.File("dangling.map").c_str());
    for (const char* name : {"missing.map", "locked.map", ".hidden.map", "folder.map", "dangling.map"}) {
        SCOPED_TRACE(name);
        ResetMapData(map_);
        const Outcome outcome = ReadFile(dir_.File(name), map_);
        EXPECT_EQ(outcome.result, ReadResult::NotPresent);
        // Only the header is printed for such a path: no message and no statistics.
        EXPECT_EQ(outcome.lines, std::vector<std::string>{});
    }
}

TEST_F(MapReader, ReportsAPresentFileThatCannotBeRead) {
    // Reading the process's own memory from address 0 fails with EIO, after the file opened.
    const std::string link = dir_.File("memory.map");
    ASSERT_EQ(symlink("/proc/self/mem", link.c_str()), 0);
    // The check looks through the link at its target. Systems where that target does not count as
    // present would give NotPresent, so the test is skipped there.
    if (!IsPresent(link)) GTEST_SKIP() << "/proc/self/mem is not a writable regular file here";
    const Outcome outcome = ReadFile(link, map_);
    EXPECT_EQ(outcome.result, ReadResult::Unreadable);
    // The message is the only line after the header, so a failed read prints no statistics.
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"Cannot read " + link + ": Input/output error"});
}

TEST_F(MapReader, ReportsAPresentFileThatCannotBeOpened) {
    // With no descriptor left to open, open fails with EMFILE, whoever runs the test.
    const std::string path = dir_.File("hall.map");
    // Written before the limit is lowered, because creating the file needs a descriptor itself.
    testing::WriteBytes(path, Crlf("{\n}\n"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number, and closing it frees that number again. The
    // limit is one above the highest number allowed: with 0, 1 and 2 in use, dup gives 3, and a
    // limit of 3 leaves nothing to open.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    // Only the soft limit is changed in the copy. The hard limit stays as it was, which is what
    // allows the process to raise the soft one again.
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::ostringstream console;
    const ReadResult result = ReadMap(path, map_, console);
    // Restored before the expectations, so that reporting a failure, and the tests that follow,
    // have descriptors again.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(result, ReadResult::Unreadable);
    EXPECT_EQ(console.str(), "---- " + path + " ----\r\nCannot read " + path + ": Too many open files\r\n");
}
#endif

}  // namespace
}  // namespace pelmory
