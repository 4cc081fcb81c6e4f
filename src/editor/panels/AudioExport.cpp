// The roll's audio export and the render for a scan: the sketch's notes rendered offline on the
// render job's thread with copies of the instrument in use and of the FX chain (the live ones stay
// with the audio device), then the result frame, the scan layer, the silence warning, the cancel
// notice or the failure told.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/panels/AudioExportRender.h"
#include "editor/panels/RenderInstrument.h"
#include "editor/panels/ScanEntryComp.h"
#include "hosting/FxChain.h"
#include "hosting/SynthHost.h"
#include "instruments/synth/BuiltInSynth.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "processor/InstrumentSelection.h"
#include "processor/InterfaceAccessors.h"
#include "extraction/ScanLayerList.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

namespace
{
    using SafeEditor = juce::Component::SafePointer<QuillotoneAudioProcessorEditor>;
    using quillotone::RenderInstrumentKind;

    // The copies a render loads asynchronously (the hidden hosted synth, the FX chain); the render
    // starts once none is outstanding. Message thread.
    struct RenderPreparation
    {
        quillotone::RenderInstrumentSetup setup;
        // The hosted synth counts as one and the whole FX chain as one, however many slots it has,
        // so the value runs from 0 to 2.
        int outstanding = 0;
        // Filled when the synth's copy cannot be made. A missing FX plug-in does not set it, so
        // the render goes on without that effect.
        juce::String failure;
    };

    bool chainHasPlugins (quillotone::FxChain& chain)
    {
        for (int i = 0; i < quillotone::FxChain::numSlots; ++i)
            if (chain.getSlot (i).plugin != nullptr)
                return true;
        return false;
    }

    // A hidden copy made for a render: released and freed where its last holder lets go. Every
    // holder does so on the message thread, where the copy was made (the render job lets its work
    // go there once the render's thread has ended, at the latest when the editor goes).
    template <typename Copy>
    std::shared_ptr<Copy> releasedWhenLastGoes (Copy* copy)
    {
        // The custom deleter is needed because a prepared processor must release its resources
        // before it is destroyed, and a plain shared_ptr would just delete it.
        return std::shared_ptr<Copy> (copy,
                                      [] (Copy* c)
                                      {
                                          c->releaseResources();
                                          delete c;
                                      });
    }
} // namespace

