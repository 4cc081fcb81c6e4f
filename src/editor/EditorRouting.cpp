// The MIDI routing dialog: opening it on a page, keeping its port lists fresh, and carrying out its
// changes with the two loop guards (our output is never also an input, an input never our output).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "dialogs/RoutingDialog.h"
#include "ui/PlatformWindowing.h"
#include "processor/ProcessorIdentity.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

namespace
{
    // Connects the routing dialog to the processor, the sketch settings and the application
    // settings. openRoutingDialog creates the dialog if there is none, wires its callbacks to the
    // handlers here and fills it, while refreshRoutingPorts renews port names, activity and
    // warnings when the dialog asks. Port choices take effect at once, whereas the output settings
    // are copied over together and may reconfigure the hosted synth. syncOutputPill then mirrors
    // the sketch settings in the editor's output pill. The first-use question about the output
    // mode is handled here too and writes the same mode setting.
    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;
        for (const auto& d : devices)
            names.add (d.name);
        return names;
    }

    // The blocked-echo count the last refresh saw (one process, one count).
    std::uint32_t seenEchoCount = 0;
} // namespace

// A negative request means no particular page and falls back to the last one shown, then to page
// 0; the result is capped at 2. So (-1, 1) gives 1, (-1, -1) gives 0 and (5, 0) gives 2.
int QuillotoneAudioProcessorEditor::chooseRoutingPage (int requested, int lastShown) noexcept
{
    const int page = requested >= 0 ? requested : (lastShown >= 0 ? lastShown : 0);
    return std::min (page, 2);
}

