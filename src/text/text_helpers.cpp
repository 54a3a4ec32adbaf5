// Small text helpers for records and the console.
#include <algorithm>
#include <limits>
#include <vector>

#include "text/console.h"
#include "text/text.h"

namespace pelmory {

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    std::size_t end = text.size();
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return text.substr(begin, end - begin);
}

void AsciiUpper(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void AsciiLower(std::string& text) {
    for (char& c : text) c = AsciiLower(c);
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t beyond = limit + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return beyond;
    // One row of the classic table at a time; a row whose smallest entry is past the limit
    // cannot lead back under it. Short texts, nearly all, keep the row on the stack.
    constexpr std::size_t kShort = 128;
    std::size_t shortRow[kShort];
    std::vector<std::size_t> longRow;
    std::size_t* row = shortRow;
    if (b.size() + 1 > kShort) {
        longRow.resize(b.size() + 1);
        row = longRow.data();
    }
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t smallest = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({replaced, above + 1, row[j - 1] + 1});
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > limit) return beyond;
    }
    return std::min(row[b.size()], beyond);
}

bool ReadCount(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        count = count > (kLargest - digit) / 10 ? kLargest : count * 10 + digit;
    }
    value = count;
    return true;
}

void PrintLine(std::ostream& console, std::string_view line) {
    // CR LF on every platform: the console lines are part of the tool's fixed output.
    console << line << "\r\n";
}

}  // namespace pelmory
