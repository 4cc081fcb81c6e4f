#pragma once

#include "ui/PlatformWindowing.h"

#include <algorithm>
#include <map>
#include <vector>

// A desktop of the test's choosing, in place of the real one while it lives.
struct FakeWindowing : PlatformWindowing
{
    std::optional<DisplayAreas> display;
    // Further displays for the union of all of them (their total areas); empty: the one display.
    std::vector<juce::Rectangle<int>> displays;
    juce::Rectangle<int> screen {0, 0, 800, 600};
    bool onDesktop = true, standalone = false;
    mutable int desktopQueries = 0;

    // A window tree: the native window of each component named here (others have none), the
    // windows below each window with their screen corners, and the keyboard focus.
    std::map<const juce::Component*, void*> nativeWindows;
    std::map<void*, std::vector<ChildWindow>> descendants;
    std::map<void*, void*> parents; // window -> the window it lies in
    void* focusWindow = nullptr;
    // Components with a window of their own, and the z-order calls made.
    std::vector<const juce::Component*> ownWindows;
    struct ZCall
    {
        juce::String what;
        const juce::Component* window;
    };
    mutable std::vector<ZCall> zCalls;
    mutable std::vector<void*> raised;

    FakeWindowing() { PlatformWindowing::setForTesting (this); }
    ~FakeWindowing() override { PlatformWindowing::setForTesting (nullptr); }

    void setUserArea (int w, int h) { display = DisplayAreas {{0, 0, w, h + 40}, {0, 0, w, h}}; }

    std::optional<DisplayAreas> displayFor (juce::Rectangle<int>) const override { return display; }
    std::optional<DisplayAreas> mainDisplay() const override { return display; }
    std::optional<DisplayAreas> displayUnderMouse() const override { return display; }
    juce::Rectangle<int> allDisplaysArea() const override
    {
        if (!displays.empty())
            return unionOfDisplays (displays);
        return display ? display->total : juce::Rectangle<int>();
    }
    bool isOnDesktop (const juce::Component&) const override
    {
        ++desktopQueries;
        return onDesktop;
    }
    juce::Rectangle<int> screenBoundsOf (const juce::Component&) const override { return screen; }
    bool isStandalone() const override { return standalone; }

    void* nativeWindowOf (const juce::Component& c) const override
    {
        const auto it = nativeWindows.find (&c);
        return it != nativeWindows.end() ? it->second : nullptr;
    }
    std::vector<ChildWindow> descendantWindows (void* window) const override
    {
        const auto it = descendants.find (window);
        return it != descendants.end() ? it->second : std::vector<ChildWindow>();
    }
    void raiseWindow (void* window) const override { raised.push_back (window); }
    void* keyboardFocusWindow() const override { return focusWindow; }
    bool windowContains (void* ancestor, void* window) const override
    {
        for (int depth = 0; window != nullptr && depth < 64; ++depth)
        {
            if (window == ancestor)
                return true;
            const auto it = parents.find (window);
            window = it != parents.end() ? it->second : nullptr;
        }
        return false;
    }

    // The native-child calls made, in order ("attach <parent>", "detach", "show", "hide"), and the
    // parent each editor was last attached to; nothing goes to a real desktop.
    std::vector<juce::String> childCalls;
    std::map<const juce::Component*, void*> childParents;
    void attachNativeChild (juce::Component& editor, void* parentWindow) override
    {
        childCalls.push_back ("attach " + juce::String::toHexString ((juce::pointer_sized_int) parentWindow));
        childParents[&editor] = parentWindow;
    }
    void detachNativeChild (juce::Component& editor) override
    {
        childCalls.push_back ("detach");
        childParents.erase (&editor);
    }
    void showNativeChild (juce::Component& editor, bool shown) override
    {
        childCalls.push_back (shown ? "show" : "hide");
        editor.setVisible (shown);
    }
    void setNativeChildTopmost (juce::Component&, bool topmost) override { childCalls.push_back (topmost ? "topmost" : "normal"); }

    bool hasOwnWindow (const juce::Component& c) const override
    {
        return std::find (ownWindows.begin(), ownWindows.end(), &c) != ownWindows.end();
    }
    void placeBehind (juce::Component& window, juce::Component&) override { zCalls.push_back ({"behind", &window}); }
    void bringToFrontTopmost (juce::Component& window) override { zCalls.push_back ({"front", &window}); }
    void setKeptAbove (juce::Component& window, bool above) override { zCalls.push_back ({above ? "above" : "normal", &window}); }
    // Windows stay off the screen unless a test puts them there.
    bool desktopWindows = false;
    bool opensDesktopWindows() const override { return desktopWindows; }
};
