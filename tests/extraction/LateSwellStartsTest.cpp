// A note that swelled in under the release of a note of another pitch, and was taken up only
// where it had nearly reached its level, starts where its own partials left their floor, and one
// taken up lower in a straight climb where that climb began; the old note ends there; a start on
// an attack, one at the foot of its own swell, and one whose partials sounded near their level
// all along stay. A slow curved swell after the old note's end, taken up low in its climb,
// starts at the foot of that climb, the old note keeping its end. A swell after a long rest, or a
// song's first note, taken up late starts where it climbed out of the quiet; one placed at its
// foot, an attack, and one a louder unfound note runs into stay.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LateSwellStarts.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const auto voice = synth::voiceOf;

    using GivenNotes = std::vector<std::pair<int, std::pair<double, double>>>; // pitch, seconds

    std::vector<ExtractedNote> notesAt (const GivenNotes& given)
    {
        std::vector<ExtractedNote> notes;
        for (const auto& [pitch, span] : given)
            notes.push_back (noteAt (pitch, span.first, span.second));
        return notes;
    }

    // The given notes over the rendered tones, in the order given, after the pass.
    std::vector<ExtractedNote> afterThePass (const std::vector<synth::Tone>& tones, const GivenNotes& given)
    {
        const auto samples = synth::render (tones, 1.4, kRate);
        auto notes = notesAt (given);
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        return notes;
    }
} // namespace

TEST (LateSwellStarts, ANoteTakenUpLateInItsSwellStartsWhereItsPartialsLeaveTheFloor)
{
    // The old note (A3) releases over 0.2 s; the new one (D4) swells over 0.25 s from 0.5 s.
    const auto old = voice (57, 0.05, 0.7, 0.3, 0.2);
    const auto swell = voice (62, 0.5, 0.8, 0.3, 0.25);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        double placed; // where the new note was placed, the old one ending there
        double start;  // where the new note should start
        double within; // and how near
    };
    const Case cases[] = {
        {"a swell taken up where it reached its level", {old, swell}, 0.74, 0.5, 0.03},
        {"a swell taken up in its upper half", {old, swell}, 0.68, 0.5, 0.03},
        // Its partials still well under their level at the placed start, yet climbing along a
        // straight line from the swell's start (an envelope's linear attack): the line finds it.
        {"a swell taken up a third of the way in", {old, swell}, 0.58, 0.5, 0.03},
        // Placed at the foot of its swell: its partials are still far under their level.
        {"a swell placed at its foot", {old, swell}, 0.51, 0.51, 1e-6},
        // The level steps up where the start was placed: that is the note's attack.
        {"an attack placed where it is", {old, voice (62, 0.74, 0.56, 0.3, 0.003)}, 0.74, 0.74, 1e-6},
        // The new pitch sounding under the old note within a few dB of its level (a chord's
        // tone): no floor for a swell to leave.
        {"partials sounding near their level all along", {old, swell, voice (62, 0.05, 1.25, 0.12, 0.003)}, 0.74,
         0.74, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, 1.4, kRate);
        std::vector<ExtractedNote> notes {noteAt (57, 0.05, c.placed), noteAt (62, c.placed, 1.3)};
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.start, c.within) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-6) << "the old note ends where the new one starts";
        EXPECT_NEAR (startSec (notes[0]), 0.05, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-6) << "the end stays";
    }
}

TEST (LateSwellStarts, RepeatsOfTheOldPitchStay)
{
    const auto old = voice (57, 0.05, 0.7, 0.3, 0.2);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        GivenNotes given;
    };
    const Case cases[] = {
        // A repeat of the old pitch is the restrike passes' to place.
        {"a repeat swelling under the old note", {old, voice (57, 0.5, 0.8, 0.3, 0.25)},
         {{57, {0.05, 0.74}}, {57, {0.74, 1.3}}}},
        {"a repeat swelling in after a long rest", {voice (57, 0.05, 0.3, 0.3, 0.05), voice (57, 0.8, 0.55, 0.3, 0.25)},
         {{57, {0.05, 0.35}}, {57, {0.98, 1.3}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass (c.tones, c.given);
        const auto given = notesAt (c.given);
        ASSERT_EQ (notes.size(), given.size()) << describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_NEAR (startSec (notes[i]), startSec (given[i]), 1e-9) << describe (notes);
            EXPECT_NEAR (endSec (notes[i]), endSec (given[i]), 1e-9) << describe (notes);
        }
    }
}

TEST (LateSwellStarts, ASwellBeatingAgainstTheOldNoteIsNoAttack)
{
    // A step up (D5 to D#5) swelling in under the old note's release: the two beat at their
    // difference, 35 Hz, so the level over a few milliseconds leaps at every beat. Placed where
    // it leaps, the start is still late in its swell.
    const auto samples = synth::render ({voice (74, 0.05, 0.7, 0.3, 0.2), voice (75, 0.5, 0.8, 0.3, 0.25)}, 1.4, kRate);
    for (const double placed : {0.645, 0.675})
    {
        SCOPED_TRACE (placed);
        std::vector<ExtractedNote> notes {noteAt (74, 0.05, placed), noteAt (75, placed, 1.3)};
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 0.5, 0.03) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-6) << "the old note ends where the new one starts";
    }
}

