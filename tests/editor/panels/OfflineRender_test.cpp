// The offline render on a real processor: the Scan Audio entry and its frames, every instrument
// and the FX chain through copies of their own, the render's own play head and CC lanes, cancel
// from another thread, and a render into a scan layer.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "audiofiles/SafeAudioFormats.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/panels/AudioExportRender.h"
#include "editor/panels/RenderInstrument.h"
#include "editor/panels/ScanEntryComp.h"
#include "extraction/ScanLayerList.h"
#include "extraction/SpectralAnalyzer.h"
#include "hosting/FxChain.h"
#include "hosting/LoadBreadcrumbs.h"
#include "pianoroll/scan/RollExtraction.h"
#include "hosting/SynthHost.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sf2/SoundFontPlayer.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace quillotone;

namespace
{
    // Both files and pictures of these tests land in this one folder. Creating a directory that
    // already exists succeeds without touching it, so every helper can call this first. Files left
    // by an earlier run are still there, which is why writers that reuse a name have to clear it
    // themselves.
    juce::File testFolder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("offline-render-test");
        f.createDirectory();
        return f;
    }

    // Seconds of a sine at the given frequency as a 16-bit WAV.
    juce::File writeSine (const juce::String& name, double seconds, double hz = 440.0, double rate = 48000.0)
    {
        const auto file = testFolder().getChildFile (name);
        // juce::FileOutputStream opens an existing file at its end, so without the delete a second
        // run would append a new WAV after the old one and readers would see the stale header.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the stream. The WAV header gets its final length when the writer
        // is destroyed on return, so a caller sees a finished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        // 2 seconds at 48000 Hz give 96000 mono samples with a peak of 0.5.
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> buffer (1, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        return file;
    }

    // A file that is missing or that no registered format can open gives a buffer with no channels
    // and no samples. Asking such a buffer for the level of channel 0 is not allowed, so callers
    // first check that the file exists or that there are samples.
    juce::AudioBuffer<float> readAudio (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::String bundle (const char* name) { return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (name).getFullPathName(); }

    // A real editor on a real processor, with its message boxes and file dialogs replaced by
    // recorders so that nothing waits for a user. Tests start renders through the editor and then
    // pump messages, because a render's result is delivered on the message thread. The editor is
    // declared after the processor it refers to, so it is also destroyed before it.
    struct OfflineRenderTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> boxes, warnings;
        std::vector<FileChooserRequest> chooserRequests;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1400, 850);
            editor->showInfoBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
            editor->showWarningBox = [this] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
            // The callback is dropped, as if the dialog stayed open: a request is recorded, but no
            // file is ever chosen or saved.
            editor->chooseFile = [this] (const FileChooserRequest& r, FileChooserCallback) { chooserRequests.push_back (r); };
            // With no hook set, exportAudioFromRoll runs the editor's real render instead of
            // reporting the request.
            editor->startAudioExport = nullptr;
            // Mode 0 covers the notes, rounded up to whole bars. With the short tail, sixteen
            // beats at 120 BPM make 8 + 0.5 seconds of audio, which keeps each render quick.
            editor->exportSettings.rangeMode = 0;
            editor->exportSettings.tailSeconds = 0.5;
            editor->exportSettings.bitDepth = 16;
        }
        void TearDown() override
        {
            // The editor goes before the plug-in is unloaded, so it cannot show or query an
            // instance that is being torn down. The condition of the pump is never true, so it
            // runs for the full 50 ms and lets messages posted by both steps arrive while the
            // processor still exists.
            editor = nullptr;
            processor.getSynthHost().unloadPlugin();
            testenv::pumpUntil ([] { return false; }, 50);
            // The hosted loads here leave their steps in the shared breadcrumb file.
            quillotone::getLoadBreadcrumbsFile().deleteFile();
        }

        // Goes through the file menu's own result code, so the menu's path to the panel is covered
        // too. Gives null when no modal opened or its body is another component, hence the ASSERT
        // at the callers. The modal owns the panel: the pointer is stale once the modal is
        // resolved.
        ScanEntryComp* openEntry()
        {
            editor->fileMenuResult (7);
            auto* modal = editor->getScanAudioModal();
            return modal != nullptr ? dynamic_cast<ScanEntryComp*> (modal->getBody()) : nullptr;
        }

        // A 4-bar sketch: a held chord and a kick on every beat.
        void fourBars()
        {
            auto& seq = processor.getLiveSequence();
            // The chord ends at beat 15 and the last kick at 15.5, so the range rounds up to 16
            // beats in 4/4.
            seq.addNote (60, 0.0, 15.0);
            seq.addNote (64, 0.0, 15.0);
            for (int b = 0; b < 16; ++b)
                seq.addNote (36, (double) b, 0.5);
        }

        // Renders the export and gives the file (empty when no result frame came).
        juce::File renderExport()
        {
            // Waits for both the end of the render and its result frame. The frame is closed again
            // before returning, so that the next call cannot take an old frame for its own result.
            // The path is copied out first.
            editor->exportAudioFromRoll();
            if (!testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getAudioResultModal() != nullptr; }, 60000))
                return {};
            auto file = editor->lastRenderedFile;
            editor->closeAudioResultModal();
            return file;
        }

        // Loading is asynchronous, so the messages are pumped until the host reports ready. False
        // means that did not happen within 20 seconds.
        bool loadHosted (const char* name)
        {
            editor->loadHostedSynthFile (bundle (name));
            return testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000);
        }

        bool loadFx (const char* name)
        {
            // Two flags, because a failed load also calls back: done ends the wait at once and ok
            // tells the outcome, so a failure does not cost the whole timeout.
            bool done = false, ok = false;
            processor.getFxChain().loadSlot (0, bundle (name), processor.getSynthHost().getFormatManager(),
                                             [&] (bool success, juce::String) { done = true; ok = success; });
            return testenv::pumpUntil ([&] { return done; }, 20000) && ok;
        }
    };
} // namespace

