// The MPE check of the played synth: a hidden second copy with the same patch, measured on a
// thread of its own, its verdicts in the report over the editor with one-click fixes. The synth
// the user plays is never touched.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/FaultGuard.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    using SafeEditor = juce::Component::SafePointer<QuillotoneAudioProcessorEditor>;

    // The reading of a copy that faulted. Only the error is filled in and the other fields keep
    // their defaults, so showMpeCheckResults takes its first branch and reports the crash alone.
    quillotone::MpeCheckReading crashedReading (const juce::String& name)
    {
        quillotone::MpeCheckReading reading;
        reading.error = name + " crashed while being measured";
        return reading;
    }
} // namespace

// Cheap to call before any report: while the dialog exists this returns at once, so the hosted
// editors are hidden once per dialog and brought back once by closeMpeCheckDialog.
void QuillotoneAudioProcessorEditor::ensureMpeCheckDialog()
{
    if (mpeCheckDialog != nullptr)
        return;
    hidePluginEditorsForModal();
    mpeCheckDialog = std::make_unique<MpeCheckDialog>();
    mpeCheckDialog->onClose = [safe = SafeEditor (this)]
    {
        if (safe != nullptr)
            safe->closeMpeCheckDialog();
    };
    addAndMakeVisible (*mpeCheckDialog);
    mpeCheckDialog->setBounds (getLocalBounds());
    mpeCheckDialog->toFront (true);
    // JUCE expects a component to be on screen before it takes keyboard focus, so an editor that
    // isn't showing skips this.
    if (isShowing())
        mpeCheckDialog->grabKeyboardFocus();
}

// Closing does not end a running check. mpeCheckRunning is left as it is, and showMpeCheckResults
// calls ensureMpeCheckDialog, so a result that arrives later still has a dialog to go into.
void QuillotoneAudioProcessorEditor::closeMpeCheckDialog()
{
    // The call may come from inside the dialog's own click or key handler.
    dismissOverlay (mpeCheckDialog);
    showPluginEditorsAfterModal();
}

