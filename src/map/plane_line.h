// The meaning of the words of a plane line, by their position.
#pragma once

#include <cstdint>
#include <string_view>

#include "map/map.h"

namespace pelmory {

// Takes the words of line as SplitWords splits it (blanks, tabs and parentheses separate words,
// so the parentheses may be left out) and stores them into plane, which must be zero on entry:
// words 0 to 8 are the three points, 9 the texture (ASCII letters lower-cased), 10 and 11 the
// offsets, 12 the rotation (brought to 0 or above), 13 and 14 the scales, 15 to 17 contents,
// surface flags and value (the low 32 bits of the rounded number). Later words are ignored; a
// member without a word stays zero.
// With notes, words that were rounded, out of range, cut or held no number are counted under
// item, the plane line's item number.
void ReadPlaneLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes = nullptr,
                   std::int32_t item = 0);

}  // namespace pelmory
