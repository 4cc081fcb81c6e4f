// The stamp preview's gate before the chord audition, the processor's preview and bend modes as
// the roll reads them, and the live tools' presses in the grid.

#include "pianoroll/RollRig.h"

#include "pianoroll/core/StampPreview.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct Calls
    {
        int cleared = 0, refreshed = 0, keyStrip = 0;
        live::StampPreviewActions actions()
        {
            return { [this] { ++cleared; }, [this] (bool) { ++refreshed; }, [this] { ++keyStrip; } };
        }
    };

    live::StampGhost threeTones()
    {
        live::StampGhost g;
        g.notes = { { 1, 60, 0.0, 1.0 }, { 2, 64, 1.0, 1.0 }, { 3, 67, 0.0, 4.0 } };
        return g;
    }
} // namespace

// Every way out of the gate in order: which step stops it, and whether the ghost goes.
TEST (StampPreviewGate, EachStepStopsThePreviewWhereItNoLongerHolds)
{
    struct Case
    {
        const char* what;
        live::StampPreviewInputs in;
        double lastRequestMs;
        live::GateStep step;
        int cleared, refreshed;
    };
    const auto base = []
    {
        live::StampPreviewInputs in;
        in.followsPlayback = true;
        in.processorPlaysPreview = true;
        in.stampTool = true;
        in.hiResNow = 10000.0;
        return in;
    };
    auto noMode = base();
    noMode.followsPlayback = false;
    auto notPlaying = base();
    notPlaying.processorPlaysPreview = false;
    auto hoverNotPlaying = notPlaying;
    hoverNotPlaying.followsPlayback = false;
    hoverNotPlaying.hoverPreview = true;
    auto otherTool = base();
    otherTool.stampTool = false;
    auto keyUp = base();
    keyUp.auditionKeyArmed = true;
    auto keyMoved = keyUp;
    keyMoved.auditionKeyDown = true;
    keyMoved.previewKey = [] { return std::uint64_t { 99 }; };
    auto keyMovedOnRoot = keyMoved;
    keyMovedOnRoot.hasRootNote = true;

    const Case cases[] = {
        { "no preview mode", noMode, 9999.0, live::GateStep::noPreviewMode, 0, 0 },
        { "follows playback, nothing plays", notPlaying, 9999.0, live::GateStep::notPlayingPreview, 1, 0 },
        { "hover only needs no playback", hoverNotPlaying, 9999.0, live::GateStep::passed, 0, 0 },
        { "another tool", otherTool, 9999.0, live::GateStep::otherTool, 1, 0 },
        { "the armed key let go", keyUp, 9999.0, live::GateStep::auditionKeyUp, 1, 0 },
        { "the armed key over another row", keyMoved, 0.0, live::GateStep::previewRefreshed, 0, 1 },
        { "a root note holds the preview", keyMovedOnRoot, 0.0, live::GateStep::passed, 0, 0 },
        { "a request 599 ms ago", base(), 10000.0 - 599.0, live::GateStep::passed, 0, 0 },
        { "no request for 600 ms", base(), 10000.0 - 600.0, live::GateStep::previewExpired, 1, 0 },
    };
    for (const auto& c : cases)
    {
        Calls calls;
        live::StampPreviewMemory mem;
        mem.stampPreviewKey = 7;
        mem.stampPreviewAt = c.lastRequestMs;
        const auto ghost = threeTones();
        EXPECT_EQ (live::runStampPreviewGate (c.in, mem, ghost, calls.actions()), c.step) << c.what;
        EXPECT_EQ (calls.cleared, c.cleared) << c.what;
        EXPECT_EQ (calls.refreshed, c.refreshed) << c.what;
    }
}

TEST (StampPreviewGate, ADecoratedWindowKeepsThePreviewAndAPlainOneDropsTheFlag)
{
    for (const bool decorated : { true, false })
    {
        live::StampPreviewInputs in;
        in.followsPlayback = in.processorPlaysPreview = in.stampTool = true;
        in.hiResNow = 50000.0; // long after the last request
        in.desktopWindowHasStyles = [decorated] { return decorated; };
        live::StampPreviewMemory mem;
        mem.desktopWindow = true;
        Calls calls;
        const auto step = live::runStampPreviewGate (in, mem, threeTones(), calls.actions());
        EXPECT_EQ (step, decorated ? live::GateStep::passed : live::GateStep::previewExpired);
        EXPECT_EQ (mem.desktopWindow, decorated);
        EXPECT_EQ (calls.cleared, decorated ? 0 : 1);
    }
}

