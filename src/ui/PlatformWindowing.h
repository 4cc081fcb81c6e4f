#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What the window code asks of the desktop: displays, and the native child windows of a hosted
// plug-in's editor (which only Windows has; elsewhere those calls do nothing). Tests put in a
// fake with a display of their choosing.
class PlatformWindowing
{
public:
    struct DisplayAreas
    {
        juce::Rectangle<int> total, user; // the whole display; the part the task bar leaves
    };

    virtual ~PlatformWindowing() = default;

    // The display holding (or nearest to) a screen rectangle; none when there are no displays.
    virtual std::optional<DisplayAreas> displayFor (juce::Rectangle<int> screenArea) const;
    // The main display, the one under the mouse pointer (else the main one), all of them together.
    virtual std::optional<DisplayAreas> mainDisplay() const;
    virtual std::optional<DisplayAreas> displayUnderMouse() const;
    virtual juce::Rectangle<int> allDisplaysArea() const;
    virtual bool isOnDesktop (const juce::Component& c) const { return c.getPeer() != nullptr; }
    virtual juce::Rectangle<int> screenBoundsOf (const juce::Component& c) const { return c.getScreenBounds(); }
    virtual bool isStandalone() const;

    virtual void* findChildWindowAt (juce::Component&) { return nullptr; }
    virtual void raiseChildWindowAt (juce::Component&) {}
    virtual bool isFocusInChildWindowAt (juce::Component&) { return false; }

    // The keyboard as the system sees it, whichever window has the focus (PlatformKeys.cpp: X11's
    // keymap, input focus and window tree on Linux).
    virtual bool isSpaceKeyDown() const;
    // The native window holding the system's keyboard focus (null when none or unknown).
    virtual void* keyboardFocusWindow() const;
    // Whether `window` is `ancestor` or lies inside it.
    virtual bool windowContains (void* ancestor, void* window) const;
    // Makes the toolkit handle input already read from the display but not yet dispatched. X11's
    // library reads events off the connection while it waits for a reply (as painting does); the
    // message loop only looks again when the connection has more to read, so a typed key could
    // wait for the next pointer move. Called from the window's timer.
    virtual void deliverQueuedInput (const juce::Component& window) const;

    static PlatformWindowing& get();
    // Replaces the process's windowing for a test; nullptr puts the real one back.
    static void setForTesting (PlatformWindowing* replacement);
};
