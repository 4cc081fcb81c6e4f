// The Stamp tool's live chord audition and the Perform capture: the engine on a recording sink, and
// the roll's loop steps through a prepared processor, read back as the block's interface MIDI.

#include "pianoroll/RollRig.h"
#include "pianoroll/RecordSettingsGuard.h"

#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/core/LiveAudition.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The checks for the chord audition and the pitch capture work at two levels. Engine tests
    // hand the step functions a ready-made frame or sample list and record what reaches the send
    // callback, while the fixture tests run a real roll on a processor, where a step's MIDI is
    // read back after the audio block that follows it. The state object passed to each step
    // remembers which notes sound, so a test must keep one state through its steps. The recording
    // sink's callback points back at the sink, which therefore has to stay alive and in place
    // while the callback is in use.
    struct Sent
    {
        std::vector<juce::MidiMessage> messages;
        // Each call makes a fresh io, but they all append to the same list, so the counts run on
        // over several steps. Returning true reports the message as taken.
        live::AuditionIo io()
        {
            live::AuditionIo io;
            io.send = [this] (const juce::MidiMessage& m)
            {
                messages.push_back (m);
                return true;
            };
            return io;
        }
        // The order of sending is kept, because the tests check which tone gets which channel and
        // not just the set of channels used.
        std::vector<int> noteOnChannels() const
        {
            std::vector<int> out;
            for (const auto& m : messages)
                if (m.isNoteOn())
                    out.push_back (m.getChannel());
            return out;
        }
        // This is a running total that nothing resets: after a three-note stamp is restarted it
        // reads 6, not 3.
        int ons() const
        {
            return (int) std::count_if (messages.begin(), messages.end(), [] (const juce::MidiMessage& m) { return m.isNoteOn(); });
        }
        // JUCE's defaults count a note-on with velocity 0 as a note-off and not as a note-on, so
        // no message is counted by both this and ons().
        int offs() const
        {
            return (int) std::count_if (messages.begin(), messages.end(), [] (const juce::MidiMessage& m) { return m.isNoteOff(); });
        }
    };

    // Walking a MidiBuffer gives views into its bytes; getMessage makes a message of its own from
    // each, so the list can be kept after the buffer changes.
    std::vector<juce::MidiMessage> interfaceMidi (const QuillotoneAudioProcessor& p)
    {
        std::vector<juce::MidiMessage> out;
        for (const auto meta : p.getBlockInterfaceMidi())
            out.push_back (meta.getMessage());
        return out;
    }

    // The chord at note 60 over beats 0..4 as the chord builder makes it, from a custom chord.
    live::ChordFrame blockFrame (std::vector<int> intervals, double beat = 1.0, bool bassOn = false)
    {
        // Family 6 takes its intervals from the custom list. The index is left at its default,
        // which has to pick the one entry put there.
        ChordSelection sel;
        sel.family = 6;
        sel.custom = { { "test", std::move (intervals) } };
        sel.bassOn = bassOn;
        sel.bassBelow = true;
        ChordBuildContext ctx;
        // The context holds a pointer to the local selection, so the selection must be complete
        // and alive for both builder calls below.
        ctx.selection = &sel;
        live::ChordFrame f;
        f.beat = beat;
        f.windowStart = 0.0;
        f.windowLength = 4.0;
        // The flag comes from the voicing and not from bassOn: a one-tone chord gets a negative
        // bass even with the option on, and the frame must then not claim to hold one.
        f.heldBass = chordVoicing (ctx, 60).bass >= 0;
        f.chordNotes = live::stampTonesOf (buildChordStampNotes (ctx, 60, f.windowStart, f.windowLength));
        return f;
    }

    // The tones are neighbouring semitones from 48 up, so fifteen of them cover 48 to 62. They
    // start together, last 4 beats and have no pitch offset, which leaves the number of channels
    // as the one thing that can hold a tone back.
    std::vector<live::StampTone> tones (int count, double start = 0.0)
    {
        std::vector<live::StampTone> out;
        for (int i = 0; i < count; ++i)
            out.push_back ({ 48 + i, start, 4.0, 0.0, 90, {} });
        return out;
    }
} // namespace

