/*
 * Checks how the library controls the floating-point environment: a scope that rounds to nearest
 * and then restores the caller's direction, and a set-up call that leaves nearest rounding, clear
 * flags and, on glibc, no traps. Guards undo each test's changes.
 */
#include <gtest/gtest.h>

#include <cfenv>

#include "text/float_test_support.h"
#include "text/text.h"

namespace pelmory {
namespace {

TEST(RoundToNearestScope, RoundsToNearestInsideAndRestoresTheCallerDirection) {
    for (const testing::RoundingDirection& direction : testing::kRoundingDirections) {
        SCOPED_TRACE(direction.name);
        testing::RoundingDirectionGuard guard(direction.mode);
        {
            RoundToNearestScope nearest;
            EXPECT_EQ(std::fegetround(), FE_TONEAREST);
            {
                // The inner scope must restore nearest, which it found on entry, and not the
                // outermost direction.
                RoundToNearestScope nested;
                EXPECT_EQ(std::fegetround(), FE_TONEAREST);
            }
            EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        }
        EXPECT_EQ(std::fegetround(), direction.mode);
    }
}

TEST(SetUpFloatingPoint, RoundsToNearestAndLeavesNoExceptionFlagged) {
    testing::RoundingDirectionGuard guard(FE_UPWARD);
    // Flags raised beforehand make the final check depend on the set-up clearing them.
    std::feraiseexcept(FE_INEXACT | FE_OVERFLOW);
    SetUpFloatingPoint();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

#ifdef __GLIBC__
// Trapping is a glibc extension to switch on; the set-up must switch every trap off again.
class TrapsGuard {
public:
    TrapsGuard() : saved_(fegetexcept()) {}
    ~TrapsGuard() {
        fedisableexcept(FE_ALL_EXCEPT);
        // feenableexcept only adds traps, so the destructor first disables them all to get back to
        // exactly the saved set.
        feenableexcept(saved_);
    }
    TrapsGuard(const TrapsGuard&) = delete;
    TrapsGuard& operator=(const TrapsGuard&) = delete;

private:
    int saved_;
};

TEST(SetUpFloatingPoint, MasksEveryFloatingPointException) {
    TrapsGuard traps;
    feenableexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    SetUpFloatingPoint();
    EXPECT_EQ(fegetexcept(), 0);
    // These inputs are out of range or NaN; a trap left on for an exception they raise would end
    // the process with a signal.
    EXPECT_EQ(RoundToInt16(1e10), -32768);
    EXPECT_EQ(RoundToInt32(std::numeric_limits<double>::quiet_NaN()), -2147483648LL);
    EXPECT_EQ(ToSingle(1e300), std::numeric_limits<float>::infinity());
}
#endif

}  // namespace
}  // namespace pelmory
