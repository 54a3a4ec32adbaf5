// The README's table of options is the list of every option; the manual and the man page must
// name each spelling it gives, so that none of the three falls behind the others unnoticed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/docs_text.h"

namespace pelmory::docs {
namespace {

// The spellings in the first column of the README's table of options, each as far as its "="
// ("--jobs=N" as "--jobs="), where a value follows.
std::vector<std::string> ReadmeOptionSpellings() {
    std::vector<std::string> spellings;
    for (const std::string& line : Section(SourceFile("README.md"), "## Options")) {
        if (!line.starts_with("| `")) continue;
        const std::string cell = line.substr(1, line.find(" |", 1));
        for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            const std::size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            std::string spelling = cell.substr(open + 1, close - open - 1);
            if (const std::size_t equals = spelling.find('='); equals != std::string::npos) spelling.resize(equals + 1);
            spellings.push_back(spelling);
            open = close + 1;
        }
    }
    return spellings;
}

// The man page's text with the escapes and font changes that may stand inside an option taken
// out: "\-" is "-", "\fB" and the like go.
std::string ManPageText() {
    const std::string page = SourceFile("doc/pelmory.1");
    std::string text;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') {
            text += '-';
            ++i;
        } else if (page[i] == '\\' && i + 2 < page.size() && page[i + 1] == 'f') {
            i += 2;
        } else {
            text += page[i];
        }
    }
    return text;
}

TEST(OptionTable, ManualAndManPageNameEverySpelling) {
    const std::vector<std::string> spellings = ReadmeOptionSpellings();
    ASSERT_GE(spellings.size(), 20u) << "the README's table of options lists every option with both spellings";
    const std::string manual = SourceFile("doc/manual.md");
    const std::string page = ManPageText();
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(page.empty());
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_NE(manual.find(spelling), std::string::npos) << "doc/manual.md does not name it";
        EXPECT_NE(page.find(spelling), std::string::npos) << "doc/pelmory.1 does not name it";
    }
}

}  // namespace
}  // namespace pelmory::docs
