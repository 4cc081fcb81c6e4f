// The steps of the roll's 33 ms loop that reach other features and the processor: their order, the
// stamp root, the external tuning poll, the ghost clear, the processor's note-drag flag, tool dialogs
// following the edited note, linked copies, the scan layers' tempo and progress, and the Perform
// capture ending the tick.

#include "extraction/ScanFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollTick.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/TickSteps.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Every feature hook of the loop, recording the order it was called in.
std::vector<std::string> recordFeatureCalls (rollrig::RollRig& rig)
{
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& f = rig->getHooks().tick;
    const auto note = [calls] (const char* name) { return [calls, name] { calls->push_back (name); }; };
    f.advanceTimedPaintLayers = [calls] { calls->push_back ("timed layers"); return false; };
    f.updateStatesPanel = note ("states panel");
    f.prepareStampPreview = note ("stamp preview");
    f.updateStampAudition = note ("stamp audition");
    f.pollExternalTuning = [calls] { calls->push_back ("tuning"); return false; };
    f.advanceNoteOperations = note ("note operations");
    f.chordAudition = note ("chord audition");
    f.performCapture = note ("perform capture");
    rig->getState().currentTool = 5;
    rig->getState().tuningId = quillotone::RollState::externalTuningId;
    rig->getState().performArmed = true;
    for (int i = 0; i < 8; ++i)
        rig.tick();
    return *calls;
}

std::vector<std::string> firstTick (const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const auto& c : calls)
    {
        if (! out.empty() && c == "timed layers")
            break;
        out.push_back (c);
    }
    return out;
}
} // namespace

TEST (RollTickSteps, TheLoopHasItsFortyStepsAndCallsTheFeaturesInOrder)
{
    const auto& steps = quillotone::getRollTickSteps();
    ASSERT_EQ (steps.size(), 40u);
    EXPECT_STREQ (steps.front().name, "timed paint layers, ghost clear, states panel");
    EXPECT_STREQ (steps[11].name, "note-drag flag");
    EXPECT_STREQ (steps[26].name, "linked-instance refresh");
    EXPECT_STREQ (steps[27].name, "link warning fade");
    EXPECT_STREQ (steps[29].name, "note strikes");
    EXPECT_STREQ (steps[35].name, "perform capture");
    EXPECT_STREQ (steps.back().name, "going idle");

    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    const auto calls = recordFeatureCalls (rig);
    // The states panel needs a processor; the tuning is polled on the eighth tick only.
    const std::vector<std::string> first { "timed layers",    "states panel",   "stamp preview",  "stamp audition",
                                           "note operations", "chord audition", "perform capture" };
    EXPECT_EQ (firstTick (calls), first);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), std::string ("tuning")), 1);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), std::string ("timed layers")), 8);

    // Without a processor the states panel is not asked.
    rollrig::RollRig bare;
    const auto bareCalls = recordFeatureCalls (bare);
    EXPECT_EQ (std::count (bareCalls.begin(), bareCalls.end(), std::string ("states panel")), 0);
}

// A running capture repaints and ends the tick: the steps after it (held keys, idle) do not run.
TEST (RollTickSteps, ARunningPerformCaptureEndsTheTick)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& state = rig->getState();
    int captureSteps = 0;
    rig->getHooks().tick.performCapture = [&] { ++captureSteps; state.performCapturing = state.performArmed || state.performCapturing; state.performArmed = false; };
    state.performArmed = true;
    state.heldKeysSeen = { 1, 0 }; // differs from the processor's empty mask
    rig.tick();
    EXPECT_EQ (captureSteps, 1);
    EXPECT_EQ (state.heldKeysSeen[0], 1u) << "the held-keys step ran after a running capture";
    EXPECT_TRUE (rig->isTimerRunningForTests());

    state.performCapturing = false;
    rig->getHooks().tick.performCapture = [&] { ++captureSteps; };
    rig.tick(); // nothing armed or running: the hook is not called and the tick runs to its end
    EXPECT_EQ (captureSteps, 1);
    EXPECT_EQ (state.heldKeysSeen[0], 0u);
    EXPECT_FALSE (rig->isTimerRunningForTests());
}

