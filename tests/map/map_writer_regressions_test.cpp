// The written layout of records that fill their fixed-width members to the last byte.
#include <gtest/gtest.h>

#include <string>

#include "map/map.h"

namespace pelmory {
namespace {

// The longest field line: a key of all 16 characters and a value of all 48, with the quotes,
// the blank between them and CR LF.
TEST(RegressionMapWriter, WritesAFieldOfFullKeyAndValueWidth) {
    MapData map;
    map.numEntities = 1;
    map.numFields = 1;
    map.entities[0].fieldCount = 1;
    const std::string key(16, 'k');
    const std::string value(48, 'v');
    StoreText(map.fields[0].key, key);
    StoreText(map.fields[0].value, value);
    std::string text;
    FormatMap(map, text);
    EXPECT_EQ(text, "// entity 0\r\n{\r\n\"" + key + "\" \"" + value + "\"\r\n}\r\n");
}

}  // namespace
}  // namespace pelmory
