// The editor's voice operations end to end with a recorder of the test's making: takes started and
// stopped by the transport, sung segments printed at their beats, loop wraps, fixed-pitch hums,
// the take's messages, recorder errors, voice input switching, the scale and pedal handed to the
// engine, preview notes and printing a loaded file.

#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoiceTakes.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // One analysis frame lasts 128 / 44100 s, about 2.9 ms. At two beats per second that is about
    // 0.0058 beats, the unit behind the expected note lengths below.
    constexpr double rate = 44100.0;
    constexpr int hop = 128;

    // A recorder without audio. A test sets the public fields to decide what the device, the start
    // and the stop report, appends frames with `sing`, and afterwards reads what `VoiceTakes`
    // asked for. Nothing here runs on another thread.
    struct FakeRecorder : VoiceTakeRecorder
    {
        bool device = true, input = true, recording = false, capturing = false, startOk = true;
        juce::String error;
        std::vector<PitchTracker::Frame> takeFrames;
        std::uint64_t dropped = 0;
        InputRecorder::RecordingResult result;
        juce::File startedFile;
        // The pointer is stored as given, not the beat behind it. `fillClock` and the tests read
        // through it later, so the caller's value has to stay alive as long as the take does.
        const double* startBeat = nullptr;
        std::int64_t fileSamples = 0;
        juce::String filePath;
        std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> importCompletion;
        bool callbackInstalled = false;

        bool hasDeviceManager() const override { return device; }
        double deviceSampleRate() const override { return device ? rate : 0.0; }
        bool deviceHasInput() const override { return input; }
        bool startCapture() override { return true; }
        void setInputRate (double) override {}
        void resetInputState() override {}
        bool isTakeRecording() const override { return recording; }
        bool startRecording (const juce::File& file, const double* beat) override
        {
            // The file is noted even when the start is refused, so an empty `startedFile` means
            // that `startRecording` was not called at all.
            startedFile = file;
            startBeat = beat;
            recording = startOk;
            return startOk;
        }
        InputRecorder::RecordingResult stopRecording() override
        {
            recording = false;
            // The result is whatever the test has put there, so it must be filled in before the
            // tick that stops the take.
            return result;
        }
        juce::String lastError() const override { return error; }
        void setHop (int) override {}
        // Only the presence of a callback is remembered and it is never called. Frames reach the
        // code under test through `frames()`, which makes each step of the segmentation happen
        // when the test asks for it.
        void setFrameCallback (InputRecorder::FrameCallback cb) override { callbackInstalled = cb != nullptr; }
        std::int64_t runningInputSample() const override { return 0; }
        double sampleRate() const override { return rate; }
        int analysisWindow() const override { return 1024; }
        // The span looks straight into `takeFrames`. Appending more frames may move the vector's
        // storage, so a span obtained earlier must not be used after another `sing`.
        std::span<const PitchTracker::Frame> frames() const override { return takeFrames; }
        std::uint64_t frameCount() const override { return takeFrames.size(); }
        std::uint64_t droppedSamples() const override { return dropped; }
        void zeroDroppedSamples() override {}
        void fillClock (TakeClock& c) const override
        {
            // With a start sample of 0 and a window of 1024, a frame centred at sample 512 began
            // at 512 - 1024 / 2 = 0, which is exactly the take's start beat.
            c.sampleRate = rate;
            c.analysisWindow = 1024;
            c.startBeat = startBeat != nullptr ? *startBeat : 0.0;
            c.startSample = 0;
        }
        bool followsRecordingHost() const override { return false; }
        bool voiceActivity() const override { return false; }
        bool isCapturing() const override { return capturing; }
        void beginTakeCapture (double) override { capturing = true; }
        void endTakeCapture() override { capturing = false; }
        bool inputDeviceRuns() const override { return true; }
        std::int64_t loadedFileSamples() const override { return fileSamples; }
        juce::String loadedFilePath() const override { return filePath; }
        double loadedFileRate() const override { return rate; }
        void setLoadedFileTake (bool) override {}
        // The import does not finish by itself. The completion is kept so that a test can call it
        // when it likes, with null, an empty list or real frames, and more than once.
        void startTakeImport (std::uint32_t, std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> done) override
        {
            importCompletion = std::move (done);
        }
    };

    // Sung (pitch, loud) or quiet frames appended at the hop; the first sits at the take's start.
    void sing (FakeRecorder& r, int count, float pitch, bool loud = true, float confidence = 0.9f)
    {
        for (int i = 0; i < count; ++i)
        {
            PitchTracker::Frame f;
            // The position comes from the number of frames already present, so successive calls
            // continue without a gap. After 125 frames the next one sits at 512 + 125 * 128 =
            // 16512.
            f.samplePosition = 512 + (std::int64_t)r.takeFrames.size() * hop;
            f.midiNote = pitch;
            // A quiet frame has no confidence and a low level. A loud one with a low `confidence`
            // argument is a hum: it has the level of singing but no reliable pitch.
            f.confidence = loud ? confidence : 0.0f;
            f.rms = loud ? 0.2f : 0.002f;
            f.peak = loud ? 0.3f : 0.004f;
            r.takeFrames.push_back (f);
        }
    }

    // The surroundings of `VoiceTakes` as plain fields. The hooks read the transport, loop and
    // button fields at the moment they are called, so changing a field takes effect at the next
    // tick. What the operations ask of the editor is counted or listed here.
    struct Rig
    {
        QuillotoneAudioProcessor processor;
        PianoRollEditor roll{processor.getLiveSequence(), &processor};
        // Does not own the recorder, which is moved into `takes`. The pointer is good only while
        // `takes` exists.
        FakeRecorder* rec = nullptr;
        std::unique_ptr<VoiceTakes> takes;
        bool armed = false, plugin = false, writer = false;
        double playhead = 0.0;
        bool loopOn = false;
        double loopStart = 0.0, loopEnd = 0.0;
        juce::StringArray titles, subtitles;
        int audioSettings = 0, panels = 0, armCleared = 0;
        std::vector<juce::File> layers;
        std::vector<juce::MidiMessage> midi;
        std::uint32_t buttons = 0;

        Rig()
        {
            auto r = std::make_unique<FakeRecorder>();
            // The raw pointer has to be taken before the move further down, which leaves `r`
            // empty.
            rec = r.get();
            VoiceTakes::Hooks h;
            h.isPlugin = [this] { return plugin; };
            h.transportArmed = [this] { return armed; };
            // Armed and running share one field, so in these tests the transport is either
            // recording or stopped.
            h.transportRunning = [this] { return armed; };
            h.playheadBeat = [this] { return playhead; };
            h.loopRange = [this] (bool& on, double& s, double& e, double& ws, double& we) {
                on = loopOn;
                s = ws = loopStart;
                e = loopEnd;
                we = 0.0;
            };
            h.clearRecordArmed = [this] { ++armCleared; };
            h.showToast = [this] (const juce::String& t, const juce::String& s) {
                titles.add (t);
                subtitles.add (s);
            };
            h.showAudioSettingsWindow = [this] { ++audioSettings; };
            h.showVoiceSettingsDialog = [this] { ++panels; };
            // Only the file is kept. Both numbers are ignored, so no test here checks where or how
            // long a spectrogram layer is placed.
            h.addSpectralLayer = [this] (const juce::File& f, double, double) { layers.push_back (f); };
            h.voiceBusHasWriter = [this] { return writer; };
            h.gameButtons = [this] { return buttons; };
            h.pushUiMidi = [this] (const juce::MidiMessage& m) { midi.push_back (m); };
            // Takes and presets go below the temporary directory, not into the user's documents.
            h.documentsFolder = [] { return juce::File::getSpecialLocation (juce::File::tempDirectory); };
            takes = std::make_unique<VoiceTakes> (processor, roll, std::move (r), std::move (h));
        }

        // Returns the list by value, a snapshot of this moment. Notes printed afterwards need
        // another call.
        NoteSequence::NoteList notes() { return processor.getLiveSequence().getNotes(); }

        // Voice input and listening on, then a tick with the transport armed starts the take.
        void startTake (double atBeat = 0.0)
        {
            // The second argument is false so that the settings panel does not open and the
            // `panels` counter stays untouched.
            takes->switchVoiceInput (true, false);
            takes->setMicListening (true);
            // The playhead is placed before the tick because the tick reads it as the take's start
            // beat.
            playhead = atBeat;
            armed = true;
            takes->updateVoiceCaptureState();
        }

        // The transport stops recording: the next tick stops the take, which saved a file.
        void stopTake (double seconds = 1.5)
        {
            // The file really exists on disk, with a dummy content, so that code which checks for
            // the saved take finds it.
            auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("take_test.wav");
            file.replaceWithText ("x");
            // Set before the tick, because `updateVoiceCaptureState` sees the transport disarmed,
            // stops the recorder and gets this result back within the same call.
            rec->result = {file, playhead, seconds};
            armed = false;
            takes->updateVoiceCaptureState();
        }
    };
} // namespace

