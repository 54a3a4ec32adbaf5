/*
 * Checks the result of reading a map from two sides: the record arrays of the store and the
 * console text printed with it. Records refer to each other by ranges of indices, so the checks
 * carry running totals through the arrays and compare them with the stored starts and counters.
 * The store's own shape has to be settled first, because the comparisons between two stores index
 * by its counters and ranges without testing them again. A store for which HasLossyRecords is true
 * is not fit for RequireReadBackEqual, which compares whole fields.
 */
#include "map_checks.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace pelmory::fuzz {

namespace {

template <typename Record>
bool IsZero(const Record& record) {
    // Static storage is zeroed before any other initialization, so padding bytes in this record
    // start as zero too and the byte comparison below can include them.
    static const Record zero{};
    return std::memcmp(&record, &zero, sizeof(Record)) == 0;
}

template <typename Record>
void RequireZeroPast(const Record* records, std::uint32_t count, std::uint32_t capacity,
                     const char* what) {
    // Looks at the single record at index count, not at the whole tail. With a full array that
    // index would lie outside it, so nothing is checked then.
    if (count < capacity) Require(IsZero(records[count]), std::string(what) + " past the counter is not zero");
}

// A field counts as written when both key and value keep some text after trimming; a key with a
// blank value does not. RequireReadBackEqual relies on this to know which fields to expect in the
// second store.
bool IsWritten(const FieldRecord& field) {
    return !Trim(ReadText(field.key)).empty() && !Trim(ReadText(field.value)).empty();
}

// Two NaNs match whatever their bits, although == would call them different. Other values must
// match bit for bit, so 0 and -0 differ.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// What a single-precision member becomes after being written and read back.
float ReadBack(float value) { return ToSingle(ParseNumber(SingleText(value))); }

// The returned views point into the caller's text, which must outlive them. "a\r\n\r\n" gives two
// lines, "a" and an empty one; empty text gives none.
std::vector<std::string_view> ConsoleLines(std::string_view console) {
    std::vector<std::string_view> lines;
    while (!console.empty()) {
        const std::size_t end = console.find("\r\n");
        Require(end != std::string_view::npos, "console text does not end with CR LF");
        lines.push_back(console.substr(0, end));
        console.remove_prefix(end + 2);
    }
    return lines;
}

std::string Statistic(const char* label, std::uint32_t count, std::uint32_t capacity) {
    return label + UnsignedText(count) + "/" + UnsignedText(capacity);
}

bool IsErrorLineFor(std::string_view line, ReadResult result, const MapData& map) {
    if (result == ReadResult::CapacityReached) {
        // The line must name an array whose counter really stands at its capacity: a brush message
        // does not pass when just the fields are full. What follows "at " is not compared.
        const std::pair<const char*, bool> kinds[] = {
            {"Entity stack exhausted at ", map.numEntities == map.maxEntities},
            {"Brush stack exhausted at ", map.numBrushes == map.maxBrushes},
            {"Field stack exhausted at ", map.numFields == map.maxFields},
            {"Plane stack exhausted at ", map.numPlanes == map.maxPlanes},
        };
        for (const auto& [text, full] : kinds)
            if (line.starts_with(text) && full) return true;
        return false;
    }
    // Reached for every result but CapacityReached; the caller has already ruled out Ok and
    // NotPresent.
    return line == "Open bracket out of scope, something went wrong!" ||
           (line.starts_with("LINE ") && line.ends_with("), something went wrong!") &&
            line.find(": Out of scope (") != std::string_view::npos);
}

}  // namespace

void RequireSoundStore(const MapData& map) {
    Require(HasStorage(map), "store has no arrays");
    Require(map.maxEntities == kMaxEntities && map.maxPlanes == kMaxPlanes &&
                map.maxBrushes == kMaxBrushes && map.maxFields == kMaxFields,
            "capacities changed");
    // Must come before the loops and RequireZeroPast, which use the counters as indices.
    Require(map.numEntities <= map.maxEntities && map.numPlanes <= map.maxPlanes &&
                map.numBrushes <= map.maxBrushes && map.numFields <= map.maxFields,
            "a counter is beyond its capacity");
    std::uint32_t fields = 0;
    std::uint32_t brushes = 0;
    for (std::uint32_t e = 0; e < map.numEntities; ++e) {
        const EntityRecord& entity = map.entities[e];
        // Entities with 2, 0 and 3 fields must start at 0, 2 and 2 and bring the total to 5. An
        // entity without fields or brushes still has to hold the running total as its start.
        Require(entity.firstField == fields && entity.firstBrush == brushes,
                "entity ranges are not contiguous");
        fields += entity.fieldCount;
        brushes += entity.brushCount;
    }
    Require(fields == map.numFields && brushes == map.numBrushes, "entity ranges do not cover the arrays");
    std::uint32_t planes = 0;
    for (std::uint32_t b = 0; b < map.numBrushes; ++b) {
        Require(map.brushes[b].firstPlane == planes, "brush ranges are not contiguous");
        planes += map.brushes[b].planeCount;
    }
    Require(planes == map.numPlanes, "brush ranges do not cover the planes");
    for (std::uint32_t p = 0; p < map.numPlanes; ++p) {
        const float rotation = map.planes[p].rotation;
        // NaN needs its own test because NaN >= 0 is false.
        Require(std::isnan(rotation) || rotation >= 0, "a rotation was stored below 0");
    }
    RequireZeroPast(map.entities.get(), map.numEntities, map.maxEntities, "entity");
    RequireZeroPast(map.fields.get(), map.numFields, map.maxFields, "field");
    RequireZeroPast(map.brushes.get(), map.numBrushes, map.maxBrushes, "brush");
    RequireZeroPast(map.planes.get(), map.numPlanes, map.maxPlanes, "plane");
}

