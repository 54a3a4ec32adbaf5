#include "driver/arguments.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

namespace {

constexpr const char* kUsage[] = {
    "Usage: pelmory [NAME.map ...] [NAME.txt ...] [options]",
    "",
    "Sets the contents and surface flags of every face of each map from the material",
    "files (default.txt first, then the .txt files named), and writes each map again.",
    "",
    "  NAME.map             a map to process (.map in any letter case)",
    "  NAME.txt             a material file, read after default.txt",
    "  /TIDY, --tidy        floor face rotations, make \"angle\" a whole angle, write",
    "                       colours with two decimals and \"origin\" plainly",
    "  /REPLACE, --replace  write over each map instead of writing NAME.map.new",
    "  /REPORT, --report    also list problems in the material files, what each",
    "                       texture got, textures and rules that matched nothing,",
    "                       and what reading rounded or cut",
    "  /DRYRUN, --dry-run   do everything but write: no file is created or changed",
    "  --dryrun, -n         the same as --dry-run",
    "  --check              a dry run whose exit status is 1 when a map would change,",
    "                       could not be read or would not be written, or a warning",
    "                       was given; 0 otherwise (for CI and editors' compile steps)",
    "  /PRESERVE, --preserve",
    "                       keep each map's own text and rewrite only the numbers the",
    "                       run changes: for maps from modern editors, maps under",
    "                       version control and maps with fractional points",
    "  --jobs=N             process N maps at once (also PELMORY_JOBS=N); the default",
    "                       is the machine's cores, at most 8; the output is the same",
    "  --textures=FOLDER    also look for texture files in the game folder FOLDER",
    "                       (after the map's own: the folder above its maps folder)",
    "  --no-texture-files   leave faces without numbers at 0 0 0",
    "  -h, --help, /?       show this text",
    "  --version            show the version line",
    "",
    "Each map is written to NAME.map.new, or over NAME.map with /REPLACE, through a",
    "temporary file, so a failed write leaves the old file as it was. A map that fails",
    "to read is never written. Read-only and hidden files are skipped. Face points and",
    "texture offsets are whole numbers in the written map: try --dry-run /REPORT",
    "before /REPLACE on maps saved by other editors. A face written without its three",
    "trailing numbers takes them from its texture's file (textures/NAME.wal or a",
    "pakN.pak entry), as a map compiler would. Mistakes in material files, maps not",
    "read and what the fixed layout loses of a map are named on standard error, as",
    "FILE:LINE: warning: TEXT. The exit status is 0, but for --check.",
};

}  // namespace

void PrintUsage(std::ostream& console) {
    for (const char* line : kUsage) PrintLine(console, line);
}

}  // namespace pelmory