TEST (VoiceTakeOperations, TheTransportStartsAndStopsATakeAndSungSegmentsBecomeNotes)
{
    // The frames are fed in steps so that printing during the take and printing at its end can be
    // told apart: the first segment is closed by silence, the second only by the stop.
    Rig rig;
    rig.startTake (2.0);
    ASSERT_TRUE (rig.rec->recording);
    EXPECT_TRUE (rig.rec->startedFile.getFileName().startsWith ("take_"));
    EXPECT_EQ (rig.rec->startedFile.getParentDirectory().getFileName(), "Quillotone Recordings");
    EXPECT_TRUE (rig.rec->callbackInstalled) << "voice notes on: the frames are analysed";
    // Checked for null first because the next line reads through the pointer.
    ASSERT_NE (rig.rec->startBeat, nullptr);
    EXPECT_DOUBLE_EQ (*rig.rec->startBeat, 2.0);

    // Two quiet frames inside a phrase keep one segment; three end it.
    sing (*rig.rec, 60, 60.0f);
    sing (*rig.rec, 2, 0.0f, false);
    sing (*rig.rec, 60, 60.0f);
    // The third quiet frame in a row is what closes the segment. The two above were bridged, so
    // the segment runs from frame 0 to frame 121.
    sing (*rig.rec, 3, 0.0f, false);
    // The argument false leaves an unfinished segment alone. It matters in the second call, where
    // the 80 frames at pitch 64 have no silence after them yet.
    rig.takes->segmentLiveTake (false);
    ASSERT_EQ (rig.notes().size(), 1u) << "the first segment printed as soon as it ended";
    sing (*rig.rec, 80, 64.0f);
    rig.takes->segmentLiveTake (false);
    EXPECT_EQ (rig.notes().size(), 1u) << "the open segment waits";

    rig.stopTake();
    EXPECT_FALSE (rig.rec->recording);
    const auto notes = rig.notes();
    ASSERT_EQ (notes.size(), 2u) << "the stop flushed the open segment";
    // The first note starts at the take's start beat: 512 samples in, less half the window.
    EXPECT_NEAR (notes[0].startBeat, 2.0, 1.0e-6);
    EXPECT_EQ (notes[0].noteNumber, 60);
    // The factor 2.0 is beats per second, a tempo of 120. The rig does not set a tempo, so these
    // numbers rest on the processor's initial one.
    const double perFrame = hop * 2.0 / rate;
    // 60 + 2 + 60 = 122 frames are about 0.708 beats. The tolerance of three frames leaves room
    // for how the end of the segment is rounded.
    EXPECT_NEAR (notes[0].lengthBeats, 122 * perFrame, 3 * perFrame) << "one note over both phrases and the gap";
    EXPECT_EQ (notes[1].noteNumber, 64);
    // The second phrase begins after 60 + 2 + 60 + 3 = 125 frames, so at about 2 + 0.726 beats.
    // The start has a tight tolerance, unlike the length.
    EXPECT_NEAR (notes[1].startBeat, 2.0 + 125 * perFrame, 1.0e-6);
    ASSERT_FALSE (rig.titles.isEmpty());
    EXPECT_EQ (rig.titles[rig.titles.size() - 1], "2 notes placed from voice  (1.5s take)");
    EXPECT_EQ (rig.subtitles[rig.subtitles.size() - 1], "Analyzing spectrogram at beat 2.00...");
    EXPECT_EQ (rig.takes->getLastTakeFile().getFileName(), "take_test.wav");
    EXPECT_TRUE (rig.layers.empty()) << "voice notes on and no scan: no spectrogram";
}