TEST_F (OfflineRenderTest, TheScanEntryOffersOnlyWhatIsAvailableAndKeepsItsChoicesInTheEditor)
{
    // An endless sketch (no loop end) without a scan layer.
    editor->getPianoRoll().getState().unbounded = true;
    // Both remembered choices start on options that this sketch cannot offer. Opening the panel
    // has to put them back to 0 and false, or a later render would use a range or layer that does
    // not exist.
    editor->scanRangeMode = 1;
    editor->scanReplaceLayer = true;
    auto* entry = openEntry();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getWidth(), 520);
    EXPECT_EQ (entry->getHeight(), 252);
    EXPECT_EQ (editor->getScanAudioModal()->getCancelText(), "Close");
    EXPECT_EQ (editor->scanRangeMode, 0) << "no loop: the whole track";
    EXPECT_FALSE (editor->scanReplaceLayer) << "no layer to replace";
    EXPECT_TRUE (entry->getWholeButton().getToggleState());
    EXPECT_FALSE (entry->getLoopButton().getToggleState());
    EXPECT_FALSE (entry->getLoopButton().isEnabled());
    EXPECT_FALSE (entry->getReplaceButton().isEnabled());
    EXPECT_TRUE (entry->getRenderButton().isEnabled()) << "the built-in synth can render";

    // Clicks on the unavailable options change nothing, by the button or by its handler.
    entry->getLoopButton().triggerClick();
    entry->getReplaceButton().triggerClick();
    // triggerClick only posts a message, so without this pump the checks would run before any
    // click could arrive. The direct onClick calls after it pass by the button's disabled state
    // and test the handler's own guard.
    testenv::pumpUntil ([] { return false; }, 60);
    entry->getLoopButton().onClick();
    entry->getReplaceButton().onClick();
    EXPECT_EQ (editor->scanRangeMode, 0);
    EXPECT_FALSE (editor->scanReplaceLayer);
    EXPECT_TRUE (entry->getWholeButton().getToggleState());
    EXPECT_TRUE (entry->getNewLayerButton().getToggleState());
    EXPECT_FALSE (entry->getReplaceButton().getToggleState());

    // The modal's Close frees the panel.
    juce::Component::SafePointer<juce::Component> body (entry);
    // The editor forgets the modal at once, but the component itself lives until a posted call.
    // The first is therefore checked without pumping, the second through a SafePointer that turns
    // null on deletion.
    editor->getScanAudioModal()->resolve (false);
    EXPECT_EQ (editor->getScanAudioModal(), nullptr);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return body == nullptr; }, 3000)) << "deleted by the posted call";

    // With both options there, each click moves its choice and the toggles follow.
    int range = 0;
    bool replace = false;
    // The first argument says whether anything can render, the other two switch on the loop and
    // replace options. The panel writes its choices through the two pointers, so both variables
    // are declared before it and outlive it.
    ScanEntryComp both (false, true, true, &range, &replace);
    EXPECT_FALSE (both.getRenderButton().isEnabled()) << "nothing can render";
    struct Step
    {
        juce::TextButton& button;
        int range;
        bool replace;
    };
    // The steps build on each other: after the loop click the state is 1/false, then 1/true, then
    // 0/true, then 0/false. Each click changes one value and keeps the other, which shows that the
    // range and layer pairs are independent.
    for (const Step& step : {Step{both.getLoopButton(), 1, false}, Step{both.getReplaceButton(), 1, true},
                             Step{both.getWholeButton(), 0, true}, Step{both.getNewLayerButton(), 0, false}})
    {
        step.button.onClick();
        EXPECT_EQ (range, step.range) << step.button.getButtonText();
        EXPECT_EQ (replace, step.replace) << step.button.getButtonText();
        EXPECT_EQ (both.getLoopButton().getToggleState(), range == 1);
        EXPECT_EQ (both.getWholeButton().getToggleState(), range == 0);
        EXPECT_EQ (both.getReplaceButton().getToggleState(), replace);
        EXPECT_EQ (both.getNewLayerButton().getToggleState(), !replace);
    }

    // The panel as drawn.
    juce::Image image (juce::Image::ARGB, 520, 252, true);
    {
        juce::Graphics g (image);
        both.paintEntireComponent (g, true);
    }
    auto png = testFolder().getChildFile ("scan-entry.png");
    // Deleted first for the same reason as in writeSine: the stream would otherwise continue the
    // old picture.
    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The image starts fully transparent, and that equals a default Colour. Any other value at
    // this point, halfway across the 520 pixels, means something was painted there.
    EXPECT_NE (image.getPixelAt (260, 172), juce::Colour()) << "the drop zone is drawn";
}

