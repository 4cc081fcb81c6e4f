/*
 * Turns voice input on and off and keeps the engine in step with the editor while it runs.
 * voiceInputOn and voiceNotesOn hold what the user asked for, micInputOn what setVoiceInputEnabled
 * was last told, and the mic button shows either one. The standalone app captures from an audio
 * device, while the plug-in takes its voice from a bus, so most input paths split on isPlugin. The
 * step methods and updateLiveState do a small piece of work per call and pass their results to the
 * engine and recorder through atomics. Voice MIDI leaves through sendUiMidi, which a hook can
 * redirect.
 */
#include "editor/voice/VoiceTakes.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
void VoiceTakes::switchVoiceInput (bool on, bool openPanel)
{
    if (!on)
    {
        // The take has to stop first: in the standalone app setVoiceInputEnabled returns early
        // while a take is recording and would leave the capture running.
        if (recorder->isTakeRecording())
            stopAudioTake();
        setVoiceInputEnabled (false);
        voiceInputOn = voiceNotesOn = false;
        refreshMicButtons();
        return;
    }
    voiceInputOn = voiceNotesOn = true;
    refreshMicButtons();
    // The standalone branch updates the button and opens windows, then returns. The call that
    // enables the input further down belongs to the plug-in.
    if (!isPlugin())
    {
        if (!recorder->deviceHasInput())
        {
            // The mic keeps showing the intent; the settings window is where an input is chosen.
            if (hooks.showToast)
                hooks.showToast ("No audio inputs available on this device", "Pick an input device in Audio/MIDI Settings");
            if (hooks.showAudioSettingsWindow)
                hooks.showAudioSettingsWindow();
        }
        else if (openPanel && hooks.showVoiceSettingsDialog)
            hooks.showVoiceSettingsDialog();
        return;
    }
    if (openPanel && hooks.showVoiceSettingsDialog)
        hooks.showVoiceSettingsDialog();
    setVoiceInputEnabled (true);
    // Without a known writer on the voice bus the input is still enabled, and the user is told how
    // to feed it.
    if (hooks.voiceBusHasWriter == nullptr || !hooks.voiceBusHasWriter())
        if (hooks.showToast)
            hooks.showToast ("Add Quillotone Audio Send to your mic's track",
                             "Voice input reaches the plugin through Quillotone Audio Send - set both to the same Voice bus.");
}

void VoiceTakes::setVoiceInputEnabled (bool on)
{
    // Set before any early return, so the flag and the button follow the request even when a
    // running take keeps the device untouched.
    micInputOn = on;
    if (hooks.showMicState)
        hooks.showMicState (micInputOn, micListening);
    auto& engine = processor.getVoiceEngine();
    if (!isPlugin())
    {
        if (recorder->isTakeRecording())
            return;
        // The old analysis is taken down for both on and off: the frame callback is cleared and a
        // held note ended before a new start, so no note from the previous run hangs over.
        recorder->resetInputState();
        recorder->setFrameCallback ({});
        engine.endHeldNote (1024);
        if (!on || !recorder->hasDeviceManager())
            return;
        // A device that reports no rate is treated as 44100 Hz. The cast cuts the fraction, so
        // 44100.5 is analysed as 44100.
        const double rate = recorder->deviceSampleRate() > 0.0 ? recorder->deviceSampleRate() : 44100.0;
        beginEngineAnalysis ((double)(int)rate);
        // A device that reports input but refuses the first start gets one more try.
        if (!recorder->startCapture() && recorder->deviceHasInput())
            recorder->startCapture();
        return;
    }
    if (on)
    {
        // The recorder's own rate wins. Failing that, the processor's rate is used, which itself
        // falls back to 44100. The recorder is given the rate before the analysis begins.
        const double rate = recorder->sampleRate() > 0.0 ? recorder->sampleRate() : sampleRate();
        recorder->setInputRate (rate);
        beginEngineAnalysis ((double)(int)rate);
    }
    else
    {
        recorder->setFrameCallback ({});
        engine.endHeldNote (1024);
    }
}

// Listening needs input, so turning it on also switches the input on, without opening the panel.
// Turning it off leaves the input running.
void VoiceTakes::setMicListening (bool on)
{
    micListening = on;
    if (on && !voiceInputOn)
        switchVoiceInput (true, false);
    refreshMicButtons();
}

