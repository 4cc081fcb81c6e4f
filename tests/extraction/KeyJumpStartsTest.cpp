// A key change taken up on the old key's release, where the new key's clear partials stand far
// under their level and then jump to it, starts at the jump and the note before keeps its end; a
// start at its attack, a slow swell from its start, a key sounding under the old one already and
// a repeat of the same key stay where they were. Looking back, a key taken up late under the old
// key's ring starts where its clear partials jumped and the note before ends there; starts placed
// right, a key sounding already, a lost short key's attack, a note after a rest and a repeat stay,
// and so does a struck voice's start after a short key the frames lost.
// Both read a note whose cents carry it past half-way at the key it sounds. A key change taken up
// in the old key's sustain, whose clear partials hold their floor and climb only at its key-down,
// starts at the climb; a swell from the placed start, a start placed right, a key sounding under
// the old one, a note after a rest, a note left too short and a repeat stay.
// One whose floor sways past that pass's slack starts where its partials climb steeply off it; a
// sway louder than the wider slack, a swell from the placed start, a bow's slow bite, a note after
// a rest and a repeat stay. A key after a rest, taken up early on the release tail of the note
// before, starts where its partials climb off the floor; one swelling from the placed start stays.

#include "extraction/KeyJumpStarts.h"
#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeysClearPartialsJump (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                         0.0, 0.04);
        return notes;
    }
} // namespace

TEST (KeyJumpStarts, AKeyTakenUpOnTheOldKeysReleaseStartsWhereItJumps)
{
    struct Case
    {
        const char* what;
        int first, second;
        double placedSec; // where the frames ended the first note and started the second
    };
    // The first key goes up at 0.6 s and rings on over a slow release; the second comes in sharply
    // at 0.6 s, taken up 60-90 ms early.
    const Case cases[] = {
        {"a semitone up", 64, 65, 0.53},
        {"a whole tone down", 67, 65, 0.51},
        {"a fourth up", 60, 65, 0.54},
        // Every other harmonic of the new key is one of the old key's: only the odd ones show the jump.
        {"an octave down", 60, 48, 0.53},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, 0.6, 0.01, 0.3);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, 0.005, 0.05);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.placedSec), jobtest::noteAt (c.second, c.placedSec, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        // At the key-down, where the clear partials' windows meet it.
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, 0.015) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), c.placedSec, 1e-9);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyJumpStarts, AttacksSwellsKeysSoundingAlreadyAndRepeatsStay)
{
    struct Case
    {
        const char* what;
        int second;
        double secondSwellSec;           // the second key comes in at 0.6 s, swelling this long
        double heldFrom, heldTo, heldLevel; // it also sounds over [heldFrom, heldTo) at heldLevel (0: not)
        double placedSec;
    };
    // The first key (60) goes up at 0.6 s and rings on over a slow release.
    const Case cases[] = {
        // The key's attack, where the frames put it.
        {"an attack placed right", 65, 0.005, 0.0, 0.0, 0.0, 0.6},
        // Placed just ahead of its attack, within the windows' own reach.
        {"placed just ahead of the attack", 65, 0.005, 0.0, 0.0, 0.0, 0.58},
        // A slow swell that began at its key-down climbs without a jump.
        {"a slow swell", 65, 0.3, 0.0, 0.0, 0.0, 0.53},
        // The second key sounding under the first all along.
        {"a key sounding already", 65, 0.005, 0.1, 0.6, 0.3, 0.53},
        // The second key sounding where it was placed, then a short dip before it jumps again.
        {"a key sounding at its placed start", 65, 0.005, 0.52, 0.575, 0.6, 0.53},
        // The same key again: its partials are the old note's own.
        {"a repeat", 60, 0.005, 0.0, 0.0, 0.0, 0.53},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 60, 0.1, 0.6, 0.01, 0.3);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, c.secondSwellSec, 0.05);
        if (c.heldLevel > 0.0)
            synth::addSwellingKey (samples, c.second, c.heldFrom, c.heldTo, 0.005, 0.003, c.heldLevel);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, c.placedSec),
                                                 jobtest::noteAt (c.second, c.placedSec, 1.3)};
        jobtest::expectNotesUnchanged (afterThePass (samples, placed), placed);
    }
}