// Runs in stages: take the played synth's state, load a second copy asynchronously, prepare it
// inside the fault guard, then hand it to the job, whose callback shows the result.
// mpeCheckRunning stays true across all of them, so each way out that still has an editor must
// clear it, or no later check could start.
void QuillotoneAudioProcessorEditor::startMpeCheck()
{
    auto& host = processor.getSynthHost();
    auto* instance = host.getPluginInstance();
    const auto description = host.getDescription();
    const auto name = description.name;
    if (instance == nullptr || name.isEmpty() || mpeCheckRunning)
        return;

    mpeCheckRunning = true;
    ensureMpeCheckDialog();
    mpeCheckDialog->setReport ("Checking " + name + "...",
                               {{MpeCheckDialog::Working, "Listening to a hidden copy of " + name + " (the one you play is not touched)."}},
                               {});
    // The previous report's handler belongs to buttons that are no longer shown, so it goes until
    // showMpeCheckResults installs a new one.
    mpeCheckDialog->onAction = nullptr;

    // Loading finishes after this function has returned, so the state sits in a shared block that
    // the callback keeps alive. It is a snapshot: edits made to the played synth from now on don't
    // reach the copy.
    auto state = std::make_shared<juce::MemoryBlock>();
    instance->getStateInformation (*state);
    // A processor that reports no sample rate gets 48000, so the copy is never prepared with zero.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const int sentRange = processor.getSketchSettings().mpePitchBendRange;

    auto onLoaded = [safe = SafeEditor (this), state, rate, sentRange, name] (std::unique_ptr<juce::AudioPluginInstance> copy,
                                                                             const juce::String& error)
    {
        if (safe == nullptr)
            return; // the copy goes with the pointer
        if (copy == nullptr)
        {
            quillotone::MpeCheckReading reading;
            reading.error = error.isNotEmpty() ? error : juce::String ("could not load a second copy");
            safe->mpeCheckRunning = false;
            safe->showMpeCheckResults (reading, name);
            return;
        }
        std::shared_ptr<juce::AudioPluginInstance> shared (copy.release());
        // The copy's own code may crash: each call into it runs inside the fault guard.
        quillotone::faultguard::prepare();
        auto* plugin = shared.get();
        const bool prepared = quillotone::faultguard::call (
            [plugin, &state, rate]
            {
                // The bus layout changes before prepareToPlay because JUCE allows layout changes
                // only while a processor is unprepared. The 512 samples equal
                // OfflineSynthRender::blockSize, so the measured blocks are no longer than what
                // the copy was prepared for.
                plugin->setStateInformation (state->getData(), (int) state->getSize());
                plugin->enableAllBuses();
                plugin->prepareToPlay (rate, 512);
            },
            quillotone::faultguard::allFaults);
        if (!prepared)
        {
            // Dropping the last pointer here would run the plug-in's destructor, its own code
            // again, outside the guard. The faulted copy is handed over instead.
            quillotone::MpeCheckJob::keepFaultedCopy (std::move (shared));
            safe->mpeCheckRunning = false;
            safe->showMpeCheckResults (crashedReading (name), name);
            return;
        }
        // The editor's job owns the copy from here and lets it go on the message thread, at the
        // latest when the editor goes.
        const bool started = safe->mpeCheckJob.start (
            std::move (shared), rate, sentRange,
            [editor = safe.getComponent(), name] (const quillotone::MpeCheckReading& reading, bool crashed)
            {
                editor->mpeCheckRunning = false;
                editor->showMpeCheckResults (crashed ? crashedReading (name) : reading, name);
            });
        if (!started)
            safe->mpeCheckRunning = false;
    };

    // When set, this hook supplies the copy in place of the format manager and gets the same
    // callback, so everything after loading is shared.
    if (makeCheckInstance)
    {
        makeCheckInstance (description, rate, std::move (onLoaded));
        return;
    }
    host.getFormatManager().createPluginInstanceAsync (
        description, rate, 512,
        [onLoaded = std::move (onLoaded)] (std::unique_ptr<juce::AudioPluginInstance> copy, const juce::String& error) mutable
        { onLoaded (std::move (copy), error); });
}