TEST (VoiceTakeOperations, OneNoteIsSingularAndATakeWithoutVoiceNotesScans)
{
    {
        Rig rig;
        rig.startTake();
        sing (*rig.rec, 80, 62.0f);
        // 2.04 seconds checks the rounding to one decimal: the message says "2.0s".
        rig.stopTake (2.04);
        EXPECT_EQ (rig.notes().size(), 1u);
        EXPECT_EQ (rig.titles[rig.titles.size() - 1], "1 note placed from voice  (2.0s take)");
    }
    {
        Rig rig;
        // The steps of `startTake` are written out because voice notes have to be switched off
        // between switching the input on and the tick that starts the take.
        rig.takes->switchVoiceInput (true, false);
        rig.takes->setVoiceNotes (false);
        rig.takes->setMicListening (true);
        rig.armed = true;
        rig.takes->updateVoiceCaptureState();
        ASSERT_TRUE (rig.rec->recording);
        EXPECT_FALSE (rig.rec->callbackInstalled) << "no analysis without voice notes";
        // These frames would make a note if they were looked at. That none appears shows the stop
        // follows the voice notes setting and not merely a lack of frames.
        sing (*rig.rec, 80, 62.0f);
        rig.stopTake (3.0);
        EXPECT_TRUE (rig.notes().empty());
        // Without notes the saved file itself becomes the result and is handed over once as a
        // spectral layer.
        ASSERT_EQ (rig.layers.size(), 1u);
        EXPECT_EQ (rig.layers[0].getFileName(), "take_test.wav");
        EXPECT_EQ (rig.titles[rig.titles.size() - 1], "Take saved: take_test.wav  (3.0s)");
    }
}

TEST (VoiceTakeOperations, ASegmentAcrossTheLoopEndPrintsTwoNotesTheFirstReachingTheLoopEnd)
{
    Rig rig;
    // The loop is set before the take starts, because the start copies it into the take's clock,
    // as the check on `getClock` shows.
    rig.loopOn = true;
    rig.loopStart = 0.0;
    rig.loopEnd = 4.0;
    rig.startTake (3.7);
    ASSERT_TRUE (rig.takes->getClock().loopOn);
    sing (*rig.rec, 140, 67.0f); // 0.81 beats: from 3.7 over the wrap to about 0.51
    rig.stopTake();
    auto notes = rig.notes();
    ASSERT_EQ (notes.size(), 2u);
    // Sorted by beat, not by time sung: the piece sung second lies at the loop start and comes
    // first. The sequence's own order is not relied on.
    std::sort (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.startBeat < b.startBeat; });
    const double perFrame = hop * 2.0 / rate;
    EXPECT_LT (notes[0].startBeat, 0.01) << "the piece after the wrap starts at the loop start";
    EXPECT_NEAR (notes[1].startBeat, 3.7, 1.0e-6);
    // The first piece ends one frame past the loop end, at about 4.0058, so that no gap is left
    // before the wrap.
    EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, 4.0 + perFrame, 1.0e-6) << "carried to the loop end";
}

