/*
 * Hands a Space key press and release to the window that encloses the roll's own. It climbs the
 * X11 window tree from the roll's native window and sends only if the climb ends at a different
 * window. Every failure on the way, from a missing peer to a failed tree query, returns false with
 * nothing sent.
 */
#include "pianoroll/keys/HostKeyForwarder.h"

#include "ui/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quillotone
{
namespace
{
    ::Window topLevelOf (Display* display, ::Window window)
    {
        ::Window current = window;
        // The climb is capped at 64 levels, after which the last window reached counts as the top.
        for (int depth = 0; depth < 64; ++depth)
        {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
                return 0;
            // Xlib allocates the child list on each query, and the caller must free it even though
            // only the parent matters here.
            if (children != nullptr)
                XFree (children);
            if (parent == 0 || parent == root)
                return current;
            current = parent;
        }
        return current;
    }

    void sendKey (Display* display, ::Window target, int type, unsigned int keycode)
    {
        XKeyEvent e {};
        e.type = type;
        e.display = display;
        e.window = target;
        e.root = DefaultRootWindow (display);
        e.subwindow = 0;
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = keycode;
        e.state = 0;
        // The X server marks events sent this way as synthetic, so the receiver can tell them from
        // real typing.
        XSendEvent (display, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, (XEvent*) &e);
    }
} // namespace

bool postSpaceToTopLevelWindow (juce::Component& roll)
{
    auto* peer = roll.getPeer();
    if (peer == nullptr)
        return false;
    const auto own = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    if (own == 0)
        return false;
    // A connection of our own: the key goes out at once and JUCE's display is left alone.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    bool send = false;
    {
        const x11::ScopedErrorTrap trap (display); // a window gone meanwhile ends the walk, not the program
        const ::Window top = topLevelOf (display, own);
        send = top != 0 && top != own;
        if (send)
        {
            const auto keycode = XKeysymToKeycode (display, XK_space);
            sendKey (display, top, KeyPress, keycode);
            sendKey (display, top, KeyRelease, keycode);
            XFlush (display);
        }
    }
    // Closed after the block ends, so that the trap is destroyed while its display is still open.
    XCloseDisplay (display);
    return send;
}

} // namespace quillotone
