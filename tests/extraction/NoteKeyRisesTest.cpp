// A key of a slow voice swelling in under the last one's long ring, read as one note with it, is
// split where the new key's harmonics rise past the note's own and take the lead, and the part
// after takes that key; a held note whose level or pitch swings, and a note under the last key's
// ring, stay whole. A soft key rising out of a loud key's release is split off though it leads
// only once the release has faded. Two of a run's keys read as one note at the later key are split, and the
// part before takes its own key.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/NoteKeyRises.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTempo = 120.0; // half a second a beat

    struct Key
    {
        double key, onset, offset;
        double swellSec = 0.06;
        double fadeSec = 0.05; // after the key-up
        double level = 1.0;
        double tremoloDepth = 0.0; // of a 4 Hz swell and sag of the level
        double vibratoCents = 0.0; // at 5.5 Hz
        int voices = 3;
    };

    // Voices (three unless told) detuned by 12 cents, eight harmonics at 1/h.
    void addKey (std::vector<float>& samples, const Key& k)
    {
        for (int v = 0; v < k.voices; ++v)
        {
            double phase = 1.3 * v;
            const auto end = std::min (samples.size(), (size_t)((k.offset + 5.0 * k.fadeSec) * kRate));
            for (auto i = (size_t)(k.onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate;
                phase += kTwoPi * synth::hzFromMidi (k.key + ((v - 1) * 12.0 + k.vibratoCents * std::sin (kTwoPi * 5.5 * (t - k.onset))) / 100.0) / kRate;
                const double swell = std::min (1.0, (t - k.onset) / k.swellSec);
                const double fade = t < k.offset ? 1.0 : std::exp (-(t - k.offset) / k.fadeSec);
                const double tremolo = 1.0 - k.tremoloDepth * 0.5 * (1.0 - std::cos (kTwoPi * 4.0 * (t - k.onset)));
                double s = 0.0;
                for (int h = 1; h <= 8; ++h)
                    s += std::sin (phase * h + 0.4 * h * v) / h;
                samples[i] += (float)(0.1 * k.level * swell * fade * tremolo * s);
            }
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<Key>& keys, std::vector<ExtractedNote> notes)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        for (const auto& k : keys)
            addKey (samples, k);
        splitNotesWhereANewKeyRises (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (NoteKeyRises, AKeySwellingInUnderTheLastOnesRingStartsANoteAtItsOwnKey)
{
    struct Case
    {
        const char* what;
        int first, second;
        double changeSec, endSec;
        double firstFadeSec, secondSwellSec;
    };
    const Case cases[] = {
        // The first key rings on for a third of a second under the second, which swells in over
        // 60 ms: their sums stay close, and the second leads only now and then. The notes last
        // most of a second: too long for the pass that looks only at a run's short notes.
        {"a step up", 64, 66, 0.6, 0.9, 0.3, 0.06},
        {"a semitone up", 60, 61, 0.6, 0.9, 0.3, 0.06},
        {"a third down", 67, 64, 0.6, 0.9, 0.3, 0.06},
        {"a step up early in the note", 64, 66, 0.45, 0.9, 0.3, 0.06},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass ({{(double)c.first, 0.2, c.changeSec, 0.06, c.firstFadeSec},
                                          {(double)c.second, c.changeSec, c.endSec, c.secondSwellSec}},
                                         {jobtest::noteAt (c.first, 0.2, c.endSec)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
        EXPECT_NEAR (notes[1].startBeat * 0.5, c.changeSec, 0.05); // within the onset tolerance of the scoring
        EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9);
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, c.endSec, 1e-9);
    }
}

TEST (NoteKeyRises, AHeldNoteThatSwingsOrBeginsUnderTheLastKeysRingStaysWhole)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        // The level sags to a quarter and swells back, four times a second.
        {"a deep tremolo", {{64.0, 0.2, 0.9, 0.06, 0.05, 1.0, 0.75}}},
        // An 80-cent vibrato at 5.5 Hz: its crests read a semitone above and below in turn.
        {"a wide vibrato", {{64.0, 0.2, 0.9, 0.06, 0.05, 1.0, 0.0, 80.0}}},
        // The last note's key rings on under this one, fading over 0.3 s: it leads at first
        // but only falls.
        {"the last key ringing out under it", {{66.0, 0.0, 0.2, 0.06, 0.3}, {64.0, 0.2, 0.9}}},
        // A plain tone held a step above at half the level, under a note whose level sags to a
        // quarter: the tone leads in each sag, but its own sum never rises.
        {"a tremolo over a held neighbour", {{64.0, 0.2, 0.9, 0.06, 0.05, 1.0, 0.75}, {66.0, 0.0, 0.9, 0.06, 0.05, 0.5, 0.0, 0.0, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass (c.keys, {jobtest::noteAt (64, 0.2, 0.9)});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, 64);
        EXPECT_NEAR (notes[0].startBeat * 0.5, 0.2, 1e-9);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 0.5, 0.9, 1e-9);
    }
}

TEST (NoteKeyRises, ASoftKeyRisingOutOfALoudKeysReleaseStartsANoteAtItsOwnKey)
{
    struct Case
    {
        const char* what;
        int first, second;
    };
    // A loud key let go at 0.6 s rings out over 0.15 s under a key played at a third of its
    // level: the soft key leads only once the ring has faded, long after its own rise.
    const Case cases[] = {
        {"a step up", 64, 66},
        {"a step down", 66, 64},
        {"a third up", 62, 65},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass ({{(double)c.first, 0.2, 0.6, 0.03, 0.15},
                                          {(double)c.second, 0.6, 0.95, 0.06, 0.05, 0.3}},
                                         {jobtest::noteAt (c.first, 0.2, 0.95)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
        EXPECT_NEAR (notes[1].startBeat * 0.5, 0.6, 0.05);
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, 0.95, 1e-9);
    }
}

namespace
{
    std::vector<ExtractedNote> afterTheTailPass (const std::vector<Key>& keys, std::vector<ExtractedNote> notes)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        for (const auto& k : keys)
            addKey (samples, k);
        splitNotesWhoseLastFramesAnotherKeyLeads (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                  0.04);
        return notes;
    }
} // namespace

TEST (NoteKeyRises, AShortKeyReadAsTheLastFramesOfTheNoteBeforeStartsANoteAtItsOwnKey)
{
    struct Case
    {
        const char* what;
        int first, hidden, next;
        double firstFadeSec;
    };
    const Case cases[] = {
        // A run's keys of 90 ms, the first ringing on under the hidden one; the note after
        // follows at a third key.
        {"a step up", 64, 66, 62, 0.1},
        {"a semitone down", 64, 63, 67, 0.1},
        {"a third up under a longer ring", 60, 63, 65, 0.2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterTheTailPass ({{(double)c.first, 0.2, 0.29, 0.03, c.firstFadeSec},
                                              {(double)c.hidden, 0.29, 0.38, 0.03},
                                              {(double)c.next, 0.38, 0.7, 0.03}},
                                             {jobtest::noteAt (c.first, 0.2, 0.38), jobtest::noteAt (c.next, 0.38, 0.7)});
        ASSERT_EQ (notes.size(), 3u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.hidden);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.29, 0.05); // within the onset tolerance of the scoring
        EXPECT_NEAR (jobtest::endSec (notes[0]), jobtest::startSec (notes[1]), 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 0.38, 1e-9);
        EXPECT_EQ (notes[2].midiNote, c.next);
        EXPECT_NEAR (jobtest::startSec (notes[2]), 0.38, 1e-9);
    }
}

TEST (NoteKeyRises, AShortNoteWhoseLastFramesTheNextKeyLeadsStaysWhole)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        std::vector<ExtractedNote> notes;
    };
    const Case cases[] = {
        // The next key is struck 60 ms before the note found for it: it leads this note's last
        // frames, and a piece cut there would only repeat the next note's key.
        {"the next note found a little late", {{64.0, 0.2, 0.34, 0.03, 0.03}, {66.0, 0.34, 0.7, 0.03}},
         {jobtest::noteAt (64, 0.2, 0.4), jobtest::noteAt (66, 0.4, 0.7)}},
        // The note's own key to its end, the last key ringing out under it.
        {"the last key ringing out under it", {{66.0, 0.0, 0.2, 0.03, 0.2}, {64.0, 0.2, 0.38, 0.03}, {69.0, 0.38, 0.7, 0.03}},
         {jobtest::noteAt (64, 0.2, 0.38), jobtest::noteAt (69, 0.38, 0.7)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterTheTailPass (c.keys, c.notes);
        ASSERT_EQ (notes.size(), c.notes.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, c.notes[i].midiNote);
            EXPECT_NEAR (notes[i].startBeat, c.notes[i].startBeat, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats, c.notes[i].lengthBeats, 1e-9);
        }
    }
}

TEST (NoteKeyRises, AKeyChangeInANoteAsTheLaterPassesPlaceItIsFound)
{
    // A slow voice's line with a run of three 100 ms keys in it (62, 61, 63 from 0.9 s), each key
    // swelling in over 60 ms and ringing 120 ms after its key-up. The passes after the key-change
    // split first place one note over the three keys.
    const double keys[][3] = {{0.3, 0.55, 61}, {0.55, 0.65, 62}, {0.65, 0.9, 60}, {0.9, 1.0, 62},
                              {1.0, 1.1, 61},  {1.1, 1.2, 63},   {1.2, 1.3, 66},  {1.3, 1.4, 65},
                              {1.4, 1.8, 63},  {1.8, 1.9, 61},   {1.9, 2.3, 64},  {2.3, 2.4, 62}};
    std::vector<float> samples ((size_t)(2.4 * kRate), 0.0f);
    for (const auto& k : keys)
        addKey (samples, {k[2], k[0], k[1], 0.06, 0.12, 0.5});
    const auto notes = jobtest::extractSamples (samples);
    for (const auto& k : keys)
    {
        if (k[0] < 0.85 || k[0] > 1.15)
            continue;
        SCOPED_TRACE (k[2]);
        const bool found = std::any_of (notes.begin(), notes.end(), [&] (const ExtractedNote& n)
                                        { return std::abs (jobtest::startSec (n) - k[0]) <= 0.05
                                                 && std::abs (jobtest::pitchOf (n) - k[2]) < 0.5; });
        EXPECT_TRUE (found) << jobtest::describe (notes);
    }
}

TEST (NoteKeyRises, AKeyASemitoneOrStepAwaySwellingInUnderTheLastOnesLongRingStartsANoteAtItsOwnKey)
{
    // The first key rings on for a third of a second under the second: the two keys' partials lie
    // near enough that a sum reaching wide about each harmonic takes in the window's spread of the
    // neighbour's partials as well as its own, and the new key never rises clear of the old one.
    struct Case
    {
        const char* what;
        int first, second;
    };
    const Case cases[] = {
        {"a semitone down from middle C", 60, 59},
        {"a semitone down below it", 54, 53},
        {"a semitone down lower", 53, 52},
        {"a step up low", 42, 44},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass ({{(double)c.first, 0.2, 0.6, 0.06, 0.3}, {(double)c.second, 0.6, 0.9, 0.06}},
                                         {jobtest::noteAt (c.first, 0.2, 0.9)});
        ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, 0.05); // within the onset tolerance of the scoring
        EXPECT_NEAR (jobtest::endSec (notes[0]), jobtest::startSec (notes[1]), 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 0.9, 1e-9);
    }
}

