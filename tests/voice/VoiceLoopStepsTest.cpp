// The interface loop's voice steps in a real editor: the recorder's input-wanted flag follows the
// engine's live inputs, and a file preview that still runs lets no voice note hang over it.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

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

// The tracker's short window runs while the triggers detect or capture, and only then.
TEST (VoiceLoopSteps, ShortWindowRunsWhileTriggersDetectOrCapture)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& engine = processor.getVoiceEngine();
    auto& recorder = processor.getInputRecorder();
    struct Case
    {
        bool active, capture, shortWindow;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}, Case{true, true, true},
                         Case{false, false, false}})
    {
        engine.triggersActive.store (c.active ? 1 : 0);
        engine.triggerCaptureArmed.store (c.capture);
        editor.runLoopTickForTests();
        EXPECT_EQ (recorder.shortWindowOn.load(), c.shortWindow) << c.active << c.capture;
    }
}
