// The editor's transport: position maths with scripted readings and a test clock, then the
// transport object on a real processor and roll (its loop write-back, repaint strips, display-refresh
// attachment and play/stop actions).
#include "editor/transport/EditorTransport.h"
#include "editor/transport/TransportMath.h"
#include "editor/transport/ViewRecord.h"
#include "editor/transport/SpaceLock.h"
#include "editor/FakeWindowing.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include "support/ProcessorRig.h"

#include "pianoroll/dialogs/JoinSettingsDialog.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "support/PostedCalls.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace quillotone;

namespace
{
    // Builds a reading in which the roll's own transport plays and the last audio block came 10 ms
    // before now, well inside the 450 ms or so after which a stall is reported. Tests change just
    // the fields they are about.
    TransportReading playingOwn (double beat)
    {
        TransportReading in;
        in.ownPlaying = true;
        in.ownBeats = beat;
        in.nowMs = 10000.0;
        in.lastAudioBlockMs = 9990.0;
        in.loopEndEffective = 0.0;
        return in;
    }
} // namespace

TEST (TransportMath, SmallHostStepsBackAreHeldAndWholeBeatsTaken)
{
    struct Case
    {
        double back;
        bool held;
    };
    for (const auto& c : {Case{0.01, true}, Case{0.09, true}, Case{1.0, false}})
    {
        TransportHold hold;
        TransportReading in;
        in.hostPlaying = true;
        in.tempoBpm = 120.0;
        in.loopEndEffective = 0.0;
        in.hostBeats = 8.0;
        // This call is made for its effect on the hold: it leaves 8.0 there as the beat the next
        // reading is compared with, so its result is dropped.
        computeTransportPosition (in, hold);
        in.hostBeats = 8.0 - c.back;
        const auto p = computeTransportPosition (in, hold);
        EXPECT_DOUBLE_EQ (p.transportBeat, c.held ? 8.0 : 8.0 - c.back) << c.back;
    }
    // A tenth of a beat at 120 BPM lasts 50 ms. The same 50 ms at 10 BPM would be about 0.008
    // beat, so the 0.02 expected on the next line is a lower bound that keeps slow tempos from
    // having almost no tolerance.
    EXPECT_DOUBLE_EQ (jitterTolerance (120.0), 0.1);
    EXPECT_DOUBLE_EQ (jitterTolerance (10.0), 0.02);
}

TEST (TransportMath, CountedLoopsWrapAsOftenAsTheCountSays)
{
    const double L = 8.0, S = 2.0; // wrap start 2, loop end 8: a span of 6
    struct Case
    {
        double count, position, expected;
    };
    const Case cases[] = {
        {1.0, 9.0, 9.0},           // plays once: runs past the end
        {3.0, 9.0, 3.0},           // wraps
        {3.0, 19.9, S + std::fmod (19.9 - S, 6.0)}, // still before 2 x 6 + 8 = 20
        {3.0, 20.0, 20.0},         // then runs on
        {0.0, 50.0, S + std::fmod (50.0 - S, 6.0)}, // for ever
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wrapCountedLoop (c.position, L, c.count, S), c.expected, 1e-12) << c.count << " " << c.position;
    // The roll's own loop takes precedence over the counted one.
    TransportHold hold;
    // Beat 13 is 9 beats past the loop start at 4, and the loop is 4 beats long, so two whole
    // passes drop out and 4 + 1 = 5 remains.
    auto in = playingOwn (13.0);
    in.loopOn = true;
    in.loopStart = 4.0;
    in.loopEnd = 8.0;
    EXPECT_DOUBLE_EQ (computeTransportPosition (in, hold).transportBeat, 5.0);
}

// The limit is bracketed from both sides: 449 ms without a block still counts as running, 451 ms
// as stalled.
TEST (TransportMath, AudioThatStopsDeliveringBlocksStallsThePlayhead)
{
    TransportHold hold;
    auto in = playingOwn (3.0);
    in.lastAudioBlockMs = in.nowMs - 449.0;
    EXPECT_FALSE (computeTransportPosition (in, hold).stalled);
    in.lastAudioBlockMs = in.nowMs - 451.0;
    EXPECT_TRUE (computeTransportPosition (in, hold).stalled);
    in.lastAudioBlockMs = 0.0;
    EXPECT_TRUE (computeTransportPosition (in, hold).stalled) << "no block ever";
    // The own transport is still marked as playing and its last block time is still 0 here, so the
    // host flag alone turns the stall off.
    in.hostPlaying = true;
    EXPECT_FALSE (computeTransportPosition (in, hold).stalled) << "the host's transport is its own";
}

// A prediction is the last beat plus the elapsed seconds times the rate, with the elapsed time
// kept between 0 and 0.5 s. 0.7 s late therefore gives 4 + 0.5 x 2 = 5, not 5.4, and a clock one
// second behind gives 4.
TEST (TransportMath, ExtrapolationIsLimitedAndNeverReachesTheLoopEnd)
{
    PlayheadMotion m;
    m.lastBeat = 4.0;
    m.lastSeconds = 100.0;
    m.beatsPerSecond = 2.0;
    EXPECT_DOUBLE_EQ (m.predict (100.7), 5.0) << "0.7 s late: at most half a second of beats";
    EXPECT_DOUBLE_EQ (m.predict (99.0), 4.0) << "a clock behind the stamp adds nothing";
    m.loopEnd = 4.5;
    // Unlimited, 0.4 s would give beat 4.8. The result stops a millionth of a beat short of the
    // loop end, so a playhead drawn between ticks doesn't show a beat that belongs to the next
    // pass.
    EXPECT_DOUBLE_EQ (m.predict (100.4), 4.5 - 1e-6);
    // At the tick: close to the prediction the drawn beat eases, and a playhead the display callback
    // moved ahead (by less than a quarter beat) is kept.
    m.loopEnd = -1.0;
    // A negative loop end switches the limit off, so this is plainly 4 + 0.1 x 2.
    const double predicted = m.predict (100.1); // 4.2
    // The measured beat 4.3 is 0.1 ahead of the prediction, and only 15 percent of that difference
    // is taken: 4.2 + 0.015 = 4.215. The last argument is the beat already on screen; at 0.0 it
    // lies behind the result and has no say.
    EXPECT_NEAR (smoothedPlayheadBeat (4.3, m, 100.1, 2.0, 0.0), predicted + 0.15 * 0.1, 1e-12);
    // The beat on screen is 0.085 ahead of the eased 4.215. Drawing 4.215 would make the line step
    // back, so 4.3 is kept.
    EXPECT_NEAR (smoothedPlayheadBeat (4.3, m, 100.1, 2.0, 4.3), 4.3, 1e-12);
    // 9.0 is 4.8 beats from the prediction, which is a seek and not jitter; easing it would make
    // the playhead crawl towards its new place.
    EXPECT_DOUBLE_EQ (smoothedPlayheadBeat (9.0, m, 100.1, 2.0, 0.0), 9.0) << "a jump is taken as it is";
    EXPECT_DOUBLE_EQ (smoothedPlayheadBeat (4.3, m, 100.1, 0.0, 0.0), 4.3) << "stopped: no easing";
}