namespace
{
    std::vector<ExtractedNote> afterTheOpeningPass (const std::vector<Key>& keys, std::vector<ExtractedNote> notes)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        for (const auto& k : keys)
            addKey (samples, k);
        splitNotesWhoseFirstFramesAnotherKeyLeads (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                   0.04);
        return notes;
    }
} // namespace

TEST (NoteKeyRises, TwoRunKeysReadAsOneNoteAtTheLaterKeySplitAndTheFirstTakesItsOwnKey)
{
    struct Case
    {
        const char* what;
        int hidden, later;
    };
    const Case cases[] = {
        {"a step up", 64, 66},
        {"a semitone down", 64, 63},
        {"a step down", 62, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Run keys of 100 ms after a rest, found as one note named for the later key.
        const auto notes = afterTheOpeningPass ({{(double)c.hidden, 0.3, 0.4, 0.02, 0.03},
                                                 {(double)c.later, 0.4, 0.5, 0.02, 0.03}},
                                                {jobtest::noteAt (c.later, 0.3, 0.5)});
        ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.hidden);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.3, 1e-9);
        EXPECT_EQ (notes[1].midiNote, c.later);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.4, 0.05); // within the onset tolerance of the scoring
        EXPECT_NEAR (jobtest::endSec (notes[0]), jobtest::startSec (notes[1]), 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 0.5, 1e-9);
    }
}