TEST (LateSwellStarts, ASlowSwellAfterAGapStartsAtTheFootOfItsClimb)
{
    // The old note (A4) was found ending at 0.46 s, where its release began; the new one (D4)
    // swells in from 0.5 s under that release, its amplitude climbing as the cube of time over
    // 0.3 s (a curve no straight line fits, and the old release hides its step in the level), and
    // was taken up where it had grown loud enough, its partials still far under their level.
    const auto old = voice (69, 0.05, 0.66, 0.3, 0.2);
    auto curved = [] (double onset, double ramp) {
        auto t = voice (62, onset, 0.8, 0.3, ramp);
        t.attackPower = 3.0;
        return t;
    };
    struct Case
    {
        const char* what;
        synth::Tone swell;
        double placed; // where the new note was placed
        double start;  // where it should start
        double within; // and how near
    };
    const Case cases[] = {
        // The cube's first tens of milliseconds lie under the old note's leak: the climb shows
        // from about 0.55 s.
        {"a curved swell taken up a third of the way in", curved (0.5, 0.3), 0.6, 0.54, 0.04},
        {"a curved swell taken up a little earlier", curved (0.5, 0.3), 0.58, 0.54, 0.04},
        // Placed at the foot of its climb: it stays.
        {"a curved swell placed at its foot", curved (0.5, 0.3), 0.51, 0.51, 1e-6},
        // Its partials leap at the placed start: an attack, placed where it is.
        {"an attack placed where it is", voice (62, 0.5, 0.8, 0.3, 0.003), 0.5, 0.5, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({old, c.swell}, 1.4, kRate);
        std::vector<ExtractedNote> notes {noteAt (69, 0.05, 0.46), noteAt (62, c.placed, 1.3)};
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.start, c.within) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-6) << "the end stays";
        EXPECT_NEAR (startSec (notes[0]), 0.05, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), 0.46, 1e-6) << "the old note, ended before the climb, keeps its end";
    }
}

TEST (LateSwellStarts, ASwellAfterARestStartsWhereItClimbedOutOfTheQuiet)
{
    // The old note (A3) ends at 0.35 s; the new one (D4) swells over 0.25 s from 0.8 s, out of
    // the silence of a long rest.
    const auto old = voice (57, 0.05, 0.3, 0.3, 0.05);
    const auto swell = voice (62, 0.8, 0.55, 0.3, 0.25);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        GivenNotes given; // found notes
        double start;     // where the last should start
        double within;    // and how near
    };
    const Case cases[] = {
        {"a swell after a long rest taken up late", {old, swell}, {{57, {0.05, 0.35}}, {62, {0.98, 1.3}}}, 0.8, 0.03},
        // The song's first note: its look back reaches the audio's start.
        {"a first note taken up late in its swell", {voice (62, 0.3, 0.8, 0.3, 0.25)}, {{62, {0.48, 1.1}}}, 0.3, 0.03},
        {"a swell after a long rest placed at its foot", {old, swell}, {{57, {0.05, 0.35}}, {62, {0.81, 1.3}}}, 0.81,
         1e-6},
        {"an attack after a long rest", {old, voice (62, 0.8, 0.55, 0.3, 0.003)},
         {{57, {0.05, 0.35}}, {62, {0.8, 1.3}}}, 0.8, 1e-6},
        // Two louder notes the job did not find (D4, then C#4, whose partials reach the new
        // note's) run into the new one where it was placed: the rest was none, and the look back
        // would walk over them to the first one's start.
        {"louder unfound notes running into it",
         {old, voice (62, 0.45, 0.18, 0.6, 0.01), voice (61, 0.63, 0.18, 0.3, 0.01), voice (62, 0.8, 0.55, 0.3, 0.01)},
         {{57, {0.05, 0.35}}, {62, {0.8, 1.3}}}, 0.8, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass (c.tones, c.given);
        const auto given = notesAt (c.given);
        ASSERT_EQ (notes.size(), given.size()) << describe (notes);
        EXPECT_NEAR (startSec (notes.back()), c.start, c.within) << describe (notes);
        EXPECT_NEAR (endSec (notes.back()), endSec (given.back()), 1e-9) << "the end stays";
        for (size_t i = 0; i + 1 < notes.size(); ++i)
        {
            EXPECT_NEAR (startSec (notes[i]), startSec (given[i]), 1e-9) << describe (notes);
            EXPECT_NEAR (endSec (notes[i]), endSec (given[i]), 1e-9) << "the note before the rest keeps its end";
        }
    }
}