TEST (TransportMath, RepaintStripCoversOldToNewWidenedByTheMargin)
{
    struct Case
    {
        int oldX, newX, margin, x, width;
    };
    // The strip runs from the smaller x less the margin to the larger x plus the margin, so 100 to
    // 110 and 110 to 100 both give 92 with a width of 10 + 16 = 26. An x of -1 means no playhead,
    // which leaves 16 pixels around the other one, and an unmoved playhead gives width 0.
    const Case cases[] = {{100, 110, 8, 92, 26}, {110, 100, 8, 92, 26}, {-1, 50, 8, 42, 16}, {50, -1, 8, 42, 16}, {70, 70, 8, 0, 0}};
    for (const auto& c : cases)
    {
        const auto s = playheadRepaintStrip (c.oldX, c.newX, c.margin);
        EXPECT_EQ (s.x, c.x);
        EXPECT_EQ (s.width, c.width);
    }
}

// Each trigger slot's own playhead repaints where it left and where it is; a slot not yet
// started or with nothing to draw repaints nothing; an ended slot clears its strip once.
TEST (TransportMath, TriggerSlotStripsFollowEachSlot)
{
    using Slot = TriggerSlotStrips::Slot;
    // A slot whose beat is not a number has nothing to draw: it is marked as seen below, but its x
    // stays at -1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Strips = std::vector<std::pair<int, int>>;
    // One call of update with the slots it is given, the strips it must report in that order, and
    // the x and seen arrays it must leave behind.
    struct Tick
    {
        std::array<Slot, 8> slots;
        Strips repaints;
        std::array<int, 8> x;
        std::array<bool, 8> seen;
    };
    // Repeats the beat-to-x mapping handed to update further down, so beat 4 is x 300 and beat 5
    // is x 350.
    const auto at = [] (double beat) { return 100 + (int) (beat * 50.0); };
    const int m = 8;
    // The rows form one sequence and can't be reordered: what a row repaints depends on the x
    // values left by the row before it. In the third row slot 0 has the same old and new x, and
    // its strip is reported once, not twice.
    const Tick ticks[] = {
        // slot 0 plays at beat 4, slot 1 waits for its start, slot 2 has nothing to draw
        {{Slot{true, true, 4.0}, Slot{true, false, 0.0}, Slot{true, true, nan}}, Strips{{at (4) - m, 2 * m}},
         {at (4), -1, -1, -1, -1, -1, -1, -1}, {true, true, true, false, false, false, false, false}},
        // slot 0 moves: the old strip and the new one
        {{Slot{true, true, 5.0}, Slot{true, false, 0.0}, Slot{true, true, nan}}, Strips{{at (4) - m, 2 * m}, {at (5) - m, 2 * m}},
         {at (5), -1, -1, -1, -1, -1, -1, -1}, {true, true, true, false, false, false, false, false}},
        // slot 0 stays: its strip again; slot 3 far past the roll is held 10000 beyond its edge
        {{Slot{true, true, 5.0}, Slot{}, Slot{}, Slot{true, true, 1.0e6}}, Strips{{at (5) - m, 2 * m}, {11000 - m, 2 * m}},
         {at (5), -1, -1, 11000, -1, -1, -1, -1}, {true, false, false, true, false, false, false, false}},
        // slots 0 and 3 end: their strips once, then nothing
        {{}, Strips{{at (5) - m, 2 * m}, {11000 - m, 2 * m}}, {-1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {{}, Strips{}, {-1, -1, -1, -1, -1, -1, -1, -1}, {}},
    };
    // One object lives through all the ticks, since remembering where each slot was last drawn is
    // what is being tested.
    TriggerSlotStrips strips;
    int n = 0;
    for (const auto& t : ticks)
    {
        Strips got;
        // The width passed in is 1000, so a slot at beat 1.0e6 is held at 1000 + 10000 = 11000.
        // The unlimited x would be about 50 million, a needless distance for pixel sums.
        strips.update (t.slots, [] (double b) { return 100.0 + b * 50.0; }, 1000, m,
                       [&got] (int x, int w) { got.emplace_back (x, w); });
        EXPECT_EQ (got, t.repaints) << "tick " << n;
        EXPECT_EQ (strips.x, t.x) << "tick " << n;
        EXPECT_EQ (strips.seen, t.seen) << "tick " << n;
        ++n;
    }
}

//==================================================================================================
namespace
{
    // Puts an EditorTransport on a real processor and a real roll of 1200 by 600. Its three hooks
    // lead back into the fixture, so a test sets the time by hand and sees which rectangles were
    // repainted and which play states were announced.
    struct TransportTest : testenv::ProcessorBlockTest
    {
        std::unique_ptr<PianoRollEditor> roll;
        std::unique_ptr<EditorTransport> transport;
        // Grows with each repaint the transport asks for; tests clear it just before the step they
        // measure.
        std::vector<juce::Rectangle<int>> repaints;
        // In seconds, and moved only by the tests, so an extrapolated beat depends on no real
        // time.
        double clock = 50.0;
        // One entry for each playingChanged call, so an announcement made twice shows up as an
        // extra entry.
        std::vector<bool> playingShown;

        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            roll = std::make_unique<PianoRollEditor> (processor.getLiveSequence(), &processor);
            roll->setBounds (0, 0, 1200, 600);
            EditorTransport::Hooks hooks;
            hooks.repaintRoll = [this] (juce::Rectangle<int> r) { repaints.push_back (r); };
            hooks.nowSeconds = [this] { return clock; };
            hooks.playingChanged = [this] (bool p) { playingShown.push_back (p); };
            // Comes last because it is built on the roll, and the hooks it receives capture this
            // fixture.
            transport = std::make_unique<EditorTransport> (processor, *roll, hooks);
        }
        void TearDown() override
        {
            // Reverse order of creation: the transport was given the roll by reference, the roll
            // was given the processor by pointer, and the base class ends its own set-up last.
            transport = nullptr;
            roll = nullptr;
            ProcessorBlockTest::TearDown();
        }
    };
} // namespace

// Runs a whole play and stop cycle. The toggle changes the processor at once, while the roll's
// playhead, the display-refresh attachment and the playingChanged call are looked at after the
// next block and tick.
TEST_F (TransportTest, PlayStartsAtTheMarkerAndStopReturnsTheRollThere)
{
    roll->getState().playMarkerBeat = 2.0;
    transport->togglePlay();
    EXPECT_TRUE (processor.isInternalTransportPlaying());
    guardedBlock();
    transport->tick();
    EXPECT_TRUE (roll->getState().externalPlayheadActive);
    // One block has run since the start, so the beat may be at the marker or a little past it; the
    // 1e-9 only allows for rounding.
    EXPECT_GT (roll->getState().externalPlayheadBeat, 2.0 - 1e-9);
    EXPECT_TRUE (transport->hasVBlankAttachment()) << "the display refresh moves it between ticks";
    EXPECT_EQ (playingShown, std::vector<bool>{true});

    transport->togglePlay();
    EXPECT_FALSE (processor.isInternalTransportPlaying());
    guardedBlock();
    transport->tick();
    EXPECT_FALSE (roll->getState().externalPlayheadActive);
    EXPECT_FALSE (transport->hasVBlankAttachment());
    EXPECT_EQ (playingShown, (std::vector<bool>{true, false}));
}

// The first tick stores a proper range of 4 to 8. The loop is then cut to 1/64 beat, below the
// 1/32 limit: the next tick switches the override off but doesn't copy the tiny range over the
// stored one.
TEST_F (TransportTest, ARollLoopUnderAThirtySecondBeatSwitchesTheProcessorLoopOff)
{
    auto& s = roll->getState();
    s.loopOn = true;
    s.loopStart = 4.0;
    s.loopEnd = 8.0;
    transport->tick();
    auto stored = processor.getTransportState().getStoredValues();
    EXPECT_TRUE (stored.rangeOverrideOn);
    EXPECT_DOUBLE_EQ (stored.rangeOverrideEnd, 8.0);
    s.loopEnd = 4.0 + 1.0 / 64.0;
    transport->tick();
    // The variable is a copy taken after the first tick, so it has to be read again to show what
    // the second tick did.
    stored = processor.getTransportState().getStoredValues();
    EXPECT_FALSE (stored.rangeOverrideOn);
    EXPECT_DOUBLE_EQ (stored.rangeOverrideStart, 4.0) << "the processor keeps its own range";
    EXPECT_DOUBLE_EQ (stored.rangeOverrideEnd, 8.0);
}

TEST_F (TransportTest, TheDisplayRefreshMovesThePlayheadOnAndRepaintsOnlyTheCrossedStrip)
{
    // 120 BPM is two beats a second, the rate behind the expected distances below. The setting
    // must be applied before playing starts.
    processor.getSketchSettings().tempoBpm = 120.0;
    processor.applySketchSettings();
    transport->play (1.0);
    guardedBlock();
    // This tick pairs the playhead's beat with the clock reading of 50.0; the extrapolations below
    // count from that pair.
    transport->tick();
    transport->repaintPlayhead(); // the first look at the view repaints it whole
    transport->repaintPlayhead();
    // Drops the whole-view repaint and whatever else has been gathered, so that the count of one
    // further down covers the extrapolation alone.
    repaints.clear();
    const double before = roll->getState().externalPlayheadBeat;
    const int oldX = transport->getLastPlayheadX();
    // -1 stands for no playhead drawn; with it the strip arithmetic below would mean nothing.
    ASSERT_GE (oldX, 0);

    clock += 0.1; // 0.2 beat at 120 BPM
    transport->extrapolatePlayhead();
    const double after = roll->getState().externalPlayheadBeat;
    EXPECT_NEAR (after - before, 0.2, 1e-9);
    const int newX = transport->getLastPlayheadX();
    ASSERT_GT (newX, oldX);
    const int m = transport->getPlayheadRepaintMargin();
    ASSERT_EQ (repaints.size(), 1u);
    // From the old x less the margin to the new x plus the margin over the roll's full height:
    // wide enough to wipe the old line and draw the new one in a single rectangle.
    EXPECT_EQ (repaints[0], juce::Rectangle<int> (oldX - m, 0, newX - oldX + 2 * m, roll->getHeight()));

    // At 50.05 the plain prediction is only 0.1 beat past the tick, less than the 0.2 already
    // drawn, so the playhead waits where it is.
    clock -= 0.05; // never backwards
    transport->extrapolatePlayhead();
    EXPECT_DOUBLE_EQ (roll->getState().externalPlayheadBeat, after);
    // The clock is now 5.05 s past the tick, but only 0.5 s of it counts, which at two beats a
    // second is the one beat expected.
    clock += 5.0; // at most half a second past the tick
    transport->extrapolatePlayhead();
    EXPECT_NEAR (roll->getState().externalPlayheadBeat, before + 1.0, 1e-9);
}

// In a plug-in the host's resting cursor has a line: its strip (6 + 2 x the playhead thickness
// either side) repaints where it was and where it is; the standalone program has none.
TEST_F (TransportTest, TheHostCursorsStripRepaintsWhereItWasAndWhereItIs)
{
    processor.getSketchSettings().playheadThickness = 2.0;
    // The half width of the strip: 6 plus twice the thickness of 2.0 makes 10, so a strip is 20
    // pixels wide.
    const int k = 6 + 4;
    // Set by hand, because it decides whether a host cursor is tracked, and the test needs both
    // answers from one object.
    transport->isPlugin = true;
    processor.setHostPositionForTests (2.0, true);
    transport->tick();
    repaints.clear();
    transport->repaintPlayhead();
    const int x1 = (int) std::floor (roll->getView().beatToX (2.0));
    EXPECT_EQ (transport->getLastHostCursorX(), x1);
    // The cursor had no earlier place on screen, so there is one strip and not two.
    ASSERT_EQ (repaints.size(), 1u);
    EXPECT_EQ (repaints[0], juce::Rectangle<int> (x1 - k, 0, 2 * k, roll->getHeight()));

    repaints.clear();
    transport->repaintPlayhead();
    EXPECT_TRUE (repaints.empty()) << "a cursor that stays repaints nothing";

    processor.setHostPositionForTests (5.0, true);
    transport->repaintPlayhead();
    const int x2 = (int) std::floor (roll->getView().beatToX (5.0));
    // Two separate strips, the old place first, and not one rectangle spanning both: a host cursor
    // can jump far, and the space between hasn't changed.
    ASSERT_EQ (repaints.size(), 2u);
    EXPECT_EQ (repaints[0].getX(), x1 - k);
    EXPECT_EQ (repaints[1].getX(), x2 - k);

    transport->isPlugin = false;
    repaints.clear();
    transport->repaintPlayhead();
    // Turning the cursor off resets its x to -1 after its last strip is repainted, so the line
    // doesn't stay behind on screen.
    EXPECT_EQ (transport->getLastHostCursorX(), -1) << "the standalone program draws no host cursor";
    ASSERT_EQ (repaints.size(), 1u) << "only the old strip";
}

//==================================================================================================
// The view record.

TEST_F (TransportTest, SetViewStateKeepsTheViewWithinItsLimits)
{
    auto& view = roll->getView();
    setViewState (*roll, 0.0f, 55.0f, 2.0f, 5.12f);
    const float rows = 128.0f / 5.12f;
    // A vertical zoom of 5.12 shows 128 / 5.12 = 25 rows. Pitch 72 is row 127 - 72 = 55 from the
    // top, so centring it gives 55 - 12.5 + 0.5 = 43. Exactly 55.0 is treated as a request for
    // this and not as a scroll position.
    EXPECT_NEAR (view.scrollY, (127.0 - 72.0) - rows / 2.0 + 0.5, 1e-4) << "55.0 centres pitch 72";
    setViewState (*roll, 0.0f, 55.5f, 2.0f, 5.12f);
    EXPECT_FLOAT_EQ (view.scrollY, 55.5f) << "any other value is kept";
    setViewState (*roll, 0.0f, 40.0f, 0.25f, 5.12f);
    // A zoom below 1 is raised to 1. The upper limit tested next is the canvas length in beats,
    // but not less than 128.
    EXPECT_FLOAT_EQ (view.zoomX, 1.0f);
    setViewState (*roll, 0.0f, 40.0f, 100000.0f, 5.12f);
    EXPECT_FLOAT_EQ (view.zoomX, std::max ((float)view.canvasLengthBeats, 128.0f));

    view.viewBeforeBarOne = true;
    setViewState (*roll, -1000.0f, 40.0f, 2.0f, 5.12f);
    // The limit scales with the beats in view, so the expected value is worked out from the view
    // after the call has set the zoom.
    EXPECT_FLOAT_EQ (view.scrollX, -0.25f * view.getVisibleBeats()) << "down to a quarter span before bar one";
    view.viewBeforeBarOne = false;
    setViewState (*roll, -1000.0f, 40.0f, 2.0f, 5.12f);
    EXPECT_FLOAT_EQ (view.scrollX, 0.0f);
}

// Takes a small set of view and loop values through a full save and load, using values that are
// all set before a single tick.
TEST_F (TransportTest, TheViewAndLoopSurviveSaveLoadAndANewEditor)
{
    auto& s = roll->getState();
    s.loopOn = true;
    s.loopStart = 4.0;
    s.loopEnd = 12.0;
    s.playMarkerBeat = 3.5;
    s.cleanUi = true;
    s.currentTool = 3;
    roll->setFollowMode (2);
    setViewState (*roll, 6.0f, 30.0f, 3.0f, 4.0f);
    transport->tick(); // the mirror writes every value back
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int)saved.getSize());
    reopened.setLoopRange (true, 4.0, 12.0); // the loop itself is the processor's, kept with the editor closed
    PianoRollEditor roll2 (reopened.getLiveSequence(), &reopened);
    roll2.setBounds (0, 0, 1200, 600);
    // No tick runs on this second transport, so the values checked below must already be in the
    // roll once it has been constructed. The empty hooks show that restoring needs none of them.
    EditorTransport transport2 (reopened, roll2, {});
    const auto& s2 = roll2.getState();
    const auto& v2 = roll2.getView();
    EXPECT_TRUE (s2.loopOn);
    EXPECT_DOUBLE_EQ (s2.loopStart, 4.0);
    EXPECT_DOUBLE_EQ (s2.loopEnd, 12.0);
    EXPECT_DOUBLE_EQ (s2.playMarkerBeat, 3.5);
    EXPECT_TRUE (s2.cleanUi);
    EXPECT_EQ (s2.currentTool, 3);
    EXPECT_EQ (roll2.getFollowMode(), 2);
    EXPECT_FLOAT_EQ (v2.scrollX, 6.0f);
    EXPECT_FLOAT_EQ (v2.scrollY, 30.0f);
    EXPECT_FLOAT_EQ (v2.zoomX, 3.0f);
    EXPECT_FLOAT_EQ (v2.zoomY, 4.0f);
}