void VoiceTakes::refreshMicButtons()
{
    if (hooks.showMicState)
        hooks.showMicState (micInputOn || voiceInputOn, micListening);
}

void VoiceTakes::sendUiMidi (const juce::MidiMessage& m)
{
    if (hooks.pushUiMidi)
        hooks.pushUiMidi (m);
    else
        processor.pushUiMidi (m);
}

void VoiceTakes::stopVoicePreviewNote()
{
    // Taking the note and writing -1 in one atomic step means that two callers cannot both send
    // its note-off.
    const int note = processor.getVoiceEngine().heldNote.exchange (-1);
    if (note < 0)
        return;
    const int ch = VoiceEngine::voiceChannel;
    sendUiMidi (juce::MidiMessage::noteOff (ch, note, (juce::uint8)0));
    // 8192 is the middle of the 14-bit pitch wheel range. Wheel and pressure are reset so the next
    // note on this channel does not start bent or pressed.
    sendUiMidi (juce::MidiMessage::pitchWheel (ch, 8192));
    sendUiMidi (juce::MidiMessage::channelPressureChange (ch, 0));
}

void VoiceTakes::setVoicePreviewTestNote (bool on)
{
    const int ch = VoiceEngine::voiceChannel;
    if (on)
    {
        // The wheel is centred first, or a bend left by an earlier voice note would detune the
        // test note.
        sendUiMidi (juce::MidiMessage::pitchWheel (ch, 8192));
        sendUiMidi (juce::MidiMessage::noteOn (ch, 81, (juce::uint8)127));
    }
    else
        sendUiMidi (juce::MidiMessage::noteOff (ch, 81, (juce::uint8)0));
}

void VoiceTakes::stepLiveTakeSegments()
{
    if (voiceNotesOn && recorder->inputDeviceRuns())
        segmentLiveTake (false);
}

// Tries again on each call until the recorder's input runs. A recording take is left alone.
void VoiceTakes::stepVoiceInputRestart()
{
    if (isPlugin() && micInputOn && !recorder->isTakeRecording() && !recorder->inputDeviceRuns())
        setVoiceInputEnabled (true);
}

void VoiceTakes::stepVoicePreview()
{
    const auto& r = processor.getInputRecorder();
    stepVoicePreview (r.previewOn.load(), r.previewEnded.load());
}

void VoiceTakes::stepInputWanted()
{
    const auto& engine = processor.getVoiceEngine();
    auto& recorder = processor.getInputRecorder();
    // Either use of the input, monitoring or printing, is enough to request it.
    recorder.inputWanted.store (engine.liveMonitorInput.load() || engine.livePrintInput.load());
    // The short analysis window costs a second LPC per frame: only the trigger detector reads it.
    recorder.shortWindowOn.store (engine.triggersActive.load() != 0 || engine.triggerCaptureArmed.load());
}

void VoiceTakes::stepVoicePreview (bool previewRunning, bool previewEnded)
{
    // A preview of the loaded file that still runs keeps no stuck voice note behind it.
    if (previewRunning && !previewEnded && processor.getVoiceEngine().heldNote.load() >= 0)
        stopVoicePreviewNote();
}

