#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "map/map.h"
#include "map/read_back_check.h"
#include "map_test_support.h"

namespace pelmory {
namespace {

using namespace std::string_literals;
using testing::ScratchFolder;

// The map that text is, read from a file of the folder; the read must succeed.
void ReadMapText(const ScratchFolder& directory, const std::string& text, MapData& map) {
    const std::string name = directory.File("check.map");
    testing::WriteBytes(name, text);
    std::ostringstream console;
    ASSERT_EQ(ReadMap(name, map, console), ReadResult::Ok) << console.str();
}

// Each map is read, then checked as the fixed layout writes faces (from their records) and as
// kept text writes them (their lines as they stand).
TEST(ReadBackCheck, NamesTheFirstTextThatWouldReadBackAsADifferentMap) {
    struct Row {
        const char* label;
        std::string map;
        std::string fromRecords;
        std::string asRead;
    };
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0";
    const std::string noTexture = "the texture \"\" would not read back as written";
    const std::vector<Row> rows = {
        {"an ordinary map", "{\n\"classname\" \"worldspawn\"\n\"message\" \"a, {b} // c\"\n{\n" + face + "\n}\n}\n", "",
         ""},
        {"a key cut to a brace and blanks", "{\n\"{               x\" \"v\"\n}\n",
         "the key \"{               \" would not read back as written",
         "the key \"{               \" would not read back as written"},
        {"a key cut to a closing brace and blanks", "{\n\"}               x\" \"v\"\n}\n",
         "the key \"}               \" would not read back as written",
         "the key \"}               \" would not read back as written"},
        {"a key holding a double quote", "{\nk\",v\n}\n", "the key \"k\"\" would not read back as written",
         "the key \"k\"\" would not read back as written"},
        {"a value holding double quotes", "{\n\"k\" a\"b\"c\n}\n", "the value \"a\"b\"c\" would not read back as written",
         "the value \"a\"b\"c\" would not read back as written"},
        {"a texture holding a comma", "{\n{\n\"( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a,b 0 0 0 1 1\"\n}\n}\n",
         "the texture \"a,b\" would not read back as written", "the texture \"a,b\" would not read back as written"},
        {"a field left out anyway is no problem", "{\nk\",  \n}\n", "", ""},
        // Written from its record, the line's first number would read back as the texture.
        {"a face with points only", "{\n{\n" + face + "\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )\n}\n}\n", noTexture, ""},
        {"a face line of parentheses only", "{\n{\n( )\n}\n}\n", noTexture, ""},
        {"a field comes before a face", "{\n\"k\" a\"b\n{\n( 1 )\n}\n}\n", "the value \"a\"b\" would not read back as written",
         "the value \"a\"b\" would not read back as written"},
    };
    ScratchFolder directory;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        MapData map;
        ASSERT_NO_FATAL_FAILURE(ReadMapText(directory, row.map, map));
        EXPECT_EQ(TextThatWouldNotReadBack(map, FaceLines::FromRecords), row.fromRecords);
        EXPECT_EQ(TextThatWouldNotReadBack(map, FaceLines::AsRead), row.asRead);
    }
}

// Reading never stores such a key (its item is a brace), but a written key is held to the rule
// by which the reader tells braces from data.
TEST(ReadBackCheck, AKeyThatReadsAsABraceWithACommentWouldNotReadBack) {
    struct Row {
        const char* key;
        bool readsBack;
    };
    const Row rows[] = {
        {"{ // brush 0", false}, {"} // end", false}, {"{\t//x", false}, {" { \t //", false},
        {"{//x", true},          {"{ x", true},       {"{\t", true},     {"{ / x", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        MapData map;
        map.numEntities = 1;
        map.entities[0].fieldCount = 1;
        map.numFields = 1;
        map.fields[0] = testing::Field(row.key, "v");
        const std::string expected =
            row.readsBack ? ""s : "the key \""s + row.key + "\" would not read back as written";
        EXPECT_EQ(TextThatWouldNotReadBack(map, FaceLines::FromRecords), expected);
        EXPECT_EQ(TextThatWouldNotReadBack(map, FaceLines::AsRead), expected);
    }
}

// A face line cut by a zero byte or a Ctrl-Z was not read to its end: no layout writes it.
TEST(ReadBackCheck, RefusesTheFirstFaceCutShort) {
    struct Row {
        const char* label;
        std::string map;
        std::string reason;
    };
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1";
    const std::vector<Row> rows = {
        {"no cut", "{\n{\n" + face + " 0 0 0\n}\n}\n\x1A", ""},
        {"a zero byte", "{\n{\n" + face + "\n" + face + "\0 0 0 0\n}\n}\n"s,
         "the face at item 4 is cut short by a zero byte: the rest of its line is not read"},
        {"a zero byte at the end of the line", "{\n{\n" + face + "\0\n}\n}\n"s,
         "the face at item 3 is cut short by a zero byte: the rest of its line is not read"},
        {"a zero byte in a quoted face", "{\n{\n\"" + face + "\0 1\"\n}\n}\n"s,
         "the face at item 3 is cut short by a zero byte: the rest of its line is not read"},
        {"a Ctrl-Z", "{\n{\n" + face + "\x1A 0 0 0\n}\n}\n",
         "the face at item 3 is cut short by a Ctrl-Z, which ends the file: the rest of its line is not read"},
        {"a zero byte before a Ctrl-Z", "{\n{\n" + face + "\0 0\x1A 0 0\n"s,
         "the face at item 3 is cut short by a zero byte: the rest of its line is not read"},
        {"a Ctrl-Z after the line's end is no cut", "{\n{\n" + face + " 0 0 0\n\x1A 0 0\n", ""},
        {"a zero byte in a field is no face", "{\n\"k\" \"v\0w\"\n}\n"s, ""},
    };
    ScratchFolder directory;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        MapData map;
        ASSERT_NO_FATAL_FAILURE(ReadMapText(directory, row.map, map));
        EXPECT_EQ(CutFaceRefusal(map), row.reason);
    }
}

}  // namespace
}  // namespace pelmory
