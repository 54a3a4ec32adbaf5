// Short decimals, read exactly without the general reading: internal to the number text rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelmory::text_detail {

// The bytes of a short decimal at the start of text with its value in value, or 0 when text
// does not start with one; the general reading then takes the text.
std::size_t ReadShortDecimal(std::string_view text, double& value);

}  // namespace pelmory::text_detail
