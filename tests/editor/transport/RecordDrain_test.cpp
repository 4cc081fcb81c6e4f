// The recorded-take drain: a real processor whose rings fill from its own audio block (every block
// under the allocation guard), the editor loop's drain step ticked by hand with a scripted clock.
#include "editor/transport/RecordDrainStep.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/AllocationGuard.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/TimerTicks.h"
#include "support/ProcessorRig.h"

#include "transforms/TakeSimplify.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    juce::MidiMessage on (int ch, int note) { return juce::MidiMessage::noteOn (ch, note, (juce::uint8)100); }
    juce::MidiMessage off (int ch, int note) { return juce::MidiMessage::noteOff (ch, note, (juce::uint8)0); }

    struct Messages
    {
        std::vector<std::pair<juce::String, int>> shown;
        int count (const juce::String& start) const
        {
            return (int)std::count_if (shown.begin(), shown.end(), [&] (const auto& m) { return m.first.startsWith (start); });
        }
    };

    struct DrainTest : testenv::ProcessorBlockTest
    {
        Messages messages;
        std::uint32_t clockMs = 5000;
        DrainSettings settings;

        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            // The log is the process's own: a test that switched the diagnostics on leaves its lines
            // for the next test to find.
            breadcrumbLog().deleteFile();
            settings.captureLfos = true;
            settings.simplifyMode = 0;
            settings.strength = 1.0;
        }

        static juce::File breadcrumbLog()
        {
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Quillotone/record_drain_breadcrumbs.log");
        }

        DrainRollHooks hooks()
        {
            DrainRollHooks h;
            h.statusMessage = [this] (const juce::String& t, int ms) { messages.shown.emplace_back (t, ms); };
            h.millisecondCounter = [this] { return clockMs; };
            h.settings = [this] { return settings; };
            return h;
        }

        void arm (bool mpe)
        {
            auto& record = processor.getTriggerBlock().record;
            record.armed.store (true);
            record.mpeRecord.store (mpe);
            processor.setInternalPosition (0.0);
            processor.startInternalTransport();
        }

        // One audio block with these events at their sample offsets.
        void block (const std::vector<std::pair<juce::MidiMessage, int>>& events = {})
        {
            midi.clear();
            for (const auto& [m, s] : events)
                midi.addEvent (m, s);
            guardedBlock();
            midi.clear();
        }

        // n plain notes closed in one block (channel 1, no MPE record).
        void recordPlainNotes (int n)
        {
            std::vector<std::pair<juce::MidiMessage, int>> events;
            for (int i = 0; i < n; ++i)
            {
                events.emplace_back (on (1, 30 + i % 60), (i * 4) % 500);
                events.emplace_back (off (1, 30 + i % 60), (i * 4) % 500 + 2);
            }
            block (events);
        }
    };
} // namespace

TEST_F (DrainTest, AHundredNotesArriveFortyEightATickEachTickOneUndoStep)
{
    arm (false);
    block();
    recordPlainNotes (100);
    RecordDrainStep step (processor, hooks());
    auto& sketch = processor.getLiveSequence();
    const int undoBefore = sketch.getUndoDepth();
    std::vector<int> counts;
    for (int tick = 0; tick < 4; ++tick)
    {
        step.tick();
        counts.push_back (sketch.getNoteCount());
    }
    EXPECT_EQ (counts, (std::vector<int>{48, 96, 100, 100}));
    EXPECT_EQ (sketch.getUndoDepth() - undoBefore, 3);
    sketch.undo();
    EXPECT_EQ (sketch.getNoteCount(), 96) << "the last batch undoes as one step";
}

// The played-timing offset of the Recording panel: the same note played with +50 ms lands 50 ms
// later in the take than with none, to the sample.
TEST_F (DrainTest, TheTimingOffsetMovesARecordedNoteByItsMilliseconds)
{
    std::vector<double> starts;
    for (const int ms : {0, 50, -50})
    {
        processor.setRecordOffsetMs (ms);
        arm (false);
        processor.setInternalPosition (4.0); // room before the note for an early shift
        block();
        block ({{on (1, 64), 100}, {off (1, 64), 300}});
        NoteData note;
        ASSERT_TRUE (processor.popRecordedNote (note)) << ms;
        EXPECT_FALSE (processor.popRecordedNote (note));
        starts.push_back (note.startBeat);
        processor.stopInternalTransport();
        block();
        while (processor.popRecordedNote (note)) {}
    }
    const double beatsPerMs = processor.getTempoBpm() / 60.0 / 1000.0;
    EXPECT_NEAR (starts[0], 4.0 + (blockSize + 100) / rate * 1000.0 * beatsPerMs, 1e-9) << "no offset: where it was played";
    EXPECT_NEAR (starts[1] - starts[0], 50.0 * beatsPerMs, 1e-9) << "+ shifts recorded notes later";
    EXPECT_NEAR (starts[2] - starts[0], -50.0 * beatsPerMs, 1e-9);
}

