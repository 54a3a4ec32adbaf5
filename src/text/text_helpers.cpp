// Small text helpers for records and the console.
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

void PrintLine(std::ostream& console, std::string_view line) {
    // CR LF on every platform: the console lines are part of the tool's fixed output.
    console << line << "\r\n";
}

}  // namespace pelmory
