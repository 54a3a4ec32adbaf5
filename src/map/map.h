// Map files: the store that holds one map, the reader of the map text format and the writer of
// the tool's fixed layout.
//
// MapData is four flat arrays of plain records, allocated whole at full capacity and
// zero-filled; an entity's fields and brushes and a brush's planes are index ranges into them.
// ReadMap fills an empty store from a file and prints the map's console lines; WriteMap writes
// a store as map text, replacing the target only when the whole file was written. Results are
// values: ReadMap and the writes give running out of memory back as OutOfMemory, and the
// store reports an allocation that failed through HasStorage; only the operations that build
// texts for their callers (FormatMap and the two Prepare operations) leave std::bad_alloc to
// them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
    // Faces whose line carries two texture axes in brackets, and the item number of the first
    // one (0 when there is none): the fixed layout cannot keep them.
    std::uint32_t textureAxesFaces = 0;
    std::int32_t firstTextureAxesItem = 0;
    // Faces with words from word 10 on that begin with "[" or end with "]" although the line is
    // no texture-axis face ("[1 0 0 0]" without blanks), and the item of the first: neither
    // layout knows which of their words are which.
    std::uint32_t strayBracketFaces = 0;
    std::int32_t firstStrayBracketItem = 0;
    // The faces whose line has none of the three trailing numbers, in face order: a map compiler
    // gives them the numbers of their texture's file.
    std::vector<std::uint32_t> facesWithoutNumbers;

    MapData();  // empty at full capacity
    ~MapData();
    MapData(const MapData&) = delete;
    MapData& operator=(const MapData&) = delete;
};

inline constexpr std::uint32_t kMaxEntities = 2048;
inline constexpr std::uint32_t kMaxPlanes = 32767;
inline constexpr std::uint32_t kMaxBrushes = 8192;
inline constexpr std::uint32_t kMaxFields = 4096;

// Empties the store: the records in use are zeroed and all counters are 0. Arrays that are
// absent (released, or never allocated) are allocated whole and zero-filled.
void ResetMapData(MapData& map);
// Frees every array that is present; counters and capacities become 0. Safe to repeat.
void ReleaseMapData(MapData& map);
// False when the arrays could not be allocated (or were released).
bool HasStorage(const MapData& map);

// ---- The map's own text --------------------------------------------------------------------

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
    // Written as read whatever tidying does: the key or the value did not fit its record, the
    // value is empty at the end of the text, where a value written in would join the key, or
    // its item is within a value's width of the item length limit (a zero byte ends a value's
    // text, not its item), where a rewritten value would move the rest of the item.
    bool keptAsRead = false;
};

// The bytes of a map file as read, and for every face and field of the store where it stands
// in them: what writing a map with only its changed numbers rewritten needs. The tables have
// the store's capacities; entry i belongs to planes[i] or fields[i].
struct MapText {
    std::string_view bytes;  // the file as read, in buffer
    std::unique_ptr<char[]> buffer;  // reused from map to map, grown when a map needs more
    std::size_t capacity = 0;
    std::unique_ptr<FaceSource[], FreeArray> faces;
    std::unique_ptr<FieldSource[], FreeArray> fields;
    MapText();  // the tables are absent when they could not be allocated
};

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

inline constexpr std::size_t kCutTextsKept = 5;

// A key (or the key of a value) that was cut, and how often it was.
struct CutText {
    std::string text;
    std::uint32_t count = 0;
    bool operator==(const CutText&) const = default;
};

// Counts text once more in kept, which holds at most kCutTextsKept different texts: a text
// beyond those is left out (the tally still counts it).
void KeepCutText(std::vector<CutText>& kept, std::string_view text);

