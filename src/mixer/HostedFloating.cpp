// The hosted editor in a window of its own: detaching and docking back (each side gets a fresh
// editor from the owner once the old one has been deleted), where the window goes, the hug that follows the plug-in's own resizes with
// its storm guard, Pinned and Auto stacking, and the panel's "Synth Detached" card meanwhile.
#include "mixer/HostedPluginEditor.h"

#include "hosting/LoadBreadcrumbs.h"
#include "mixer/PluginWindowHooks.h"
#include "mixer/RetiredEditors.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace
{
    juce::String yesNo (bool yes, const char* no = "NO") { return yes ? juce::String ("yes") : juce::String (no); }
    juce::String sizeText (int w, int h) { return juce::String (w) + "x" + juce::String (h); }

    // Stores the choice twice: as the general setting for how synths open, and as "docked" in this
    // plug-in's own record. If no record object comes back, only the general setting is kept.
    void markRecordDocked (const juce::String& pluginName, bool docked)
    {
        auto& settings = AppSettings::instance();
        settings.synthOpensDetached = !docked;
        settings.save();
        if (auto* record = getPluginWindowState (settings, pluginName, true).getDynamicObject())
            record->setProperty ("docked", docked);
        settings.save();
    }

    // The hug's limits: more than this many follows within a second are a storm.
    constexpr int hugFollowsPerSecond = 20;
    // How long floatHug stops following after a storm; in that time it only lays out the host.
    constexpr juce::uint32 hugPauseMs = 2000;
    // Hug log lines allowed per detach. setFloating refills the budget, and once it is spent the
    // window still follows but the moves go unlogged.
    constexpr int hugBreadcrumbBudget = 12;
} // namespace

// Chooses a display, limits the size to its user area, then centres the window or reuses the last
// position. Of the remembered bounds only the position is used; the size is always the one passed
// in.
juce::Rectangle<int> HostedPluginEditor::placeFloatWindow (int width, int height) const
{
    const auto& windowing = PlatformWindowing::get();
    const auto userAreaFor = [&windowing] (juce::Rectangle<int> r) -> std::optional<juce::Rectangle<int>>
    {
        if (const auto d = windowing.displayFor (r))
            return d->user;
        return std::nullopt;
    };
    // Starts with the display the panel is on, or a fixed 1280 by 800 area if none is reported, so
    // the arithmetic below has a usable rectangle.
    auto area = userAreaFor (windowing.screenBoundsOf (*this)).value_or (juce::Rectangle<int> (0, 0, 1280, 800));
    const bool remembered = lastFloatBounds.getWidth() >= 1 && lastFloatBounds.getHeight() >= 1;
    // The display is looked up from the centre point of the old window. If that display is no
    // longer found, the panel's display stays in force and the old position is pulled onto it.
    if (remembered)
        if (const auto there = userAreaFor ({lastFloatBounds.getCentreX(), lastFloatBounds.getCentreY(), 1, 1}))
            area = *there;
    // Limiting the size must come before positioning, because both the centring and the pull use
    // the final width and height.
    width = juce::jmin (width, area.getWidth());
    height = juce::jmin (height, area.getHeight());
    int x = remembered ? lastFloatBounds.getX() : area.getX() + area.getWidth() / 2 - width / 2;
    int y = remembered ? lastFloatBounds.getY() : area.getY() + area.getHeight() / 2 - height / 2;
    // Moves a coordinate just far enough to fit: on a 0 to 1920 area with width 800, 1500 becomes
    // 1120 and -50 becomes 0. The start edge wins, so the top left corner stays reachable.
    const auto pull = [] (int v, int start, int end, int size)
    { return v < start ? start : juce::jmin (v, juce::jmax (start, end - size)); };
    x = pull (x, area.getX(), area.getRight(), width);
    y = pull (y, area.getY(), area.getBottom(), height);
    return {x, y, width, height};
}

