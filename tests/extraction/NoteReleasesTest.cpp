// Note ends from a note's own sound: a held tone that rings on after its release ends where the
// release begins, a struck tone that decays throughout keeps its whole length, a tremolo's troughs
// end nothing, and the notes of one line never overlap.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "SyntheticAudio.h"
#include "extraction/ExtractJob.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteReleases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    // Evidence of the level fixtures' two notes: silence before the first at 0.1 s, the second at
    // -18 dB from 1.6 s, and bodyDb (t) between them, never under -90 dB.
    template <typename BodyDb>
    PitchEvidence evidenceOfTwoNotes (BodyDb bodyDb)
    {
        return evidenceOfLevels (2.5, [&] (double t)
        {
            if (t < 0.1)
                return -90.0;
            if (t >= 1.6)
                return -18.0;
            return std::max (bodyDb (t), -90.0);
        });
    }

    // The level fixtures' two notes, the first from 0.1 s, the second from 1.6 to 2.2 s: only the
    // first one's end may have moved, to expectedEnd.
    void expectOnlyTheFirstEndAt (const std::vector<ExtractedNote>& notes, double expectedEnd, double within)
    {
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), expectedEnd, within) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 1.6, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6);
    }

    // A tone held for heldSec, then ringing on for tailSec in a release falling releaseDbPerSec;
    // decayDbPerSec shapes the held part (0: steady), tremoloDb swings it at 5 Hz.
    struct Shape
    {
        double heldSec, tailSec, releaseDbPerSec, decayDbPerSec, tremoloDb;
    };

    void shapeTone (std::vector<float>& samples, double onset, const Shape& s)
    {
        const auto first = (size_t)std::llround (onset * kRate);
        const auto count = (size_t)std::llround ((s.heldSec + s.tailSec) * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i)
        {
            const double t = (double)i / kRate;
            double db = -s.decayDbPerSec * std::min (t, s.heldSec);
            if (t > s.heldSec)
                db -= s.releaseDbPerSec * (t - s.heldSec);
            db += 0.5 * s.tremoloDb * (std::cos (2.0 * M_PI * 5.0 * t) - 1.0);
            samples[first + i] *= (float)std::pow (10.0, db / 20.0);
        }
    }

    // A note of pitch first at onset shaped as given, then a plain half-second note of pitch second
    // at secondOnset; a second of silence after it.
    std::vector<float> shapedThenPlain (int first, double onset, const Shape& shape, int second, double secondOnset)
    {
        synth::Tone a;
        a.midi = first;
        a.onset = onset;
        a.duration = shape.heldSec + shape.tailSec;
        a.amplitude = 0.3;
        a.harmonics = {0.5, 0.3, 0.2};
        synth::Tone b = a;
        b.midi = second;
        b.onset = secondOnset;
        b.duration = 0.5;
        auto samples = synth::render ({a, b}, secondOnset + 1.0, kRate);
        shapeTone (samples, onset, shape);
        return samples;
    }

    // Marks an onset of this strength at time t.
    void markOnset (PitchEvidence& ev, double t, double strength)
    {
        ev.frames[(size_t)std::lround (t * ev.sampleRate / ev.hop)].onsetStrength = (float)strength;
    }
} // namespace

// Each case: two notes, the first shaped as given, a rest, then a plain second note. The first
// must end no more than 50 ms before its release begins (or its sound ends, for a decay that never
// leaves its course) and before the release has fallen 6 dB (its ring goes on for 9 dB more), the
// second must begin at its onset, and neither may reach into the other.
TEST (NoteReleases, ANoteEndsWhereItsOwnSoundEnds)
{
    struct Case
    {
        const char* what;
        Shape shape;
        double expectedEnd; // seconds after the first note's onset
    };
    const Case cases[] = {
        // A pad's or a choir's ring: 0.6 s of release falling 25 dB a second after a 0.8 s hold.
        {"held, slow release", {0.8, 0.6, 25.0, 0.0, 0.0}, 0.8},
        // ... and a longer hold with a slow tremolo of 5 dB through it.
        {"held with tremolo, slow release", {1.6, 0.6, 25.0, 0.0, 5.0}, 1.6},
        // A struck note decaying 12 dB a second all through its sounding, cut short at the end.
        {"struck, decaying", {1.2, 0.04, 400.0, 12.0, 0.0}, 1.24},
        // A held note released sharply: nothing to move.
        {"held, sharp release", {0.7, 0.03, 600.0, 0.0, 0.0}, 0.73},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double onset = 0.2, second = onset + c.shape.heldSec + c.shape.tailSec + 0.25;
        const auto notes = extractSamples (shapedThenPlain (62, onset, c.shape, 67, second));
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 62);
        EXPECT_EQ (notes[1].midiNote, 67);
        EXPECT_GE (endSec (notes[0]), onset + c.expectedEnd - 0.05) << describe (notes);
        EXPECT_LE (endSec (notes[0]), onset + c.expectedEnd + 6.0 / c.shape.releaseDbPerSec + 0.01) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), second, 0.02) << describe (notes);
        EXPECT_LE (endSec (notes[0]), startSec (notes[1]));
    }
}

// The pass on its own: a note that runs past the next note's onset ends at that onset, and one
// whose level holds to its end keeps it.
TEST (NoteReleases, ANoteOfTheLineEndsAtTheNextOnsetAndASteadyNoteKeepsItsEnd)
{
    auto samples = synth::render ({[] {
                                      synth::Tone t;
                                      t.midi = 60;
                                      t.onset = 0.1;
                                      t.duration = 1.4;
                                      t.amplitude = 0.3;
                                      t.harmonics = {0.5};
                                      return t;
                                  }()},
                                  2.0, kRate);
    YinParams params;
    const auto evidence = trackPitchYin (samples.data(), (int64_t)samples.size(), kRate, params, nullptr);
    ASSERT_FALSE (evidence.frames.empty());
    // Beat 0 is frame 0's start, as the job places it.
    const double zero = frameStartTime (evidence, 0) * 2.0;
    std::vector<ExtractedNote> notes{noteAt (60, 0.1, 0.9), noteAt (60, 0.8, 1.5)};
    for (auto& n : notes)
        n.startBeat += zero;
    endNotesAtTheirDecay (notes, evidence, 120.0, zero, 0.04);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats - zero) * 0.5, 0.8, 1e-6);
    EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats - zero) * 0.5, 1.5, 0.02);
}

