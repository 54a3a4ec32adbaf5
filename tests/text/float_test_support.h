// Helpers for the number tests: bit-exact comparison, running a check in every rounding
// direction with the direction always restored, a decimal-comma locale, and the C library's
// own reading and writing in the "C" locale as the reference.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pelmory::testing {

// Equal bit for bit, so 0 and -0 differ; any NaN matches any NaN.
inline ::testing::AssertionResult SameDouble(double actual, double expected) {
    const bool same = std::isnan(expected)
                          ? std::isnan(actual)
                          : std::bit_cast<std::uint64_t>(actual) ==
                                std::bit_cast<std::uint64_t>(expected);
    if (same) return ::testing::AssertionSuccess();
    char message[128];
    std::snprintf(message, sizeof message, "got %a, expected %a", actual, expected);
    return ::testing::AssertionFailure() << message;
}

inline ::testing::AssertionResult SameFloat(float actual, float expected) {
    const bool same = std::isnan(expected)
                          ? std::isnan(actual)
                          : std::bit_cast<std::uint32_t>(actual) ==
                                std::bit_cast<std::uint32_t>(expected);
    if (same) return ::testing::AssertionSuccess();
    char message[128];
    std::snprintf(message, sizeof message, "got %a, expected %a", static_cast<double>(actual),
                  static_cast<double>(expected));
    return ::testing::AssertionFailure() << message;
}

struct RoundingDirection {
    int mode;
    const char* name;
};

inline constexpr RoundingDirection kRoundingDirections[] = {
    {FE_TONEAREST, "rounding to nearest"},
    {FE_UPWARD, "rounding upward"},
    {FE_DOWNWARD, "rounding downward"},
    {FE_TOWARDZERO, "rounding toward zero"},
};

// Sets a rounding direction; restores rounding to nearest however the test leaves the scope.
class RoundingDirectionGuard {
public:
    explicit RoundingDirectionGuard(int mode) { std::fesetround(mode); }
    ~RoundingDirectionGuard() { std::fesetround(FE_TONEAREST); }
    RoundingDirectionGuard(const RoundingDirectionGuard&) = delete;
    RoundingDirectionGuard& operator=(const RoundingDirectionGuard&) = delete;
};

template <typename Check>
void InEveryRoundingDirection(Check check) {
    for (const RoundingDirection& direction : kRoundingDirections) {
        SCOPED_TRACE(direction.name);
        RoundingDirectionGuard guard(direction.mode);
        check();
    }
}

// Switches the process to the first installed locale whose decimal separator is a comma and
// restores the previous locale afterwards. active() is false when there is none.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) &&
                std::string(std::localeconv()->decimal_point) == ",") {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

#ifdef _WIN32
// Windows has no per-thread locale for printf; the tests never leave the process in another
// locale than "C", so the reference calls run in it anyway.
using locale_t = _locale_t;
inline locale_t CLocale() {
    static const locale_t c = _create_locale(LC_ALL, "C");
    return c;
}

class UseCLocale {
public:
    UseCLocale() {}
    ~UseCLocale() {}  // not trivial, so that a scope of it is no unused variable
    UseCLocale(const UseCLocale&) = delete;
    UseCLocale& operator=(const UseCLocale&) = delete;
};
#else
// The "C" locale for the reference calls (strtod_l; uselocale around snprintf).
inline locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

class UseCLocale {
public:
    UseCLocale() : previous_(uselocale(CLocale())) {}
    ~UseCLocale() { uselocale(previous_); }
    UseCLocale(const UseCLocale&) = delete;
    UseCLocale& operator=(const UseCLocale&) = delete;

private:
    locale_t previous_;
};
#endif

// What printf's "%.<precision>g" writes in the "C" locale, the reference for the number text
// rules: with the exponent widened to three digits and NaN without a sign, as the tool writes.
inline std::string PrintfText(double value, int precision) {
    if (std::isnan(value)) return "nan";
    char buffer[64];
    {
        UseCLocale c;
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    }
    const std::string_view text = buffer;
    const std::size_t e = text.find('e');
    if (e == std::string::npos || text.size() - (e + 2) >= 3) return std::string(text);
    std::string widened(text.substr(0, e + 2));
    widened += '0';
    widened += text.substr(e + 2);
    return widened;
}

}  // namespace pelmory::testing

// The reading tests compare with the C library's strtod in the "C" locale. The Windows C
// library does not read every form that strtod reads on POSIX systems (hexadecimal numbers, for
// one), so those comparisons run on POSIX systems; the same-bytes test compares the builds.
#ifdef _WIN32
#define PELMORY_NEEDS_STRTOD_REFERENCE() GTEST_SKIP() << "the Windows C library's strtod is no reference"
#else
#define PELMORY_NEEDS_STRTOD_REFERENCE() static_cast<void>(0)
#endif

#ifdef _WIN32
// The Windows C library's name for the reference reading in a given locale.
inline double strtod_l(const char* text, char** end, _locale_t locale) { return _strtod_l(text, end, locale); }
#endif
