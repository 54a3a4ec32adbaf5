// The manual quotes what the tool prints in some of the case folders, and names the case beside
// the quote: every line of such a quote (but "..." for lines left out) must be a line of that
// case's expected standard output or standard error, so that the quotes follow the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docs/docs_text.h"

namespace pelmory::docs {
namespace {

constexpr std::string_view kCaseMark = "`tests/cases/";

// The fenced block nearest to line at, looking a few lines after it, then a few before it.
std::vector<std::string> NearestBlock(const std::vector<std::string>& lines, std::size_t at) {
    constexpr std::size_t kNear = 4;
    for (std::size_t open = at + 1; open < lines.size() && open <= at + kNear; ++open) {
        if (!lines[open].starts_with("```")) continue;
        std::vector<std::string> block;
        for (std::size_t line = open + 1; line < lines.size() && !lines[line].starts_with("```"); ++line)
            block.push_back(lines[line]);
        return block;
    }
    for (std::size_t close = at; close > 0 && close + kNear >= at; --close) {
        if (!lines[close - 1].starts_with("```")) continue;
        std::size_t open = close - 1;
        while (open > 0 && !lines[open - 1].starts_with("```")) --open;
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(open),
                                        lines.begin() + static_cast<std::ptrdiff_t>(close - 1));
    }
    return {};
}

TEST(QuotedCases, EveryQuotedLineIsWhatTheCasePrints) {
    const std::vector<std::string> lines = Lines(SourceFile("doc/manual.md"));
    std::size_t quotes = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::size_t mark = lines[at].find(kCaseMark);
        if (mark == std::string::npos) continue;
        const std::size_t end = lines[at].find('`', mark + 1);
        const std::string folder = lines[at].substr(mark + 1, end - mark - 1);
        // One case is tests/cases/GROUP/NAME; a mention of the folder of cases quotes nothing.
        if (std::count(folder.begin(), folder.end(), '/') != 3 || folder.ends_with('/')) continue;
        SCOPED_TRACE(folder);
        const std::vector<std::string> block = NearestBlock(lines, at);
        ASSERT_FALSE(block.empty()) << "no quote beside line " << at + 1;
        const std::vector<std::string> printed = Lines(SourceFile(folder + "/stdout") + SourceFile(folder + "/stderr"));
        for (const std::string& line : block) {
            if (line == "...") continue;
            EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line;
        }
        ++quotes;
    }
    EXPECT_GE(quotes, 1u);
}

}  // namespace
}  // namespace pelmory::docs
