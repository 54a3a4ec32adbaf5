// UTF-8 and the UTF-16 of Windows' wide names, converted both ways without loss: a lone
// surrogate, which Windows allows in names, becomes the three bytes UTF-8 would give its code
// point (as in WTF-8) and comes back as the same unit. Bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace pelmory {

std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view text);

}  // namespace pelmory