TEST_F (OfflineRenderTest, ADroppedRecordingClosesThePanelAndBecomesALayer)
{
    const auto wav = writeSine ("dropped.wav", 1.0);
    auto* entry = openEntry();
    ASSERT_NE (entry, nullptr);
    EXPECT_FALSE (entry->isInterestedInFileDrag ({"/tmp/notes.txt"}));
    // One audio file among those dragged is enough, and the upper-case extension counts as well.
    EXPECT_TRUE (entry->isInterestedInFileDrag ({"/tmp/notes.txt", "/tmp/SONG.WAV"}));
    entry->fileDragEnter ({wav.getFullPathName()}, 10, 180);
    EXPECT_TRUE (entry->isDragOver());
    // The text file comes first in the list, so taking simply the first path would fail here; the
    // path checked below must be the recording's.
    entry->filesDropped ({"/tmp/notes.txt", wav.getFullPathName()}, 10, 180);
    EXPECT_EQ (editor->getScanAudioModal(), nullptr) << "the panel closes first";
    EXPECT_TRUE (chooserRequests.empty()) << "no file dialog";
    auto& roll = editor->getPianoRoll();
    EXPECT_TRUE (roll.getPanels().scanConfirmOpen);
    EXPECT_EQ (roll.getExtraction().scanAudioDialog().path, wav.getFullPathName());
    // The drop only opens the roll's confirm dialog with the path filled in. The layer is counted
    // after that dialog has been accepted.
    roll.getExtraction().closeScanConfirmModal (true);
    ASSERT_EQ (processor.scanLayers.layers.size(), 1u);
}

