// The tidy pass: puts a few values of a map into one plain form before it is written.
//
// Every plane rotation is floored to whole degrees; "angle" becomes a whole angle of 0 or more
// (the field is cleared when that is 0; values rounding to -1 or -2 stay as written); the colour
// keys "_color", "color", "fogval", "fogval2" and "_sun_color" get three components with two
// decimals; "origin" gets three plainly written numbers. Keys are matched trimmed and
// case-sensitive. No record is added or removed; a cleared field stays in the store and the
// writer leaves it out. Running out of memory comes back as OutOfMemory, with some values tidied
// and others not: such a map must not be written.
#pragma once

#include "map/map_records.h"
#include "text/results.h"

namespace pelmory {

Completion TidyMap(MapData& map);

}  // namespace pelmory