// Every per-sketch value the roll keeps, set through the roll, read back from a new editor over a
// processor that loaded the saved state. Each value differs from its default, so a value the
// mirror or the restore skips shows up as its default.
TEST_F (TransportTest, EveryRollViewValueSurvivesSaveLoadAndANewEditor)
{
    // Pairs a way to set a value on a roll with a way to recognise it. The same holds function
    // runs before setting, where it must say no, and on the reopened roll, where it must say yes.
    struct Value
    {
        const char* name;
        std::function<void (PianoRollEditor&)> set;
        std::function<bool (PianoRollEditor&)> holds;
    };
    // The document keeps some of them as 32-bit floats: the values here are exact in either.
    const std::vector<Value> values = {
        {"scale", [] (PianoRollEditor& r) { r.setScale (true, 9, 5, true); },
         [] (PianoRollEditor& r) { return r.getScaleHighlight() && r.getScaleRoot() == 9 && r.getScaleMode() == 5 && r.getScaleFlats(); }},
        {"scaleKeyChosen", [] (PianoRollEditor& r) { r.setScaleKeyChosen (true); }, [] (PianoRollEditor& r) { return r.getScaleKeyChosen(); }},
        {"scaleLock", [] (PianoRollEditor& r) { r.setScaleLock (true); }, [] (PianoRollEditor& r) { return r.getScaleLock(); }},
        {"scaleFold", [] (PianoRollEditor& r) { r.setScaleFold (true); }, [] (PianoRollEditor& r) { return r.getScaleFold(); }},
        {"scalePredictor", [] (PianoRollEditor& r) { r.setScalePredictor (true); }, [] (PianoRollEditor& r) { return r.getScalePredictor(); }},
        {"exprPanelOpen", [] (PianoRollEditor& r) { r.setExprPanelOpen (true); },
         [] (PianoRollEditor& r) { return r.getExprPanelOpen() && r.getView().expressionPanelReveal == 1.0f; }},
        {"uiTool", [] (PianoRollEditor& r) { r.setTool (4); }, [] (PianoRollEditor& r) { return r.getTool() == 4; }},
        {"uiClean", [] (PianoRollEditor& r) { r.setCleanView (true); }, [] (PianoRollEditor& r) { return r.getCleanView(); }},
        {"uiRampD", [] (PianoRollEditor& r) { r.setRampDepth (3.5); }, [] (PianoRollEditor& r) { return r.getRampDepth() == 3.5; }},
        {"uiRampT", [] (PianoRollEditor& r) { r.setRampTime (0.75); }, [] (PianoRollEditor& r) { return r.getRampTime() == 0.75; }},
        {"uiRampExt", [] (PianoRollEditor& r) { r.setRampExtend (true); }, [] (PianoRollEditor& r) { return r.getRampExtend(); }},
        {"uiRampEnd", [] (PianoRollEditor& r) { r.setRampToEnd (true); }, [] (PianoRollEditor& r) { return r.getRampToEnd(); }},
        {"uiStrumAmt", [] (PianoRollEditor& r) { r.setStrumAmount (0.5); }, [] (PianoRollEditor& r) { return r.getStrumAmount() == 0.5; }},
        {"uiStrumDir", [] (PianoRollEditor& r) { r.setStrumDirection (2); }, [] (PianoRollEditor& r) { return r.getStrumDirection() == 2; }},
        {"uiStrumKeep", [] (PianoRollEditor& r) { r.setStrumKeep (false); }, [] (PianoRollEditor& r) { return !r.getStrumKeep(); }},
        {"uiNoteLen", [] (PianoRollEditor& r) { r.setNewNoteLength (0.25); }, [] (PianoRollEditor& r) { return r.getNewNoteLength() == 0.25; }},
        {"uiKbOctave", [] (PianoRollEditor& r) { r.setKeyboardOctave (6); }, [] (PianoRollEditor& r) { return r.getKeyboardOctave() == 6; }},
        {"groove", [] (PianoRollEditor& r) { r.setGrooveSettings (true, 0.25, 0.75, 0.5, 0.125, 8); },
         [] (PianoRollEditor& r)
         {
             // The order of the setGrooveSettings arguments can be read off here: on, swing,
             // amount, tighten, accent, division.
             const auto& v = r.getViewValues();
             // The loaded groove also runs in the note model for the play engine.
             const auto running = r.getSequence().getRunningGroove();
             return v.grooveOn && v.grooveSwing == 0.25 && v.grooveAmount == 0.75 && v.grooveTighten == 0.5 && v.grooveAccent == 0.125
                    && v.grooveDivision == 8 && running.active && running.swing == 0.25f && running.division == 8
                    && running.curve == 0.5f;
         }},
        {"display values", [] (PianoRollEditor& r)
         {
             // These have no setter call here and are written straight into the view values, so
             // the tick has to pick them up from there.
             auto& v = r.getViewValues();
             v.noteWidthFactor = 0.625;
             v.pitchPointSize = 8.0;
             v.playheadColour = 0xFF22D3EEu;
             v.playheadOpacity = 0.5;
             v.playheadThickness = 3.0;
         },
         [] (PianoRollEditor& r)
         {
             const auto& v = r.getViewValues();
             return v.noteWidthFactor == 0.625 && v.pitchPointSize == 8.0 && v.playheadColour == 0xFF22D3EEu
                    && v.playheadOpacity == 0.5 && v.playheadThickness == 3.0;
         }},
        {"joins", [] (PianoRollEditor& r)
         {
             // joinSmart is set to false because a fresh sketch has it on; true would pass even if
             // it were never saved.
             auto& v = r.getViewValues();
             v.joinLength = 0.125;
             v.joinRandom = true;
             v.joinSmart = false;
             v.joinRandomMin = 0.2;
             v.joinRandomMax = 0.9;
         },
         [] (PianoRollEditor& r)
         {
             const auto& v = r.getViewValues();
             return v.joinLength == 0.125 && v.joinRandom && !v.joinSmart && v.joinRandomMin == 0.2 && v.joinRandomMax == 0.9;
         }},
        {"grid", [] (PianoRollEditor& r)
         {
             auto& s = r.getState();
             s.tripletGrid = true;
             s.dottedGrid = true;
             s.gridLinesOn = false;
             s.gridDivisionChoice = 3;
             r.getViewValues().gridOpacity = 0.25;
         },
         [] (PianoRollEditor& r)
         {
             const auto& s = r.getState();
             return s.tripletGrid && s.dottedGrid && !s.gridLinesOn && s.gridDivisionChoice == 3 && r.getViewValues().gridOpacity == 0.25;
         }},
        {"spaceBarDAW, autoColor, expression pitch", [] (PianoRollEditor& r)
         {
             auto& v = r.getViewValues();
             v.spaceToHost = true;
             v.autoColour = false;
             v.exprPitchGlobal = true;
             v.exprPitchHz = true;
             v.exprPitchMin = 40.0;
             v.exprPitchMax = 90.0;
         },
         [] (PianoRollEditor& r)
         {
             const auto& v = r.getViewValues();
             return v.spaceToHost && !v.autoColour && v.exprPitchGlobal && v.exprPitchHz && v.exprPitchMin == 40.0 && v.exprPitchMax == 90.0;
         }},
        {"tuning", [] (PianoRollEditor& r)
         {
             auto& s = r.getState();
             s.tuningSnapOn = true;
             s.tuningId = 2;
             s.tuningReferenceHz = 432.0;
             s.tuningRootSource = 1;
         },
         [] (PianoRollEditor& r)
         {
             const auto& s = r.getState();
             return s.tuningSnapOn && s.tuningId == 2 && s.tuningReferenceHz == 432.0 && s.tuningRootSource == 1;
         }},
        {"reveal and loop end", [] (PianoRollEditor& r)
         {
             // Unlike the test before, nothing calls setLoopRange on the reopened processor, so
             // the loop end of 24 has to come out of the saved state itself.
             r.getState().revealMode = true;
             r.getState().loopEnd = 24.0;
             r.getState().loopEndSet = true;
         },
         [] (PianoRollEditor& r) { return r.getState().revealMode && r.getState().loopEnd == 24.0 && r.getState().loopEndSet; }},
    };

    // Run on the untouched roll, before anything is set. A value that already held here could be
    // lost on the way and still pass at the end.
    for (const auto& v : values)
        EXPECT_FALSE (v.holds (*roll)) << v.name << " must start elsewhere for the check to mean anything";
    // All the values are set before the one tick, so a setter that disturbs another entry's value
    // is caught as well.
    for (const auto& v : values)
        v.set (*roll);
    transport->tick();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    PianoRollEditor roll2 (reopened.getLiveSequence(), &reopened);
    roll2.setBounds (0, 0, 1200, 600);
    EditorTransport transport2 (reopened, roll2, {});
    for (const auto& v : values)
        EXPECT_TRUE (v.holds (roll2)) << v.name;
}

