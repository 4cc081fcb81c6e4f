// The editor's answers to its children on a real processor: a mapped parameter becomes a CC lane of
// the sketch shown in the roll, the panels' pulse, and the roll's audio export with its summary.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "audiofiles/SafeAudioFormats.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/panels/AudioExportRender.h"
#include "editor/panels/ScanEntryComp.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace quillotone;

namespace
{
    // An editor whose outside effects are recorded instead of carried out: info boxes go to one
    // list and export requests, by their purpose number, to another. Tests call the callbacks that
    // the editor has installed on its children and look at the processor, the roll or these lists.
    // A test that needs a real render clears startAudioExport or uses the render job directly.
    struct PanelCallbacksTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> boxes;
        std::vector<int> renders;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->showInfoBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
            editor->startAudioExport = [this] (int purpose) { renders.push_back (purpose); };
        }
        // Harmless after a test that has already closed the editor itself. The processor is still
        // alive here, so the editor can detach from it.
        void TearDown() override { editor = nullptr; }

        // Returns copies, so a result does not follow later changes to the sequence and has to be
        // fetched again after each request.
        std::vector<CCAutomationLane> lanesWithController (int controller)
        {
            std::vector<CCAutomationLane> found;
            for (const auto& l : processor.getLiveSequence().getCCLanes())
                if (l.ccNumber == controller)
                    found.push_back (l);
            return found;
        }
    };
} // namespace

TEST_F (PanelCallbacksTest, AMappedParameterBecomesOneLaneShownInTheRollAndIsRenamedOnASecondRequest)
{
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& mixer = editor->getMixerPanel();
    ASSERT_TRUE (mixer.onParameterToLane != nullptr);
    // Slot 2 has no mapping yet, so the name passed in is not used and the lane is called after
    // the slot, counted from one: "Param 3". Its controller number is -1000 - 2 = -1002, which
    // cannot clash with the MIDI controllers 0 to 127.
    mixer.onParameterToLane (2, "ignored");
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::pianoRollTab);
    auto lanes = lanesWithController (-1002);
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].name, "Param 3");
    auto& state = editor->getPianoRoll().getState();
    EXPECT_TRUE (state.expressionPanelOpen);
    EXPECT_EQ (state.expressionLaneShown, 4);
    EXPECT_EQ (state.expressionCcLaneId, lanes[0].id);

    processor.mapParameter (2, 7, "Cutoff", 0);
    // Now that the slot is mapped, the same controller number leads back to the existing lane and
    // the given name is used.
    mixer.onParameterToLane (2, "Cutoff");
    lanes = lanesWithController (-1002);
    ASSERT_EQ (lanes.size(), 1u) << "renamed, not added";
    EXPECT_EQ (lanes[0].name, "Cutoff");
    EXPECT_TRUE (lanesWithController (-1003).empty());
}

TEST_F (PanelCallbacksTest, AnFxMixMappingBecomesOneLaneNamedForTheEffect)
{
    auto& mixer = editor->getMixerPanel();
    const int k = processor.mapFxMix (1, "Test Gain");
    // k becomes part of the controller number below, where slot 0 gives -1000, so a negative
    // result must stop the test here.
    ASSERT_GE (k, 0);
    EXPECT_EQ (processor.mapFxMix (1, "Test Gain"), k) << "the same FX slot keeps its parameter slot";
    mixer.onParameterToLane (k, "Test Gain Mix");
    // Asked twice on purpose: the second request must find the first one's lane.
    mixer.onParameterToLane (k, "Test Gain Mix");
    const auto lanes = lanesWithController (-1000 - k);
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].name, "Test Gain Mix");
}

