// The roll's audio export: the sketch's notes rendered offline with a private copy of the
// built-in synth on the render job's thread, then the result, the silence warning, the cancel
// notice or the failure told.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/panels/AudioExportRender.h"
#include "hosting/SynthHost.h"
#include "instruments/synth/BuiltInSynth.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

void QuillotoneAudioProcessorEditor::startAudioExportRender (bool forScan)
{
    juce::ignoreUnused (forScan); // the render for a scan layer comes with the scan's entry
    if (renderJob == nullptr || renderJob->isRunning())
        return;
    auto& host = processor.getSynthHost();
    if (host.loadPending.load())
    {
        infoBox ("Export Audio", "Please wait for the synth to finish loading, then render again.");
        return;
    }
    const int kind = processor.getRequestedInstrumentKind();
    if (!host.isReady() && kind == quillotone::instrumentKindNone)
    {
        infoBox ("Export Audio", "No synth loaded. Load a synth, built-in synth, or sampler first to render audio.");
        return;
    }
    if (host.isReady() || kind != quillotone::instrumentKindSynth)
    {
        // Only the built-in synth can be copied for a render so far; the live instruments stay with
        // the audio device.
        infoBox ("Export Audio", "Offline rendering works with the built-in Quillotone Synth for now. Choose it in the synth view to render.");
        return;
    }

    const auto& sketch = processor.getSketchSettings();
    quillotone::RenderSettings settings;
    settings.sampleRate = exportSettings.sampleRate;
    settings.bpm = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : 120.0;
    const auto [start, end] = computeRenderRange (exportSettings.rangeMode);
    settings.startBeat = start;
    settings.endBeat = end;
    settings.tailSeconds = exportSettings.tailSeconds;
    settings.flac = exportSettings.compressed;
    settings.bitDepth = settings.flac ? juce::jmin (24, exportSettings.bitDepth) : exportSettings.bitDepth;
    settings.midiOutputMode = sketch.midiOutputMode;
    settings.mpePitchBendRange = sketch.mpePitchBendRange;
    settings.monoBendRange = sketch.monoBendRange;
    settings.mpeManagerBendRange = sketch.mpeManagerBendRange;
    settings.mpeWheelEnabled = sketch.mpeWheelEnabled;

    auto outcome = std::make_shared<RenderOutcome>();
    outcome->totalSeconds = (double) quillotone::renderLengthSamples (settings) / settings.sampleRate;
    outcome->description = quillotone::describeRender (settings);
    settings.progressOut = &outcome->progress;
    settings.midiEventsOut = &outcome->midiEvents;
    settings.peakOut = &outcome->peak;
    settings.noteOnsOut = &outcome->noteOns;
    const auto output = quillotone::makeAudioExportFile (settings.flac);
    std::vector<NoteData> notes (pianoRoll.getLocalNotes().begin(), pianoRoll.getLocalNotes().end());
    const auto params = processor.getBuiltInSynth().getParams();
    lastRenderOutcome = outcome;

    renderJob->start (
        [output, notes, settings, params, outcome] (const std::atomic<bool>& cancel) -> juce::File
        {
            auto synth = std::make_unique<BuiltInSynth>();
            synth->editParams ([&params] (SynthParams& p) { p = params; });
            synth->prepareToPlay (settings.sampleRate);
            bool ok = false;
            try
            {
                ok = quillotone::exportAudio (
                    output, [&synth] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { synth->renderNextBlock (buffer, midi); },
                    notes, settings, &cancel);
            }
            catch (...)
            {
                output.deleteFile();
                ok = false;
            }
            outcome->ok = ok;
            outcome->cancelled = cancel.load();
            return ok ? output : juce::File();
        },
        [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this), outcome] (const juce::File& rendered)
        {
            if (safe != nullptr)
                safe->finishAudioExport (*outcome, rendered);
        });
}

void QuillotoneAudioProcessorEditor::finishAudioExport (const RenderOutcome& outcome, const juce::File& rendered)
{
    repaint();
    if (outcome.ok && outcome.peak < 1.0e-5f)
        warnBox ("Export is silent",
                 outcome.noteOns == 0
                     ? juce::String ("The render produced no MIDI at all, so the synth had nothing to play. The export range covers no notes - "
                                     "check the loop range if you exported a loop rather than everything.")
                     : "Quillotone generated " + juce::String (outcome.midiEvents)
                           + " MIDI events, but the synth returned silence for every one of them. Usually the synth was still loading its "
                             "patch, or its output is routed somewhere Quillotone cannot see. Play the roll first to confirm you hear it, then "
                             "export.");
    if (outcome.cancelled)
    {
        showToast ("Export cancelled", "Nothing was written.");
        return;
    }
    if (!outcome.ok || !rendered.existsAsFile())
    {
        warnBox ("Export Audio", "Failed to render audio. Make sure a synth is loaded and try again.");
        return;
    }
    lastRenderedFile = rendered;
    const auto peakText = outcome.peak <= 1.0e-5f ? juce::String ("SILENT")
                                                  : juce::String (juce::jmax (-100.0, 20.0 * std::log10 ((double) outcome.peak)), 1) + " dBFS";
    infoBox ("Audio rendered", rendered.getFileName() + "\n" + outcome.description + "\n" + juce::String (outcome.totalSeconds, 1) + "s   "
                                   + juce::String ((double) rendered.getSize() / 1048576.0, 1) + " MB\n" + juce::String (outcome.midiEvents)
                                   + " MIDI events   peak " + peakText);
}