// A transition length chosen in the Join Settings dialog travels with the sketch saved while the
// editor is open, and the reopened roll's next join slides over it; a sketch without the keys
// reads the defaults.
TEST_F (TransportTest, TheJoinSettingsTravelWithTheSketchAndDriveTheNextJoin)
{
    auto& live = processor.getLiveSequence();
    // Two notes that touch, C on beats 0 to 1 and E on beats 1 to 2, which is what the join below
    // works on.
    const int c = live.addNote (60, 0.0, 1.0);
    const int e = live.addNote (64, 1.0, 1.0);
    // The notes were added to the sequence behind the roll's back, so it has to take them in
    // before they can be selected.
    roll->resyncFromSequence();
    roll->getState().selection.noteIds = { c, e };
    roll->openJoinSettingsDialog();
    auto* d = roll->getJoinSettingsDialog();
    ASSERT_NE (d, nullptr);
    d->settings.transitionBeats = 1.0;
    d->settings.smartVoices = false;
    // The settings were changed directly and not through a control, so the change callback must be
    // called by hand for the roll to learn of them.
    d->onChange();
    roll->closeJoinSettingsDialog (false);
    transport->tick();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    PianoRollEditor roll2 (reopened.getLiveSequence(), &reopened);
    roll2.setBounds (0, 0, 1200, 600);
    EditorTransport transport2 (reopened, roll2, {});
    transport2.tick();
    EXPECT_DOUBLE_EQ (roll2.getViewValues().joinLength, 1.0);
    EXPECT_FALSE (roll2.getViewValues().joinSmart);
    auto& sequence = reopened.getLiveSequence();
    // The ids are read again from the reopened sequence, since the ones returned by addNote belong
    // to the first processor's sequence.
    std::vector<int> ids;
    for (const auto& n : sequence.getNotes())
        ids.push_back (n.id);
    ASSERT_EQ (ids.size(), 2u);
    roll2.resyncFromSequence();
    roll2.getState().selection.noteIds = { ids.begin(), ids.end() };
    roll2.joinSelectedNotes();
    const auto joined = sequence.getNotes();
    ASSERT_EQ (joined.size(), 1u);
    // C 0..1 then E 1..2 with a one-beat slide: no held point, the arrival at the middle.
    ASSERT_EQ (joined.front().pitchPoints.size(), 3u);
    // Times are fractions of the joined note's two beats, so 0.5 is beat 1, where the E began. The
    // slide takes the whole first beat to get there, and its value is in semitones above the C: 64
    // - 60 = 4.
    EXPECT_NEAR (joined.front().pitchPoints[1].time, 0.5, 1e-9);
    EXPECT_NEAR (joined.front().pitchPoints[1].value, 4.0, 1e-9);

    // A default-built settings object stands for a sketch that has no join keys.
    SketchSettings missing;
    EXPECT_DOUBLE_EQ (missing.joinLen, 0.5);
    EXPECT_FALSE (missing.joinRand);
    EXPECT_TRUE (missing.joinSmart);
    EXPECT_DOUBLE_EQ (missing.joinRMin, 0.01);
    EXPECT_DOUBLE_EQ (missing.joinRMax, 1.0);
}