// The highlighted ghost notes follow the preview's playhead; the key strip repaints only on change.
TEST (StampPreviewGate, HighlightsFollowThePreviewPlayheadAndRepaintOnlyOnChange)
{
    live::StampPreviewInputs in;
    in.followsPlayback = in.processorPlaysPreview = in.stampTool = true;
    live::StampPreviewMemory mem;
    Calls calls;
    const auto ghost = threeTones();
    const struct
    {
        double beat;
        std::vector<int> ids;
        int repaints;
    } steps[] = { { 0.5, { 1, 3 }, 1 }, { 0.7, { 1, 3 }, 1 }, { 1.0, { 2, 3 }, 2 }, { 3.9, { 3 }, 3 }, { 4.0, {}, 4 } };
    for (const auto& s : steps)
    {
        in.previewPlayheadBeat = s.beat;
        mem.stampPreviewAt = in.hiResNow = s.beat * 100.0; // requests keep coming
        live::runStampPreviewGate (in, mem, ghost, calls.actions());
        EXPECT_EQ (mem.highlightNotes, s.ids) << s.beat;
        EXPECT_EQ (calls.keyStrip, s.repaints) << s.beat;
    }
}

TEST (StampPreviewGate, ThePreviewKeyMovesWithTheRowAndTheStampState)
{
    const auto h = live::stampStateHash (2, 0, 0, 4.0, false);
    EXPECT_NE (live::stampPreviewKey (h, 60), live::stampPreviewKey (h, 61));
    EXPECT_EQ (live::stampPreviewKey (h, 60), h * 1099511628211ull + 61u);
    EXPECT_NE (h, live::stampStateHash (2, 0, 1, 4.0, false)) << "the inversion";
    EXPECT_NE (h, live::stampStateHash (2, 0, 0, 4.0 + 1.0 / 4096.0, false)) << "the length";
    EXPECT_NE (h, live::stampStateHash (2, 0, 0, 4.0, true)) << "the arpeggio";
    EXPECT_NE (h, live::stampStateHash (3, 0, 0, 4.0, false)) << "the family";
}

//==================================================================================================
namespace
{
    struct RollStampPreview : testenv::ProcessorBlockTest
    {
        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2);
            rig = std::make_unique<rollrig::RollRig> (1000, 600, &processor);
        }
        void TearDown() override
        {
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        std::vector<juce::MidiMessage> interfaceMidi() const
        {
            std::vector<juce::MidiMessage> out;
            for (const auto meta : processor.getBlockInterfaceMidi())
                out.push_back (meta.getMessage());
            return out;
        }
        std::unique_ptr<rollrig::RollRig> rig;
    };
} // namespace

// The preview plays the ghost on the processor; the loop follows its playhead, the roll does not
// count it as playing, and once the processor's preview stops the ghost goes.
TEST_F (RollStampPreview, TheGhostFollowsTheProcessorsPreviewUntilItStops)
{
    auto& roll = **rig;
    roll.setTool (5);
    roll.getPlumbing().pointer = [this] { return rig->at (0.0, 72.0); };
    ASSERT_TRUE (roll.playStampPreview (1));
    ASSERT_FALSE (roll.getPlumbing().stampGhost.notes.empty());
    EXPECT_TRUE (processor.isPlayingStampPreview());
    EXPECT_FALSE (roll.isAuditionPlaying()) << "a stamp preview is not playback";

    processor.setInternalPosition (0.5);
    roll.stepChordAudition();
    EXPECT_EQ (roll.getPlumbing().lastGateStep, live::GateStep::passed);
    EXPECT_EQ (roll.getPlumbing().stampPreview.highlightNotes.size(), roll.getPlumbing().stampGhost.notes.size())
        << "a block chord: every tone under the preview's playhead";

    // The key column shows the highlighted ghost pitches.
    std::vector<int> sounding, ghosts;
    roll.fillLiveKeyActivity (sounding, ghosts);
    EXPECT_EQ (ghosts.size(), roll.getPlumbing().stampGhost.notes.size());

    processor.stopInternalTransport();
    roll.stepChordAudition();
    EXPECT_EQ (roll.getPlumbing().lastGateStep, live::GateStep::notPlayingPreview);
    EXPECT_TRUE (roll.getPlumbing().stampGhost.notes.empty());
    EXPECT_FALSE (roll.getState().stampFollowsPlayback);
    EXPECT_FALSE (processor.isStampPreviewMode());
}