TEST (KeyJumpStarts, AShortNoteAndANoteAfterARestStay)
{
    // A note too short to keep its shortest length after the jump.
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 60, 0.1, 0.6, 0.01, 0.3);
        synth::addSwellingKey (samples, 65, 0.6, 0.635, 0.005, 0.01);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, 0.54), jobtest::noteAt (65, 0.54, 0.62)};
        jobtest::expectNotesUnchanged (afterThePass (samples, placed), placed);
    }
    // A note placed well after the one before ended: the level placed it, not the old key's release.
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.01, 0.3);
        synth::addSwellingKey (samples, 65, 0.6, 1.3, 0.005, 0.05);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (64, 0.1, 0.45), jobtest::noteAt (65, 0.53, 1.3)};
        jobtest::expectNotesUnchanged (afterThePass (samples, placed), placed);
    }
}

namespace
{
    std::vector<ExtractedNote> afterTheLookBack (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeysClearPartialsJumpedBefore (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                                 120.0, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (KeyJumpStarts, AKeyTakenUpLateUnderTheOldKeysRingStartsWhereItJumped)
{
    struct Case
    {
        const char* what;
        int first, second;
        double placedSec; // where the frames ended the first note and started the second
    };
    // The first key goes up at 0.6 s and rings on over a slow release, louder than the second,
    // which comes in quickly at 0.6 s and is taken up 60-150 ms late.
    const Case cases[] = {
        {"a semitone up", 64, 65, 0.67},
        {"a whole tone down", 67, 65, 0.7},
        {"a fourth up", 60, 65, 0.75},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, 0.6, 0.01, 0.4, 2.0);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, 0.01, 0.05);
        const auto notes = afterTheLookBack (
            samples, {jobtest::noteAt (c.first, 0.1, c.placedSec), jobtest::noteAt (c.second, c.placedSec, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, 0.02) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        // The note before ends where the new one now starts.
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), jobtest::startSec (notes[1]), 1e-9);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyJumpStarts, StartsPlacedRightKeysSoundingAttacksRestsAndRepeatsKeepTheirPlaceOnTheLookBack)
{
    struct Case
    {
        const char* what;
        int second;                             // comes in quickly at 0.6 s
        int between;                            // a short key the frames lost at 0.5-0.6 s (0: none)
        double firstPlacedEnd, secondPlacedSec; // where the frames ended the first note and started the second
        double underLevel = 0.0;                // the second key also sounds from 0.1 s at this level (0: not)
    };
    // The first key (60) goes up at 0.6 s (0.5 s where a short key comes between) and rings on
    // over a slow release.
    const Case cases[] = {
        // Within the windows' own reach of the key-down.
        {"a start placed right", 65, 0, 0.6, 0.6},
        {"a start placed 30 ms late", 65, 0, 0.63, 0.63},
        // The second key sounding under the first all along: it rises, but never from far under.
        {"a key sounding already", 65, 0, 0.7, 0.7, 0.3},
        // A short key in between struck at 0.5 s: its attack lifts the old key's bins too.
        {"a lost short key's attack", 65, 62, 0.5, 0.62},
        // Placed well after the note before ended: a rest, not a crossfade.
        {"after a rest", 65, 0, 0.4, 0.7},
        // The same key again: its partials are the old note's own.
        {"a repeat", 60, 0, 0.7, 0.7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        const double firstUp = c.between != 0 ? 0.5 : 0.6;
        synth::addSwellingKey (samples, 60, 0.1, firstUp, 0.01, 0.4, 2.0);
        if (c.between != 0)
            synth::addSwellingKey (samples, c.between, 0.5, 0.6, 0.002, 0.02, 2.0);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, 0.01, 0.05);
        if (c.underLevel > 0.0)
            synth::addSwellingKey (samples, c.second, 0.1, 0.6, 0.01, 0.003, c.underLevel);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, c.firstPlacedEnd),
                                                 jobtest::noteAt (c.second, c.secondPlacedSec, 1.3)};
        jobtest::expectNotesUnchanged (afterTheLookBack (samples, placed), placed);
    }
}