TEST_F (PanelCallbacksTest, ThePanelsPulseOnlyWhileTheEditorPulses)
{
    auto& mixer = editor->getMixerPanel();
    // -1 stands for no pulse. It cannot be mistaken for a pulsing value, because sin * 0.25 + 0.3
    // stays between 0.05 and 0.55; phase 0 gives 0.3.
    EXPECT_FLOAT_EQ (mixer.pulse(), -1.0f);
    editor->pulseOn = true;
    for (float phase : {0.0f, 1.0f, 4.5f})
    {
        editor->pulsePhase = phase;
        EXPECT_FLOAT_EQ (mixer.pulse(), std::sin (phase) * 0.25f + 0.3f);
    }
    // The mixer's drag keeps its place in the settings; its show-synth request opens the synth view.
    mixer.onMoved ({120, 80});
    EXPECT_EQ (AppSettings::instance().mixerPanelX, 120);
    EXPECT_EQ (AppSettings::instance().mixerPanelY, 80);
    mixer.onShowSynth();
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
}

TEST_F (PanelCallbacksTest, TheExportSummaryGivesLengthDurationAndSize)
{
    processor.setTempoBpm (120.0);
    auto& sequence = processor.getLiveSequence();
    const int a = sequence.addNote (60, 2.0, 1.0);
    const int b = sequence.addNote (62, 5.0, 1.0);
    sequence.addNote (64, 12.0, 1.0); // ends at 13: 16 beats in whole bars
    // Brings the notes into the roll's copy at once, without waiting for messages.
    editor->getPianoRoll().resyncFromSequence();
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    struct Case
    {
        int mode, bits;
        bool compressed, wet, select;
        juce::String text;
    };
    // Worked through for the first case: 16 beats at 120 BPM are 8 s, and the default tail brings
    // that to 10 s. 48000 frames of 2 channels and 3 bytes make 2.88 million bytes, which is 2.7
    // in units of 1024 * 1024. The selected notes span beats 2 to 6, so 4 beats last 2 + 2 s; a
    // selection is not widened to whole bars from the start.
    const Case cases[] = {
        {0, 24, false, true, false, "16 beats" + dot + "0:10" + dot + "~2.7 MB"},
        {2, 24, false, true, true, "4 beats" + dot + "0:04" + dot + "~1.1 MB"},
        {2, 24, false, true, false, "16 beats" + dot + "0:10" + dot + "~2.7 MB"}, // nothing selected: the notes
        {0, 32, false, true, false, "16 beats" + dot + "0:10" + dot + "~3.7 MB"},
        {0, 8, true, false, false, "16 beats" + dot + "0:10" + dot + "~1.1 MB (est.)" + dot + "dry"},
    };
    for (const auto& c : cases)
    {
        auto& s = editor->exportSettings;
        // Back to the defaults first, so nothing carries over from the case before; the tail and
        // sample rate stay at their defaults in every case.
        s = {};
        s.rangeMode = c.mode;
        s.bitDepth = c.bits;
        s.compressed = c.compressed;
        s.effectsIncluded = c.wet;
        auto& selection = editor->getPianoRoll().getState().selection;
        // Cleared in each pass, because the third case depends on mode 2 finding no selection left
        // over from the second.
        selection.clear();
        if (c.select)
            selection.noteIds = {a, b};
        EXPECT_EQ (editor->exportSummary(), c.text) << c.mode << " " << c.bits;
        // The summary falls back to the notes only for its own text. exportAudioFromRoll, in
        // contrast, does store the changed mode.
        EXPECT_EQ (s.rangeMode, c.mode) << "the summary does not store the mode";
    }
    // Long renders round the size to whole megabytes and count minutes.
    sequence.addNote (60, 396.0, 1.0);
    editor->getPianoRoll().resyncFromSequence();
    editor->exportSettings = {};
    editor->exportSettings.rangeMode = 0;
    // The last note ends at beat 397, which rounds up to 400: 200 s plus the tail are 202 s, shown
    // as 3:22.
    EXPECT_EQ (editor->exportSummary(), "400 beats" + dot + "3:22" + dot + "~55 MB");
}

