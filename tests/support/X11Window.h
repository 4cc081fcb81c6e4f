#pragma once

// The one rig for tests that look at real windows under Xvfb: find a window by title and owner,
// read its pixels with XGetImage, and drive it with XTest (pointer, wheel, keys). Used for the
// standalone program started as a child and for windows this process opens itself.

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <functional>

namespace testenv
{
class X11Session
{
public:
    X11Session();  // opens the default display ($DISPLAY)
    ~X11Session();
    X11Session (const X11Session&) = delete;
    X11Session& operator= (const X11Session&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // The first window below the root with this title whose _NET_WM_PID is pid (0 for none found),
    // waiting up to limitMs.
    unsigned long waitForWindow (const char* title, pid_t pid, int limitMs, const std::function<void()>& pump = {});
    // Screen rectangle of a window.
    juce::Rectangle<int> screenBounds (unsigned long window);
    // The window's pixels as they are on screen now (RGB, opaque).
    juce::Image capture (unsigned long window);

    // XTest input, in screen coordinates.
    void movePointer (juce::Point<int> screen);
    void wheel (int notches, bool ctrl = false, bool shift = false); // positive: up
    void click (int button = 1);
    // One button held down or let go (a drag is buttonDown, movePointer steps, buttonUp).
    void buttonDown (int button = 1);
    void buttonUp (int button = 1);
    // Holds (down) or lets go of the modifier keys named.
    void modifierKeys (bool down, bool ctrl, bool shift, bool alt);
    void flush();

private:
    void* display = nullptr; // Display*, kept opaque so includers need no X11 headers
};
} // namespace testenv
