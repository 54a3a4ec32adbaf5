// The fixed layout of written maps: every entity and brush numbered in a comment line, fields
// before brushes, one plane per line, CR LF after every line.
#include "map/map.h"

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

void AppendField(const FieldRecord& field, std::string& out) {
    out += '"';
    out += ReadText(field.key);
    out += "\" \"";
    out += ReadText(field.value);
    out += '"';
    out += kLineEnd;
}

void AppendPlane(const PlaneRecord& plane, std::string& out) {
    for (const Point16& point : plane.points) {
        out += "( ";
        AppendIntegerText(out, point.x);
        out += ' ';
        AppendIntegerText(out, point.y);
        out += ' ';
        AppendIntegerText(out, point.z);
        out += " ) ";
    }
    out += Trim(ReadText(plane.texture));
    out += ' ';
    AppendIntegerText(out, plane.xOffset);
    out += ' ';
    AppendIntegerText(out, plane.yOffset);
    out += ' ';
    AppendSingleText(out, plane.rotation);
    out += ' ';
    AppendSingleText(out, plane.xScale);
    out += ' ';
    AppendSingleText(out, plane.yScale);
    out += ' ';
    AppendUnsignedText(out, plane.contents);
    out += ' ';
    AppendUnsignedText(out, plane.surfaceFlags);
    out += ' ';
    AppendUnsignedText(out, plane.value);
    out += kLineEnd;
}

void AppendBrush(const MapData& map, const BrushRecord& brush, std::uint32_t position,
                 std::string& out) {
    out += "// brush ";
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
    out += "// entity ";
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