// The stamp root is the one selected note with the Stamp tool; a ghost clear lands 450 ms after it
// was asked for; both, and the audition flags, keep the loop running while they are pending.
TEST (RollTickSteps, StampRootGhostClearAndTheFlagsThatKeepTheLoopRunning)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (64, 1.0, 1.0);
    rig.tick();
    auto& state = rig->getState();
    state.currentTool = 5;
    struct Case { std::vector<int> ids; int primary; int root; };
    for (const auto& c : { Case { { a }, -1, a }, Case { {}, b, b }, Case { { a, b }, a, -1 }, Case { {}, -1, -1 },
                           Case { { a }, a, a }, Case { { 999 }, -1, -1 } })
    {
        state.selection.noteIds = { c.ids.begin(), c.ids.end() };
        state.selection.primaryNoteId = c.primary;
        rig.tick();
        EXPECT_EQ (state.stampRootNote, c.root) << c.ids.size() << " selected, primary " << c.primary;
    }
    state.selection = { -1, { a } };
    state.currentTool = 0;
    rig.tick();
    EXPECT_EQ (state.stampRootNote, -1) << "no root outside the Stamp tool";

    int cleared = 0;
    rig->getHooks().tick.finishGhostClear = [&] { ++cleared; };
    quillotone::scheduleGhostClear (state, rig.clocks.ms);
    rig->wakeTimer();
    rig.advance (449);
    rig.tick();
    EXPECT_EQ (cleared, 0);
    EXPECT_TRUE (rig->isTimerRunningForTests()) << "a pending ghost clear keeps the loop running";
    rig.advance (1);
    rig.tick();
    EXPECT_EQ (cleared, 1);
    rig.tick();
    EXPECT_EQ (cleared, 1);
    EXPECT_FALSE (rig->isTimerRunningForTests());

    const auto ctx = rig->context();
    for (bool quillotone::RollState::*flag : { &quillotone::RollState::chordAuditionRunning, &quillotone::RollState::auditionKeyArmed,
                                               &quillotone::RollState::chordSounding, &quillotone::RollState::stampFollowsPlayback,
                                               &quillotone::RollState::performArmed, &quillotone::RollState::performCapturing,
                                               &quillotone::RollState::timedPaintLayerPending })
    {
        state.*flag = true;
        EXPECT_TRUE (quillotone::rollTickHasWork (ctx, {}));
        state.*flag = false;
    }
    EXPECT_FALSE (quillotone::rollTickHasWork (ctx, {}));
    bool layerPending = true;
    rig->getHooks().tick.advanceTimedPaintLayers = [&] { return layerPending; };
    rig->wakeTimer();
    rig.tick();
    EXPECT_TRUE (rig->isTimerRunningForTests()) << "a timed paint layer still running";
    layerPending = false;
    rig.tick();
    EXPECT_FALSE (rig->isTimerRunningForTests());
}

// The processor's note-drag flag follows the drag mode and is cleared by the loop once no drag runs;
// open tool dialogs in follow mode take the edited note.
TEST (RollTickSteps, NoteDragFlagAndToolDialogTargets)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto ctx = rig->context();
    struct Case { int mode; bool flag; };
    for (const auto& c : { Case { 3, true }, Case { 4, true }, Case { 5, false }, Case { 12, false }, Case { 0, false } })
    {
        quillotone::setDragMode (ctx, c.mode);
        EXPECT_EQ (processor.getNoteDragFlag(), c.flag) << c.mode;
    }
    quillotone::setDragMode (ctx, 4);
    rig.tick();
    EXPECT_TRUE (processor.getNoteDragFlag()) << "kept while the drag runs";
    rig->getState().dragMode = 0; // a drag ended without its release reaching the roll
    rig.tick();
    EXPECT_FALSE (processor.getNoteDragFlag());

    // A real drag of a note through the roll's mouse handlers raises it and the release clears it.
    const int id = rig.addNote (60, 2.0, 2.0);
    rig.tick();
    rig.press (rig.at (3.0, 60.0));
    rig.dragTo (rig.at (3.5, 62.0));
    rig.dragTo (rig.at (4.5, 62.0));
    const bool duringDrag = processor.getNoteDragFlag();
    rig.release (rig.at (4.5, 62.0));
    EXPECT_TRUE (duringDrag);
    EXPECT_FALSE (processor.getNoteDragFlag());

    quillotone::RollState::ToolDialogTarget follows { 1, -1 }, fixed { 0, 7 };
    auto& state = rig->getState();
    state.toolDialogTargets = { &follows, &fixed };
    state.selection.clear(); // the press above selected the note
    rig.tick();
    EXPECT_EQ (follows.noteId, -1) << "no edited note, nothing changes";
    state.selection.primaryNoteId = id;
    rig.tick();
    EXPECT_EQ (follows.noteId, id);
    EXPECT_EQ (fixed.noteId, 7);
    state.toolDialogTargets.clear();
}

TEST (RollTickSteps, ExternalTuningIsPolledEveryEighthTickOnly)
{
    rollrig::RollRig rig;
    int polls = 0;
    rig->getHooks().tick.pollExternalTuning = [&] { ++polls; return true; };
    for (int i = 0; i < 16; ++i)
        rig.tick();
    EXPECT_EQ (polls, 0) << "another tuning is never polled";
    rig->getState().tuningId = quillotone::RollState::externalTuningId;
    for (int i = 0; i < 7; ++i)
        rig.tick();
    EXPECT_EQ (polls, 0);
    rig.tick();
    EXPECT_EQ (polls, 1);
    for (int i = 0; i < 16; ++i)
        rig.tick();
    EXPECT_EQ (polls, 3);
}

