// Test output helper: control and high bytes as \xNN escapes, so a failing text can be read
// and copied.
#pragma once

#include <string>
#include <string_view>

namespace pelmory::testing {

inline std::string Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            escaped += c;
        } else {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

}  // namespace pelmory::testing
