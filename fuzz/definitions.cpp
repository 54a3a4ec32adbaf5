// Fuzzes definition expansion against the steps as they are written. The input's first byte
// chooses the shortcuts (bit 0 candidates, 1 searchOn, 2 changedOnly, 3 repeatedLine, 4 toBound)
// and with bit 5 a short form of the lines, in which a line that begins with "=" is a definition
// line and any other line a group line, so that small tables of short names are quick to reach;
// the rest is read as the lines of a material file: every "#DEFINE" and "#DEFAULT" line is
// expanded with the definitions above it, once by the table the loader uses and once by the plain
// steps, and the two texts, and whether a bound stopped them, must be the same. A definition
// line then adds its first word as a name and the other words as its value, as the loader adds
// them. The plain steps move the whole text at every replacement, so an input is cut after a few
// lines that a bound stops and once its lines have visited many definitions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "material/material.h"
#include "support.h"
#include "text/text.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace pelmory::fuzz {
namespace {

constexpr int kMostBoundedLines = 4;
constexpr std::size_t kMostVisits = 40000;

struct PlainEntry {
    std::string name;
    std::string value;
};

// Every pass visits every entry in table order; an entry replaces the first occurrence of its
// name and searches again from the first character, until its name occurs nowhere. Passes
// repeat until one changes nothing, or the replacements or the length reach a bound.
bool ExpandPlainly(std::string& text, const std::vector<PlainEntry>& entries) {
    int budget = kMaxReplacements;
    bool changed = !entries.empty();
    while (changed) {
        changed = false;
        for (const PlainEntry& entry : entries) {
            if (entry.name.empty()) continue;
            for (std::size_t at = text.find(entry.name); at != std::string::npos; at = text.find(entry.name)) {
                text.replace(at, entry.name.size(), entry.value);
                changed = true;
                if (--budget == 0 || (entry.value.size() > entry.name.size() && text.size() > kMaxExpandedLength)) {
                    text = std::string(Trim(text));
                    return true;
                }
            }
        }
    }
    text = std::string(Trim(text));
    return false;
}

DefineShortcuts ShortcutsOf(unsigned char bits) {
    return DefineShortcuts{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

void CheckFile(std::string_view file, const DefineShortcuts& shortcuts, bool shortForm) {
    const DefineTablePointer table = NewDefineTable(shortcuts);
    std::vector<PlainEntry> plain;
    int boundedLines = 0;
    std::size_t visits = 0;
    for (std::size_t start = 0; start < file.size() && boundedLines < kMostBoundedLines && visits < kMostVisits;) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        const std::string_view line = file.substr(start, end - start);
        start = end + 1;
        const bool definition = shortForm ? line.starts_with('=') : line.starts_with("#DEFINE");
        if (!shortForm && !definition && !line.starts_with("#DEFAULT")) continue;
        visits += plain.size();
        const std::size_t directive = shortForm ? (definition ? 1 : 0) : (definition ? 7 : 8);
        const std::string written(Trim(line.substr(directive)));
        std::string quick = written;
        std::string slow = written;
        const bool quickBound = ExpandDefines(quick, *table);
        const bool slowBound = ExpandPlainly(slow, plain);
        Require(quick == slow, "expansion gives another text than the plain steps");
        Require(quickBound == slowBound, "expansion and the plain steps differ on whether a bound stopped the line");
        if (slowBound) ++boundedLines;
        if (!definition) continue;
        std::string split = slow;
        const std::int32_t count = SplitWords(split);
        if (count == 0) continue;
        WordCursor words(split);
        DefineEntry entry;
        StoreText(entry.name, words.Next());
        std::string value;
        for (std::int32_t w = 1; w < count; ++w) {
            if (w > 1) value += ' ';
            value += words.Next();
        }
        StoreText(entry.value, value);
        AddDefine(*table, entry);
        plain.push_back({std::string(Trim(ReadText(entry.name))), std::string(Trim(ReadText(entry.value)))});
    }
}

}  // namespace
}  // namespace pelmory::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CheckFile(AsText(data + 1, size - 1), ShortcutsOf(data[0]), (data[0] & 32) != 0);
    return 0;
}