TEST_F (PanelCallbacksTest, ExportAudioWithoutAnInstrumentSaysSoAndRendersNothing)
{
    // The check for an instrument comes before the export hook, so the list of renders stays
    // empty.
    processor.setRequestedInstrumentKind (instrumentKindNone);
    editor->exportAudioFromRoll();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].first, "Export Audio");
    EXPECT_EQ (boxes[0].second, "No synth loaded. Load a synth, built-in synth, or sampler first to render audio.");
    EXPECT_TRUE (renders.empty());

    // With the built-in synth it renders, and a selection range without a selection becomes the notes.
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    // Mode 2 asks for the selection, and nothing is selected. The export stores mode 0 in its
    // place and goes ahead.
    editor->exportSettings.rangeMode = 2;
    editor->exportAudioFromRoll();
    EXPECT_EQ (renders, std::vector<int>{0});
    EXPECT_EQ (editor->exportSettings.rangeMode, 0);
    EXPECT_EQ (boxes.size(), 1u);

    // A render already running: a hint, no second render.
    editor->isAudioRenderRunning = [] { return true; };
    editor->exportAudioFromRoll();
    EXPECT_EQ (renders.size(), 1u);
    EXPECT_EQ (editor->getToast().getTitle(), "A render is already running");
}

TEST_F (PanelCallbacksTest, TheRollsRequestsReachTheEditor)
{
    auto& requests = editor->getPianoRoll().editorRequests;
    EXPECT_TRUE (requests.exportMidi != nullptr);
    // These five share one function type and can be walked by pointer; the hooks with other
    // signatures are checked on their own.
    for (const auto* hook : {&requests.save, &requests.saveAs, &requests.stopPreview, &requests.exportAudio, &requests.closePluginEditor})
        EXPECT_TRUE (*hook != nullptr);
    ASSERT_TRUE (requests.exportSummary != nullptr);
    EXPECT_EQ (requests.exportSummary(), editor->exportSummary());

    // Export audio through the roll: the same answer as the editor's own.
    processor.setRequestedInstrumentKind (instrumentKindNone);
    requests.exportAudio();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].first, "Export Audio");

    // A preview of two notes plays until it is stopped.
    NoteSequence::NoteList notes (2);
    notes[0].noteNumber = 60;
    notes[1].noteNumber = 64;
    for (auto& n : notes)
        n.lengthBeats = 1.0;
    ASSERT_TRUE (requests.preview (notes, 0.0, 2.0));
    EXPECT_TRUE (requests.previewPlaying());
    requests.stopPreview();
    // Checked without pumping, so the stop has to take effect within the call.
    EXPECT_FALSE (requests.previewPlaying());
}

TEST_F (PanelCallbacksTest, ClosingTheEditorWhileARenderRunsStopsItAndRestoresTheOutput)
{
    const juce::File folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("render-teardown"));
    folder.createDirectory();
    const auto file = folder.getChildFile ("render.wav");
    // Written on the render thread and read here, hence atomic. inside tells that the work has
    // really begun, and stoppedByCancel is set only after the cancel flag has ended its loop.
    std::atomic<bool> inside {false}, stoppedByCancel {false};
    // Switched on and applied first, so that finding the output on again after the render proves
    // something.
    processor.getSketchSettings().outputEnabled = true;
    processor.applySketchSettings();
    bool finishedHere = false;
    // The first function is the work, run on the render's thread with a cancel flag; the second
    // takes the finished file on the message thread. The work refers to locals of this test, so it
    // must have ended before they go out of scope.
    ASSERT_TRUE (editor->getRenderJob().start (
        [&] (const std::atomic<bool>& cancel)
        {
            file.replaceWithText ("partial");
            inside.store (true);
            while (!cancel.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            stoppedByCancel.store (true);
            return file;
        },
        [&] (const juce::File&) { finishedHere = true; }));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return inside.load(); }, 5000));
    EXPECT_FALSE (processor.isOutputEnabled()) << "the live output pauses while rendering";
    EXPECT_TRUE (processor.renderActive.load());
    // Refused by the return value while the first job runs; the refused work is never called.
    EXPECT_FALSE (editor->getRenderJob().start ([] (const std::atomic<bool>&) { return juce::File(); }, nullptr))
        << "one render at a time";
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    editor->exportAudioFromRoll();
    EXPECT_EQ (editor->getToast().getTitle(), "A render is already running");
    EXPECT_TRUE (renders.empty()) << "no second render";

    // Closing the editor raises the cancel flag and waits for the thread, so all checks that
    // follow can read the results directly. The output and the renderActive flag are restored in
    // the same step, not by a later message.
    editor = nullptr;
    EXPECT_TRUE (stoppedByCancel.load()) << "the render thread ended before the editor went";
    EXPECT_TRUE (processor.isOutputEnabled());
    EXPECT_TRUE (processor.getSketchSettings().outputEnabled);
    EXPECT_FALSE (processor.renderActive.load());
    EXPECT_TRUE (file.existsAsFile()) << "the finished message has not run yet";
    ASSERT_TRUE (testenv::runPostedCalls()); // the render thread was joined, so its message is posted
    EXPECT_FALSE (file.existsAsFile()) << "with no editor to take it, the rendered file is deleted";
    // The finish callback belongs to the closed editor's job, so the late message must clean up
    // without calling it.
    EXPECT_FALSE (finishedHere);
}

