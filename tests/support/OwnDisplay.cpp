#include "support/TestDisplay.h"
#include "support/TestEnvironment.h"

#include <X11/Xlib.h>

// Linked into the test programs that put windows on the screen: the test main then starts their own
// X server before the first test.
namespace
{
    // The pointer goes back to where a new server has it, the middle of the screen, after each
    // test: left over a button by one test, it would hover it in the next test's window.
    void putThePointerBack()
    {
        if (testx::ownDisplayServer() <= 0)
            return;
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        XWindowAttributes screen{};
        if (XGetWindowAttributes (display, root, &screen) != 0)
            XWarpPointer (display, None, root, 0, 0, 0, 0, screen.width / 2, screen.height / 2);
        XSync (display, False);
        XCloseDisplay (display);
    }

    const bool requested = [] {
        testx::wantOwnDisplay();
        testenv::afterEachTest (putThePointerBack);
        return true;
    }();
} // namespace
