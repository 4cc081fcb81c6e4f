// Hover hints of the header controls, the "Switch Synth?" confirmation, the microphone routing
// advice for hosts and the standalone MIDI input check.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    // Sets the editor's hover hint while the mouse is over one control.
    class HoverHint : public juce::MouseListener
    {
    public:
        // The text is moved into the hint, so each hint keeps its own copy. The editor is held by
        // reference and must outlive it.
        HoverHint (QuillotoneAudioProcessorEditor& e, juce::String t) : editor (e), text (std::move (t)) {}
        void mouseEnter (const juce::MouseEvent&) override { editor.hoverHint = text; }
        // Clears the shared text without checking which control set it. When the mouse goes
        // straight to a neighbour, the new hint survives only if this exit arrives before that
        // control's enter.
        void mouseExit (const juce::MouseEvent&) override { editor.hoverHint = {}; }

    private:
        QuillotoneAudioProcessorEditor& editor;
        juce::String text;
    };
} // namespace

// The control keeps only a raw pointer to its listener, while hoverHints owns it. Removing an
// entry while the control still lives would leave that pointer dangling. The returned reference
// stays good when the vector grows, because the hint itself sits on the heap.
juce::MouseListener& QuillotoneAudioProcessorEditor::attachHoverHint (juce::Component& control, const juce::String& text)
{
    auto hint = std::make_unique<HoverHint> (*this, text);
    // With false, events of components nested inside the control do not reach the hint.
    control.addMouseListener (hint.get(), false);
    hoverHints.push_back (std::move (hint));
    // The local pointer is empty after the move, so the hint is reached through the vector.
    return *hoverHints.back();
}

// Meant to run once per editor: a second call would add another listener to every control, as
// attachHoverHint does not look for an existing one.
void QuillotoneAudioProcessorEditor::attachHeaderHints()
{
    attachHoverHint (recordButton, "Record - capture MIDI input as you play");
    attachHoverHint (micButton, "Mic - voice input on/off: sing or play into Quillotone and it writes notes. Right-click for voice settings");
    attachHoverHint (loopButton, "Loop - click: loop on/off. Drag on the ruler to set the range, right-click the ruler for loop options");
    attachHoverHint (followButton, "Follow playback - click: on/off. Right-click a note > Follow Note to set a camera path");
    attachHoverHint (revealButton, "Reveal mode - highlights active notes during playback");
    attachHoverHint (fileButton, "File menu - load, save, import, undo/redo");
    attachHoverHint (undoButton, "Undo last action (Ctrl+Z)");
    attachHoverHint (redoButton, "Redo last undone action (Ctrl+Shift+Z)");
    attachHoverHint (synthTab, "Switch between Piano Roll and Synth view - right-click to unload");
    attachHoverHint (playButton, "Play/Pause - toggle local playback from the playhead marker");
    attachHoverHint (soundButton, "Mute/unmute audio output");
    attachHoverHint (metronomeButton, "Metronome - toggle click track during playback. Right-click: sound (click / tone / MIDI note), volume");
}

// Returns as soon as the dialog is handed over; the switch itself happens in the callback, and
// only after a yes.
void QuillotoneAudioProcessorEditor::confirmSwitchSynth()
{
    hidePluginEditorsForModal();
    showConfirm (std::make_unique<ConfirmDialog> ("Switch Synth?", "Your current synth settings will be lost.", "Switch", true, "Cancel"),
                 [this] (bool yes)
                 {
                     // Comes before the test of the answer, so that a cancel also undoes the
                     // hiding done above.
                     showPluginEditorsAfterModal();
                     if (!yes)
                         return;
                     // Both places that can show the plug-in's editor let go of it before the
                     // unload, since a plug-in's editor must not outlive its processor.
                     if (synthStrip != nullptr)
                         synthStrip->closePluginEditor();
                     hostedPanel.clearPluginEditor();
                     processor.getSynthHost().unloadPlugin();
                     processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
                     // No instrument until one is chosen: the hosted panel (with its picker) shows.
                     closeSynthView();
                     builtInShell.setVisible (false);
                     rehomeSynthControls();
                     if (activeTab == synthViewTab)
                         hostedPanel.setVisible (true);
                     // The strip's target is emptied too, so that it no longer points at
                     // parameters of the unloaded synth.
                     paramStrip.setTarget ({}, {}, 0);
                     updateSynthTabLabel ("Synth");
                     updateHostedSynthLabel();
                     // A new layout is needed because a visible synth strip takes a row above the
                     // roll, and that row may now be free.
                     resized();
                     repaint();
                 });
}

