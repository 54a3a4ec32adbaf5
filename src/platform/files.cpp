// The parts of the file rules that are the same on every system.
#include "platform/files.h"

namespace pelmory {

bool HasHiddenName(const std::string& fileName) {
    std::size_t nameStart = fileName.size();
    while (nameStart > 0 && !IsFolderSeparator(fileName[nameStart - 1])) --nameStart;
    return fileName.compare(nameStart, 1, ".") == 0;
}

bool IsPresent(const std::string& fileName) { return AbsenceReason(fileName).empty(); }

}  // namespace pelmory