TEST (LiveChordAudition, BlockChordsCountDownFromChannelFifteenWithTheBassBelow)
{
    struct Case
    {
        int intervals;
        bool bass;
        std::vector<int> channels;
    };
    // Channels run from 15 down to 2, which is fourteen of them. With sixteen tones the fourteenth
    // lands on channel 2 and the last two join it there instead of being dropped. Channel 16 is
    // left free for the live pitch of the Perform tool, and the bass of the five-tone chord skips
    // 10 and takes 9.
    const Case cases[] = {
        { 5, true, { 15, 14, 13, 12, 11, 9 } },
        { 3, false, { 15, 14, 13 } },
        { 1, true, { 15 } }, // one tone has no bass
        { 16, false, { 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 2 } },
    };
    for (const auto& c : cases)
    {
        Sent sent;
        live::ChordAuditionState s;
        std::vector<int> intervals;
        // Steps of two semitones keep the pitches distinct: five intervals give 0, 2, 4, 6, 8, so
        // notes 60 to 68.
        for (int i = 0; i < c.intervals; ++i)
            intervals.push_back (i * 2);
        EXPECT_TRUE (live::stepChordAudition (s, false, blockFrame (intervals, 1.0, c.bass), sent.io()));
        EXPECT_EQ (sent.noteOnChannels(), c.channels) << c.intervals;
        // Already sounding: the next tick in the window sends nothing more.
        const auto before = sent.messages.size();
        // The frame is built anew for beat 2.0, so the unchanged message count also shows that
        // equal tones in a new frame do not restart the chord.
        live::stepChordAudition (s, true, blockFrame (intervals, 2.0, c.bass), sent.io());
        EXPECT_EQ (sent.messages.size(), before);
        // Out of the window every note ends with a centred bend on its channel.
        EXPECT_FALSE (live::stepChordAudition (s, true, blockFrame (intervals, 4.0, c.bass), sent.io()));
        // Beat 4.0 is already outside, as the window runs from 0 up to but not including 4. Tones
        // that share channel 2 still get a note-off each, so the count matches the tones and not
        // the channels.
        EXPECT_EQ (sent.offs(), (int) c.channels.size());
        EXPECT_TRUE (s.soundingNotes.empty());
        EXPECT_EQ (sent.messages.back().getPitchWheelValue(), 8192);
    }
}