// A struck note that decays for seconds fades below where its pitch is still heard long before
// it is damped: it ends at the damping, not where its pitch faded. A held note that stops keeps
// the end its sound gives it, and the next note starts at its own onset.
TEST (NoteReleases, AStruckNoteIsFollowedDownItsDecayToWhereItIsDamped)
{
    struct Case
    {
        const char* what;
        double amplitude, decayDbPerSec, heldSec;
    };
    const Case cases[] = {
        // 45 dB down by the damping, far below where the pitch is lost.
        {"a long struck note", 0.3, 15.0, 3.0},
        // ... a quieter one, lower down still.
        {"a quiet struck note", 0.1, 12.0, 2.5},
        // A held note: nothing to follow.
        {"a held note", 0.3, 0.0, 1.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double onset = 0.2, damped = onset + c.heldSec, second = damped + 0.3;
        synth::Tone a;
        a.midi = 57;
        a.onset = onset;
        a.duration = c.heldSec + 0.05;
        a.amplitude = c.amplitude;
        a.harmonics = {0.5, 0.3, 0.2};
        synth::Tone b = a;
        b.midi = 60;
        b.onset = second;
        b.duration = 0.5;
        b.amplitude = 0.3;
        auto samples = synth::render ({a, b}, second + 1.0, kRate);
        shapeTone (samples, onset, {c.heldSec, 0.05, 400.0, c.decayDbPerSec, 0.0});
        const auto notes = extractSamples (std::move (samples));
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (startSec (notes[0]), onset, 0.02) << describe (notes);
        EXPECT_GE (endSec (notes[0]), damped - 0.05) << describe (notes);
        EXPECT_LE (endSec (notes[0]), damped + 0.03) << describe (notes);
        EXPECT_EQ (notes[1].midiNote, 60);
        EXPECT_NEAR (startSec (notes[1]), second, 0.02) << describe (notes);
    }
}

// The pass on its own, on levels made to order: a struck note's decay followed on from where its
// pitch was lost runs into a short piece at its own pitch with no attack (the faded note heard
// again where the next note's attack lifts the analysis window) and takes it in; a piece that is
// struck again stays a note of its own.
TEST (NoteReleases, AFollowedDecayTakesInTheRingHeardAgainButNotANoteStruckAgain)
{
    struct Case
    {
        const char* what;
        double pieceOnset;   // onset strength at the piece's start
        double dampedAt;     // where the level leaves the decay (seconds)
        size_t notesAfter;
        double firstEnd;
    };
    const Case cases[] = {
        {"damped after the ring piece", 0.0, 1.62, 2, 1.62},
        {"the next note's attack hides the damping", 0.0, 1.8, 2, 1.6},
        {"the piece is struck again", 3.0, 1.62, 3, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto ev = evidenceOfLevels (2.5, [&] (double t)
        {
            // A strike at 0.1 s decaying 15 dB a second, damped; the next note at 1.7 s.
            double db = t < 0.1 ? -90.0 : -20.0 - 15.0 * (t - 0.1) - (t > c.dampedAt ? 300.0 * (t - c.dampedAt) : 0.0);
            if (t >= 1.7 && (c.dampedAt < 1.7 || t < c.dampedAt + 0.5))
                db = -18.0;
            return std::max ((float)db, -90.0f);
        });
        markOnset (ev, 0.1, 8.0);
        markOnset (ev, 1.5, c.pieceOnset);
        markOnset (ev, 1.7, 8.0);
        // The segmenter's notes: the strike, cut where its pitch was lost; the piece; the next note.
        std::vector<ExtractedNote> notes{noteAt (57, 0.1, 1.0), noteAt (57, 1.5, 1.6), noteAt (60, 1.7, 2.2)};
        endNotesAtTheirDecay (notes, ev, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.notesAfter) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), c.firstEnd, 0.015) << describe (notes);
        EXPECT_NEAR (startSec (notes.back()), 1.7, 1e-6);
    }
}

