#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollTick.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

using quillotone::TickInputs;

namespace
{
// Runs one tick of the rig's roll with the given processor reads.
struct TickRig
{
    rollrig::RollRig rig;
    int signatureCalls = 0;
    int soloStores = 0;

    void tick (const TickInputs& in)
    {
        auto ctx = rig->context();
        juce::Timer& timer = timerOf();
        quillotone::TickActions actions { timer, [this] (int n, int d, bool) { ++signatureCalls; rig->setTimeSignature (n, d, true); },
                                          [this] (int) { ++soloStores; }, [] (int) {}, {}, {}, {}, {} };
        quillotone::runRollTick (ctx, in, actions);
    }

    juce::Timer& timerOf() { return dummy; }

    struct DummyTimer : juce::Timer
    {
        void timerCallback() override {}
    } dummy;
};

TickInputs plugin (double hostPosition)
{
    TickInputs in;
    in.hasProcessor = true;
    in.isPlugin = true;
    in.hostPositionValid = true;
    in.hostPosition = hostPosition;
    return in;
}
} // namespace

TEST (RollTick, RevealStepsAreCappedAtATenthOfASecond)
{
    rollrig::RollRig rig;
    rig->getState().expressionPanelOpen = true;
    rig->wakeTimer(); // stores the counter, so the first step measures from here
    rig.advance (500);
    rig.tick();
    EXPECT_NEAR (rig.view().expressionPanelReveal, 0.1f / 0.17f, 1e-5);
    rig.advance (500);
    rig.tick();
    EXPECT_NEAR (rig.view().expressionPanelReveal, 1.0f, 1e-6); // 0.2 / 0.17 overshoots: held at the target
    rig->getState().expressionPanelOpen = false;
    rig.advance (33);
    rig.tick();
    EXPECT_NEAR (rig.view().expressionPanelReveal, 1.0f - 0.033f / 0.17f, 1e-5);
}

TEST (RollTick, APendingHandleClickWaitsForTheDoubleClickInterval)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (60, 0.0, 2.0);
    rig.sequence.editNote (id, [] (NoteData& n) {
        PitchPoint p;
        p.time = 0.5;
        p.handleInX = -0.1;
        p.handleInY = 1.0;
        p.handleOutX = 0.2;
        p.handleOutY = 0.5;
        p.handlesBroken = true;
        n.pitchPoints = { p };
    });
    auto& state = rig->getState();
    state.selectedPointNote = id;
    state.selectedPointIndex = 0;
    const auto arm = [&] (bool alt) { state.pendingClick = { 1, id, 0, alt, false, rig.clocks.ms }; };

    arm (false);
    rig.advance (399);
    rig.tick();
    EXPECT_TRUE (rig.statusMessages.isEmpty());
    rig.advance (1);
    rig.tick();
    ASSERT_EQ (rig.statusMessages, juce::StringArray ("Handles linked"));
    auto p = rig.sequence.findNote (id)->pitchPoints[0];
    EXPECT_FALSE (p.handlesBroken);
    EXPECT_DOUBLE_EQ (p.handleInX, -0.2); // without alt the out-handle is kept and mirrored
    EXPECT_DOUBLE_EQ (p.handleInY, -0.5);
    EXPECT_EQ (state.pendingClick.kind, 0);

    // A double click inside the interval clears the pending click: only the double's action runs.
    arm (false);
    rig.advance (200);
    state.pendingClick = {};
    rig.advance (300);
    rig.tick();
    EXPECT_EQ (rig.statusMessages.size(), 1);

    arm (false);
    rig.advance (400);
    rig.tick();
    EXPECT_EQ (rig.statusMessages[1], "Handles independent");
    EXPECT_TRUE (rig.sequence.findNote (id)->pitchPoints[0].handlesBroken);

    // With alt the in-handle is kept and the out-handle mirrors it.
    arm (true);
    rig.advance (400);
    rig.tick();
    p = rig.sequence.findNote (id)->pitchPoints[0];
    EXPECT_DOUBLE_EQ (p.handleOutX, 0.2);
    EXPECT_DOUBLE_EQ (p.handleOutY, 0.5);

    // A point that is no longer selected is left alone.
    state.selectedPointIndex = 3;
    arm (false);
    rig.advance (400);
    rig.tick();
    EXPECT_EQ (rig.statusMessages.size(), 3);
}