TEST (KeyJumpStarts, AStruckVoicesStartAfterAKeyTheFramesLostKeepsItsPlaceOnTheLookBack)
{
    struct Case
    {
        const char* what;
        int lost; // a short key struck at 0.5 s that the frames never found
    };
    // A struck voice in a run: the first key (60) rings from 0.1 s, a short key is struck at 0.5 s
    // and lost, and the second key (65) is struck at 0.62 s, where the frames start it. The lost
    // key's partials, where they are the second key's too, jump at 0.5 s under the first's ring.
    const Case cases[] = {
        {"the same key struck before", 65},
        {"its octave under struck before", 53},
    };
    const std::vector<std::pair<double, double>> partials {{1, 1.0}, {2, 0.5}, {3, 0.33}, {4, 0.25}, {5, 0.2}, {6, 0.16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        struck::addStroke (samples, 60, 0.1, partials, 0.6, 0.0, 0.0, true);
        struck::addStroke (samples, c.lost, 0.5, partials, 0.6, 0.0, 0.0, true);
        struck::addStroke (samples, 65, 0.62, partials, 0.6, 0.0, 0.0, true);
        for (auto& s : samples)
            s *= 0.1f;
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, 0.62), jobtest::noteAt (65, 0.62, 1.3)};
        jobtest::expectNotesUnchanged (afterTheLookBack (samples, placed), placed);
    }
}

TEST (KeyJumpStarts, ANoteWhoseCentsCarryItToTheNextKeyIsReadAtTheKeyItSounds)
{
    struct Stored
    {
        const char* what;
        int key;
        double cents; // the stored key and cents together sound key 65
    };
    // Stored a key above, or at the old note's own key: read by its stored key, the pass would
    // look for the wrong key's partials or take the change for a repeat.
    const Stored stored[] = {
        {"stored a key above", 66, -97.0},
        {"stored at the old note's key", 64, 97.0},
    };
    struct Pass
    {
        const char* what;
        std::vector<ExtractedNote> (*run) (const std::vector<float>&, std::vector<ExtractedNote>);
        double oldFadeSec, oldLevel, newSwellSec, placedSec, withinSec;
    };
    // As in the cases above: a change taken up early on the old key's release, and one taken up
    // late under its louder ring.
    const Pass passes[] = {
        {"on the old key's release", afterThePass, 0.3, 1.0, 0.005, 0.53, 0.015},
        {"looking back under the old key's ring", afterTheLookBack, 0.4, 2.0, 0.01, 0.67, 0.02},
    };
    for (const auto& c : stored)
        for (const auto& pass : passes)
        {
            SCOPED_TRACE (std::string (c.what) + ", " + pass.what);
            std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
            synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.01, pass.oldFadeSec, pass.oldLevel);
            synth::addSwellingKey (samples, 65, 0.6, 1.3, pass.newSwellSec, 0.05);
            auto second = jobtest::noteAt (c.key, pass.placedSec, 1.3);
            second.centsOffset = c.cents;
            const auto notes = pass.run (samples, {jobtest::noteAt (64, 0.1, pass.placedSec), second});
            ASSERT_EQ (notes.size(), 2u);
            EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, pass.withinSec) << jobtest::describe (notes);
            // The release pass leaves the old note's end; the look-back ends it at the new start.
            if (pass.run == afterTheLookBack)
            {
                EXPECT_NEAR (jobtest::endSec (notes[0]), jobtest::startSec (notes[1]), 1e-9);
            }
        }
}