// The pass on its own, on levels made to order: a held note whose release is followed, while it
// still sounds, by the same key played again softly (no onset told the segmenter) keeps its end,
// for the restrike splits to place the repeat; a release alone, one that swells or climbs only a
// little, a climb with no onset, and a soft note of another key are cut as before.
TEST (NoteReleases, ACutDoesNotDropTheKeyPlayedAgainSoftlyInTheRelease)
{
    struct Case
    {
        const char* what;
        double climbDb;    // how far the level climbs out of the release's trough at 0.7 s
        double onset;      // onset strength at the trough
        double againMidi;  // the key read from the trough on
        bool keepsItsEnd;
    };
    const Case cases[] = {
        {"the key played again", 14.0, 1.0, 60.0, true},
        {"the release alone", 0.0, 0.0, 60.0, false},
        {"a climb too small for a note", 6.0, 1.0, 60.0, false},
        {"a swell with no onset", 14.0, 0.0, 60.0, false},
        {"a soft note of another key", 14.0, 1.0, 62.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Held at -20 dB from 0.1 s, released at 0.6 s falling 300 dB a second to -50 dB; from
        // 0.7 s the level climbs by climbDb over 30 ms and holds to the note's end at 1.2 s.
        auto ev = evidenceOfLevels (1.6, [&] (double t)
        {
            if (t < 0.1 || t >= 1.2)
                return -90.0;
            if (t < 0.6)
                return -20.0;
            const double release = std::max (-20.0 - 300.0 * (t - 0.6), -50.0);
            return t < 0.7 ? release : -50.0 + c.climbDb * std::min ((t - 0.7) / 0.03, 1.0);
        });
        const double h = ev.hop / ev.sampleRate;
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            const double t = (double)i * h;
            ev.frames[i].candidateCount = 1;
            ev.frames[i].candidates[0] = {(float)hzOfMidi (t < 0.69 ? 60.0 : c.againMidi), 0.9f};
            ev.frames[i].clarity = 0.95f;
        }
        markOnset (ev, 0.1, 8.0);
        markOnset (ev, 0.7, c.onset);
        std::vector<ExtractedNote> notes{noteAt (60, 0.1, 1.2)};
        endNotesAtTheirDecay (notes, ev, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        if (c.keepsItsEnd)
            EXPECT_NEAR (endSec (notes[0]), 1.2, 1e-6) << describe (notes);
        else
            EXPECT_NEAR (endSec (notes[0]), 0.6, 0.03) << describe (notes);
    }
}

// The release's start on levels made to order: a note whose level turns off its body into a
// release's fall ends where the fall began, whether its body holds or decays, while a level that
// dips or fades and comes back, a decay that never turns steeper, or a fall that begins after the
// note's end moves nothing.
TEST (NoteReleases, ANoteEndsWhereItsReleaseBeganNotWhereItsLevelHadFallen)
{
    struct Case
    {
        const char* what;
        double bodyDbPerSec;    // the body's course (negative: decaying)
        double tremoloDb;       // swing of a 6 Hz tremolo through the body
        double dipAt;           // a 0.15 s dip of 8 dB that comes back (0: none)
        double releaseAt;       // where the level turns into the release (0: it never does)
        double releaseDbPerSec; // how fast the release falls
        double segmentEnd;      // the note's end before the pass
        double expectedEnd;
        double within;          // a slow release shows itself later
        double backAt = 0.0;    // where a fall swells back to the body's level (0: never)
    };
    const Case cases[] = {
        {"steady, then a release", 0.0, 0.0, 0.0, 1.0, 40.0, 1.3, 1.0, 0.02},
        {"steady, then a slow release", 0.0, 0.0, 0.0, 1.0, 25.0, 1.35, 1.0, 0.05},
        {"decaying, then damped", -12.0, 0.0, 0.0, 1.1, 80.0, 1.3, 1.1, 0.02},
        {"a deep tremolo and no release", 0.0, 10.0, 0.0, 0.0, 0.0, 1.5, 1.5, 0.02},
        {"a dip that comes back", 0.0, 0.0, 0.7, 0.0, 0.0, 1.5, 1.5, 0.02},
        {"a decay that never turns", -15.0, 0.0, 0.0, 0.0, 0.0, 1.5, 1.5, 0.02},
        {"the release after the note's end", 0.0, 0.0, 0.0, 1.2, 40.0, 0.9, 0.9, 0.02},
        {"a long fade that swells back", 0.0, 0.0, 0.0, 0.9, 60.0, 1.5, 1.5, 0.02, 1.54},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (2.5, [&] (double t)
        {
            double db = -20.0 + c.bodyDbPerSec * (t - 0.1);
            db += 0.5 * c.tremoloDb * (std::cos (2.0 * M_PI * 6.0 * (t - 0.1)) - 1.0);
            if (c.dipAt > 0.0 && t >= c.dipAt && t < c.dipAt + 0.15)
                db -= 8.0;
            if (c.releaseAt > 0.0 && t > c.releaseAt)
                db -= c.releaseDbPerSec * (t - c.releaseAt);
            if (c.backAt > 0.0 && t >= c.backAt)
                db = -21.0;
            // Silence before the strike; the next note at 1.6 s.
            return t < 0.1 ? -90.0 : t >= 1.6 ? -18.0 : std::max (db, -90.0);
        });
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, c.segmentEnd), noteAt (65, 1.6, 2.2)};
        endNotesWhereTheirReleasesBegin (notes, ev, 120.0, 0.0, 0.04);
        expectOnlyTheFirstEndAt (notes, c.expectedEnd, c.within);
    }
}

