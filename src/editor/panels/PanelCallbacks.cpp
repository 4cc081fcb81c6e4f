// What the editor does for its large children: the mixer's requests, the glow it pulses on its
// panels, and the roll's audio export with its summary line.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/PlatformWindowing.h"
#include "pianoroll/PianoRollEditor.h"
#include "services/GamepadManager.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/mouse/RollServices.h"
#include "processor/HostParameters.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>

// The callbacks capture the editor by plain pointer, so they may run only while it exists.
void QuillotoneAudioProcessorEditor::installPanelCallbacks()
{
    mixerPanel.onShowSynth = [this] { setActiveTab (synthViewTab); };
    mixerPanel.onParameterToLane = [this] (int index, const juce::String& name) { parameterToLane (index, name); };
    mixerPanel.onMoved = [] (juce::Point<int> at)
    {
        // Kept while the drag runs; saved when it ends.
        auto& settings = AppSettings::instance();
        settings.mixerPanelX = at.x;
        settings.mixerPanelY = at.y;
    };
    mixerPanel.pulse = [this] { return panelPulse(); };
    // Docked FX editors open over the hosted panel.
    mixerPanel.setFrameHost (&hostedPanel);
    renderJob = std::make_unique<quillotone::AudioRenderJob> (processor);
    installRollRequests();
}

// Fills the roll's request table, through which it reaches files, transport and export. The action
// objects are looked up through the editor when a request runs, so they need to exist by then, not
// at the time of this call.
void QuillotoneAudioProcessorEditor::installRollRequests()
{
    auto& requests = pianoRoll.editorRequests;
    // Plays from the beat, or stops what plays.
    requests.localPlay = [this] (double beat) { processor.toggleTransport (beat); };
    requests.exportMidi = [this] (int layout) { noteFileActions->exportMidiFile (layout); };
    requests.save = [this] { fileActions->saveSketch(); };
    requests.saveAs = [this] { fileActions->saveSketchAs(); };
    // The roll gives a start and an end, but the processor wants a length: beats 4 to 6 become
    // start 4, length 2.
    requests.preview = [this] (const NoteSequence::NoteList& notes, double start, double end)
    { return processor.startPreview (notes, start, end - start, true, 0); };
    requests.stopPreview = [this] { processor.stopPreview (-1); };
    requests.previewPlaying = [this] { return processor.getNoteAudition().isActive(); };
    requests.exportAudio = [this] { exportAudioFromRoll(); };
    requests.exportSummary = [this] { return exportSummary(); };
    requests.closePluginEditor = [this]
    {
        hostedPanel.clearPluginEditor();
        hostedPanel.destroyFloatWindow();
    };

    // The processor asks whether the roll lets an edit go ahead.
    processor.editBlockedQuery = [this] { return pianoRoll.checkEditBlocked().isNotEmpty(); };
    pianoRoll.setHostBypassFlag (processor.getHostBypassFlag());
    // The stick scale is read on each call, so a changed setting acts on the next gamepad state.
    gamepadToRoll = [this] (const quillotone::GamepadState& state, const quillotone::ButtonEdges& edges)
    { pianoRoll.handleGamepad (state, edges, quillotone::GamepadManager::getInstance().stickScale); };

    // The standalone program's game controller goes to the roll.
    if (PlatformWindowing::get().isStandalone() && AppSettings::instance().gamepadEnabled)
    {
        auto& pad = quillotone::GamepadManager::getInstance();
        // The handler is in place before start(), so no state can arrive without a receiver.
        pad.onState = [this] (const quillotone::GamepadState& state, const quillotone::ButtonEdges& edges)
        {
            if (gamepadToRoll)
                gamepadToRoll (state, edges);
        };
        gamepadStarted = pad.start();
    }
}

float QuillotoneAudioProcessorEditor::panelPulse() const
{
    // The strip's learn glow while it learns, else the editor's own pulse.
    if (paramStrip.isLearning())
        return paramStrip.learnPulse();
    // A running pulse swings between 0.05 and 0.55. The -1 of a stopped one lies outside that
    // range, so it can't be mistaken for a faint glow.
    return pulseOn ? std::sin (pulsePhase) * 0.25f + 0.3f : -1.0f;
}

// Shows the CC lane of a mapped parameter in the roll, adding the lane if the sequence has none
// for it.
void QuillotoneAudioProcessorEditor::parameterToLane (int index, const juce::String& name)
{
    juce::ignoreUnused (name); // the processor's mapping names the lane
    setActiveTab (pianoRollTab);
    // Each slot gets its own negative number, slot 3 giving -1003, which can't collide with MIDI
    // controllers 0 to 127. An existing lane is found again by this number, not by its name.
    const int controller = -1000 - index;
    auto laneName = processor.getMappedParameterName (index);
    // A slot bound to an FX slot's mix has no synth target but does have its name.
    if (auto* p = processor.getMappableParameter (index); laneName.isEmpty() && p != nullptr && p->getTarget() == quillotone::fxMixTarget)
        laneName = p->getMappedName();
    // Last resort when neither the mapping nor an FX mix slot has a name; index 0 reads "Param 1".
    if (laneName.isEmpty())
        laneName = "Param " + juce::String (index + 1);
    int laneId = -1;
    {
        // Search and change happen under one lock, so the lane list can't change between them for
        // others that take it. The loop ends before the sequence is modified, and a lane already
        // there is renamed to the current mapping name instead of being doubled.
        const juce::ScopedLock lock (processor.getSketchStateLock());
        auto& sequence = processor.getLiveSequence();
        for (const auto& lane : sequence.getCCLanes())
            if (lane.ccNumber == controller)
            {
                laneId = lane.id;
                break;
            }
        if (laneId >= 0)
            sequence.renameCCLane (laneId, laneName.toStdString());
        else
            laneId = sequence.addCCLane (controller, laneName.toStdString(), -1);
    }
    // With no valid lane id the expression panel keeps what it was showing.
    if (laneId < 0)
        return;
    auto& state = pianoRoll.getState();
    state.expressionLaneShown = 4;
    state.expressionCcLaneId = laneId;
    if (!state.expressionPanelOpen)
    {
        state.expressionPanelOpen = true;
        pianoRoll.wakeTimer();
    }
    pianoRoll.repaint();
}

