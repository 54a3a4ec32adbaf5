// Writing a map in its own text: each row is a map, a change such as a run makes, and the whole
// text that must be written. The real maps are written back byte for byte when nothing changes,
// and with only the trailing numbers of the faces a texture directory's rule changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "map/map_test_support.h"
#include "material/material.h"
#include "support/escaped.h"
#include "tidy/tidy.h"

namespace pelmory {
namespace {

using Change = std::function<void(MapData&)>;

// plane counts the faces of the whole map from 0 in reading order. A face line with points only
// takes an index too.
void SetSurfaceFlags(MapData& map, std::uint32_t plane, std::uint32_t flags) {
    map.planes[plane].surfaceFlags = flags;
}

class PreservedMap : public ::testing::Test {
protected:
    // Reads text keeping it, changes the store and gives the written text (or the refusal).
    std::string Written(std::string_view input, const Change& change, std::string* reason = nullptr,
                        PreservedEdits* edits = nullptr) {
        const std::string path = dir_.File("in.map");
        testing::WriteBytes(path, input);
        std::ostringstream console;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function must return a string. After a failed read the change still runs on whatever
        // map_ holds.
        EXPECT_EQ(ReadMap(path, map_, console, nullptr, &text_), ReadResult::Ok);
        change(map_);
        std::string out;
        const std::string refused = PreparePreservedMap(map_, text_, out, edits);
        if (reason) *reason = refused;
        // Without a reason pointer a refusal fails the test here; with one, the caller must check
        // the reason itself, and an empty string means nothing was refused.
        EXPECT_TRUE(reason || refused.empty()) << refused;
        return out;
    }

    testing::ScratchFolder dir_;
    MapData map_;
    MapText text_;
};

struct Row {
    const char* label;
    std::string input;
    Change change;
    std::string expected;
};

TEST_F(PreservedMap, RewritesOnlyTheNumbersThatChanged) {
    const std::string brush = "{\n\"classname\" \"worldspawn\"\n{\n";
    const std::string face = "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 0 1 1";
    // Numbers on a face line are known by their place, so a change to one needs all those before
    // it written too. Setting the flags to 4 on a line that ends at its scales appends 0 4 0.
    // Where the line ends at a/b, setting the contents to 1 first appends five zeros for offsets,
    // rotation and scales, then 1 0 0; a face with axes has its offsets inside the brackets and
    // needs only three zeros. Unchanged numbers keep their spelling, as 0x10 does. Tidying drops a
    // rotation's fraction, so 45.75 becomes 45.
    const std::vector<Row> rows = {
        {"nothing changed", brush + face + " 0 0 0\n}\n}\n", [](MapData&) {}, brush + face + " 0 0 0\n}\n}\n"},
        {"a number in place, written as an unsigned decimal", brush + face + " 0x10 0 7\n}\n}\n",
         [](MapData& m) { SetSurfaceFlags(m, 0, 4294967295u); }, brush + face + " 0x10 4294967295 7\n}\n}\n"},
        {"missing numbers appended after the last word", brush + face + "\n}\n}\n",
         [](MapData& m) { SetSurfaceFlags(m, 0, 4); }, brush + face + " 0 4 0\n}\n}\n"},
        {"partly present", brush + face + " 8\n}\n}\n", [](MapData& m) { SetSurfaceFlags(m, 0, 4); },
         brush + face + " 8 4 0\n}\n}\n"},
        {"offsets, rotation and scales appended too when the line lacks them",
         brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b\n}\n}\n", [](MapData& m) { m.planes[0].contents = 1; },
         brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 0 0 0 1 0 0\n}\n}\n"},
        {"an unchanged face without trailing numbers keeps its text", brush + face + "\n" + face + "\n}\n}\n",
         [](MapData& m) { SetSurfaceFlags(m, 1, 4); }, brush + face + "\n" + face + " 0 4 0\n}\n}\n"},
        {"a changed rotation as its single text", brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 45.75 1 1\n}\n}\n",
         [](MapData& m) { TidyMap(m); }, brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 45 1 1\n}\n}\n"},
        {"a rotation read as 270 from -90 is unchanged", brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 -90 1 1\n}\n}\n",
         [](MapData& m) { TidyMap(m); }, brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 -90 1 1\n}\n}\n"},
        {"a NaN rotation that stays NaN", brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 nan 1 1\n}\n}\n",
         [](MapData& m) { TidyMap(m); }, brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 nan 1 1\n}\n}\n"},
        {"texture axes: numbers behind the axes",
         brush + "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a/b [ 0 1 0 8 ] [ 0 0 -1 -4 ] 15.5 0.5 2 65536 4 7\n}\n}\n",
         [](MapData& m) { TidyMap(m); m.planes[0].value = 9; },
         brush + "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a/b [ 0 1 0 8 ] [ 0 0 -1 -4 ] 15 0.5 2 65536 4 9\n}\n}\n"},
        {"faces after a brace with a comment are faces; the brace lines stay",
         "{ // e\n\"classname\" \"worldspawn\"\n\t{\t// brush 0\n" + face + " 0 0 0\n}  // end\n}\n",
         [](MapData& m) { SetSurfaceFlags(m, 0, 4); },
         "{ // e\n\"classname\" \"worldspawn\"\n\t{\t// brush 0\n" + face + " 0 4 0\n}  // end\n}\n"},
        {"a face without a texture keeps its line", brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 )\n" + face + "\n}\n}\n",
         [](MapData& m) { SetSurfaceFlags(m, 1, 4); },
         brush + "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 )\n" + face + " 0 4 0\n}\n}\n"},
        {"texture axes without rotation and scales",
         brush + "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a/b [ 0 1 0 8 ] [ 0 0 -1 -4 ]\n}\n}\n",
         [](MapData& m) { m.planes[0].contents = 1; },
         brush + "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a/b [ 0 1 0 8 ] [ 0 0 -1 -4 ] 0 0 0 1 0 0\n}\n}\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears the store that the rows share, so that plane 0 is this row's first face and not
        // one left from the row before.
        ResetMapData(map_);
        EXPECT_EQ(testing::Escaped(Written(row.input, row.change)), testing::Escaped(row.expected));
    }
}

