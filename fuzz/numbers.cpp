// Fuzzes the number rules against the C library, which they are defined by: ParseNumber against
// strtod in the "C" locale (after the radix forms and with D read as E), the integer and single
// conversions against the hardware's nearest-even rounding, SingleText and DoubleText against
// "%.7g" and "%.16g" with the exponent widened to three digits, and FormatFixed2 against its
// rounding steps. The fast forms are held to the plain ones: FirstWords to SplitWords and
// WordCursor, and every Write*Text to its Append*Text, in a buffer of exactly kMaxNumberText
// bytes so that the address sanitizer stops a write past it.
//
// The first input byte picks the caller's rounding direction (its low two bits), which no
// result may depend on, and how many words FirstWords is asked for (the other six); the rest is
// the text, and its first bytes are also taken as raw floats and integers.
//
// The C library calls here are the reference the rules are checked against; the tool itself
// converts numbers only through its own number rules.
#include <locale.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support.h"
#include "text/text.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

class RoundingScope {
public:
    explicit RoundingScope(int direction) : saved_(std::fegetround()) { std::fesetround(direction); }
    ~RoundingScope() { std::fesetround(saved_); }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

private:
    int saved_;
};

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

int DigitValue(char c, int radix) {
    int value = radix;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < radix ? value : -1;
}

double ExpectedRadix(std::string_view digits, int radix) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, radix);
        if (digit < 0) break;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    }
    return static_cast<double>(static_cast<std::int64_t>(value));
}

// The correctly rounded value of a hexadecimal constant ("0x", hex digits with an optional
// point, an optional binary exponent) whose value lies below the smallest normal double, where
// the C library of Debian 12 rounds some wrongly. Up to 124 bits of the digits are kept exactly,
// the rest only as a sticky bit; the value is then rounded to a multiple of 2^-1074, ties to
// even.
double ExactHexadecimalSubnormal(std::string_view text, double library) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    text.remove_prefix(2);  // "0x"
    unsigned __int128 mantissa = 0;
    long exponent = 0;
    bool sticky = false;
    bool point = false;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        if ((mantissa >> 120) == 0) {
            mantissa = mantissa << 4 | static_cast<unsigned>(digit);
            if (point) exponent -= 4;
        } else {
            sticky = sticky || digit != 0;
            if (!point) exponent += 4;
        }
    }
    if (at + 1 < text.size() && (text[at] == 'p' || text[at] == 'P')) {
        std::size_t digits = at + 1;
        bool negativeExponent = false;
        if (text[digits] == '-' || text[digits] == '+') negativeExponent = text[digits++] == '-';
        long power = 0;
        const std::size_t first = digits;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            if (power < 100000) power = power * 10 + (text[digits] - '0');
            ++digits;
        }
        if (digits > first) exponent += negativeExponent ? -power : power;
    }
    // A constant without digits ("0x", "0xp") is the 0 before its x.
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    // The value is mantissa * 2^exponent; in units of 2^-1074 it is mantissa shifted right by
    // -(exponent + 1074). A value that would need a shift left by 64 or more is no subnormal.
    const long shift = -(exponent + 1074);
    if (shift <= -64) return library;
    unsigned __int128 quotient = 0;
    bool above = false;
    bool tie = false;
    if (shift >= 128) {
        above = false;
        tie = false;
    } else if (shift > 0) {
        quotient = mantissa >> shift;
        const unsigned __int128 rest = mantissa & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        above = rest > half || (rest == half && sticky);
        tie = rest == half && !sticky;
    } else {
        quotient = mantissa << -shift;
    }
    if (above || (tie && (quotient & 1) != 0)) ++quotient;
    const double magnitude = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(quotient)), -1074);
    return negative ? -magnitude : magnitude;
}

double ExpectedNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.size() >= 2 && text[0] == '&') {
        switch (text[1]) {
            case 'H': case 'h': return ExpectedRadix(text.substr(2), 16);
            case 'O': case 'o': return ExpectedRadix(text.substr(2), 8);
            case 'B': case 'b': return ExpectedRadix(text.substr(2), 2);
            default: return ExpectedRadix(text.substr(1), 8);
        }
    }
    std::string decimal(text);
    for (char& c : decimal) {
        if (c == 'D') c = 'E';
        if (c == 'd') c = 'e';
    }
    const double value = strtod_l(decimal.c_str(), nullptr, CLocale());
    const std::string_view unsigned_ = decimal.size() > 0 && (decimal[0] == '-' || decimal[0] == '+')
                                           ? std::string_view(decimal).substr(1)
                                           : std::string_view(decimal);
    const bool hexadecimal = unsigned_.size() > 2 && unsigned_[0] == '0' &&
                             (unsigned_[1] == 'x' || unsigned_[1] == 'X');
    if (hexadecimal && std::fabs(value) < std::numeric_limits<double>::min()) {
        return ExactHexadecimalSubnormal(decimal, value);
    }
    return value;
}

template <typename Integer>
Integer ExpectedRounded(double value) {
    constexpr Integer lowest = std::numeric_limits<Integer>::min();
    if (!std::isfinite(value)) return lowest;
    const double rounded = std::nearbyint(value);
    // -2^(bits-1) is exact in a double; the largest value is not, so test against its successor.
    if (rounded < static_cast<double>(lowest) || rounded >= -static_cast<double>(lowest)) return lowest;
    return static_cast<Integer>(rounded);
}

std::string CFormat(const char* format, double value) {
    const locale_t saved = uselocale(CLocale());
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(saved);
    return buffer;
}

// printf's %g with the exponent widened to at least three digits, and one spelling for each
// non-finite value.
std::string ExpectedG(const char* format, double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string text = CFormat(format, value);
    const std::size_t e = text.find('e');
    if (e != std::string::npos && text.size() - (e + 2) < 3) text.insert(e + 2, 3 - (text.size() - (e + 2)), '0');
    return text;
}

// The FormatFixed2 steps: drop magnitudes below 0.01, round the fraction to hundredths with a
// half dropped, then write two decimals.
std::string ExpectedFixed2(double x) {
    if (x == 0 || !std::isfinite(x)) return "0.00";
    if (std::floor(std::log10(std::fabs(x))) + 1 <= -2) return "0.00";
    const double whole = std::trunc(x);
    const double fraction = x - whole;
    if (fraction != 0) {
        const double scaled = fraction * 100;
        double hundredths = std::trunc(scaled);
        const auto beyond = static_cast<std::int64_t>(std::trunc((scaled - hundredths) * 1e13));
        if (beyond > 5000000000000) hundredths += 1;
        if (beyond < -5000000000000) hundredths -= 1;
        x = hundredths / 100 + whole;
    }
    std::string text = CFormat("%.2f", std::fabs(x));
    if (x < 0 && text != "0.00") text.insert(0, "-");
    return text;
}

bool LooksFixed2(const std::string& text) {
    std::size_t at = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits || at + 3 != text.size() || text[at] != '.') return false;
    if (at - digits > 1 && text[digits] == '0') return false;
    return text[at + 1] >= '0' && text[at + 1] <= '9' && text[at + 2] >= '0' && text[at + 2] <= '9';
}

// The work text and word count that SplitWords is defined to give.
std::string ExpectedSplit(std::string_view text, std::int32_t& count) {
    std::string work(text.size() + 1, '\0');
    std::size_t out = 0;
    bool separator = true;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '(' || c == ')') {
            if (!separator) ++out;
            separator = true;
        } else {
            separator = false;
            work[out++] = c;
        }
    }
    count = 0;
    for (std::size_t i = 1; i < work.size(); ++i) {
        if (work[i] != '\0') continue;
        if (work[i - 1] == '\0') break;
        ++count;
    }
    return work;
}

