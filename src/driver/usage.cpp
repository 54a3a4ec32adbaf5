// The usage text of "--help": a fixed opening and close around one entry for every option of
// the table, its spellings in a column and its help wrapped beside them.
#include <string>
#include <string_view>

#include "driver/arguments.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

constexpr const char* kOpening[] = {
    "Usage: pelmory [NAME.map ...] [NAME.txt ...] [options]",
    "",
    "Sets the contents and surface flags of every face of each map from the material",
    "files (default.txt first, then the .txt files named), and writes each map again.",
    "",
    "  NAME.map             a map to process (.map in any letter case)",
    "  NAME.txt             a material file, read after default.txt",
};

constexpr const char* kClose[] = {
    "",
    "Each map is written to NAME.map.new, or over NAME.map with /REPLACE, through a",
    "temporary file, so a failed write leaves the old file as it was. A map that",
    "fails to read is never written. Read-only and hidden files are skipped. Face",
    "points and texture offsets are whole numbers in the written map: try --dry-run",
    "/REPORT before /REPLACE on maps saved by other editors, or --preserve. A face",
    "written without its three trailing numbers takes them from its texture's file",
    "(textures/NAME.wal_json, textures/NAME.wal or a pakN.pak entry), as a map",
    "compiler would. Mistakes in material files, maps not read or not written and",
    "what the fixed layout loses of a map are named on standard error, as",
    "FILE:LINE: warning: TEXT. The exit status is 0, but for --check, and 2 when",
    "an argument that looks like an option is none, or an option's value is not one",
    "it takes: then nothing is read or written.",
};

// Where the help of an option begins, and the longest line.
constexpr std::size_t kHelpColumn = 23;
constexpr std::size_t kLineWidth = 80;

// "  /JOBS=N, --jobs=N": every spelling, with the value an option takes.
std::string Spellings(const OptionSpec& option) {
    std::string names = " ";
    for (const std::string_view spelling : option.spellings) {
        if (spelling.empty()) continue;
        names += names.size() > 1 ? ", " : " ";
        names += spelling;
        if (option.valueName.empty()) continue;
        names += '=';
        names += option.valueName;
    }
    return names;
}

// The spellings, and the help in words wrapped at the line width, beside them where they leave
// room and below them where they do not.
void PrintEntry(std::ostream& console, const OptionSpec& option) {
    std::string line = Spellings(option);
    if (line.size() + 2 > kHelpColumn) {
        PrintLine(console, line);
        line.clear();
    }
    line.resize(kHelpColumn, ' ');
    std::string_view help = option.help;
    bool lineHoldsWords = false;
    while (!help.empty()) {
        const std::size_t space = help.find(' ');
        const std::string_view word = help.substr(0, space);
        help = space == std::string_view::npos ? std::string_view() : help.substr(space + 1);
        if (lineHoldsWords && line.size() + 1 + word.size() > kLineWidth) {
            PrintLine(console, line);
            line.assign(kHelpColumn, ' ');
            lineHoldsWords = false;
        }
        if (lineHoldsWords) line += ' ';
        line += word;
        lineHoldsWords = true;
    }
    PrintLine(console, line);
}

}  // namespace

void PrintUsage(std::ostream& console) {
    for (const char* line : kOpening) PrintLine(console, line);
    for (const OptionSpec& option : OptionTable()) PrintEntry(console, option);
    for (const char* line : kClose) PrintLine(console, line);
}

}  // namespace pelmory