// Works in three stages: check and collect the settings, load the copies asynchronously, then
// launch the render job. The stages are joined by callbacks that can run after this method has
// returned, so what they need is held by value or through shared pointers, and the editor through
// a SafePointer.
void QuillotoneAudioProcessorEditor::startAudioExportRender (bool forScan)
{
    if (renderJob == nullptr || isRenderBusy())
        return;
    // A full layer list would refuse the render only after it ran.
    if (forScan && !exportSettings.replaceActiveLayer
        && (int) processor.scanLayers.layers.size() >= ScanLayerList::kMaxLayers)
    {
        showToast ("Scan layers are full", "Delete one of the 8 layers, then render");
        return;
    }
    auto& host = processor.getSynthHost();
    const juce::String title ("Export Audio");
    // While a load is pending there is no finished instrument whose state could be copied.
    if (host.loadPending.load())
    {
        infoBox (title, "Please wait for the synth to finish loading, then render again.");
        return;
    }
    const int kind = processor.getRequestedInstrumentKind();
    // A ready hosted synth takes precedence; the built-in kind matters just when there is none.
    if (!host.isReady() && kind == quillotone::instrumentKindNone)
    {
        infoBox (title, "No synth loaded. Load a synth, built-in synth, or sampler first to render audio.");
        return;
    }
    // The live transport stops: the render plays the sketch itself.
    processor.stopInternalTransport();

    const auto& sketch = processor.getSketchSettings();
    quillotone::RenderSettings settings;
    // A scan uses the device's rate, whatever the export settings say. The fallbacks of 44100 Hz
    // here and 120 BPM below keep later divisions by rate and tempo away from zero.
    const double deviceRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    settings.sampleRate = forScan ? deviceRate : exportSettings.sampleRate;
    settings.bpm = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : 120.0;
    // A scan passes on range 1 or else 0, so another stored value falls back to 0. An export
    // passes its own mode through unchanged.
    const auto [start, end] = computeRenderRange (forScan ? (exportSettings.scanRange == 1 ? 1 : 0) : exportSettings.rangeMode);
    settings.startBeat = start;
    settings.endBeat = end;
    settings.tailSeconds = forScan ? 2.0 : exportSettings.tailSeconds;
    settings.flac = !forScan && exportSettings.compressed;
    // FLAC is capped at 24 bits: a chosen 32 becomes 24 and a chosen 16 stays. A scan is not FLAC
    // and takes 32 whatever the export settings hold.
    settings.bitDepth = forScan ? 32 : (settings.flac ? juce::jmin (24, exportSettings.bitDepth) : exportSettings.bitDepth);
    settings.normalize = !forScan && exportSettings.secondFlag;
    settings.midiOutputMode = sketch.midiOutputMode;
    settings.mpePitchBendRange = sketch.mpePitchBendRange;
    settings.monoBendRange = sketch.monoBendRange;
    settings.mpeManagerBendRange = sketch.mpeManagerBendRange;
    settings.mpeWheelEnabled = sketch.mpeWheelEnabled;
    const bool includeFx = forScan || exportSettings.effectsIncluded;
    settings.includeEffects = includeFx;

    // Shared because the load callbacks fill it in after this method has returned.
    auto prep = std::make_shared<RenderPreparation>();
    auto& setup = prep->setup;
    juce::String labelName ("Synth");
    setup.tempo = settings.bpm;
    {
        auto lanes = std::make_shared<NoteSequence::PublishedCCLanes>();
        lanes->version = 1;
        lanes->lanes = processor.getLiveSequence().getCCLanes();
        setup.lanes = std::move (lanes);
    }
    // Two names are kept: setup.name appears in the message about a failed copy, labelName becomes
    // part of the scan layer's label. The synth's state is fetched further down, where its copy is
    // requested.
    if (host.isReady())
    {
        setup.kind = RenderInstrumentKind::hosted;
        setup.name = host.getDescription().name;
        labelName = host.getPluginName();
    }
    else
    {
        // The sampler, kit and SF Loader write their state into this element. The built-in synth
        // leaves it empty and travels as parameters instead.
        auto state = std::make_shared<juce::XmlElement> ("RenderInstrument");
        switch (kind)
        {
            case quillotone::instrumentKindSampler:
                setup.kind = RenderInstrumentKind::sampler;
                setup.name = "Quillotone Sampler";
                labelName = "Sampler";
                processor.getSampler().saveState (*state);
                break;
            case quillotone::instrumentKindDrumKit:
                setup.kind = RenderInstrumentKind::drumKit;
                setup.name = "Quillotone Kit";
                labelName = "Kit";
                processor.getDrumKit().saveState (*state, true);
                break;
            case quillotone::instrumentKindSoundFont:
                setup.kind = RenderInstrumentKind::soundFont;
                setup.name = "Quillotone SF Loader";
                labelName = "SF Loader";
                processor.getSoundFontPlayer().saveState (*state);
                break;
            // Also takes a kind not listed above; the kind for no instrument was already turned
            // away.
            default:
                setup.kind = RenderInstrumentKind::synth;
                setup.name = "Quillotone Synth";
                setup.synthParams = processor.getBuiltInSynth().getParams();
                break;
        }
        setup.state = std::move (state);
    }

    // The notes as the processor plays them (the roll's own copy may not have caught up with a
    // sketch that was just loaded).
    auto notes = processor.getLiveSequence().getNotes();
    // Cleared before the progress box appears: a request left over from an earlier render would
    // make launch give up at once.
    renderCancelRequested = false;
    renderPreparing = true;
    // The plug-in's own window cannot be used while its sound is rendered.
    setDetachedSynthWindowEnabled (false);

    // Written by the render's thread and read by the progress box, hence atomic. Shared ownership
    // lets either side end first.
    auto progress = std::make_shared<std::atomic<float>> (0.0f);
    {
        auto body = std::make_unique<quillotone::ExportProgressComp> (progress, forScan);
        auto modal = std::make_unique<HouseModal> (forScan ? "Rendering for Scan" : "Exporting Audio", std::move (body), juce::String(), "Cancel");
        modal->dismissOnBackdropClick = false;
        // The result's value is ignored, so however the box reports back, the render is cancelled.
        // During preparation launch looks at the request; the loads themselves are not
        // interrupted.
        modal->onResult = [safe = SafeEditor (this)] (bool)
        {
            if (safe != nullptr)
                safe->cancelRender();
        };
        showHouseModal (renderProgressModal, std::move (modal));
    }

    const SafeEditor safe (this);
    // Runs once every copy is there (or could not be made).
    auto launch = [safe, prep, settings, notes, forScan, progress, labelName]() mutable
    {
        // The editor may have been closed while the copies loaded. Nothing is started or told
        // then, and the copies go when the callbacks drop the preparation.
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        editor->renderPreparing = false;
        auto outcome = std::make_shared<RenderOutcome>();
        // A cancel wins over a failure: if both happened, the cancel notice is shown rather than
        // the warning.
        if (editor->renderCancelRequested || prep->failure.isNotEmpty())
        {
            // The render job has not been started at this point, so its completion callback cannot
            // close the box or enable the window; it is done here.
            editor->closeRenderProgressModal();
            editor->setDetachedSynthWindowEnabled (true);
            if (prep->failure.isNotEmpty() && !editor->renderCancelRequested)
                editor->warnBox (forScan ? "Render for Scan" : "Export Audio", prep->failure);
            else
                editor->showToast (forScan ? "Scan render cancelled" : "Export cancelled", "Nothing was written.");
            return;
        }
        // The sample count includes what renderLengthSamples makes of the settings; 480000 samples
        // at 48000 Hz give 10 seconds.
        outcome->totalSeconds = (double) quillotone::renderLengthSamples (settings) / settings.sampleRate;
        outcome->description = quillotone::describeRender (settings);
        // These are raw pointers into the outcome. They stay valid because the work and the
        // completion callback both hold the outcome, and they must be set before the settings are
        // captured below.
        settings.progressOut = &outcome->progress;
        settings.midiEventsOut = &outcome->midiEvents;
        settings.peakOut = &outcome->peak;
        settings.noteOnsOut = &outcome->noteOns;
        settings.normalizeFailureOut = &outcome->normalizeFailure;
        const auto output = forScan ? quillotone::makeScanRenderFile() : quillotone::makeAudioExportFile (settings.flac);
        editor->lastRenderOutcome = outcome;
        const auto label = labelName + " " + juce::Time::getCurrentTime().formatted ("%H:%M");
        const double tempo = settings.bpm, startBeat = settings.startBeat;
        // Copied out before this callback gives up its hold on the preparation, so the work owns
        // what it needs and does not depend on the loading stage.
        auto setup = prep->setup;
        prep.reset();

        // The first function is the work on the job's thread and must not touch the editor; the
        // second takes the result back to it. What passes between them is the outcome and the
        // returned file.
        const bool started = editor->getRenderJob().start (
            [output, notes, settings, setup, outcome, progress] (const std::atomic<bool>& cancel) mutable -> juce::File
            {
                bool ok = false;
                {
                    // The inner block ends the instrument's life before the file is deleted or the
                    // outcome is completed.
                    quillotone::RenderInstrument instrument (setup);
                    // The MIDI function refers to the local instrument, so it goes into a copy of
                    // the settings that dies with it. In the outer settings it would be left with
                    // a dangling reference.
                    auto run = settings;
                    run.blockMidi = [&instrument] (double startBeat, double lengthBeats, int n, bool inRange, juce::MidiBuffer& midi)
                    { instrument.generateMidi (startBeat, lengthBeats, n, inRange, midi); };
                    // An exception from the instrument or the writer is turned into a failed
                    // render here instead of leaving the thread's function.
                    try
                    {
                        // If the instrument cannot be prepared, ok stays false and the export is
                        // not attempted.
                        if (instrument.prepare (run.sampleRate, run.blockSize))
                            ok = quillotone::exportAudio (
                                output, [&instrument, &outcome, &progress] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                                {
                                    instrument.render (buffer, midi);
                                    // The export reports into the outcome, while the progress box
                                    // watches its own value, so it is passed on after each
                                    // rendered block.
                                    progress->store (outcome->progress.load());
                                },
                                std::vector<NoteData> (notes.begin(), notes.end()), run, &cancel);
                    }
                    catch (...)
                    {
                        ok = false;
                    }
                }
                // A failed or interrupted export can leave a partial file behind.
                if (!ok)
                    output.deleteFile();
                // A render whose peak stayed where it was is not described as normalised.
                if (ok && settings.normalize && outcome->normalizeFailure.isNotEmpty())
                {
                    auto plain = settings;
                    plain.normalize = false;
                    outcome->description = quillotone::describeRender (plain);
                }
                outcome->ok = ok;
                outcome->cancelled = cancel.load();
                return ok ? output : juce::File();
            },
            [safe, outcome, forScan, tempo, startBeat, label] (const juce::File& rendered)
            {
                if (safe == nullptr)
                    return;
                // The progress box goes first, as both finishing methods may open a box or toast
                // of their own.
                safe->closeRenderProgressModal();
                if (forScan)
                    safe->finishScanRender (*outcome, rendered, tempo, startBeat, label);
                else
                    safe->finishAudioExport (*outcome, rendered);
            });
        // Without a started job the progress box would stay open and the synth's window disabled,
        // so both are undone here.
        if (!started)
        {
            editor->closeRenderProgressModal();
            editor->setDetachedSynthWindowEnabled (true);
        }
    };

    // The hidden copy of the hosted synth, with the played one's state, made and prepared here.
    if (setup.kind == RenderInstrumentKind::hosted)
    {
        ++prep->outstanding;
        auto* instance = host.getPluginInstance();
        // The played synth's state is taken now, so changes made while the copy loads do not reach
        // the render. The block is shared because the callback reads it later.
        auto state = std::make_shared<juce::MemoryBlock>();
        if (instance != nullptr)
            instance->getStateInformation (*state);
        const double rate = settings.sampleRate;
        const int blockSize = settings.blockSize;
        auto onLoaded = [safe, prep, state, rate, blockSize, launch] (std::unique_ptr<juce::AudioPluginInstance> copy,
                                                                      const juce::String& error) mutable
        {
            // A failed load is noted but does not return early: the count below must still go
            // down, or launch would not run and the failure would not be told.
            if (copy == nullptr)
                prep->failure = "Could not load a second copy of " + prep->setup.name + " to render"
                                + (error.isNotEmpty() ? ": " + error : juce::String());
            else
            {
                // State and buses are set before prepareToPlay, because JUCE expects the bus
                // layout to be settled by the time a processor is prepared.
                copy->setStateInformation (state->getData(), (int) state->getSize());
                copy->enableAllBuses();
                copy->setRateAndBufferSizeDetails (rate, blockSize);
                copy->prepareToPlay (rate, blockSize);
                prep->setup.hosted = releasedWhenLastGoes (copy.release());
            }
            // Whichever of the synth and the FX chain finishes last starts the render.
            if (--prep->outstanding == 0)
                launch();
        };
        const auto description = host.getDescription();
        // When set, makeRenderInstance supplies the copy instead of the format manager; either way
        // the result arrives at the same callback.
        if (makeRenderInstance)
            makeRenderInstance (description, rate, std::move (onLoaded));
        else
            host.getFormatManager().createPluginInstanceAsync (
                description, rate, blockSize,
                [onLoaded = std::move (onLoaded)] (std::unique_ptr<juce::AudioPluginInstance> copy, const juce::String& error) mutable
                { onLoaded (std::move (copy), error); });
    }

    // The FX chain's own copy: the same plug-ins, settings and states, loaded anew. Each saved slot
    // ends once, loaded or missing.
    auto& chain = processor.getFxChain();
    // No state is written when effects are left out or the chain is empty. The element is then
    // null, the slot count stays 0 and no chain copy is made.
    auto element = includeFx && chainHasPlugins (chain) ? chain.writeState() : nullptr;
    // This must equal the number of slots that will report back. Too high and the wait would not
    // end; too low and the render would start before the chain is complete. Saved indexes 0 and 2
    // plus a child without an index count as 2, since the default -1 is not a slot.
    int slots = 0;
    if (element != nullptr)
        for (const auto* child : element->getChildWithTagNameIterator ("Slot"))
            slots += quillotone::FxChain::isSlotIndex (child->getIntAttribute ("index", -1)) ? 1 : 0;
    {
        if (slots > 0)
        {
            auto copy = releasedWhenLastGoes (new quillotone::FxChain());
            prep->setup.fx = copy;
            ++prep->outstanding;
            const double rate = settings.sampleRate;
            const int blockSize = settings.blockSize;
            // One counter for both ways a slot can end, so loaded and missing slots add up to the
            // same total.
            auto waiting = std::make_shared<int> (slots);
            // The chain is captured as a plain pointer; the captured preparation keeps it alive
            // through setup.fx.
            auto slotDone = std::make_shared<std::function<void()>> (
                [prep, waiting, chainCopy = copy.get(), rate, blockSize, launch]() mutable
                {
                    if (--*waiting != 0)
                        return;
                    // Prepared once, after the last slot has ended: with three slots the count
                    // goes 2, 1, 0, and the first two calls return above.
                    chainCopy->prepareToPlay (rate, blockSize);
                    if (--prep->outstanding == 0)
                        launch();
                });
            // The chain keeps only a weak hold, so the copy and its preparation do not own each other.
            copy->onSlotMissing = [weak = std::weak_ptr<std::function<void()>> (slotDone)] (int, const juce::String&)
            {
                // A report that comes after the function is gone is ignored.
                if (auto done = weak.lock())
                    (*done)();
            };
            // This callback holds the function strongly, which keeps it alive while slots are
            // still loading.
            copy->readState (*element, host.getFormatManager(), [slotDone] { (*slotDone)(); });
        }
    }

    // A built-in instrument without effects has nothing to wait for, so the render is launched
    // within this call.
    if (prep->outstanding == 0)
        launch();
}