TEST_F (PanelCallbacksTest, AFinishedRenderHandsItsFileOverAndRestoresTheOutput)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("render-done.wav");
    juce::File received;
    ASSERT_TRUE (editor->getRenderJob().start (
        [&] (const std::atomic<bool>&)
        {
            file.replaceWithText ("rendered");
            return file;
        },
        [&] (const juce::File& f) { received = f; }));
    // received is set and read on the message thread only, so it needs no lock. The job already
    // counts as ended when the file is handed over.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return received != juce::File(); }, 5000));
    EXPECT_EQ (received, file);
    // The file now belongs to the receiver. The job deletes it only when there is no editor left
    // to take it.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (processor.isOutputEnabled());
    EXPECT_FALSE (processor.renderActive.load());
    EXPECT_FALSE (editor->getRenderJob().isRunning());
}

// What a render's work holds (the hidden plug-in copies it renders with) goes on the message thread
// once the render's thread is done with it: when the finished render is taken, and at the latest in
// the editor's teardown, never on the render's thread or in a message left for later.
TEST_F (PanelCallbacksTest, ARendersWorkIsLetGoOnTheMessageThread)
{
    // Kept alive by the test's own shared pointer, so the flags can still be read after the Holder
    // has gone.
    struct Held
    {
        std::atomic<bool> gone{false}, goneOnMessageThread{false};
    };
    struct Holder
    {
        std::shared_ptr<Held> held;
        explicit Holder (std::shared_ptr<Held> h) : held (std::move (h)) {}
        ~Holder()
        {
            // The thread is recorded before gone is set, so whoever sees gone also sees a valid
            // answer about the thread.
            held->goneOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            held->gone = true;
        }
    };
    // Last: the editor closes while the render runs.
    for (const bool closeEditor : {false, true})
    {
        SCOPED_TRACE (closeEditor ? "the editor closes during the render" : "the render finishes");
        auto held = std::make_shared<Held>();
        std::atomic<bool> inside{false};
        bool finished = false;
        ASSERT_TRUE (editor->getRenderJob().start (
            [holder = std::make_shared<Holder> (held), &inside, closeEditor] (const std::atomic<bool>& cancel)
            {
                inside.store (true);
                // When the render is to finish, the loop is skipped and the work returns at once.
                // Otherwise it stays until the editor's teardown raises the flag.
                while (closeEditor && !cancel.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                return juce::File();
            },
            [&] (const juce::File&) { finished = true; }));
        ASSERT_TRUE (testenv::pumpUntil ([&] { return inside.load(); }, 5000));
        if (closeEditor)
            editor = nullptr;
        else
            ASSERT_TRUE (testenv::pumpUntil ([&] { return finished; }, 5000));
        // Checked before the remaining posted calls run below, so a release that was left to a
        // later message would fail here.
        EXPECT_TRUE (held->gone.load());
        EXPECT_TRUE (held->goneOnMessageThread.load());
    }
    ASSERT_TRUE (testenv::runPostedCalls());
}

TEST_F (PanelCallbacksTest, TheProcessorAsksTheRollWhetherAnEditMayGoAhead)
{
    ASSERT_TRUE (processor.editBlockedQuery != nullptr);
    auto& roll = editor->getPianoRoll();
    EXPECT_FALSE (processor.editBlockedQuery());
    EXPECT_TRUE (roll.checkEditBlocked().isEmpty());
    // The state is changed directly and nothing is pumped, so the query has to look at the roll at
    // the moment it is asked.
    roll.getState().performCapturing = true;
    EXPECT_TRUE (processor.editBlockedQuery());
    EXPECT_EQ (roll.checkEditBlocked(), "Stop recording first");
    roll.getState().performCapturing = false;
    EXPECT_FALSE (processor.editBlockedQuery());

    // Gone with the editor: the processor no longer reaches into it.
    editor = nullptr;
    EXPECT_TRUE (processor.editBlockedQuery == nullptr);
}

TEST_F (PanelCallbacksTest, TheGameControllersSnapshotsMoveTheRollsCursor)
{
    // The view's width decides where its middle lies, so the size is set before the cursor is
    // first placed.
    editor->setSize (1200, 800);
    auto& roll = editor->getPianoRoll();
    ASSERT_TRUE (editor->gamepadToRoll != nullptr);
    GamepadState pad;
    pad.connected = true;
    editor->gamepadToRoll (pad, {});
    EXPECT_FALSE (roll.getGamepadCursor().active) << "a stick at rest moves nothing";

    pad.leftX = 0.5f;
    editor->gamepadToRoll (pad, {});
    // A reference to the roll's live cursor: it follows later snapshots, which is why the pitch is
    // copied before the next one is sent.
    const auto& cursor = roll.getGamepadCursor();
    ASSERT_TRUE (cursor.active);
    const auto& view = roll.getView();
    // The middle of the visible beats runs from the right edge of the key column to the right edge
    // of the roll, not from the component's left edge.
    const double middle = (view.xToBeat ((float) view.keyColumnWidth) + view.xToBeat ((float) roll.getWidth())) / 2.0;
    // Centred on the view, then moved by the squared deflection.
    EXPECT_NEAR (cursor.beat, middle + 0.5 * 0.5 * 0.05, 1e-6);
    pad.leftX = 0.0f;
    pad.leftY = -1.0f; // up
    const double pitchBefore = cursor.pitch;
    editor->gamepadToRoll (pad, {});
    // Full deflection squares to 1, so one snapshot raises the pitch by the whole step of 0.08.
    // Negative Y means up.
    EXPECT_NEAR (cursor.pitch, pitchBefore + 0.08, 1e-6);
}

TEST_F (PanelCallbacksTest, TheBuiltInSynthRendersTheNotesIntoAWaveFile)
{
    editor->startAudioExport = nullptr; // the editor's own render
    std::vector<std::pair<juce::String, juce::String>> warnings;
    editor->showWarningBox = [&] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    processor.getLiveSequence().addNote (60, 0.0, 2.0);
    processor.getLiveSequence().addNote (67, 1.0, 2.0);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getPianoRoll().getLocalNotes().size() == 2; }, 3000));
    editor->exportSettings.rangeMode = 0; // the notes to whole bars, at least four
    editor->exportSettings.tailSeconds = 1.0;
    editor->exportSettings.sampleRate = 48000.0;
    editor->exportSettings.bitDepth = 16;

    editor->exportAudioFromRoll();
    ASSERT_NE (editor->getRenderProgressModal(), nullptr);
    EXPECT_EQ (editor->getRenderProgressModal()->getTitle(), "Exporting Audio");
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->getRenderJob().isRunning() && editor->getAudioResultModal() != nullptr; }, 30000));
    // The message reads warnings[0] only when the assertion fails, and then the list is not empty.
    ASSERT_TRUE (warnings.empty()) << warnings[0].second;
    EXPECT_EQ (editor->getAudioResultModal()->getTitle(), "Audio rendered");
    EXPECT_EQ (editor->getRenderProgressModal(), nullptr) << "the progress frame goes when the render ends";
    const auto file = editor->lastRenderedFile;
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().startsWith ("Quillotone_render_"));
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Quillotone_AudioExport");

    juce::AudioFormatManager formats;
    quillotone::registerSafeFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    const double tempo = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : 120.0;
    const double beats = 4.0 * processor.getBeatsPerBar();
    // In 4/4 at 120 BPM the range is 16 beats or 8 s; with the tail of 1 s that makes 9 * 48000 =
    // 432000 samples.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) ((1.0 + beats * 60.0 / tempo) * 48000.0)) << "the range and its tail";
    // Sound while the notes play, silence once they and the tail's release are over.
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const int beatSamples = (int) (48000.0 * 60.0 / tempo);
    // One beat's length starting half a beat in: beats 0.5 to 1.5, where the first note is held
    // throughout.
    EXPECT_GT (audio.getRMSLevel (0, beatSamples / 2, beatSamples), 0.001f);
    // The last 2400 samples are 50 ms. The notes end at beat 3, so the release has had the rest of
    // the range and the tail to fade.
    EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples() - 2400, 2400), 1.0e-3f);
    EXPECT_GT (editor->lastRenderOutcome->midiEvents, 0);
    EXPECT_TRUE (processor.getSketchSettings().outputEnabled) << "the live output is back";

    // A range without notes renders silence and says why.
    processor.getLiveSequence().setNotes ({});
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getPianoRoll().getLocalNotes().empty(); }, 3000));
    // The old frame is closed first, since the wait below looks for a result frame and must not
    // find the previous one.
    editor->closeAudioResultModal();
    editor->exportAudioFromRoll();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->getRenderJob().isRunning() && editor->getAudioResultModal() != nullptr; }, 30000));
    // Silence is not treated as a failure: the render still ends in a result frame, with one
    // warning beside it.
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Export is silent");
    EXPECT_TRUE (warnings[0].second.startsWith ("The render produced no MIDI at all")) << warnings[0].second;
    auto* result = dynamic_cast<AudioExportResultComp*> (editor->getAudioResultModal()->getBody());
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->getStatistics().contains ("peak SILENT")) << result->getStatistics();
}

