// The Stamp tool's chord heard before it is placed: a click through the processor's preview or as
// direct voices with their delayed stop, hold to hear on a key, Space's tap and hold, and a chord
// on a root note heard again when it changes.

#include "pianoroll/RollRig.h"

#include "pianoroll/stamps/StampAudition.h"
#include "support/ProcessorRig.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quillotone;

namespace
{
    NoteData noteOf (int id, int number, double start, double length, double micro = 0.0)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        n.microPitch = micro;
        return n;
    }

    struct RollStampAudition : testenv::ProcessorBlockTest
    {
        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2);
            rig = std::make_unique<rollrig::RollRig> (2400, 600, &processor); // the palette keeps clear of the clicks
            auto& roll = **rig;
            roll.setTool (5);
            auto& sel = roll.getChords().selection;
            sel.family = 2; // Triads
            sel.index = 0;  // Major
            roll.getState().gridDivisionChoice = 3;
            rig->view().scrollY = 57.0f; // MIDI 70 on top, 60 well inside
            rig->paint();
            roll.getPlumbing().pointer = [this] { return rig->at (2.0, 60.0); };
            roll.getPlumbing().scheduleAfter = [this] (int ms, std::function<void()> call) { scheduled.push_back ({ ms, std::move (call) }); };
            roll.getPlumbing().keyIsDown = [this] (int code) { return held.count (code) > 0; };
        }
        void TearDown() override
        {
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        // Note-ons and note-offs (velocity-0 note-ons included) per channel, from one block.
        struct Heard
        {
            std::map<int, std::vector<int>> ons, offs;
            std::map<int, int> bends;
            std::map<int, int> allNotesOff; // CC 123 per channel
        };
        // What reaches the audio side over as many blocks as the roll's queue needs to empty (the
        // interface ring holds only a few messages a block).
        Heard block()
        {
            Heard h;
            for (int round = 0; round < 100; ++round)
            {
                guardedBlock();
                collect (h);
                if (rig->roll->getKeys().midi.isEmpty())
                    break;
                rig->roll->getKeys().midi.flush (&processor);
            }
            return h;
        }
        void collect (Heard& h)
        {
            for (const auto meta : processor.getBlockInterfaceMidi())
            {
                const auto m = meta.getMessage();
                if (m.isNoteOn())
                    h.ons[m.getChannel()].push_back (m.getNoteNumber());
                else if (m.isNoteOff())
                    h.offs[m.getChannel()].push_back (m.getNoteNumber());
                else if (m.isPitchWheel())
                    h.bends[m.getChannel()] = m.getPitchWheelValue();
                else if (m.isController() && m.getControllerNumber() == 123)
                    ++h.allNotesOff[m.getChannel()];
            }
        }
        void runScheduled()
        {
            auto calls = std::move (scheduled);
            scheduled.clear();
            for (auto& c : calls)
                c.second();
        }
        std::unique_ptr<rollrig::RollRig> rig;
        std::vector<std::pair<int, std::function<void()>>> scheduled;
        std::set<int> held;
    };
} // namespace

