// Fuzzes the patterns of material rules against a plain recursive reading of the rule
// (plain_match.h).
//
// The input is a material file, then (after the part separator) textures, one a line. Its first
// two lines, taken as a pattern and a text whatever they hold, are matched directly. The file is
// then loaded, and for every texture the pattern listings the set finds (through the lists keyed
// by heads and tails) must be exactly those a walk over every listing finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "material/material.h"
#include "plain_match.h"
#include "support.h"
#include "text/text.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {


std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void CheckPair(std::string_view pattern, std::string_view text) {
    Require(MatchesPattern(pattern, text) == PatternMatchesPlainly(pattern, text),
            "the matcher differs from the plain reading");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::string_view> parts = SplitParts(AsText(data, size));
    const std::vector<std::string_view> first = Lines(parts[0]);
    if (first.size() >= 2) CheckPair(first[0], first[1]);

    MaterialSet materials;
    LoadMaterialText(parts[0], materials);
    if (parts.size() < 2) return 0;
    std::vector<std::uint32_t> found;
    for (const std::string_view line : Lines(parts[1])) {
        const std::string_view texture = Trim(line);
        const std::size_t slash = texture.rfind('/');
        const std::string_view directory = slash == std::string_view::npos ? std::string_view() : texture.substr(0, slash + 1);
        const std::string_view base = slash == std::string_view::npos ? texture : texture.substr(slash + 1);
        found.clear();
        MatchingPatternListings(materials, texture, found);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t record = 0; record < materials.names.size(); ++record) {
            const std::string_view prefix = ReadText(materials.groups[materials.names[record].groupIndex].prefix);
            const std::string_view name = Trim(ReadText(materials.names[record].name));
            if (!HoldsPattern(prefix) && !HoldsPattern(name)) continue;
            CheckPair(prefix, directory);
            CheckPair(name, base);
            if (PatternMatchesPlainly(prefix, directory) && PatternMatchesPlainly(name, base)) expected.push_back(record);
        }
        Require(found == expected, "the pattern listings found differ from a walk over every listing");
    }
    return 0;
}
