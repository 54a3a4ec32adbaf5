// The floating-point environment: nearest rounding for the steps whose results reach the files.
#include <cfenv>

#include "text/text.h"

namespace pelmory {

RoundToNearestScope::RoundToNearestScope() : saved_(std::fegetround()) {
    // Changing the direction is far dearer than reading it, and nearly every caller already
    // rounds to nearest.
    if (saved_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
}

RoundToNearestScope::~RoundToNearestScope() {
    if (saved_ != FE_TONEAREST) std::fesetround(saved_);
}

void SetUpFloatingPoint() {
    // feholdexcept clears the exception flags and switches every exception to non-stop mode, so
    // an overflowing or invalid conversion yields its value instead of a trap.
    std::fenv_t previous;
    std::feholdexcept(&previous);
    std::fesetround(FE_TONEAREST);
}

}  // namespace pelmory