// Builds the advice from a bus index and a host. A host passed in wins over the detected one, so
// the wording for each host can be had without running inside it.
juce::String QuillotoneAudioProcessorEditor::audioSendRoutingHint (int bus, std::optional<juce::PluginHostType::HostType> host)
{
    // The index is held to 0..7, giving A to H: bus 2 becomes C, bus 9 becomes H and -1 becomes A.
    const auto letter = juce::String::charToString ((juce::juce_wchar)('A' + juce::jlimit (0, 7, bus)));
    const auto send = "Quillotone Audio Send on bus " + letter;
    // The host is asked once per process.
    static const auto detected = juce::PluginHostType().type;
    using H = juce::PluginHostType;
    switch (host.value_or (detected))
    {
        case H::FruityLoops: return "Add " + send + " to your mic's mixer track";
        case H::AppleGarageBand: return "Add " + send + " to your mic track";
        case H::AppleLogic: return "Side Chain menu (top of this window) -> your mic track, or " + send;
        case H::AbletonLive6: case H::AbletonLive7: case H::AbletonLive8: case H::AbletonLive9: case H::AbletonLive10:
        case H::AbletonLive11: case H::AbletonLiveGeneric:
            return "Audio From on this device (if shown) -> your mic track, or " + send;
        case H::Reaper: return "Send your mic track here (input pins 1/2), or " + send;
        case H::BitwigStudio: case H::SteinbergCubase4: case H::SteinbergCubase5: case H::SteinbergCubase5Bridged:
        case H::SteinbergCubase6: case H::SteinbergCubase7: case H::SteinbergCubase8: case H::SteinbergCubase8_5:
        case H::SteinbergCubase9: case H::SteinbergCubase9_5: case H::SteinbergCubase10: case H::SteinbergCubase10_5:
        case H::SteinbergCubaseGeneric: case H::SteinbergNuendo3: case H::SteinbergNuendo4: case H::SteinbergNuendo5:
        case H::SteinbergNuendoGeneric: case H::StudioOne:
            return "Route your mic into this instrument's side-chain input if your host offers one, or " + send;
        default: return "Side-chain your mic into this instrument if your host offers it, or add " + send;
    }
}

// Without a device manager the answer is false for any device. The lookup goes by identifier, as
// two devices may share a name.
bool QuillotoneAudioProcessorEditor::isStandaloneMidiInputEnabled (juce::AudioDeviceManager* manager, const juce::MidiDeviceInfo& device)
{
    return manager != nullptr && manager->isMidiInputDeviceEnabled (device.identifier);
}

// 50: while the roll's MIDI settings panel is open, the enabled inputs once a second.
void QuillotoneAudioProcessorEditor::stepMidiSettingsRefresh()
{
    if (!pianoRoll.getPanels().midiSettingsOpen)
        return;
    const auto now = nowMs();
    // Exactly 1000 ms is still too early. The stamp stands still while the panel is closed, so
    // reopening it after a longer pause refreshes on the first tick.
    if (now - midiSettingsRefreshMs <= 1000)
        return;
    midiSettingsRefreshMs = now;
    // Without a standalone device manager the list is left alone, yet the strip below is still
    // repainted.
    if (auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager())
    {
        juce::StringArray enabled;
        for (const auto& device : juce::MidiInput::getAvailableDevices())
            if (isStandaloneMidiInputEnabled (manager, device))
                enabled.add (device.name);
        // Takes names, not identifiers, and the list is handed over even when it is empty, so
        // switching off the last input gets through.
        processor.getMidiInputPorts().setMidiInputDevices (enabled);
    }
    // Only the part above the note area is redrawn, which spares the notes a repaint every second.
    pianoRoll.repaint (0, 0, pianoRoll.getWidth(), pianoRoll.getView().noteAreaTop);
}
