// Keeps a fuzzed material file to the definition work that runs quickly under the sanitizers.
//
// Expanding definitions is the one part of loading whose cost does not grow with the size of the
// file alone: a line can take a thousand replacements, and under the sanitizers a file of a few
// hundred such lines takes seconds. A target that loads fuzzed material files cuts each one
// before the line where its definition work would pass a bound, so that it spends its time on
// groups, names and operations rather than on a few slow inputs; its checks then hold for the
// text that is loaded.
#pragma once

#include <string_view>

namespace pelmory::fuzz {

// The file up to the line where its definition work would pass the bounds.
std::string_view BoundedMaterialFile(std::string_view file);

}  // namespace pelmory::fuzz