// The roll's own view accessors: the lead-in follows "viewBeforeBarOne", the EDO offset is the
// distance from middle C only off the 12-tone grid, and the groove copy takes only what the
// sequence keeps.
TEST_F (TransportTest, LeadInEdoOffsetAndTheGrooveCopy)
{
    auto& view = roll->getView();
    roll->setViewState (0.0f, 40.0f, 4.0f, 5.12f);
    view.viewBeforeBarOne = true;
    // At zoom 4 a quarter of the canvas is in view and the lead-in is a quarter of that, the same
    // share that limits scrolling before bar one.
    EXPECT_FLOAT_EQ (roll->getLeadInBeats(), view.canvasLengthBeats / 4.0f * 0.25f);
    view.viewBeforeBarOne = false;
    EXPECT_FLOAT_EQ (roll->getLeadInBeats(), 0.0f);

    view.edoDivisions = 12;
    EXPECT_DOUBLE_EQ (roll->getEdoPitchOffset (64, 0.5), 0.0);
    view.edoDivisions = 19;
    // 64 lies 4 above middle C at 60, and the fractional 0.5 is added to it. With 12 divisions the
    // same input gives 0.
    EXPECT_DOUBLE_EQ (roll->getEdoPitchOffset (64, 0.5), 4.5);

    // All six fields get values that differ from those put into the sequence next, so it is clear
    // afterwards which ones the copy replaced: on, swing and division change, amount and tighten
    // stay.
    roll->setGrooveSettings (false, 0.0, 0.7, 0.4, 0.3, 4);
    processor.getLiveSequence().grooveActive = true;
    processor.getLiveSequence().grooveSwing = 0.25f;
    processor.getLiveSequence().grooveDivision = 16;
    roll->copyGrooveFromSequence();
    const auto& g = roll->getViewValues();
    EXPECT_TRUE (g.grooveOn);
    EXPECT_DOUBLE_EQ (g.grooveSwing, 0.25);
    EXPECT_EQ (g.grooveDivision, 16);
    EXPECT_DOUBLE_EQ (g.grooveAmount, 0.7) << "the fields the sequence does not keep stay";
    EXPECT_DOUBLE_EQ (g.grooveTighten, 0.4);
}