// A release start read while notes still touch is applied later to the note that grew out of the
// one it was read for: one whose start a pass moved a little either way, whose key changed, or
// whose end a pass moved, and the tail split off it; a head that ends before the
// release, a note that starts too late to keep its least length, a note added in the gap after
// it, the next note and a note joined to the next keep their ends, and reading alone moves nothing.
TEST (NoteReleases, AReleaseStartReadEarlierEndsTheNoteThatGrewOutOfTheOneItWasReadFor)
{
    // Steady from 0.1 s, released at 1.0 s falling 40 dB a second; the next note at 1.6 s.
    const auto ev = evidenceOfLevels (2.5, [] (double t)
    {
        double db = -20.0;
        if (t > 1.0)
            db -= 40.0 * (t - 1.0);
        return t < 0.1 ? -90.0 : t >= 1.6 ? -18.0 : std::max (db, -90.0);
    });
    const std::vector<ExtractedNote> read{noteAt (62, 0.1, 1.3), noteAt (65, 1.6, 2.2)};
    const auto found = findWhereReleasesBegin (read, ev, 120.0, 0.0, 0.04);
    ASSERT_EQ (found.size(), 2u);

    auto direct = read;
    endNotesWhereTheirReleasesBegin (direct, ev, 120.0, 0.0, 0.04);
    const double released = endSec (direct[0]);
    ASSERT_LT (released, 1.1) << describe (direct);
    ASSERT_GT (released, 0.9) << describe (direct);

    struct Case
    {
        const char* what;
        std::vector<ExtractedNote> notes;
        std::vector<double> ends; // each note's expected end, 0 for the release start
    };
    const Case cases[] = {
        {"the notes as read", read, {0.0, 2.2}},
        {"a start moved later and a key changed", {noteAt (61, 0.15, 1.3), noteAt (65, 1.55, 2.2)}, {0.0, 2.2}},
        {"a start moved ahead", {noteAt (62, 0.05, 1.3), noteAt (65, 1.6, 2.2)}, {0.0, 2.2}},
        {"an end moved later", {noteAt (62, 0.1, 1.45), noteAt (65, 1.6, 2.2)}, {0.0, 2.2}},
        {"an end pulled in past the release start", {noteAt (62, 0.1, 1.2), noteAt (65, 1.2, 2.2)}, {0.0, 2.2}},
        {"a head and a tail", {noteAt (62, 0.1, 0.6), noteAt (64, 0.6, 1.3), noteAt (65, 1.6, 2.2)},
         {0.6, 0.0, 2.2}},
        {"a tail from after the release start",
         {noteAt (62, 0.1, 1.2), noteAt (64, 1.2, 1.3), noteAt (65, 1.6, 2.2)},
         {0.0, 1.3, 2.2}},
        {"a note added in the gap", {noteAt (62, 0.1, 1.3), noteAt (66, 1.4, 1.55), noteAt (65, 1.6, 2.2)},
         {0.0, 1.55, 2.2}},
        {"joined to the next note", {noteAt (62, 0.1, 2.2)}, {2.2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto notes = c.notes;
        endNotesAtTheReleaseBeginningsFound (notes, found, 120.0, 0.04);
        ASSERT_EQ (notes.size(), c.notes.size()) << describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_NEAR (startSec (notes[k]), startSec (c.notes[k]), 1e-6) << describe (notes);
            EXPECT_EQ (notes[k].midiNote, c.notes[k].midiNote);
            EXPECT_NEAR (endSec (notes[k]), c.ends[k] > 0.0 ? c.ends[k] : released, 1e-6) << describe (notes);
        }
    }
}

// A note cut at its release start runs on to its end as read for the passes that place starts,
// never past the next note, and is cut again after them unless one of them ended it elsewhere; a
// note with no release to cut is left alone both ways.
TEST (NoteReleases, ANoteCutAtItsReleaseRunsOnForThePassesBetweenAndIsCutAgain)
{
    // Steady from 0.1 s, released at 1.0 s falling 40 dB a second; the next note at 1.6 s, held.
    const auto ev = evidenceOfLevels (2.5, [] (double t)
    {
        double db = -20.0;
        if (t > 1.0 && t < 1.6)
            db -= 40.0 * (t - 1.0);
        return t < 0.1 ? -90.0 : t >= 1.6 ? -18.0 : std::max (db, -90.0);
    });
    const std::vector<ExtractedNote> read{noteAt (62, 0.1, 1.3), noteAt (65, 1.6, 2.2)};
    const auto found = findWhereReleasesBegin (read, ev, 120.0, 0.0, 0.04);
    auto cut = read;
    endNotesAtTheReleaseBeginningsFound (cut, found, 120.0, 0.04);
    const double released = endSec (cut[0]);
    ASSERT_LT (released, 1.1) << describe (cut);
    ASSERT_NEAR (endSec (cut[1]), 2.2, 1e-6) << describe (cut);

    {
        SCOPED_TRACE ("run on, left alone, cut again");
        auto notes = cut;
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0);
        ASSERT_EQ (runOn.size(), 1u);
        EXPECT_NEAR (endSec (notes[0]), 1.3, 1e-6) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6) << describe (notes);
        endRunOnNotesAtTheirReleasesAgain (notes, runOn, 120.0, 0.04);
        EXPECT_NEAR (endSec (notes[0]), released, 1e-6) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6) << describe (notes);
    }
    {
        SCOPED_TRACE ("a next start moved ahead of the end as read");
        auto notes = cut;
        notes[1] = noteAt (65, 1.2, 2.2);
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0);
        EXPECT_NEAR (endSec (notes[0]), 1.2, 1e-6) << describe (notes);
        endRunOnNotesAtTheirReleasesAgain (notes, runOn, 120.0, 0.04);
        EXPECT_NEAR (endSec (notes[0]), released, 1e-6) << describe (notes);
    }
    {
        SCOPED_TRACE ("a pass between ended it elsewhere");
        auto notes = cut;
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0);
        notes[0] = noteAt (62, 0.1, 1.25);
        endRunOnNotesAtTheirReleasesAgain (notes, runOn, 120.0, 0.04);
        EXPECT_NEAR (endSec (notes[0]), 1.25, 1e-6) << describe (notes);
    }
    {
        SCOPED_TRACE ("a note a later pass lengthened");
        auto notes = cut;
        notes[0] = noteAt (62, 0.1, 1.2);
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0);
        EXPECT_TRUE (runOn.empty());
        EXPECT_NEAR (endSec (notes[0]), 1.2, 1e-6) << describe (notes);
    }
}

// Run on only where the read end reached the next note, a note whose release the cut parted
// from the next one is run on while one that left a gap even as read stays cut; and a start the
// passes between placed inside the release run on through goes back to where the run-on ended.
TEST (NoteReleases, OnlyANoteReadUpToTheNextRunsOnAndNoStartIsLeftInsideItsRelease)
{
    // Steady from 0.1 s, released at 1.0 s falling 40 dB a second; the next note at 1.6 s, held.
    const auto ev = evidenceOfLevels (2.5, [] (double t)
    {
        double db = -20.0;
        if (t > 1.0 && t < 1.6)
            db -= 40.0 * (t - 1.0);
        return t < 0.1 ? -90.0 : t >= 1.6 ? -18.0 : std::max (db, -90.0);
    });
    {
        SCOPED_TRACE ("read with a gap before the next note");
        const std::vector<ExtractedNote> read{noteAt (62, 0.1, 1.3), noteAt (65, 1.6, 2.2)};
        const auto found = findWhereReleasesBegin (read, ev, 120.0, 0.0, 0.04);
        auto notes = read;
        endNotesAtTheReleaseBeginningsFound (notes, found, 120.0, 0.04);
        const double released = endSec (notes[0]);
        ASSERT_LT (released, 1.1) << describe (notes);
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0, true);
        EXPECT_TRUE (runOn.empty());
        EXPECT_NEAR (endSec (notes[0]), released, 1e-6) << describe (notes);
    }
    {
        SCOPED_TRACE ("read up to the next note");
        const std::vector<ExtractedNote> read{noteAt (62, 0.1, 1.6), noteAt (65, 1.6, 2.2)};
        const auto found = findWhereReleasesBegin (read, ev, 120.0, 0.0, 0.04);
        auto cut = read;
        endNotesAtTheReleaseBeginningsFound (cut, found, 120.0, 0.04);
        const double released = endSec (cut[0]);
        ASSERT_LT (released, 1.1) << describe (cut);

        auto notes = cut;
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, found, 120.0, true);
        ASSERT_EQ (runOn.size(), 1u);
        EXPECT_NEAR (endSec (notes[0]), 1.6, 1e-6) << describe (notes);
        // A pass between moves the next start back into the release and ends the note there.
        notes[1] = noteAt (65, 1.4, 2.2);
        notes[0] = noteAt (62, 0.1, 1.4);
        keepStartsOutOfTheRunOnReleases (notes, runOn, 120.0, 0.04);
        EXPECT_NEAR (startSec (notes[1]), 1.6, 1e-6) << describe (notes);
        endRunOnNotesAtTheirReleasesAgain (notes, runOn, 120.0, 0.04);
        EXPECT_NEAR (endSec (notes[0]), released, 1e-6) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6) << describe (notes);

        // A start the pass left at or after where the run-on ended stays.
        auto kept = cut;
        const auto again = runNotesOnPastTheReleaseBeginningsFound (kept, found, 120.0, true);
        kept[1] = noteAt (65, 1.7, 2.2);
        keepStartsOutOfTheRunOnReleases (kept, again, 120.0, 0.04);
        EXPECT_NEAR (startSec (kept[1]), 1.7, 1e-6) << describe (kept);
    }
}