void CheckSplitWords(std::string_view text) {
    std::int32_t expectedCount = 0;
    const std::string expected = ExpectedSplit(text, expectedCount);
    std::string split(text);
    const std::int32_t count = SplitWords(split);
    Require(split == expected, "SplitWords work text differs");
    Require(count == expectedCount, "SplitWords count differs");
    WordCursor cursor(split);
    std::size_t position = 0;
    for (std::int32_t i = 0; i < count + 2; ++i) {
        std::string_view word;
        if (position < split.size()) {
            const std::size_t end = split.find('\0', position);
            word = std::string_view(split).substr(position, end - position);
            position = end + 1;
        }
        Require(cursor.Next() == word, "WordCursor gives another word");
    }
}

// The words SplitWords and WordCursor give for a text: the reference FirstWords is held to.
struct SplitReference {
    std::vector<std::string> words;
};

SplitReference ReferenceWords(std::string_view text) {
    std::string split(text);
    const std::int32_t count = SplitWords(split);
    WordCursor cursor(split);
    SplitReference reference;
    for (std::int32_t i = 0; i < count && i < 32; ++i) {
        reference.words.emplace_back(cursor.Next());
    }
    return reference;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')'; }

// Whether a zero byte stands in one of the first most words, taking a zero byte as part of a
// word: only then may FirstWords give up with -1.
bool ZeroInFirstWords(std::string_view text, std::int32_t most) {
    std::size_t at = 0;
    for (std::int32_t word = 0; word < most; ++word) {
        while (at < text.size() && IsSeparator(text[at])) ++at;
        if (at == text.size()) return false;
        for (; at < text.size() && !IsSeparator(text[at]); ++at) {
            if (text[at] == '\0') return true;
        }
    }
    return false;
}

void CheckFirstWords(std::string_view text, const SplitReference& reference, std::int32_t most) {
    // Exactly as many slots as asked for, on the heap, so a store past them is caught.
    const auto words = std::make_unique<std::string_view[]>(static_cast<std::size_t>(most));
    const std::int32_t count = FirstWords(text, words.get(), most);
    if (count == -1) {
        Require(ZeroInFirstWords(text, most), "FirstWords gave -1 with no zero byte in its words");
        return;
    }
    const auto expectedCount = static_cast<std::int32_t>(reference.words.size());
    Require(count == (expectedCount < most ? expectedCount : most), "FirstWords count differs from SplitWords");
    const char* const first = text.data();
    for (std::int32_t i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const std::string_view word = words[slot];
        Require(word == reference.words[slot], "FirstWords gives another word than WordCursor");
        Require(word.data() >= first && word.data() + word.size() <= first + text.size(),
                "FirstWords gives a word outside the text");
    }
}

std::string ExpectedIntegerTexts(std::int32_t value) {
    const locale_t saved = uselocale(CLocale());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d|%u", value, static_cast<unsigned>(value));
    uselocale(saved);
    return buffer;
}

// A buffer of exactly the room the Write* forms may use, on the heap: the address sanitizer
// stops any byte written past it.
char* WriteBuffer() {
    static char* const buffer = new char[kMaxNumberText];
    return buffer;
}

