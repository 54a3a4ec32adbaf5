// Numbers with exactly two decimals, rounded by this format's own rule.
#include <charconv>
#include <cmath>

#include "text/float_pin.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::Pin;

constexpr std::string_view kZero = "0.00";

// Zero, the non-finite values and everything whose decimal exponent (one more than the floor
// of the logarithm) is -2 or less, that is below about 0.01, are written as zero outright.
bool WritesAsZero(double x) {
    if (x == 0.0 || !std::isfinite(x)) return true;
    const double exponent = std::floor(std::log10(std::fabs(x))) + 1.0;
    return exponent <= -2.0;
}

// Rounds the fraction to hundredths: the remainder beyond the hundredths is looked at to 13
// digits, and only a remainder above 0.5000000000000 hundredths rounds away from zero, so an
// exact half, and the noise just above a half that binary fractions carry, is dropped
// (0.125 gives 0.12, 0.015 gives 0.01).
double RoundFractionToHundredths(double x) {
    const double whole = std::trunc(x);
    const double fraction = x - whole;
    if (fraction == 0.0) return x;
    const double scaled = fraction * 100.0;
    double hundredths = std::trunc(scaled);
    const double remainder = std::trunc((scaled - hundredths) * 1e13);
    if (remainder > 5e12) {
        hundredths += 1.0;
    } else if (remainder < -5e12) {
        hundredths -= 1.0;
    }
    return hundredths / 100.0 + whole;
}

// After the rounding above the fraction is a whole number of hundredths up to binary noise.
// std::to_chars in fixed notation writes the exact decimal digits of |x| rounded to two
// decimals, whatever the magnitude, so values from 2^63 up get all their integer digits and
// ".00". A text that shows zero gets no sign.
void AppendTwoDecimals(std::string& out, double x) {
    char buffer[400];  // the largest double has 309 integer digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::fixed, 2);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (x < 0.0 && digits != kZero) out += '-';
    out += digits;
}

}  // namespace

void AppendFormatFixed2(std::string& out, double value) {
    RoundToNearestScope nearest;
    const double x = Pin(value);
    if (WritesAsZero(x)) {
        out += kZero;
        return;
    }
    AppendTwoDecimals(out, Pin(RoundFractionToHundredths(x)));
}

std::string FormatFixed2(double value) {
    std::string text;
    AppendFormatFixed2(text, value);
    return text;
}

}  // namespace pelmory