// Through the whole job: a held tone released slowly ends within a few blocks of its release's
// start, where following its level down by a fixed drop would end it a release's fall later.
TEST (NoteReleases, ASlowlyReleasedHeldNoteEndsAtItsReleaseInTheJob)
{
    struct Case
    {
        double releaseDbPerSec, within;
    };
    // A slow release takes longer to show itself.
    const Case cases[] = {{25.0, 0.05}, {40.0, 0.025}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseDbPerSec);
        const double onset = 0.2, held = 0.9, second = onset + held + 0.6;
        const auto notes = extractSamples (shapedThenPlain (64, onset, {held, 0.6, c.releaseDbPerSec, 0.0, 0.0}, 59, second));
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), onset + held, c.within) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), second, 0.02) << describe (notes);
    }
}

// A ringing note that the segmenter left in two pieces of its pitch with a gap between: the second
// piece, where the level goes on down its decay, is the same sound and joins the first. A piece
// struck again (an onset, or its level climbing), one at another pitch, or one after a long gap
// stays a note of its own.
TEST (NoteReleases, ARingingNoteLeftInPiecesAcrossAGapIsOneNote)
{
    struct Case
    {
        const char* what;
        double pieceStart;
        int piecePitch;
        double pieceOnset; // onset strength at the piece's start
        double climbDb;    // how far the level climbs at the piece's start
        size_t notesAfter;
    };
    const Case cases[] = {
        {"the ring heard on", 0.56, 62, 0.0, 0.0, 2},
        {"struck again", 0.56, 62, 3.0, 0.0, 3},
        {"struck again softly", 0.56, 62, 0.0, 6.0, 3},
        {"another pitch", 0.56, 64, 0.0, 0.0, 3},
        {"after a long gap", 0.8, 62, 0.0, 0.0, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto ev = evidenceOfLevels (2.0, [&] (double t)
        {
            // A strike at 0.1 s decaying 10 dB a second; the next note at 1.3 s.
            double db = t < 0.1 ? -90.0 : -20.0 - 10.0 * (t - 0.1);
            if (t >= c.pieceStart && t < 1.3)
                db += c.climbDb;
            return t >= 1.3 ? -18.0 : db;
        });
        markOnset (ev, 0.1, 8.0);
        markOnset (ev, c.pieceStart, c.pieceOnset);
        markOnset (ev, 1.3, 8.0);
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.5), noteAt (c.piecePitch, c.pieceStart, c.pieceStart + 0.15),
                                         noteAt (67, 1.3, 1.8)};
        endNotesAtTheirDecay (notes, ev, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.notesAfter) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 62);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        if (c.notesAfter == 2)
            EXPECT_GE (endSec (notes[0]), c.pieceStart + 0.15 - 0.02) << describe (notes);
        else
            EXPECT_NEAR (startSec (notes[1]), c.pieceStart, 1e-6) << describe (notes);
        EXPECT_NEAR (startSec (notes.back()), 1.3, 1e-6);
    }
}

// The passes on their own, on levels made to order: a note held briefly at its attack's level,
// whose level then falls away as a decay until a release turns it steeper, ends at that release,
// not where its decay began; a slow release to silence, a level that climbs again after its fall
// (another sound swelling in) and a short note keep the end their level gives.
TEST (NoteReleases, ADecayingNoteEndsWhereItsReleaseTurnsTheFallSteeper)
{
    struct Case
    {
        const char* what;
        double holdSec;      // the level holds from the strike at 0.1 s for this long
        double fallDbPerSec; // then falls this fast
        double fallSec;      // for this long (then climbs 20 dB a second)
        double releaseAt;    // until here, where it falls 300 dB a second (0: never)
        double segmentEnd;   // the segmenter's end
        double earliest, latest;
    };
    const Case cases[] = {
        // A synth bass's or a plucked string's decay from a short top, released at 0.75 s.
        {"held top, decay, release", 0.15, 35.0, 1.0, 0.75, 0.55, 0.73, 0.77},
        // ... a gentler decay.
        {"held top, slow decay, release", 0.2, 15.0, 1.0, 0.8, 0.6, 0.78, 0.82},
        // A pad's slow release to silence: no later turn.
        {"a slow release", 0.5, 25.0, 1.0, 0.0, 0.95, 0.6, 0.76},
        // A fall of 8 dB that climbs back 5 dB before the turn at 0.85 s.
        {"a fall that climbs again", 0.2, 40.0, 0.2, 0.85, 0.45, 0.3, 0.46},
        // A short note, its level off its course 0.1 s after the strike: too little to tell a
        // decay from a release by.
        {"a short note", 0.04, 50.0, 1.0, 0.45, 0.25, 0.12, 0.22},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (2.0, [&] (double t)
        {
            const double top = 0.1 + c.holdSec, until = c.releaseAt > 0.0 ? std::min (t, c.releaseAt) : t;
            double db = -20.0 - c.fallDbPerSec * std::clamp (until - top, 0.0, c.fallSec)
                        + 20.0 * std::max (0.0, until - top - c.fallSec);
            if (c.releaseAt > 0.0 && t > c.releaseAt)
                db -= 300.0 * (t - c.releaseAt);
            // Silence before the strike; the next note at 1.2 s.
            return t < 0.1 ? -90.0 : t >= 1.2 ? -18.0 : std::max (db, -90.0);
        });
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, c.segmentEnd), noteAt (65, 1.2, 1.8)};
        endNotesAtTheirDecay (notes, ev, 120.0, 0.0, 0.04);
        endNotesWhereTheirReleasesBegin (notes, ev, 120.0, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_GE (endSec (notes[0]), c.earliest) << describe (notes);
        EXPECT_LE (endSec (notes[0]), c.latest) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 1.2, 1e-6);
    }
}

