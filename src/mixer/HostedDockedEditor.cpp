// The docked plug-in editor: how it is hosted (a child component or a native child window), where
// it sits in the panel, the fit that scales a resizable editor into the panel, and what the panel
// does when the plug-in resizes or deletes its own editor.
#include "mixer/HostedPluginEditor.h"

#include "hosting/LoadBreadcrumbs.h"
#include "settings/AppSettings.h"
#include "ui/PlatformWindowing.h"

#include <cmath>

namespace
{
    // Synths whose editors are known to misbehave inside another program's window (crashes or a
    // black screen) unless they get a native window of their own. Lower-case name fragments,
    // matched as substrings of the lower-cased plug-in name.
    constexpr const char* nativeHostingNameFragments[] = {"massive", "kontakt", "reaktor", "fm8",
                                                          "absynth", "omnisphere", "keyscape", "trilian"};

    // How long after a fit a size change counts as the plug-in's answer to it.
    constexpr juce::uint32 answerWindowMs = 800;
} // namespace

bool HostedPluginEditor::usesNativeWindowHosting (const juce::String& pluginName, int hostingMode)
{
    if (hostingMode == 1)
        return false;
    if (hostingMode == 2)
        return true;
    const auto name = pluginName.toLowerCase();
    for (const auto* fragment : nativeHostingNameFragments)
        if (name.contains (fragment))
            return true;
    return false;
}

bool HostedPluginEditor::usesNativeWindowHosting() const
{
    return usesNativeWindowHosting (pluginName, AppSettings::instance().pluginHostingMode);
}

void* HostedPluginEditor::getHostedEditorWindow() const
{
    // Floating, the keys typed into the synth go to its window.
    if (floating && floatWindow != nullptr)
        return PlatformWindowing::get().nativeWindowOf (*floatWindow);
    if (pluginEditor == nullptr || !nativeChild)
        return nullptr;
    return PlatformWindowing::get().nativeWindowOf (*pluginEditor);
}

void* HostedPluginEditor::topLevelWindow() const
{
    return PlatformWindowing::get().nativeWindowOf (*this);
}

