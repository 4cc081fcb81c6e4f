// The system keyboard state the Space lock reads: X11's key map and input focus, on the program's
// own connection to the display (opened once, on first use).
#include "editor/styles/PlatformWindowing.h"

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/keysym.h>
#endif

namespace
{
#if JUCE_LINUX
    ::Display* keyDisplay()
    {
        // Opened on the first call and kept. If opening fails, the null is kept as well and there
        // is no second attempt, so callers test for it.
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
    // XQueryKeymap fills 32 bytes with one bit for each of 256 keycodes.
    char keys[32] = {};
    XQueryKeymap (d, keys);
    const auto code = XKeysymToKeycode (d, XK_space);
    // Keycode 0 means the keymap has no Space key. Keycode 65 would be byte 8, bit 1.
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
    // Climbs from the window through its parents. The limit of 64 levels ends the walk whatever
    // the server reports.
    for (int depth = 0; depth < 64 && w != 0; ++depth)
    {
        // Tested before the root check below, so a window counts as containing itself and the root
        // can be the ancestor.
        if (w == target)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        // Xlib allocates the child list on every query, so it is freed at each step although only
        // the parent is used.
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
