// The names kept beside the counts of what reading cut.
#include <algorithm>

#include "map/read_notes.h"

namespace pelmory {

void KeepCutText(std::vector<CutText>& kept, std::string_view text) {
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const CutText& cut) { return cut.text == text; });
    if (same != kept.end()) {
        ++same->count;
    } else if (kept.size() < kCutTextsKept) {
        kept.push_back({std::string(text), 1});
    }
}

}  // namespace pelmory
