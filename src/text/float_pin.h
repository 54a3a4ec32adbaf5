// Used only inside src/text: keeps floating-point work on the right side of a change of the
// rounding direction.
//
// GCC does not promise, even with -frounding-math, that arithmetic stays between the
// fesetround calls that surround it: a conversion or a multiplication has no visible link to
// the call, so it may be scheduled before the direction is set or after it is restored. A value
// that passes through a volatile object is loaded, or stored, at that point of the program, so
// whatever is computed from it (or feeds it) happens inside the scope.
#pragma once

namespace pelmory::text_detail {

template <typename Value>
Value Pin(Value value) {
    volatile Value pinned = value;
    return pinned;
}

}  // namespace pelmory::text_detail