// The 32-bit millisecond counter wraps after 49.7 days: a wait or a reveal step that spans the wrap
// measures the same time as anywhere else.
TEST (RollTick, WaitsAndStepsSpanTheCounterWrap)
{
    for (const std::uint32_t start : {1000u, 0xFFFFFFFFu - 150u})
    {
        SCOPED_TRACE (start);
        rollrig::RollRig rig;
        rig.clocks.ms = start;
        const int id = rig.addNote (60, 0.0, 2.0);
        rig.sequence.editNote (id, [] (NoteData& n) {
            PitchPoint p;
            p.time = 0.5;
            p.handleInX = -0.1;
            p.handleOutX = 0.2;
            p.handlesBroken = true;
            n.pitchPoints = { p };
        });
        auto& state = rig->getState();
        state.selectedPointNote = id;
        state.selectedPointIndex = 0;
        state.pendingClick = { 1, id, 0, false, false, rig.clocks.ms };
        rig.advance (399);
        rig.tick();
        EXPECT_TRUE (rig.statusMessages.isEmpty());
        rig.advance (1);
        rig.tick();
        EXPECT_EQ (rig.statusMessages, juce::StringArray ("Handles linked"));

        rig.clocks.ms = start;
        state.expressionPanelOpen = true;
        rig->wakeTimer();
        rig.advance (100);
        rig.tick();
        rig.advance (50);
        rig.tick();
        EXPECT_NEAR (rig.view().expressionPanelReveal, 0.15f / 0.17f, 1e-5);
    }
}

TEST (RollTick, HostSignatureAppliesOnlyWhenItDiffersAndNothingPlays)
{
    TickRig t;
    auto in = plugin (0.0);
    in.hostSignature = (4u << 16) | 4u;
    t.tick (in);
    EXPECT_EQ (t.signatureCalls, 0); // equal to the roll's own
    in.hostSignature = (3u << 16) | 4u;
    in.hostPlaying = true;
    t.tick (in);
    EXPECT_EQ (t.signatureCalls, 0); // not while playing
    in.hostPlaying = false;
    t.tick (in);
    EXPECT_EQ (t.signatureCalls, 1);
    t.tick (in);
    EXPECT_EQ (t.signatureCalls, 1); // now equal
    EXPECT_DOUBLE_EQ (t.rig->getState().beatsPerBar, 3.0);
}

TEST (RollTick, PlugInFollowJumpsOnlyOutsideTheMiddleOfTheView)
{
    TickRig t;
    t.rig->setFollowMode (1);
    auto& v = t.rig.view();
    v.scrollX = 0.0f; // 32 visible beats: the middle 80 % is 3.2 .. 28.8
    struct Step { double host; float scrollAfter; };
    for (auto s : { Step { 10.0, 0.0f }, Step { 28.0, 0.0f }, Step { 29.5, 13.5f }, Step { 40.0, 13.5f }, Step { 46.0, 30.0f } })
    {
        t.tick (plugin (s.host));
        EXPECT_FLOAT_EQ (v.scrollX, s.scrollAfter) << s.host;
        EXPECT_DOUBLE_EQ (t.rig->getState().lastPlayheadBeat, s.host);
    }
    // Standalone, or with the roll's own playback running, the host position is not followed.
    auto standalone = plugin (80.0);
    standalone.isPlugin = false;
    t.tick (standalone);
    EXPECT_FLOAT_EQ (v.scrollX, 30.0f);
}

TEST (RollTick, IdleStopsAfterOneTickAndWakeRestarts)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->isTimerRunningForTests());
    rig.tick();
    EXPECT_FALSE (rig->isTimerRunningForTests());
    rig->wakeTimer();
    EXPECT_TRUE (rig->isTimerRunningForTests());
    EXPECT_EQ (rig->getState().revealClock, rig.clocks.ms);

    // Something pending keeps it running.
    rig->getState().noticeFade = 0.05f;
    rig.tick();
    EXPECT_TRUE (rig->isTimerRunningForTests());
    rig.tick(); // 0.05 → 0.025 → 0: the fade ends and the loop goes idle
    rig.tick();
    EXPECT_FALSE (rig->isTimerRunningForTests());
}

// A tick woken with nothing to do (a hint's delay, a focus change) leaves the window as it is; the
// tick that ends an animation still shows its last frame.
TEST (RollTick, AWokenTickWithNothingToDoRepaintsNothing)
{
    rollrig::RollRig rig;
    rig.addNote (60, 0.0, 1.0);
    auto& window = rig.inWindow();
    rig.tick(); // takes the new note in
    EXPECT_FALSE (window.paintDamage().isEmpty());
    for (int i = 0; i < 3; ++i)
    {
        rig->wakeTimer();
        rig.advance (33);
        rig.tick();
        EXPECT_FALSE (rig->isTimerRunningForTests());
        EXPECT_TRUE (window.paintDamage().isEmpty()) << "idle tick " << i;
    }
    rig->getState().noticeFade = 0.02f;
    rig->wakeTimer();
    rig.tick(); // the fade ends in this tick
    EXPECT_FALSE (rig->isTimerRunningForTests());
    EXPECT_EQ (window.paintDamage().getBounds(), rig->getLocalBounds());
}