// A note whose pitch read faded before its level did: where the level goes on near its body's
// course past the note's end (held, or decaying as it did) and then falls away as a release does,
// the note ends at that fall. A level that falls gently, one that had already sunk far under the
// course, and a fall under the next note leave the end where it was.
TEST (NoteReleases, ANoteWhoseLevelHoldsOnPastItsEndEndsAtTheReleaseAfter)
{
    struct Case
    {
        const char* what;
        double bodyDbPerSec;    // the body's course (negative: decaying)
        double afterEndDb;      // the level from the note's end on, under the course
        double fallAt;          // where the level then falls away
        double fallDbPerSec;    // how fast
        double expectedEnd;
    };
    const Case cases[] = {
        {"held on, then released", 0.0, -2.0, 0.9, 100.0, 0.9},
        {"decaying on, then damped", -30.0, 0.0, 0.9, 150.0, 0.9},
        {"held on, then fading gently", 0.0, -2.0, 0.9, 30.0, 0.6},
        {"a sound far under the body, then released", 0.0, -20.0, 0.9, 100.0, 0.6},
        {"held on under the next note, released there", 0.0, -2.0, 1.65, 100.0, 0.6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfTwoNotes ([&] (double t)
        {
            double db = -20.0 + c.bodyDbPerSec * (t - 0.1) + (t < 0.6 ? 0.0 : c.afterEndDb);
            if (t > c.fallAt)
                db -= c.fallDbPerSec * (t - c.fallAt);
            return db;
        });
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 0.6), noteAt (65, 1.6, 2.2)};
        extendNotesToTheReleaseAfterThem (notes, ev, 120.0, 0.0);
        // A fall shows over its first blocks, a few tens of ms before a steep one is under way.
        expectOnlyTheFirstEndAt (notes, c.expectedEnd, 0.03);
    }
}

// A held note read on past its key-up: where its level leaves its steady course in a release's
// steep fall and never climbs back, the note ends where that fall began. A gentle fade, a decaying
// note's damper, a dip the level climbs back from and a step down to a softer level leave the end
// where it was.
TEST (NoteReleases, AHeldNoteEndsAtAReleaseInsideIt)
{
    struct Case
    {
        const char* what;
        double bodyDbPerSec; // the note's course from 0.1 s (negative: decaying)
        double fallAt;       // where the level falls away
        double fallDbPerSec; // how fast
        double fallSec;      // for how long (then the level holds, or climbs back when climbBack)
        bool climbBack;
        double expectedEnd;
    };
    const Case cases[] = {
        {"held, then released", 0.0, 0.7, 150.0, 9.0, false, 0.7},
        {"held with a slight swell, then released", 10.0, 0.5, 200.0, 9.0, false, 0.5},
        {"held, then fading gently", 0.0, 0.7, 40.0, 9.0, false, 1.2},
        {"decaying, then damped", -40.0, 0.7, 200.0, 9.0, false, 1.2},
        {"held, dipping and climbing back", 0.0, 0.7, 150.0, 0.08, true, 1.2},
        {"held, stepping down to a softer level", 0.0, 0.7, 150.0, 0.04, false, 1.2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfTwoNotes ([&] (double t)
        {
            double db = -20.0 + c.bodyDbPerSec * (t - 0.1);
            if (t > c.fallAt && (t < c.fallAt + c.fallSec || !c.climbBack))
                db -= c.fallDbPerSec * std::min (t - c.fallAt, c.fallSec);
            return db;
        });
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 1.2), noteAt (65, 1.6, 2.2)};
        endHeldNotesAtAReleaseInsideThem (notes, ev, nullptr, 0, kRate, 120.0, 0.0);
        expectOnlyTheFirstEndAt (notes, c.expectedEnd, 0.02);
    }
}

// Falls that come the same time after each note's start, whatever the time to the next note, are
// the sound's envelope stage: the notes keep their ends. Falls at times that follow the playing
// are key-ups, and each note ends at its own.
TEST (NoteReleases, FallsAtTheSameTimeAfterEveryStartAreTheSoundsStageNotKeyUps)
{
    struct Case
    {
        const char* what;
        double fallAfter[3]; // each note's fall, seconds after its start
        bool cut;
    };
    const Case cases[] = {
        {"falling the same time after every start", {0.3, 0.3, 0.3}, false},
        {"falling where the playing lets go", {0.3, 0.45, 0.6}, true},
    };
    const double starts[] = {0.1, 1.0, 2.1}, ends[] = {0.85, 1.95, 3.3};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (4.0, [&] (double t)
        {
            for (int k = 2; k >= 0; --k)
                if (t >= starts[k])
                {
                    const double fallAt = starts[k] + c.fallAfter[k];
                    return std::max (-20.0 - (t > fallAt ? 150.0 * (t - fallAt) : 0.0), -90.0);
                }
            return -90.0;
        });
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 3; ++k)
            notes.push_back (noteAt (62 + 2 * k, starts[k], ends[k]));
        endHeldNotesAtAReleaseInsideThem (notes, ev, nullptr, 0, kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 3u) << describe (notes);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR (startSec (notes[(size_t)k]), starts[k], 1e-6);
            EXPECT_NEAR (endSec (notes[(size_t)k]), c.cut ? starts[k] + c.fallAfter[k] : ends[k], 0.02) << describe (notes);
        }
    }
}

