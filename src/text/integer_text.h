// Integers as decimal text: the one implementation, inline so that the map writer, which writes
// eleven of them on every face line, writes them in its own loop.
#pragma once

#include <cstdint>
#include <cstring>

namespace pelmory {

namespace text_detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int DecimalLength(std::uint32_t value) {
    if (value < 100) return value < 10 ? 1 : 2;
    if (value < 10000) return value < 1000 ? 3 : 4;
    if (value < 1000000) return value < 100000 ? 5 : 6;
    if (value < 100000000) return value < 10000000 ? 7 : 8;
    return value < 1000000000 ? 9 : 10;
}

// The digits without leading zeros, two at a time from the last pair to the first, in place:
// the length is known first. Up to four digits, the commonest, are written straight. This is a
// shortcut beside std::to_chars, which gives the same digits: the fixed layout writes eleven
// integers on every face line, and BM_IntegerText and BM_UnsignedText show both ways (argument
// 1 this one, 0 std::to_chars), BM_FormatMap_MaxSize and bench/run's whole-run row the writer
// that inlines it. IntegerText.DigitsAgreeWithPrintf holds it to printf.
[[gnu::always_inline]] inline char* WriteDigits(char* out, std::uint32_t value) {
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        std::memcpy(out, kDigitPairs + 2 * value, 2);
        return out + 2;
    }
    if (value < 10000) {
        const std::uint32_t high = value / 100;
        const std::uint32_t low = value % 100;
        if (high < 10) {
            *out = static_cast<char>('0' + high);
            std::memcpy(out + 1, kDigitPairs + 2 * low, 2);
            return out + 3;
        }
        std::memcpy(out, kDigitPairs + 2 * high, 2);
        std::memcpy(out + 2, kDigitPairs + 2 * low, 2);
        return out + 4;
    }
    char* const end = out + DecimalLength(value);
    char* at = end;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(at - 2, kDigitPairs + 2 * value, 2);
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
    return end;
}

}  // namespace text_detail

// Decimal digits without leading zeros or plus sign; negative values start with "-".
inline char* WriteIntegerText(char* out, std::int32_t value) {
    if (value < 0) *out++ = '-';
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return text_detail::WriteDigits(out, magnitude);
}

inline char* WriteUnsignedText(char* out, std::uint32_t value) { return text_detail::WriteDigits(out, value); }

}  // namespace pelmory
