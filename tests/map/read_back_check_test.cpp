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

TEST(ReadBackCheck, NamesTheFirstTextThatWouldReadBackAsADifferentMap) {
    struct Row {
        const char* label;
        std::string map;
        std::string reason;
    };
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0";
    const std::vector<Row> rows = {
        {"an ordinary map", "{\n\"classname\" \"worldspawn\"\n\"message\" \"a, {b} // c\"\n{\n" + face + "\n}\n}\n", ""},
        {"a key cut to a brace and blanks", "{\n\"{               x\" \"v\"\n}\n",
         "the key \"{               \" would not read back as written"},
        {"a key cut to a closing brace and blanks", "{\n\"}               x\" \"v\"\n}\n",
         "the key \"}               \" would not read back as written"},
        {"a key holding a double quote", "{\nk\",v\n}\n", "the key \"k\"\" would not read back as written"},
        {"a value holding double quotes", "{\n\"k\" a\"b\"c\n}\n", "the value \"a\"b\"c\" would not read back as written"},
        {"a texture holding a comma", "{\n{\n\"( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a,b 0 0 0 1 1\"\n}\n}\n",
         "the texture \"a,b\" would not read back as written"},
        {"a field left out anyway is no problem", "{\nk\",  \n}\n", ""},
    };
    ScratchFolder directory;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string name = directory.File("check.map");
        testing::WriteBytes(name, row.map);
        MapData map;
        std::ostringstream console;
        ASSERT_EQ(ReadMap(name, map, console), ReadResult::Ok) << console.str();
        EXPECT_EQ(TextThatWouldNotReadBack(map), row.reason);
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
        EXPECT_EQ(TextThatWouldNotReadBack(map), expected);
    }
}

}  // namespace
}  // namespace pelmory