TEST_F(PreservedMap, RewritesTidiedValuesWithinTheirQuotesAndTakesOutClearedFields) {
    // Tidying clears an angle of 0 or -360, and the field then leaves the text. Alone on its line
    // it takes the blanks and the line end along; between other fields it leaves the blanks on
    // both sides, so two remain. A value cut for its length stays as it is: the store holds only
    // its front, and writing that back would lose the rest. The last row gives its strings
    // explicit lengths because they hold a zero byte: 20 bytes in, and 24 out, as 1 becomes 1 0 0.
    const std::vector<Row> rows = {
        {"a quoted value", "{\n\"angle\" \"-90\"\n}\n", TidyMap, "{\n\"angle\" \"270\"\n}\n"},
        {"an unquoted value", "{\n\"color\" 0 1 0\n}\n", TidyMap, "{\n\"color\" 0.00 1.00 0.00\n}\n"},
        {"a cleared field takes its line", "{\r\n\"a\" \"b\"\r\n  \"angle\" \"0\"  \r\n\"c\" \"d\"\r\n}\r\n", TidyMap,
         "{\r\n\"a\" \"b\"\r\n\"c\" \"d\"\r\n}\r\n"},
        {"a cleared field among others takes only itself", "{\n\"a\" \"b\" \"angle\" \"-360\" \"c\" \"d\"\n}\n", TidyMap,
         "{\n\"a\" \"b\"  \"c\" \"d\"\n}\n"},
        {"a cleared field on a lone CR line", "{\r\"angle\" \"0\"\r}\r", TidyMap, "{\r}\r"},
        {"a cut value is never replaced", "{\n\"origin\" \"1 2 3 and a value far too long to be kept whole by reading\"\n}\n",
         TidyMap, "{\n\"origin\" \"1 2 3 and a value far too long to be kept whole by reading\"\n}\n"},
        {"an empty value at the end of the text has no place to be written to",
         "{\n\"origin\" \x1a text after it", TidyMap, "{\n\"origin\" \x1a text after it"},
        {"nor after a key whose quote the end of the text closes", "{\n\"fogval", TidyMap, "{\n\"fogval"},
        {"a value whose item runs to the length limit past a zero byte is kept",
         "{\n\"origin\" 1" + std::string(1, '\0') + std::string(4100, 'x') + "\n}\n", TidyMap,
         "{\n\"origin\" 1" + std::string(1, '\0') + std::string(4100, 'x') + "\n}\n"},
        {"an empty value inside the text is filled in", "{\n\"origin\" \"\"\n\"color\",\n}\n", TidyMap,
         "{\n\"origin\" \"0 0 0\"\n\"color\",0.00 0.00 0.00\n}\n"},
        {"a value with a zero byte: the text before it", std::string("{\n\"origin\" \"1\0x\" \n}\n", 20), TidyMap,
         std::string("{\n\"origin\" \"1 0 0\0x\" \n}\n", 24)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ResetMapData(map_);
        EXPECT_EQ(testing::Escaped(Written(row.input, row.change)), testing::Escaped(row.expected));
    }
}

TEST_F(PreservedMap, CountsItsEdits) {
    PreservedEdits edits;
    // One edit of each kind: tidying removes the angle of 0 and rewrites the color, and the lambda
    // changes the contents of one face, so each count is 1.
    Written("{\n\"angle\" \"0\"\n\"color\" \"1\"\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 0 1 1\n}\n}\n",
            [](MapData& m) {
                TidyMap(m);
                m.planes[0].contents = 1;
            },
            nullptr, &edits);
    EXPECT_EQ(edits, (PreservedEdits{1, 1, 1}));
}

TEST_F(PreservedMap, RefusesALineThatWouldGrowPastTheItemLengthLimit) {
    // 4092 characters up to its contents: the two appended numbers would take the item to its
    // 4096-character limit, where a quoted line would be cut before its closing quote.
    std::string line = "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b 0 0 0 1 1";
    // Blanks fill the line to 4092 characters, and turning the last one into a 1 gives the line
    // its contents number without changing the length. With the contents present only " 4 0" is to
    // be appended, four characters, which makes exactly 4096.
    line.append(4092 - line.size(), ' ');
    line.back() = '1';
    std::string reason;
    Written("{\n{\n" + line + "\n}\n}\n", [](MapData& m) { SetSurfaceFlags(m, 0, 4); }, &reason);
    EXPECT_EQ(reason, "the face at item 3 would not read back as one line at the item length limit");
}

// A face cut short by a zero byte or a Ctrl-Z was not read to its end: its numbers would go
// before the cut and its own words stay after it. Refused whether or not anything changed.
TEST_F(PreservedMap, RefusesAFaceCutShort) {
    using namespace std::string_literals;
    const std::string face = "( 0 0 0 ) ( 64 0 0 ) ( 0 0 64 ) a/b";
    struct Refusal {
        const char* label;
        std::string input;
        std::string reason;
    };
    // The first input needs the s suffix: a plain literal would end at its zero byte, and the row
    // would test a line that merely stops. A Ctrl-Z does not end a C string, so the second input
    // needs none.
    const std::vector<Refusal> rows = {
        {"a zero byte", "{\n{\n" + face + "\0 0 0 0 1 1 0 0 0\n}\n}\n"s,
         "the face at item 3 is cut short by a zero byte: the rest of its line is not read"},
        {"a Ctrl-Z", "{\n{\n" + face + "\x1A 0 0 0 1 1 0 0 0\n}\n}\n",
         "the face at item 3 is cut short by a Ctrl-Z, which ends the file: the rest of its line is not read"},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.label);
        for (const bool change : {false, true}) {
            ResetMapData(map_);
            std::string reason;
            Written(row.input, [change](MapData& m) { if (change) SetSurfaceFlags(m, 0, 4); }, &reason);
            EXPECT_EQ(reason, row.reason);
        }
    }
}