void QuillotoneAudioProcessorEditor::openRoutingDialog (int page)
{
    // closeRoutingDialog is the counterpart that shows the plug-in windows again, so each way out
    // of the dialog has to go through it.
    hidePluginEditorsForModal();
    // A dialog that is already open is kept with its callbacks; everything after this block is set
    // again on each call.
    if (routingDialog == nullptr)
    {
        routingDialog = std::make_unique<RoutingDialog>();
        auto& d = *routingDialog;
        d.onMidiInputToggled = [this] (const juce::String& name, bool on) { toggleRoutingInput (name, on); };
        d.onMidiOutputChosen = [this] (const juce::String& name) { chooseRoutingOutput (name); };
        d.onPassthroughChanged = [this] (bool on)
        {
            // Passthrough acts on the running bridge at once, and refreshRoutingPorts reads it
            // back from there. Only switching it on brings up the loop warning.
            processor.getMidiBridgeOut().setMidiThru (on);
            if (on)
                showToast ("Passthrough on - watch for loops",
                           "Incoming MIDI now leaves via the port too. If your DAW also listens on it, that is a feedback loop.");
        };
        d.onMidiOutRateChanged = [this] (int rate)
        {
            // The rate goes to two places: the sketch settings, which the dialog is filled from,
            // and the bridge that is sending now.
            processor.getSketchSettings().midiOutRate = rate;
            processor.getMidiBridgeOut().setRate (rate);
        };
        d.onPlayOffsetChanged = [this] (int ms)
        {
            // The offset is held within a quarter of a second either way: 400 becomes 250 and -300
            // becomes -250.
            processor.getSketchSettings().playOffsetMs = juce::jlimit (-250, 250, ms);
            processor.applySketchSettings();
            pianoRoll.repaint();
            // The offset is not a plug-in parameter, so the host has to be told separately that
            // the state it saves has changed.
            processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
        };
        d.onHostMidiMuteChanged = [this]
        {
            // The callback carries no value; the new state is read from the dialog itself, which
            // therefore has to exist.
            if (routingDialog == nullptr)
                return;
            processor.getSketchSettings().midiInIgnoreHost = routingDialog->hostMidiMuted;
            processor.getMidiInputPorts().setIgnoreHostMidi (routingDialog->hostMidiMuted);
        };
        d.onOutputSettingsApplied = [this] { applyRoutingOutputSettings(); };
        d.onClosed = [this] { closeRoutingDialog(); };
    }
    routingDialog->onRefreshPorts = [this] { refreshRoutingPorts(); };
    refreshRoutingPorts();

    const auto& sketch = processor.getSketchSettings();
    auto& v = routingDialog->values;
    v.midiOutputEnabled = sketch.midiOutputEnabled;
    // Read from the processor and not the sketch, since setNoteExpressions can suspend the
    // internal synth there.
    v.internalAudioEnabled = processor.isInternalAudioEnabled();
    v.changed = false;
    v.mpePitchBendRange = sketch.mpePitchBendRange;
    v.mpeManagerBendRange = sketch.mpeManagerBendRange;
    v.mpeWheelEnabled = sketch.mpeWheelEnabled;
    v.midiOutputMode = sketch.midiOutputMode;
    v.monoBendRange = sketch.monoBendRange;
    v.multiChannelOut = sketch.multiChannelOut;
    v.multiChLo = sketch.multiChLo;
    v.multiChHi = sketch.multiChHi;
    // Both conditions must hold: a wrapper type JUCE has no name for, and Bitwig as the host.
    // Under one of JUCE's named wrapper types this stays false even in Bitwig.
    routingDialog->isBitwig = processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined && quillotone::isHostBitwig();
    routingDialog->noteExpressions = AppSettings::instance().clapNoteExpressions;
    routingDialog->onClapNoteExpressionsChanged = [this] (bool on) { setNoteExpressions (on); };

    // The page is remembered in the editor, and onPageChanged keeps it current, so a later call
    // with a negative page returns to where the user was.
    routingPage = chooseRoutingPage (page, routingPage);
    routingDialog->setPage (routingPage);
    routingDialog->onPageChanged = [this] (int p) { routingPage = p; };

    addAndMakeVisible (*routingDialog);
    routingDialog->setBounds (getLocalBounds());
    routingDialog->toFront (true);
    // Focus is asked for last, because a component can take it only once it is added and showing.
    routingDialog->grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::refreshRoutingPorts()
{
    if (routingDialog == nullptr)
        return;
    auto& d = *routingDialog;
    const auto names = listMidiInputs != nullptr ? listMidiInputs() : namesOf (juce::MidiInput::getAvailableDevices());
    // The monitored ports and device callbacks are renewed only when the list of names or its
    // order has changed; the state further down is read on every refresh.
    if (names != d.inputNames)
    {
        const auto old = d.inputNames;
        d.inputNames = names;
        // An empty old list means the dialog is being filled for the first time, so no port is
        // marked as new.
        if (!old.isEmpty())
            for (int i = 0; i < names.size(); ++i)
                if (!old.contains (names[i]))
                {
                    // Four rows are visible, so the list scrolls just far enough to show the new
                    // port. With row 2 on top and a new port at 7, 7 > 5 makes row 4 the top one,
                    // and rows 4 to 7 show.
                    if (i > d.firstVisibleInput + 3)
                        d.firstVisibleInput = i - 3;
                    else if (i < d.firstVisibleInput)
                        d.firstVisibleInput = i;
                    // With fewer than four ports the upper limit would be negative; std::max keeps
                    // it at 0.
                    d.firstVisibleInput = juce::jlimit (0, std::max (0, names.size() - 4), d.firstVisibleInput);
                    d.newPortIndex = i;
                    d.newPortTimeMs = juce::Time::getMillisecondCounter();
                    // Only the first new name is marked, even if several ports appeared at once.
                    break;
                }
        d.repaint();
        juce::StringArray tracked;
        // At most the first 16 names are passed on for monitoring; with 20 ports the last four are
        // left out.
        for (int i = 0; i < std::min (16, names.size()); ++i)
            tracked.add (names[i]);
        processor.getMidiInputPorts().setMonitoredPorts (tracked);
        if (auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager())
            for (const auto& device : juce::MidiInput::getAvailableDevices())
            {
                // Removed before it is added, so a device already known from an earlier refresh
                // keeps a single registration.
                manager->removeMidiInputDeviceCallback (device.identifier, &processor.getMidiInputPorts());
                manager->addMidiInputDeviceCallback (device.identifier, &processor.getMidiInputPorts());
            }
    }

    d.outputNames = listMidiOutputs != nullptr ? listMidiOutputs() : namesOf (juce::MidiOutput::getAvailableDevices());
    d.selectedOutput = processor.getMidiBridgeOut().getOutputName();
    d.playOffsetMs = processor.getSketchSettings().playOffsetMs;
    d.midiOutRate = processor.getSketchSettings().midiOutRate;
    d.passthrough = processor.getMidiBridgeOut().getMidiThru();

    const auto echoes = processor.getBlockedEchoCount();
    // Any change in the count raises the warning, and it then stays up while the count is at least
    // 1. Going from 0 to 3 sets it, and a second refresh at 3 keeps it.
    d.echoWarning = echoes != seenEchoCount ? true : (d.echoWarning && echoes >= 1);
    seenEchoCount = echoes;

    // Both lists run parallel to inputNames, so they are emptied and rebuilt in that order on each
    // refresh.
    d.channelIdleMs.clear();
    d.anyIdleMs.clear();
    const auto now = juce::Time::getMillisecondCounter();
    for (const auto& name : d.inputNames)
    {
        const auto times = processor.getMidiInputPorts().getActivityTimes (name);
        // A stored time of 0 means no activity and gives -1. Otherwise it is the age in
        // milliseconds: now at 5000 and a message at 4200 give 800.
        d.channelIdleMs.push_back (times.first == 0 ? -1 : (int)(now - times.first));
        d.anyIdleMs.push_back (times.second == 0 ? -1 : (int)(now - times.second));
    }
    d.enabledInputs = processor.getChosenMidiInputs();
    // In the standalone program the device manager decides which inputs are on. Its list replaces
    // the processor's choice set just above and is passed on to the input ports.
    if (auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager())
    {
        juce::StringArray enabled;
        for (const auto& device : juce::MidiInput::getAvailableDevices())
            if (manager->isMidiInputDeviceEnabled (device.identifier))
                enabled.add (device.name);
        d.enabledInputs = enabled;
        processor.getMidiInputPorts().setMidiInputDevices (enabled);
    }

    // Either sign of a standalone program, from the wrapper or from the windowing layer, is enough
    // to make this false.
    d.isPlugin = processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone && !PlatformWindowing::get().isStandalone();
    d.hostMidiMuted = processor.getMidiInputPorts().getIgnoreHostMidi();
    d.msSinceHostMidi = -1; // host MIDI times are not kept yet
    d.hostSuspendedWarning = processor.isHostSuspendedWithEvents();
}

void QuillotoneAudioProcessorEditor::toggleRoutingInput (const juce::String& name, bool enable)
{
    if (routingDialog == nullptr)
        return;
    auto& d = *routingDialog;
    // Only enabling is refused, so a port can still be switched off whatever the output is. The
    // refusal comes before any setting is saved.
    if (enable && name == processor.getMidiBridgeOut().getOutputName())
    {
        showToast ("That port is our MIDI OUTPUT", "Enabling it as an input too would loop our own MIDI back into itself forever. "
                                                   "Pick a different port, or change the output.");
        return;
    }
    auto& settings = AppSettings::instance();
    auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager();
    // Without a device manager the processor opens the port itself and reports success. With one,
    // the manager does it and the outcome has to be read back.
    if (manager == nullptr)
    {
        // The choice is recorded before the port is tried, so it counts as made even when opening
        // fails.
        settings.midiInputsChosen = true;
        settings.save();
        if (!processor.setMidiInputEnabled (name, enable))
        {
            d.failedInputs.addIfNotAlreadyThere (name);
            showToast ("Could not open " + name,
                       "Another program holds that port - usually your DAW. Free it there, then enable it here again.");
        }
        else
            d.failedInputs.removeString (name);
        d.enabledInputs = processor.getChosenMidiInputs();
    }
    else
    {
        juce::StringArray enabled;
        bool nowOn = false;
        for (const auto& device : juce::MidiInput::getAvailableDevices())
        {
            // Ports are matched by name, so devices sharing one name are switched together, and
            // one of them being on is enough for nowOn.
            if (device.name == name)
                manager->setMidiInputDeviceEnabled (device.identifier, enable);
            // Asked after the switch in the same pass, because setMidiInputDeviceEnabled returns
            // no result. The collected list thus already holds the new state.
            if (manager->isMidiInputDeviceEnabled (device.identifier))
            {
                enabled.add (device.name);
                nowOn = nowOn || device.name == name;
            }
        }
        // Only a failed attempt to enable counts as a failure. A port that opens, or is being
        // switched off, leaves the failed list.
        if (enable && !nowOn)
        {
            d.failedInputs.addIfNotAlreadyThere (name);
            showToast ("Could not open " + name, "Another program holds that port - often a DAW or another standalone "
                                                 "instrument. Close it there, then enable this port again.");
        }
        else
            d.failedInputs.removeString (name);
        settings.midiInputsChosen = true;
        settings.save();
        processor.getMidiInputPorts().setMidiInputDevices (enabled);
        d.enabledInputs = enabled;
    }
    d.repaint();
}

void QuillotoneAudioProcessorEditor::chooseRoutingOutput (const juce::String& name)
{
    // An empty name means no output and skips the guard, as it cannot form a loop.
    if (name.isNotEmpty() && processor.getChosenMidiInputs().contains (name))
    {
        showToast ("That port is already a MIDI INPUT",
                   "Sending to a port we also listen on would loop our own MIDI back into itself. Turn it off as an input first.");
        return;
    }
    const bool ok = processor.setMidiOutputDevice (name);
    if (routingDialog != nullptr)
    {
        // An empty name never counts as a failed opening. After a real failure the dialog shows no
        // output selected instead of the refused one.
        routingDialog->outputOpenFailed = !ok && name.isNotEmpty();
        routingDialog->selectedOutput = ok ? name : juce::String();
        routingDialog->repaint();
    }
    if (name.isEmpty())
        return;
    if (!ok)
        showToast ("Could not open " + name, "Another program may hold that port. Free it and try again.");
    else
        showToast ("MIDI out: " + name, "MPE goes straight to the port, around the host. Thin it below if the receiver chokes on dense data.");
}

void QuillotoneAudioProcessorEditor::applyRoutingOutputSettings()
{
    if (routingDialog == nullptr)
        return;
    auto& sketch = processor.getSketchSettings();
    // The old mode and multi-channel state are taken before the sketch is overwritten, because the
    // two checks below compare against them.
    const int oldMode = sketch.midiOutputMode;
    const bool oldMulti = sketch.multiChannelOut;
    const auto& v = routingDialog->values;
    sketch.midiOutputEnabled = v.midiOutputEnabled;
    sketch.internalAudioEnabled = v.internalAudioEnabled;
    sketch.mpePitchBendRange = v.mpePitchBendRange;
    sketch.mpeManagerBendRange = v.mpeManagerBendRange;
    sketch.mpeWheelEnabled = v.mpeWheelEnabled;
    sketch.midiOutputMode = v.midiOutputMode;
    sketch.monoBendRange = v.monoBendRange;
    sketch.multiChLo = v.multiChLo;
    sketch.multiChHi = v.multiChHi;
    sketch.multiChannelOut = v.multiChannelOut;
    processor.applySketchSettings();

    auto& host = processor.getSynthHost();
    const bool hasInstance = host.getPluginInstance() != nullptr;
    // This handles a multi-channel switch while the mode stays 0. A mode change is left to the
    // next block, so at most one of them runs and the outputs are reconfigured once per call.
    if (sketch.multiChannelOut != oldMulti && oldMode == 0 && sketch.midiOutputMode == 0)
    {
        if (hasInstance)
            host.setMpeMemberChannels (sketch.multiChannelOut ? 0 : 15);
        processor.requestOutputReconfigure();
    }
    if (sketch.midiOutputMode != oldMode)
    {
        // The hosted synth gets 15 member channels only in mode 0 without multi-channel output,
        // otherwise 0. Going from mode 1 to 0 gives 15, or 0 if multi-channel is on.
        if (hasInstance)
            host.setMpeMemberChannels (sketch.midiOutputMode == 0 && !sketch.multiChannelOut ? 15 : 0);
        // Requested whether or not a plug-in is loaded, since the mode also concerns the other
        // outputs.
        processor.requestOutputReconfigure();
    }
    synthPanel.midiOutputOn = sketch.midiOutputEnabled; // the built-in synth panel's MIDI-out light
    synthPanel.repaint();
    syncOutputPill();
}

void QuillotoneAudioProcessorEditor::syncOutputPill()
{
    const auto& sketch = processor.getSketchSettings();
    outputPill.singleChannel = sketch.midiOutputMode == 1;
    // In mode 1 the mono bend range applies, in the other modes the MPE one. The line above has to
    // come first, as it sets the flag tested here.
    outputPill.bendRange = outputPill.singleChannel ? sketch.monoBendRange : sketch.mpePitchBendRange;
    // A range of 0 tells the pill that the wheel is off.
    outputPill.masterRange = sketch.mpeWheelEnabled ? sketch.mpeManagerBendRange : 0;
    outputPill.multiChannel = sketch.multiChannelOut;
    outputPill.firstChannel = sketch.multiChLo;
    outputPill.lastChannel = sketch.multiChHi;
    outputPill.repaint();
    resized();
}

void QuillotoneAudioProcessorEditor::setNoteExpressions (bool on, NoteExpressionsFrom from)
{
    auto& settings = AppSettings::instance();
    settings.clapNoteExpressions = on;
    // The setting is saved first and holds even when the internal synth does not change state
    // below.
    settings.save();
    // On mutes our own instrument (only when it was on); off brings it back only when this muted it.
    if (processor.setInternalAudioSuspended (on))
    {
        // The dialog may be closed, for instance when the change comes from the preferences. If it
        // is open, its copy must follow, or applying its output settings would write back the old
        // state.
        if (routingDialog != nullptr)
        {
            routingDialog->values.internalAudioEnabled = processor.isInternalAudioEnabled();
            routingDialog->repaint();
        }
        // The origin affects only the wording, which tells the user where to find the Internal
        // Audio switch.
        if (on)
            showToast ("Quillotone's own synth is off", from == NoteExpressionsFrom::preferences
                                                            ? "The Bitwig device after it plays your notes. Internal Audio: MIDI Settings > MIDI OUT."
                                                            : "The Bitwig device after it plays your notes (Internal Audio, above).");
        else
            showToast ("Quillotone's own synth is back on", "Internal Audio is on again.");
    }
    pianoRoll.repaint();
}

void QuillotoneAudioProcessorEditor::closeRoutingDialog()
{
    // With no dialog open, only the plug-in windows and the keyboard focus are restored.
    if (routingDialog != nullptr)
    {
        synthPanel.midiOutputOn = processor.getSketchSettings().midiOutputEnabled;
        synthPanel.repaint();
        removeChildComponent (routingDialog.get());
        // Deleted after the dialog's own callback has returned, by the posted call that owns it (a
        // call dropped at shutdown deletes it too).
        std::shared_ptr<RoutingDialog> dying (routingDialog.release());
        juce::MessageManager::callAsync ([dying] {});
    }
    showPluginEditorsAfterModal();
    pianoRoll.grabKeyboardFocus();
}

//==================================================================================================
void QuillotoneAudioProcessorEditor::showModeOnboarding()
{
    // Any one of these stops the question: it is already open, the state was restored, a mode was
    // chosen on this processor, or the application setting has turned it off.
    if (onboardingDialog != nullptr || processor.wasStateRestored() || processor.outputModeChosen.load()
        || !AppSettings::instance().showModeOnboarding)
        return;
    onboardingDialog = std::make_unique<ModeOnboardingDialog>();
    // The safe pointer turns null when the editor is deleted, so a late choice does nothing.
    onboardingDialog->onModeChosen = [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (int mode)
    {
        if (safe != nullptr)
            safe->modeOnboardingChosen (mode);
    };
    addAndMakeVisible (*onboardingDialog);
    onboardingDialog->setBounds (getLocalBounds());
    onboardingDialog->toFront (true);
    onboardingDialog->grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::modeOnboardingChosen (int mode)
{
    // The mode is written to the sketch as well as to the processor, and before syncOutputPill,
    // which reads the sketch.
    processor.getSketchSettings().midiOutputMode = mode;
    processor.setMidiOutputMode (mode);
    syncOutputPill();
    // This flag covers further editors of the same processor; the saved setting below covers other
    // instances and later runs.
    processor.outputModeChosen.store (true);
    auto& settings = AppSettings::instance();
    settings.showModeOnboarding = false;
    settings.save();
    // Posted: the dialog is still in its own click.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
    {
        // The posted call may run after the editor has gone, or after an earlier one has already
        // removed the dialog; in both cases nothing is left to do.
        if (safe == nullptr || safe->onboardingDialog == nullptr)
            return;
        safe->removeChildComponent (safe->onboardingDialog.get());
        safe->onboardingDialog.reset();
        safe->repaint();
        safe->pianoRoll.grabKeyboardFocus();
    });
}