TEST_F (DrainTest, MoreThanSixtyNotesInOneSecondRaiseTheRunawayMessageOnce)
{
    for (const int n : {61, 60})
    {
        SCOPED_TRACE (n);
        messages.shown.clear();
        arm (false);
        block();
        RecordDrainStep step (processor, hooks());
        step.tick(); // takes the sample
        clockMs += 300;
        recordPlainNotes (n);
        step.tick();
        clockMs += 800; // a second after the sample
        step.tick();
        clockMs += 1000;
        step.tick();
        EXPECT_EQ (messages.count ("Recorder emitted "), n > 60 ? 1 : 0);
        if (n > 60)
        {
            EXPECT_EQ (messages.shown.front().first, "Recorder emitted 61 notes/s - runaway capture, stop recording");
        }
        for (int i = 0; i < 3; ++i)
            step.tick();
        processor.stopInternalTransport();
        block();
    }
}

TEST_F (DrainTest, OnlyNotesRecordedWithCurvesGetVibratoCaptureAndPolish)
{
    struct Calls
    {
        int lfo = 0, simplify = 0, polish = 0;
        double pitchStep = 0.0, snapFraction = -1.0;
    };
    struct Case
    {
        const char* what;
        bool mpe;
        int mode;
        double strength;
        Calls expected;
        int ghosts;
        bool fineTuning = false;
    };
    // The polish snaps levels within 35 % of a step, or within 2 % while fine tuning is kept.
    const Case cases[] = {
        {"curve note, musical at full strength", true, 0, 1.0, {1, 1, 1, 0.5, 0.35}, 1},
        {"fine tuning kept", true, 0, 1.0, {1, 1, 1, 0.5, 0.02}, 1, true},
        {"plain note: simplified only", false, 0, 1.0, {0, 1, 0}, 0},
        {"geometric mode: no polish", true, 1, 1.0, {1, 1, 0}, 1},
        {"below full strength: no polish", true, 0, 0.99, {1, 1, 0}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.getLiveSequence().clearNotes();
        settings.simplifyMode = c.mode;
        settings.strength = c.strength;
        settings.diagnostics = true;
        settings.preserveFineTuning = c.fineTuning;
        arm (c.mpe);
        block();
        block ({{on (2, 64), 0}, {juce::MidiMessage::pitchWheel (2, 12000), 200}, {off (2, 64), 400}});
        Calls calls;
        auto h = hooks();
        h.pitchStepSemitones = [] { return 0.5; };
        RecordDrainStep step (processor, h);
        auto& cleanup = step.getNoteDrain().cleanup;
        cleanup.captureVibratoLfos = [&] (NoteData&, const LfoCaptureParams&) { return ++calls.lfo, 2; };
        cleanup.smoothRecordedCurve = [&] (NoteData&, bool, int, double, double, double, bool) { ++calls.simplify; };
        cleanup.polishPitchCurve = [&] (NoteData&, const TakePolishParams& p) {
            ++calls.polish, calls.pitchStep = p.pitchStep, calls.snapFraction = p.snapFraction;
        };
        step.tick();
        EXPECT_EQ (calls.lfo, c.expected.lfo);
        EXPECT_EQ (calls.simplify, c.expected.simplify);
        EXPECT_EQ (calls.polish, c.expected.polish);
        if (c.expected.polish > 0)
        {
            EXPECT_DOUBLE_EQ (calls.pitchStep, c.expected.pitchStep) << "the roll's tuning reaches the polish";
            EXPECT_DOUBLE_EQ (calls.snapFraction, c.expected.snapFraction);
        }
        const auto notes = processor.getLiveSequence().getNotes();
        EXPECT_EQ ((int)notes.size(), 1 + c.ghosts);
        const int ghosts = (int)std::count_if (notes.begin(), notes.end(), [] (const auto& n) { return n.ghosted; });
        EXPECT_EQ (ghosts, c.ghosts);
        EXPECT_EQ (messages.count ("2 LFOs captured from the take"), c.expected.lfo);
        messages.shown.clear();
        processor.stopInternalTransport();
        block();
    }
}

TEST_F (DrainTest, ARecordingThatStartsOnAHeldKeyIsAnnounced)
{
    RecordDrainStep step (processor, hooks());
    auto& record = processor.getTriggerBlock().record;
    record.armed.store (true);
    record.mpeRecord.store (true);
    block ({{on (2, 61), 0}}); // held while the transport stands
    step.tick();
    EXPECT_EQ (messages.count ("Recording started"), 0);
    processor.setInternalPosition (0.0);
    processor.startInternalTransport();
    block();
    step.tick();
    ASSERT_EQ (messages.count ("Recording started"), 1);
    EXPECT_EQ (messages.shown.back().first, "Recording started with C#4 held (ch 2)");
    EXPECT_EQ (messages.shown.back().second, 5000);
    step.tick();
    EXPECT_EQ (messages.count ("Recording started"), 1) << "announced once";
}

TEST_F (DrainTest, TheBreadcrumbLogStaysSilentWhileDiagnosticsAreOff)
{
    const auto log = breadcrumbLog();
    settings = DrainSettings::fromAppSettings();
    ASSERT_FALSE (settings.diagnostics) << "off unless switched on";
    arm (false);
    RecordDrainStep step (processor, hooks());
    recordPlainNotes (3);
    step.tick();
    EXPECT_EQ (processor.getLiveSequence().getNotes().size(), 3u);
    EXPECT_FALSE (log.existsAsFile());
}

TEST_F (DrainTest, TheTraceLineFollowsNoteCountersButNotTheScanCount)
{
    settings.diagnostics = true;
    const auto log = breadcrumbLog();
    auto lines = [&] { return juce::StringArray::fromLines (log.loadFileAsString()); };
    auto traceLines = [&]
    {
        int n = 0;
        for (const auto& l : lines())
            n += l.contains ("trace: noteOn=") ? 1 : 0;
        return n;
    };
    arm (false);
    RecordDrainStep step (processor, hooks());
    block();
    block();
    step.tick();
    EXPECT_EQ (traceLines(), 0) << "the scan count alone";
    block ({{on (1, 60), 0}, {off (1, 60), 100}});
    step.tick();
    EXPECT_EQ (traceLines(), 1);
    EXPECT_TRUE (log.loadFileAsString().contains ("trace: noteOn=1 noteOff=1 opened=1 closed=1 scanRan=")) << log.loadFileAsString();
    EXPECT_TRUE (log.loadFileAsString().contains ("  <- note added id=")) << "the note's drain steps";
}

//==================================================================================================
// The CC take.

namespace
{
    struct CcTakeTest : DrainTest
    {
        int lane = 0;
        void SetUp() override
        {
            DrainTest::SetUp();
            lane = processor.getLiveSequence().addCCLane (-1, "Bend", 0);
            processor.getTriggerBlock().recorder.setCcRecordLanes ({{-1, 1}, {11, 1}});
            arm (false);
            block();
        }
        std::vector<AutomationPoint> lanePoints()
        {
            const auto l = processor.getLiveSequence().findCCLane (lane);
            return l ? l->points : std::vector<AutomationPoint>{};
        }
    };
} // namespace

TEST_F (CcTakeTest, SmallFastStepsAreKeptOnlyAtAControllerStepOrAMillisecond)
{
    struct Case
    {
        const char* what;
        double step;    // value per event
        int samples;    // between events at 48 kHz (25 samples: just over half a millisecond)
        int everyNth;   // which events survive
    };
    const Case cases[] = {
        {"0.002 each half millisecond", 0.002, 25, 2},
        {"0.005 each half millisecond: a controller step each time", 0.005, 25, 1},
        {"0.001 each half millisecond: the millisecond rule", 0.001, 25, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.getLiveSequence().setCCLanePoints (lane, {});
        RecordDrainStep step (processor, hooks());
        std::vector<std::pair<juce::MidiMessage, int>> events;
        for (int i = 0; i < 16; ++i)
            events.emplace_back (juce::MidiMessage::pitchWheel (1, 4096 + (int)std::lround (i * c.step * 16383.0)), i * c.samples);
        events.emplace_back (juce::MidiMessage::controllerEvent (1, 12, 64), 450); // no lane
        block (events);
        step.tick();
        const auto points = lanePoints();
        EXPECT_EQ ((int)points.size(), 16 / c.everyNth);
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_NEAR (points[i].value - points[i - 1].value, c.step * c.everyNth, 0.0002);
    }
}

TEST_F (CcTakeTest, ATakeEndsAtTheRecordTransportsFallingEdge)
{
    const auto before = lanePoints();
    RecordDrainStep step (processor, hooks());
    std::vector<std::pair<juce::MidiMessage, int>> events;
    for (int i = 0; i < 40; ++i)
        events.emplace_back (juce::MidiMessage::pitchWheel (1, 8192 + i * 100), i * 12);
    block (events);
    step.tick();
    EXPECT_TRUE (step.isCcTakeActive());
    EXPECT_EQ (messages.count ("[diag] CC take started"), 1);
    processor.stopInternalTransport();
    block();
    step.tick();
    EXPECT_FALSE (step.isCcTakeActive()) << "finished at once";
    EXPECT_EQ (messages.count ("CC take reduced: 41 -> "), 1) << messages.shown.back().first;
    EXPECT_LT (lanePoints().size(), 40u) << "a straight ramp reduces";
    processor.getLiveSequence().undo();
    EXPECT_EQ (lanePoints(), before) << "one undo step takes the take back";
}

TEST_F (CcTakeTest, ATakeSeenOnlyWhileStoppedEndsAfterAHundredAndFiftyOneQuietTicks)
{
    RecordDrainStep step (processor, hooks());
    block ({{juce::MidiMessage::pitchWheel (1, 9000), 0}, {juce::MidiMessage::pitchWheel (1, 12000), 300}});
    processor.stopInternalTransport();
    block();
    step.tick(); // the events arrive while nothing runs
    ASSERT_TRUE (step.isCcTakeActive());
    for (int i = 0; i < 150; ++i)
        step.tick();
    EXPECT_TRUE (step.isCcTakeActive());
    step.tick();
    EXPECT_FALSE (step.isCcTakeActive());
    EXPECT_EQ (messages.count ("CC take"), 1) << "its reduction";
}

// An ended take in Raw mode, on a lane deleted meanwhile, or of just two points (seen only once the
// transport stopped, so no hold point joins them).
TEST_F (CcTakeTest, RawModeADeletedLaneAndATwoPointTake)
{
    struct Case
    {
        const char* what;
        int mode;
        bool deleteLane;
        int events;
        bool seenWhileStopped;
        const char* message; // the start of the one status message; empty for none
        bool laneReplaced;
        const char* breadcrumb; // a line the take leaves in the diagnostics log
    };
    const auto log = breadcrumbLog();
    settings.diagnostics = true;
    for (const Case& c : {Case{"Raw mode consumes the take silently", 2, false, 20, false, "", false, "ccTake: ABORT mode=Raw"},
                          Case{"a lane deleted meanwhile is skipped", 0, true, 20, false, "CC take: no reduction (lanes 1)", false,
                               "ccTake: lanes=1"},
                          Case{"two points: the reducer keeps both and the range is still replaced", 0, false, 2, true,
                               "CC take reduced: 2 -> 2 points (-0%)", true, "  reducer no-op: reducer kept 2/2 "}})
    {
        SCOPED_TRACE (c.what);
        log.deleteFile();
        messages.shown.clear();
        settings.simplifyMode = c.mode;
        auto& sequence = processor.getLiveSequence();
        if (!sequence.findCCLane (lane))
            lane = sequence.addCCLane (-1, "Bend", 0);
        AutomationPoint inside;
        inside.time = 0.001;
        inside.value = 0.9;
        sequence.setCCLanePoints (lane, {inside});
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        RecordDrainStep step (processor, hooks());
        std::vector<std::pair<juce::MidiMessage, int>> events;
        for (int i = 0; i < c.events; ++i)
            events.emplace_back (juce::MidiMessage::pitchWheel (1, 2000 + i * 300), i * 20 + (c.seenWhileStopped ? 40 * i : 0));
        block (events);
        if (c.seenWhileStopped)
        {
            processor.stopInternalTransport();
            block();
        }
        step.tick();
        ASSERT_TRUE (step.isCcTakeActive());
        const auto written = lanePoints();
        if (c.deleteLane)
            sequence.removeCCLane (lane);
        processor.stopInternalTransport();
        block();
        for (int i = 0; i < RecordDrainStep::quietTicksToFinish && step.isCcTakeActive(); ++i)
            step.tick();
        EXPECT_FALSE (step.isCcTakeActive());
        EXPECT_EQ (messages.count ("CC take"), c.message[0] == 0 ? 0 : 1);
        if (c.message[0] != 0)
        {
            EXPECT_TRUE (messages.shown.back().first.startsWith (c.message)) << messages.shown.back().first;
        }
        EXPECT_TRUE (log.loadFileAsString().contains (c.breadcrumb)) << log.loadFileAsString();
        if (c.deleteLane)
            continue;
        const auto after = lanePoints();
        if (c.laneReplaced)
            EXPECT_TRUE (std::none_of (after.begin(), after.end(), [] (const auto& p) { return p.value == 0.9; }))
                << "the lane's point inside the take's range is gone";
        else
            EXPECT_EQ (after, written) << "no lane touched";
    }
}

// The take's run between the lane's untouched points: before the take and after its cover end the
// lane keeps its points, in between the reduced take (held on to the cover end) replaces them.
TEST (CcTakeSplice, TheTakeReplacesTheLaneOnlyWhereItRan)
{
    auto p = [] (double t, double v)
    {
        AutomationPoint a;
        a.time = t;
        a.value = v;
        return a;
    };
    const std::vector<AutomationPoint> baseline {p (0.0, 0.1), p (2.0, 0.2), p (3.5, 0.3), p (8.0, 0.4)};
    std::vector<AutomationPoint> result;
    auto reduce = [] (std::vector<AutomationPoint>& c) { reduceExpressionLane (c, 0, 0.5, 0.0, 1.0, 0.25, false, false, 0.375, 0.75); };
    EXPECT_EQ (spliceCcTake (baseline, {p (3.0, 0.5), p (2.5, 0.6)}, 4.0, result, reduce), 3) << "two written and the hold";
    ASSERT_EQ (result.size(), 6u);
    EXPECT_EQ (result[1].time, 2.0) << "before the take";
    EXPECT_EQ (result[2].time, 2.5) << "sorted by time";
    EXPECT_EQ (result[4].time, 4.0);
    EXPECT_EQ (result[4].value, 0.5) << "held at the last value to the cover end";
    EXPECT_EQ (result[5].time, 8.0) << "the point at 3.5 inside the take is gone";

    // A reducer that leaves less than a line: the take stays whole, sorted, with its hold.
    auto collapse = [] (std::vector<AutomationPoint>& c) { c.resize (1); };
    EXPECT_EQ (spliceCcTake (baseline, {p (3.0, 0.5), p (2.2, 0.6), p (2.6, 0.7)}, 4.0, result, collapse), 4);
    ASSERT_EQ (result.size(), 7u);
    for (size_t i = 1; i < result.size(); ++i)
        EXPECT_LT (result[i - 1].time, result[i].time) << "in time order at " << i;
    EXPECT_EQ (result[5].time, 4.0) << "the hold";

    // Lane points within 1e-9 beat of the take's first time or its cover end go with the take;
    // just outside they stay.
    const std::vector<AutomationPoint> edges {p (2.5 - 2e-9, 0.1), p (2.5 - 5e-10, 0.2), p (4.0 + 5e-10, 0.3), p (4.0 + 2e-9, 0.4)};
    spliceCcTake (edges, {p (2.5, 0.5), p (3.0, 0.6)}, 4.0, result, reduce);
    std::vector<double> survivors;
    for (const auto& q : result)
        if (q.value < 0.45)
            survivors.push_back (q.value);
    EXPECT_EQ (survivors, (std::vector<double> {0.1, 0.4}));

    // A dense straight ramp shrinks to a few points.
    std::vector<AutomationPoint> ramp;
    for (int i = 0; i <= 120; ++i)
        ramp.push_back (p (1.0 + i / 60.0, 0.2 + i * 0.005));
    const int kept = spliceCcTake ({}, ramp, -1.0, result, reduce);
    EXPECT_LE (kept, 4);
    EXPECT_GE (kept, 2);
}

// The ended take's status line over every lane it touched.
TEST (CcTakeStatus, TheSavingIsAWholePercentageOrTheReasonForNone)
{
    struct Case
    {
        int written, kept;
        const char* reason;
        int lanes;
        const char* text;
    };
    for (const auto& c : {Case{120, 30, "", 1, "CC take reduced: 120 -> 30 points (-75%)"},
                          Case{8, 7, "", 1, "CC take reduced: 8 -> 7 points (-13%)"}, // 12.5 rounds away from zero
                          Case{2, 2, "reducer kept 2/2 tol 0.49 str 0.75", 1, "CC take reduced: 2 -> 2 points (-0%)"},
                          Case{0, 0, "no written pts", 2, "CC take: no reduction (no written pts)"},
                          Case{0, 0, "", 3, "CC take: no reduction (lanes 3)"}})
        EXPECT_EQ (ccTakeStatusText (c.written, c.kept, c.reason, c.lanes), c.text);
}

//==================================================================================================
// Without an editor.

TEST_F (DrainTest, NotesRecordedWithoutAnEditorReachTheSketchAndNoneTwiceOnceOneOpens)
{
    arm (false);
    block();
    recordPlainNotes (30);
    EXPECT_TRUE (testenv::pumpUntil ([&] { return processor.getLiveSequence().getNoteCount() == 30; }, 500))
        << "the processor's own timer drains them";
    recordPlainNotes (20);
    {
        RecordDrainStep step (processor, hooks());
        // Three ticks at the processor's own 30 Hz, counted from after the step: the processor's
        // timer has ticked with the step in place.
        ASSERT_TRUE (testenv::waitTimerTicks (1000 / 30, 3));
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 30) << "the editor's drain has them now";
        step.tick();
        step.tick();
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 50);
    }
    EXPECT_FALSE (processor.isEditorDrainingRecording());
}