TEST (VoiceTakeOperations, FixedPitchHumsTakeTheHeldPitchOrSixty)
{
    for (const bool heldBefore : {true, false})
    {
        Rig rig;
        // Set before the take so that every frame is segmented in fixed-pitch mode.
        rig.processor.getVoiceEngine().fixedPitchMode.store (true);
        rig.startTake();
        if (heldBefore)
        {
            sing (*rig.rec, 80, 67.0f);
            // Five quiet frames are more than the three that end a segment, so the hum that
            // follows becomes a note of its own.
            sing (*rig.rec, 5, 0.0f, false);
        }
        // A confidence of 0.1 keeps the pitch value 0 from being used. The note takes the last
        // held pitch, 67, or 60 if nothing was sung before it.
        sing (*rig.rec, 40, 0.0f, true, 0.1f); // a loud hum without a pitch
        rig.stopTake();
        const auto notes = rig.notes();
        ASSERT_EQ (notes.size(), heldBefore ? 2u : 1u);
        // The hum is the last note in both cases, so `back` finds it whether or not a sung note
        // came before.
        EXPECT_EQ (notes.back().noteNumber, heldBefore ? 67 : 60);
    }
}

TEST (VoiceTakeOperations, RecorderErrorsToastClearTheArmAndOpenTheAudioSettings)
{
    // The recorder's text is passed on word for word, and all five lead to the same advice. Each
    // gets a fresh rig so that the counters must be exactly 1.
    for (const char* error : {"No audio device open", "No input channels enabled", "Device not started",
                              "Could not create /nowhere/take.wav", "WAV writer failed"})
    {
        Rig rig;
        // The device and its input are reported as present, so the operations get as far as
        // `startRecording` and fail there. A missing input would already have been reported when
        // voice input was switched on.
        rig.rec->startOk = false;
        rig.rec->error = error;
        rig.startTake();
        EXPECT_FALSE (rig.rec->recording);
        ASSERT_EQ (rig.titles.size(), 1);
        EXPECT_EQ (rig.titles[0], juce::String ("Audio record failed: ") + error);
        EXPECT_EQ (rig.subtitles[0], "Enable an input in File > Audio Settings...");
        EXPECT_EQ (rig.armCleared, 1);
        EXPECT_EQ (rig.audioSettings, 1);
    }
    // Without the standalone device manager nothing starts and nothing is said.
    Rig rig;
    rig.rec->device = false;
    rig.startTake();
    // An empty file shows that the recorder was never asked to start, which is a different case
    // from a start that failed.
    EXPECT_TRUE (rig.rec->startedFile == juce::File());
    EXPECT_TRUE (rig.titles.isEmpty());
}

TEST (VoiceTakeOperations, DroppedAudioIsReported)
{
    Rig rig;
    rig.startTake();
    sing (*rig.rec, 80, 60.0f);
    // 441 samples at 44100 Hz are 10 ms. The count is set while the take runs, as the stop is what
    // reports it.
    rig.rec->dropped = 441;
    rig.stopTake();
    // Looked up anywhere in the list, since the stop also announces the notes it placed and the
    // order of the two messages is left open.
    EXPECT_TRUE (rig.titles.contains ("Take analysis dropped 10 ms of audio"));
    EXPECT_EQ (rig.notes().size(), 1u) << "what was analysed is still placed";
}

TEST (VoiceTakeOperations, ListeningSwitchesVoiceInputOnWithoutThePanel)
{
    Rig rig;
    rig.takes->setMicListening (true);
    EXPECT_TRUE (rig.takes->isVoiceInputOn());
    EXPECT_TRUE (rig.takes->isVoiceNotesOn());
    EXPECT_EQ (rig.panels, 0);
    // Switching off with the panel argument set opens nothing. Only the switch back on counts, so
    // the total after both calls is one.
    rig.takes->switchVoiceInput (false, true);
    rig.takes->switchVoiceInput (true, true);
    EXPECT_EQ (rig.panels, 1) << "the mic's click opens the panel";

    // No input on the device: the message and the audio settings, and the mic keeps the intent.
    Rig none;
    // The intent to use voice input and the ability to do so are separate: `isVoiceInputOn` stays
    // true although the device has no input, while the panel is held back in favour of the audio
    // settings.
    none.rec->input = false;
    none.takes->switchVoiceInput (true, true);
    EXPECT_TRUE (none.takes->isVoiceInputOn());
    EXPECT_TRUE (none.titles.contains ("No audio inputs available on this device"));
    EXPECT_EQ (none.audioSettings, 1);
    EXPECT_EQ (none.panels, 0);
}

