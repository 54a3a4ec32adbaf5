// Reading a map file into an empty store, with the map's console lines; what reading changed or
// lost, for the run's warnings and report. Running out of memory comes back as OutOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_records.h"
#include "map/map_text.h"

namespace pelmory {

// The values 0 to -3 are the reader's fixed codes. A present file that cannot be opened or read
// counts as a missing one for the run, since nothing but Ok lets a map go on, but it has a result
// of its own, so that a caller can tell the two apart without looking at the file again.
enum class ReadResult : std::int32_t {
    Ok = 0,
    NotPresent = -1,  // silently skipped
    Unreadable = -5,  // present, but opening or reading it failed: "Cannot read NAME: REASON"
    CapacityReached = -2,
    StructureError = -3,
    OutOfMemory = -4,  // nothing more is printed; the run ends with "Out of memory"
};

// What reading changed or lost without a message, for the run's warnings and report: each kind
// counted, with the item number of its first occurrence.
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
    // Why a map that is present could not be opened or read; empty when it could.
    std::string unreadable;
    // A Ctrl-Z that ended the file with more than blanks and line ends after it: its file line
    // (0 when there is none) and the bytes not read, the Ctrl-Z itself and all after it.
    std::uint64_t ctrlZLine = 0;
    std::uint64_t unreadBytes = 0;
    // The file begins with the bytes EF BB BF (a UTF-8 byte-order mark), which are read as the
    // first characters of the first item.
    bool byteOrderMark = false;
    bool operator==(const ReadNotes&) const = default;
};

// Reads fileName into map, which must be empty, printing the header line, at most one error
// line and the statistics lines on console. With notes, also counts what reading changed or
// lost; the store is the same either way.
//
// With text, the whole file is also kept in text with where every face and field stands, and
// a face line with texture axes is read by its own layout (texture, the two axes kept as text,
// rotation, scales, contents, surface flags, value). Only the words a written map may change
// are read as numbers then: points, offsets and scales stay zero. Items, other records, console
// lines and results are the same as without it.
ReadResult ReadMap(const std::string& fileName, MapData& map, std::ostream& console,
                   ReadNotes* notes = nullptr, MapText* text = nullptr);

// The file line (counted from 1, by the reader's line ends) of the byte at offset in the map
// read from fileName, found in text when the map's own text was kept, else in the file read
// again; 0 when the file cannot be read.
std::uint64_t FileLineAt(const std::string& fileName, const MapText* text, std::size_t offset);

}  // namespace pelmory