TEST_F (RollStampPreview, APreviewOfAnUnknownKindIsNotFollowed)
{
    auto& roll = **rig;
    roll.setTool (5);
    roll.getPlumbing().pointer = [this] { return rig->at (0.0, 72.0); };
    ASSERT_TRUE (roll.playStampPreview (3));
    EXPECT_FALSE (processor.isPlayingStampPreview());
    roll.stepChordAudition();
    EXPECT_EQ (roll.getPlumbing().lastGateStep, live::GateStep::notPlayingPreview);
}

// With the SoundFont player stepping its bends, the selected-root mode sends centred bends.
TEST_F (RollStampPreview, TheSoundFontsSteppedBendsCentreTheRootModesBends)
{
    auto& roll = **rig;
    EXPECT_EQ (roll.getProcessorPitchBendMode(), 0);
    processor.getSoundFontPlayer().setBendMode (2);
    EXPECT_EQ (roll.getProcessorPitchBendMode(), 0) << "only while the SoundFont player is the instrument";
    processor.setRequestedInstrumentKind (instrumentKindSoundFont);
    EXPECT_EQ (roll.getProcessorPitchBendMode(), 2);

    for (const int mode : { 0, 2 })
    {
        processor.getSoundFontPlayer().setBendMode (mode);
        const int root = rig->sequence.addNote (60, 0.0, 4.0);
        // The chord's copies of the root keep its curve (their micro-pitch is 0): a flat +0.25.
        PitchPoint first, last;
        first.value = last.value = 0.25;
        last.time = 1.0;
        rig->sequence.setPitchPoints (root, { first, last });
        roll.resyncFromSequence();
        roll.setTool (5);
        roll.getState().stampRootNote = root;
        roll.setExternalPlayheadActive (true);
        roll.setExternalPlayhead (1.0);
        roll.getState().chordAuditionRunning = true;
        roll.stepChordAudition();
        guardedBlock();
        std::vector<int> bends;
        for (const auto& m : interfaceMidi())
            if (m.isPitchWheel() && m.getChannel() <= 15)
                bends.push_back (m.getPitchWheelValue());
        ASSERT_FALSE (bends.empty()) << mode;
        for (const int b : bends)
            if (mode == 0)
                EXPECT_GT (b, 8192) << "the curve bends the tone";
            else
                EXPECT_EQ (b, 8192);
        roll.getState().chordAuditionRunning = false;
        roll.stopChordAudition();
        guardedBlock();
        rig->sequence.removeNote (root);
        roll.resyncFromSequence();
    }
}

