// The maps the fault tests run the tool on, with the text one pass writes for each and the
// console lines the tool prints for them.
#pragma once

#include <string>
#include <string_view>

namespace pelmory::faults {

struct MapFixture {
    std::string text;        // the map as the user has it
    std::string written;     // what one pass of the tool writes for it
    std::string statistics;  // the four statistics lines, CR LF included
};

// 300 brushes of plane lines written as tersely as the reader allows: no parentheses, no
// trailing zeros, LF line ends. The fixed layout spells all of that out, so the written text
// is about two and a half times the map, and a file system can be made to hold the map but
// not the map and its new text.
const MapFixture& BigMap();
// One entity with one field; its written text fits in any room that is left.
const MapFixture& SmallMap();

// text followed by CR LF.
std::string Line(std::string_view text);
// The banner and progress lines every run with a map prints first.
std::string RunStart();
// A map's header line and its statistics lines.
std::string MapLines(std::string_view name, const MapFixture& map);

}  // namespace pelmory::faults
