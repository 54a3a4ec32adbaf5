// Placeholder bodies so the project builds while the number rules are written.
#include <cfenv>

#include "text/text.h"

namespace pelmory {
std::string_view Trim(std::string_view text) {
    // Leading zero bytes are not skipped, only spaces. The size test comes first so that empty
    // text is never indexed.
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    // Stopping at begin keeps the length from wrapping below zero: for three spaces begin and end
    // are both 3, giving an empty view.
    std::size_t end = text.size();
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    // The view points into the caller's bytes and must not outlive them.
    return text.substr(begin, end - begin);
}
void AsciiUpper(std::string& text) {
    // Explicit ranges, unlike std::toupper, ignore the locale and accept negative char values.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
void AsciiLower(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
void PrintLine(std::ostream& console, std::string_view line) { console << line << "\r\n"; }
std::int32_t SplitWords(std::string&) { return 0; }
std::string_view WordCursor::Next() { return {}; }
double ParseNumber(std::string_view) { return 0; }
std::int16_t RoundToInt16(double) { return 0; }
std::int32_t RoundToInt32(double) { return 0; }
std::int64_t RoundToInt64(double) { return 0; }
float ToSingle(double) { return 0; }
void AppendIntegerText(std::string& out, std::int32_t value) { out += std::to_string(value); }
// The unsigned overload keeps large values positive: 4294967295 is not written as -1.
void AppendUnsignedText(std::string& out, std::uint32_t value) { out += std::to_string(value); }
std::string IntegerText(std::int32_t value) { return std::to_string(value); }
std::string UnsignedText(std::uint32_t value) { return std::to_string(value); }
void AppendSingleText(std::string&, float) {}
void AppendDoubleText(std::string&, double) {}
std::string SingleText(float) { return {}; }
std::string DoubleText(double) { return {}; }
void AppendFormatFixed2(std::string&, double) {}
std::string FormatFixed2(double) { return {}; }
RoundToNearestScope::RoundToNearestScope() : saved_(std::fegetround()) {}
RoundToNearestScope::~RoundToNearestScope() {}
// The rounding direction belongs to the calling thread and is inherited by threads it starts
// later, so call this before starting any.
void SetUpFloatingPoint() { std::fesetround(FE_TONEAREST); }
}  // namespace pelmory