// The same fall inside a note of a voice whose notes ring like struck ones (falling steadily from
// their strikes, darkening) is the voice's decay stage, not a key-up: the note keeps its end. A
// held voice's notes under the same level end at the fall.
TEST (NoteReleases, AStruckVoicesNoteKeepsItsEndPastAFallInsideIt)
{
    // Held at -20 dB, released at 0.7 s.
    const auto ev = evidenceOfTwoNotes ([] (double t) { return -20.0 - (t > 0.7 ? 150.0 * (t - 0.7) : 0.0); });
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.04}};
    for (const bool struckVoice : {true, false})
    {
        SCOPED_TRACE (struckVoice ? "struck" : "held");
        std::vector<float> samples ((size_t)(2.5 * kRate), 0.0f);
        struck::addStroke (samples, 62.0, 0.1, bar, struckVoice ? 0.3 : 100.0, 0.0, 0.0, struckVoice);
        std::vector<float> second (samples.size(), 0.0f);
        struck::addStroke (second, 65.0, 1.6, bar, struckVoice ? 0.3 : 100.0, 0.0, 0.0, struckVoice);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i < (size_t)(1.6 * kRate) ? samples[i] : 0.0f) + second[i];
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 1.2), noteAt (65, 1.6, 2.2)};
        endHeldNotesAtAReleaseInsideThem (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), struckVoice ? 1.2 : 0.7, 0.02) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6);
    }
}

// The same fall inside a note of a voice whose notes fall fast from their attacks, though evenly in
// colour (no darkening, so not a struck ring), is that voice's decay, not a key-up: the note keeps
// its end. A voice that holds its level, or fades only slowly, ends the note at the fall.
TEST (NoteReleases, AFastFallingVoicesNoteKeepsItsEndPastAFallInsideIt)
{
    struct Case
    {
        const char* what;
        double decayDbPerSec; // each note's fall from its attack
        bool cut;
    };
    const Case cases[] = {
        {"falling fast from every attack", 60.0, false},
        {"fading slowly", 20.0, true},
        {"holding its level", 0.0, true},
    };
    // Held at -20 dB, released at 0.7 s.
    const auto ev = evidenceOfTwoNotes ([] (double t) { return -20.0 - (t > 0.7 ? 150.0 * (t - 0.7) : 0.0); });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto samples = shapedThenPlain (62, 0.1, {1.4, 0.0, 0.0, c.decayDbPerSec, 0.0}, 65, 1.6);
        shapeTone (samples, 1.6, {0.5, 0.0, 0.0, c.decayDbPerSec, 0.0});
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, 1.2), noteAt (65, 1.6, 2.2)};
        endHeldNotesAtAReleaseInsideThem (notes, ev, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), c.cut ? 0.7 : 1.2, 0.02) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 2.2, 1e-6);
    }
}

// A struck note whose level decays on from its end to the next note as it did before, with no
// damper's fall, rings on to just before that note (in a fast line, the sooner by a share of the
// time between the strikes); a damper's fall on the way ends it there. A fast-decaying bar whose
// fall steepens less than a damper's would is following its own decay and rings on, unless the
// next note comes close after. A held note, a note damped or cut off right at its end, a gentle
// steepening of the decay and a note already ending at the next one stay as they were.
TEST (NoteReleases, ADecayingNoteWithNoDamperBeforeTheNextNoteRingsOnToIt)
{
    struct Case
    {
        const char* what;
        double bodyDbPerSec; // the note's course from its strike at 0.1 s (negative: decaying)
        double fallAt;       // where the level then falls away, if before the next note
        double fallDbPerSec; // how much faster than the course
        double foundEnd;     // the end the note has
        double next;         // the next note's start
        double expectedEnd;
        double within;       // a ring's end is reckoned from the next note; a fall shows over its
                             // first blocks, a few tens of ms before a steep one is under way
    };
    const Case cases[] = {
        {"decaying on to the next note", -60.0, 9.0, 0.0, 0.4, 1.6, 1.52, 0.005},
        {"decaying on to the next note of a fast line", -60.0, 9.0, 0.0, 0.16, 0.3, 0.27, 0.005},
        {"decaying on, then damped", -60.0, 0.9, 200.0, 0.4, 1.6, 0.9, 0.03},
        {"decaying on, its tail falling steeper long after its pitch faded", -60.0, 0.9, 100.0, 0.4, 1.6, 1.52, 0.005},
        {"decaying slowly, damped where its pitch faded", -20.0, 0.41, 120.0, 0.4, 1.6, 0.41, 0.03},
        {"decaying on, its decay steepening gently", -40.0, 0.9, 40.0, 0.4, 1.6, 1.52, 0.005},
        {"a fast bar falling on into its decay's steeper stage", -80.0, 0.45, 100.0, 0.4, 1.6, 1.52, 0.005},
        {"a fast bar damped", -80.0, 0.45, 250.0, 0.4, 1.6, 0.45, 0.03},
        {"a fast bar falling fast close before the next note", -80.0, 0.42, 100.0, 0.4, 0.54, 0.4, 0.02},
        {"damped at its end", -60.0, 0.4, 200.0, 0.4, 1.6, 0.4, 1e-6},
        {"cut off into silence just before its found end", -60.0, 0.38, 1e5, 0.4, 1.6, 0.4, 1e-6},
        {"held on at its level", 0.0, 9.0, 0.0, 0.4, 1.6, 0.4, 1e-6},
        {"ending at the next note already", -60.0, 9.0, 0.0, 1.59, 1.6, 1.59, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (c.next + 0.9, [&] (double t)
        {
            // Silence before the strike; the next note from c.next.
            if (t < 0.1)
                return -90.0;
            if (t >= c.next)
                return -18.0;
            double db = -20.0 + c.bodyDbPerSec * (t - 0.1);
            if (t > c.fallAt)
                db -= c.fallDbPerSec * (t - c.fallAt);
            return std::max (db, -120.0);
        });
        std::vector<ExtractedNote> notes{noteAt (74, 0.1, c.foundEnd), noteAt (77, c.next, c.next + 0.6)};
        ringDecayingNotesOnToTheNextNote (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), c.expectedEnd, c.within) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.next, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), c.next + 0.6, 1e-6);
    }
}