bool HostedPluginEditor::mouseHeld() const
{
    if (isMouseButtonDown)
        return isMouseButtonDown();
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

juce::uint32 HostedPluginEditor::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

bool HostedPluginEditor::editorIsResizable() const
{
    if (pluginEditor == nullptr)
        return false;
    if (pluginEditor->isResizable())
        return true;
    // The framework's window for a hosted plug-in never says; it asks the plug-in on each resize.
    // Until a fit showed that the plug-in's view did not follow, it counts as resizable.
    return dynamic_cast<juce::AudioPluginInstance*> (&pluginEditor->processor) != nullptr && !fixedByProbe;
}

void HostedPluginEditor::setInsets (int bottom, int right)
{
    if (bottom == bottomInset && right == rightInset)
        return;
    bottomInset = bottom;
    rightInset = right;
    if (nativeChild)
        placeNativeChild();
    else
        placeDockedEditor();
}

juce::Rectangle<int> HostedPluginEditor::getAvailableArea() const
{
    return {0, topInset, juce::jmax (0, getWidth() - rightInset), juce::jmax (0, getHeight() - bottomInset - topInset)};
}

bool HostedPluginEditor::fitsArea (juce::Point<int> size) const
{
    const auto a = getAvailableArea();
    return size.x <= a.getWidth() - 20 && size.y <= a.getHeight() - 47;
}

bool HostedPluginEditor::isCropped() const
{
    return pluginEditor != nullptr && !fitsArea ({pluginEditor->getWidth(), pluginEditor->getHeight()});
}

void HostedPluginEditor::clampEditorOffset()
{
    const auto a = getAvailableArea();
    int ew = pluginEditor != nullptr ? pluginEditor->getWidth() : 0;
    int eh = pluginEditor != nullptr ? pluginEditor->getHeight() : 0;
    if (ew <= 0)
        ew = getWidth();
    if (eh <= 0)
        eh = getHeight();
    const int spareX = a.getWidth() - ew - 10;
    // A wider editor than the area can be panned sideways to show either edge.
    panOffset.x = ew + 10 < a.getWidth() ? juce::jlimit (0, spareX, panOffset.x) : juce::jlimit (spareX, 0, panOffset.x);
    panOffset.y = eh + 37 <= a.getHeight() ? juce::jlimit (0, a.getHeight() - eh - 37, panOffset.y) : 0;
}

juce::Rectangle<int> HostedPluginEditor::getDockedEditorBounds()
{
    const auto a = getAvailableArea();
    int ew = pluginEditor != nullptr ? pluginEditor->getWidth() : 0;
    int eh = pluginEditor != nullptr ? pluginEditor->getHeight() : 0;
    if (pluginEditor != nullptr && a.getWidth() >= 100 && a.getHeight() >= 100)
    {
        const juce::Point<int> available {a.getWidth(), a.getHeight()};
        const juce::Point<int> size {ew > 0 ? ew : a.getWidth(), eh > 0 ? eh : a.getHeight()};
        // While the user drags the window's edge the editor stays put; the fit follows on release.
        const bool hold = layoutInitialised && !draggingEditor && available != lastAvailable && size == lastEditorSize && mouseHeld();
        if (!hold)
        {
            if (!layoutInitialised || (!userMoved && (available != lastAvailable || size != lastEditorSize)))
            {
                layoutInitialised = true;
                lastAvailable = available;
                lastEditorSize = size;
                panOffset = {juce::jmax (0, (available.x - size.x - 10) / 2), juce::jmax (6, (available.y - size.y - 37) / 2)};
            }
            clampEditorOffset();
        }
    }
    if (ew <= 0)
    {
        ew = getWidth();
        eh = getHeight();
    }
    return {panOffset.x + 5, a.getY() + panOffset.y + 32, ew, eh};
}

void HostedPluginEditor::placeDockedEditor()
{
    if (pluginEditor == nullptr || nativeChild || floating)
        return;
    const auto target = getDockedEditorBounds().getPosition();
    if (pluginEditor->getPosition() != target)
    {
        pluginEditor->setTopLeftPosition (target);
        takePluginWindowAlong();
    }
    repaint();
}

void HostedPluginEditor::takePluginWindowAlong()
{
    // The framework's window for a hosted plug-in holds the plug-in's own X11 window in a child
    // that moves that window only when the child itself moves: a move of the editor alone would
    // leave the plug-in's view behind. A step of the child aside and back carries it along.
    if (pluginEditor == nullptr || dynamic_cast<juce::AudioPluginInstance*> (&pluginEditor->processor) == nullptr)
        return;
    for (auto* child : pluginEditor->getChildren())
    {
        const auto at = child->getPosition();
        child->setTopLeftPosition (at.translated (1, 0));
        child->setTopLeftPosition (at);
    }
}

void HostedPluginEditor::placeNativeChild()
{
    if (pluginEditor == nullptr || !nativeChild || floating)
        return;
    auto* top = getTopLevelComponent();
    const auto origin = top != nullptr && top != this ? top->getLocalPoint (this, juce::Point<int>()) : juce::Point<int>();
    const auto target = origin + getDockedEditorBounds().getPosition();
    if (pluginEditor->getPosition() != target)
        pluginEditor->setTopLeftPosition (target);
    repaint();
}

void HostedPluginEditor::syncNativeChildVisibility()
{
    if (pluginEditor == nullptr || !nativeChild)
        return;
    const bool wanted = isShowing() && !hiddenForModal;
    if (pluginEditor->isVisible() != wanted)
        PlatformWindowing::get().showNativeChild (*pluginEditor, wanted);
}

void HostedPluginEditor::attachAsNativeChild()
{
    if (pluginEditor == nullptr || nativeChild)
        return;
    auto* parent = topLevelWindow();
    if (parent == nullptr)
        return; // not on screen yet: parentHierarchyChanged or the timer tries again
    auto& windowing = PlatformWindowing::get();
    windowing.attachNativeChild (*pluginEditor, parent);
    nativeChild = true;
    nativeParent = parent;
    windowing.showNativeChild (*pluginEditor, isShowing() && !hiddenForModal);
    placeNativeChild();
}

void HostedPluginEditor::parentHierarchyChanged()
{
    if (pluginEditor != nullptr && !nativeChild && pluginEditor->getParentComponent() == nullptr && usesNativeWindowHosting())
        attachAsNativeChild();
}

void HostedPluginEditor::setEditorSizeForFit (juce::Point<int> size)
{
    const juce::ScopedValueSetter<bool> fitting (resizingForFit, true);
    pluginEditor->setBounds (pluginEditor->getX(), pluginEditor->getY(), size.x, size.y);
}

void HostedPluginEditor::dockFit()
{
    if (pluginEditor == nullptr || floating || !fitPending || mouseHeld())
        return;
    fitPending = false;
    if (nativeChild)
        return;
    const auto a = getAvailableArea();
    const int tw = a.getWidth() - 22, th = a.getHeight() - 49;
    if (hiddenForModal || tw < 200 || th < 150)
    {
        fitPending = true;
        return;
    }
    if (!editorIsResizable())
    {
        repaint();
        return;
    }
    const juce::Point<int> current {pluginEditor->getWidth(), pluginEditor->getHeight()};
    if (naturalSize.x <= 0 || naturalSize.y <= 0)
        naturalSize = current;
    const double scale = juce::jmin (1.0, (double) tw / naturalSize.x, (double) th / naturalSize.y);
    const juce::Point<int> wanted {(int) std::floor (naturalSize.x * scale), (int) std::floor (naturalSize.y * scale)};
    if (auto* limits = pluginEditor->getConstrainer();
        limits != nullptr && (limits->getMinimumWidth() > wanted.x || limits->getMinimumHeight() > wanted.y))
    {
        repaint();
        return;
    }
    if (wanted == current)
        return;
    sizeBeforeFit = current;
    restoreDone = false;
    lastFitTime = now();
    setEditorSizeForFit (wanted);
    // The framework's plug-in window takes any size; a plug-in view that cannot resize stays as it
    // was inside it. Such an editor is fixed: it goes back without a word.
    if (!pluginEditor->isResizable() && pluginEditor->getPeer() != nullptr && pluginEditor->getNumChildComponents() > 0)
    {
        const auto* view = pluginEditor->getChildComponent (0);
        if (view->getWidth() != pluginEditor->getWidth() || view->getHeight() != pluginEditor->getHeight())
        {
            fixedByProbe = true;
            setEditorSizeForFit (sizeBeforeFit);
            placeDockedEditor();
            return;
        }
    }
    if (!fitsArea ({pluginEditor->getWidth(), pluginEditor->getHeight()}))
    {
        setEditorSizeForFit (sizeBeforeFit);
        quillotone::appendHostBreadcrumb ("dock fit: " + pluginName + " refused " + juce::String (wanted.x) + "x" + juce::String (wanted.y));
    }
    placePluginEditor();
    repaint();
}

void HostedPluginEditor::nativeChildUpkeep()
{
    if (pluginEditor == nullptr)
        return;
    auto& windowing = PlatformWindowing::get();
    if (!nativeChild)
    {
        if (pluginEditor->getParentComponent() == nullptr && usesNativeWindowHosting())
        {
            attachAsNativeChild();
            return;
        }
        const bool focus = windowing.isFocusInChildWindowAt (*pluginEditor);
        if (focus && !focusInEditor)
        {
            pluginEditor->toFront (false);
            windowing.raiseChildWindowAt (*pluginEditor);
        }
        focusInEditor = focus;
        if (isVisible())
            placeDockedEditor();
        return;
    }
    // The program's window may be made again (a change of renderer, full screen): follow it.
    if (auto* parent = topLevelWindow(); parent != nullptr && parent != nativeParent)
    {
        windowing.attachNativeChild (*pluginEditor, parent);
        if (!hiddenForModal)
            windowing.showNativeChild (*pluginEditor, isShowing());
        nativeParent = parent;
    }
    if (isVisible())
    {
        placeNativeChild();
        if (!hiddenForModal && !floating)
            syncNativeChildVisibility();
    }
}

void HostedPluginEditor::tick()
{
    dockFit();
    nativeChildUpkeep();
}

void HostedPluginEditor::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (&c != pluginEditor.get() || !wasResized)
        return;
    if (floating)
        return floatHug();
    if (!resizingForFit)
    {
        const juce::Point<int> size {pluginEditor->getWidth(), pluginEditor->getHeight()};
        if (now() - lastFitTime >= answerWindowMs)
        {
            // The plug-in's own change (its zoom or size menu): the size to fit from from now on.
            naturalSize = size;
            if (editorIsResizable())
            {
                auto& settings = AppSettings::instance();
                const auto state = getPluginWindowState (settings, pluginName, true);
                if (auto* o = state.getDynamicObject();
                    o != nullptr && ((int) o->getProperty ("w") != size.x || (int) o->getProperty ("h") != size.y))
                {
                    o->setProperty ("w", size.x);
                    o->setProperty ("h", size.y);
                    settings.save();
                }
            }
        }
        else if (!fitsArea (size) && !restoreDone && sizeBeforeFit.x > 0 && sizeBeforeFit.y > 0)
        {
            // The plug-in answered the fit with a size that does not fit: once, the old size goes back.
            restoreDone = true;
            setEditorSizeForFit (sizeBeforeFit);
            quillotone::appendHostBreadcrumb ("dock fit: plugin answered " + juce::String (size.x) + "x" + juce::String (size.y)
                                              + " - restored " + juce::String (sizeBeforeFit.x) + "x" + juce::String (sizeBeforeFit.y));
        }
    }
    if (nativeChild)
        placeNativeChild();
    else
        placeDockedEditor();
    repaint();
}

void HostedPluginEditor::componentBeingDeleted (juce::Component& c)
{
    if (&c != pluginEditor.get())
        return;
    // The plug-in deleted its own editor: let go of the pointer, never delete it again.
    pluginEditor->removeComponentListener (this);
    pluginEditor->removeMouseListener (this);
    if (floatHost != nullptr)
        floatHost->forgetEditor();
    if (floatWindow != nullptr)
        floatWindow->setConstrainer (nullptr);
    if (floatConstrainer != nullptr)
        floatConstrainer->pluginConstrainer = nullptr;
    [[maybe_unused]] auto* gone = pluginEditor.release();
    nativeChild = false;
    nativeParent = nullptr;
    hiddenForModal = false;
    releaseHookedWindow();
    pluginName = {};
    updateBrowserVisibility();
    repaint();
}
