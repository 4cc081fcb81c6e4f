#pragma once

// Keeps an X error on a connection of our own from ending the program. A window can be destroyed
// between the call that named it and the next one that asks about it (the focus moving to a window
// that closes, a host window going away); Xlib's default handler then exits the process. While a
// trap lives, errors are counted instead; it waits for the replies before putting the old handler back.
#include <X11/Xlib.h>

namespace quillotone::x11
{
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (Display* d) : display (d), previous (XSetErrorHandler (&count)) {}
    ~ScopedErrorTrap()
    {
        if (display != nullptr)
            XSync (display, False);
        XSetErrorHandler (previous);
    }
    ScopedErrorTrap (const ScopedErrorTrap&) = delete;
    ScopedErrorTrap& operator= (const ScopedErrorTrap&) = delete;

private:
    static int count (Display*, XErrorEvent*) { return 0; }

    Display* display;
    XErrorHandler previous;
};
} // namespace quillotone::x11