void QuillotoneAudioProcessorEditor::finishScanRender (const RenderOutcome& outcome, const juce::File& rendered, double tempo,
                                                       double startBeat, const juce::String& label)
{
    setDetachedSynthWindowEnabled (true);
    repaint();
    // Tested before ok, because a render stopped midway is also not ok and would otherwise be
    // reported as a failure.
    if (outcome.cancelled)
    {
        showToast ("Scan render cancelled", "Nothing was written.");
        return;
    }
    if (!outcome.ok || !rendered.existsAsFile())
    {
        warnBox ("Render for Scan", "Failed to render audio. Make sure a synth is loaded and try again.");
        return;
    }
    lastRenderedFile = rendered;
    quillotone::scan::ScanLayerRequest request;
    request.path = rendered.getFullPathName();
    request.name = label;
    // The audio was rendered at this tempo, so both tempos agree. The start beat becomes the
    // layer's offset: a render that begins at beat 16 is placed at beat 16.
    request.projectBpm = tempo;
    request.audioBpm = tempo;
    request.beatOffset = startBeat;
    request.origin = 1;
    request.ownsFile = true;
    // With an empty list there is no active layer to replace, so the render is added instead.
    request.replaceActive = exportSettings.replaceActiveLayer && !processor.scanLayers.layers.empty();
    // Through the roll, as a loaded file is: the layer's analysis tells the roll when its picture
    // is ready, and the roll's tick follows the load, so the spectrogram shows without another
    // repaint from elsewhere. A full list is reported by the roll, and the render deleted there.
    const auto result = quillotone::scan::addLayerToRoll (pianoRoll, request);
    if (result != quillotone::scan::StartResult::started)
    {
        // The file is deleted here for the other refusals, as no layer took it over. For a full
        // list both the message and the deletion are left to the roll.
        if (result != quillotone::scan::StartResult::layersFull)
        {
            rendered.deleteFile();
            showToast ("Scan Audio", "The render could not be scanned");
        }
        return;
    }
    showToast ("Render added to Scan", "Analyzing " + label + "...");
    pianoRoll.repaint();
}