TEST (StampAuditionMath, BendsVoicesAndTheRootChordsHash)
{
    struct Bend
    {
        double offset;
        int range, outputMode, expected;
    };
    // 8192 / range units per semitone around the centre, worked by hand.
    for (const auto& b : { Bend { 0.25, 48, 0, 8235 }, Bend { 1.0, 2, 0, 12288 }, Bend { -2.0, 2, 0, 0 }, Bend { 50.0, 48, 0, 16383 },
                           Bend { 1.0, 0, 0, 16383 }, Bend { -0.5, 96, 0, 8149 }, Bend { 0.5, 48, 1, 8192 }, Bend { 12.0, 48, 2, 8192 } })
        EXPECT_EQ (stampaudition::bendValue (b.offset, b.range, b.outputMode), b.expected) << b.offset << " / " << b.range;

    NoteSequence::NoteList ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back (noteOf (k + 1, 50 + k, 0.0, 1.0));
    EXPECT_EQ (stampaudition::directVoicePitches (ten), (std::vector<int> { 50, 51, 52, 53, 54, 55, 56, 57 })) << "eight voices, the first eight";
    const NoteSequence::NoteList octave { noteOf (1, 60, 0.0, 1.0), noteOf (2, 60, 0.0, 1.0) };
    EXPECT_EQ (stampaudition::directVoicePitches (octave), (std::vector<int> { 60 })) << "an inverted octave is one pitch";

    const auto root = noteOf (9, 60, 4.0, 2.0);
    const std::vector<NoteData> triad { noteOf (1, 64, 4.0, 2.0), noteOf (2, 67, 4.0, 2.0) };
    const auto h = stampaudition::rootChordHash (triad, root, false);
    EXPECT_EQ (h, stampaudition::rootChordHash (triad, root, false));
    auto inverted = triad;
    inverted[0].noteNumber = 76;
    auto longer = root;
    longer.lengthBeats = 3.0;
    auto moved = triad;
    moved[1].startBeat = 4.5;
    for (const auto other : { stampaudition::rootChordHash (inverted, root, false), stampaudition::rootChordHash (triad, longer, false),
                              stampaudition::rootChordHash (moved, root, false), stampaudition::rootChordHash (triad, root, true) })
        EXPECT_NE (other, h);
}

// A click at a stopped transport plays the chord through the processor's preview, looping while the
// button is down; 600 ms after the release it ends. With the switch off a click is silent.
TEST_F (RollStampAudition, AClickIsHeardThroughThePreviewUntil600MsAfterTheButton)
{
    auto& roll = **rig;
    auto& audition = processor.getNoteAudition();
    rig->press (rig->at (2.0, 60.0));
    ASSERT_TRUE (audition.isActive()) << "the click started the processor's preview";
    EXPECT_EQ (audition.getSource(), (int) NoteAudition::chordStampAudition);
    EXPECT_TRUE (processor.isPlayingStampPreview());
    const auto& heard = roll.getPlumbing().stampAudition;
    EXPECT_TRUE (heard.byMouse);
    EXPECT_EQ (heard.notes.size(), 3u) << "the triad a click places";

    rig->advance (2000);
    roll.tickChordAudition();
    EXPECT_TRUE (audition.isActive()) << "held: the preview goes on";
    rig->release (rig->at (2.0, 60.0));
    roll.tickChordAudition(); // the button is up: the 600 ms count from the start now holds
    EXPECT_FALSE (audition.isActive()) << "2 s after the start and the button up";

    // A fresh click and release: still heard at 599 ms, gone at 600.
    rig->press (rig->at (10.0, 60.0));
    rig->release (rig->at (10.0, 60.0));
    ASSERT_TRUE (audition.isActive());
    rig->advance (599);
    roll.tickChordAudition();
    EXPECT_TRUE (audition.isActive());
    rig->advance (1);
    roll.tickChordAudition();
    EXPECT_FALSE (audition.isActive());
    EXPECT_FALSE (roll.getPlumbing().stampAudition.previewOn);

    roll.getChords().selection.chordPreviewOn = false;
    rig->press (rig->at (18.0, 60.0));
    rig->release (rig->at (18.0, 60.0));
    EXPECT_FALSE (audition.isActive()) << "the preview switch off keeps a click silent";
    EXPECT_TRUE (block().ons.empty());
}

