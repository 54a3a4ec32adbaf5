// Console lines: every line the tool prints, on either stream, ends with CR LF.
#pragma once

#include <ostream>
#include <string_view>

namespace pelmory {

// Writes one console line: the text and CR LF.
void PrintLine(std::ostream& console, std::string_view line);

}  // namespace pelmory