TEST (LiveChordAudition, RootAndBassFollowTheBassOptions)
{
    // Taking one semitone off makes the snap visible in the result: a value one lower than plain
    // octave arithmetic has passed through it.
    const auto snapDown = [] (int n) { return n - 1; };
    struct Case
    {
        bool on, below;
        int count;
        std::pair<int, int> expected;
    };
    // With the bass below, the root stays at 60 and the bass is 60 - 12 = 48, snapped to 47. With
    // the bass on the root's place, the chord moves up to 72 and the bass is 60 snapped to 59. The
    // root itself is not snapped in either case. A bass of -1 means none, which a single tone gets
    // even with the option on.
    const Case cases[] = {
        { false, false, 3, { 60, -1 } }, { true, false, 1, { 60, -1 } },
        { true, true, 3, { 60, 47 } },   { true, false, 3, { 72, 59 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (live::chordRootAndBass (60, c.count, c.on, c.below, snapDown), c.expected) << c.on << c.below;
    // Without a snap function the bass would be 5 - 12 = -7, which is no MIDI note, so it stops at
    // 0.
    EXPECT_EQ (live::chordRootAndBass (5, 3, true, true, nullptr), (std::pair<int, int> { 5, 0 })) << "clamped at 0";
}

TEST (LiveChordAudition, SelectedRootModeRunsOutOfChannelsAtTheFifteenthNote)
{
    Sent sent;
    live::ChordAuditionState s;
    // The frame stores just the address of this list, so the list has to outlive every step that
    // uses the frame.
    const auto fifteen = tones (15);
    // The empty interval list leaves the chord to the stamp tones set on the next line; what the
    // frame still supplies is beat 1.0 and the window 0 to 4.
    auto f = blockFrame ({});
    f.stampTones = &fifteen;
    EXPECT_TRUE (live::stepChordAudition (s, false, f, sent.io()));
    EXPECT_EQ (sent.ons(), 14);
    // A set drops duplicates, so fourteen entries prove that no two tones share a channel. A block
    // chord puts its surplus tones on channel 2; here each tone needs a channel to itself.
    std::set<int> channels (s.soundingChannels.begin(), s.soundingChannels.end());
    EXPECT_EQ (channels.size(), 14u);
    EXPECT_EQ (*channels.begin(), 2);
    EXPECT_EQ (*channels.rbegin(), 15);
    EXPECT_EQ (std::count (s.stampPlayIndices.begin(), s.stampPlayIndices.end(), 14), 0) << "the fifteenth waits";
}

TEST (LiveChordAudition, AStampEditOfOneStepRestartsItAndLessDoesNot)
{
    Sent sent;
    live::ChordAuditionState s;
    // The list is edited in place while the frame keeps pointing at it. The engine can notice an
    // edit only by comparing with what it noted when the stamp started, not by a changed address.
    auto three = tones (3);
    auto f = blockFrame ({});
    f.stampTones = &three;
    live::stepChordAudition (s, false, f, sent.io());
    ASSERT_EQ (sent.ons(), 3);

    three[1].start += 0.4 / 4096.0; // rounds to the same step: nothing changes
    live::stepChordAudition (s, true, f, sent.io());
    EXPECT_EQ (sent.offs(), 0);

    // The two edits add up to 1.4 steps of 1/4096 beat, which rounds to 1 where the stamp began at
    // 0. One moved tone is enough to restart all three.
    three[1].start += 1.0 / 4096.0;
    live::stepChordAudition (s, true, f, sent.io());
    EXPECT_EQ (sent.offs(), 3) << "the old stamp stops";
    EXPECT_EQ (sent.ons(), 6) << "and the edited one sounds on the same tick";
}

TEST (LiveChordAudition, TonesBendWithTheirCurvesOnlyInPitchBendModeZero)
{
    live::StampTone t { 60, 0.0, 2.0, 0.5, 100, {} };
    // With 48 semitones to the half range, one semitone is 8192 / 48 = 170.67 units, so an offset
    // of 0.5 gives 85 and a bend of 8277. The tone's curve is empty, so the offset alone makes the
    // bend.
    EXPECT_EQ (live::stampToneBend (t, 1.0, 0, 8192.0 / 48.0), 8192 + (int) std::lround (8192.0 / 48.0 * 0.5));
    EXPECT_EQ (live::stampToneBend (t, 1.0, 1, 8192.0 / 48.0), 8192);
    // 200 semitones would ask for a bend of about 42325, far over the 14-bit top of 16383.
    t.microPitch = 200.0;
    EXPECT_EQ (live::stampToneBend (t, 1.0, 0, 8192.0 / 48.0), 16383) << "clamped";
}

//==================================================================================================
TEST (PerformCapture, ShortPassesAndSingleSamplesMakeNoNote)
{
    struct Case
    {
        std::vector<live::PerformSample> samples;
        bool note;
    };
    // A sample is beat, pitch and expression. A pass has to last longer than 0.05 beat. The limit
    // case starts at beat 0.0 because 0.05 - 0.0 is exact, while 1.05 - 1.0 comes out slightly
    // above 0.05 in doubles and would count as long enough.
    const Case cases[] = {
        { {}, false },
        { { { 1.0, 60.0, 0.0 } }, false },
        { { { 1.0, 60.0, 0.0 }, { 1.04, 61.0, 0.0 } }, false },
        { { { 0.0, 60.0, 0.0 }, { 0.05, 61.0, 0.0 } }, false }, // exactly 0.05 is not over it
        { { { 1.0, 60.0, 0.0 }, { 1.2, 61.0, 0.0 } }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (live::noteFromPass (c.samples).has_value(), c.note) << c.samples.size();
}

TEST (PerformCapture, APassBecomesANoteAroundItsMeanPitch)
{
    live::PerformState p;
    // The second sample comes 0.005 beat after the first and is dropped. Had its 70.0 been kept,
    // the mean would be 63.55 and the note number would change.
    for (const auto& s : std::vector<live::PerformSample> { { 1.0, 60.2, 0 }, { 1.005, 70.0, 0 }, { 1.5, 62.4, 0 }, { 2.0, 61.6, 0 } })
        live::addPerformSample (p, s);
    ASSERT_EQ (p.samples.size(), 3u) << "a sample 0.01 beat or closer to the last is not recorded";
    const auto note = live::noteFromPass (p.samples);
    ASSERT_TRUE (note.has_value());
    // (60.2 + 62.4 + 61.6) / 3 = 61.4, and every curve value is then an offset in semitones from
    // the rounded 61.
    EXPECT_EQ (note->noteNumber, 61); // mean 61.4
    EXPECT_DOUBLE_EQ (note->startBeat, 1.0);
    EXPECT_DOUBLE_EQ (note->lengthBeats, 1.0);
    // Three samples and a closing point make four. Times are fractions of the note's length, so
    // the sample at beat 1.5 sits at 0.5, and the closing point at 1 repeats the last offset, 61.6
    // - 61 = 0.6.
    ASSERT_EQ (note->pitchPoints.size(), 4u);
    EXPECT_NEAR (note->pitchPoints[0].value, -0.8, 1e-9);
    EXPECT_NEAR (note->pitchPoints[1].time, 0.5, 1e-9);
    EXPECT_NEAR (note->pitchPoints[1].value, 1.4, 1e-9);
    EXPECT_DOUBLE_EQ (note->pitchPoints[3].time, 1.0);
    EXPECT_NEAR (note->pitchPoints[3].value, 0.6, 1e-9);
}

TEST (PerformCapture, TheLivePitchGoesOutOnChannelSixteen)
{
    struct Case
    {
        int mode;
        int expressionKind; // 0 none, 1 pressure, 74 or 10 a controller
    };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 74 }, Case { 3, 10 } })
    {
        live::PerformState p;
        p.expression = 0.5;
        p.expressionMode = c.mode;
        std::vector<juce::MidiMessage> out;
        // The arguments put the pitch one semitone above the held note 60 at 4096 bend units a
        // semitone, so the wheel reads 8192 + 4096 = 12288.
        live::sendPerformOutput (p, 61.0, 60, 8192.0 / 2.0, [&out] (const juce::MidiMessage& m)
                                 {
                                     out.push_back (m);
                                     return true;
                                 });
        ASSERT_FALSE (out.empty());
        EXPECT_TRUE (out[0].isPitchWheel());
        EXPECT_EQ (out[0].getChannel(), 16);
        EXPECT_EQ (out[0].getPitchWheelValue(), 12288);
        // This must stop the test on a wrong count, since the checks below index the second
        // message. Mode 0 sends the bend alone.
        ASSERT_EQ (out.size(), c.expressionKind == 0 ? 1u : 2u) << c.mode;
        // An expression of 0.5 on the 0 to 127 scale is 63.5, and the expected 63 shows that the
        // fraction is cut off and not rounded up.
        if (c.expressionKind == 1)
            EXPECT_EQ (out[1].getChannelPressureValue(), 63);
        else if (c.expressionKind != 0)
        {
            EXPECT_EQ (out[1].getControllerNumber(), c.expressionKind);
            EXPECT_EQ (out[1].getControllerValue(), 63);
            EXPECT_EQ (out[1].getChannel(), 16);
        }
    }
}

//==================================================================================================
namespace
{
    // The fixture joins a prepared processor and a roll that takes its playhead from the test.
    // Beat 1.0 is the starting position, inside a stamp window that begins at 0.
    struct RollAudition : testenv::ProcessorBlockTest
    {
        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2); // kept in the interface: the block shows it
            // The rig is made here and not as a plain member because the processor has to be set
            // up by the base class first.
            rig = std::make_unique<rollrig::RollRig> (1000, 600, &processor);
            (*rig)->setExternalPlayheadActive (true);
            (*rig)->setExternalPlayhead (1.0);
        }
        void TearDown() override
        {
            // The roll works on the processor, so it goes before the base class takes the
            // processor down.
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        // Two steps lead to the roll: *rig is the RollRig and its own operators give the roll,
        // hence **rig and (*rig)-> in the tests.
        std::unique_ptr<rollrig::RollRig> rig;
    };
} // namespace

TEST_F (RollAudition, FiveIntervalsSoundOnFifteenDownToElevenWithTheBassOnNine)
{
    auto& roll = **rig;
    auto& chords = roll.getChords().selection;
    chords.custom = { { "five", { 0, 4, 7, 11, 14 } } };
    chords.family = 6;
    chords.index = 0;
    roll.setTool (5);
    chords.bassOn = true;
    chords.bassBelow = true;
    // The pointer is replaced by a fixed place at beat 0 and pitch 72, which makes 72 the chord's
    // root without any mouse event.
    roll.getPlumbing().pointer = [this] { return rig->at (0.0, 72.0); };
    roll.getState().chordAuditionRunning = true;
    // The step hands its messages to the processor, and the block that follows puts them into the
    // interface MIDI. Read before the block, they would not be there yet.
    roll.stepChordAudition();
    guardedBlock();

    std::vector<int> channels, notes;
    for (const auto& m : interfaceMidi (processor))
        if (m.isNoteOn())
        {
            channels.push_back (m.getChannel());
            notes.push_back (m.getNoteNumber());
        }
    EXPECT_EQ (channels, (std::vector<int> { 15, 14, 13, 12, 11, 9 }));
    // The size check guards the fixed indexes below: the chord tones come first from the root up,
    // and the bass is the sixth and last.
    ASSERT_EQ (notes.size(), 6u);
    EXPECT_EQ (notes[0], roll.snapNoteToScale (72));
    EXPECT_EQ (notes[5], roll.snapNoteToScale (72) - 12);

    // Another tool ends it: every note off.
    roll.setTool (0);
    // Changing the tool does not end the audition in this test by itself; the step after it sends
    // the five chord tones' note-offs and the bass's, and clears the running flag.
    roll.stepChordAudition();
    guardedBlock();
    int offs = 0;
    for (const auto& m : interfaceMidi (processor))
        offs += m.isNoteOff() ? 1 : 0;
    EXPECT_EQ (offs, 6);
    EXPECT_FALSE (roll.getState().chordAuditionRunning);
}

TEST_F (RollAudition, TheAuditionKeyHeldPastThreeHundredMillisecondsStopsIt)
{
    struct Case
    {
        int heldMs;
        bool downAtCheck;
        bool running;
    };
    // Held for 301 ms, the key counts as a hold and the audition stops. Released after 100 ms, it
    // was a tap: the audition runs on and the key is no longer armed. Still down at 250 ms,
    // nothing is decided yet, so it runs and stays armed.
    const Case cases[] = { { 301, true, false }, { 100, false, true }, { 250, true, true } };
    for (const auto& c : cases)
    {
        auto& roll = **rig;
        roll.setTool (5);
        bool down = true;
        // The key state is captured by reference, so changing the variable further down acts as
        // the release.
        roll.getPlumbing().keyIsDown = [&down] (int code) { return code == 32 && down; };
        roll.armChordAuditionKey();
        // Time passes while the key is still down; the release comes after it and before the step
        // that judges the hold.
        rig->advance (c.heldMs);
        down = c.downAtCheck;
        roll.stepChordAudition();
        EXPECT_EQ (roll.getState().chordAuditionRunning, c.running) << c.heldMs;
        EXPECT_EQ (roll.getState().auditionKeyArmed, c.downAtCheck && c.running) << c.heldMs;
        EXPECT_EQ (roll.getPlumbing().stampGhost.notes.empty(), c.running) << "a stop past 300 ms refreshes the ghost";
        // The cases share one roll, so ghost, flags and sounding notes are put back by hand before
        // the next one arms the key.
        roll.clearStampGhost();
        roll.getState().chordAuditionRunning = roll.getState().auditionKeyArmed = false;
        roll.stopChordAudition();
    }
}

TEST_F (RollAudition, APerformPassCommitsOneNoteOnEachWrap)
{
    auto& roll = **rig;
    // Reduction off: the take keeps every sample it captured.
    rollrig::RecordSettingsGuard keep;
    keep.s.recordSimplifyMode = 2;
    keep.s.recordCaptureLFOs = false;
    roll.setTool (6);
    double pitch = 72.0;
    // The pitch is read through a reference and rises a semitone after each tick, so the five
    // samples lie at 72 to 76.
    roll.getPlumbing().pointer = [this, &pitch] { return rig->at (0.0, pitch); };
    roll.getState().performArmed = true;

    const double beats[] = { 0.0, 0.5, 1.0, 1.5, 2.0 };
    for (const double b : beats)
    {
        // The playhead is moved before the tick, because the tick takes the sample at the position
        // it finds.
        roll.setExternalPlayhead (b);
        rig->tick();
        pitch += 1.0;
    }
    EXPECT_TRUE (roll.getState().performCapturing);
    // While the playhead moves forward the samples stay in the capture state; it is the jump back
    // that turns them into a note.
    EXPECT_EQ (rig->sequence.getNoteCount(), 0) << "no note before the wrap";
    const auto undoBefore = rig->sequence.getUndoDepth();

    roll.setExternalPlayhead (0.1); // the loop wrapped
    rig->tick();
    const auto notes = rig->sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 0.0);
    EXPECT_GE (notes[0].lengthBeats, 2.0) << "closed at the sketch length";
    // One point per sample, the closing sample and the final point at 1.
    EXPECT_EQ (notes[0].pitchPoints.size(), 7u);
    EXPECT_DOUBLE_EQ (notes[0].pitchPoints.back().time, 1.0);
    // Points 0 and 4 are the first and fifth samples, taken at 72 and 76, so the comparison does
    // not touch the two closing points.
    EXPECT_GT (notes[0].pitchPoints[4].value, notes[0].pitchPoints[0].value) << "the curve rises with the pointer";
    EXPECT_EQ (rig->sequence.getUndoDepth(), undoBefore + 1) << "one undo step";

    // The next pass runs from the wrap; a second wrap makes the second note.
    for (const double b : { 0.6, 1.2 })
    {
        roll.setExternalPlayhead (b);
        rig->tick();
    }
    roll.setExternalPlayhead (0.0);
    rig->tick();
    EXPECT_EQ (rig->sequence.getNoteCount(), 2);
}

