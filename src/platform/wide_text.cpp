/*
 * Both directions work through one code point at a time: a loop decodes it from the input, and an
 * append helper encodes it in the other form. The decoding loops do the checking, so the helpers
 * trust their argument to be at most 0x10FFFF. No state outlives a call, and bad input never stops
 * a conversion.
 */
#include "platform/wide_text.h"

#include <cstdint>

namespace pelmory {

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::wstring& out, std::uint32_t code) {
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
        return;
    }
    // The 20 bits left after the subtraction are split ten and ten: 0x1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00.
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 | (code >> 10));
    out += static_cast<wchar_t>(0xDC00 | (code & 0x3FF));
}

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // wchar_t is 16 bits on Windows; wider units elsewhere are taken as code points.
        std::uint32_t code = static_cast<std::uint32_t>(wide[i]);
        // A high surrogate at the end, or without a low one after it, fails this test and goes on
        // alone as a three-byte code.
        if (IsHighSurrogate(code) && i + 1 < wide.size() && IsLowSurrogate(static_cast<std::uint32_t>(wide[i + 1]))) {
            // The increment consumes the low half too, so the loop does not see it again.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(wide[++i]) - 0xDC00);
        }
        if (code > 0x10FFFF) code = 0xFFFD;
        AppendUtf8(out, code);
    }
    return out;
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        // Length 0 marks a byte that cannot lead: a continuation byte, 0xC0 or 0xC1 (only overlong
        // forms), or 0xF5 and up.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                          : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Checked before the loop below, so a sequence cut off by the end is never read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms and code points past U+10FFFF are not UTF-8; surrogates are kept.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))) valid = false;
        if (!valid) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only one byte is skipped, so a character right after a broken sequence survives: E2
            // 82 41 gives U+FFFD twice, then "A".
            ++i;
            continue;
        }
        AppendUtf16(out, code);
        i += length;
    }
    return out;
}

}  // namespace pelmory