TEST (VoiceTakeOperations, TheTickHandsTheScaleAndThePedalToTheEngine)
{
    Rig rig;
    auto& engine = rig.processor.getVoiceEngine();
    // The options only take effect at the tick, which copies them into the engine's atomics. The
    // mask and the root are passed separately.
    rig.takes->options.scaleMode = 9;
    rig.takes->options.scaleRoot = 2;
    rig.takes->updateVoiceCaptureState();
    EXPECT_EQ (engine.tuneScaleMask.load(), 0x4A9);
    EXPECT_EQ (engine.scaleRoot.load(), 2);
    rig.takes->options.scaleMode = 1;
    rig.roll.getState().scaleLockOn = true;
    rig.roll.getState().scaleMask = 0x5AD;
    rig.roll.getState().scaleRoot = 9;
    rig.takes->updateVoiceCaptureState();
    EXPECT_EQ (engine.tuneScaleMask.load(), 0x5AD) << "mode 1 follows the roll's scale lock";
    // The root follows the roll as well: the option still says 2, but mode 1 replaces it with the
    // roll's 9.
    EXPECT_EQ (engine.scaleRoot.load(), 9);

    // A game-controller pedal (button 1: bit 6) as a toggle.
    rig.takes->options.pedalSource = 1;
    // Button words are bit sets, and one tick sees one word. A press is therefore the change from
    // 0 to `down` between two ticks.
    const std::uint32_t down = 1u << 6;
    std::vector<bool> gates;
    for (std::uint32_t word : {0u, down, down, down, 0u, down, 0u})
    {
        rig.buttons = word;
        rig.takes->updateVoiceCaptureState();
        gates.push_back (engine.gateOpen.load());
    }
    // The first `down` opens the gate, holding it for two more ticks changes nothing, and the
    // release leaves it open. The second press closes it and the last release keeps it closed.
    // Toggling on every tick with the button down would give a different row here.
    EXPECT_EQ (gates, (std::vector<bool>{false, true, true, true, true, false, false}));
}

TEST (VoiceTakeOperations, PreviewNotesStopOnceAndTheTestNoteSounds)
{
    Rig rig;
    // A held note is put into the engine directly, as if the preview had been sounding, so no
    // sound has to be analysed first.
    rig.processor.getVoiceEngine().heldNote.store (64);
    rig.takes->stopVoicePreviewNote();
    rig.takes->stopVoicePreviewNote();
    ASSERT_EQ (rig.midi.size(), 3u) << "the second stop finds no note";
    // The note ends first, and only then do the pitch wheel return to its centre, 8192, and the
    // pressure to 0. Otherwise the dying note would jump in pitch, and the next one on channel 16
    // would inherit the bend.
    EXPECT_TRUE (rig.midi[0].isNoteOff());
    EXPECT_EQ (rig.midi[0].getNoteNumber(), 64);
    EXPECT_EQ (rig.midi[0].getChannel(), 16);
    EXPECT_EQ (rig.midi[0].getVelocity(), 0);
    EXPECT_TRUE (rig.midi[1].isPitchWheel());
    EXPECT_EQ (rig.midi[1].getPitchWheelValue(), 8192);
    EXPECT_TRUE (rig.midi[2].isChannelPressure());
    EXPECT_EQ (rig.midi[2].getChannelPressureValue(), 0);
    // -1 means that no note is held. This is the state that makes the second stop above send
    // nothing.
    EXPECT_EQ (rig.processor.getVoiceEngine().heldNote.load(), -1);

    rig.midi.clear();
    rig.takes->setVoicePreviewTestNote (true);
    rig.takes->setVoicePreviewTestNote (false);
    // Switching on sends the pitch wheel ahead of the note so that it starts in tune, and
    // switching off sends just the note-off: two messages and one.
    ASSERT_EQ (rig.midi.size(), 3u);
    EXPECT_TRUE (rig.midi[0].isPitchWheel());
    EXPECT_TRUE (rig.midi[1].isNoteOn());
    EXPECT_EQ (rig.midi[1].getNoteNumber(), 81);
    EXPECT_EQ (rig.midi[1].getVelocity(), 127);
    EXPECT_TRUE (rig.midi[2].isNoteOff());
}

TEST (VoiceTakeOperations, APluginWithoutAudioSendSaysSoAndStaysArmed)
{
    Rig rig;
    // Set before voice input is switched on, as that call asks the hook and chooses between the
    // device and the voice bus.
    rig.plugin = true;
    rig.takes->switchVoiceInput (true, false);
    EXPECT_TRUE (rig.titles.contains ("Add Quillotone Audio Send to your mic's track"));
    EXPECT_TRUE (rig.takes->isMicInputOn());
    // The analysis is already hooked up although nothing writes to the bus, so sound can be taken
    // in as soon as a sender appears.
    EXPECT_TRUE (rig.rec->callbackInstalled) << "analysis waits for the bus";
    // A plug-in never records a take file.
    rig.takes->setMicListening (true);
    rig.armed = true;
    // The same armed tick that starts a take in the standalone program must leave the recorder
    // alone here.
    rig.takes->updateVoiceCaptureState();
    EXPECT_FALSE (rig.rec->recording);

    // A second rig, because the first has already collected its message. With a writer on the bus
    // there is nothing to ask the user for.
    Rig withWriter;
    withWriter.plugin = true;
    withWriter.writer = true;
    withWriter.takes->switchVoiceInput (true, false);
    EXPECT_TRUE (withWriter.titles.isEmpty());
}