// Switches between the two states. The window, flags and settings change at once, while the new
// editor is requested through afterEditorGone and may arrive later, so onFloatingChanged can run
// with no editor present. Asking for the current state does nothing.
void HostedPluginEditor::setFloating (bool shouldFloat)
{
    if (floating == shouldFloat)
        return;
    auto& windowing = PlatformWindowing::get();
    const int strip = scaledStripHeight(), side = scaledSidePanelWidth();
    // Copied before any teardown: detaching writes it back to pluginName after clearPluginEditor,
    // and docking hands it to the waiting callback.
    const auto name = pluginName;

    if (shouldFloat)
    {
        floating = true;
        markRecordDocked (name, false);
        // A detach starts with a full log budget, no pause and no counted follows, whatever the
        // previous window went through.
        hugBudget = hugBreadcrumbBudget;
        hugPausedUntil = 0;
        hugCount = 0;

        const bool withEditor = pluginEditor != nullptr;
        const bool resizable = withEditor && editorIsResizable();
        // Small editors are raised to 400 by 300, and without an editor the window starts from 800
        // by 600.
        const int contentW = withEditor ? juce::jmax (pluginEditor->getWidth(), 400) : 800;
        const int contentH = withEditor ? juce::jmax (pluginEditor->getHeight(), 300) : 600;
        // A fixed-size editor gets 2 extra pixels across and 32 down. At 500 by 250 with a strip
        // of 40 and a side of 300, the window becomes 502 by 372; a resizable one becomes 500 by
        // 340.
        const int windowW = juce::jmax (contentW + (resizable ? 0 : 2), side);
        const int windowH = contentH + strip + (resizable ? 0 : 32);

        // The docked editor goes; the window gets one of its own once the old one is deleted (the
        // plug-in makes no second editor while one lives).
        const juce::AudioProcessor* owner = withEditor ? &pluginEditor->processor : nullptr;
        // The processor pointer had to be read before this call, which gives up the editor it is
        // reached through.
        clearPluginEditor();
        pluginName = name;

        floatWindow = std::make_unique<DetachedSynthWindow> (name, [this] { postRedock(); }, windowing.opensDesktopWindows());
        floatWindow->setBounds (placeFloatWindow (windowW, windowH));
        floatWindow->setVisible (true);
        // The peer is asked for only after the window has been made visible, and may still be
        // null.
        auto* peer = floatWindow->getPeer();
        // On Windows, index 0 is JUCE's software renderer.
        if (AppSettings::instance().useSoftwareRenderer && peer != nullptr)
            peer->setCurrentRenderingEngine (0);
        quillotone::appendHostBreadcrumb ("detach: float window shown, peer=" + yesNo (peer != nullptr));
        afterEditorGone (owner, [] (HostedPluginEditor& panel) { panel.floatFreshEditor(); });
        updateBrowserVisibility();
        repaint();
        if (onFloatingChanged)
            onFloatingChanged (true);
        return;
    }

    floating = false;
    naturalSize = {};
    fitPending = true;
    floatRaisePending = false;
    markRecordDocked (name, true);
    if (floatWindow != nullptr)
    {
        // Read while the window still exists; placeFloatWindow uses this position at the next
        // detach.
        lastFloatBounds = floatWindow->getBounds();
        if (pluginEditor != nullptr)
            quillotone::appendHostBreadcrumb ("redock: window " + sizeText (floatWindow->getWidth(), floatWindow->getHeight())
                                              + ", float editor " + sizeText (pluginEditor->getWidth(), pluginEditor->getHeight()));
    }
    // Taken before dropFloatEditor gives the editor away. It stays null when there was no editor,
    // and the request below is made either way.
    const juce::AudioProcessor* owner = pluginEditor != nullptr ? &pluginEditor->processor : nullptr;
    // The teardown runs from the inside out: the editor leaves the host, the host leaves the
    // window, the hooks are released, then the window goes, and last the constrainer it pointed
    // to.
    dropFloatEditor();
    if (floatWindow != nullptr)
        floatWindow->clearContentComponent();
    // The window does not own its content, so the host is freed here, after the window has let go
    // of it.
    floatHost = nullptr;
    // Released while the window still exists, because hookedWindow holds that window's native
    // handle.
    releaseHookedWindow();
    floatWindow = nullptr;
    floatConstrainer = nullptr;
    afterEditorGone (owner, [name] (HostedPluginEditor& panel) { panel.dockFreshEditor (name); });
    updateBrowserVisibility();
    resized();
    repaint();
    if (onFloatingChanged)
        onFloatingChanged (false);
}