// Turns a reading into report lines and buttons. An error or a silent copy ends the report after
// one line; otherwise a test adds its verdict only if its own flag says it ran, so an untested
// feature is not reported as failing.
void QuillotoneAudioProcessorEditor::showMpeCheckResults (const quillotone::MpeCheckReading& reading, const juce::String& name)
{
    ensureMpeCheckDialog();
    std::vector<MpeCheckDialog::ReportLine> lines;
    // Stays 0 unless a differing synth range was found, and 0 means no match button.
    int rangeToMatch = 0;
    const auto add = [&lines] (int kind, const juce::String& text) { lines.push_back ({kind, text}); };
    if (reading.error.isNotEmpty())
        add (MpeCheckDialog::Problem, "The check could not run: " + reading.error);
    else if (!reading.madeSound)
        add (MpeCheckDialog::Problem, name + " made no sound for a plain note (A3). Try a simple patch, then check again.");
    else
    {
        if (!reading.hasClearPitch)
            add (MpeCheckDialog::Hint, "This patch has no clear pitch (a pad or noise?), so bends can't be measured. Try a simple patch.");
        if (reading.crossChannelTested)
        {
            if (reading.mpeOn)
                add (MpeCheckDialog::Good, "MPE is on: each note bends on its own.");
            else
            {
                add (MpeCheckDialog::Problem, "MPE is off: a bend on one note moves every note.");
                if (guideText.isNotEmpty())
                    add (MpeCheckDialog::Hint, quillotone::formatGuideSteps (guideText));
            }
        }
        // Range is judged only with MPE on. With 48 sent and a synth range of 2, the line says
        // "narrower" and rangeToMatch becomes 2; a synthRange of 0 adds no line, as there is no
        // number to offer.
        if (reading.bendMeasured && reading.mpeOn)
        {
            if (reading.rangeMatches)
                add (MpeCheckDialog::Good, "Bend range matches: Quillotone's " + juce::String (reading.sentRange) + " semitones land exactly.");
            else if (reading.synthRange >= 1)
            {
                add (MpeCheckDialog::Problem, name + " bends " + juce::String (reading.synthRange) + " semitones where Quillotone sends "
                                                  + juce::String (reading.sentRange) + ", so your bends come out "
                                                  + (reading.synthRange < reading.sentRange ? "narrower" : "wider") + " than drawn.");
                rangeToMatch = reading.synthRange;
            }
        }
        if (reading.pressureTested)
        {
            if (reading.pressureWorks)
                add (MpeCheckDialog::Good, "Pressure changes the sound.");
            else
                add (MpeCheckDialog::Hint, "Pressure doesn't change this patch (map it in the synth to use it).");
        }
        if (reading.slideTested)
        {
            if (reading.slideWorks)
                add (MpeCheckDialog::Good, "Slide (CC74) changes the sound.");
            else
                add (MpeCheckDialog::Hint, "Slide (CC74) doesn't change this patch (map it in the synth to use it).");
        }
        if (processor.getSketchSettings().midiOutputMode != 0)
            add (MpeCheckDialog::Hint, "Quillotone is sending Pitch Wheel right now, not MPE.");
    }

    juce::StringArray actions;
    // handleMpeCheckAction tells the buttons apart by how their labels begin, "Match" or "Check",
    // so a changed wording here has to be changed there too.
    if (rangeToMatch > 0)
        actions.add ("Match bend range (" + juce::String (rangeToMatch) + ")");
    actions.add ("Check again");
    if (reading.error.isEmpty() && reading.madeSound && reading.crossChannelTested && !reading.mpeOn)
        actions.add ("Use Pitch Wheel instead");

    mpeCheckDialog->setReport ("MPE check: " + name, std::move (lines), actions);
    // The labels travel with the callback because positions shift: "Check again" is index 1 after
    // a match button and index 0 without one.
    mpeCheckDialog->onAction = [safe = SafeEditor (this), actions, rangeToMatch] (int index)
    {
        if (safe != nullptr)
            safe->handleMpeCheckAction (index, actions, rangeToMatch);
    };
}

void QuillotoneAudioProcessorEditor::handleMpeCheckAction (int index, const juce::StringArray& labels, int rangeToMatch)
{
    if (!juce::isPositiveAndBelow (index, labels.size()))
        return;
    const auto& label = labels[index];
    if (label.startsWith ("Match"))
    {
        // The new range is stored and applied before the check restarts, because startMpeCheck
        // reads the range to send from these same settings.
        processor.getSketchSettings().mpePitchBendRange = rangeToMatch;
        processor.applySketchSettings();
        showStatusMessage ("MPE bend range set to " + juce::String (rangeToMatch) + " to match the synth", 3000);
        startMpeCheck();
    }
    else if (label.startsWith ("Check"))
        startMpeCheck();
    else
    {
        if (mpeCheckDialog != nullptr)
            mpeCheckDialog->dismiss();
        switchOutputToPitchWheel();
    }
}

// The mode goes into both the sketch settings and the processor, and the output is reconfigured
// only after both hold it. The member channels are set to 0 only when a synth is hosted.
void QuillotoneAudioProcessorEditor::switchOutputToPitchWheel()
{
    processor.getSketchSettings().midiOutputMode = 1;
    processor.setMidiOutputMode (1);
    auto& host = processor.getSynthHost();
    if (host.getPluginInstance() != nullptr)
        host.setMpeMemberChannels (0);
    processor.requestOutputReconfigure();
    syncOutputPill();
    outputPill.repaint();
    resized();
    showStatusMessage ("MIDI out: Pitch Wheel (one bend for all notes)", 3000);
}

// Choice 0 runs the check; any other value switches to Pitch Wheel, closing an open report first
// since it describes the MPE setup being left.
void QuillotoneAudioProcessorEditor::handleMpePrompt (int choice)
{
    if (choice == 0)
    {
        startMpeCheck();
        return;
    }
    if (mpeCheckDialog != nullptr)
        mpeCheckDialog->dismiss();
    switchOutputToPitchWheel();
}