TEST (VoiceTakeOperations, PrintingTheLoadedFile)
{
    Rig rig;
    // The file length is still 0 here, which counts as no file loaded, so no import is started.
    rig.takes->printAudioFileToNotes();
    ASSERT_EQ (rig.titles.size(), 1);
    EXPECT_EQ (rig.titles[0], "No audio file loaded");
    EXPECT_EQ (rig.subtitles[0], "Drop an audio file on the voice panel first");

    rig.rec->fileSamples = 44100;
    // The name in the messages is what follows the last backslash, on every platform the test runs
    // on.
    rig.rec->filePath = "C:\\voice\\hum.wav";
    rig.playhead = 8.0;
    // Only starts the import. From here on the fake's stored completion is called by hand, and
    // each call adds one message, so the indices into `titles` follow the order of the calls.
    rig.takes->printAudioFileToNotes();
    EXPECT_EQ (rig.titles[1], "Printing hum.wav");
    ASSERT_NE (rig.rec->importCompletion, nullptr);
    // Null and an empty list are different answers: null says that the import could not run, an
    // empty list that it ran and found nothing.
    rig.rec->importCompletion (nullptr);
    EXPECT_EQ (rig.titles[2], "Recorder is busy");
    rig.rec->importCompletion (std::make_shared<std::vector<PitchTracker::Frame>>());
    EXPECT_EQ (rig.titles[3], "Print produced nothing");

    // The print gives the voice engine the sketch's tempo (the processor keeps it within 20..999,
    // so the print's fallback for a tempo of 0 is never reached from here).
    FakeRecorder frames;
    sing (frames, 100, 65.0f);
    rig.processor.setTempoBpm (0.0);
    EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), QuillotoneAudioProcessor::minTempoBpm);
    rig.processor.setTempoBpm (120.0);
    // 77 is a value the print would not produce itself. Finding 120 afterwards proves that the
    // print wrote the sketch's tempo over it.
    rig.processor.getVoiceEngine().hostBpm.store (77.0);
    rig.rec->importCompletion (std::make_shared<std::vector<PitchTracker::Frame>> (frames.takeFrames));
    EXPECT_DOUBLE_EQ (rig.processor.getVoiceEngine().hostBpm.load(), 120.0);
    EXPECT_EQ (rig.titles[4], "1 note(s) printed from hum.wav");
    EXPECT_EQ (rig.subtitles[4], "Placed at the playhead with the current settings");
    const auto notes = rig.notes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 65);
    // A printed file places a frame at its own sample position: 8 + 512 * 2 / 44100, about 8.023.
    // The half window that a live take subtracts is not taken off here.
    EXPECT_NEAR (notes[0].startBeat, 8.0 + 512 * 2.0 / rate, 1.0e-6);

    // A completion that arrives after the editor closed does nothing.
    rig.takes->printAudioFileToNotes();
    // Copied out because the recorder holding it belongs to `takes` and goes away with the reset.
    // `rig.rec` must not be used after that either.
    auto late = rig.rec->importCompletion;
    const int toasts = rig.titles.size();
    rig.takes.reset();
    // These are the same frames that printed a note above, so only the closed editor can be the
    // reason that no note and no message is added.
    late (std::make_shared<std::vector<PitchTracker::Frame>> (frames.takeFrames));
    EXPECT_EQ (rig.titles.size(), toasts);
    EXPECT_EQ (rig.notes().size(), 1u);
}