//==================================================================================================
// Processor accessors.

TEST (ProcessorAccessors, LoopRangeBeatsPerBarAndTheEmptyControllerRing)
{
    QuillotoneAudioProcessor processor;
    const auto before = processor.getTransportState().getSequenceCounter();
    processor.setLoopRange (true, 2.0, 6.0);
    const auto afterSet = processor.getTransportState().getSequenceCounter();
    EXPECT_EQ (afterSet, before + 2);
    processor.setLoopRange (true, 2.0, 6.0);
    EXPECT_EQ (processor.getTransportState().getSequenceCounter(), afterSet) << "unchanged values";

    for (const auto& [num, den, beats] : {std::tuple{6, 8, 3.0}, {7, 4, 7.0}, {4, 4, 4.0}})
    {
        processor.setTimeSignature (num, den);
        EXPECT_DOUBLE_EQ (processor.getBeatsPerBar(), beats) << num << "/" << den;
    }

    RecordedEvent e{7, 3, 1.5, 0.25};
    EXPECT_FALSE (processor.popRecordedCc (e));
    EXPECT_EQ (e.source, 7);
    EXPECT_EQ (e.channel, 3);
    EXPECT_DOUBLE_EQ (e.beat, 1.5);
}

TEST (TakeSimplify, GeometricReductionFollowsTheStrength)
{
    struct Case
    {
        double strength;
        size_t kept;
    };
    for (const auto& c : {Case{0.0, 3}, Case{1.0, 2}})
    {
        NoteData n;
        n.pitchPoints = {{0.0, 0.0}, {0.5, 0.01}, {1.0, 0.0}};
        n.pendingSimplify = true;
        TakeCleanup::standard().smoothRecordedCurve (n, false, 1, 0.25, c.strength, 0.75, false);
        EXPECT_EQ (n.pitchPoints.size(), c.kept) << c.strength;
        EXPECT_FALSE (n.pendingSimplify);
    }
    NoteData untouched;
    untouched.pitchPoints = {{0.0, 0.0}, {0.5, 0.01}, {1.0, 0.0}};
    auto copy = untouched;
    TakeCleanup::standard().smoothRecordedCurve (copy, false, 1, 0.25, 1.0, 0.75, false);
    EXPECT_EQ (copy, untouched) << "a note that is no fresh take";
}