// When the processor refuses the preview (playlist mode), a click sounds direct voices on channels
// 2.. with their bends, stopped 450 ms later, or 100 ms steps later while the button is down; an
// older delayed stop does not end a newer audition.
TEST_F (RollStampAudition, ARefusedPreviewSoundsDirectVoicesThatStopThemselves)
{
    processor.getPlaylistFlags().playlistMode.store (true);
    rig->press (rig->at (2.0, 60.0));
    ASSERT_FALSE (processor.getNoteAudition().isActive());
    auto h = block();
    EXPECT_EQ (h.ons[2], (std::vector<int> { 60 }));
    EXPECT_EQ (h.ons[3], (std::vector<int> { 64 }));
    EXPECT_EQ (h.ons[4], (std::vector<int> { 67 }));
    for (int c : { 2, 3, 4 })
        EXPECT_EQ (h.bends[c], 8192) << "on their rows: centred";
    ASSERT_EQ (scheduled.size(), 1u);
    EXPECT_EQ (scheduled[0].first, stampaudition::directStopMs);

    runScheduled(); // the button is still down: try again in 100 ms
    ASSERT_EQ (scheduled.size(), 1u);
    EXPECT_EQ (scheduled[0].first, stampaudition::stillHeldRetryMs);
    EXPECT_TRUE (block().offs.empty());
    rig->release (rig->at (2.0, 60.0));
    const auto stale = std::move (scheduled);
    scheduled.clear();

    // A second click: its own voices; the first click's stop, run now, does nothing to them.
    rig->press (rig->at (10.0, 62.0));
    rig->release (rig->at (10.0, 62.0));
    const auto second = block();
    ASSERT_EQ (second.ons.count (2), 1u) << "the second click's voices";
    ASSERT_EQ (scheduled.size(), 1u);
    for (const auto& c : stale)
        c.second();
    EXPECT_TRUE (block().offs.empty()) << "an older stop leaves the newer voices";
    runScheduled();
    h = block();
    EXPECT_EQ (h.offs[2], (std::vector<int> { 62 }));
    EXPECT_EQ (h.offs[3], (std::vector<int> { 66 }));
    EXPECT_EQ (h.bends[2], 8192) << "each voice ends with a centred bend";
}