TEST_F (OfflineRenderTest, CancelInTheProgressFrameStopsTheRenderAndWritesNothing)
{
    // A long sketch, so the render is still running when Cancel comes.
    processor.getLiveSequence().addNote (60, 0.0, 2.0);
    // The late note stretches the range to beat 2002, rounded up to 2004 in 4/4. At 120 BPM that
    // is about 1000 seconds of audio, enough for the render to be still busy when the press
    // arrives.
    processor.getLiveSequence().addNote (62, 2000.0, 2.0);
    // The roll holds its own copy of the notes, which follows the sequence as messages run.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getPianoRoll().getLocalNotes().size() == 2; }, 3000));
    editor->exportAudioFromRoll();
    auto* modal = editor->getRenderProgressModal();
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getCancelText(), "Cancel");
    EXPECT_FALSE (modal->dismissOnBackdropClick);
    // The press is aimed at the centre of the Cancel area, so the modal gets its bounds before
    // that area is read.
    modal->setBounds (editor->getLocalBounds());
    const auto cancelAt = modal->getCancelBounds().getCentre();
    const auto press = [&]
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), cancelAt, {}, juce::MouseInputSource::defaultPressure, 0.0f,
                                  0.0f, 0.0f, 0.0f, modal, modal, juce::Time::getCurrentTime(), cancelAt, juce::Time::getCurrentTime(), 1, false);
        modal->mouseDown (e);
    };
    // The first press only raises the flag that the render thread looks at; the frame stays until
    // the render has really ended. The second press shows that asking again changes nothing.
    press();
    EXPECT_TRUE (editor->renderCancelRequested);
    EXPECT_EQ (editor->getRenderProgressModal(), modal) << "Cancel does not close the frame itself";
    press();
    EXPECT_TRUE (editor->renderCancelRequested);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getRenderProgressModal() == nullptr; }, 30000));
    // A cancelled export ends in a toast alone, with neither a result frame nor a warning.
    EXPECT_EQ (editor->getAudioResultModal(), nullptr);
    EXPECT_EQ (editor->getToast().getTitle(), "Export cancelled");
    EXPECT_TRUE (editor->lastRenderOutcome->cancelled);
    EXPECT_TRUE (warnings.empty());
}

TEST_F (OfflineRenderTest, SaveOnTheResultOffersTheRendersOwnFormat)
{
    fourBars();
    for (const bool flac : {true, false})
    {
        editor->exportSettings.compressed = flac;
        editor->exportAudioFromRoll();
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getAudioResultModal() != nullptr; }, 60000));
        auto* result = dynamic_cast<AudioExportResultComp*> (editor->getAudioResultModal()->getBody());
        ASSERT_NE (result, nullptr);
        // The fixture keeps every request, so the list is emptied to let each pass expect exactly
        // one.
        chooserRequests.clear();
        result->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), result->getSaveAsBounds().getCentre().toFloat(),
                                             {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, result, result, juce::Time::getCurrentTime(),
                                             result->getSaveAsBounds().getCentre().toFloat(), juce::Time::getCurrentTime(), 1, false));
        ASSERT_EQ (chooserRequests.size(), 1u);
        EXPECT_EQ (chooserRequests[0].title, "Save Audio As");
        EXPECT_EQ (chooserRequests[0].filter, flac ? "*.flac" : "*.wav");
        EXPECT_TRUE (chooserRequests[0].saveMode);
        // The old result has to be gone before the next pass starts its render, so that the next
        // frame examined belongs to the other format.
        juce::Component::SafePointer<juce::Component> body (result);
        editor->getAudioResultModal()->resolve (false);
        EXPECT_EQ (editor->getAudioResultModal(), nullptr);
        ASSERT_TRUE (testenv::pumpUntil ([&] { return body == nullptr; }, 3000));
    }
}

