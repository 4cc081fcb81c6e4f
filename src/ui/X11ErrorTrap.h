#pragma once

// Keeps an X error on a connection of our own from ending the program. A window can be destroyed
// between the call that named it and the next one that asks about it (the focus moving to a window
// that closes, a host window going away); Xlib's default handler then exits the process. While a
// trap lives, errors are counted instead; it waits for the replies before putting the old handler back.
// Message thread (the handler is the process's one).
#include <X11/Xlib.h>

#include <atomic>

namespace quillotone::x11
{
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (Display* d) : display (d), previous (XSetErrorHandler (&count)), seen (errors().load()) {}
    ~ScopedErrorTrap()
    {
        if (display != nullptr)
            XSync (display, False);
        XSetErrorHandler (previous);
    }
    ScopedErrorTrap (const ScopedErrorTrap&) = delete;
    ScopedErrorTrap& operator= (const ScopedErrorTrap&) = delete;

    // Whether an error arrived for the requests made so far under this trap (waits for their replies).
    bool failed()
    {
        if (display != nullptr)
            XSync (display, False);
        return errors().load() != seen;
    }

private:
    static std::atomic<unsigned>& errors()
    {
        static std::atomic<unsigned> n { 0 };
        return n;
    }
    static int count (Display*, XErrorEvent*)
    {
        ++errors();
        return 0;
    }

    Display* display;
    XErrorHandler previous;
    unsigned seen;
};
} // namespace quillotone::x11