// Direct voices: the k-th distinct pitch on channel k + 2, at most eight, bent by its micro-pitch
// with the processor's bend range.
TEST_F (RollStampAudition, TenDistinctNotesUseChannelsTwoToNine)
{
    auto& roll = **rig;
    NoteSequence::NoteList ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back (noteOf (k + 1, 50 + k, 0.0, 1.0, k == 1 ? 0.25 : 0.0));
    roll.startDirectChordAudition (ten);
    const auto h = block();
    ASSERT_EQ (h.ons.size(), 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (h.ons.at (k + 2), (std::vector<int> { 50 + k })) << k;
    EXPECT_EQ (h.ons.count (10), 0u) << "the ninth and tenth pitch are dropped";
    EXPECT_EQ (h.bends.at (3), stampaudition::bendValue (0.25, processor.getEffectivePitchBendRange(), 0));
    EXPECT_NE (h.bends.at (3), 8192);
    roll.stopStampDirectVoices();
    EXPECT_EQ (block().offs.size(), 8u);
}

// Space with the Stamp tool: a tap arms the follow audition, a second tap ends it with all notes off
// and centred bends on 2..15; held past 300 ms it becomes hold to hear (forced), 250 ms is a tap.
TEST_F (RollStampAudition, SpaceTapsArmAndEndTheFollowAndAHoldPast300MsIsHeard)
{
    auto& roll = **rig;
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    auto& s = roll.getState();
    auto& heard = roll.getPlumbing().stampAudition;

    // Tap, tap (each let go at once, 250 ms apart).
    held = { 32 };
    EXPECT_TRUE (rig->key (space));
    held.clear();
    roll.tickStampSpaceHold();
    EXPECT_TRUE (s.chordAuditionRunning) << "the tap arms the follow audition";
    EXPECT_FALSE (heard.spaceHoldPending);
    if (processor.isInternalTransportPlaying())
        processor.stopInternalTransport(); // the tap's play: stopped, so the second tap's reset is sent
    block();
    rig->advance (250);
    held = { 32 };
    EXPECT_TRUE (rig->key (space));
    held.clear();
    EXPECT_FALSE (s.chordAuditionRunning) << "the second tap ends it";
    auto h = block();
    for (int c = 2; c <= 15; ++c)
    {
        EXPECT_EQ (h.allNotesOff[c], 1) << c;
        EXPECT_EQ (h.bends[c], 8192) << c;
    }
    EXPECT_EQ (h.allNotesOff.count (1) + h.allNotesOff.count (16), 0u);

    // A press 100 ms later is a repeat and does nothing.
    rig->advance (100);
    EXPECT_TRUE (rig->key (space));
    EXPECT_FALSE (s.chordAuditionRunning);

    struct Hold
    {
        int ms;
        bool heardAfter;
    };
    for (const auto& c : { Hold { 250, false }, Hold { 301, true } })
    {
        SCOPED_TRACE (c.ms);
        if (processor.isInternalTransportPlaying())
            processor.stopInternalTransport();
        roll.endStampAudition();
        s.chordAuditionRunning = false;
        roll.stopChordAudition();
        rig->advance (1000);
        held = { 32 };
        EXPECT_TRUE (rig->key (space));
        EXPECT_TRUE (heard.spaceHoldPending);
        rig->advance (c.ms);
        roll.tickStampSpaceHold();
        EXPECT_EQ (heard.holdOn, c.heardAfter);
        EXPECT_EQ (heard.spaceHoldPending, !c.heardAfter);
        EXPECT_EQ (processor.getNoteAudition().isActive(), c.heardAfter);
        if (c.heardAfter)
        {
            EXPECT_FALSE (s.chordAuditionRunning) << "the hold replaces the follow audition";
            roll.tickChordAudition();
            EXPECT_TRUE (processor.getNoteAudition().isActive()) << "looping while Space is down";
            held.clear();
            roll.tickChordAudition();
            EXPECT_FALSE (processor.getNoteAudition().isActive()) << "Space let go";
        }
        held.clear();
        roll.tickStampSpaceHold();
    }
}

// The audition key sounds the chord at once and until it is let go; a repeat while it sounds only
// keeps it.
TEST_F (RollStampAudition, TheAuditionKeyHoldsTheChordUntilItsRelease)
{
    auto& roll = **rig;
    auto& heard = roll.getPlumbing().stampAudition;
    heard.holdKeyCode = -1;
    roll.getChords().selection.chordPreviewOn = false; // silences clicks, not the key
    held = { 32 };
    roll.getKeys().commands["Stamp Audition Key"]();
    ASSERT_TRUE (heard.holdOn);
    EXPECT_EQ (heard.holdKeyCode, 32);
    EXPECT_TRUE (processor.getNoteAudition().isActive());
    const auto started = heard.startMs;
    rig->advance (50);
    roll.getKeys().commands["Stamp Audition Key"]();
    EXPECT_EQ (heard.startMs, started) << "a repeat keeps the first press";
    rig->advance (5000);
    roll.tickChordAudition();
    EXPECT_TRUE (processor.getNoteAudition().isActive()) << "no 600 ms end while held";
    held.clear();
    roll.tickChordAudition();
    EXPECT_FALSE (heard.holdOn);
    EXPECT_FALSE (processor.getNoteAudition().isActive());
}

// The chord on a root note: the first check only records it; a change of the inversion is heard
// again; a tick without a change (a mouse move) is not.
TEST_F (RollStampAudition, ARootsChordIsHeardAgainWhenTheInversionChanges)
{
    auto& roll = **rig;
    const int root = rig->addNote (60, 4.0, 2.0);
    roll.resyncFromSequence();
    roll.getState().selection.clear();
    roll.getState().selection.primaryNoteId = root;
    auto& audition = processor.getNoteAudition();
    rig->tick(); // the root is tracked, then its chord checked
    ASSERT_EQ (roll.getState().stampRootNote, root);
    EXPECT_FALSE (audition.isActive()) << "the first check records the chord";
    EXPECT_NE (roll.getPlumbing().stampAudition.ghostHash, 0u);
    roll.getPlumbing().pointer = [this] { return rig->at (9.0, 40.0); };
    rig->tick();
    EXPECT_FALSE (audition.isActive()) << "a mouse move changes nothing heard";

    roll.getChords().selection.inversion = 1;
    rig->tick();
    EXPECT_TRUE (audition.isActive()) << "the new inversion is heard";
    const auto& notes = roll.getPlumbing().stampAudition.notes;
    ASSERT_FALSE (notes.empty());
    EXPECT_NEAR (notes.front().startBeat, 4.0, 1e-9) << "on the root's start";

    roll.getState().selection.clear();
    roll.getState().selection.primaryNoteId = -1;
    rig->tick();
    EXPECT_LT (roll.getState().stampRootNote, 0);
    EXPECT_EQ (roll.getPlumbing().stampAudition.ghostHash, 0u);
}

// A click's direct voices are ended by a roll that closes before their delayed stop runs.
TEST_F (RollStampAudition, ClosingTheRollEndsAClicksDirectVoices)
{
    processor.getPlaylistFlags().playlistMode.store (true);
    rig->press (rig->at (2.0, 60.0));
    rig->release (rig->at (2.0, 60.0));
    ASSERT_EQ (block().ons.size(), 3u);
    ASSERT_EQ (scheduled.size(), 1u);
    rig.reset();
    Heard h;
    for (int round = 0; round < 20; ++round)
    {
        guardedBlock();
        collect (h);
    }
    for (int c : { 2, 3, 4 })
        EXPECT_EQ (h.offs[c].size(), 1u) << c;
    runScheduled(); // the stop of a roll that is gone does nothing
}

// Without a hook a click's stop waits among the roll's own calls, and still ends the voices.
TEST_F (RollStampAudition, WithoutAHookTheDirectVoicesStopIsTheRollsOwnCall)
{
    auto& roll = **rig;
    roll.getPlumbing().scheduleAfter = nullptr;
    processor.getPlaylistFlags().playlistMode.store (true);
    rig->press (rig->at (2.0, 60.0));
    rig->release (rig->at (2.0, 60.0));
    ASSERT_EQ (block().ons.size(), 3u);
    EXPECT_EQ (roll.getPlumbing().ownCalls.waiting(), 1u);
    EXPECT_TRUE (scheduled.empty());
    Heard h;
    ASSERT_TRUE (testenv::waitFor ([&]
    {
        guardedBlock();
        collect (h);
        return h.offs.size() == 3u;
    }));
    for (int c : { 2, 3, 4 })
        EXPECT_EQ (h.bends[c], 8192) << c;
    EXPECT_EQ (roll.getPlumbing().ownCalls.waiting(), 0u);
}

// The follow audition's voices end when the playing transport stops; the audition stays armed.
TEST_F (RollStampAudition, TheFollowVoicesEndWhenTheTransportStops)
{
    auto& roll = **rig;
    roll.setExternalPlayheadActive (true);
    roll.setExternalPlayhead (2.5);
    roll.getState().chordAuditionRunning = true;
    roll.getPlumbing().pointer = [this] { return rig->at (2.0, 60.0); };
    roll.stepChordAudition();
    ASSERT_FALSE (roll.getPlumbing().chord.soundingNotes.empty()) << "the chord under the playhead sounds";
    block();
    roll.setExternalPlayheadActive (false);
    roll.stepChordAudition();
    EXPECT_TRUE (roll.getPlumbing().chord.soundingNotes.empty());
    EXPECT_TRUE (roll.getState().chordAuditionRunning);
    const auto h = block();
    EXPECT_FALSE (h.offs.empty()) << "each follow voice was let go";
}