//==================================================================================================
// The ghost under the mouse, the audition's tones and the builder's notes are one chord: the bass
// included, and an arpeggio's own steps rather than the chord spread evenly.
TEST_F (RollAudition, TheGhostTheAuditionAndTheBuilderAgree)
{
    struct Case
    {
        const char* name;
        bool bassOn, bassBelow, arpOn;
        std::vector<double> beats; // playhead positions the audition is stepped through
    };
    for (const auto& c : { Case { "a chord with the bass below", true, true, false, { 1.0 } },
                           Case { "a chord on its bass", true, false, false, { 1.0 } },
                           Case { "an arpeggio", false, true, true, { 0.1, 0.6, 1.1, 2.1, 3.1 } } })
    {
        SCOPED_TRACE (c.name);
        auto& roll = **rig;
        auto& sel = roll.getChords().selection;
        // The selection is reset first, or the bass and arpeggio options of the case before would
        // carry over.
        sel = {};
        sel.family = 2; // Major
        sel.bassOn = c.bassOn;
        sel.bassBelow = c.bassBelow;
        sel.arpOn = c.arpOn;
        sel.arpRateIndex = 2; // a beat a step
        // Half a beat of sound in each one-beat step leaves gaps. Playhead 0.1 falls in the first
        // note, 0.6 in the gap behind it, and 1.1, 2.1 and 3.1 in the next three notes.
        sel.arpGate = 0.5;
        roll.setTool (5);
        roll.getPlumbing().pointer = [this] { return rig->at (0.0, 72.0); };
        const auto built = roll.buildChordStampNotes (72, 0.0, roll.getPlumbing().stampLengthBeats);
        ASSERT_FALSE (built.empty());

        roll.refreshStampPreview (true);
        const auto& ghost = roll.getPlumbing().stampGhost.notes;
        ASSERT_EQ (ghost.size(), built.size());
        for (size_t i = 0; i < built.size(); ++i)
        {
            EXPECT_EQ (ghost[i].note, built[i].noteNumber) << i;
            EXPECT_DOUBLE_EQ (ghost[i].start, built[i].startBeat) << i;
            EXPECT_DOUBLE_EQ (ghost[i].length, built[i].lengthBeats) << i;
        }
        if (c.bassOn)
        {
            // The bass comes last in the list. Below the chord it is 72 - 12 = 60; otherwise it
            // takes the root's place at 72 and the chord moves up.
            EXPECT_EQ (ghost.back().note, c.bassBelow ? 60 : 72) << "the ghost shows the bass";
        }

        // The audition: every note-on over the playhead positions, in order.
        guardedBlock();
        roll.getState().chordAuditionRunning = true;
        std::vector<int> heard;
        for (const double beat : c.beats)
        {
            roll.setExternalPlayhead (beat);
            roll.stepChordAudition();
            guardedBlock();
            for (const auto& m : interfaceMidi (processor))
                if (m.isNoteOn())
                    heard.push_back (m.getNoteNumber());
        }
        std::vector<int> expected;
        if (c.arpOn)
        {
            // One step at a time: a step sounds when the playhead enters it.
            int last = -1;
            for (const double beat : c.beats)
            {
                int step = -1;
                for (size_t i = 0; i < built.size() && step < 0; ++i)
                    if (beat >= built[i].startBeat && beat < built[i].startBeat + built[i].lengthBeats)
                        step = (int) i;
                if (step >= 0 && step != last)
                    expected.push_back (built[(size_t) step].noteNumber);
                // A gap stores -1 here, so entering a step after a gap counts as new even if it is
                // the same one.
                last = step;
            }
            EXPECT_EQ (expected, (std::vector<int> { 72, 76, 79, 72 })) << "steps of a beat, not four spread over the window";
        }
        else
            for (const auto& n : built)
                expected.push_back (n.noteNumber);
        EXPECT_EQ (heard, expected);

        roll.getState().chordAuditionRunning = false;
        roll.stopChordAudition();
        roll.clearStampGhost();
        // One more block carries the note-offs away, so the next case does not read them with its
        // own messages.
        guardedBlock();
        (*rig)->setExternalPlayhead (1.0);
    }
}