// Each instrument renders through a copy of its own; the live ones are never run.
TEST_F (OfflineRenderTest, EveryInstrumentRendersTheSketchIntoSound)
{
    fourBars();
    const auto sample = writeSine ("sample.wav", 2.0, 220.0);
    ASSERT_TRUE (processor.getSampler().loadSampleFile (sample.getFullPathName()));
    ASSERT_TRUE (processor.getDrumKit().loadPadSample (0, writeSine ("kick.wav", 0.3, 60.0)));
    const juce::File font ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    juce::String error;
    // The && skips the load when the font is not installed; error is then empty, and the failure
    // message below still names the package.
    const bool haveFont = font.existsAsFile() && processor.getSoundFontPlayer().loadSoundFont (font.getFullPathName(), error);

    struct Case
    {
        const char* name;
        uint8_t kind;
    };
    for (const auto& c : {Case{"synth", instrumentKindSynth}, Case{"sampler", instrumentKindSampler}, Case{"kit", instrumentKindDrumKit},
                          Case{"soundfont", instrumentKindSoundFont}})
    {
        if (c.kind == instrumentKindSoundFont && !haveFont)
        {
            // ADD_FAILURE marks the test as failed but does not leave it, so the hosted synth and
            // the effects further down are still checked.
            ADD_FAILURE() << "TimGM6mb is not installed (scripts/install-deps): " << error;
            continue;
        }
        processor.setRequestedInstrumentKind (c.kind);
        // Counters of the live instruments, summed before and after the render. A block played
        // through one of them instead of a copy would show as a different sum.
        const auto before = processor.getSampler().renderGeneration() + processor.getDrumKit().renderGeneration()
                            + processor.getSoundFontPlayer().renderGeneration();
        const auto file = renderExport();
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        const auto audio = readAudio (file);
        EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.001f) << c.name << " is silent";
        EXPECT_TRUE (warnings.empty()) << c.name << ": " << (warnings.empty() ? "" : warnings[0].second);
        EXPECT_EQ (before, processor.getSampler().renderGeneration() + processor.getDrumKit().renderGeneration()
                               + processor.getSoundFontPlayer().renderGeneration())
            << c.name << ": the live instrument played";
        warnings.clear();
    }

    // The hosted synth through its hidden copy, with and without the gain effect of the chain.
    ASSERT_TRUE (loadHosted ("Test MPE Sine.vst3"));
    auto* played = processor.getSynthHost().getPluginInstance();
    const auto dry = readAudio (renderExport());
    ASSERT_GT (dry.getNumSamples(), 0);
    // The dry level is the reference for the ratios below, so it must be clearly above zero before
    // anything is divided by it.
    const float dryLevel = dry.getRMSLevel (0, 0, dry.getNumSamples());
    EXPECT_GT (dryLevel, 0.001f) << "the hosted synth's copy is silent";
    EXPECT_EQ (played, processor.getSynthHost().getPluginInstance()) << "the played synth is untouched";

    ASSERT_TRUE (loadFx ("Test Gain.vst3"));
    auto* gain = processor.getFxChain().getSlot (0).plugin.get();
    ASSERT_NE (gain, nullptr);
    juce::AudioProcessorParameter* gainParameter = nullptr;
    // Found by name, so the order of the plug-in's parameters does not matter.
    for (auto* p : gain->getParameters())
        if (p->getName (32) == "Gain")
            gainParameter = p;
    ASSERT_NE (gainParameter, nullptr);
    for (const float g : {0.5f, 0.125f})
    {
        // The value is set on the played effect, while the render runs a copy, so the copy has to
        // take over the current state. Wet over dry must then equal the value itself: 0.5 first,
        // then 0.125. A copy still at the earlier setting would miss the second by far more than
        // 0.02.
        gainParameter->setValueNotifyingHost (g);
        const auto wet = readAudio (renderExport());
        ASSERT_GT (wet.getNumSamples(), 0);
        EXPECT_NEAR (wet.getRMSLevel (0, 0, wet.getNumSamples()) / dryLevel, g, 0.02f) << "gain " << g;
    }
    // Without the effects the render is dry again.
    editor->exportSettings.effectsIncluded = false;
    const auto again = readAudio (renderExport());
    EXPECT_NEAR (again.getRMSLevel (0, 0, again.getNumSamples()) / dryLevel, 1.0f, 0.02f);
}

