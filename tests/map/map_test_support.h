// Helpers shared by the map tests: a fresh temporary directory per test, whole-file reads and
// writes, console lines, and a few record builders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"
#include "support/scratch_folder.h"

namespace pelmory::testing {

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Console output cut at CR LF; the text after the last CR LF must be empty.
inline std::vector<std::string> ConsoleLines(const std::string& console) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = console.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(console.substr(start, end - start));
    }
    EXPECT_EQ(console.substr(start), "") << "console output must end with CR LF";
    return lines;
}

// The text with every "\n" turned into CR LF, for readable map and layout literals.
inline std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string Repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// The four statistics lines, the counters given as their expected text.
inline std::vector<std::string> Statistics(std::string_view entities, std::string_view fields,
                                           std::string_view brushes, std::string_view planes) {
    return {"numEntities " + std::string(entities) + "/2048", "  numFields " + std::string(fields) + "/4096",
            " numBrushes " + std::string(brushes) + "/8192", "  numPlanes " + std::string(planes) + "/32767"};
}

template <std::size_t Width>
FixedText<Width> Text(std::string_view text) {
    FixedText<Width> field;
    StoreText(field, text);
    return field;
}

inline FieldRecord Field(std::string_view key, std::string_view value) {
    FieldRecord field;
    StoreText(field.key, key);
    StoreText(field.value, value);
    return field;
}

}  // namespace pelmory::testing

namespace pelmory {

// Readable records in failing assertions.
inline void PrintTo(const FieldRecord& field, std::ostream* out) {
    *out << "{key \"" << ReadText(field.key) << "\", value \"" << ReadText(field.value) << "\"}";
}

inline void PrintTo(const PlaneRecord& plane, std::ostream* out) {
    *out << "{points";
    for (const Point16& point : plane.points)
        *out << " (" << point.x << ' ' << point.y << ' ' << point.z << ')';
    *out << ", texture \"" << ReadText(plane.texture) << "\", offsets " << plane.xOffset << ' '
         << plane.yOffset << ", rotation " << plane.rotation << ", scales " << plane.xScale << ' '
         << plane.yScale << ", flags " << plane.contents << ' ' << plane.surfaceFlags << ' ' << plane.value
         << '}';
}

inline void PrintTo(const EntityRecord& entity, std::ostream* out) {
    *out << "{fields " << entity.firstField << "+" << entity.fieldCount << ", brushes " << entity.firstBrush
         << "+" << entity.brushCount << '}';
}

inline void PrintTo(const BrushRecord& brush, std::ostream* out) {
    *out << "{planes " << brush.firstPlane << "+" << brush.planeCount << '}';
}

}  // namespace pelmory
