// Map files: the store that holds one map, the reader of the map text format and the writer of
// the tool's fixed layout.
//
// MapData is four flat arrays of plain records, allocated whole at full capacity and
// zero-filled; an entity's fields and brushes and a brush's planes are index ranges into them.
// ReadMap fills an empty store from a file and prints the map's console lines; WriteMap writes
// a store as map text, replacing the target only when the whole file was written. Nothing here
// throws; results are values.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "text/text.h"

namespace pelmory {

// ---- Records -------------------------------------------------------------------------------

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    bool operator==(const Point16&) const = default;
};

struct PlaneRecord {
    Point16 points[3] = {};
    FixedText<80> texture;  // lower case, as read
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    float rotation = 0;
    float xScale = 0;
    float yScale = 0;
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t value = 0;
    bool operator==(const PlaneRecord&) const = default;
};

struct EntityRecord {
    std::uint16_t fieldCount = 0;
    std::uint16_t brushCount = 0;
    std::uint16_t firstField = 0;
    std::uint16_t firstBrush = 0;
    bool operator==(const EntityRecord&) const = default;
};

struct BrushRecord {
    std::uint16_t planeCount = 0;
    std::uint16_t firstPlane = 0;
    bool operator==(const BrushRecord&) const = default;
};

struct FieldRecord {
    FixedText<16> key;
    FixedText<48> value;
    bool operator==(const FieldRecord&) const = default;
};

// Frees an array that was allocated zero-filled with calloc.
struct FreeArray {
    void operator()(void* array) const { std::free(array); }
};

// ---- The store -----------------------------------------------------------------------------

struct MapData {
    std::uint32_t numEntities = 0;
    std::uint32_t numPlanes = 0;
    std::uint32_t numBrushes = 0;
    std::uint32_t numFields = 0;
    std::uint32_t maxEntities = 0;
    std::uint32_t maxPlanes = 0;
    std::uint32_t maxBrushes = 0;
    std::uint32_t maxFields = 0;
    std::unique_ptr<EntityRecord[], FreeArray> entities;
    std::unique_ptr<PlaneRecord[], FreeArray> planes;
    std::unique_ptr<BrushRecord[], FreeArray> brushes;
    std::unique_ptr<FieldRecord[], FreeArray> fields;

    MapData();  // empty at full capacity
    ~MapData();
    MapData(const MapData&) = delete;
    MapData& operator=(const MapData&) = delete;
};

inline constexpr std::uint32_t kMaxEntities = 2048;
inline constexpr std::uint32_t kMaxPlanes = 32767;
inline constexpr std::uint32_t kMaxBrushes = 8192;
inline constexpr std::uint32_t kMaxFields = 4096;

// Frees the arrays and allocates them anew, whole and zero-filled; all counters 0.
void ResetMapData(MapData& map);
// Frees every array that is present; counters and capacities become 0. Safe to repeat.
void ReleaseMapData(MapData& map);
// False when the arrays could not be allocated (or were released).
bool HasStorage(const MapData& map);

// ---- Reading -------------------------------------------------------------------------------

// The values 0 to -3 are the reader's fixed codes. A present file that cannot be opened or read
// has the code of a missing one, since nothing but Ok lets a map go on, but its own name.
enum class ReadResult : std::int32_t {
    Ok = 0,
    NotPresent = -1,  // silently skipped
    Unreadable = -1,  // present, but opening or reading it failed: "Cannot read NAME: REASON"
    CapacityReached = -2,
    StructureError = -3,
    OutOfMemory = -4,  // nothing more is printed; the run ends with "Out of memory"
};

// What reading changed or lost without a message, for the run's report: each kind counted,
// with the item number of its first occurrence.
struct NoteTally {
    std::uint32_t count = 0;
    std::int32_t firstItem = 0;
    void Add(std::int32_t item) {
        if (count++ == 0) firstItem = item;
    }
    bool operator==(const NoteTally&) const = default;
};

struct ReadNotes {
    NoteTally rounded;     // face points or offsets that were not whole numbers
    NoteTally outOfRange;  // numbers outside their member's range, stored as its overflow value
    NoteTally keyCut;      // keys longer than their 16 characters
    NoteTally valueCut;    // values longer than their 48 characters
    NoteTally textureCut;  // textures longer than their 80 characters
    NoteTally itemSplit;   // items cut at the length limit, their rest read as further items
    NoteTally noNumber;    // number words that held no number, read as 0
    bool operator==(const ReadNotes&) const = default;
};

// Reads fileName into map, which must be empty, printing the header line, at most one error
// line and the statistics lines on console. With notes, also counts what reading changed or
// lost; the store is the same either way.
ReadResult ReadMap(const std::string& fileName, MapData& map, std::ostream& console,
                   ReadNotes* notes = nullptr);

// ---- Writing -------------------------------------------------------------------------------

// Appends the whole map text in the fixed layout, CR LF after every line.
void FormatMap(const MapData& map, std::string& out);

enum class WriteMode {
    NewFile,  // the ".new" target: a symbolic link there is replaced by the file
    Replace,  // the map itself: flushed to disk, and a symbolic link's target is replaced
};

enum class WriteStatus {
    Written,           // the new file is in place
    NotWritten,        // the target is exactly as it was; reason tells why
    // The new file is in place, but its folder could not be flushed to disk, so the replacement
    // may not survive a crash of the system; reason tells why.
    FolderNotFlushed,
    OutOfMemory,  // the target is exactly as it was
};

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    std::string reason;  // the system's error text, or why the map would not read back
};

// Why the map's text would not read back as the same map (a key that trims to a brace or
// begins a comment, a key or value holding a double quote, a texture holding a comma), or an
// empty text when it would. WriteMap writes no such map.
std::string TextThatWouldNotReadBack(const MapData& map);

// Writes the map to fileName through a temporary file in the same directory, renamed over the
// target only when everything succeeded; on failure the target is untouched and no temporary
// file is left.
WriteResult WriteMap(const std::string& fileName, const MapData& map, WriteMode mode);

}  // namespace pelmory
