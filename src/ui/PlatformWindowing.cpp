/*
 * Answers questions about displays through JUCE's Desktop and manages the native child window of a
 * hosted editor. A child is found by listing the windows below the component's own and comparing
 * screen corners; raising it and testing its focus both start from that search. Callers reach the
 * object through get(), which hands out the replacement while one is set.
 */
#include "ui/PlatformWindowing.h"

#include "settings/AppSettings.h"

namespace
{
    // Not owned: the replacement has to outlive its use here, and nullptr must be set before it is
    // destroyed.
    PlatformWindowing* replacementWindowing = nullptr;
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::displayFor (juce::Rectangle<int> area) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForRect (area);
    if (d == nullptr)
        d = displays.getPrimaryDisplay();
    if (d == nullptr)
        return std::nullopt;
    return DisplayAreas {d->totalArea, d->userArea};
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::mainDisplay() const
{
    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return DisplayAreas {d->totalArea, d->userArea};
    return std::nullopt;
}

std::optional<PlatformWindowing::DisplayAreas> PlatformWindowing::displayUnderMouse() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (d == nullptr)
        return mainDisplay();
    return DisplayAreas {d->totalArea, d->userArea};
}

juce::Rectangle<int> PlatformWindowing::unionOfDisplays (const std::vector<juce::Rectangle<int>>& areas)
{
    juce::Rectangle<int> all;
    // The first usable area replaces the empty start and later ones widen it: (0, 0, 1920, 1080)
    // and (1920, 0, 1280, 1024) give (0, 0, 3200, 1080). The result is a bounding box, so with
    // displays of unequal size it also covers points that lie on none.
    for (const auto& a : areas)
        if (a.getWidth() > 0 && a.getHeight() > 0)
            all = all.isEmpty() ? a : all.getUnion (a);
    return all;
}

juce::Rectangle<int> PlatformWindowing::allDisplaysArea() const
{
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        areas.push_back (d.totalArea);
    return unionOfDisplays (areas);
}

void* PlatformWindowing::pickChildWindowAt (const std::vector<ChildWindow>& descendants, juce::Point<int> corner)
{
    // The first match wins, so the order of the list matters. For a corner at (100, 100) a window
    // at (104, 96) is accepted and one at (105, 100) is not.
    for (const auto& w : descendants)
        if (std::abs (w.screenTopLeft.x - corner.x) <= childCornerSlack && std::abs (w.screenTopLeft.y - corner.y) <= childCornerSlack)
            return w.id;
    return nullptr;
}

void* PlatformWindowing::nativeWindowOf (const juce::Component& c) const
{
    auto* peer = c.getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

void* PlatformWindowing::findChildWindowAt (const juce::Component& c) const
{
    auto* window = nativeWindowOf (c);
    if (window == nullptr)
        return nullptr;
    // The window list and the bounds both come from virtual calls, so a replacement can supply
    // them while the matching rule stays the same.
    return pickChildWindowAt (descendantWindows (window), screenBoundsOf (c).getTopLeft());
}

void PlatformWindowing::raiseChildWindowAt (const juce::Component& c) const
{
    if (auto* child = findChildWindowAt (c))
        raiseWindow (child);
}

bool PlatformWindowing::isFocusInChildWindowAt (const juce::Component& c) const
{
    // The focus window lying inside the child also says the child's top level has the focus.
    auto* child = findChildWindowAt (c);
    // The focus is asked for only when a child was found; no child or no focus window gives false.
    auto* focus = child != nullptr ? keyboardFocusWindow() : nullptr;
    return focus != nullptr && windowContains (child, focus);
}

void PlatformWindowing::attachNativeChild (juce::Component& editor, void* parentWindow)
{
    // With a null parent JUCE would open the editor as a separate top-level window, so nothing is
    // done then.
    if (parentWindow != nullptr)
        editor.addToDesktop (0, parentWindow);
}

void PlatformWindowing::detachNativeChild (juce::Component& editor)
{
    // The test allows a call for an editor that was never attached or has already been detached.
    if (editor.isOnDesktop())
        editor.removeFromDesktop();
}

void PlatformWindowing::showNativeChild (juce::Component& editor, bool shown)
{
    // The toolkit maps or unmaps the window of a component on the desktop as its visibility goes.
    editor.setVisible (shown);
}

void PlatformWindowing::setNativeChildTopmost (juce::Component& editor, bool topmost)
{
    editor.setAlwaysOnTop (topmost);
}

bool PlatformWindowing::isStandalone() const
{
    return !AppSettings::instance().isPluginInstance;
}

PlatformWindowing& PlatformWindowing::get()
{
    static PlatformWindowing real;
    // Chosen anew on each call: a reference kept from before setForTesting still points at the
    // former object.
    return replacementWindowing != nullptr ? *replacementWindowing : real;
}

void PlatformWindowing::setForTesting (PlatformWindowing* replacement)
{
    replacementWindowing = replacement;
}
