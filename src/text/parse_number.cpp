// Text to number: the radix forms and the decimal form.
#include <locale.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/float_pin.h"
#include "text/short_number.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::Pin;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---- Radix forms ---------------------------------------------------------------------------

unsigned HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 16;
}

double Int64ToDouble(std::int64_t value) {
    // Every integer up to 2^53 in magnitude is a double, so this conversion is exact whatever
    // the rounding direction; only larger values round, and they must round to nearest.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (value >= -kExact && value <= kExact) return static_cast<double>(value);
    RoundToNearestScope nearest;
    return Pin(static_cast<double>(Pin(value)));
}

// Digits of the radix up to the first other character. The sum wraps at 2^64 (so only the
// last 16 hexadecimal digits count) and is then read as a signed 64-bit integer. used is set to
// the number of digits read.
double ReadRadixDigits(std::string_view digits, unsigned radix, bool& holdsNumber, std::size_t& used) {
    std::uint64_t value = 0;
    used = 0;
    for (const char c : digits) {
        const unsigned digit = HexDigitValue(c);
        if (digit >= radix) break;
        value = value * radix + digit;
        holdsNumber = true;
        ++used;
    }
    return Int64ToDouble(static_cast<std::int64_t>(value));
}

// The text after "&": a radix letter, or octal digits starting right there ("&17" is 15). used
// is set to the characters read after the "&", the radix letter included.
double ReadRadixForm(std::string_view afterAmpersand, bool& holdsNumber, std::size_t& used) {
    const std::string_view rest = afterAmpersand.substr(1);
    double value = 0.0;
    switch (afterAmpersand.front()) {
        case 'H':
        case 'h': value = ReadRadixDigits(rest, 16, holdsNumber, used); break;
        case 'O':
        case 'o': value = ReadRadixDigits(rest, 8, holdsNumber, used); break;
        case 'B':
        case 'b': value = ReadRadixDigits(rest, 2, holdsNumber, used); break;
        default: return ReadRadixDigits(afterAmpersand, 8, holdsNumber, used);
    }
    ++used;
    return value;
}

// ---- Short numbers -------------------------------------------------------------------------

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The one rounding step of the short forms (see short_number.h). Out of line: most words need
// neither it nor the rounding scope.
double text_detail::ScaledByPowerOfTen(double mantissa, int power) {
    RoundToNearestScope nearest;
    const double scale = kPowersOfTen[power < 0 ? -power : power];
    return power < 0 ? Pin(Pin(mantissa) / scale) : Pin(Pin(mantissa) * scale);
}

namespace {

// ---- The general reading ---------------------------------------------------------------------

// Every character that strtod in the POSIX locale can take anywhere in a number: white space,
// signs, digits, ".", letters (exponents, hexadecimal digits, INF, INFINITY, NAN and the
// characters of "NAN(...)"), "_" and the parentheses. strtod stops at any other character,
// and at a zero byte, exactly as it stops at the end of the text, so the prefix made of these
// characters is all it needs to see.
bool MayBelongToNumber(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    return letter || space || IsDigit(c) || c == '+' || c == '-' || c == '.' || c == '_' ||
           c == '(' || c == ')';
}

char DAsExponent(char c) {
    if (c == 'D') return 'E';
    if (c == 'd') return 'e';
    return c;
}

locale_t PosixLocale() {
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return posix;
}

// strtod on a copy of the number's part of the text, with D taken as E; the copy also supplies
// the terminating zero byte that a string_view lacks. strtod_l with the "C" locale keeps the
// decimal point "." whatever the process locale says, and glibc's strtod rounds in the current
// direction, hence the scope. Kept out of line, so that its large frame is not set up for the
// short decimals.
[[gnu::noinline]] double ReadGeneralDecimal(std::string_view text, bool& holdsNumber, std::size_t& used) {
    std::size_t length = 0;
    while (length < text.size() && MayBelongToNumber(text[length])) ++length;

    constexpr std::size_t kShort = 64;
    char shortCopy[kShort];
    std::string longCopy;
    char* copy = shortCopy;
    if (length >= kShort) {
        longCopy.resize(length + 1);
        copy = longCopy.data();
    }
    for (std::size_t i = 0; i < length; ++i) copy[i] = DAsExponent(text[i]);
    copy[length] = '\0';

    RoundToNearestScope nearest;
    const locale_t posix = PosixLocale();
    // newlocale does not fail for "C" in practice; should it ever, the process locale is the
    // only reader left.
    char* end = copy;
    const double value = posix ? strtod_l(copy, &end, posix) : std::strtod(copy, &end);
    holdsNumber = end != copy;
    used = static_cast<std::size_t>(end - copy);
    return value;
}

// Every form but the short ones: leading spaces, the radix forms and whatever strtod reads.
// Only the space is skipped before the radix test: a tab before "&" leaves a decimal text,
// which strtod then reads as no number. Kept out of line, so that the short forms do not pay
// for setting it up. used is set to the characters read, the leading spaces included.
[[gnu::noinline]] double ReadOtherForms(std::string_view text, bool& holdsNumber, std::size_t& used) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    text.remove_prefix(start);
    double value = 0.0;
    used = 0;
    if (text.size() >= 2 && text.front() == '&') {
        value = ReadRadixForm(text.substr(1), holdsNumber, used);
        ++used;
    } else if (!text.empty()) {
        value = ReadGeneralDecimal(text, holdsNumber, used);
    }
    if (holdsNumber) used += start;
    else used = 0;
    return value;
}

}  // namespace

double ParseNumber(std::string_view text, bool& holdsNumber) {
    std::size_t used = 0;
    return ParseNumber(text, holdsNumber, used);
}

double ParseNumber(std::string_view text, bool& holdsNumber, std::size_t& used) {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const char* const numberEnd = text_detail::ReadShortNumber(text.data(), end, value);
    holdsNumber = numberEnd != nullptr;
    if (holdsNumber) {
        used = static_cast<std::size_t>(numberEnd - text.data());
        return value;
    }
    return ReadOtherForms(text, holdsNumber, used);
}

double ParseNumber(std::string_view text) {
    bool holdsNumber = false;
    return ParseNumber(text, holdsNumber);
}

}  // namespace pelmory
