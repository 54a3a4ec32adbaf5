// Every spelling of every option is where a user looks for it: in the usage text of --help, in
// the README and in the manual page, read from the source tree.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "driver/arguments.h"
#include "driver/findings.h"

namespace pelmory {
namespace {

std::string SourceFile(const std::string& name) {
    std::ifstream file(std::string(PELMORY_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Whether text holds spelling as a word of its own, not as a part of a longer one ("-n" is not
// in "--no-texture-files", nor "--tidy" in "--tidyy").
bool Mentions(std::string_view text, std::string_view spelling) {
    for (std::size_t at = text.find(spelling); at != std::string_view::npos; at = text.find(spelling, at + 1)) {
        const std::size_t end = at + spelling.size();
        if ((at == 0 || !IsNameCharacter(text[at - 1])) && (end == text.size() || !IsNameCharacter(text[end])))
            return true;
    }
    return false;
}

// The manual page's text as it reads: "\-" is a dash, and font changes ("\fB") are no text.
std::string ManualText(std::string page) {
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

TEST(OptionDocs, TheUsageTextListsEverySpellingWithinTheLineWidth) {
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

TEST(OptionDocs, TheReadmeTheManualAndTheManualPageMentionEverySpelling) {
    const std::string readme = SourceFile("README.md");
    const std::string guide = SourceFile("doc/manual.md");
    const std::string manual = ManualText(SourceFile("doc/pelmory.1"));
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
TEST(OptionDocs, TheManualAndTheManualPageNameEveryRuleId) {
    const std::string guide = SourceFile("doc/manual.md");
    const std::string manual = ManualText(SourceFile("doc/pelmory.1"));
    for (const std::string_view id : AllRuleIds()) {
        std::string quoted = "`";
        quoted.append(id);
        quoted += '`';
        EXPECT_NE(guide.find(quoted), std::string::npos) << id << " is not in doc/manual.md";
        EXPECT_TRUE(Mentions(manual, id)) << id << " is not in doc/pelmory.1";
    }
}

TEST(OptionDocs, MentionsOnlyWholeSpellings) {
    EXPECT_TRUE(Mentions("`-n`", "-n"));
    EXPECT_TRUE(Mentions("--jobs=N", "--jobs"));
    EXPECT_FALSE(Mentions("--no-texture-files", "-n"));
    EXPECT_FALSE(Mentions("--tidyy", "--tidy"));
    EXPECT_FALSE(Mentions("/TIDYX", "/TIDY"));
    EXPECT_EQ(ManualText(".BR \\-h \\fB/JOBS=\\fP\\fIN\\fP"), ".BR -h /JOBS=N");
}

}  // namespace
}  // namespace pelmory