// The tuning keys saved with the sketch come back into a fresh processor and editor, which load
// the tuning they name: a library entry is found by its sorted position, so files written in
// another order on the next run still select the same tuning.
TEST_F (TransportTest, TheSavedTuningSelectionLoadsItsTuningInAFreshEditor)
{
    // Run at the start as well as the end: a failed ASSERT leaves the test early, and files left
    // over by such a run would shift the sorted positions.
    const auto clearLibrary = []
    {
        for (const auto& f : tuningLibraryFolder().findChildFiles (juce::File::findFiles, false, "*.qotune"))
            f.deleteFile();
    };
    // Builds an equal division of the octave: step i lies at i x 1200 / steps cents, so 19 steps
    // are about 63.2 cents apart. The octave itself is passed as the separate 1200.0 and not as a
    // step.
    const auto scale = [] (const juce::String& name, int steps)
    {
        std::vector<double> cents;
        for (int i = 0; i < steps; ++i)
            cents.push_back (i * 1200.0 / steps);
        return makeScaleTuning (name, "Custom", cents, 1200.0, false);
    };
    clearLibrary();
    ASSERT_EQ (writeTuningFile (scale ("Alpha 19", 19)).result, TuningWriteResult::written);
    ASSERT_EQ (writeTuningFile (scale ("Beta 12", 12)).result, TuningWriteResult::written);
    // Library tunings are numbered on from the end of the built-in catalogue, so its size is the
    // id of the first one in sorted order.
    const int alpha = (int) buildTuningCatalogue().size(); // "Alpha 19" sorts first

    auto& s = roll->getState();
    s.tuningSnapOn = true;
    s.tuningId = alpha;
    s.tuningReferenceHz = 432.0;
    s.tuningRootSource = 1;
    // Must match the tuning's 19 steps; the last check relies on the saved grid and the saved
    // tuning agreeing.
    roll->getView().edoDivisions = 19;
    transport->tick();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // The next run's library holds the same tunings, written the other way round.
    clearLibrary();
    // Beta is written first this time. If ids followed the order of writing, the saved id would
    // now select the 12-step tuning.
    ASSERT_EQ (writeTuningFile (scale ("Beta 12", 12)).result, TuningWriteResult::written);
    ASSERT_EQ (writeTuningFile (scale ("Alpha 19", 19)).result, TuningWriteResult::written);

    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    PianoRollEditor roll2 (reopened.getLiveSequence(), &reopened);
    roll2.setBounds (0, 0, 1200, 600);
    EditorTransport transport2 (reopened, roll2, {});
    const auto& r = roll2.getState();
    EXPECT_TRUE (r.tuningSnapOn);
    EXPECT_EQ (r.tuningId, alpha);
    EXPECT_DOUBLE_EQ (r.tuningReferenceHz, 432.0);
    EXPECT_EQ (r.tuningRootSource, 1);
    EXPECT_EQ (roll2.getView().edoDivisions, 19);
    // An ASSERT, because the name read on the next line has no meaning without an active tuning.
    ASSERT_TRUE (r.hasActiveTuning);
    EXPECT_EQ (r.activeTuning.name, "Alpha 19");
    EXPECT_TRUE (roll2.isTuningSnapActive()) << "a 19-step tuning tunes the 19-step grid";
    clearLibrary();
}

// The sketch is loaded into a processor whose editor is already open, so it is the next tick, and
// not a constructor, that has to bring the view over.
TEST_F (TransportTest, ALoadedSketchBringsItsViewOnceOnTheNextTick)
{
    QuillotoneAudioProcessor other;
    other.getSketchSettings().viewZoomY = 3.0;
    other.getSketchSettings().uiMarker = 7.0;
    juce::MemoryBlock state;
    other.getStateInformation (state);
    ASSERT_TRUE (processor.loadSketchState (state.getData(), (int)state.getSize()));
    transport->tick();
    EXPECT_FLOAT_EQ (roll->getView().zoomY, 3.0f);
    EXPECT_DOUBLE_EQ (roll->getState().playMarkerBeat, 7.0);
    roll->getState().playMarkerBeat = 1.0; // moved by the user after the load
    // A tick also writes the roll's values back. If the loaded view were applied again here, the
    // user's marker at 1.0 would jump back to 7.0.
    transport->tick();
    EXPECT_DOUBLE_EQ (roll->getState().playMarkerBeat, 1.0) << "restored once per load";
}

// The roll's start bar and loop count reach the processor on every tick, whatever set them in the
// roll; a loaded sketch's own come into the roll once and are then what the tick writes.
TEST_F (TransportTest, TheStartBarAndLoopCountGoFromTheRollToTheProcessorOnEveryTick)
{
    auto& s = roll->getState();
    s.playbackStartBar = 2.5;
    s.playbackLoopCount = 3.0;
    transport->tick();
    EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopStartBar, 2.5);
    EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopCount, 3.0);

    // The engine counts from it: in 4/4 the sketch's beat 0 is host beat 6 at bar 2.5, and host
    // beat 1, a quarter bar into bar 1, at bar 1.25.
    head.present = head.playing = true;
    // The host beat is (bar - 1) x 4: 1.5 x 4 = 6 for bar 2.5 and 0.25 x 4 = 1 for bar 1.25.
    for (const auto& [bar, hostBeat] : {std::pair {2.5, 6.0}, std::pair {1.25, 1.0}})
    {
        s.playbackStartBar = bar;
        // The block reads the processor's copy of the start bar, so the tick has to carry the new
        // one over before the block runs.
        transport->tick();
        head.ppq = hostBeat;
        guardedBlock();
        EXPECT_NEAR (processor.getLastBlockPlan().position, 0.0, 1e-6) << bar;
        // Half a beat further on, to show that the position advances with the host and isn't
        // merely stuck at zero.
        head.ppq = hostBeat + 0.5;
        guardedBlock();
        EXPECT_NEAR (processor.getLastBlockPlan().position, 0.5, 1e-6) << bar;
    }
    // Takes the host's playhead away again and runs a block, so the processor sees the host stop
    // before the rest of the test.
    head.present = head.playing = false;
    guardedBlock();
    // The loop above left the start bar at 1.25. It is set back and ticked into the processor,
    // because the save below stores the processor's value.
    s.playbackStartBar = 2.5;
    transport->tick();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_DOUBLE_EQ (reopened.getSketchSettings().loopStartBar, 2.5);
    EXPECT_DOUBLE_EQ (reopened.getSketchSettings().loopCount, 3.0);

    QuillotoneAudioProcessor other;
    other.setLoopStartAndCount (4.0, 2.0);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    ASSERT_TRUE (processor.loadSketchState (state.getData(), (int) state.getSize()));
    // The roll still holds 2.5 and 3.0 at this point. The tick has to bring the loaded values in
    // before it writes the roll's out, or the old ones would overwrite the sketch that was just
    // loaded.
    transport->tick();
    EXPECT_DOUBLE_EQ (s.playbackStartBar, 4.0);
    EXPECT_DOUBLE_EQ (s.startBar, 4.0) << "the ruler and the playhead count from the loaded bar";
    EXPECT_DOUBLE_EQ (s.playbackLoopCount, 2.0);
    EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopStartBar, 4.0) << "the tick kept the loaded values";
    EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopCount, 2.0);
}

