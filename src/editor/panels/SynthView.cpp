#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/SynthHost.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

// The two main views under the header: the piano roll, or the synth view with the built-in
// instruments' shell or the hosted plug-in's panel. setActiveTab is the one switch between them.

void QuillotoneAudioProcessorEditor::installSynthView()
{
    addChildComponent (builtInShell);
    addChildComponent (hostedPanel);
    hostedPanel.onSynthButton = [this] { chooseHostedSynthFile(); };
    synthTab.onClick = [this] { setActiveTab (activeTab == synthViewTab ? pianoRollTab : synthViewTab); };
    setActiveTab (processor.getSketchSettings().uiTab == 1 ? synthViewTab : pianoRollTab);
}

void QuillotoneAudioProcessorEditor::placeSynthView (juce::Rectangle<int> area)
{
    builtInShell.setBounds (area);
    hostedPanel.setBounds (area);
}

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

void QuillotoneAudioProcessorEditor::hideBuiltInShell()
{
    builtInShell.detached = false; // a floating shell docks first
    builtInShell.pageChosen = false;
    builtInShell.setVisible (false);
}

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
    activeTab = tab == synthViewTab ? synthViewTab : pianoRollTab;
    auto& settings = AppSettings::instance();
    if (activeTab == synthViewTab && !settings.viewTipArmed)
    {
        settings.viewTipArmed = true;
        settings.save();
    }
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
        pianoRoll.setVisible (false);
        mixerPanel.setVisible (settings.mixerPanelOpen);
        updateSynthTabLabel ("Piano Roll");
        hostedPanel.showAfterModal();
        if (builtInShell.pageChosen && !host.isReady())
        {
            builtInShell.showPage (builtInShell.getPage());
            hostedPanel.setVisible (false);
        }
        else if (host.isReady())
        {
            hideBuiltInShell();
            hostedPanel.setVisible (true);
            if (!hostedPanel.hasPluginEditor() && isOnDesktop() && !hostedPanel.isLoading())
                hostedPanel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (host.createPluginEditor()),
                                             host.getDescription().name);
        }
        else if (kind == quillotone::instrumentKindSampler || kind == quillotone::instrumentKindDrumKit
                 || kind == quillotone::instrumentKindSoundFont)
        {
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
    resized();
    repaint();
}
