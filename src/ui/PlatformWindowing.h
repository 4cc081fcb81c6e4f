#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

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

    // The union of display areas, skipping any without a positive width and height.
    static juce::Rectangle<int> unionOfDisplays (const std::vector<juce::Rectangle<int>>& areas);

    // A hosted plug-in's native windows inside a component's window: the first descendant window
    // whose screen top-left lies within 4 px (each way) of the component's, raised above its
    // siblings, and whether the keyboard focus sits in it.
    struct ChildWindow
    {
        void* id = nullptr;
        juce::Point<int> screenTopLeft;
    };
    static constexpr int childCornerSlack = 4;
    static void* pickChildWindowAt (const std::vector<ChildWindow>& descendants, juce::Point<int> corner);
    void* findChildWindowAt (const juce::Component& c) const;
    void raiseChildWindowAt (const juce::Component& c) const;
    bool isFocusInChildWindowAt (const juce::Component& c) const;
    // The native window a component draws into (its peer's), null when it is not on the desktop.
    virtual void* nativeWindowOf (const juce::Component& c) const;
    // Every window below `window`, depth first in the system's stacking order (X11: the tree of
    // the program's own connection).
    virtual std::vector<ChildWindow> descendantWindows (void* window) const;
    virtual void raiseWindow (void* window) const;

    // A hosted editor as a native child window of the program's top-level window: attached to it
    // (a window of its own whose parent is that window), shown and hidden (mapped and unmapped on
    // X11), and put in or out of the topmost band. Wheel events need no forwarding on X11: the
    // server sends them to the child window under the pointer.
    virtual void attachNativeChild (juce::Component& editor, void* parentWindow);
    virtual void detachNativeChild (juce::Component& editor);
    virtual void showNativeChild (juce::Component& editor, bool shown);
    virtual void setNativeChildTopmost (juce::Component& editor, bool topmost);

    // Z-order of a floating window against the editor's window, without moving or activating it.
    // Only a component with a window of its own (a peer) is moved; a child of the editor is left.
    virtual bool hasOwnWindow (const juce::Component& c) const { return c.isOnDesktop(); }
    virtual void placeBehind (juce::Component& window, juce::Component& other);
    virtual void bringToFrontTopmost (juce::Component& window);
    // Keeps a window above all others or lets it stack normally, without making its native window
    // again (the framework would, and a plug-in's view inside it would be lost).
    virtual void setKeptAbove (juce::Component& window, bool above);
    // Whether new top-level windows go onto the screen (a fake keeps them off it).
    virtual bool opensDesktopWindows() const { return true; }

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
