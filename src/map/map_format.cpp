// The fixed layout of written maps: every entity and brush numbered in a comment line, fields
// before brushes, one plane per line, CR LF after every line.
#include <cstring>

#include "map/item_kind.h"
#include "map/map_writer.h"

namespace pelmory {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The records first .. first + count - 1, kept inside the array's used part so that a range
// that was changed by mistake can never read beyond it.
struct IndexRange {
    std::uint32_t begin;
    std::uint32_t end;
};

IndexRange Range(std::uint32_t first, std::uint32_t count, std::uint32_t used) {
    const std::uint32_t end = first + count < used ? first + count : used;
    return {first < end ? first : end, end};
}

// A field whose key or value is blank would not read back as a field, so it is left out.
bool IsWritten(const FieldRecord& field) {
    return !Trim(ReadText(field.key)).empty() && !Trim(ReadText(field.value)).empty();
}

// Text is written into a local buffer through a cursor and appended to out once per line, so a
// line costs one append however many pieces it has: appending every piece to out costs far more
// (BM_FormatMap_MaxSize). MapFormatFastPaths.LineBuffersGiveTheTextOfEveryPieceAppended holds
// the lines to that.
char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutLineEnd(char* at) { return Put(at, kLineEnd); }

constexpr std::size_t kKeyWidth = sizeof(FieldRecord::key);
constexpr std::size_t kValueWidth = sizeof(FieldRecord::value);
constexpr std::size_t kTextureWidth = sizeof(PlaneRecord::texture);
// Key and value, their four double quotes, the blank between them and CR LF.
constexpr std::size_t kLongestFieldLine = kKeyWidth + kValueWidth + 7;
// Seventeen numbers, each given the room a number text may take, the texture, and the 31
// blanks, parentheses and line-end bytes around them.
constexpr std::size_t kLongestPlaneLine = 17 * kMaxNumberText + kTextureWidth + 31;

void AppendField(const FieldRecord& field, std::string& out) {
    char line[kLongestFieldLine];
    char* at = line;
    *at++ = '"';
    at = Put(at, ReadText(field.key));
    at = Put(at, "\" \"");
    at = Put(at, ReadText(field.value));
    *at++ = '"';
    at = PutLineEnd(at);
    out.append(line, static_cast<std::size_t>(at - line));
}

char* PutPoint(char* at, const Point16& point) {
    at = Put(at, "( ");
    at = WriteIntegerText(at, point.x);
    *at++ = ' ';
    at = WriteIntegerText(at, point.y);
    *at++ = ' ';
    at = WriteIntegerText(at, point.z);
    return Put(at, " ) ");
}

void AppendPlane(const PlaneRecord& plane, std::string& out) {
    char line[kLongestPlaneLine];
    char* at = line;
    for (const Point16& point : plane.points) at = PutPoint(at, point);
    at = Put(at, Trim(ReadText(plane.texture)));
    *at++ = ' ';
    at = WriteIntegerText(at, plane.xOffset);
    *at++ = ' ';
    at = WriteIntegerText(at, plane.yOffset);
    *at++ = ' ';
    at = WriteSingleText(at, plane.rotation);
    *at++ = ' ';
    at = WriteSingleText(at, plane.xScale);
    *at++ = ' ';
    at = WriteSingleText(at, plane.yScale);
    *at++ = ' ';
    at = WriteUnsignedText(at, plane.contents);
    *at++ = ' ';
    at = WriteUnsignedText(at, plane.surfaceFlags);
    *at++ = ' ';
    at = WriteUnsignedText(at, plane.value);
    at = PutLineEnd(at);
    out.append(line, static_cast<std::size_t>(at - line));
}

void AppendBrush(const MapData& map, const BrushRecord& brush, std::uint32_t position,
                 std::string& out) {
    out += kBrushComment;
    AppendUnsignedText(out, position);
    out += kLineEnd;
    out += '{';
    out += kLineEnd;
    const IndexRange planes = Range(brush.firstPlane, brush.planeCount, map.numPlanes);
    for (std::uint32_t index = planes.begin; index < planes.end; ++index) {
        AppendPlane(map.planes[index], out);
    }
    out += '}';
    out += kLineEnd;
}

void AppendEntity(const MapData& map, std::uint32_t number, std::string& out) {
    const EntityRecord& entity = map.entities[number];
    out += kEntityComment;
    AppendUnsignedText(out, number);
    out += kLineEnd;
    out += '{';
    out += kLineEnd;
    const IndexRange fields = Range(entity.firstField, entity.fieldCount, map.numFields);
    for (std::uint32_t index = fields.begin; index < fields.end; ++index) {
        if (IsWritten(map.fields[index])) AppendField(map.fields[index], out);
    }
    const IndexRange brushes = Range(entity.firstBrush, entity.brushCount, map.numBrushes);
    for (std::uint32_t index = brushes.begin; index < brushes.end; ++index) {
        AppendBrush(map, map.brushes[index], index - brushes.begin, out);
    }
    out += '}';
    out += kLineEnd;
}

}  // namespace

void FormatMap(const MapData& map, std::string& out) {
    for (std::uint32_t number = 0; number < map.numEntities; ++number) {
        AppendEntity(map, number, out);
    }
}

}  // namespace pelmory