TEST (NoteKeyRises, AShortNoteWhoseOpeningTheLastKeysRingOrItsOwnScoopLeadsStaysWhole)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        std::vector<ExtractedNote> notes;
    };
    const Case cases[] = {
        // The last key rings on loud over the note's opening: its ring, not a key of this note.
        {"the last key ringing over it", {{66.0, 0.1, 0.3, 0.02, 0.15, 2.0}, {64.0, 0.3, 0.5, 0.02}},
         {jobtest::noteAt (66, 0.1, 0.3), jobtest::noteAt (64, 0.3, 0.5)}},
        // A scoop of 40 ms a semitone under the key, then the key itself.
        {"a short scoop up to its key", {{63.0, 0.3, 0.34, 0.02, 0.01}, {64.0, 0.34, 0.55, 0.01}},
         {jobtest::noteAt (64, 0.3, 0.55)}},
        // One key throughout.
        {"one key", {{64.0, 0.3, 0.5, 0.02}}, {jobtest::noteAt (64, 0.3, 0.5)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterTheOpeningPass (c.keys, c.notes);
        ASSERT_EQ (notes.size(), c.notes.size()) << jobtest::describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, c.notes[i].midiNote);
            EXPECT_NEAR (notes[i].startBeat, c.notes[i].startBeat, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats, c.notes[i].lengthBeats, 1e-9);
        }
    }
}