// The chord on a root note is built once and served from the cache until what it reads changes:
// the chord choice, the root note, or any published edit of the sketch.
TEST_F (RollAudition, TheChordOnARootNoteIsRebuiltOnlyWhenItsKeyChanges)
{
    auto& roll = **rig;
    const int id = rig->addNote (60, 0.0, 2.0);
    roll.resyncFromSequence();
    // The note is looked up again on each call and returned as a copy, because a resync may
    // replace the local list and leave an old reference pointing nowhere. An unknown id gives a
    // default note.
    const auto rootOf = [&roll, id]
    {
        for (const auto& n : roll.getModel().localNotes)
            if (n.id == id)
                return n;
        return NoteData {};
    };
    auto& cache = roll.getChords().rootCache;
    const int before = cache.rebuilds;
    // Three requests with nothing changed between them may cost one build.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (roll.getCachedStampNotes (rootOf()).size(), 2u);
    EXPECT_EQ (cache.rebuilds, before + 1);

    roll.getChords().selection.inversion = 1;
    // The first call after the change has to build and the second has to be served from the cache,
    // so the counter rises by one and not by two.
    roll.getCachedStampNotes (rootOf());
    roll.getCachedStampNotes (rootOf());
    EXPECT_EQ (cache.rebuilds, before + 2) << "the inversion";

    rig->addNote (40, 8.0, 1.0); // an edit elsewhere publishes a new version
    roll.resyncFromSequence();
    roll.getCachedStampNotes (rootOf());
    roll.getCachedStampNotes (rootOf());
    EXPECT_EQ (cache.rebuilds, before + 3) << "the notes version";
    // Calling the builder directly gives the same number of notes and leaves the cache's counter
    // alone.
    EXPECT_EQ (roll.getCachedStampNotes (rootOf()).size(), roll.buildChordOnRootNote (rootOf()).size());
    EXPECT_EQ (cache.rebuilds, before + 3);
}