void HostedPluginEditor::postRedock()
{
    // Posted: the window's button or the host's pill is still inside its own handler.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HostedPluginEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->setFloating (false);
                                     });
}

// Runs make once RetiredEditors reports that the owner's old editor is gone. The request number
// and awaitingEditor let a newer request replace this one, and the SafePointer drops the call if
// the panel itself has been deleted.
void HostedPluginEditor::afterEditorGone (const juce::AudioProcessor* owner, std::function<void (HostedPluginEditor&)> make)
{
    // A later drop, a dock or a float cancels a fresh editor still waiting.
    const auto request = ++editorRequest;
    awaitingEditor = true;
    quillotone::RetiredEditors::whenGone (owner,
                                          [safe = juce::Component::SafePointer<HostedPluginEditor> (this), request, make]
                                          {
                                              // If a detach took number 7 and a re-dock then took
                                              // 8, the callback for 7 stops here. It must leave
                                              // awaitingEditor set, since the flag now belongs to
                                              // request 8.
                                              if (safe == nullptr || safe->editorRequest != request)
                                                  return;
                                              safe->awaitingEditor = false;
                                              make (*safe);
                                          });
}

// Second half of a detach: creates the editor for the window that setFloating has already shown,
// and embeds it either as a native child window or as a JUCE child of the host.
void HostedPluginEditor::floatFreshEditor()
{
    // Time may have passed since the request, so the state is checked again: the panel must still
    // float, its window must exist and no other editor may have been installed.
    if (!floating || floatWindow == nullptr || pluginEditor != nullptr)
        return;
    auto& windowing = PlatformWindowing::get();
    const int strip = scaledStripHeight(), side = scaledSidePanelWidth();
    auto* peer = floatWindow->getPeer();
    juce::Component::SafePointer<HostedPluginEditor> safe (this);
    // If there is no factory, or it returns null, the window simply stays up without an editor and
    // only the browser state and the panel are refreshed.
    if (createPluginEditor)
        if (auto* made = createPluginEditor())
        {
            pluginEditor.reset (made);
            // Registers the panel for the editor's component changes; dropFloatEditor removes it
            // again before the editor is retired.
            pluginEditor->addComponentListener (this);
            // Cleared until an attach has really taken place, because the teardown code uses this
            // flag to decide whether to detach natively.
            nativeChild = false;
            floatHost = std::make_unique<FloatContentHost>();
            floatHost->onRedock = [this] { postRedock(); };
            floatHost->onPin = [safe]
            {
                if (safe == nullptr)
                    return;
                safe->togglePinned();
            };
            floatHost->onSpace = [safe]
            {
                if (safe != nullptr && safe->onSpaceTargetChanged)
                    safe->onSpaceTargetChanged();
            };
            // Non-owned, so floatHost remains the panel's to delete, and the false keeps the
            // window from resizing itself to its content.
            floatWindow->setContentNonOwned (floatHost.get(), false);
            auto* windowHandle = windowing.nativeWindowOf (*floatWindow);
            if (usesNativeWindowHosting())
            {
                // The height limits include the strip: with a strip of 40 the window may be 240 to
                // 2200 tall. The width never goes below the side panel or 300.
                floatWindow->setResizeLimits (juce::jmax (300, side), strip + 200, 3840, strip + 2160);
                // Without a native handle there is nothing to attach to, so nativeChild stays
                // false and no hooks are installed.
                if (windowHandle != nullptr)
                {
                    windowing.attachNativeChild (*pluginEditor, windowHandle);
                    // The editor keeps its own size and is placed one pixel in and directly below
                    // the strip.
                    pluginEditor->setBounds (1, strip, pluginEditor->getWidth(), pluginEditor->getHeight());
                    windowing.showNativeChild (*pluginEditor, true);
                    nativeChild = true;
                    nativeParent = windowHandle;
                    // Remembered so that the hooks can be released for this same handle when the
                    // window goes.
                    hookedWindow = windowHandle;
                    installPluginWindowHooks (hookedWindow);
                }
            }
            else
            {
                quillotone::appendHostBreadcrumb ("detach: content host in window, peer=" + yesNo (peer != nullptr));
                const bool editorResizable = editorIsResizable();
                floatHost->setEditor (pluginEditor.get(), editorResizable);
                quillotone::appendHostBreadcrumb (
                    "detach: editor hosted " + sizeText (pluginEditor->getWidth(), pluginEditor->getHeight()) + ", editor peer="
                    + yesNo (pluginEditor->getPeer() != nullptr && pluginEditor->isOnDesktop(), "no (child)")
                    + ", showing=" + yesNo (pluginEditor->isShowing()) + ", resizable=" + yesNo (editorResizable, "no")
                    + ", constrainer=" + yesNo (pluginEditor->getConstrainer() != nullptr, "no")
                    + ", window=" + sizeText (floatWindow->getWidth(), floatWindow->getHeight()));
                // The true includes the editor's nested children. Their presses reach mouseDown
                // with another event component and are handled by its first branch.
                pluginEditor->addMouseListener (this, true);
                floatConstrainer = std::make_unique<FloatEditorConstrainer>();
                floatConstrainer->setSizeLimits (juce::jmax (300, side), strip + 200, 3840, strip + 2160);
                // A borrowed pointer: it has to be cleared before the editor goes, which
                // dropFloatEditor does. A fixed-size editor contributes no rule, so only the size
                // limits above apply.
                floatConstrainer->pluginConstrainer = editorResizable ? pluginEditor->getConstrainer() : nullptr;
                floatWindow->setConstrainer (floatConstrainer.get());
                if (windowHandle != nullptr)
                {
                    hookedWindow = windowHandle;
                    installPluginWindowHooks (hookedWindow);
                }
            }
        }
    updateBrowserVisibility();
    repaint();
}

