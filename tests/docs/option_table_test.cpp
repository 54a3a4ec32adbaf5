// Every spelling of every option is where a user looks for it: in the usage text of --help, in
// the README's table of options, in the manual and in the man page; and every rule id of the
// findings is in the manual and the man page.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "docs/docs_text.h"
#include "driver/arguments.h"
#include "driver/findings.h"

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

TEST(OptionTable, ManualAndManPageNameEverySpelling) {
    const std::vector<std::string> spellings = ReadmeOptionSpellings();
    ASSERT_GE(spellings.size(), 20u) << "the README's table of options lists every option with both spellings";
    const std::string manual = SourceFile("doc/manual.md");
    const std::string page = ManPageText(SourceFile("doc/pelmory.1"));
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(page.empty());
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_NE(manual.find(spelling), std::string::npos) << "doc/manual.md does not name it";
        EXPECT_NE(page.find(spelling), std::string::npos) << "doc/pelmory.1 does not name it";
    }
}

TEST(OptionTable, TheReadmeTheManualAndTheManualPageMentionEverySpelling) {
    const std::string readme = SourceFile("README.md");
    const std::string guide = SourceFile("doc/manual.md");
    const std::string manual = ManPageText(SourceFile("doc/pelmory.1"));
    for (const OptionSpec& option : OptionTable()) {
        for (const std::string_view spelling : option.spellings) {
            if (spelling.empty()) continue;
            EXPECT_TRUE(Mentions(readme, spelling)) << spelling << " is not in README.md";
            EXPECT_TRUE(Mentions(guide, spelling)) << spelling << " is not in doc/manual.md";
            EXPECT_TRUE(Mentions(manual, spelling)) << spelling << " is not in doc/pelmory.1";
        }
    }
}

// The rule ids are the schema CI configurations match on: each is explained in the manual and
// listed in the manual page.
TEST(OptionTable, TheManualAndTheManualPageNameEveryRuleId) {
    const std::string guide = SourceFile("doc/manual.md");
    const std::string manual = ManPageText(SourceFile("doc/pelmory.1"));
    for (const std::string_view id : AllRuleIds()) {
        std::string quoted = "`";
        quoted.append(id);
        quoted += '`';
        EXPECT_NE(guide.find(quoted), std::string::npos) << id << " is not in doc/manual.md";
        EXPECT_TRUE(Mentions(manual, id)) << id << " is not in doc/pelmory.1";
    }
}

TEST(OptionTable, MentionsOnlyWholeSpellings) {
    EXPECT_TRUE(Mentions("`-n`", "-n"));
    EXPECT_TRUE(Mentions("--jobs=N", "--jobs"));
    EXPECT_FALSE(Mentions("--no-texture-files", "-n"));
    EXPECT_FALSE(Mentions("--tidyy", "--tidy"));
    EXPECT_FALSE(Mentions("/TIDYX", "/TIDY"));
    EXPECT_EQ(ManPageText(".BR \\-h \\fB/JOBS=\\fP\\fIN\\fP"), ".BR -h /JOBS=N");
}

TEST(OptionTable, TheUsageTextListsEverySpellingWithinTheLineWidth) {
    std::ostringstream console;
    PrintUsage(console);
    const std::string usage = console.str();
    for (const OptionSpec& option : OptionTable())
        for (const std::string_view spelling : option.spellings)
            if (!spelling.empty()) {
                std::string shown(spelling);
                if (!option.valueName.empty()) shown.append("=").append(option.valueName);
                EXPECT_TRUE(Mentions(usage, shown)) << shown;
            }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 81u) << line;  // 80 and the CR
}

}  // namespace
}  // namespace pelmory::docs
