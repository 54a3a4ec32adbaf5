// Placeholder body so the project builds while the tidy pass is written.
#include "tidy/tidy.h"

namespace pelmory {
void TidyMap(MapData&) {}
}  // namespace pelmory