void QuillotoneAudioProcessorEditor::setDetachedSynthWindowEnabled (bool enabled)
{
    if (detachedWindow != nullptr)
        detachedWindow->setEnabled (enabled);
}

void QuillotoneAudioProcessorEditor::finishAudioExport (const RenderOutcome& outcome, const juce::File& rendered)
{
    setDetachedSynthWindowEnabled (true);
    repaint();
    // A peak below 0.00001 is under -100 dBFS. The warning comes in addition to the result box,
    // and its text depends on the note-ons: none points to the range, some to the synth.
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
    // A silent peak is named in words, which also keeps zero out of the logarithm. A peak of 0.5
    // reads -6.0 dBFS.
    const auto peakText = outcome.peak <= 1.0e-5f ? juce::String ("SILENT")
                                                  : juce::String (juce::jmax (-100.0, 20.0 * std::log10 ((double) outcome.peak)), 1) + " dBFS";
    auto body = std::make_unique<quillotone::AudioExportResultComp> (
        rendered, juce::String (outcome.totalSeconds, 1) + "s", juce::String ((double) rendered.getSize() / 1048576.0, 1) + " MB",
        outcome.description, juce::String (outcome.midiEvents) + " MIDI events   peak " + peakText
                                 + (outcome.normalizeFailure.isNotEmpty() ? "   not normalised: " + outcome.normalizeFailure : juce::String()));
    const SafeEditor safe (this);
    // Taken from the file itself, since the export settings may have changed while the render ran.
    const bool flac = rendered.getFileExtension().equalsIgnoreCase (".flac");
    body->onSaveAs = [safe, rendered, flac]
    {
        if (safe != nullptr)
            safe->showSaveAudioAsDialog (rendered, flac ? "flac" : "wav");
    };
    auto modal = std::make_unique<HouseModal> ("Audio rendered", std::move (body), juce::String(), "Close");
    // The box can outlast the editor's interest in it, so the editor is checked before it is asked
    // to close the box.
    modal->onResult = [safe] (bool)
    {
        if (safe != nullptr)
            safe->closeAudioResultModal();
    };
    showHouseModal (audioResultModal, std::move (modal));
}