TEST_F (OfflineRenderTest, TheRendersPlayHeadAndCcLanesAreItsOwnAndLanesPlayOnlyInRange)
{
    auto& seq = processor.getLiveSequence();
    const int lane = seq.addCCLane (74, "Cutoff", 0);
    // A ramp from 0 to 1 over 32 beats, so beat 8 stands at a quarter: 127 * 8 / 32 is 31 in whole
    // numbers. The last block starts a little before beat 8, which the tolerance of 3 allows for.
    seq.setCCLanePoints (lane, {AutomationPoint{0.0, 0.0}, AutomationPoint{32.0, 1.0}});

    RenderInstrumentSetup setup;
    setup.kind = RenderInstrumentKind::synth;
    setup.tempo = 120.0;
    auto lanes = std::make_shared<NoteSequence::PublishedCCLanes>();
    lanes->version = 1;
    lanes->lanes = seq.getCCLanes();
    setup.lanes = lanes;
    RenderInstrument instrument (setup);
    ASSERT_TRUE (instrument.prepare (48000.0, 512));

    auto& live = processor.getInternalPlayHead();
    // An odd position and a stopped transport act as markers: any write to the processor's play
    // head by the render would disturb them.
    live.position = 3.25;
    live.playing = 0;

    RenderSettings settings;
    settings.startBeat = 0.0;
    settings.endBeat = 8.0;
    // The tail makes blocks after beat 8. Without them, the check that the lane is silent outside
    // the range would have nothing to look at.
    settings.tailSeconds = 2.0;
    double blockStart = 0.0;
    // Called for a block before its audio is rendered. It notes the block's start beat, which the
    // render callback then compares with the play head, and passes the call on to the instrument.
    settings.blockMidi = [&] (double start, double length, int n, bool inRange, juce::MidiBuffer& midi)
    {
        blockStart = start;
        instrument.generateMidi (start, length, n, inRange, midi);
    };
    int inside = 0, outside = 0, lastValue = -1;
    bool headFollowed = true, liveTouched = false;
    const auto out = testFolder().getChildFile ("cc-lanes.wav");
    ASSERT_TRUE (exportAudio (
        out,
        [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
        {
            // Both results are sticky: one block with the wrong position, or one touch of the live
            // play head, decides the test even if later blocks are right. The render's head must
            // also report playing through the tail.
            headFollowed = headFollowed && std::abs (instrument.getPlayHead().position - blockStart) < 1e-9 && instrument.getPlayHead().playing;
            liveTouched = liveTouched || live.position != 3.25 || live.playing != 0;
            for (const auto m : midi)
                if (m.getMessage().isControllerOfType (74))
                {
                    (blockStart < 8.0 ? inside : outside)++;
                    lastValue = m.getMessage().getControllerValue();
                }
            instrument.render (buffer, midi);
        },
        {}, settings, nullptr));
    EXPECT_GT (inside, 4) << "the lane plays while the range runs";
    EXPECT_EQ (outside, 0) << "nothing after the range's end";
    EXPECT_NEAR (lastValue, 127 * 8 / 32, 3) << "the lane's value near the range's end";
    EXPECT_TRUE (headFollowed) << "the render's play head moves with its blocks";
    EXPECT_FALSE (liveTouched) << "the processor's play head is left alone";
    out.deleteFile();
}

TEST (OfflineRenderCancel, ACancelFromAnotherThreadStopsWithinABlock)
{
    RenderSettings settings;
    settings.endBeat = 4000.0;
    std::atomic<bool> cancel{false};
    std::atomic<int> blocks{0};
    int blocksAtCancel = -1;
    std::thread canceller ([&]
    {
        while (blocks.load() < 20)
            std::this_thread::yield();
        // The count is read before the flag is raised, so a block finished between the two lines
        // already counts towards the limit of two.
        blocksAtCancel = blocks.load();
        cancel.store (true);
    });
    const auto out = testFolder().getChildFile ("cancel-thread.wav");
    const bool ok = exportAudio (
        out, [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer&) { b.clear(); blocks.fetch_add (1); }, {}, settings, &cancel);
    // blocksAtCancel is a plain int written by the other thread. The join orders that write before
    // the read below.
    canceller.join();
    EXPECT_FALSE (ok);
    EXPECT_FALSE (out.existsAsFile());
    // The block in flight when the flag came, then the release block.
    EXPECT_LE (blocks.load() - blocksAtCancel, 2);
}

TEST_F (OfflineRenderTest, ARenderStraightAfterAStateLoadHasItsFirstBeat)
{
    QuillotoneAudioProcessor other;
    other.getLiveSequence().addNote (69, 0.0, 1.0);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Chosen after the state is loaded, so the built-in synth plays whatever the state carries.
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    // No pump in between: the roll has not caught up yet.
    const auto audio = readAudio (renderExport());
    ASSERT_GT (audio.getNumSamples(), 0);
    const double tempo = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : 120.0;
    // Only the first beat is measured, 24000 samples at 120 BPM. A render that lost its opening
    // would be silent here even if something sounded later.
    EXPECT_GT (audio.getRMSLevel (0, 0, (int) (48000.0 * 60.0 / tempo)), 0.001f) << "the first beat's note sounds";
}

TEST_F (OfflineRenderTest, ARenderForTheScanEndsInANewLayerOrReplacesTheActiveOne)
{
    fourBars();
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    // The order matters: the first pass adds the layer that the second one replaces. The count is
    // therefore 1 after both passes, where a second added layer would make it 2.
    for (const bool replace : {false, true})
    {
        auto* entry = openEntry();
        ASSERT_NE (entry, nullptr);
        if (replace)
            entry->getReplaceButton().onClick();
        entry->getRenderButton().onClick();
        EXPECT_EQ (editor->getScanAudioModal(), nullptr);
        ASSERT_NE (editor->getRenderProgressModal(), nullptr);
        EXPECT_EQ (editor->getRenderProgressModal()->getTitle(), "Rendering for Scan");
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getRenderProgressModal() == nullptr; }, 60000));
        EXPECT_TRUE (warnings.empty()) << (warnings.empty() ? "" : warnings[0].second);
        ASSERT_EQ (processor.scanLayers.layers.size(), 1u) << (replace ? "replaced" : "added");
        const auto& layer = *processor.scanLayers.layers.back();
        // The instrument's short name and the time as hours and minutes.
        const juce::String name (layer.name);
        // "Synth " takes 6 characters and a time such as 09:41 takes 5, which makes 11, with the
        // colon at index 8.
        EXPECT_TRUE (name.startsWith ("Synth ") && name.length() == 11 && name[8] == ':') << name;
        EXPECT_EQ (editor->getToast().getTitle(), "Render added to Scan");
        EXPECT_EQ (editor->getAudioResultModal(), nullptr) << "a scan render shows no result frame";
        const auto rendered = editor->lastRenderedFile;
        EXPECT_TRUE (rendered.getFileName().startsWith ("scan-render-"));
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (rendered.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // The fixture asked for 16 bits, so 32-bit float shows that a scan render does not use the
        // export's depth.
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        // The layer reads the render's sound.
        auto analyser = layer.analyser;
        // The wait ends when loading stops, also after a failure, so the source audio is checked
        // separately before its samples are read.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !analyser->isLoadingSource(); }, 60000));
        ASSERT_TRUE (analyser->hasSourceAudio()) << "failed: " << analyser->hasLoadFailed();
        const auto samples = analyser->getSamples();
        ASSERT_NE (samples, nullptr);
        float peak = 0.0f;
        for (const float v : *samples)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.01f) << "the scanned render is not silent";
        // Drawing waits until the analysis has both a valid colour view and a snapshot, so the
        // picture can show the layer.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return analyser->getColourView().valid && analyser->getLatestSnapshot() != nullptr; }, 60000));
        auto& roll = editor->getPianoRoll();
        roll.setSize (1000, 700);
        testenv::pumpUntil ([] { return false; }, 300);
        juce::Image shot (juce::Image::ARGB, 1000, 700, true);
        {
            juce::Graphics g (shot);
            roll.paintEntireComponent (g, true);
        }
        juce::FileOutputStream out (testFolder().getChildFile (replace ? "scan-replaced.png" : "scan-added.png"));
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
}