//==================================================================================================
std::pair<double, double> QuillotoneAudioProcessorEditor::computeRenderRange (int mode)
{
    // Returns start and end in beats. Mode 2 is the selection and mode 1 the loop; when either has
    // no usable span, the range falls through to the whole sketch from beat 0.
    const auto& notes = pianoRoll.getLocalNotes();
    if (mode == 2)
    {
        // The span of the selected notes.
        const auto& selection = pianoRoll.getState().selection;
        // Starting values so extreme that the first selected note replaces both. Notes at 2
        // (length 1) and 5 (length 2) give 2 to 7; with nothing selected, end stays below start
        // and the mode drops to 0.
        double start = 1.0e300, end = -1.0e300;
        for (const auto& n : notes)
            if (selection.isSelected (n.id))
            {
                start = std::min (start, n.startBeat);
                end = std::max (end, n.startBeat + n.lengthBeats);
            }
        if (end > start)
            return {start, end};
        mode = 0;
    }
    if (mode == 1)
    {
        // The roll's loop, from its start as the loop's MIDI export has it.
        const double end = quillotone::getSketchLengthBeats (pianoRoll.getView(), pianoRoll.getState(), notes, false);
        // An end of 100000 beats or more counts as no loop end. A loop start at or past the end is
        // replaced by 0, so the range never comes out empty or reversed for a positive end.
        const double start = pianoRoll.getState().loopStart;
        if (end < 100000.0)
            return {start > 0.0 && start < end ? start : 0.0, end};
    }
    const double bar = processor.getBeatsPerBar();
    // At least four bars: with 4 beats to the bar, a sketch of one short note still gives 0 to 16.
    return {0.0, std::max (4.0 * bar, quillotone::getNotesEndInWholeBars (notes, bar))};
}

// The stored range mode, or 0 when the loop has no end or nothing is selected. The summary and the
// export both go through here, so they agree on the range. The cast is there to call the roll's
// accessors; nothing is assigned through it.
int QuillotoneAudioProcessorEditor::effectiveRenderRangeMode() const
{
    int mode = exportSettings.rangeMode;
    auto& roll = const_cast<PianoRollEditor&> (pianoRoll);
    if (mode == 1
        && quillotone::getSketchLengthBeats (roll.getView(), roll.getState(), roll.getLocalNotes(), false) >= 100000.0)
        mode = 0;
    if (mode == 2 && roll.getState().selection.empty())
        mode = 0;
    return mode;
}

juce::String QuillotoneAudioProcessorEditor::exportSummary()
{
    // A missing tempo counts as 120, which also keeps the division below from dividing by zero.
    const double tempo = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : 120.0;
    const auto [start, end] = computeRenderRange (effectiveRenderRangeMode());
    // Beats become seconds and the tail is added: 16 beats at 120 BPM are 8 s, and a 2 s tail
    // makes 10.
    const double seconds = (end - start) / (tempo / 60.0) + exportSettings.tailSeconds;
    const int bytesPerSample = exportSettings.bitDepth == 32 ? 4 : std::max (2, exportSettings.bitDepth / 8);
    // Two channels are assumed. 10 s at 48000 Hz and 24 bits is 2880000 bytes, shown as "~2.7 MB";
    // compressed, the factor 0.6 makes it "~1.6 MB (est.)".
    double megabytes = seconds * exportSettings.sampleRate * 2.0 * bytesPerSample / 1048576.0;
    if (exportSettings.compressed)
        megabytes *= 0.6;
    const int whole = (int) seconds;
    juce::StringArray parts;
    parts.add (juce::String (juce::roundToInt (end - start)) + " beats");
    parts.add (juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2));
    parts.add ("~" + (megabytes < 10.0 ? juce::String (megabytes, 1) : juce::String (juce::roundToInt (megabytes))) + " MB"
               + (exportSettings.compressed ? " (est.)" : ""));
    if (!exportSettings.effectsIncluded)
        parts.add ("dry");
    // The separator is not ASCII, so it has to go through fromUTF8; juce::String's plain char
    // constructor expects ASCII.
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}

void QuillotoneAudioProcessorEditor::exportAudioFromRoll()
{
    if (isRenderBusy())
    {
        showToast ("A render is already running", "Wait for it to finish or cancel it");
        return;
    }
    if (processor.getSynthHost().isReady() || processor.hasBuiltInInstrument())
    {
        // The mode that really applies is written back, so the export begins with a range that
        // exists; the setting stays changed afterwards.
        exportSettings.rangeMode = effectiveRenderRangeMode();
        if (startAudioExport)
            startAudioExport (0);
        else
            startAudioExportRender (false);
        return;
    }
    const juce::String title ("Export Audio"), text ("No synth loaded. Load a synth, built-in synth, or sampler first to render audio.");
    infoBox (title, text);
}
