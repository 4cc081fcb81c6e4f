// A note that swells in under the release of a note of another pitch, or out of a short rest,
// starts where its own partials begin to rise (from their floor, or from the old note's loud
// leakage), not where the pitch frames first follow it; a start the level places on an attack, or
// one whose partials sounded all along, stays.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/PartialOnsets.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const auto voice = synth::voiceOf;
} // namespace

TEST (PartialOnsets, ANoteSwellingUnderTheReleaseBeforeItStartsWhereItsPartialsRise)
{
    const double swellStart = 0.5;
    // The old note (A3) releases over 0.2 s from 0.55 s; the new one (D4) swells over 0.25 s
    // from 0.5 s and was placed at 0.66 s, where it had become the louder.
    const auto old = voice (57, 0.05, 0.7, 0.3, 0.2);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        std::vector<std::pair<int, std::pair<double, double>>> given; // pitch, seconds
        double start;   // where the last note should start
        double within;  // and how near
        double oldEnd = -1.0; // where the old note should end, when not where the new one starts
    };
    const Case cases[] = {
        {"a swell placed late", {old, voice (62, swellStart, 0.8, 0.3, 0.25)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, swellStart, 0.025},
        // The release was read as a piece of its own at the old pitch: the start reaches
        // through it and the piece goes.
        {"a swell behind a piece of the old note's release", {old, voice (62, swellStart, 0.8, 0.3, 0.25)},
         {{57, {0.05, 0.6}}, {57, {0.6, 0.66}}, {62, {0.66, 1.3}}}, swellStart, 0.025},
        // The level steps up where the start was placed: that is the note's attack.
        {"an attack placed where it is", {old, voice (62, 0.66, 0.64, 0.3, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, 0.66, 1e-6},
        // The new pitch's partials sounded under the old note from its start: no rise to place.
        {"partials sounding all along", {old, voice (62, swellStart, 0.8, 0.3, 0.25), voice (62, 0.05, 1.25, 0.03, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, 0.66, 1e-6},
        // Partials leaking a little more faintly than that (a chorused old note's spread) still
        // leave the swell's rise to be found.
        {"partials leaking faintly", {old, voice (62, swellStart, 0.8, 0.3, 0.25), voice (62, 0.05, 1.25, 0.022, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, swellStart, 0.05},
        // Leaking loudly, a little detuned (a chorus, the room): the partials never fall far
        // under the note's level, and the swell shows only as its climb from there.
        {"partials leaking loudly", {old, voice (62, swellStart, 0.8, 0.3, 0.25), voice (62.2, 0.05, 1.25, 0.07, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, swellStart, 0.05},
        // The new pitch sounding as loud as it will all along (a chord's held tone) has no
        // climb to place.
        {"partials at the note's level all along", {old, voice (62, 0.05, 1.25, 0.3, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, 0.66, 1e-6},
        // A softer key taken up under the old note's release, its attack masked by it, with a
        // faint trace of its partials (a leak some 40 dB under its level) in the frames before:
        // the walk back out of that silence finds the trace, not a swell, and the start stays.
        {"a faint trace before a masked attack", {old, voice (62, 0.66, 0.64, 0.08, 0.02), voice (62, 0.56, 0.1, 0.0008, 0.003)},
         {{57, {0.05, 0.66}}, {62, {0.66, 1.3}}}, 0.66, 1e-6},
        // A swell after a short rest, placed late by the pitch frames: the rest's quiet is its
        // floor, and the old note keeps its end.
        {"a swell after a short rest", {voice (57, 0.05, 0.45, 0.3, 0.05), voice (62, 0.75, 0.55, 0.3, 0.3)},
         {{57, {0.05, 0.5}}, {62, {0.85, 1.3}}}, 0.75, 0.03, 0.5},
        // A slow swell of nearly half a second under the old note's release.
        {"a long swell", {voice (57, 0.05, 0.9, 0.3, 0.45), voice (62, 0.45, 0.85, 0.3, 0.45)},
         {{57, {0.05, 0.87}}, {62, {0.87, 1.3}}}, 0.45, 0.04},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, 1.4, kRate);
        std::vector<ExtractedNote> notes;
        for (const auto& [pitch, span] : c.given)
            notes.push_back (noteAt (pitch, span.first, span.second));
        startNotesWhereTheirPartialsRise (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.start, c.within) << describe (notes);
        if (c.oldEnd < 0.0)
            EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-6) << "the old note ends where the new one starts";
        else
            EXPECT_NEAR (endSec (notes[0]), c.oldEnd, 1e-6) << "the old note keeps its end";
        EXPECT_NEAR (startSec (notes[0]), 0.05, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-6) << "the end stays";
    }
}

TEST (PartialOnsets, AStartStaysWhereAKeyThePitchFramesMissedHoldsTheSpanBeforeIt)
{
    // A3, then C4 that the pitch frames took for the end of the A3, then D4 from 0.62 s with a
    // soft attack, placed at 0.66 s. Walking back from there finds the C4's leakage at the D4's
    // partials; the D4 did not sound under the C4.
    const std::vector<synth::Tone> tones = {voice (57, 0.05, 0.35, 0.3, 0.1), voice (60, 0.35, 0.29, 0.3, 0.02),
                                            voice (62, 0.62, 0.68, 0.3, 0.06)};
    const auto samples = synth::render (tones, 1.4, kRate);
    std::vector<ExtractedNote> notes = {noteAt (57, 0.05, 0.66), noteAt (62, 0.66, 1.3)};
    startNotesWhereTheirPartialsRise (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
    ASSERT_EQ (notes.size(), 2u) << describe (notes);
    EXPECT_GT (startSec (notes[1]), 0.58) << describe (notes);
    EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-6);

    // The same D4 swelling in under the A3's release with no key between still moves back.
    const std::vector<synth::Tone> swell = {voice (57, 0.05, 0.62, 0.3, 0.2), voice (62, 0.45, 0.85, 0.3, 0.25)};
    const auto swellSamples = synth::render (swell, 1.4, kRate);
    std::vector<ExtractedNote> swellNotes = {noteAt (57, 0.05, 0.66), noteAt (62, 0.66, 1.3)};
    startNotesWhereTheirPartialsRise (swellNotes, swellSamples.data(), (int64_t)swellSamples.size(), kRate, 120.0, 0.0,
                                      0.04);
    ASSERT_EQ (swellNotes.size(), 2u) << describe (swellNotes);
    EXPECT_NEAR (startSec (swellNotes[1]), 0.45, 0.04) << describe (swellNotes);
}