// The scale and the gate are stored before the early returns, so they stay current while no voice
// is coming in. Levels need voice notes plus a take or voice activity, and trace points need a
// running take.
void VoiceTakes::updateLiveState()
{
    auto& engine = processor.getVoiceEngine();
    const auto& rollState = roll.getState();
    const auto scale = voiceScaleFor (options.scaleMode, options.scaleRoot, rollState.scaleLockOn, roll.getScaleMask(),
                                      rollState.scaleRoot);
    engine.tuneScaleMask.store (scale.mask);
    engine.scaleRoot.store (scale.root);

    // The pedal's settings are copied in on each call, but its toggle and last button state stay
    // inside it between calls.
    pedal.source = options.pedalSource;
    pedal.momentary = options.pedalMomentary;
    auto& key = processor.getVoiceControlKey();
    const int learned = hooks.learnedPedalIndex ? hooks.learnedPedalIndex() : key.learnedKey();
    // A hook replaces the key entirely. Otherwise pedalKind 0 follows the key while it is held,
    // and other kinds use its toggled state.
    const bool down = hooks.learnedPedalDown ? hooks.learnedPedalDown() : (pedalKind == 0 ? key.isHeld() : key.toggleState());
    const auto buttons = hooks.gameButtons ? hooks.gameButtons() : 0u;
    engine.gateOpen.store (pedal.step (learned, down, buttons));

    const bool takeRuns = recorder->isTakeRecording() || recorder->followsRecordingHost();
    if (!voiceNotesOn || (!takeRuns && !recorder->voiceActivity()))
    {
        if (isTraceShown())
        {
            // -1 stands for no level, as opposed to 0 for silence.
            traceLevels = {-1.0f, -1.0f};
            roll.setVoiceLevels (-1.0f, -1.0f);
        }
        return;
    }
    const float a = engine.display.meterA.load(), b = engine.display.meterB.load();
    traceLevels = {a, b};
    roll.setVoiceLevels (a, b);
    if (!takeRuns)
        return;
    const int mode = hooks.traceLaneMode ? hooks.traceLaneMode() : -1;
    float laneValue = -1.0f;
    // Modes 1 to 3 read a fixed controller and mode 4 the selected lane. Another mode, or no
    // selected lane, leaves the value at -1.
    switch (mode)
    {
        case 1: laneValue = engine.routeValueForCc (-1); break;
        case 2: laneValue = engine.routeValueForCc (74); break;
        case 3: laneValue = engine.routeValueForCc (10); break;
        case 4:
        {
            const int cc = hooks.selectedCcLaneController ? hooks.selectedCcLaneController() : -1;
            laneValue = cc >= 0 ? engine.routeValueForCc (cc) : -1.0f;
            break;
        }
        default: break;
    }
    roll.appendVoiceTracePoint (hooks.playheadBeat ? hooks.playheadBeat() : 0.0, a, b, laneValue, mode,
                                engine.routeValueForCc (-1), engine.routeValueForCc (74), engine.routeValueForCc (10));
}

int VoiceTakes::voiceBusIndex() const
{
    return processor.getVoiceBusReader().getBusIndex();
}

int VoiceTakes::blockSize() const
{
    // The processor may not have a block size yet, so 0 is answered with 512 and callers get a
    // usable number.
    const int size = processor.getBlockSize();
    return size > 0 ? size : 512;
}

double VoiceTakes::sampleRate() const
{
    const double rate = processor.getSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

void VoiceTakes::testBeep()
{
    processor.requestTestTone();
}

void VoiceTakes::playLatencyBeep()
{
    const int ch = VoiceEngine::voiceChannel;
    sendUiMidi (juce::MidiMessage::noteOn (ch, 81, (juce::uint8)127));
    std::weak_ptr<bool> guard = alive;
    // The note-off runs later through callAfterDelay, so the callback checks the guard before it
    // uses this.
    callAfterDelay (latencyBeepMs, [this, guard, ch] {
        if (!guard.expired())
            sendUiMidi (juce::MidiMessage::noteOff (ch, 81, (juce::uint8)0));
    });
}

void VoiceTakes::callAfterDelay (int delayMs, std::function<void()> call)
{
    if (hooks.callAfterDelay)
        hooks.callAfterDelay (delayMs, std::move (call));
    else
        juce::Timer::callAfterDelay (delayMs, std::move (call));
}

void VoiceTakes::armPedalLearning()
{
    processor.getVoiceControlKey().startLearning();
}

void VoiceTakes::clearPedal()
{
    processor.getVoiceControlKey().forget();
}

bool VoiceTakes::isPedalLearning() const
{
    return processor.getVoiceControlKey().isLearning();
}

int VoiceTakes::learnedPedal() const
{
    return processor.getVoiceControlKey().learnedKey();
}

int VoiceTakes::hostedSynthLatency() const
{
    // A negative latency from the hosted plug-in counts as none.
    return std::max (0, processor.getSynthHost().getPluginLatencySamples());
}

juce::String VoiceTakes::stateName() const
{
    auto& sequence = roll.getSequence();
    const auto states = sequence.getStates();
    const int current = sequence.getCurrentStateId();
    // The result is empty when there is no state list or when no entry has the current id.
    if (states != nullptr)
        for (const auto& state : *states)
            if (state.id == current)
                return juce::String (state.name);
    return {};
}
} // namespace quillotone