// The key strip tints the ghost's pitches: with the bass on, the bass row an octave below the
// root is lit as well, and nothing else changes.
TEST (RollStampGhostKeys, TheKeyStripShowsTheGhostsBass)
{
    rollrig::RollRig rig;
    auto& roll = *rig;
    auto& v = rig.view();
    // The zoom is worked out from the height of the note area so that a row is 12 px in any window
    // size. Row 60 then starts (86 - 60) * 12 = 312 px below the top.
    v.zoomY = 12.0f * 128.0f / (float) (v.height - v.noteAreaTop); // 12 px rows, 86 at the top
    v.scrollY = 127.0f - 86.0f;
    roll.setTool (5);
    roll.getPlumbing().pointer = [&rig] { return rig.at (1.0, 72.0); };
    // The sample is taken 4 px from the left edge, inside the key strip, and at half the row's
    // height, away from the lines between keys.
    const auto rowPixel = [&v] (const juce::Image& im, int n)
    { return im.getPixelAt (4, (int) (v.noteNumberToY (n) + v.getRowHeight() * 0.5f)); };

    auto& sel = roll.getChords().selection;
    sel.bassOn = false;
    roll.refreshStampPreview (true);
    const auto plain = rig.paint();
    sel.bassOn = true;
    roll.refreshStampPreview (true);
    const auto withBass = rig.paint();
    rig.savePng (plain, "ghost-keys-plain.png");
    rig.savePng (withBass, "ghost-keys-bass.png");

    EXPECT_NE (rowPixel (withBass, 60), rowPixel (plain, 60)) << "the bass row is lit";
    for (const int n : { 72, 76, 79 })
        EXPECT_EQ (rowPixel (withBass, n), rowPixel (plain, n)) << "chord tone " << n << " lit in both";
    EXPECT_NE (rowPixel (plain, 72), rowPixel (plain, 73)) << "a chord tone is lit, its neighbour not";
    EXPECT_EQ (rowPixel (withBass, 61), rowPixel (plain, 61));
    roll.clearStampGhost();
}