TEST (AudioExportRender, ACancelledRenderLeavesNoFileAndTheDescriptionNamesWhatIsWritten)
{
    const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cancelled.wav");
    std::atomic<bool> cancel{false};
    int blocks = 0;
    RenderSettings settings;
    settings.endBeat = 64.0;
    const auto render = [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        buffer.setSample (0, 0, 0.5f);
        // The flag is raised inside the third block on the render's own thread, so the number of
        // blocks is exact here, unlike with a cancel from another thread.
        if (++blocks == 3)
            cancel.store (true); // during the render
    };
    EXPECT_FALSE (exportAudio (out, render, {}, settings, &cancel));
    EXPECT_FALSE (out.exists());
    EXPECT_EQ (blocks, 4) << "three blocks, then the release block after the cancel";

    struct Case
    {
        double rate;
        int depth;
        bool flac;
        const char* text;
    };
    // The third case asks for 32 bits in FLAC, which stores whole-number samples, so the text
    // names the 24 bits written. Rates show a decimal only when they need one: 48kHz but 44.1kHz.
    const Case cases[] = {{48000.0, 24, false, "24-bit 48kHz WAV"}, {44100.0, 32, false, "32-bit float 44.1kHz WAV"},
                          {96000.0, 32, true, "24-bit 96kHz FLAC"}};
    for (const auto& c : cases)
    {
        settings.sampleRate = c.rate;
        settings.bitDepth = c.depth;
        settings.flac = c.flac;
        EXPECT_EQ (describeRender (settings), c.text);
    }
}