template <typename Value>
std::string Written(char* (*write)(char*, Value), Value value) {
    char* const buffer = WriteBuffer();
    std::memset(buffer, '#', kMaxNumberText);
    const char* const end = write(buffer, value);
    Require(end >= buffer && end <= buffer + kMaxNumberText, "a Write*Text end lies outside its buffer");
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

template <typename Value>
std::string Appended(void (*append)(std::string&, Value), Value value) {
    std::string out = "x";
    append(out, value);
    return out.substr(1);
}

void CheckIntegerTexts(std::int32_t value, const std::string& expected) {
    const auto unsignedValue = static_cast<std::uint32_t>(value);
    Require(IntegerText(value) + "|" + UnsignedText(unsignedValue) == expected,
            "IntegerText or UnsignedText differs from %d or %u");
    const std::string integer = Appended(AppendIntegerText, value);
    const std::string unsignedText = Appended(AppendUnsignedText, unsignedValue);
    Require(integer + "|" + unsignedText == expected,
            "AppendIntegerText or AppendUnsignedText differs from %d or %u");
    Require(Written(WriteIntegerText, value) == integer, "WriteIntegerText differs from AppendIntegerText");
    Require(Written(WriteUnsignedText, unsignedValue) == unsignedText,
            "WriteUnsignedText differs from AppendUnsignedText");
}

struct Expected {
    double number;
    std::int16_t int16;
    std::int32_t int32;
    std::int64_t int64;
    float single;
    std::string singleText;
    std::string doubleText;
    std::string fixed2;
};

Expected ExpectedFor(double value) {
    const float single = static_cast<float>(value);
    return {value,
            ExpectedRounded<std::int16_t>(value),
            ExpectedRounded<std::int32_t>(value),
            ExpectedRounded<std::int64_t>(value),
            single,
            ExpectedG("%.7g", single),
            ExpectedG("%.16g", value),
            ExpectedFixed2(value)};
}

void CheckConversions(double value, const Expected& expected) {
    Require(RoundToInt16(value) == expected.int16, "RoundToInt16 differs");
    Require(RoundToInt32(value) == expected.int32, "RoundToInt32 differs");
    Require(RoundToInt64(value) == expected.int64, "RoundToInt64 differs");
    const float single = ToSingle(value);
    Require(SameFloat(single, expected.single), "ToSingle differs");
    Require(SingleText(single) == expected.singleText, "SingleText differs from %.7g");
    Require(DoubleText(value) == expected.doubleText, "DoubleText differs from %.16g");
    const std::string appended = Appended(AppendSingleText, single);
    Require(appended == expected.singleText, "AppendSingleText differs from SingleText");
    Require(Written(WriteSingleText, single) == appended, "WriteSingleText differs from AppendSingleText");
    const std::string appendedDouble = Appended(AppendDoubleText, value);
    Require(appendedDouble == expected.doubleText, "AppendDoubleText differs from DoubleText");
    Require(Written(WriteDoubleText, value) == appendedDouble, "WriteDoubleText differs from AppendDoubleText");
    const std::string fixed = FormatFixed2(value);
    Require(LooksFixed2(fixed), "FormatFixed2 is not -?[0-9]+.[0-9][0-9]");
    Require(fixed != "-0.00", "FormatFixed2 gave a signed zero");
    Require(fixed == expected.fixed2, "FormatFixed2 differs from its rounding steps");
}

const int kDirections[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int direction = kDirections[data[0] & 3];
    // 0 to 3 in the high bits asks for all 32 words, so the plain seeds walk whole lines.
    const std::int32_t most = 32 - (data[0] >> 2) % 32;
    const std::string_view text = AsText(data + 1, size - 1);

    std::vector<std::pair<double, Expected>> values;
    std::int32_t rawInteger = 0;
    SplitReference reference;
    std::vector<std::pair<std::int32_t, std::string>> integers;
    {
        RoundingScope nearest(FE_TONEAREST);
        const double parsed = ExpectedNumber(text);
        values.emplace_back(parsed, ExpectedFor(parsed));
        if (text.size() >= 8) {
            double raw = 0;
            std::memcpy(&raw, text.data(), sizeof raw);
            values.emplace_back(raw, ExpectedFor(raw));
        }
        if (text.size() >= 4) {
            float raw = 0;
            std::memcpy(&raw, text.data(), sizeof raw);
            values.emplace_back(raw, ExpectedFor(raw));
            std::memcpy(&rawInteger, text.data(), sizeof rawInteger);
        }
        reference = ReferenceWords(text);
        integers.emplace_back(rawInteger, ExpectedIntegerTexts(rawInteger));
        for (const auto& [value, expected] : values) {
            integers.emplace_back(expected.int32, ExpectedIntegerTexts(expected.int32));
            integers.emplace_back(expected.int16, ExpectedIntegerTexts(expected.int16));
        }
    }

    RoundingScope caller(direction);
    Require(SameDouble(ParseNumber(text), values[0].second.number), "ParseNumber differs from strtod");
    for (const auto& [value, expected] : values) CheckConversions(value, expected);
    for (const auto& [value, expected] : integers) CheckIntegerTexts(value, expected);
    CheckSplitWords(text);
    CheckFirstWords(text, reference, most);
    if (most != 32) CheckFirstWords(text, reference, 32);
    return 0;
}