//==================================================================================================
// Beat flashes.

TEST (BeatFlash, ShowsBeatsWhoseTimeHasComeOnlyTheLastEightAfterAStallAndClearsOnStop)
{
    // Plays the sender's side: eight places written in turn, with a running count that isn't
    // wrapped. A beat's place is its count modulo 8, so the ninth beat replaces the first.
    std::vector<BeatFlash::Entry> ring (8);
    std::uint32_t count = 0;
    auto post = [&] (double timeMs, int beat)
    {
        ring[count % 8] = {timeMs, beat, 4};
        ++count;
    };
    // Takes the running index and not a place in the ring, which lets the test see below which
    // beats were asked for.
    auto read = [&] (std::uint32_t i) { return ring[i % 8]; };
    BeatFlash flash;
    post (1000.0, 0);
    post (1500.0, 1);
    // At 1200 ms the beat due at 1000 is taken and the one due at 1500 is left unread. The result
    // says whether the display changed.
    EXPECT_TRUE (flash.update (count, read, 1200.0, true));
    EXPECT_EQ (flash.beatIndex, 0);
    EXPECT_TRUE (flash.accentTick);
    EXPECT_EQ (flash.readCount, 1u) << "the second beat's time has not come";
    EXPECT_TRUE (flash.flashing (1200.0));
    EXPECT_FALSE (flash.flashing (1221.0));

    flash.update (count, read, 1600.0, true);
    EXPECT_EQ (flash.beatIndex, 1);
    EXPECT_FALSE (flash.accentTick);

    // A stall: 20 beats posted, only the last 8 can be shown.
    for (int i = 0; i < 20; ++i)
        post (2000.0 + i * 10.0, i % 4);
    // Collects the running indices that update reads, since the final beat alone wouldn't show how
    // many stale ones were skipped.
    std::vector<int> shown;
    auto recordingRead = [&] (std::uint32_t i)
    {
        shown.push_back ((int)i);
        return read (i);
    };
    flash.update (count, recordingRead, 10000.0, true);
    ASSERT_EQ (shown.size(), 8u);
    // 22 beats have been posted by now, so reading starts at 22 - 8 = 14. The places of earlier
    // beats have been written over, and reading those indices would return newer beats.
    EXPECT_EQ (shown.front(), (int)count - 8);
    EXPECT_EQ (flash.readCount, count);

    EXPECT_TRUE (flash.update (count, read, 10001.0, false)) << "stopping clears the dots";
    EXPECT_EQ (flash.beatIndex, -1);
    // Already cleared by the call before, so there is no change to report and nothing to redraw.
    EXPECT_FALSE (flash.update (count, read, 10002.0, false));
}

//==================================================================================================
// The Space lock.


namespace
{
    // Answers the three questions the lock asks from plain fields: is Space down, which window has
    // the focus, and does one window lie inside another.
    struct KeyWindowing : FakeWindowing
    {
        bool space = false;
        void* focus = nullptr;
        // Must hold no cycle, since windowContains follows the parents until it finds the ancestor
        // or runs out. A window that isn't listed as a child has no parent and ends the walk.
        std::vector<std::pair<void*, void*>> tree; // child, parent
        bool isSpaceKeyDown() const override { return space; }
        void* keyboardFocusWindow() const override { return focus; }
        bool windowContains (void* ancestor, void* w) const override
        {
            while (w != nullptr)
            {
                // Tested before going up, so a window counts as containing itself. The lock
                // therefore has to exclude the editor's own window separately, which is one of the
                // quiet cases below.
                if (w == ancestor)
                    return true;
                void* up = nullptr;
                for (const auto& [c, p] : tree)
                    if (c == w)
                        up = p;
                w = up;
            }
            return false;
        }
    };
} // namespace

TEST (SpaceLock, HeldSpaceInsideTheHostedSynthFiresOnceWithItsBreadcrumb)
{
    KeyWindowing windowing;
    // Only the addresses of these are used, as three distinct window handles; their values are
    // never read.
    int editorWindow = 0, pluginChild = 0, elsewhere = 0;
    windowing.tree = {{&pluginChild, &editorWindow}};
    SpaceLock lock;
    SpaceLock::Inputs in;
    in.enabled = in.synthReady = true;
    in.editorWindow = &editorWindow;
    int presses = 0;
    std::vector<juce::String> crumbs;
    const auto press = [&] { ++presses; };
    const auto crumb = [&] (const juce::String& s) { crumbs.push_back (s); };

    windowing.focus = &pluginChild;
    windowing.space = true;
    // Five ticks with the key down throughout: the lock must react to the key going down and not
    // to its being down.
    for (int tick = 0; tick < 5; ++tick)
        lock.tick (windowing, in, press, crumb);
    EXPECT_EQ (presses, 1) << "held down: once";
    ASSERT_EQ (crumbs.size(), 1u);
    EXPECT_EQ (crumbs[0], "space lock: poll fired - focus inside the hosted synth, handing Space to the roll (mode: PLUGIN)");

    struct Case
    {
        const char* what;
        void* focus;
        bool componentFocus, enabled;
    };
    // Each row breaks just one condition for firing; all the others are met, so the silence can be
    // put down to that one.
    const Case quiet[] = {
        {"focus elsewhere", &elsewhere, false, true},
        {"focus on the editor's own window", &editorWindow, false, true},
        {"one of our components has the focus", &pluginChild, true, true},
        {"the lock is off", &pluginChild, false, false},
    };
    for (const auto& c : quiet)
    {
        // A tick with the key up comes first, so that the next one sees a fresh press. Otherwise
        // the lock would stay silent merely because Space was still held from before.
        windowing.space = false;
        lock.tick (windowing, in, press, crumb);
        windowing.focus = c.focus;
        in.componentHasFocus = c.componentFocus;
        in.enabled = c.enabled;
        windowing.space = true;
        EXPECT_FALSE (lock.tick (windowing, in, press, crumb)) << c.what;
        // Puts back the values under which the lock fires, so nothing carries over into the next
        // case.
        in.componentHasFocus = false;
        in.enabled = true;
    }
    EXPECT_EQ (presses, 1);
}

// While the external playhead is on, the roll's timer runs at 16 ms, about 60 times a second;
// switching it off goes back to 33 ms, about 30.
TEST_F (TransportTest, TheExternalPlayheadRunsTheRollAtSixtyHertzWhileOn)
{
    roll->setExternalPlayheadActive (false);
    // Switching off a playhead that was never on must not start the fast timer. Whether a slower
    // timer runs at this point is left open.
    EXPECT_FALSE (roll->isTimerRunningForTests() && roll->getTimerIntervalForTests() == 16) << "off when never on";
    roll->setExternalPlayheadActive (true);
    EXPECT_EQ (roll->getTimerIntervalForTests(), 16);
    roll->setExternalPlayheadActive (true);
    EXPECT_EQ (roll->getTimerIntervalForTests(), 16) << "on twice keeps 16 ms";
    roll->setExternalPlayheadActive (false);
    EXPECT_EQ (roll->getTimerIntervalForTests(), 33);
}

