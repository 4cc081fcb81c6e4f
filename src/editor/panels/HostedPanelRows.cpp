// What the editor does for the hosted plug-in's panel, the mapping strip under it and the synth
// host: loads, the gear menu, back to the built-in synth, guides, the strip's requests, and the
// host's notices before an unload and after a crash.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/SynthHost.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

// The old window and editor go first, then the loading state is shown, and the load itself starts
// last. That order matters because onHostedSynthLoaded switches the loading state off again when
// the load ends.
void QuillotoneAudioProcessorEditor::startHostedLoad (const juce::String& path, bool hideChrome, bool markArrival)
{
    hostedPanel.destroyFloatWindow();
    hostedPanel.clearPluginEditor();
    hostedPanel.setLoading (true, safefiles::storedFileStem (path));
    if (hideChrome)
        hostedPanel.setChromeVisible (false);
    hostedPanel.repaint();
    setActiveTab (synthViewTab);
    loadHostedSynthFile (path, markArrival);
}

// The plug-in's editor and float window are closed before unloadPlugin, since an editor must not
// outlive the processor it belongs to. The rest hands the panel's place to the built-in synth and
// resets the strip to it.
void QuillotoneAudioProcessorEditor::backToBuiltInSynth()
{
    hostedPanel.clearPluginEditor();
    hostedPanel.destroyFloatWindow();
    processor.getSynthHost().unloadPlugin();
    processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
    hostedPanel.setVisible (false);
    paramStrip.setVisible (false);
    builtInShell.pageChosen = true;
    builtInShell.showPage (BuiltInSynthShell::synthPage);
    // The built-in shell takes over the bounds of the hosted panel, which keeps them although it
    // is now hidden.
    builtInShell.setBounds (hostedPanel.getBounds());
    rehomeSynthControls();
    // Cleared before the names are refreshed, so the strip reads the slots in their emptied state.
    processor.clearParamMappings();
    paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
    synthTab.setLabel ("Piano Roll");
    synthTab.repaint();
    paramStrip.setTarget ("Quillotone Synth", "Fully MPE compatible out of the box", 0);
    repaint();
}