struct ReadNotes {
    NoteTally rounded;     // face points or offsets that were not whole numbers
    NoteTally outOfRange;  // numbers outside their member's range, stored as its overflow value
    NoteTally keyCut;      // keys longer than their 16 characters
    NoteTally valueCut;    // values longer than their 48 characters
    std::vector<CutText> cutKeys;    // the first kCutTextsKept different ones, as written
    std::vector<CutText> cutValues;  // the keys of the first kCutTextsKept different ones
    NoteTally textureCut;  // textures longer than their 80 characters
    NoteTally itemSplit;   // items cut at the length limit, their rest read as further items
    NoteTally noNumber;    // number words that held no number, read as 0
    // "{" or "}" with more text after it on its line: one item, so not a brace.
    NoteTally braceWithText;
    std::string firstBraceWithText;
    // File lines (counted from 1, by the reader's line ends) of the first brace with text and
    // of the item where reading stopped with an error; 0 when there is none.
    std::uint64_t braceWithTextLine = 0;
    std::uint64_t stopLine = 0;
    bool operator==(const ReadNotes&) const = default;
};

// Reads fileName into map, which must be empty, printing the header line, at most one error
// line and the statistics lines on console. With notes, also counts what reading changed or
// lost; the store is the same either way.
//
// With text, the whole file is also kept in text with where every face and field stands, and
// a face line with texture axes is read by its own layout (texture, the two axes kept as text,
// rotation, scales, contents, surface flags, value). Items, records otherwise, console lines
// and results are the same as without it. Only the words a written map may change are read as
// numbers then unless allNumbers is set: points, offsets and scales stay zero.
struct KeepText {
    MapText* text = nullptr;
    bool allNumbers = true;
};
ReadResult ReadMap(const std::string& fileName, MapData& map, std::ostream& console,
                   ReadNotes* notes = nullptr, KeepText keep = {});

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

// Appends the map's text in the fixed layout to out, or gives the reason this layout refuses
// the map, checked in this order: a face with brackets that are not texture axes, a face with
// texture axes (which the layout has no place for), a text that would not read back as written
// (a key that trims to a brace or begins a comment, a key or value holding a double quote, a
// texture holding a comma). What out holds after a refusal is not to be used.
std::string PrepareFixedLayout(const MapData& map, std::string& out);

// Writes prepared map text to fileName through a temporary file in the same directory, renamed
// over the target only when everything succeeded; on failure the target is untouched and no
// temporary file is left.
WriteResult WritePreparedMap(const std::string& fileName, const std::string& text, WriteMode mode);

// The temporary files beside mapFile, in its folder, that a write of it or of its ".new"
// target makes (the names WritePreparedMap gives them) and that are still there: left by a run
// that was ended without a chance to remove them (killed, a power cut). Their names, sorted.
std::vector<std::string> LeftoverTemporaries(const std::string& mapFile);

// PrepareFixedLayout, then WritePreparedMap.
WriteResult WriteMap(const std::string& fileName, const MapData& map, WriteMode mode);

// What writing a map in its own text changed.
struct PreservedEdits {
    std::uint32_t faceLines = 0;    // face lines with a number rewritten or appended
    std::uint32_t fieldValues = 0;  // field values rewritten
    std::uint32_t fieldsRemoved = 0;
    bool operator==(const PreservedEdits&) const = default;
};

// Appends the map's own text with only the numbers that differ from what was read rewritten:
// the contents, surface flags and value of a face (in place, the missing ones appended after its
// last word), a face rotation, and field values changed by tidying (in place, within their
// quotes); a field that tidying cleared is taken out, with its line when nothing else stands on
// it. Everything else stays byte for byte. Gives a reason instead when the map is refused, in
// this order: a face with brackets that are not texture axes, a text that would not read back
// as written (as for the fixed layout), an edit that would not read back as the same map (a face
// line grown to the item length limit).
std::string PreparePreservedMap(const MapData& map, const MapText& text, std::string& out,
                                PreservedEdits* edits = nullptr);

// PreparePreservedMap, then WritePreparedMap.
WriteResult WritePreservedMap(const std::string& fileName, const MapData& map,
                              const MapText& text, WriteMode mode, PreservedEdits* edits = nullptr);

}  // namespace pelmory
