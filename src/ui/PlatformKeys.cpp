// The system keyboard state the Space lock reads (X11's key map and input focus) and the native
// window tree a hosted plug-in's editor makes, on the program's own connection to the display
// (opened once, on first use). Queued input goes to the toolkit's own reader of its connection,
// which needs the toolkit's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/PlatformWindowing.h"

#if JUCE_LINUX
 #include "ui/X11ErrorTrap.h"
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/keysym.h>
#endif

#include <utility>
#include <vector>

namespace
{
#if JUCE_LINUX
    ::Display* keyDisplay()
    {
        static ::Display* display = XOpenDisplay (nullptr);
        return display;
    }
#endif
} // namespace

bool PlatformWindowing::isSpaceKeyDown() const
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    if (d == nullptr)
        return false;
    char keys[32] = {};
    XQueryKeymap (d, keys);
    const auto code = XKeysymToKeycode (d, XK_space);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
#else
    return false;
#endif
}

void* PlatformWindowing::keyboardFocusWindow() const
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    if (d == nullptr)
        return nullptr;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);
    return focus > 1 ? (void*)(uintptr_t)focus : nullptr; // None and PointerRoot are no window
#else
    return nullptr;
#endif
}

bool PlatformWindowing::windowContains (void* ancestor, void* window) const
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    if (d == nullptr || ancestor == nullptr || window == nullptr)
        return false;
    auto w = (::Window)(uintptr_t)window;
    const auto target = (::Window)(uintptr_t)ancestor;
    const quillotone::x11::ScopedErrorTrap trap (d); // a window gone meanwhile ends the walk
    for (int depth = 0; depth < 64 && w != 0; ++depth)
    {
        if (w == target)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (w == root)
            return false;
        w = parent;
    }
    return false;
#else
    juce::ignoreUnused (ancestor, window);
    return false;
#endif
}

#if JUCE_LINUX
namespace
{
    void collectDescendants (::Display* d, ::Window w, ::Window root, std::vector<PlatformWindowing::ChildWindow>& out, int depth)
    {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (depth > 32 || XQueryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
            return;
        std::vector<::Window> list (children, children + count);
        if (children != nullptr)
            XFree (children);
        for (auto child : list)
        {
            int x = 0, y = 0;
            ::Window ignored = 0;
            if (XTranslateCoordinates (d, child, root, 0, 0, &x, &y, &ignored) == 0)
                continue;
            out.push_back ({(void*) (uintptr_t) child, {x, y}});
            collectDescendants (d, child, root, out, depth + 1);
        }
    }
} // namespace
#endif

std::vector<PlatformWindowing::ChildWindow> PlatformWindowing::descendantWindows (void* window) const
{
    std::vector<ChildWindow> out;
#if JUCE_LINUX
    auto* d = keyDisplay();
    if (d == nullptr || window == nullptr)
        return out;
    const quillotone::x11::ScopedErrorTrap trap (d); // a plug-in window may close meanwhile
    collectDescendants (d, (::Window) (uintptr_t) window, DefaultRootWindow (d), out, 0);
#else
    juce::ignoreUnused (window);
#endif
    return out;
}

void PlatformWindowing::raiseWindow (void* window) const
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    if (d == nullptr || window == nullptr)
        return;
    const quillotone::x11::ScopedErrorTrap trap (d);
    XRaiseWindow (d, (::Window) (uintptr_t) window);
    XFlush (d);
#else
    juce::ignoreUnused (window);
#endif
}

void PlatformWindowing::deliverQueuedInput (const juce::Component& window) const
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || window.getPeer() == nullptr || system->getDisplay() == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Counts what was read off the socket already, as well as what is there to read now.
        if (XEventsQueued (system->getDisplay(), QueuedAfterReading) == 0)
            return;
    }
    // The toolkit's own reader for the connection drains the whole queue. It runs as a message of
    // its own, not from the caller. A wake message sent to our own window would come back over the
    // socket, but the next reply the caller waits for (a paint's) reads it into the queue too, so
    // the loop never looked and a click waited there for the next pointer move.
    static bool posted = false;
    if (std::exchange (posted, true))
        return;
    juce::MessageManager::callAsync ([] {
        posted = false;
        auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = x != nullptr ? x->getDisplay() : nullptr;
        if (display != nullptr)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
    });
#else
    juce::ignoreUnused (window);
#endif
}

//==================================================================================================
// Stacking of the program's own top-level windows. Under a window manager the requests go to it as
// the desktop's messages (a pager's restack, the above state); on a bare display to the server.
namespace
{
#if JUCE_LINUX
    ::Window topWindowOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (::Window) (uintptr_t) peer->getNativeHandle() : 0;
    }

    bool hasWindowManager (::Display* d)
    {
        const auto check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty (d, DefaultRootWindow (d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                              &after, &data)
                          == Success;
        const bool found = read && data != nullptr && count == 1;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    void tellWindowManager (::Display* d, ::Window w, const char* message, long a, long b, long c, long e = 0)
    {
        XEvent ev {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom (d, message, False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = a;
        ev.xclient.data.l[1] = b;
        ev.xclient.data.l[2] = c;
        ev.xclient.data.l[3] = e;
        XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }

    constexpr long restackAbove = 0, restackBelow = 1, fromPager = 2, fromApplication = 1;
#endif
} // namespace

void PlatformWindowing::placeBehind (juce::Component& window, juce::Component& other)
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    const auto w = topWindowOf (window), o = topWindowOf (other);
    if (d == nullptr || w == 0 || o == 0 || w == o || !hasOwnWindow (window))
        return;
    const quillotone::x11::ScopedErrorTrap trap (d);
    if (hasWindowManager (d))
        tellWindowManager (d, w, "_NET_RESTACK_WINDOW", fromPager, (long) o, restackBelow);
    else
    {
        XWindowChanges changes {};
        changes.sibling = o;
        changes.stack_mode = Below;
        XConfigureWindow (d, w, CWSibling | CWStackMode, &changes);
    }
    XFlush (d);
#else
    juce::ignoreUnused (window, other);
#endif
}

void PlatformWindowing::bringToFrontTopmost (juce::Component& window)
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    const auto w = topWindowOf (window);
    if (d == nullptr || w == 0 || !hasOwnWindow (window))
        return;
    const quillotone::x11::ScopedErrorTrap trap (d);
    if (hasWindowManager (d))
        tellWindowManager (d, w, "_NET_RESTACK_WINDOW", fromPager, None, restackAbove);
    else
        XRaiseWindow (d, w);
    XFlush (d);
#else
    juce::ignoreUnused (window);
#endif
}

void PlatformWindowing::setKeptAbove (juce::Component& window, bool above)
{
#if JUCE_LINUX
    auto* d = keyDisplay();
    const auto w = topWindowOf (window);
    if (d == nullptr || w == 0 || !hasWindowManager (d))
        return; // without a window manager nothing keeps a window above
    const quillotone::x11::ScopedErrorTrap trap (d);
    tellWindowManager (d, w, "_NET_WM_STATE", above ? 1 : 0, (long) XInternAtom (d, "_NET_WM_STATE_ABOVE", False), 0, fromApplication);
    XFlush (d);
#else
    juce::ignoreUnused (window, above);
#endif
}
