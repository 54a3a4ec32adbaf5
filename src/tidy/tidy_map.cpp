#include "tidy/tidy.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/results.h"
#include "text/text.h"

namespace pelmory {

namespace {

enum class FieldRule { None, Angle, Colour, Origin };

FieldRule RuleForKey(std::string_view trimmedKey) {
    if (trimmedKey == "angle") return FieldRule::Angle;
    if (trimmedKey == "_color" || trimmedKey == "color" || trimmedKey == "fogval" ||
        trimmedKey == "fogval2" || trimmedKey == "_sun_color")
        return FieldRule::Colour;
    if (trimmedKey == "origin") return FieldRule::Origin;
    return FieldRule::None;
}

// A negative angle is raised by whole turns into 0..359; a positive one is not reduced (450 stays
// 450). The remainder gives in one step what adding 360 in a loop would, also for INT32_MIN,
// which every out-of-range value rounds to (it becomes 232); % cannot overflow with divisor 360.
std::int32_t RaisedAngle(std::int32_t n) {
    if (n >= 0) return n;
    const std::int32_t remainder = n % 360;  // -359 to 0
    return remainder == 0 ? 0 : remainder + 360;
}

void TidyAngle(FieldRecord& field) {
    const std::int32_t n = RoundToInt32(ParseNumber(ReadText(field.value)));
    // -1 and -2 mean straight up and down, not a heading; their text stays as written, so
    // "-1.4" is kept too.
    if (n == -1 || n == -2) return;
    const std::int32_t angle = RaisedAngle(n);
    if (angle == 0) {
        // An empty key and value make the writer leave the field out.
        StoreText(field.key, "");
        StoreText(field.value, "");
        return;
    }
    StoreText(field.value, IntegerText(angle));
}

// Three components, the missing ones read as 0 and any beyond the third dropped, joined by one
// blank. StoreText cuts the result to the width of the value.
void TidyTriple(FieldRecord& field, void (*appendComponent)(std::string&, double)) {
    std::string words(ReadText(field.value));
    SplitWords(words);
    WordCursor cursor(words);
    std::string result;
    for (int component = 0; component < 3; ++component) {
        if (component > 0) result += ' ';
        appendComponent(result, ParseNumber(cursor.Next()));
    }
    StoreText(field.value, result);
}

void TidyField(FieldRecord& field) {
    switch (RuleForKey(Trim(ReadText(field.key)))) {
        case FieldRule::Angle:
            TidyAngle(field);
            break;
        case FieldRule::Colour:
            TidyTriple(field, AppendFormatFixed2);
            break;
        case FieldRule::Origin:
            TidyTriple(field, AppendDoubleText);
            break;
        case FieldRule::None:
            break;
    }
}

}  // namespace

Completion TidyMap(MapData& map) {
    return UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        // The floor of a float is exact in every rounding direction; NaN and infinities stay.
        for (std::uint32_t index = 0; index < map.numPlanes; ++index)
            map.planes[index].rotation = std::floor(map.planes[index].rotation);
        for (std::uint32_t index = 0; index < map.numFields; ++index) TidyField(map.fields[index]);
        return Completion::Done;
    });
}

}  // namespace pelmory
