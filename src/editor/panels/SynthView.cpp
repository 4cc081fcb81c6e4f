/*
 * Wires up the editor's synth view and decides what is visible in it. installSynthView connects
 * panels and callbacks, then restores the sketch's saved tab. From there setActiveTab picks
 * between the shell and the hosted panel by three things: whether a hosted plug-in is ready,
 * whether the user chose a shell page (pageChosen) and which instrument kind is requested.
 * placeSynthView hands out the space afterwards, and updateViewSwitchTip follows the resulting
 * layout, so visibility has to be settled before bounds, and bounds before the tip.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/SynthHost.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

// The two main views under the header: the piano roll, or the synth view with the built-in
// instruments' shell or the hosted plug-in's panel. setActiveTab is the one switch between them.

void QuillotoneAudioProcessorEditor::installSynthView()
{
    installPanelCallbacks();
    // addChildComponent adds these without showing them; the setActiveTab call at the end makes
    // the right ones visible.
    addChildComponent (builtInShell);
    addChildComponent (hostedPanel);
    addChildComponent (paramStrip);
    addChildComponent (sidePanel);
    sidePanel.learnPulse = [this] { return panelPulse(); };
    sidePanel.onRelayout = [this] { resized(); };
    // The shell and its panels exist already; each panel gets its instrument now.
    synthPanel.setSynth (&processor.getBuiltInSynth());
    samplerPanel.setSampler (&processor.getSampler());
    soundFontPanel.setPlayer (&processor.getSoundFontPlayer());
    kitPanel.setKit (&processor.getDrumKit());
    for (int page = 0; page < BuiltInSynthShell::pageCount; ++page)
        getInstrumentPanel (page).onSwitchInstrument = [this] (int chosen) { selectBuiltInInstrument (chosen, false); };
    synthPanel.onRouting = [this] { openRoutingDialog (2); };
    synthPanel.midiOutputOn = processor.getSketchSettings().midiOutputEnabled;
    builtInShell.onDetach = [this] { detachSynthView(); };
    builtInShell.onClose = [this] { closeBuiltInShell(); };
    builtInShell.onDockBack = [this] { closeSynthView(); };
    installScannerHooks();
    hostedPanel.onSynthButton = [this] { showSynthPicker(); };
    hostedPanel.onFitWindow = [this] { fitWindowToHostedPlugin(); };
    // The active tab is read at click time, so the same callback leads there and back.
    synthTab.onClick = [this] { setActiveTab (activeTab == synthViewTab ? pianoRollTab : synthViewTab); };
    viewSwitchTip.onSwitch = [this] { setActiveTab (activeTab == synthViewTab ? pianoRollTab : synthViewTab); };
    viewSwitchTip.onDismiss = [this]
    {
        auto& settings = AppSettings::instance();
        // Saved at once, so the tip stays away in later runs too; updateViewSwitchTip then finds
        // it unwanted.
        settings.viewTipDismissed = true;
        settings.save();
        viewSwitchTip.setVisible (false);
        updateViewSwitchTip();
    };
    // Comes last because it shows panels and may start the quick start or make a plug-in editor,
    // which need the instruments and callbacks set above. A stored uiTab other than 1 opens the
    // roll.
    setActiveTab (processor.getSketchSettings().uiTab == 1 ? synthViewTab : pianoRollTab);
}

// A page outside the known ones gets the synth panel, so the returned reference is valid for every
// argument.
BuiltInInstrumentPanel& QuillotoneAudioProcessorEditor::getInstrumentPanel (int page) noexcept
{
    switch (page)
    {
        case BuiltInSynthShell::samplerPage: return samplerPanel;
        case BuiltInSynthShell::soundFontPage: return soundFontPanel;
        case BuiltInSynthShell::kitPage: return kitPanel;
        default: return synthPanel;
    }
}

void QuillotoneAudioProcessorEditor::dockShellBack()
{
    closeSynthView();
}

// Goes further than hideBuiltInShell: it also shows the hosted panel in the shell's place and lays
// the editor out again.
void QuillotoneAudioProcessorEditor::closeBuiltInShell()
{
    // A detached shell is brought home first, before it is hidden.
    if (detachedWindow != nullptr)
        closeSynthView();
    // With the flag cleared, the next setActiveTab goes by the hosted plug-in and the requested
    // kind instead of returning to this page.
    builtInShell.pageChosen = false;
    builtInShell.setVisible (false);
    rehomeSynthControls();
    hostedPanel.setVisible (true);
    paramStrip.setVisible (false);
    resized();
    repaint();
}

// Static and not saved: the editors of one process share it, and a new process starts with it
// false.
bool QuillotoneAudioProcessorEditor::quickStartShownThisRun = false;

bool QuillotoneAudioProcessorEditor::isAnyOverlayOpen() const
{
    const auto shown = [] (const juce::Component* c) { return c != nullptr && c->isVisible(); };
    // The onboarding dialog counts as open as soon as it exists, while the other dialogs must also
    // be visible; the lambda accepts a null pointer for those not created yet.
    return onboardingDialog != nullptr || shown (routingDialog.get()) || shown (confirmDialog.get())
           || (fileActions != nullptr && shown (fileActions->getOpenDialog())) || shown (quickStartOverlay.get())
           || shown (mpeCheckDialog.get()) || shown (scanAudioModal.get()) || shown (audioResultModal.get())
           || shown (renderProgressModal.get()) || pianoRoll.isAnyOverlayOpen();
}

void QuillotoneAudioProcessorEditor::updateViewSwitchTip()
{
    auto& settings = AppSettings::instance();
    // The tab must have been laid out with a real size, since the card is placed from its bounds.
    const bool wanted = !settings.viewTipDismissed && synthTab.isVisible() && synthTab.getWidth() > 0
                        && synthTab.getHeight() >= 1 && !isAnyOverlayOpen();
    if (wanted)
    {
        const float s = uiScaleFactor (settings);
        // Rounded up so the text is not cut. At scale 1.0 the card is the text width plus 50
        // pixels, at 1.5 plus 64.
        const int w = (int) std::ceil (sairaSemiBoldFont (13.0f).getStringWidthFloat (ViewSwitchTip::text) + 22.0f + 28.0f * s);
        const int baseHeight = (int) std::ceil (30.0f * s + 7.0f);
        const auto tab = synthTab.getBounds();
        const int upper = getWidth() - w - 4;
        // Aligns the card's right edge with the tab's, at least 4 pixels from either window edge.
        // With a window of 800 and a card of 200 the upper limit is 596, so a tab ending at 799
        // gives 596 and not 599. In a window too narrow for the card the upper limit becomes 4,
        // because jlimit needs its lower bound not to exceed the upper.
        const int x = juce::jlimit (4, upper < 5 ? 4 : upper, tab.getRight() - w);
        const int y = tab.getBottom() + 2;
        // The leader reaches down past the shown view's own top bar, so the card covers none of its
        // buttons: the roll's top bar, or the hosted panel's strip ("Choose synth" and the gear at
        // its right end, right under the tab).
        float leader = 0.0f;
        // A roll at 60 with a bar 40 high and a card starting at 50 gives a leader of 54, which
        // ends 4 pixels below the bar. A bar that ends above the card gives 0.
        if (activeTab == pianoRollTab && pianoRoll.isVisible())
            leader = (float) std::max (0, pianoRoll.getY() + pianoRoll.getView().navBarHeight - y + 4);
        else if (activeTab == synthViewTab && hostedPanel.isVisible())
            leader = (float) std::max (0, hostedPanel.getY() + HostedPluginEditor::stripHeight() - y + 4);
        viewSwitchTip.leaderLength = leader;
        // The leader is part of the component's height, and paint trims it off again to find the
        // card.
        viewSwitchTip.setBounds (x, y, w, baseHeight + (int) leader);
        // Relative to the tip's own left edge, so the line stays under the tab's centre when the
        // card was pushed sideways.
        viewSwitchTip.arrowX = (float) tab.getCentreX() - (float) x;
        viewSwitchTip.toFront (false);
    }
    if (viewSwitchTip.isVisible() != wanted)
        viewSwitchTip.setVisible (wanted);
    // The leader or arrow can change while the bounds stay the same, which would not repaint by
    // itself.
    if (wanted)
        viewSwitchTip.repaint();
}

void QuillotoneAudioProcessorEditor::placeSynthView (juce::Rectangle<int> area)
{
    // The mapping strip heads the synth area while it shows; the automation side panel takes its
    // left edge below, a thin tab while closed.
    const float s = uiScaleFactor (AppSettings::instance());
    // Each removeFrom call shrinks the area, so the order sets the layout: the strip gets the full
    // width, the side panel the height left below it.
    if (paramStrip.isVisible())
        paramStrip.setBounds (area.removeFromTop (std::min (area.getHeight(), HostedPluginEditor::scaledStripHeight())));
    // At scale 1.5 the open side panel is 294 pixels wide and the closed tab 45, never more than
    // the area has.
    if (sidePanel.isVisible())
        sidePanel.setBounds (area.removeFromLeft (std::min (area.getWidth(), juce::roundToInt ((AutomationSidePanel::isOpen() ? 196.0f : 30.0f) * s))));
    // The shell and the hosted panel get the same rectangle, so changing which one shows needs no
    // different bounds.
    builtInShell.setBounds (area);
    hostedPanel.setBounds (area);
    const int inset = hostedPanelInset (s);
    // The panel's own strip (the synth button, the gear) stays above a docked editor's frame.
    hostedPanel.topInset = HostedPluginEditor::stripHeight();
    hostedPanel.setInsets (inset, inset);
}

// A ready hosted plug-in wins over the requested built-in kind, and a kind without a case of its
// own, including none, reads as the synth.
juce::String QuillotoneAudioProcessorEditor::soundingInstrumentName() const
{
    auto& host = processor.getSynthHost();
    if (host.isReady())
        return host.getDescription().name;
    switch (processor.getRequestedInstrumentKind())
    {
        case quillotone::instrumentKindSampler: return "Sampler";
        case quillotone::instrumentKindDrumKit: return "Kit";
        case quillotone::instrumentKindSoundFont: return "SF Loader";
        default: return "Synth";
    }
}

// Leaves the hosted panel's visibility to the caller.
void QuillotoneAudioProcessorEditor::hideBuiltInShell()
{
    if (detachedWindow != nullptr)
        closeSynthView(); // the floating panel comes home first
    builtInShell.pageChosen = false;
    builtInShell.setVisible (false);
}

// Shows a message that was held back until the roll is on screen. An empty title means nothing is
// waiting, so clearing it makes each message appear once.
void QuillotoneAudioProcessorEditor::flushPendingRollToast()
{
    if (pendingToastTitle.isEmpty() || activeTab != pianoRollTab)
        return;
    showToast (pendingToastTitle, pendingToastSubtitle);
    pendingToastTitle = {};
    pendingToastSubtitle = {};
}

void QuillotoneAudioProcessorEditor::setActiveTab (int tab)
{
    // Any value other than synthViewTab means the roll, so the rest of the method has two cases to
    // handle.
    activeTab = tab == synthViewTab ? synthViewTab : pianoRollTab;
    auto& settings = AppSettings::instance();
    // Armed and saved on the first visit to the synth view; later visits skip the write.
    if (activeTab == synthViewTab && !settings.viewTipArmed)
    {
        settings.viewTipArmed = true;
        settings.save();
    }
    // Has to follow the assignment of activeTab, which it tests.
    flushPendingRollToast();
    processor.getSketchSettings().uiTab = activeTab == synthViewTab ? 1 : 0;
    if (activeTab != synthViewTab)
    {
        auto ctx = pianoRoll.context();
        quillotone::KeyTarget target {ctx, pianoRoll.getMouse(), pianoRoll.getKeys()};
        quillotone::releaseKeyboardNotes (target);
    }
    auto& host = processor.getSynthHost();
    const int kind = processor.getRequestedInstrumentKind();

    if (activeTab == pianoRollTab)
    {
        pianoRoll.setVisible (true);
        hostedPanel.setVisible (false);
        builtInShell.setVisible (false);
        mixerPanel.setVisible (settings.mixerPanelOpen);
        if (mixerPanel.isVisible())
            mixerPanel.toFront (false);
        updateSynthTabLabel (soundingInstrumentName());
    }
    else
    {
        // The first visit to an empty synth view in this run explains what to do there.
        const bool chosen = host.isReady() || kind != quillotone::instrumentKindNone;
        // Asks for no instrument at all, no load on its way, no earlier showing in this process
        // and the user's setting still on.
        if (!chosen && !host.loadPending.load() && !quickStartShownThisRun && settings.showSynthQuickStart)
        {
            hidePluginEditorsForModal();
            // Set before the panel opens, so a further tab change cannot open it a second time.
            quickStartShownThisRun = true;
            showQuickStartPanel();
        }
        pianoRoll.setVisible (false);
        mixerPanel.setVisible (settings.mixerPanelOpen);
        updateSynthTabLabel ("Piano Roll");
        showPluginEditorsAfterModal();
        // The first match wins: a chosen page with no hosted plug-in, then a ready plug-in, then
        // the requested built-in kind, then the empty hosted panel. A kind's page index is one
        // less than the kind, so kind 1 shows page 0.
        if (builtInShell.pageChosen && !host.isReady())
        {
            builtInShell.showPage (builtInShell.getPage());
            hostedPanel.setVisible (false);
        }
        else if (host.isReady())
        {
            hideBuiltInShell();
            hostedPanel.setVisible (true);
        }
        else if (kind >= quillotone::instrumentKindSynth && kind <= quillotone::instrumentKindDrumKit)
        {
            // The built-in synth is what a fresh program plays: its page, not an empty hosted panel.
            builtInShell.showPage (kind - 1);
            hostedPanel.setVisible (false);
        }
        else
        {
            hideBuiltInShell();
            hostedPanel.setVisible (true);
        }
        if (mixerPanel.isVisible())
            mixerPanel.toFront (false);
    }
    // placeSynthView gives the mapping strip and the side panel room only while they show, so
    // these updates come before the layout.
    updateSynthHeader (false);
    updateAutomationSidePanel();
    resized();
    // Made once the panel has its place: a native editor's window stays where it was first put.
    if (activeTab == synthViewTab && host.isReady() && hostedPanel.isVisible() && !hostedPanel.hasPluginEditor()
        && getPeer() != nullptr && !hostedPanel.isLoading())
        hostedPanel.makeEditorOnceFree (host.getDescription().name);
    repaint();
    // Last, because the tip reads the tab's bounds and which view is visible.
    updateViewSwitchTip();
}