void RequireReadConsole(std::string_view console, std::string_view fileName, ReadResult result,
                        const MapData& map) {
    const std::vector<std::string_view> lines = ConsoleLines(console);
    Require(!lines.empty() && lines[0] == "---- " + std::string(fileName) + " ----", "no header line");
    Require(result != ReadResult::NotPresent, "a file that is there read as not present");
    const std::size_t errorLines = result == ReadResult::Ok ? 0 : 1;
    // Five lines for Ok, six for any other result. This fixed count also makes the indexing of
    // lines below stay in range.
    Require(lines.size() == 1 + errorLines + 4, "wrong number of console lines for the result");
    if (errorLines == 1) Require(IsErrorLineFor(lines[1], result, map), "error line does not fit the result");
    const std::string statistics[] = {
        Statistic("numEntities ", map.numEntities, map.maxEntities),
        Statistic("  numFields ", map.numFields, map.maxFields),
        Statistic(" numBrushes ", map.numBrushes, map.maxBrushes),
        Statistic("  numPlanes ", map.numPlanes, map.maxPlanes),
    };
    // An error line moves the statistics down by one, so they begin at index 1 or 2.
    for (std::size_t i = 0; i < 4; ++i)
        Require(lines[1 + errorLines + i] == statistics[i], "statistics line differs from the counters");
}

bool HasLossyRecords(const MapData& map) {
    for (std::uint32_t f = 0; f < map.numFields; ++f) {
        const FieldRecord& field = map.fields[f];
        if (!IsWritten(field)) continue;
        // The key is taken untrimmed here, since the trailing blank is what matters. IsWritten has
        // shown that it is not empty, so back() has a character to return.
        if (ReadText(field.key).back() == ' ') return true;
    }
    return false;
}

void RequireReadBackEqual(const MapData& first, const MapData& second) {
    // Equal counts let the loops below index the second store by the first one's counters. Fields
    // are left out of this because some may not have been written.
    Require(second.numEntities == first.numEntities, "read back: entity count differs");
    Require(second.numBrushes == first.numBrushes, "read back: brush count differs");
    Require(second.numPlanes == first.numPlanes, "read back: plane count differs");
    // Position in the second store's fields, running on across entities. If an entity's first and
    // third fields are written and its second is not, the third is compared with the field at
    // position 1 and the entity must have a fieldCount of 2.
    std::uint32_t kept = 0;
    for (std::uint32_t e = 0; e < first.numEntities; ++e) {
        const EntityRecord& entity = first.entities[e];
        std::uint16_t keptHere = 0;
        for (std::uint32_t f = entity.firstField; f < entity.firstField + entity.fieldCount; ++f) {
            if (!IsWritten(first.fields[f])) continue;
            Require(kept < second.numFields && second.fields[kept] == first.fields[f], "read back: field differs");
            ++kept;
            ++keptHere;
        }
        Require(second.entities[e].fieldCount == keptHere, "read back: field count of an entity differs");
        Require(second.entities[e].brushCount == entity.brushCount, "read back: brush count of an entity differs");
    }
    // Catches surplus fields at the end of the second store, which the loop above never visits.
    Require(kept == second.numFields, "read back: field count differs");
    for (std::uint32_t b = 0; b < first.numBrushes; ++b)
        Require(second.brushes[b].planeCount == first.brushes[b].planeCount, "read back: plane count of a brush differs");
    for (std::uint32_t p = 0; p < first.numPlanes; ++p) {
        const PlaneRecord& a = first.planes[p];
        const PlaneRecord& b = second.planes[p];
        Require(std::memcmp(a.points, b.points, sizeof a.points) == 0, "read back: points differ");
        Require(a.texture == b.texture, "read back: texture differs");
        Require(a.xOffset == b.xOffset && a.yOffset == b.yOffset, "read back: offsets differ");
        // Just the first store's value goes through ReadBack, because the second store's value has
        // already been through text once.
        Require(SameFloat(b.rotation, ReadBack(a.rotation)), "read back: rotation is not its text's value");
        Require(SameFloat(b.xScale, ReadBack(a.xScale)), "read back: x scale is not its text's value");
        Require(SameFloat(b.yScale, ReadBack(a.yScale)), "read back: y scale is not its text's value");
        Require(a.contents == b.contents && a.surfaceFlags == b.surfaceFlags && a.value == b.value,
                "read back: trailing integers differ");
    }
}

bool SameRecords(const MapData& a, const MapData& b) {
    // The counters are compared first and && stops at a difference, so the byte comparisons run
    // over equal lengths. Bytes are stricter than values: 0 and -0 differ, while NaNs with the
    // same bits match. Slots past the counters are ignored.
    return a.numEntities == b.numEntities && a.numFields == b.numFields && a.numBrushes == b.numBrushes &&
           a.numPlanes == b.numPlanes &&
           std::memcmp(a.entities.get(), b.entities.get(), a.numEntities * sizeof(EntityRecord)) == 0 &&
           std::memcmp(a.fields.get(), b.fields.get(), a.numFields * sizeof(FieldRecord)) == 0 &&
           std::memcmp(a.brushes.get(), b.brushes.get(), a.numBrushes * sizeof(BrushRecord)) == 0 &&
           std::memcmp(a.planes.get(), b.planes.get(), a.numPlanes * sizeof(PlaneRecord)) == 0;
}

}  // namespace pelmory::fuzz
