// The interface loop's voice steps in a real editor: the recorder's input-wanted flag follows the
// engine's live inputs, a file preview that still runs lets no voice note hang over it, and the
// tracker's short window follows the triggers.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/RecorderTestSupport.h"
#include "VoiceSignals.h"

#include <gtest/gtest.h>

TEST (VoiceLoopSteps, InputWantedFollowsEitherLiveInput)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& engine = processor.getVoiceEngine();
    auto& recorder = processor.getInputRecorder();
    struct Case
    {
        bool monitor, print, wanted;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}, Case{true, true, true},
                         Case{false, false, false}})
    {
        engine.liveMonitorInput.store (c.monitor);
        engine.livePrintInput.store (c.print);
        editor.runLoopTickForTests();
        EXPECT_EQ (recorder.inputWanted.load(), c.wanted) << c.monitor << c.print;
    }
}

TEST (VoiceLoopSteps, ARunningPreviewReleasesTheHeldVoiceNote)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& engine = processor.getVoiceEngine();
    auto& recorder = processor.getInputRecorder();
    struct Case
    {
        const char* what;
        bool preview, ended, released;
    };
    for (const Case c : {Case{"no preview", false, false, false}, Case{"preview played out", true, true, false},
                         Case{"preview running", true, false, true}})
    {
        engine.heldNote.store (62);
        recorder.previewOn.store (c.preview);
        recorder.previewEnded.store (c.ended);
        editor.runLoopTickForTests();
        EXPECT_EQ (engine.heldNote.load(), c.released ? -1 : 62) << c.what;
    }
}

// The tracker's short window runs while the triggers detect or capture, and only then: the loop's
// switch reaches the frames the processor's recorder analyses.
TEST (VoiceLoopSteps, ShortWindowRunsWhileTriggersDetectOrCapture)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& engine = processor.getVoiceEngine();
    auto& recorder = processor.getInputRecorder();
    constexpr double rate = 48000.0;
    ASSERT_TRUE (recorder.startFromHost (rate, true));
    std::atomic<int> withShort{0}, withoutShort{0}, seen{0};
    recorder.setFrameCallback ([&] (const PitchTracker::Frame& f) {
        if (f.bandsValid)
            (f.shortBandsValid ? withShort : withoutShort).fetch_add (1);
        seen.fetch_add (1);
    });
    const auto voice = voicetest::vowel (150.0, {{700, 80}, {1200, 90}, {2500, 150}}, rate, 48000);
    struct Case
    {
        bool active, capture, shortWindow;
    };
    int fed = 0;
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}, Case{true, true, true},
                         Case{false, false, false}})
    {
        engine.triggersActive.store (c.active ? 1 : 0);
        engine.triggerCaptureArmed.store (c.capture);
        editor.runLoopTickForTests();
        EXPECT_EQ (recorder.shortWindowOn.load(), c.shortWindow) << c.active << c.capture;
        // Every frame of the previous case has been handled, so this case's switch holds for all
        // of its frames.
        withShort.store (0);
        withoutShort.store (0);
        for (size_t i = 0; i + 480 <= voice.size(); i += 480)
        {
            const float* block[] = {voice.data() + i};
            recorder.feedBlock (block, 1, 480);
        }
        fed += (int)voice.size() / 480 * 480;
        const int expected = (fed - 1024) / 256 + 1; // one frame per hop once the first window is full
        ASSERT_TRUE (testsignals::waitUntil ([&] { return seen.load() == expected; }, 10000)) << seen.load() << " of " << expected;
        EXPECT_GT ((c.shortWindow ? withShort : withoutShort).load(), 120) << c.active << c.capture;
        EXPECT_EQ ((c.shortWindow ? withoutShort : withShort).load(), 0) << c.active << c.capture;
    }
    recorder.setFrameCallback ({});
    recorder.stopAnalysis();
}