void HostedPluginEditor::dockFreshEditor (const juce::String& name)
{
    // The request may be out of date by the time it runs. A panel that floats again, or already
    // has an editor, must not get a second one.
    if (floating || pluginEditor != nullptr || !createPluginEditor)
        return;
    if (auto* made = createPluginEditor())
    {
        setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (made), name);
        quillotone::appendHostBreadcrumb ("redock: docked editor " + sizeText (made->getWidth(), made->getHeight())
                                          + " (the plugin's own current size - a synth that zoomed itself stays zoomed)");
    }
    // Reached even when the factory returned null, so the panel still lays itself out and repaints
    // without an editor.
    updateBrowserVisibility();
    resized();
    repaint();
}

// Replaces the editor in three steps: drop the old one, wait until it is deleted, then create the
// new one. The order matters because the two must not live at the same time.
void HostedPluginEditor::recreatePluginEditor (const juce::String& name)
{
    const juce::AudioProcessor* owner = pluginEditor != nullptr ? &pluginEditor->processor : nullptr;
    clearPluginEditor();
    afterEditorGone (owner,
                     [name] (HostedPluginEditor& panel)
                     {
                         // Checked again at run time, since an editor may have been installed
                         // during the wait.
                         if (panel.pluginEditor != nullptr || !panel.createPluginEditor)
                             return;
                         if (auto* made = panel.createPluginEditor())
                             panel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (made), name);
                     });
}

void HostedPluginEditor::makeEditorOnceFree (const juce::String& name)
{
    // An outstanding request already leads to an editor. Making another would raise editorRequest
    // and cancel the first, so this returns instead.
    if (pluginEditor != nullptr || awaitingEditor || !createPluginEditor)
        return;
    // There is no editor here to take a processor from, hence the null owner.
    afterEditorGone (nullptr,
                     [name] (HostedPluginEditor& panel)
                     {
                         if (panel.pluginEditor == nullptr && panel.createPluginEditor)
                             panel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (panel.createPluginEditor()), name);
                     });
}