// Every real map, copied, read keeping its text and given the change.
template <typename Check>
int ForEveryRealMap(const testing::ScratchFolder& dir, const Change& change, const Check& check) {
    const std::filesystem::path folder = PELMORY_REALMAPS_DIR;
    std::error_code error;
    // A missing folder gives -1, which the tests turn into a skip. A count of 0 means the folder
    // is there but no map in it was checked, and that makes them fail.
    if (!std::filesystem::is_directory(folder, error)) return -1;
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".map") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string input = testing::ReadBytes(entry.path().string());
        const std::string copy = dir.File("copy.map");
        testing::WriteBytes(copy, input);
        MapData map;
        MapText text;
        std::ostringstream console;
        // A map that does not read with Ok is passed over and not counted. The tests therefore
        // also require a minimum of maps or of changed lines; otherwise a run that passed over
        // everything would succeed.
        if (ReadMap(copy, map, console, nullptr, &text) != ReadResult::Ok) continue;
        change(map);
        std::string out;
        EXPECT_EQ(PreparePreservedMap(map, text, out), "");
        check(input, out, map, text);
        ++checked;
    }
    return checked;
}

TEST_F(PreservedMap, WritesEveryRealMapBackByteForByteWhenNothingChanges) {
    const int checked = ForEveryRealMap(dir_, [](MapData&) {},
                                        [](const std::string& input, const std::string& out, const MapData&,
                                           const MapText&) { EXPECT_TRUE(out == input); });
    if (checked < 0) GTEST_SKIP() << "no real maps";
    EXPECT_GT(checked, 20);
}

