// The presence test shared by every file the tool reads.
#include <sys/stat.h>

#include "map/map.h"

namespace pelmory {

std::string_view AbsenceReason(const std::string& fileName) {
    struct stat status {};
    if (stat(fileName.c_str(), &status) != 0) return "not found";
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    // Read-only is the owner's write bit, a property of the file: it holds for root too.
    if ((status.st_mode & S_IWUSR) == 0) return "read-only";
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (fileName.compare(nameStart, 1, ".") == 0) return "hidden";
    return {};
}

bool IsPresent(const std::string& fileName) { return AbsenceReason(fileName).empty(); }

}  // namespace pelmory