// A plucked string whose partials beat as it decays dips steeply again and again after its pitch
// read fades; a dip that leaves the ring at its course a tenth of a second on is a beat, not a
// damper, and the note rings on to just before the next one. A damper in the same beating ring
// still ends it, as does a beat's fall too close before the next note to tell from one.
TEST (NoteReleases, ABeatingRingRingsOnPastItsBeatsButNotPastADamper)
{
    struct Case
    {
        const char* what;
        double beatsUntil; // the ring beats from its found end at 0.4 s to here
        double dampedAt;   // a damper's fall of 200 dB a second from here, if before the next note
        double next;       // the next note's start
        double expectedEnd;
        double within;
    };
    const Case cases[] = {
        {"beating on to the next note", 0.85, 9.0, 1.0, 0.92, 0.005},
        {"beating, then damped", 0.65, 0.8, 1.0, 0.8, 0.03},
        {"a beat close before the next note", 0.5, 9.0, 0.5, 0.4, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (c.next + 0.9, [&] (double t)
        {
            if (t < 0.1)
                return -90.0;
            if (t >= c.next)
                return -18.0;
            // Decaying 60 dB a second; every 120 ms a beat dips 6 dB over 40 ms and climbs back
            // over the next 40.
            double db = -20.0 - 60.0 * (t - 0.1);
            if (t >= 0.405 && t < c.beatsUntil)
            {
                const double phase = std::fmod (t - 0.405, 0.12);
                db -= phase < 0.04 ? 150.0 * phase : phase < 0.08 ? 6.0 - 150.0 * (phase - 0.04) : 0.0;
            }
            if (t > c.dampedAt)
                db -= 200.0 * (t - c.dampedAt);
            return std::max (db, -120.0);
        });
        std::vector<ExtractedNote> notes{noteAt (74, 0.1, 0.4), noteAt (77, c.next, c.next + 0.6)};
        ringDecayingNotesOnToTheNextNote (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), c.expectedEnd, c.within) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.next, 1e-6);
    }
}

// A note that runs right up to the next one ended there only because notes of one line never
// overlap: it ends a share of its time to the next before it (at most a lead of 80 ms).
// A note ending before the next, the last note, and a note whose pitch read slides into the next
// note's keep their ends.
TEST (NoteReleases, ANoteRunUpToTheNextEndsALittleBeforeItUnlessItSlidesIntoIt)
{
    struct Case
    {
        const char* what;
        double start, end, next; // the first note's found times and the second's start
        double slideSec;         // the pitch read glides from 62 to 66 over this long before next
        double expectedEnd;
    };
    const Case cases[] = {
        {"run up to the next note", 0.1, 0.6, 0.6, 0.0, 0.54},
        {"run up to the next note after a long one", 0.1, 1.1, 1.1, 0.0, 1.02},
        {"run up to the next note of a fast line", 0.1, 0.2, 0.2, 0.0, 0.188},
        {"run up to the next note, its read stepping over in a frame", 0.1, 0.6, 0.6, 0.006, 0.54},
        {"ending before the next note", 0.1, 0.57, 0.6, 0.0, 0.57},
        {"sliding into the next note", 0.1, 0.6, 0.6, 0.06, 0.6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto ev = evidenceOfLevels (2.0, [] (double) { return -20.0; });
        const double h = ev.hop / ev.sampleRate;
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            const double t = (double)i * h;
            const double glide = c.slideSec > 0.0 ? std::clamp ((t - (c.next - c.slideSec)) / c.slideSec, 0.0, 1.0)
                                                  : (t >= c.next ? 1.0 : 0.0);
            ev.frames[i].candidateCount = 1;
            ev.frames[i].candidates[0] = {(float)(440.0 * std::pow (2.0, (62.0 + 4.0 * glide - 69.0) / 12.0)), 0.9f};
        }
        std::vector<ExtractedNote> notes{noteAt (62, c.start, c.end), noteAt (66, c.next, c.next + 0.5)};
        endTouchingNotesJustBeforeTheNext (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), c.start, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), c.expectedEnd, 1e-6) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.next, 1e-6);
        // The last note has no next one to end before.
        EXPECT_NEAR (endSec (notes[1]), c.next + 0.5, 1e-6) << describe (notes);
    }
}

// A voice whose sound falls away slowly in its rests (a pad's or a choir's long release) rings
// through a short rest into the next note as if still held, so a note of it run up to the next one
// ends a larger share of its time before that note (at most 100 ms); a voice whose sound stops
// fast in its rests, and one never heard in a rest, keep the short lead.
TEST (NoteReleases, ANoteOfAVoiceThatRingsOnInItsRestsEndsFurtherBeforeTheNext)
{
    struct Case
    {
        const char* what;
        double restFallDbPerSec; // how fast the level falls after a note followed by a rest
        bool rests;              // whether the line has rests at all
        double expectedEnd;
    };
    const Case cases[] = {
        {"a slow release in the rests", 20.0, true, 1.625},
        {"a release of 50 dB a second in the rests", 50.0, true, 1.625},
        {"a release of 100 dB a second in the rests", 100.0, true, 1.64},
        {"a fast release in the rests", 300.0, true, 1.64},
        {"no rests to read", 20.0, false, 1.64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Held notes at -20 dB: one over [0.1, 0.6) and, after a rest, two run into each other
        // over [1.2, 1.7) and [1.7, 2.2), the last one followed by a rest too; without rests the
        // line is held on throughout.
        const double lastEnd = c.rests ? 2.2 : 3.0;
        const auto ev = evidenceOfLevels (3.0, [&] (double t)
        {
            if (t < 0.1)
                return -90.0;
            if (!c.rests || t < 0.6 || (t >= 1.2 && t < 2.2))
                return -20.0;
            const double released = t < 1.2 ? 0.6 : 2.2;
            return std::max (-20.0 - c.restFallDbPerSec * (t - released), -90.0);
        });
        std::vector<ExtractedNote> notes{noteAt (62, 0.1, c.rests ? 0.6 : 1.2), noteAt (64, 1.2, 1.7),
                                         noteAt (66, 1.7, lastEnd)};
        endTouchingNotesJustBeforeTheNext (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 3u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 1.2, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), c.expectedEnd, 1e-6) << describe (notes);
        EXPECT_NEAR (startSec (notes[2]), 1.7, 1e-6);
        EXPECT_NEAR (endSec (notes[2]), lastEnd, 1e-6) << describe (notes);
    }
}
