#include "support/TestDisplay.h"

// Linked into the test programs that put windows on the screen: the test main then starts their own
// X server before the first test.
namespace
{
    const bool requested = [] {
        testx::wantOwnDisplay();
        return true;
    }();
} // namespace