TEST (VoiceTakeOperations, TheFirstEditorLoadsTheDefaultPresetLaterOnesKeepTheRoutes)
{
    const auto docs = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = docs.getChildFile ("Quillotone").getChildFile ("Voice Presets");
    // The preset has to be in place before `startUp`, which looks for it below the folder that the
    // rig's documents hook returns.
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("Default.qvp")
        .replaceWithText ("<?xml version=\"1.0\"?><QOVoicePreset version=\"1\"><Engine gateOn=\"0.2\" growlRouteOn=\"1\"/>"
                          "<Recorder hpfHz=\"90\"/><UI flatNotes=\"1\" recExpr=\"0\"/></QOVoicePreset>");
    Rig rig;
    auto& engine = rig.processor.getVoiceEngine();
    rig.takes->startUp();
    EXPECT_FLOAT_EQ (engine.gateOn.load(), 0.2f);
    EXPECT_FLOAT_EQ (rig.processor.getInputRecorder().highPassHz.load(), 90.0f);
    // The file's `flatNotes` and `recExpr` end up in the options `flatNotes` and `routeLanes`,
    // while the engine and recorder values go to the processor's own objects.
    EXPECT_TRUE (rig.takes->options.flatNotes);
    EXPECT_FALSE (rig.takes->options.routeLanes);

    // The next editor of the same processor leaves the engine alone and lists its routes.
    engine.gateOn.store (0.3f);
    VoiceTakes::Hooks h;
    h.documentsFolder = [docs] { return docs; };
    // Shares the processor and the roll but has its own recorder and options. The gate was moved
    // to 0.3 beforehand, so loading the preset's 0.2 again would show.
    VoiceTakes second (rig.processor, rig.roll, std::make_unique<FakeRecorder>(), h);
    second.startUp();
    EXPECT_FLOAT_EQ (engine.gateOn.load(), 0.3f);
    // The expected list is read from the engine itself, so the test also holds when routes other
    // than the preset's are on by default. The routes are numbered 0 to 10 and listed in ascending
    // order.
    std::vector<int> expected;
    for (int r = 0; r < 11; ++r)
        if (engine.routeSettings (r).on)
            expected.push_back (r);
    EXPECT_EQ (second.getEnabledRoutes(), expected);
    EXPECT_NE (std::find (expected.begin(), expected.end(), 6), expected.end()) << "growl came on with the preset";

    // A preset the panel loads that cannot be read says so; quietly it says nothing.
    const auto broken = folder.getChildFile ("broken.qvp");
    broken.replaceWithText ("not a preset");
    // The second argument asks for silence. This call must come before the loud one, whose toast
    // would otherwise already be visible.
    EXPECT_FALSE (rig.takes->loadVoicePreset (broken, true));
    EXPECT_FALSE (rig.roll.getStatusToast().visible);
    EXPECT_FALSE (rig.takes->loadVoicePreset (broken, false));
    EXPECT_EQ (rig.roll.getStatusToast().title, "Could not read preset");
    EXPECT_EQ (rig.roll.getStatusToast().subtitle, "broken.qvp");

    // Saving to a name without extension writes ".qvp" and says so; the rows and the monitor set
    // come back on loading.
    rig.takes->setVoiceRouteSlots ("3,5");
    auto& options = rig.takes->options;
    options.monNotes = true;
    options.monExpr = false;
    options.monTrigs = false;
    ASSERT_TRUE (rig.takes->saveVoicePreset (folder.getChildFile ("Mine")));
    EXPECT_TRUE (folder.getChildFile ("Mine.qvp").existsAsFile());
    EXPECT_EQ (rig.roll.getStatusToast().title, "Preset saved: Mine");
    EXPECT_EQ (rig.roll.getStatusToast().subtitle, "Everything in the voice panel, one file.");
    // Rows and monitor switches are all turned to the opposite of what was saved, so each value
    // found after loading must have come from the file.
    rig.takes->setVoiceRouteSlots ("");
    options.monNotes = false;
    options.monExpr = options.monTrigs = true;
    ASSERT_TRUE (rig.takes->loadVoicePreset (folder.getChildFile ("Mine.qvp"), false));
    EXPECT_EQ (rig.takes->getRouteSlots(), (std::vector<int>{3, 5}));
    EXPECT_TRUE (options.monNotes);
    EXPECT_FALSE (options.monExpr);
    EXPECT_FALSE (options.monTrigs);
    EXPECT_EQ (rig.roll.getStatusToast().title, "Preset loaded: Mine");
    EXPECT_EQ (rig.processor.getVoiceRoutes().getSlots(), "3,5") << "the layout goes to the sketch's texts";
}

TEST (VoiceTakeOperations, TheRouteRowsAndSpacingComeFromTheProcessorsStrings)
{
    Rig rig;
    auto& routes = rig.processor.getVoiceRoutes();
    // Read token by token: 4, 0 and 10 are taken, the second 0 is a repeat, 11 is beyond the last
    // route, "x" reads as 0 and is again a repeat, -1 is out of range, and 7 is taken.
    routes.setSlots ("4, 0,10,0,11,x,-1,7");
    routes.setSpacing ("10,0,1,500,-5");
    rig.takes->loadVoiceRouteLayout();
    EXPECT_EQ (rig.takes->getRouteSlots(), (std::vector<int>{4, 0, 10, 7})) << "repeats and unknown routes left out";
    // A reference, so the checks further down see the spacings of the later loads without fetching
    // them again.
    const auto& spacing = rig.takes->getRouteSpacingMs();
    EXPECT_EQ (spacing[0], 10);
    EXPECT_EQ (spacing[2], 1) << "taken as written";
    EXPECT_EQ (spacing[3], 500);
    EXPECT_EQ (spacing[4], -5);
    // Five tokens were given for eleven routes, and the ones without a token are still at 0.
    EXPECT_EQ (spacing[10], 0);

    // A token that is no number is route 0; an empty text leaves the rows; three spacing tokens
    // change three spacings.
    routes.setSlots ("2,2,11,x");
    routes.setSpacing ("7,8,9");
    rig.takes->loadVoiceRouteLayout();
    // 2 is taken once, 11 is left out, and "x" adds route 0, which this time is not a repeat.
    EXPECT_EQ (rig.takes->getRouteSlots(), (std::vector<int>{2, 0}));
    EXPECT_EQ (spacing[2], 9);
    EXPECT_EQ (spacing[3], 500);
    // An empty text is treated as no layout at all, not as a layout without rows, so the rows of
    // the load before remain.
    routes.setSlots ("");
    rig.takes->loadVoiceRouteLayout();
    EXPECT_EQ (rig.takes->getRouteSlots(), (std::vector<int>{2, 0}));

    // The editor's rows go back into the processor's texts.
    rig.takes->setVoiceRouteSlots ("5, 3,5");
    EXPECT_EQ (rig.takes->getVoiceRouteSlotsText(), "5,3");
    EXPECT_EQ (routes.getSlots(), "5,3");
    // The rows and the spacings are written back together, and always all eleven spacings: the
    // three just loaded, 500 and -5 from the first load, and six zeros.
    EXPECT_EQ (routes.getSpacing(), "7,8,9,500,-5,0,0,0,0,0,0");
}