// Recorded notes reach the sketch through the roll's new-note finishing: a row whose colour is
// switched on colours its notes, a row with only a name and a row without settings leave the note's
// own colours.
TEST_F (TransportTest, RecordedNotesTakeTheirRowsCustomColour)
{
    constexpr juce::uint32 rowColour = 0xFF3366CC;
    auto& rows = roll->getRowSettings().rows;
    // Rows are indexed by note number. The middle field switches the colour on, and row 62 below
    // has a colour but a 0 there, which shows that the switch decides and not the presence of a
    // colour.
    rows[61] = {"", 1, rowColour};
    rows[62] = {"Snare", 0, 0xFFAA0000};

    auto& record = processor.getTriggerBlock().record;
    record.armed.store (true);
    record.mpeRecord.store (false);
    processor.setInternalPosition (0.0);
    processor.startInternalTransport();
    guardedBlock();
    midi.clear();
    // Notes 61, 62 and 63 start at samples 10, 50 and 90 and end 20 samples later, so they don't
    // overlap and all fall within one block. Note 63 has no row settings at all.
    for (int i = 0; i < 3; ++i)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 61 + i, (juce::uint8)100), 10 + i * 40);
        midi.addEvent (juce::MidiMessage::noteOff (1, 61 + i), 30 + i * 40);
    }
    guardedBlock();
    // Emptied after the block, so that the same events can't be fed in a second time.
    midi.clear();
    // The notes recorded during the block are moved into the sketch here, which is where the row
    // colours are applied.
    transport->drainRecorded();

    auto& sketch = processor.getLiveSequence();
    ASSERT_EQ (sketch.getNoteCount(), 3);
    const auto reference = sketch.getNotes();
    for (const auto& n : reference)
    {
        const bool coloured = n.noteNumber == 61;
        // One comparison for both directions: note 61 must have custom colours with both ends in
        // the row's colour, and the other two must not.
        EXPECT_EQ (n.customColours && n.colourA == rowColour && n.colourB == rowColour, coloured) << n.noteNumber;
        if (coloured)
        {
            EXPECT_TRUE (n.colourStops.empty());
            EXPECT_FALSE (n.designDefault);
        }
        else
            EXPECT_NE (n.colourA, 0xFFAA0000u) << "a row with only a name keeps the note's colour";
    }
}

namespace
{
    // A press and release on the Scale Highlight panel where it painted a control, then a paint so
    // the next press reads the new rectangles.
    void paintPanel (ScaleHighlightDialog& d)
    {
        // The panel notes where its controls are while it paints, and no window paints it here, so
        // it is drawn into a throwaway image of its own size.
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        d.paint (g);
    }

    void pressPanel (ScaleHighlightDialog& d, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        // The same point and time serve as the current position and as the mouse-down position,
        // which makes it a single click without a drag.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &d, &d, now, p, now, 1, false);
        d.mouseDown (e);
        d.mouseUp (e);
        paintPanel (d);
    }

    // The first point of a row of cells whose cell finder names `cell`.
    juce::Point<float> cellPoint (ScaleHighlightDialog& d, float y, int cell, bool root)
    {
        // Tries points two pixels apart from the left and returns one four pixels past the first
        // hit, clear of the cell's edge. The root flag chooses which of the two cell finders is
        // asked.
        for (float x = 0.0f; x < (float) d.getWidth(); x += 2.0f)
            if ((root ? d.rootCellAt ({ x, y }) : d.scaleCellAt ({ x, y })) == cell)
                return { x + 4.0f, y };
        // Records a failure but doesn't end the test; the caller goes on with the point 0, 0.
        ADD_FAILURE() << "no cell " << cell;
        return {};
    }
} // namespace

// The key set in the Scale Highlight panel of an open editor, saved through its processor and
// loaded into another: the sketch's eight scale values come back, and the degree names (a view
// choice of this session) do not.
TEST (ScaleSettingsRoundTrip, TheKeySetInThePanelIsSavedWithTheSketchButTheDegreeNamesAreNot)
{
    QuillotoneAudioProcessor processor;
    // Held by pointer so that it can be destroyed before the saved state is opened, while its
    // processor lives on.
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    editor->setSize (1400, 850);
    editor->runLoopTickForTests();
    auto& roll = editor->getPianoRoll();
    ASSERT_FALSE (roll.getScaleHighlight());
    roll.openScaleHighlightDialog();
    auto* d = roll.getScaleHighlightDialog();
    ASSERT_NE (d, nullptr);
    // pressPanel paints only after its click, so the first press needs this paint to have control
    // positions to aim at.
    paintPanel (*d);
    pressPanel (*d, { d->switchColumnX + 10.0f, d->masterRow.getCentreY() });
    // An ASSERT, because the presses that follow assume the highlight is on.
    ASSERT_TRUE (d->enabled);
    pressPanel (*d, cellPoint (*d, d->rootRowY + 10.0f, 2, true));     // D
    pressPanel (*d, cellPoint (*d, d->scaleGridY + 10.0f, 1, false));  // Natural Minor
    pressPanel (*d, d->flatButton.getCentre());
    pressPanel (*d, { d->lockSwitchX + 10.0f, d->lockRow.getCentreY() });
    for (auto* row : { &d->foldRow, &d->predictorRow, &d->nameRow })
        pressPanel (*d, { d->switchColumnX + 10.0f, row->getCentreY() });
    EXPECT_TRUE (d->lockToScale && d->foldToScale && d->predictor && d->nameRowsByDegree) << "every switch on";
    EXPECT_TRUE (roll.getState().naming.showScaleDegrees) << "the degree names show live";
    pressPanel (*d, d->doneButton.getCentre());
    // Pressing Done only posts the closing of the panel. Once the posted calls have run the panel
    // is gone, and d must not be used any more.
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (roll.getScaleHighlightDialog(), nullptr);
    editor->runLoopTickForTests(); // the editor's tick copies the view into the sketch

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    editor = nullptr;

    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    // Lets whatever the loading posted run before the sketch is read.
    testenv::drainPostedCalls();
    // The processor's copy is checked before a second editor exists, so a value lost in saving can
    // be told apart from one the new editor fails to pick up.
    const auto& sketch = reopened.getSketchSettings();
    EXPECT_TRUE (sketch.scaleHighlight);
    EXPECT_EQ (sketch.scaleRoot, 2);
    EXPECT_EQ (sketch.scaleMode, 1);
    EXPECT_TRUE (sketch.scaleFlats);
    EXPECT_TRUE (sketch.scaleKeyChosen);
    EXPECT_TRUE (sketch.scaleLock);
    EXPECT_TRUE (sketch.scaleFold);
    EXPECT_TRUE (sketch.scalePredictor);

    QuillotoneAudioProcessorEditor again (reopened);
    again.setSize (1400, 850);
    again.runLoopTickForTests();
    auto& roll2 = again.getPianoRoll();
    EXPECT_TRUE (roll2.getScaleHighlight());
    EXPECT_EQ (roll2.getScaleRoot(), 2);
    EXPECT_EQ (roll2.getScaleMode(), 1);
    EXPECT_TRUE (roll2.getScaleFlats());
    EXPECT_TRUE (roll2.getScaleKeyChosen());
    EXPECT_TRUE (roll2.getScaleLock());
    EXPECT_TRUE (roll2.getScaleFold());
    EXPECT_TRUE (roll2.getScalePredictor());
    EXPECT_FALSE (roll2.getState().naming.showScaleDegrees) << "not saved with the sketch";
}