// Splits a line with the map code's own functions. SplitWords has to run before the cursor is
// made, and its count is what ends the loop. The words returned are copies that outlive the local
// string.
std::vector<std::string> WordsOf(std::string_view text) {
    std::string split(text);
    const std::int32_t count = SplitWords(split);
    WordCursor cursor(split);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < count; ++i) words.emplace_back(cursor.Next());
    return words;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the \n but keeps a \r, so a changed line end shows up as a changed line. A
    // final \n adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(PreservedMap, ChangesOnlyTheTrailingNumbersOfTheFacesARuleFlags) {
    // A rule for one texture directory, as a material file gives it.
    const std::string rules = dir_.File("rules.txt");
    testing::WriteBytes(rules, "#DEFAULT e1u1/ :cont |1 :surf |4\nsky1 sky2 sky3 sky4 clip trigger\n");
    MaterialSet materials;
    LoadMaterialFile(rules, materials);
    const auto apply = [&](MapData& map) { ApplyMaterials(map, materials); };
    int changedLines = 0;
    const int checked = ForEveryRealMap(dir_, apply, [&](const std::string& input, const std::string& out,
                                                         const MapData&, const MapText&) {
        const std::vector<std::string> before = LinesOf(input);
        const std::vector<std::string> after = LinesOf(out);
        // Lines are paired by index below, so the counts must agree. A failed ASSERT leaves only
        // this lambda, and the next map is still checked.
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == after[i]) continue;
            ++changedLines;
            const std::vector<std::string> old = WordsOf(before[i]);
            const std::vector<std::string> now = WordsOf(after[i]);
            SCOPED_TRACE(before[i]);
            // Parentheses do not count as words here: the nine coordinates are words 0 to 8 and
            // the texture is word 9, so a changed face has at least ten.
            ASSERT_GE(old.size(), 10u);
            EXPECT_TRUE(old[9].starts_with("e1u1/") || old[9].starts_with("E1U1/"));
            // The index of the contents number. After the texture, a plain face has two offsets, a
            // rotation and two scales as words 10 to 14, which gives 15. With axes, two groups of
            // six words, brackets included, fill 10 to 21, and rotation and scales 22 to 24, which
            // gives 25.
            const std::size_t trailing = old.size() >= 22 && old[10] == "[" ? 25 : 15;
            // Missing trailing numbers are filled up to three, and other lines keep their word
            // count: a plain face of 15 words becomes 18, and one of 18 stays at 18.
            ASSERT_EQ(now.size(), std::max<std::size_t>(old.size(), trailing + 3));
            for (std::size_t w = 0; w < trailing; ++w) EXPECT_EQ(old[w], now[w]);
        }
    });
    if (checked < 0) GTEST_SKIP() << "no real maps";
    // Counted over all the maps. Without this the test would pass even if the rule matched no
    // face, since every line would then be equal and skipped.
    EXPECT_GT(changedLines, 0);
}

}  // namespace
}  // namespace pelmory
