/*
 * Checks the play engine's single-channel output, where the notes share channel 1 and therefore
 * one bend. Each call renders one beat as 100 samples, so a note at beat 1.5 falls on sample 50 of
 * the call that starts at beat 1. The order of calls matters: the engine carries its sounding
 * notes, last bend and configuration from one to the next, and the first call also sends the
 * set-up. The tables vary glides, bend ownership, note ends and the loop wrap.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace enginetest;

namespace
{
    // A driver switched to the single-channel output before its first call.
    struct MonoDriver : Driver
    {
        // The mode is set before anything is rendered, so the first call carries both the mode
        // change and the configuration.
        MonoDriver() { engine.setOutputMode (1); }
    };

    Events from (const Events& events, int firstSample)
    {
        Events kept;
        for (const auto& e : events)
            if (e.sample >= firstSample)
                kept.push_back (e);
        return kept;
    }

    // Each pair is the bend value first, then its sample.
    Events bends (std::initializer_list<std::pair<int, int>> valueAtSample)
    {
        Events e;
        for (auto [value, sample] : valueAtSample)
            e.push_back (bend (1, value, sample));
        return e;
    }
} // namespace

TEST (MonoBend, FirstCallConfiguresChannelOneAndChasesWithTheOwnersExpression)
{
    MonoDriver d;
    auto b = makeNote (2, 64, 0.0, 2.0);
    // The pressure is flat at half of 127, which is 63.5 and goes out as 63.
    b.pressurePoints = {{0.0, 0.5}, {1.0, 0.5}};
    b.pressureEdited = true;
    d.notes = {makeNote (1, 60, 0.0, 2.0), b};

    // The mode change's all-notes-off, the configuration (registered parameter 0 without the null
    // selection, then the centre), the plain resync's all-notes-off, the owner's bend and pressure
    // (equal starts: the larger id owns), and the note-ons at sample 1.
    const Events expected = {cc (1, 123, 0, 0),   cc (1, 101, 0, 0),      cc (1, 100, 0, 0),     cc (1, 6, 12, 0),
                             cc (1, 38, 0, 0),    bend (1, 8192, 0),      cc (1, 123, 0, 0),     bend (1, 8192, 0),
                             pressure (1, 63, 0), noteOn (1, 60, 100, 1), noteOn (1, 64, 100, 1)};
    EXPECT_EQ (d.call (0.0, 1.0, 100), expected);
    EXPECT_EQ (d.engine.getActiveCount(), 2);

    // A plain resync while playing: note-offs and all-notes-off, then the owner's state is sent
    // again unconditionally, then the note-ons.
    d.engine.requestResync();
    // Both notes run to beat 2, so at beat 1 they are cut and struck again although neither starts
    // in this call. The configuration is not repeated.
    EXPECT_EQ (d.call (1.0, 2.0, 100),
               (Events{noteOff (1, 60, 0, 0), noteOff (1, 64, 0, 0), cc (1, 123, 0, 0), bend (1, 8192, 0),
                       pressure (1, 63, 0), noteOn (1, 60, 100, 1), noteOn (1, 64, 100, 1)}));
}

//==================================================================================================
struct GlideCase
{
    const char* name;
    int startSample; // of the second note, inside the second call
    double pitch;    // semitones of the second note (as a pitch curve when curved, else micro-pitch)
    bool curved;
    Events expectedBends; // of the second call
};

class MonoBendGlide : public ::testing::TestWithParam<GlideCase>
{
};

// One sample is 0.01 beat, which puts the second note on startSample of the second call. Its
// number stays 67; the pitch offset travels in the bend alone.
TEST_P (MonoBendGlide, LargeJumpsAreApproachedOverTheSamplesBeforeTheNoteOn)
{
    const auto& c = GetParam();
    MonoDriver d;
    auto second = makeNote (2, 67, 1.0 + c.startSample / 100.0, 1.0);
    if (c.curved)
        second.pitchPoints = {{0.0, c.pitch}};
    else
        second.microPitch = c.pitch;
    // The first note is flat and outlasts both calls, so the bend rests at 8192 and the jump is
    // measured from there.
    d.notes = {makeNote (1, 60, 0.0, 4.0), second};

    d.call (0.0, 1.0, 100);
    const auto events = d.call (1.0, 2.0, 100);
    // A full glide puts eight steps before the target, each a ninth of the jump further and cut to
    // a whole number: for 683 the offsets are 75, 151, 227 and on to 607, then 683 one sample
    // before the note-on. With four samples ahead the jump is split into quarters: 170, 341, 512
    // and 683.
    EXPECT_EQ (only (events, {0xE0}), c.expectedBends);
    EXPECT_EQ (only (events, {0x90}), Events{noteOn (1, 67, 100, c.startSample)});
}

// Range 12: one semitone is 8192 / 12 = 682.67 -> 683 steps.
INSTANTIATE_TEST_SUITE_P (Jumps, MonoBendGlide,
                          ::testing::Values (GlideCase{"EightStepsUp", 50, 1.0, true,
                                                       bends ({{8267, 41},
                                                               {8343, 42},
                                                               {8419, 43},
                                                               {8495, 44},
                                                               {8571, 45},
                                                               {8647, 46},
                                                               {8723, 47},
                                                               {8799, 48},
                                                               {8875, 49}})},
                                             GlideCase{"EightStepsDownTruncateTowardZero", 50, -1.0, true,
                                                       bends ({{8117, 41},
                                                               {8041, 42},
                                                               {7965, 43},
                                                               {7889, 44},
                                                               {7813, 45},
                                                               {7737, 46},
                                                               {7661, 47},
                                                               {7585, 48},
                                                               {7509, 49}})},
                                             GlideCase{"AsManyStepsAsSamplesBefore", 4, 1.0, true,
                                                       bends ({{8362, 0}, {8533, 1}, {8704, 2}, {8875, 3}})},
                                             GlideCase{"NoRampWithOneSampleBefore", 2, 1.0, true, bends ({{8875, 1}})},
                                             // 85 steps is the largest jump taken directly; 86 glides.
                                             GlideCase{"JumpOf85IsDirect", 50, 85.0 * 12.0 / 8192.0, false,
                                                       bends ({{8277, 49}})},
                                             GlideCase{"JumpOf86Glides", 50, 86.0 * 12.0 / 8192.0, false,
                                                       bends ({{8201, 41},
                                                               {8211, 42},
                                                               {8220, 43},
                                                               {8230, 44},
                                                               {8239, 45},
                                                               {8249, 46},
                                                               {8258, 47},
                                                               {8268, 48},
                                                               {8278, 49}})}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
struct OwnerCase
{
    const char* name;
    bool firstCurved;  // first note: 0 -> 4 semitones over its 4 beats
    bool secondCurved; // second note (starts at 1.5): 0 -> 2 semitones over its 2 beats
    double secondMicro;
    int expectedOwner;
    Events fromSecondNoteOn; // events of the second call from sample 50 on
    Events nextCall;
};

class MonoBendOwner : public ::testing::TestWithParam<OwnerCase>
{
};

// A curved note rises one semitone a beat here, 682.67 bend steps, and the bend is refreshed every
// 25 samples. The curved second note is 0.25 semitones up at beat 1.75: 170.67 rounds to 171,
// giving 8363.
TEST_P (MonoBendOwner, NoteWithPitchCurveOutranksLaterNotesElseTheNewestOwns)
{
    const auto& c = GetParam();
    MonoDriver d;
    auto first = makeNote (1, 60, 0.0, 4.0);
    if (c.firstCurved)
        first.pitchPoints = {{0.0, 0.0}, {1.0, 4.0}};
    auto second = makeNote (2, 67, 1.5, 2.0);
    second.microPitch = c.secondMicro;
    if (c.secondCurved)
        second.pitchPoints = {{0.0, 0.0}, {1.0, 2.0}};
    d.notes = {first, second};

    d.call (0.0, 1.0, 100);
    const auto events = d.call (1.0, 2.0, 100);
    EXPECT_EQ (d.engine.findBendOwner (d.notes), c.expectedOwner);
    // Bends before sample 50, from the first note's curve or the approach to the second note, are
    // left out.
    EXPECT_EQ (from (events, 50), c.fromSecondNoteOn);
    EXPECT_EQ (d.call (2.0, 3.0, 100), c.nextCall);
}

INSTANTIATE_TEST_SUITE_P (Rules, MonoBendOwner,
                          ::testing::Values (
                              // The second note takes the bend at its note-on; from the next step the curved first note
                              // owns it again (1.5 semitones -> 9216, 1.75 -> 9387; next call 2.0 -> 9557, ...).
                              OwnerCase{"CurvedEarlierNoteKeepsTheBend",
                                        true,
                                        false,
                                        0.0,
                                        1,
                                        {noteOn (1, 67, 100, 50), bend (1, 9216, 50), bend (1, 9387, 75)},
                                        bends ({{9557, 0}, {9728, 25}, {9899, 50}, {10069, 75}})},
                              // Flat notes: the newest owns, and its bend holds.
                              OwnerCase{"NewestFlatNoteOwns", false, false, 0.5, 2, {noteOn (1, 67, 100, 50)}, {}},
                              // A curved newer note owns outright: its curve drives the bend after its note-on.
                              OwnerCase{"CurvedNewerNoteOwns",
                                        false,
                                        true,
                                        0.0,
                                        2,
                                        {noteOn (1, 67, 100, 50), bend (1, 8363, 75)},
                                        bends ({{8533, 0}, {8704, 25}, {8875, 50}, {9045, 75}})}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
TEST (MonoBend, SeventeenthNoteStealsTheEarliestStartAtItsOwnSample)
{
    MonoDriver d;
    // The starts lie a thirty-second of a beat apart, the last at 15/32, so all sixteen fall in
    // the first call. They last 8 beats and still hold every slot when the next note comes.
    for (int k = 0; k < 16; ++k)
        d.notes.push_back (makeNote (k + 1, 60 + k, k / 32.0, 8.0));
    d.call (0.0, 1.0, 100);
    EXPECT_EQ (d.engine.getActiveCount(), 16);

    d.notes.push_back (makeNote (17, 90, 1.5, 1.0));
    // The off and the on share sample 50, the off first. On member channels the stolen note ends
    // one sample before the new one instead.
    EXPECT_EQ (only (d.call (1.0, 2.0, 100), {0x80, 0x90}), (Events{noteOff (1, 60, 0, 50), noteOn (1, 90, 100, 50)}));
    EXPECT_EQ (d.engine.getActiveCount(), 16);
    EXPECT_EQ (d.engine.getMonoSlot (0).noteId, 17);
}

struct EndCase
{
    const char* name;
    double start, length;
    int offCall, offSample;
};

class MonoBendNoteEnd : public ::testing::TestWithParam<EndCase>
{
};

// An end falls in the call that covers its beat: 0.25 + 1.25 is beat 1.5, sample 50 of call 1, and
// an end on beat 1.0 belongs to the call that begins there. A note lying wholly inside one call,
// 0.25 to 0.75, has its off at sample 0 of the next.
TEST_P (MonoBendNoteEnd, NoteOffsFallOnTheirExactSample)
{
    const auto& c = GetParam();
    MonoDriver d;
    auto note = makeNote (1, 72, c.start, c.length);
    // A value of its own shows that a natural end passes on the note's release velocity, where
    // steals and stops send 0.
    note.releaseVelocity = 45;
    d.notes = {note};
    for (int k = 0; k < 3; ++k)
    {
        const auto offs = only (d.call (k, k + 1.0, 100), {0x80});
        EXPECT_EQ (offs, k == c.offCall ? Events{noteOff (1, 72, 45, c.offSample)} : Events{}) << "call " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Ends, MonoBendNoteEnd,
                          ::testing::Values (
                              // Ends inside its own first call: the off pass ran before the on pass.
                              EndCase{"StartsAndEndsInOneCall", 0.25, 0.5, 1, 0},
                              EndCase{"EndsInsideALaterCall", 0.25, 1.25, 1, 50},
                              EndCase{"EndsOnACallBoundary", 0.25, 0.75, 1, 0}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (MonoBend, MovedNoteThatNoLongerSoundsIsCutAtTheCallStart)
{
    MonoDriver d;
    d.notes = {makeNote (1, 60, 0.0, 4.0)};
    d.call (0.0, 1.0, 100);
    d.engine.setDragHold (true); // has no say on this path
    d.notes[0].startBeat = 3.0;
    // The call starts at beat 1 and the note now covers beats 3 to 7, so it has no place there.
    // Its note-off carries 64, unlike the 0 of a steal.
    EXPECT_EQ (only (d.call (1.0, 2.0, 100), {0x80}), Events{noteOff (1, 60, 64, 0)});
}

//==================================================================================================
struct MonoTieCase
{
    const char* name;
    bool tie;
    Events expected;
};

class MonoBendLoopWrap : public ::testing::TestWithParam<MonoTieCase>
{
};

// Going from beats 3 to 4 straight back to 0 to 1 is the loop wrap. Note 3 has the pitch of note
// 1, so a tie can carry 60 across; 62 has no successor at the loop start and ends in both forms.
TEST_P (MonoBendLoopWrap, TiedSlotsSurviveTheWrapAndAllActiveSlotsAreRestruck)
{
    const auto& c = GetParam();
    MonoDriver d;
    d.engine.setTieAtLoop (c.tie);
    d.notes = {makeNote (3, 60, 0.0, 1.0), makeNote (1, 60, 3.0, 1.0), makeNote (2, 62, 3.0, 1.0)};
    ASSERT_EQ (only (d.call (3.0, 4.0, 100), {0x90}), (Events{noteOn (1, 60, 100, 1), noteOn (1, 62, 100, 1)}));
    EXPECT_EQ (d.call (0.0, 1.0, 100), c.expected);
    EXPECT_EQ (d.engine.getMonoSlot (0).noteId, 3);
}

// The tied form must not send controller 123, all notes off, since that would silence the held 60
// too. Without the tie both notes are closed and the channel is cleared before 60 is struck again.
INSTANTIATE_TEST_SUITE_P (
    Forms, MonoBendLoopWrap,
    ::testing::Values (MonoTieCase{"Tied", true, {noteOff (1, 62, 0, 0), bend (1, 8192, 0), noteOn (1, 60, 100, 1)}},
                       MonoTieCase{"Plain",
                                   false,
                                   {noteOff (1, 60, 0, 0), noteOff (1, 62, 0, 0), cc (1, 123, 0, 0), bend (1, 8192, 0),
                                    noteOn (1, 60, 100, 1)}}),
    [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
TEST (MonoBend, StopKeepsTheConfigurationUnlessAllNotesOffOrARangeChangeIntervenes)
{
    MonoDriver d;
    d.notes = {makeNote (1, 60, 0.0, 16.0)};
    d.call (0.0, 1.0, 100);
    // A stopped call closes the note at sample 0 and clears the channel. The same call again is
    // silent because nothing is left to close.
    EXPECT_EQ (d.call (1.0, 2.0, 100, false), (Events{noteOff (1, 60, 0, 0), cc (1, 123, 0, 0)}));
    EXPECT_TRUE (d.call (1.0, 2.0, 100, false).empty());

    const Events chase = {cc (1, 123, 0, 0), bend (1, 8192, 0), noteOn (1, 60, 100, 1)};
    // The note lasts 16 beats, so playing on from beat 2 strikes it afresh in mid-note. No
    // configuration goes out, since a stop does not discard it.
    EXPECT_EQ (d.call (2.0, 3.0, 100), chase);

    juce::MidiBuffer out;
    // Sends the same two events as the stop but also makes the engine forget its configuration,
    // which the next call shows by sending it again.
    d.engine.allNotesOff (out);
    EXPECT_EQ (eventsOf (out), (Events{noteOff (1, 60, 0, 0), cc (1, 123, 0, 0)}));
    // Controllers 101 and 100 select the bend range parameter; 6 then gives it in semitones and 38
    // in cents.
    const Events configuration = {cc (1, 101, 0, 0), cc (1, 100, 0, 0), cc (1, 6, 12, 0), cc (1, 38, 0, 0),
                                  bend (1, 8192, 0)};
    auto expected = configuration;
    expected.insert (expected.end(), chase.begin(), chase.end());
    EXPECT_EQ (d.call (3.0, 4.0, 100), expected);

    d.engine.setMonoBendRange (2);
    const auto next = d.call (4.0, 5.0, 100);
    // Three events are enough to compare, as the third carries the new range of 2 semitones.
    EXPECT_EQ (Events (next.begin(), next.begin() + 3),
               (Events{cc (1, 101, 0, 0), cc (1, 100, 0, 0), cc (1, 6, 2, 0)}));
}