// Connects the hosted panel, the parameter strip, the gear menu and the synth host through
// callbacks. They hold a plain pointer to this editor, so they may run only while it exists.
void QuillotoneAudioProcessorEditor::installHostedPanelRows()
{
    auto& host = processor.getSynthHost();
    // The callbacks below that use this helper copy it, because they run after this function has
    // returned.
    const auto mappedName = [this] (int slot) { return processor.getMappedParameterName (slot); };
    // Learn binds the touched synth or FX parameter to one of the processor's automation slots.
    paramStrip.setProcessor (&processor);

    hostedPanel.onPluginFileChosen = [this] (const juce::File& file) { startHostedLoad (file.getFullPathName(), true, false); };
    hostedPanel.onBackToBuiltIn = [this] { backToBuiltInSynth(); };
    // The docked frame's close: the hosted synth goes and the built-in one plays again.
    hostedPanel.onCloseSynth = [this] { backToBuiltInSynth(); };
    hostedPanel.onSpaceTargetChanged = [this] { paramStrip.repaint(); };
    hostedPanel.onQuickStart = [this] { showQuickStartPanel(); };
    // Gives null until the host is ready, so the panel must cope with having no editor.
    hostedPanel.createPluginEditor = [this]() -> juce::AudioProcessorEditor*
    {
        auto& h = processor.getSynthHost();
        return h.isReady() ? h.createPluginEditor() : nullptr;
    };
    hostedPanel.onDragResizeStart = [this]
    {
        // The start point is kept for the whole drag, so each move passes the total offset and not
        // a step. A drag from (500, 400) to (530, 390) passes (30, -10).
        hostedResizeMouseStart = juce::Desktop::getMousePosition();
        beginWindowResize();
    };
    hostedPanel.onDragResizeMove = [this] (int, int)
    {
        // The desktop's pointer, not the panel's: the panel moves while the window grows.
        const auto moved = juce::Desktop::getMousePosition() - hostedResizeMouseStart;
        dragWindowResize (moved.x, moved.y);
    };
    hostedPanel.onDragResizeEnd = [this] { endWindowResize(); };
    hostedPanel.onMpeGuide = [this]
    {
        // The guide is looked up on demand when the stored text is blank. If that still yields
        // nothing, or no synth is ready, the fixed noGuideText is shown.
        if (guideText.trim().isEmpty() && processor.getSynthHost().isReady())
            refreshSynthGuide();
        if (paramStrip.onMpeGuide)
            paramStrip.onMpeGuide (processor.getSynthHost().getPluginName(), guideText.isEmpty() ? juce::String (noGuideText) : guideText);
    };
    hostedPanel.onMpeCheck = [this] { startMpeCheck(); };
    // Copies the callback set just above, so this line has to come after it; a later change to the
    // panel's callback would not reach the strip.
    paramStrip.onMpeCheck = hostedPanel.onMpeCheck;
    hostedPanel.onStripFlag = [this] (bool on)
    {
        paramStrip.stripFlag = on;
        paramStrip.repaint();
    };
    hostedPanel.onParametersChanged = [this, mappedName] { paramStrip.refreshParamNames (mappedName); };
    hostedPanel.onSwitchSynth = [this] { confirmSwitchSynth(); };

    paramStrip.onMpeGuide = [this] (const juce::String& title, const juce::String& text)
    {
        hidePluginEditorsForModal();
        if (!makeGuideDialog)
            return;
        // The queued message may arrive after this editor has been deleted. The safe pointer is
        // null by then and the call is skipped.
        auto close = [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
        {
            // The dialog goes after its own handler has returned.
            juce::MessageManager::callAsync ([safe]
                                             {
                                                 if (safe != nullptr)
                                                     safe->closeGuideDialog();
                                             });
        };
        showGuideDialog (makeGuideDialog (title, text, std::move (close)));
        if (auto* dialog = getGuideDialog())
            dialog->grabKeyboardFocus();
    };
    // Goes through the strip's own guide callback, so both guides share one way of opening and
    // closing the dialog.
    paramStrip.onAutomationGuide = [this]
    {
        if (paramStrip.onMpeGuide)
            paramStrip.onMpeGuide ("Parameter Automation", automationGuideText);
    };
    paramStrip.onDetachOrDock = [this]
    {
        const int kind = processor.getRequestedInstrumentKind();
        // The built-in view counts as shown only when no hosted synth is ready, the requested kind
        // lies between synth and SoundFont inclusive, and the shell is visible. A ready plug-in
        // therefore takes the hosted panel's path below, whatever kind is requested.
        const bool builtInShown = !processor.getSynthHost().isReady() && kind >= quillotone::instrumentKindSynth
                                  && kind <= quillotone::instrumentKindSoundFont && builtInShell.isVisible();
        if (builtInShown)
        {
            // One button toggles: without a detached window the view is detached, with one it is
            // closed.
            if (detachedWindow == nullptr)
                detachSynthView();
            else
                closeSynthView();
            return;
        }
        hostedPanel.setFloating (!hostedPanel.isFloating());
        hostedPanel.raiseFloatWindow();
    };
    paramStrip.onFit = [this]
    {
        if (hostedPanel.onFitWindow)
            hostedPanel.onFitWindow();
    };

    // The gear: scan paths, the display mode and the deep scan.
    PluginOptionsActions::Hooks options;
    options.confirmDeepScan = [this] { hostedPanel.confirmDeepScan(); };
    options.repaintPanel = [this] { hostedPanel.repaint(); };
    options.checkMpe = [this] { startMpeCheck(); };
    // The menu opens under the gear, not beside the whole panel.
    options.showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> done)
    {
        // The menu's target area is in screen coordinates, so the gear's area is converted from
        // the panel's own.
        const auto gear = hostedPanel.localAreaToGlobal (hostedPanel.getGearButtonArea());
        // The copy is needed because showMenuAsync is not const and the menu arrives as a const
        // reference.
        auto shown = menu;
        shown.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (gear), std::move (done));
    };
    options.hasHostedPlugin = [this] { return processor.getSynthHost().isReady(); };
    // Rebuilds the editor for a ready plug-in; without one it removes what the panel still holds.
    options.recreatePluginEditor = [this]
    {
        auto& h = processor.getSynthHost();
        if (h.isReady())
            hostedPanel.recreatePluginEditor (h.getPluginName());
        else
            hostedPanel.clearPluginEditor();
    };
    options.panelHasEditor = [this] { return hostedPanel.hasPluginEditor(); };
    options.setFloating = [this] (bool floating) { hostedPanel.setFloating (floating); };
    // The hooks are moved away here, so each one has to be set before this line. onGear below
    // relies on the object made here.
    pluginOptions = std::make_unique<PluginOptionsActions> (AppSettings::instance(), std::move (options), &hostedPanel);
    hostedPanel.onGear = [this] { pluginOptions->showPluginOptionsMenu(); };

    // The host's own notices.
    host.onBeforeRelease = [this]
    {
        // Only on the message thread: the plug-in's windows close before its instance goes.
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        // The synth strip can hold an editor of the same plug-in, so it is closed along with the
        // panel's.
        if (synthStrip != nullptr)
            synthStrip->closePluginEditor();
        hostedPanel.clearPluginEditor();
        hostedPanel.destroyFloatWindow();
    };
    // The instrument kind, the mappings and the strip are reset whichever tab is active. The
    // mappings are cleared before the names are read again.
    host.onAudioFault = [this, mappedName] (const juce::String& name)
    {
        // The built-in synth takes over; the view stays as it is.
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        processor.clearParamMappings();
        paramStrip.refreshParamNames (mappedName);
        paramStrip.setTarget ("Quillotone Synth", "Fully MPE compatible out of the box", 0);
        // The built-in page replaces the hosted panel only while the synth tab is active; on
        // another tab the panels are left untouched.
        if (activeTab == synthViewTab)
        {
            builtInShell.pageChosen = true;
            builtInShell.showPage (BuiltInSynthShell::synthPage);
            builtInShell.setBounds (hostedPanel.getBounds());
            hostedPanel.setVisible (false);
            rehomeSynthControls();
        }
        showStatusMessage (name + " crashed while processing audio and was unloaded. The built-in synth is active; "
                                  "reload the plugin to try again.",
                           9000);
    };
}