namespace
{
    std::vector<ExtractedNote> afterTheFloorPass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeysClearPartialsLeaveTheirFloor (notes, samples.data(), (int64_t)samples.size(),
                                                                     kRate, 120.0, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (KeyJumpStarts, AKeyTakenUpInTheOldKeysSustainStartsWhereItsClearPartialsLeaveTheirFloor)
{
    struct Case
    {
        const char* what;
        int first, second;
        double placedSec; // where the frames started the second note, the first ending 20 ms before
    };
    // The first key sounds steadily until 0.6 s and fades over 50 ms; the second comes in at 0.6 s,
    // swelling over 40 ms, and was taken up 60-100 ms early.
    const Case cases[] = {
        {"a semitone up", 64, 65, 0.52},
        {"a whole tone down", 67, 65, 0.5},
        {"a fourth up", 60, 65, 0.54},
        {"an octave down", 60, 48, 0.52},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, 0.04, 0.05);
        const auto notes = afterTheFloorPass (samples, {jobtest::noteAt (c.first, 0.1, c.placedSec - 0.02),
                                                        jobtest::noteAt (c.second, c.placedSec, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        // At the key-down, less the reach of the partials' windows ahead of their centres.
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.59, 0.02) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), c.placedSec - 0.02, 1e-9);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyJumpStarts, SwellsFromThePlacedStartRightStartsKeysSoundingRestsShortNotesAndRepeatsKeepTheirFloorStart)
{
    struct Case
    {
        const char* what;
        int second;
        double keyDownSec, swellSec, keyUpSec; // the second key's sound
        double firstPlacedEnd, secondPlacedSec, secondPlacedEnd;
        double underLevel = 0.0; // the second key also sounds from 0.1 s at this level (0: not)
    };
    // The first key (60) sounds steadily until 0.6 s and fades over 50 ms.
    const Case cases[] = {
        // A slow voice's key that swells from where it was placed, not from the floor later.
        {"a swell from the placed start", 65, 0.52, 0.3, 1.3, 0.5, 0.52, 1.3},
        {"a start placed right", 65, 0.6, 0.04, 1.3, 0.58, 0.6, 1.3},
        // Sounding under the first key all along: its partials climb from a floor a few dB under
        // their level.
        {"a key sounding already", 65, 0.6, 0.01, 1.3, 0.5, 0.52, 1.3, 0.3},
        // Placed well after the note before ended: a rest, not a sustain.
        {"after a rest", 65, 0.6, 0.04, 1.3, 0.4, 0.52, 1.3},
        // A short key whose note would be left under its shortest length past the climb.
        {"a note left too short", 65, 0.6, 0.01, 0.63, 0.5, 0.52, 0.64},
        // The same key again: its partials are the old note's own.
        {"a repeat", 60, 0.6, 0.04, 1.3, 0.5, 0.52, 1.3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 60, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, c.second, c.keyDownSec, c.keyUpSec, c.swellSec, 0.05);
        if (c.underLevel > 0.0)
            synth::addSwellingKey (samples, c.second, 0.1, 0.6, 0.01, 0.003, c.underLevel);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, c.firstPlacedEnd),
                                                 jobtest::noteAt (c.second, c.secondPlacedSec, c.secondPlacedEnd)};
        jobtest::expectNotesUnchanged (afterTheFloorPass (samples, placed), placed);
    }
}

namespace
{
    std::vector<ExtractedNote> afterTheSwayPass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeysWhoseClearPartialsClimbOffASwayingFloorOrAfterARest (notes, samples.data(),
                                                                       (int64_t)samples.size(), kRate, 120.0, 0.0,
                                                                       0.04);
        return notes;
    }

    // The first key sounds steadily from 0.1 s until 0.6 s and fades over 50 ms. Under it the
    // second key's partials leak faintly, swaying swayDb louder from 0.53 s (after the placed
    // start at 0.52 s, the first note placed to end at firstPlacedEnd); the second key comes in
    // at keyDownSec, swelling over swellSec (along a parabola with swellPower 2).
    std::vector<float> swayingFloorTake (int first, int second, double swayDb, double swellSec,
                                         double keyDownSec = 0.6, double swellPower = 1.0)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        constexpr double leak = 0.02;
        synth::addSwellingKey (samples, first, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, second, 0.1, 0.53, 0.01, 0.003, leak);
        synth::addSwellingKey (samples, second, 0.53, 0.6, 0.01, 0.003, leak * std::pow (10.0, swayDb / 20.0));
        synth::addSwellingKey (samples, second, keyDownSec, 1.3, swellSec, 0.05, 1.0, swellPower);
        return samples;
    }
} // namespace

