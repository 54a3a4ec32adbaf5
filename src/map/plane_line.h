// The meaning of the words of a plane line, by their position.
#pragma once

#include <cstdint>
#include <string_view>

#include "map/map_reader.h"

namespace pelmory {

// Which numbers a plane line is read for: all of them, or only those a run may change (the
// rotation and the three trailing numbers), which is all that a map written back in its own text
// needs; the points, offsets and scales then stay zero.
enum class PlaneNumbers { All, Changeable };

// Takes the words of line as SplitWords splits it (blanks, tabs and parentheses separate words,
// so the parentheses may be left out), up to its first zero byte (the map reader gives none),
// and stores them into plane, which must be zero on entry: words 0 to 8 are the three points, 9
// the texture (ASCII letters lower-cased), 10 and 11 the offsets, 12 the rotation (brought to 0
// or above), 13 and 14 the scales, 15 to 17 contents, surface flags and value (the low 32 bits
// of the rounded number). Later words are ignored; a member without a word stays zero. Of the
// number words only those of numbers are read.
// With notes, words that were rounded, out of range, cut or held no number are counted under
// item, the plane line's item number.
//
// A line whose words number at least 22, with "[" as words 10 and 16 and "]" as words 15 and 21
// (counted from 0), carries two texture axes; the result says so. Such a line is read by the
// table above unless face is given. With face, it is read by its own layout instead: texture
// (word 9), the axes (words 10 to 21, not stored), rotation (22), scales (23, 24), contents,
// surface flags and value (25 to 27); and face is filled with where the words after the
// texture stand in line.
//
// The result also says whether the line has a contents word (word 15, or 25 on a line with
// texture axes): a face without one has none of its three trailing numbers, and a map compiler
// takes them from the texture's own file.
// It also says whether a line that is no texture-axis face has a word from word 10 on that begins
// with "[" or ends with "]": brackets written without blanks, whose words neither layout knows.
struct PlaneLineShape {
    bool textureAxes = false;
    bool trailingNumbers = false;
    bool strayBrackets = false;
};
PlaneLineShape ReadPlaneLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes = nullptr,
                             std::int32_t item = 0, FaceSource* face = nullptr,
                             PlaneNumbers numbers = PlaneNumbers::All);

}  // namespace pelmory