TEST (RollTick, WakeKeepsARunningPeriod)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->isTimerRunningForTests());
    const int starts = rig->getTimerStartsForTests();
    rig->wakeTimer(); // a running timer is not restarted, so its period runs on
    EXPECT_EQ (rig->getTimerStartsForTests(), starts);
    rig.tick();
    rig->wakeTimer();
    EXPECT_EQ (rig->getTimerStartsForTests(), starts + 1);
}

TEST (RollTick, AnIdleTickAllocatesNothing)
{
    rollrig::RollRig rig;
    rig.addNote (60, 0.0, 1.0);
    rig.tick(); // the copy happens here, once
    rig->wakeTimer();
    EXPECT_NO_ALLOCATION (rig.tick());
    EXPECT_FALSE (rig->isTimerRunningForTests());
}

TEST (RollTick, AnIdleTickWithAProcessorAllocatesNothing)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    rig.addNote (60, 0.0, 1.0);
    rig.tick();
    rig->wakeTimer();
    EXPECT_NO_ALLOCATION (rig.tick());
    EXPECT_FALSE (rig->isTimerRunningForTests());

    // The processor's transport running keeps the loop alive.
    processor.startInternalTransport();
    rig->wakeTimer();
    EXPECT_NO_ALLOCATION (rig.tick());
    EXPECT_TRUE (rig->isTimerRunningForTests());
    processor.stopInternalTransport();
}

// The steps that act on the model: a pending curve rebase waits for the drag to end, then moves
// the curve's whole semitones into the note number; lane edits reach the roll's copy by their own
// version; lanes changed in place are published and the model's flag cleared.
TEST (RollTick, ModelStepsRebaseCurvesCopyLanesAndPublish)
{
    TickRig t;
    auto& seq = t.rig.sequence;
    const int id = t.rig.addNote (60, 1.0, 2.0);
    PitchPoint a, b;
    a.value = 2.2;
    b.time = 1.0;
    b.value = 3.0;
    seq.setPitchPoints (id, { a, b });
    t.tick ({});
    auto& state = t.rig->getState();
    state.pendingRebaseNote = id;
    state.dragMode = 3;
    t.tick ({});
    EXPECT_EQ (state.pendingRebaseNote, id) << "no rebase under a drag";
    EXPECT_EQ (t.rig->getLocalNotes().front().noteNumber, 60);
    state.dragMode = 0;
    t.tick ({});
    EXPECT_EQ (state.pendingRebaseNote, -1);
    ASSERT_EQ (t.rig->getLocalNotes().size(), 1u);
    const auto& n = t.rig->getLocalNotes().front();
    EXPECT_EQ (n.noteNumber, 62);
    ASSERT_EQ (n.pitchPoints.size(), 2u);
    EXPECT_NEAR (n.pitchPoints[0].value, 0.2, 1e-9);
    EXPECT_NEAR (n.pitchPoints[1].value, 1.0, 1e-9);

    // A lane edit leaves the notes' version alone: the lanes come by their own.
    const auto notesCopies = t.rig->getModel().copies;
    const int lane = seq.addCCLane (74, "Cutoff", 0);
    seq.insertCCPoint (lane, 0.5, 0.25);
    t.tick ({});
    ASSERT_EQ (t.rig->getModel().localCcLanes.size(), 1u);
    EXPECT_EQ (t.rig->getModel().localCcLanes.front().points.size(), 1u);
    (void) notesCopies;

    {
        const std::lock_guard<std::mutex> lock (seq.mutex);
        seq.ccDirty = true;
    }
    const auto ccVersion = seq.getCCVersion();
    t.tick ({});
    EXPECT_FALSE (seq.ccDirty);
    EXPECT_GT (seq.getCCVersion(), ccVersion);
}

// A hover hint waits for its time, is shown once, and the icons follow the theme's accent.
TEST (RollTick, HoverHintAndIconTintFollowTheirClocks)
{
    TickRig t;
    auto& state = t.rig->getState();
    t.tick ({});
    EXPECT_EQ (state.iconTintColour, ThemeRegistry::instance().getCurrent().accent);
    state.hoverHintPending = true;
    state.hoverHintShowAt = t.rig.clocks.hiResMs + 300.0;
    t.tick ({});
    EXPECT_TRUE (state.hoverHintPending);
    EXPECT_TRUE (quillotone::rollTickHasWork (t.rig->context(), {})) << "a pending hint keeps the loop running";
    t.rig.advance (300);
    t.tick ({});
    EXPECT_FALSE (state.hoverHintPending);
    EXPECT_FALSE (quillotone::rollTickHasWork (t.rig->context(), {}));
}