// A left press with the Perform tool sounds the pitch on channel 16; while playing it also arms the
// capture that the next tick starts. A press with the Stamp tool on empty grid places the ghost and
// starts the chord audition.
TEST_F (RollStampPreview, PressesWithTheLiveToolsArmTheCaptureAndTheAudition)
{
    auto& roll = **rig;
    roll.setTool (6);
    for (const bool playing : { false, true })
    {
        roll.setExternalPlayheadActive (playing);
        roll.setExternalPlayhead (1.0);
        roll.getState().performArmed = false;
        rig->press (rig->at (1.0, 72.0));
        guardedBlock();
        int ons = 0;
        for (const auto& m : interfaceMidi())
            if (m.isNoteOn() && m.getChannel() == 16)
            {
                ++ons;
                EXPECT_EQ (m.getNoteNumber(), 72);
                EXPECT_EQ (m.getVelocity(), 100);
            }
        EXPECT_EQ (ons, 1) << playing;
        EXPECT_EQ (roll.getState().performArmed, playing);
        EXPECT_EQ (rig->sequence.getNoteCount(), 0) << "the Perform tool draws no note at the press";
        rig->tick();
        EXPECT_EQ (roll.getState().performCapturing, playing) << "the tick after the press starts the capture";
        rig->release (rig->at (1.0, 72.0));
        EXPECT_FALSE (roll.getState().performCapturing) << "the release ends it";
        guardedBlock();
        bool off = false;
        for (const auto& m : interfaceMidi())
            off = off || (m.isNoteOff() && m.getChannel() == 16 && m.getNoteNumber() == 72);
        EXPECT_TRUE (off) << "the release ends the sounded pitch";
    }
    roll.setTool (5);
    roll.setExternalPlayheadActive (false);
    rig->press (rig->at (2.0, 70.0));
    rig->release (rig->at (2.0, 70.0));
    EXPECT_TRUE (roll.getState().chordAuditionRunning);
    const auto& ghost = roll.getPlumbing().stampGhost;
    ASSERT_FALSE (ghost.notes.empty());
    EXPECT_EQ (ghost.row, 70);
    EXPECT_NEAR (ghost.notes.front().start, 2.0, 0.26);
    EXPECT_EQ (rig->sequence.getNoteCount(), 3) << "the click puts the chord down";
}

// A roll shown in a decorated window of its own keeps the followed preview past 600 ms without
// requests; in an undecorated one the flag drops and the preview expires.
TEST_F (RollStampPreview, AnOwnDecoratedWindowKeepsTheFollowedPreview)
{
    for (const bool decorated : { true, false })
    {
        auto& roll = **rig;
        roll.setTool (5);
        roll.getPlumbing().pointer = [this] { return rig->at (0.0, 72.0); };
        juce::DocumentWindow window ("Quillotone stamp preview window", juce::Colours::black,
                                     decorated ? juce::DocumentWindow::closeButton : 0, false);
        window.setUsingNativeTitleBar (decorated);
        window.setDropShadowEnabled (false);
        window.setResizable (false, false);
        window.setContentNonOwned (&roll, true);
        window.addToDesktop();
        ASSERT_NE (window.getPeer(), nullptr);

        ASSERT_TRUE (roll.playStampPreview (1));
        EXPECT_TRUE (roll.getPlumbing().stampPreview.desktopWindow);
        rig->clocks.advance (5000); // no request for five seconds
        roll.stepChordAudition();
        EXPECT_EQ (roll.getPlumbing().lastGateStep, decorated ? live::GateStep::passed : live::GateStep::previewExpired)
            << decorated;
        EXPECT_EQ (roll.getPlumbing().stampPreview.desktopWindow, decorated);
        roll.clearStampGhost();
        window.clearContentComponent();
        window.removeFromDesktop();
    }
}

// The gate reads the pointer only where it compares the row under it: with the audition key held
// on the Stamp tool. Any other tick leaves the pointer (a round trip to the display) alone.
TEST (RollStampPreviewPointer, OnlyTheHeldAuditionKeyReadsThePointer)
{
    rollrig::RollRig rig;
    auto& roll = *rig;
    int reads = 0;
    float pitch = 72.0f;
    roll.getPlumbing().pointer = [&] { ++reads; return rig.at (2.0, pitch); };
    bool keyDown = true;
    roll.getPlumbing().keyIsDown = [&] (int) { return keyDown; };

    struct Row
    {
        const char* what;
        int tool;
        bool hover, armed, down;
        bool reads;
        live::GateStep step;
    };
    for (const auto& r : {Row {"an idle Pencil", 0, false, false, false, false, live::GateStep::noPreviewMode},
                          Row {"hover preview, another tool", 0, true, false, false, false, live::GateStep::otherTool},
                          Row {"Stamp, key not armed", 5, true, false, false, false, live::GateStep::passed},
                          Row {"Stamp, armed key up", 5, true, true, false, false, live::GateStep::auditionKeyUp},
                          Row {"Stamp, armed key held", 5, true, true, true, true, live::GateStep::previewRefreshed}})
    {
        SCOPED_TRACE (r.what);
        roll.setTool (r.tool);
        roll.getState().stampHoverPreview = r.hover;
        roll.getState().auditionKeyArmed = r.armed;
        roll.getState().stampRootNote = -1;
        keyDown = r.down;
        roll.getPlumbing().stampPreview.stampPreviewKey = 0; // a key no row gives
        reads = 0;
        roll.runStampPreviewGate();
        EXPECT_EQ (roll.getPlumbing().lastGateStep, r.step);
        EXPECT_EQ (reads > 0, r.reads) << reads;
    }

    // Held over the same row the preview stays; over another row it is made again.
    keyDown = true;
    roll.getState().auditionKeyArmed = true;
    roll.runStampPreviewGate();
    EXPECT_EQ (roll.getPlumbing().lastGateStep, live::GateStep::passed);
    pitch = 65.0f;
    roll.runStampPreviewGate();
    EXPECT_EQ (roll.getPlumbing().lastGateStep, live::GateStep::previewRefreshed);
    roll.getState().auditionKeyArmed = false;
}

