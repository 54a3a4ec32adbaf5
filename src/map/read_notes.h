// Keeping the texts that reading cut, inside this folder.
#pragma once

#include <string_view>
#include <vector>

#include "map/map_reader.h"

namespace pelmory {

// Counts text once more in kept, which holds at most kCutTextsKept different texts: a text
// beyond those is left out (the tally still counts it).
void KeepCutText(std::vector<CutText>& kept, std::string_view text);

}  // namespace pelmory
