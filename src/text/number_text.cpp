// Number to text: integers, and doubles as printf's "%.7g" and "%.16g" write them.
#include <charconv>
#include <cmath>

#include "text/text.h"

namespace pelmory {
namespace {

template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// printf writes at least two exponent digits; this tool's number text always has at least
// three ("1e+020", "1e-005").
void AppendWithLongExponent(std::string& out, const char* first, const char* last) {
    const std::string_view text(first, static_cast<std::size_t>(last - first));
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) {
        out += text;
        return;
    }
    const std::size_t digitsStart = e + 2;  // after "e" and the exponent's sign
    const std::size_t digits = text.size() - digitsStart;
    out += text.substr(0, digitsStart);
    if (digits < 3) out.append(3 - digits, '0');
    out += text.substr(digitsStart);
}

// std::to_chars with a precision writes exactly what printf's "%.<precision>g" writes in the
// "C" locale, and it neither reads the locale nor the rounding direction.
void AppendGeneral(std::string& out, double value, int precision, double wholeLimit) {
    if (std::isnan(value)) {
        out += "nan";  // printf would write "-nan" for a NaN with the sign bit set
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // A whole number below 10^precision has at most precision digits and a decimal exponent
    // below precision, so "%g" writes all its digits in fixed notation, without a point: the
    // same text as the integer's, with "-" also for negative zero.
    if (std::fabs(value) < wholeLimit && value == std::trunc(value)) {
        if (std::signbit(value)) out += '-';
        AppendInteger(out, static_cast<std::uint64_t>(std::fabs(value)));
        return;
    }
    char buffer[48];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    AppendWithLongExponent(out, buffer, result.ptr);
}

}  // namespace

void AppendIntegerText(std::string& out, std::int32_t value) { AppendInteger(out, value); }
void AppendUnsignedText(std::string& out, std::uint32_t value) { AppendInteger(out, value); }

std::string IntegerText(std::int32_t value) {
    std::string text;
    AppendIntegerText(text, value);
    return text;
}

std::string UnsignedText(std::uint32_t value) {
    std::string text;
    AppendUnsignedText(text, value);
    return text;
}

void AppendSingleText(std::string& out, float value) {
    AppendGeneral(out, static_cast<double>(value), 7, 1e7);
}

void AppendDoubleText(std::string& out, double value) { AppendGeneral(out, value, 16, 1e16); }

std::string SingleText(float value) {
    std::string text;
    AppendSingleText(text, value);
    return text;
}

std::string DoubleText(double value) {
    std::string text;
    AppendDoubleText(text, value);
    return text;
}

}  // namespace pelmory