// A copy linked to another instance follows the source's notes on the tick, but not during a
// gesture; the other instance is counted.
TEST (RollTickSteps, LinkedCopiesFollowTheirSourceOutsideGestures)
{
    QuillotoneAudioProcessor source, copy;
    rollrig::RollRig rig (1000, 600, &copy);
    EXPECT_EQ (quillotone::countOtherInstances (&copy), 1);
    ASSERT_TRUE (copy.getLinks().linkNotesTo (source.getLinks().getKey()));
    source.getLiveSequence().addNote (67, 0.0, 1.0);
    auto& state = rig->getState();
    state.gestureFlags = 1;
    rig.tick();
    EXPECT_EQ (copy.getLiveSequence().getNotes().size(), 0u) << "not while a gesture runs";
    state.gestureFlags = 0;
    rig.tick();
    ASSERT_EQ (copy.getLiveSequence().getNotes().size(), 1u);
    EXPECT_EQ (copy.getLiveSequence().getNotes().front().noteNumber, 67);
    copy.getLinks().unlinkNotesRestoringOwn();
}

TEST (RollTickSteps, MinutesAndSeconds)
{
    struct Case { double seconds; const char* text; };
    for (const auto& c : { Case { 0.0, "0:00" }, Case { 59.4, "0:59" }, Case { 59.5, "1:00" }, Case { 600.0, "10:00" },
                           Case { 720.0, "12:00" }, Case { 3599.6, "60:00" }, Case { -3.0, "0:00" } })
        EXPECT_EQ (quillotone::formatMinutesSeconds (c.seconds), c.text) << c.seconds;
}

// A real scan layer: while it loads the loop stays busy and repaints; when it ends the timer is
// restarted and the rows centre on the detected pitch; a tempo change reloads a tempo-following
// layer once, 400 ms after the tempo settled.
TEST (RollTickSteps, ScanLayersReportProgressCentreOnTheirPitchAndFollowTheTempo)
{
    const double rate = 44100.0;
    std::vector<float> tone ((size_t) (rate * 2.0));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate);
    const auto file = scanfix::tempFile ("tone-a4.wav");
    ASSERT_TRUE (scanfix::writeWav (file, tone, rate));

    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto analyser = std::make_shared<SpectralAnalyzer>();
    auto& layer = processor.scanLayers.appendLayer ("tone", analyser, 0, file.getFullPathName(), false);
    ASSERT_TRUE (processor.scanLayers.selectLayer ((int) layer.id));
    auto& state = rig->getState();
    state.centreOnScanPitch = true;
    analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
    rig.tick();
    if (analyser->isLoadingSource())
    {
        EXPECT_TRUE (state.scanWasBusy);
        EXPECT_TRUE (state.scanBusy);
        EXPECT_TRUE (rig->isTimerRunningForTests());
    }
    state.scanWasBusy = true; // the load may have ended before the first tick looked
    ASSERT_TRUE (scanfix::waitForLoad (*analyser));
    const int starts = rig->getTimerStartsForTests();
    rig->getView().scrollY = 0.0f;
    rig.tick();
    EXPECT_FALSE (state.scanWasBusy);
    EXPECT_FALSE (state.scanBusy);
    EXPECT_EQ (rig->getTimerStartsForTests(), starts + 1) << "the timer restarts when the scan ends";
    EXPECT_FALSE (state.centreOnScanPitch);
    const double pitch = analyser->getDominantPitch();
    ASSERT_NEAR (pitch, 69.0, 0.5);
    const auto& v = rig->getView();
    EXPECT_NEAR (v.scrollY, v.clampVerticalScroll ((float) (127.0 - pitch) - v.getVisibleRows() * 0.5f), 1e-4);
    EXPECT_NEAR (v.scrollY, (127.0 - pitch) - 12.5, 1e-3);

    // The tempo: a following layer is reloaded at the new one once it has held for 400 ms.
    analyser->fields.sourceBpm.store (120.0);
    analyser->fields.stretchToBpm.store (true);
    rig.tick(); // takes 120 as the tempo seen
    rig.advance (401);
    rig.tick();
    EXPECT_DOUBLE_EQ (analyser->getProjectBpm(), 120.0) << "rendered at the tempo already";
    processor.getSketchSettings().tempoBpm = 100.0;
    processor.applySketchSettings();
    rig.tick();
    rig.advance (200);
    processor.getSketchSettings().tempoBpm = 90.0; // still moving
    processor.applySketchSettings();
    rig.tick();
    rig.advance (300);
    rig.tick();
    EXPECT_DOUBLE_EQ (analyser->getProjectBpm(), 120.0) << "300 ms after the last change";
    rig.advance (101);
    rig.tick();
    EXPECT_DOUBLE_EQ (analyser->getProjectBpm(), 90.0);
    ASSERT_TRUE (scanfix::waitForLoad (*analyser));
    rig.advance (1000);
    rig.tick();
    EXPECT_DOUBLE_EQ (analyser->getProjectBpm(), 90.0);
}
