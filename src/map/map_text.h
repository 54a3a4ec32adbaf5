// A map's own text as read, and where every face and field of the store stands in it: what
// writing a map with only its changed numbers rewritten needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "map/map_records.h"
#include "platform/files.h"

namespace pelmory {

// The numbers after a face's texture that a written face line may need, in line order: the
// offsets, the rotation, the scales, contents, surface flags and value. A face with texture
// axes holds its offsets inside the axes, so it has no words of its own for the first two.
enum FaceSlot : std::uint8_t {
    kXOffsetSlot, kYOffsetSlot, kRotationSlot, kXScaleSlot, kYScaleSlot,
    kContentsSlot, kSurfaceFlagsSlot, kValueSlot, kFaceSlots
};

// Where a face line stands in the map's own text, its words that a run may change, and the
// values they held as read. Word positions are offsets from the line's start (a line is at
// most one item, so they fit 16 bits).
struct FaceSource {
    std::size_t lineStart = 0;         // the line's first character after leading blanks
    std::uint16_t itemLength = 0;      // characters of its item, toward the item length limit
    std::uint16_t lastWordEnd = 0;     // just after the line's last word
    std::uint16_t wordStart[kFaceSlots] = {};
    std::uint16_t wordEnd[kFaceSlots] = {};
    std::uint8_t slotsPresent = 0;     // slots 0 to slotsPresent - 1 have a word (or the axes)
    bool hasTexture = false;
    bool textureAxes = false;
    bool itemWasSplit = false;
    std::int32_t item = 0;             // the line's item number
    float rotation = 0;                // as read
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t value = 0;
};

// Where a field stands in the map's own text.
struct FieldSource {
    std::size_t keyStart = 0;    // the key item's first character (its quote when quoted)
    std::size_t valueStart = 0;  // the value's text
    std::size_t valueEnd = 0;    // just after the value's text (up to a zero byte in it)
    std::size_t fieldEnd = 0;    // just after the value item's characters (its closing quote)
    std::size_t keyLength = 0;   // the key as read, trimmed, before it was cut to its record
    std::size_t valueItemLength = 0;  // characters of the value's item, toward the length limit
    bool valueItemWasSplit = false;   // the value's item was cut at the item length limit
    bool valueAtTextEnd = false;      // nothing follows the value's item in the text
};

// The bytes of a map file as read, and for every face and field of the store where it stands
// in them: what writing a map with only its changed numbers rewritten needs. The tables have
// the store's capacities; entry i belongs to planes[i] or fields[i].
struct MapText {
    std::string_view bytes;  // the file as read, in buffer
    FileBuffer buffer;  // reused from map to map, grown when a map needs more
    std::unique_ptr<FaceSource[], FreeArray> faces;
    std::unique_ptr<FieldSource[], FreeArray> fields;
    MapText();  // the tables are absent when they could not be allocated
};

}  // namespace pelmory
