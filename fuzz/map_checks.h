// Checks on map stores that more than one fuzz target needs: the shape every read must leave,
// the console lines of a read, the records that the written layout cannot carry back, and the
// comparison of a store with the store read back from its written text.
#pragma once

#include <string_view>

#include "map/map.h"

namespace pelmory::fuzz {

// Counters within their capacities, the ranges of every entity and brush contiguous and in
// order, the record just past each counter still zero, every rotation 0 or more (or NaN).
void RequireSoundStore(const MapData& map);

// The header line, at most one error line that matches the result, and the four statistics
// lines with the store's counters, each line ended by CR LF.
void RequireReadConsole(std::string_view console, std::string_view fileName, ReadResult result,
                        const MapData& map);

// True when the store holds a record that the written text does not bring back as it is,
// although it reads back with the same structure: a written key that ends in a blank (cut at
// its width, trimmed when read back). Maps whose text would not keep the structure (quotes in
// keys or values, a comma in a texture) or its words (a face without a texture, whose words
// would shift) are not written at all.
bool HasLossyRecords(const MapData& map);

// second must be what reading the written text of first gave: the same records, minus the
// fields the writer leaves out, with every single-precision value as its written text reads.
void RequireReadBackEqual(const MapData& first, const MapData& second);

// The same counters and the same records in use.
bool SameRecords(const MapData& a, const MapData& b);

}  // namespace pelmory::fuzz