// A roll closed while its perform or preview note sounds ends it on channel 16 with a centred bend;
// a roll with nothing sounding sends nothing there.
TEST_F (RollStampPreview, ClosingTheRollEndsItsSoundingPreviewNote)
{
    for (const int sounding : {64, -1})
    {
        SCOPED_TRACE (sounding);
        if (rig == nullptr)
            rig = std::make_unique<rollrig::RollRig> (1000, 600, &processor);
        guardedBlock(); // whatever the roll's start sent
        (*rig)->getState().previewNote = sounding;
        rig.reset();
        guardedBlock();
        int offs = 0, bends = 0, others = 0;
        for (const auto& m : interfaceMidi())
        {
            if (m.getChannel() != 16)
                continue;
            if (m.isNoteOff() && m.getNoteNumber() == sounding)
                ++offs;
            else if (m.isPitchWheel() && m.getPitchWheelValue() == 8192)
                ++bends;
            else
                ++others;
        }
        EXPECT_EQ (offs, sounding >= 0 ? 1 : 0);
        EXPECT_EQ (bends, sounding >= 0 ? 1 : 0);
        EXPECT_EQ (others, 0);
    }
}

// The chord audition's note-offs wait in the roll's backlog while the interface ring is full, and
// the ticks that follow hand every one of them over in order.
TEST_F (RollStampPreview, FortyNoteOffsIntoAFullRingAllArrive)
{
    auto& roll = **rig;
    auto& chord = roll.getPlumbing().chord;
    for (int i = 0; i < 40; ++i)
    {
        chord.soundingNotes.push_back (40 + i);
        chord.soundingChannels.push_back (2 + i % 8);
    }
    int filled = 0;
    while (processor.pushUiMidi (juce::MidiMessage::controllerEvent (1, 1, 0)))
        ++filled;
    ASSERT_GT (filled, 0);
    roll.stopChordAudition();
    EXPECT_TRUE (chord.soundingNotes.empty());
    EXPECT_GE (roll.getKeys().midi.waiting(), 40) << "nothing was dropped at the full ring";

    std::vector<int> offs;
    for (int round = 0; round < 200 && (int) offs.size() < 40; ++round)
    {
        guardedBlock();
        for (const auto& m : interfaceMidi())
            if (m.isNoteOff() || (m.isNoteOn() && m.getVelocity() == 0))
                offs.push_back (m.getNoteNumber());
        rig->tick();
    }
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back (40 + i);
    EXPECT_EQ (offs, expected) << "every note-off, in order";
}

// Escape's panic ends the chord audition that follows playback along with every other voice.
TEST_F (RollStampPreview, EscapesPanicEndsTheFollowAudition)
{
    auto& roll = **rig;
    roll.setTool (5);
    rig->press (rig->at (2.0, 70.0));
    ASSERT_TRUE (roll.getState().chordAuditionRunning);
    auto& chord = roll.getPlumbing().chord;
    chord.soundingNotes = { 70, 74, 77 };
    chord.soundingChannels = { 15, 14, 13 };
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (roll.getState().chordAuditionRunning);
    EXPECT_TRUE (chord.soundingNotes.empty());
    EXPECT_TRUE (roll.getPlumbing().stampGhost.notes.empty());
    rig->release (rig->at (2.0, 70.0));
}
