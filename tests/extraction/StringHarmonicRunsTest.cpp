// A string harmonics voice's fast run note, read at the string plucked under it, is read again at
// its harmonic where the voice's held notes open with that pluck; held notes that open cleanly, a
// harmonic that lands between the line's keys, too few held notes, a run note read at its
// harmonic, a note longer than a run's, a bright short note without its second partial, one whose
// fifth partial leads and a bright reed's run stay as read.

#include "extraction/StringHarmonicRuns.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    const double kFifthPartial = 12.0 * std::log2 (5.0);
    constexpr double kHeldSec = 0.5, kRestSec = 0.05, kRunGapSec = 0.01;

    enum class Sound
    {
        Harmonic, // the string's pluck and its ringing fourth partial under the harmonic
        Plain,    // the harmonic alone
        Bright,   // a key whose fourth partial leads and whose second is faint
        FifthLed, // a key whose fifth partial leads
        Reed,     // a bright reed: its fourth and fifth partials over its fundamental
    };

    void addSound (std::vector<synth::Tone>& tones, Sound sound, double key, double onset, double seconds)
    {
        const double string = key - kFifthPartial;
        switch (sound)
        {
            case Sound::Harmonic:
            {
                auto pluck = synth::toneOf (string, onset, seconds, 0.15, 0.002, {1.5, 3.0});
                pluck.decaySec = 0.04;
                auto ring = synth::toneOf (string + 24.0, onset, seconds, 0.5, 0.002, {});
                ring.decaySec = 0.5;
                tones.push_back (pluck);
                tones.push_back (ring);
                tones.push_back (synth::toneOf (key, onset, seconds, 0.3, 0.02, {}));
                break;
            }
            case Sound::Plain:
                tones.push_back (synth::toneOf (key, onset, seconds, 0.3, 0.02, {}));
                break;
            case Sound::Bright:
                tones.push_back (synth::toneOf (key, onset, seconds, 0.1, 0.005, {0.25, 1.2, 1.5, 1.1}));
                break;
            case Sound::FifthLed:
                tones.push_back (synth::toneOf (key, onset, seconds, 0.1, 0.005, {0.8, 1.0, 1.2, 2.0}));
                break;
            case Sound::Reed:
                tones.push_back (synth::toneOf (key, onset, seconds, 0.05, 0.01, {1.5, 3.0, 8.0, 5.0, 1.4}));
                break;
        }
    }

    struct Row
    {
        const char* what;
        Sound held;
        int heldNotes;
        Sound run;
        double runReadUnder; // how far under its key each run note is read
        double runSec;
        bool raised;
        std::vector<double> runKeys{79, 81, 79}; // where the run's notes sound
    };
} // namespace

TEST (StringHarmonicRuns, ARunNoteReadAtTheStringUnderItsHarmonicTakesTheHarmonic)
{
    const double under = kFifthPartial;
    const Row rows[] = {
        {"run notes read at the string", Sound::Harmonic, 4, Sound::Harmonic, under, 0.1, true},
        {"a shorter run", Sound::Harmonic, 4, Sound::Harmonic, under, 0.07, true},
        // Guards: stay as read.
        {"held notes that open cleanly", Sound::Plain, 4, Sound::Harmonic, under, 0.1, false},
        {"a harmonic off the keys", Sound::Harmonic, 4, Sound::Harmonic, under, 0.1, false, {79.4, 81.4, 79.4}},
        {"too few held notes", Sound::Harmonic, 2, Sound::Harmonic, under, 0.1, false},
        {"run notes read at their harmonic", Sound::Harmonic, 4, Sound::Harmonic, 0.0, 0.1, false, {55, 57, 55}},
        {"notes longer than a run's", Sound::Harmonic, 4, Sound::Harmonic, under, 0.2, false},
        {"bright notes without a second partial", Sound::Harmonic, 4, Sound::Bright, 0.0, 0.1, false, {55, 57, 55}},
        {"notes whose fifth partial leads", Sound::Harmonic, 4, Sound::FifthLed, 0.0, 0.1, false, {55, 57, 55}},
        {"a bright reed's run", Sound::Reed, 4, Sound::Reed, 0.0, 0.1, false, {55, 57, 55}},
    };
    const int heldKeys[] = {72, 74, 76, 77};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        std::vector<bool> isRun;
        double at = 0.1;
        for (int h = 0; h < row.heldNotes; ++h)
        {
            if (h == row.heldNotes / 2)
            {
                for (const double key : row.runKeys)
                {
                    addSound (tones, row.run, key, at, row.runSec);
                    const double read = key - row.runReadUnder;
                    auto n = jobtest::noteAt ((int)std::lround (read), at, at + row.runSec);
                    n.centsOffset = (read - n.midiNote) * 100.0;
                    notes.push_back (n);
                    isRun.push_back (true);
                    at += row.runSec + kRunGapSec;
                }
                at += kRestSec;
            }
            addSound (tones, row.held, heldKeys[h], at, kHeldSec);
            notes.push_back (jobtest::noteAt (heldKeys[h], at, at + kHeldSec));
            isRun.push_back (false);
            at += kHeldSec + kRestSec;
        }
        const auto samples = synth::render (tones, at + 0.3, kRate, 1e-4);
        const auto before = notes;
        raiseRunNotesReadAtTheStringUnderTheirHarmonic (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        ASSERT_EQ (notes.size(), before.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat) << k;
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats) << k;
            const double expected = pitchOf (before[k]) + (isRun[k] && row.raised ? kFifthPartial : 0.0);
            EXPECT_NEAR (pitchOf (notes[k]), expected, 1e-6) << k << ": " << jobtest::describe (notes);
            EXPECT_EQ (notes[k].midiNote, (int)std::lround (pitchOf (notes[k]))) << k;
        }
    }
}