// A sketch's route layout: written by the processor, read into a fresh one, which raises the flag
// that the editor's loop applies.
TEST (VoiceTakeOperations, ASketchCarriesTheRouteLayoutToTheNextEditor)
{
    // Declared outside the block so that the state outlives the first processor and nothing but
    // these bytes can carry the layout over.
    juce::MemoryBlock saved;
    {
        Rig rig;
        rig.takes->setVoiceRouteSlots ("3,5");
        rig.processor.getStateInformation (saved);
    }
    QuillotoneAudioProcessor processor;
    processor.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_TRUE (processor.getVoiceRoutes().voiceRoutesChanged.load());
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    // Runs one pass of the editor's loop directly. Applying the layout and clearing the flag both
    // happen there, so the result does not depend on a timer.
    editor.runLoopTickForTests();
    EXPECT_FALSE (processor.getVoiceRoutes().voiceRoutesChanged.load()) << "the loop took the flag";
    EXPECT_EQ (editor.getVoiceTakes().getRouteSlots(), (std::vector<int>{3, 5}));
}

TEST (VoiceTakeOperations, ALearnedMidiPedalGatesTheVoiceByItsChosenState)
{
    Rig rig;
    auto& engine = rig.processor.getVoiceEngine();
    rig.takes->options.pedalSource = 0;
    rig.takes->updateVoiceCaptureState();
    // With no pedal learned the gate must stand open, or a user without one could never be heard.
    EXPECT_TRUE (engine.gateOpen.load()) << "no pedal learned: open";
    rig.takes->armPedalLearning();
    EXPECT_TRUE (rig.takes->isPedalLearning());
    // The same press is sent twice below with different effects: while learning is armed it only
    // tells which key to use, and after that it works the pedal.
    juce::MidiBuffer press, release;
    press.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)100), 0);
    release.addEvent (juce::MidiMessage::noteOff (1, 40), 0);
    auto& key = rig.processor.getVoiceControlKey();
    key.process (press); // learnt
    EXPECT_EQ (rig.takes->learnedPedal(), 40);
    rig.takes->updateVoiceCaptureState();
    // The press that taught the key does not count as holding it, so the gate closes until the key
    // is pressed again.
    EXPECT_FALSE (engine.gateOpen.load()) << "learnt and up: closed";
    key.process (press);
    rig.takes->updateVoiceCaptureState();
    EXPECT_TRUE (engine.gateOpen.load()) << "held";
    key.process (release);
    rig.takes->updateVoiceCaptureState();
    EXPECT_FALSE (engine.gateOpen.load());
    // No further press is sent here. The one press since learning has already turned the toggle
    // on, although the pedal was being used in its held form at the time.
    rig.takes->setPedalKind (1);
    rig.takes->updateVoiceCaptureState();
    EXPECT_TRUE (engine.gateOpen.load()) << "the toggle stays on after one press";
    // Forgetting the pedal brings back the initial state: an open gate and a learned key of -1.
    rig.takes->clearPedal();
    rig.takes->updateVoiceCaptureState();
    EXPECT_TRUE (engine.gateOpen.load());
    EXPECT_EQ (rig.takes->learnedPedal(), -1);
    EXPECT_EQ (rig.takes->stateName(), "");
}

// The engine's capture flag has one writer: a take and the trigger teaching each ask for it, and
// neither switches the other's capture off.
TEST (VoiceTakeOperations, TheCaptureFlagStaysArmedWhileEitherATakeOrTeachingAsks)
{
    // The two requests overlap in both orders: teaching begins and ends inside the take, then the
    // take ends while teaching goes on. The flag may fall only when the last request is gone.
    Rig rig;
    auto& engine = rig.processor.getVoiceEngine();
    rig.startTake();
    ASSERT_TRUE (rig.rec->isTakeRecording());
    rig.takes->setTeachingCapture (true);
    EXPECT_TRUE (engine.triggerCaptureArmed.load());
    rig.takes->setTeachingCapture (false);
    EXPECT_TRUE (engine.triggerCaptureArmed.load()) << "teaching stopped while the take records";
    rig.takes->setTeachingCapture (true);
    // Stopping the take withdraws its request during the same tick, so the flag checked next is
    // kept up by teaching alone.
    rig.stopTake();
    EXPECT_TRUE (engine.triggerCaptureArmed.load()) << "the take ended while teaching listens";
    rig.takes->setTeachingCapture (false);
    EXPECT_FALSE (engine.triggerCaptureArmed.load());
}
