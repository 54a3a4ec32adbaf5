// Bringing a plane's rotation to 0 or above, as the map reader stores it.
//
// The rule is "while the single-precision rotation is below 0, add 360 and round to single
// precision again". That loop is computed here, not run: the result is bit for bit what the
// loop gives, in time that does not grow with the rotation's size.
#pragma once

namespace pelmory {

// A rotation of 0 or more (and -0) comes back unchanged, NaN as it is, negative infinity as 0.
// Below -2^33, where adding 360 no longer changes a single-precision value, the result is the
// exact remainder modulo 360, from 0 up to 360. Every other negative rotation gives exactly
// what the repeated single-precision addition of 360 gives. Independent of the caller's
// rounding direction.
float RotationAtLeastZero(float rotation);

}  // namespace pelmory
