// A held note that leaps up an octave without a break, read as one note at the old key, is cut
// where the old key's own partial and odd harmonics die and its even ones climb as the new key's,
// and the part after takes the octave; a chorused held note, a note with an octave layered over
// it, odd partials dying under even ones that hold, and a leap to another key are left as they
// were.

#include "extraction/OctaveLeaps.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kEnd = 1.5;

    // A bowed voice whose own partial leads its harmonics, with a slow vibrato and a chorus copy
    // a few cents off: its partials beat while it is held.
    const std::vector<double> kBowed{0.2, 0.3, 0.1, 0.15, 0.05, 0.08, 0.03};
    // A thinner one, its even harmonics far under its odd ones.
    const std::vector<double> kHollow{0.05, 0.3, 0.03, 0.15, 0.02, 0.08, 0.01};

    void addBowedKey (std::vector<synth::Tone>& tones, double key, double onset, double seconds, double level,
                      double ramp, const std::vector<double>& harmonics = kBowed)
    {
        for (const double cents : {0.0, 8.0})
        {
            auto t = synth::toneOf (key + cents / 100.0, onset, seconds, level, ramp, harmonics);
            t.vibratoCents = 15.0;
            t.vibratoHz = cents > 0.0 ? 4.7 : 5.3;
            tones.push_back (t);
        }
    }

    std::vector<ExtractedNote> splitOneNote (const std::vector<synth::Tone>& tones, int read)
    {
        const auto samples = synth::render (tones, kEnd + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (read, kOnset, kEnd)};
        splitNotesWhereTheirOddHarmonicsFallAway (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (OctaveLeaps, AHeldNoteThatLeapsUpAnOctaveIsCutAtTheLeapAndItsRestTakesTheOctave)
{
    struct Case
    {
        int key;
        double leap; // seconds
        std::vector<double> timbre;
    };
    for (const auto& c : {Case{57, 0.85, kBowed}, Case{48, 1.0, kBowed}, Case{64, 0.7, kHollow}})
    {
        std::vector<synth::Tone> tones;
        addBowedKey (tones, c.key, kOnset, c.leap - kOnset, 0.3, 0.06, c.timbre);
        addBowedKey (tones, c.key + 12, c.leap, kEnd - c.leap, 0.3, 0.05);
        const auto notes = splitOneNote (tones, c.key);
        ASSERT_EQ (notes.size(), 2u) << c.key << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.key);
        EXPECT_EQ (notes[1].midiNote, c.key + 12);
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9);
        EXPECT_NEAR (notes[1].startBeat, c.leap * 2.0, 0.04 * 2.0) << c.key;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kEnd * 2.0, 1e-9);
        EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9);
    }
}

TEST (OctaveLeaps, HeldNotesWhoseKeyDoesNotLeaveAndLeapsToOtherKeysStay)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
    };
    std::vector<Case> cases;
    {
        Case c{"a chorused held note", {}};
        addBowedKey (c.tones, 57, kOnset, kEnd - kOnset, 0.3, 0.06);
        cases.push_back (c);
    }
    {
        // The old key goes on sounding: its odd partials do not fall.
        Case c{"an octave layered over a held note", {}};
        addBowedKey (c.tones, 57, kOnset, kEnd - kOnset, 0.3, 0.06, kHollow);
        addBowedKey (c.tones, 69, 0.85, kEnd - 0.85, 0.3, 0.05);
        cases.push_back (c);
    }
    {
        // A ring whose own partial and odd harmonics die first while its even ones hold on.
        Case c{"odd partials dying under even ones that hold", {}};
        addBowedKey (c.tones, 57, kOnset, 0.85 - kOnset, 0.3, 0.06, {0.0, 0.3, 0.0, 0.15, 0.0, 0.08});
        addBowedKey (c.tones, 69, kOnset, kEnd - kOnset, 0.06, 0.06, {0.5, 0.3});
        cases.push_back (c);
    }
    {
        Case c{"a leap a fifth up", {}};
        addBowedKey (c.tones, 57, kOnset, 0.85 - kOnset, 0.3, 0.06);
        addBowedKey (c.tones, 64, 0.85, kEnd - 0.85, 0.3, 0.05);
        cases.push_back (c);
    }
    for (const auto& c : cases)
    {
        const std::vector<ExtractedNote> before{jobtest::noteAt (57, kOnset, kEnd)};
        const auto notes = splitOneNote (c.tones, 57);
        SCOPED_TRACE (c.what);
        jobtest::expectNotesUnchanged (notes, before);
    }
}