// Cuts the ties between the floating window and its editor, then retires the editor. The window,
// host and constrainer objects survive this call; the caller removes them.
void HostedPluginEditor::dropFloatEditor()
{
    // The constrainer lets go first, so that no resize rule of the plug-in is consulted while its
    // editor is leaving.
    if (floatWindow != nullptr)
        floatWindow->setConstrainer (nullptr);
    if (floatConstrainer != nullptr)
        floatConstrainer->pluginConstrainer = nullptr;
    // The steps up to here also run without an editor, which leaves the host and constrainer with
    // no stale pointer in either case.
    if (floatHost != nullptr)
        floatHost->forgetEditor();
    if (pluginEditor == nullptr)
        return;
    // The retired editor lives on for a while; without this, its later resizes would still call
    // back into the panel.
    pluginEditor->removeComponentListener (this);
    pluginEditor->removeMouseListener (this);
    // The native child has to leave the window before ownership moves away, because the detach
    // needs the live editor.
    if (nativeChild)
        PlatformWindowing::get().detachNativeChild (*pluginEditor);
    // Not deleted here: the plug-in's embedded window may have posted calls into it.
    quillotone::RetiredEditors::retire (std::move (pluginEditor));
    nativeChild = false;
    nativeParent = nullptr;
}

// Removes the window but keeps the editor with the panel. Unlike setFloating (false) it retires
// nothing, asks for no fresh editor, leaves the saved docked state alone and does not call
// onFloatingChanged.
void HostedPluginEditor::destroyFloatWindow()
{
    if (floating)
    {
        // Raising the number cancels a fresh editor still meant for this window. The cancelled
        // callback returns before it clears awaitingEditor, so the flag is cleared by hand.
        ++editorRequest;
        awaitingEditor = false;
    }
    if (floatWindow == nullptr)
    {
        floating = false;
        return;
    }
    if (pluginEditor != nullptr)
    {
        lastFloatBounds = floatWindow->getBounds();
        // The editor stays with the panel, out of the window that goes.
        if (nativeChild)
            PlatformWindowing::get().detachNativeChild (*pluginEditor);
        else if (auto* parent = pluginEditor->getParentComponent(); parent == floatHost.get() && parent != nullptr)
            parent->removeChildComponent (pluginEditor.get());
        // Both fields describe the attachment to the window that is going, so they are reset
        // whichever way the editor was embedded.
        nativeChild = false;
        nativeParent = nullptr;
    }
    floatWindow->setConstrainer (nullptr);
    floatWindow->clearContentComponent();
    // The hooks are released only if they belong to this window. The comparison needs its native
    // handle, so it must run before floatWindow is destroyed.
    if (hookedWindow != nullptr && hookedWindow == PlatformWindowing::get().nativeWindowOf (*floatWindow))
        releaseHookedWindow();
    floatHost = nullptr;
    floatWindow = nullptr;
    floatConstrainer = nullptr;
    floating = false;
    floatRaisePending = false;
    updateBrowserVisibility();
    repaint();
}

// Saves the new mode first, then applies it to a window if there is one. Without a window the
// choice is still stored. The host and the panel's card both show the mode, so both are repainted.
void HostedPluginEditor::togglePinned()
{
    auto& settings = AppSettings::instance();
    settings.detachedSynthOnTop = !settings.detachedSynthOnTop;
    settings.save();
    if (floatWindow != nullptr)
        PlatformWindowing::get().setKeptAbove (*floatWindow, settings.detachedSynthOnTop);
    if (floatHost != nullptr)
        floatHost->repaint();
    repaint();
}