TEST (KeyJumpStarts, AKeyTakenUpOverASwayingFloorStartsWhereItsClearPartialsClimbSteeplyOffIt)
{
    struct Case
    {
        const char* what;
        int first, second;
        double swayDb;
    };
    const Case cases[] = {
        {"a semitone up, swaying 7 dB", 64, 65, 7.0},
        {"a whole tone down, swaying 7 dB", 67, 65, 7.0},
        {"a fourth up, swaying 6.5 dB", 60, 65, 6.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = swayingFloorTake (c.first, c.second, c.swayDb, 0.01);
        // The floor pass's slack is passed before its least move: it leaves the start.
        const std::vector<ExtractedNote> placed {jobtest::noteAt (c.first, 0.1, 0.5),
                                                 jobtest::noteAt (c.second, 0.52, 1.3)};
        jobtest::expectNotesUnchanged (afterTheFloorPass (samples, placed), placed);
        const auto notes = afterTheSwayPass (samples, placed);
        ASSERT_EQ (notes.size(), 2u);
        // At the key-down, less the reach of the partials' windows ahead of their centres.
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.59, 0.02) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), 0.5, 1e-9);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyJumpStarts, SwaysPastTheSlackSwellsSlowBitesRestsAndRepeatsKeepTheirStartOverASwayingFloor)
{
    struct Case
    {
        const char* what;
        int second;
        double swayDb, swellSec, firstPlacedEnd;
        double keyDownSec = 0.6, swellPower = 1.0;
    };
    const Case cases[] = {
        // Louder than the slack: the new key was sounding already.
        {"a sway past the slack", 65, 12.0, 0.01, 0.5},
        // A slow voice's key that swells from where it was placed, not from the floor later.
        {"a swell from the placed start", 65, 7.0, 0.3, 0.5, 0.52},
        // A bow's slow bite off the floor, gentler than a key-down's climb.
        {"a slow bite", 65, 7.0, 0.4, 0.5, 0.6, 2.0},
        {"after a rest", 65, 7.0, 0.01, 0.4},
        {"a repeat", 60, 7.0, 0.01, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = swayingFloorTake (60, c.second, c.swayDb, c.swellSec, c.keyDownSec, c.swellPower);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (60, 0.1, c.firstPlacedEnd),
                                                 jobtest::noteAt (c.second, 0.52, 1.3)};
        jobtest::expectNotesUnchanged (afterTheSwayPass (samples, placed), placed);
    }
}

TEST (KeyJumpStarts, AKeyTakenUpOnTheReleaseTailAfterARestStartsWhereItsClearPartialsLeaveTheirFloor)
{
    struct Case
    {
        const char* what;
        int first, second;
        double keyDownSec, swellSec;
        bool moves; // to the key-down, else it stays
    };
    // The first key sounds until 0.45 s and fades over 50 ms, placed to end there; the second was
    // placed at 0.52 s, after the rest.
    const Case cases[] = {
        {"a semitone up", 64, 65, 0.6, 0.01, true},
        {"a fourth down", 65, 60, 0.62, 0.01, true},
        {"a fifth up", 60, 67, 0.6, 0.02, true},
        // A slow voice's key that swells from where it was placed.
        {"a swell from the placed start", 60, 65, 0.52, 0.3, false},
        // Struck right where it was placed.
        {"a start placed right", 60, 65, 0.52, 0.01, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, 0.45, 0.01, 0.05);
        synth::addSwellingKey (samples, c.second, c.keyDownSec, 1.3, c.swellSec, 0.05);
        const std::vector<ExtractedNote> placed {jobtest::noteAt (c.first, 0.1, 0.45),
                                                 jobtest::noteAt (c.second, 0.52, 1.3)};
        const auto notes = afterTheSwayPass (samples, placed);
        if (!c.moves)
        {
            jobtest::expectNotesUnchanged (notes, placed);
            continue;
        }
        ASSERT_EQ (notes.size(), 2u);
        // At the key-down, less the reach of the partials' windows ahead of their centres.
        EXPECT_NEAR (jobtest::startSec (notes[1]), c.keyDownSec - 0.01, 0.02) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), 0.45, 1e-9);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}