// Puts an unpinned window behind the main one and returns true only if it did so.
// floatRaisePending then blocks a second lowering until raiseFloatWindow has run.
bool HostedPluginEditor::lowerFloatWindow (juce::Component& mainWindow)
{
    if (!floating || floatWindow == nullptr || floatRaisePending || AppSettings::instance().detachedSynthOnTop
        || juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    PlatformWindowing::get().placeBehind (*floatWindow, mainWindow);
    floatRaisePending = true;
    return true;
}

void HostedPluginEditor::raiseFloatWindow()
{
    if (floatWindow == nullptr || !floating || !floatRaisePending)
        return;
    auto& windowing = PlatformWindowing::get();
    // Returning here leaves floatRaisePending set, so a later call can still raise the window once
    // the modal component has closed or the handle exists.
    if (juce::Component::getCurrentlyModalComponent() != nullptr || windowing.nativeWindowOf (*floatWindow) == nullptr)
        return;
    windowing.bringToFrontTopmost (*floatWindow);
    floatRaisePending = false;
}

// Resizes the window by the difference between the editor and the area below the strip, so the
// window follows a plug-in that changes its own size. The paths that do not follow just lay out
// the host again.
void HostedPluginEditor::floatHug()
{
    // Without a host the editor is not in the floating layout, so the docked placement is used
    // instead.
    if (floatHost == nullptr)
    {
        placeDockedEditor();
        repaint();
        return;
    }
    const auto relayout = [this]
    {
        // A plug-in that answers its new bounds at once would bring the call back here.
        if (!floatRelayout)
        {
            const juce::ScopedValueSetter<bool> once (floatRelayout, true);
            floatHost->resized();
        }
        repaint();
    };
    // hugging is set while the setSize below runs. A call coming back during it ends here instead
    // of starting another follow.
    if (hugging || floatWindow == nullptr || pluginEditor == nullptr)
        return relayout();
    const int strip = scaledStripHeight(), side = scaledSidePanelWidth();
    const int areaW = floatHost->getWidth(), areaH = floatHost->getHeight() - strip;
    const int dw = pluginEditor->getWidth() - areaW, dh = pluginEditor->getHeight() - areaH;
    // Differences under 5 pixels in both directions are tolerated: with an area of 800 by 600, an
    // editor of 803 by 598 changes nothing, while 900 by 600 widens the window by 100.
    if (std::abs (dw) < 5 && std::abs (dh) < 5)
        return relayout();
    const auto t = now();
    // The count restarts with the first mismatch that comes more than a second after the counting
    // window began.
    if (t - hugWindowStart > 1000)
    {
        hugWindowStart = t;
        hugCount = 0;
    }
    if (t < hugPausedUntil)
        return relayout();
    const auto sizes = "editor " + sizeText (pluginEditor->getWidth(), pluginEditor->getHeight()) + ", area " + sizeText (areaW, areaH);
    // Follow number 21 within one counting window starts the pause and is itself not carried out.
    // This ends a loop in which window and plug-in keep correcting each other.
    if (++hugCount > hugFollowsPerSecond)
    {
        hugPausedUntil = t + hugPauseMs;
        quillotone::appendHostBreadcrumb ("float hug STORM: more than 20 window follows in a second (" + sizes
                                          + ") - paused 2s. The window's size rule and the plugin's disagree; see FloatEditorConstrainer.");
        return relayout();
    }
    // The difference is added to the window's present size, so whatever it has around the content
    // is preserved. The results are held to at least the side panel's width and a height of 120.
    const int newW = juce::jmax (floatWindow->getWidth() + dw, side), newH = juce::jmax (floatWindow->getHeight() + dh, 120);
    if (hugBudget > 0)
    {
        quillotone::appendHostBreadcrumb ("float hug: " + sizes + " -> window " + sizeText (newW, newH));
        // Written once, when the last unit is used, so that the silence afterwards can be told
        // apart from a window that stopped following.
        if (--hugBudget == 0)
            quillotone::appendHostBreadcrumb ("float: breadcrumb budget for this detach spent");
    }
    {
        const juce::ScopedValueSetter<bool> following (hugging, true);
        floatWindow->setSize (newW, newH);
    }
    // Runs after hugging has been reset, so the host is laid out for the size the window really
    // took.
    relayout();
}

//==================================================================================================
void HostedPluginEditor::paintFloatingCard (juce::Graphics& g)
{
    // Text colours follow the brightness of the theme background, with exactly 0.5 counted as
    // dark.
    const bool dark = juce::Colour (PianoColors::background()).getPerceivedBrightness() <= 0.5f;
    const auto primary = juce::Colour (dark ? 0xFFF1F5F9u : 0xFF111111u), secondary = juce::Colour (dark ? 0xFFB0BEC5u : 0xFF555555u);
    // The whole card hangs from this centre at 42% of the height, so changing cy moves the drawing
    // and the hit rectangles together.
    const float w = (float) getWidth(), cx = w / 2.0f, cy = 0.42f * (float) getHeight();
    g.setColour (juce::Colour (0x2638BDF8u));
    g.drawEllipse (cx - 30.0f, cy - 30.0f, 60.0f, 60.0f, 2.0f);
    g.setColour (juce::Colour (0x6638BDF8u));
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour (primary);
    g.setFont (juraSemiBoldFont (18.0f));
    g.drawText ("Synth Detached", juce::Rectangle<float> (0.0f, cy + 45.0f, w, 30.0f), juce::Justification::centred, false);
    g.setColour (secondary);
    g.setFont (juraMediumFont (13.0f));
    g.drawText (pluginName.isNotEmpty() ? pluginName + " is in a separate window" : juce::String ("Synth is in a separate window"),
                juce::Rectangle<float> (0.0f, cy + 70.0f, w, 24.0f), juce::Justification::centred, true);

    // Stored while painting for the mouse handlers. At width 400, cx is 200: Re-dock spans 84 to
    // 194 and Show Synth 206 to 316, an even 12 pixel gap around the centre.
    cardButtons[cardRedock] = {cx - 116.0f, cy + 105.0f, 110.0f, 32.0f};
    cardButtons[cardShowSynth] = {cx + 6.0f, cy + 105.0f, 110.0f, 32.0f};
    // This area covers the check box and its word together: at cx 200 it runs from 131 to 271,
    // with the box at 135 to 149 and the text from 155.
    cardButtons[cardPinned] = {cx - 69.0f, cy + 146.0f, 140.0f, 22.0f};
    const auto sky = juce::Colour (0xFF38BDF8u);
    for (const int i : {cardRedock, cardShowSynth})
    {
        const auto r = cardButtons[(size_t) i];
        const bool hot = cardHover[(size_t) i];
        g.setColour (sky.withAlpha (hot ? 0.3f : 0.18f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (sky.withAlpha (hot ? 0.9f : 0.55f));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (sky.withAlpha (hot ? 1.0f : 0.85f));
        g.setFont (juraSemiBoldFont (13.0f));
        g.drawText (i == cardRedock ? "Re-dock" : "Show Synth", r, juce::Justification::centred, false);
    }
    const bool pinned = AppSettings::instance().detachedSynthOnTop, hot = cardHover[cardPinned];
    const auto tone = juce::Colour (pinned ? 0xFF4ADE80u : 0xFF94A3B8u);
    const juce::Rectangle<float> box (cx - 65.0f, cy + 150.0f, 14.0f, 14.0f);
    g.setColour (tone.withAlpha (hot ? 0.3f : 0.18f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (tone.withAlpha (hot ? 0.9f : 0.55f));
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
    if (pinned)
    {
        g.setColour (tone);
        g.drawLine (box.getX() + 3.0f, box.getY() + 7.0f, box.getX() + 6.0f, box.getY() + 10.0f, 2.0f);
        g.drawLine (box.getX() + 6.0f, box.getY() + 10.0f, box.getX() + 11.0f, box.getY() + 4.0f, 2.0f);
    }
    g.setColour (tone.withAlpha (hot ? 1.0f : 0.7f));
    g.setFont (juraMediumFont (12.0f));
    g.drawText (pinned ? "Pinned" : "Auto", juce::Rectangle<float> (cx - 45.0f, cy + 146.0f, 116.0f, 22.0f),
                juce::Justification::centredLeft, false);
}

// Returns true when a button took the press, which tells mouseDown to stop.
bool HostedPluginEditor::floatingCardMouseDown (juce::Point<float> p)
{
    if (cardButtons[cardRedock].contains (p))
    {
        // Docking back deletes the window, whose peer may be delivering this press.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HostedPluginEditor> (this)]
                                         {
                                             if (safe != nullptr)
                                                 safe->setFloating (false);
                                         });
        return true;
    }
    if (cardButtons[cardShowSynth].contains (p))
    {
        // Raises the window without giving it the keyboard focus.
        if (floatWindow != nullptr)
            floatWindow->toFront (false);
        return true;
    }
    if (cardButtons[cardPinned].contains (p))
    {
        togglePinned();
        return true;
    }
    return false;
}

// Works out the hover state of the card's buttons from the rectangles of the last paint, with a 2
// pixel margin around them.
void HostedPluginEditor::floatingCardMouseMove (juce::Point<float> p)
{
    std::array<bool, numCardButtons> now {};
    for (size_t i = 0; i < now.size(); ++i)
        now[i] = cardButtons[i].expanded (2.0f).contains (p);
    // Comparing the whole array avoids a repaint and a cursor change for moves that stay within
    // the same button or outside them.
    if (now == cardHover)
        return;
    cardHover = now;
    setMouseCursor (now[0] || now[1] || now[2] ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}
