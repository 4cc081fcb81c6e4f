// A note's pitch from the harmonic support of its whole spectrum: a read pitch that the note's
// partials hardly support moves down to the candidate they support, a supported one stays.

#include "SyntheticAudio.h"
#include "extraction/NotePitchSalience.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;

    // The pass over one note the frames read at readMidi, from onset for length seconds (at 120
    // BPM from beat 0); the note as it leaves.
    ExtractedNote choosePitch (const std::vector<float>& samples, double readMidi, double onset, double length)
    {
        ExtractedNote note;
        note.midiNote = (int)std::lround (readMidi);
        note.centsOffset = (readMidi - note.midiNote) * 100.0;
        note.startBeat = onset * 2.0;
        note.lengthBeats = length * 2.0;
        std::vector<ExtractedNote> notes{note};
        chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        EXPECT_EQ (notes.size(), 1u);
        return notes.empty() ? note : notes[0];
    }

    struct Partial
    {
        double ratio, amplitude; // over the key's frequency; the amplitude times the render's gain
        bool ringsFromBefore = false;
    };

    // Pure partials of key, each from onset for length seconds, or one ringing from before from the
    // start to the same end.
    std::vector<float> renderPartials (const std::vector<Partial>& partials, double key, double onset, double length,
                                       double gain, double seconds)
    {
        std::vector<synth::Tone> tones;
        for (const auto& p : partials)
        {
            synth::Tone t;
            t.midi = key + 12.0 * std::log2 (p.ratio);
            t.onset = p.ringsFromBefore ? 0.0 : onset;
            t.duration = p.ringsFromBefore ? onset + length : length;
            t.amplitude = gain * p.amplitude;
            tones.push_back (t);
        }
        return synth::render (tones, seconds, kRate);
    }

    // Partials of a key sounding from 0.2 s for 0.6 s, the frames reading readRatio over the key:
    // the note leaves at expectedRatio over it.
    struct ReadCase
    {
        const char* what;
        double key;
        std::vector<Partial> partials; // over the key
        double readRatio;              // the frames' read, over the key
        double expectedRatio;
        double length = 0.6;           // seconds the key sounds
    };

    // A low church-organ key's partials: a 16-foot rank at its half, its 8-foot fundamental some
    // 10 dB under the 4-foot octave, a trace of a third, and the octave rank's upper partials.
    const std::vector<Partial> kOrganRanks = {{0.5, 0.35}, {1.0, 0.3}, {2.0, 1.0}, {3.0, 0.06}, {4.0, 0.15}, {8.0, 0.3}, {12.0, 0.2}};

    void expectTheNoteOfARead (const ReadCase& c)
    {
        SCOPED_TRACE (c.what);
        const auto samples = renderPartials (c.partials, c.key, 0.2, c.length, 0.3, 1.0);
        const auto note = choosePitch (samples, c.key + 12.0 * std::log2 (c.readRatio), 0.2, c.length);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, c.key + 12.0 * std::log2 (c.expectedRatio), 0.3);
    }
} // namespace

TEST (NotePitchSalience, AnUnsupportedReadPitchMovesDownToTheSupportedOneAndASupportedOneStays)
{
    struct Case
    {
        const char* what;
        double fundamentalMidi;               // the tone's fundamental
        std::vector<double> partials;         // amplitudes of partials 1, 2, 3, ...
        double readMidi;                      // what the frames read
        int expectedMidi;
    };
    const Case cases[] = {
        // Read a fifth up (the frames settled on a period of partials 2 and 3 together).
        {"read a fifth up", 57.0, {1.0, 0.5, 0.3, 0.2}, 57.0 + 12.0 * std::log2 (1.5), 57},
        // A bell's strike note: partials 2, 3 and 4 of a fundamental that does not sound, read at
        // the common period of partials 3 and 4 (a fourth up).
        {"strike note of partials 2, 3, 4", 69.0, {0.0, 0.8, 1.0, 0.8}, 69.0 + 12.0 * std::log2 (4.0 / 3.0), 69},
        // A weak fundamental under strong harmonics is still the note.
        {"weak fundamental", 57.0, {0.1, 1.0, 0.6, 0.4}, 57.0, 57},
        // A plain tone read right.
        {"plain tone", 64.0, {1.0, 0.5, 0.3}, 64.0, 64},
        // Read an octave low, where the octave above the read sounds: it stays (a weak fundamental
        // under its second partial looks the same).
        {"read an octave low", 64.0, {1.0, 0.5, 0.3}, 52.0, 52},
        // Read at a strong second partial over a fundamental and third partial that sound as well
        // (an organ's 8-foot rank over its own stop): the period is the fundamental's.
        {"odd partials under a strong second", 57.0, {0.4, 1.0, 0.4, 0.9}, 69.0, 57},
        // Read at the key, with a stop an octave below as the strongest partial.
        {"a stop an octave below", 45.0, {1.0, 0.5, 0.5, 0.9}, 57.0, 45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth::Tone t;
        t.midi = c.fundamentalMidi;
        t.onset = 0.1;
        t.duration = 0.8;
        // The renderer scales partials 2.. by the fundamental's amplitude: a silent fundamental
        // is rendered as a faint one with its partials at their levels.
        const double base = std::max (c.partials[0], 1e-4);
        t.amplitude = 0.3 * base;
        for (size_t p = 1; p < c.partials.size(); ++p)
            t.harmonics.push_back (c.partials[p] / base);
        const auto samples = synth::render ({t}, 1.2, kRate);

        ExtractedNote note;
        note.midiNote = (int)std::lround (c.readMidi);
        note.centsOffset = (c.readMidi - note.midiNote) * 100.0;
        note.startBeat = 0.1 * 2.0; // 120 BPM
        note.lengthBeats = 0.8 * 2.0;
        note.pitchCurve = {{0.0, note.centsOffset, 1.0}, {1.0, note.centsOffset, 1.0}};
        std::vector<ExtractedNote> notes{note};
        chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, c.expectedMidi);
        EXPECT_LT (std::abs (notes[0].centsOffset), 15.0);
        // The curve follows the note to its new pitch.
        EXPECT_NEAR (notes[0].pitchCurve.front().cents, notes[0].centsOffset, 1.0);
    }
}

// An earlier note an octave below that still rings into a note's first window is not the note's
// own lower stop: the note keeps its pitch.
TEST (NotePitchSalience, AnEarlierNoteRingingIntoTheFirstWindowDoesNotMoveTheNoteDown)
{
    synth::Tone earlier;
    earlier.midi = 45.0;
    earlier.onset = 0.0;
    earlier.duration = 0.11;
    earlier.amplitude = 0.6;
    earlier.harmonics = {0.2, 1.0};
    synth::Tone tone;
    tone.midi = 57.0;
    tone.onset = 0.1;
    tone.duration = 0.3;
    tone.amplitude = 0.3;
    tone.harmonics = {0.5, 0.3};
    const auto samples = synth::render ({earlier, tone}, 1.2, kRate);
    // Found a little early, as a fast line's onsets can be: the first window holds the ring.
    EXPECT_EQ (choosePitch (samples, 57.0, 0.06, 0.3).midiNote, 57);
}

// A struck bar's partials are not harmonic (a free bar's modes lie at 1, 2.76, 5.40 and 8.93 times
// its fundamental), and the frames settle on a common period of the two strong upper ones. Where no
// candidate below that read is supported either, the note takes the bar's lowest partial, weak as
// it is. (Keys whose upper partials fall near a lower candidate's harmonics take that candidate by
// the first rule instead, rightly or not; these do not.)
TEST (NotePitchSalience, AStruckBarReadAtACommonPeriodOfItsUpperPartialsTakesItsLowest)
{
    const std::vector<Partial> bar = {{1.0, 0.04}, {2.76, 0.08}, {5.40, 0.3}, {8.93, 0.3}};
    for (const double key : {62.0, 63.0, 64.0})
    {
        SCOPED_TRACE (key);
        const auto samples = renderPartials (bar, key, 0.1, 0.5, 1.0, 0.8);
        // The frames' read: the period shared by the 5.40 and 8.93 partials as its 2nd and 3rd.
        const double read = key + 12.0 * std::log2 (0.5 * (5.40 / 2.0 + 8.93 / 3.0));
        EXPECT_EQ (choosePitch (samples, read, 0.1, 0.5).midiNote, (int)key);
    }
}

// A pure tone with the one before it still ringing a fourth above: the frames' period is common to
// both (a third of this note's), where nothing sounds. The note moves up to the tone that does.
TEST (NotePitchSalience, ACommonPeriodOfThisNoteAndARingingOneMovesUpToTheNote)
{
    synth::Tone tone, ringing;
    tone.midi = 62.0;
    tone.onset = 0.1;
    tone.duration = 0.5;
    tone.amplitude = 0.3;
    ringing.midi = 62.0 + 12.0 * std::log2 (4.0 / 3.0);
    ringing.onset = 0.0;
    ringing.duration = 0.6;
    ringing.amplitude = 0.12;
    const auto samples = synth::render ({tone, ringing}, 0.8, kRate);
    const auto note = choosePitch (samples, 62.0 - 12.0 * std::log2 (3.0), 0.1, 0.5);
    EXPECT_EQ (note.midiNote, 62);
    EXPECT_LT (std::abs (note.centsOffset), 15.0);
}

// A tone begun over an earlier one a fifth below it, still sounding: the frames' period is common
// to both (a third of the tone's), where nothing sounds, but its octave is the earlier tone's
// fundamental. The note moves up to the multiple of the read that rose with it. A tone whose own
// fundamental is missing has its partials at the same multiples, all begun with it: it keeps its
// read.
TEST (NotePitchSalience, ACommonPeriodWithAnEarlierToneSoundingAtItsOctaveMovesUpToTheToneThatBegan)
{
    struct Case
    {
        const char* what;
        bool earlierTone;
        double readOverKey, expectedOverKey; // semitones
    };
    const Case cases[] = {
        {"over an earlier tone a fifth below", true, -12.0 * std::log2 (3.0), 0.0},
        {"a missing fundamental, alone", false, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double key = 62.0;
        std::vector<synth::Tone> tones;
        if (c.earlierTone)
        {
            tones.push_back (synth::toneOf (key, 0.3, 0.5, 0.25, 0.005, {0.3}));
            tones.push_back (synth::toneOf (key - 12.0 * std::log2 (1.5), 0.0, 0.8, 0.4, 0.005, {0.6, 0.4}));
        }
        else
        {
            // Partials 2 to 6 of the key as pure tones, the even ones stronger: its octave sums more
            // than it does.
            const double amplitudes[] = {1.0, 0.3, 0.8, 0.2, 0.5};
            for (int h = 2; h <= 6; ++h)
                tones.push_back (synth::toneOf (key + 12.0 * std::log2 ((double)h), 0.3, 0.5, 0.3 * amplitudes[h - 2], 0.005, {}));
        }
        const auto samples = synth::render (tones, 1.0, kRate);
        const auto note = choosePitch (samples, key + c.readOverKey, 0.3, 0.5);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key + c.expectedOverKey, 0.3);
    }
}

// A tone whose second harmonic hardly sounds, with a knock under it that began with the note at a
// ratio no harmonics make: the knock dies within the note's first windows while the tone holds, so
// it is no bar's fundamental and the tone keeps its pitch. A bar read at its upper mode, which dies
// away while the fundamental rings on, still takes the fundamental.
TEST (NotePitchSalience, AKnockThatDiesUnderAToneIsNoBarsFundamental)
{
    struct Case
    {
        const char* what;
        double lowRatio, lowAmplitude, lowSeconds;   // the partial below, over the key
        double highRatio, highAmplitude, highSeconds; // the read partial
        std::vector<double> highHarmonics;            // partials 2, 3, ... of the read one
        double expectedRatio;
    };
    const Case cases[] = {
        {"a knock under a tone", 1.0 / 3.84, 0.3, 0.12, 1.0, 1.0, 0.6, {0.06, 0.3, 0.2}, 1.0},
        {"a bar whose upper mode dies first", 1.0 / 2.76, 0.2, 0.6, 1.0, 1.0, 0.3, {}, 1.0 / 2.76},
    };
    const double key = 70.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({synth::toneOf (key + 12.0 * std::log2 (c.lowRatio), 0.2, c.lowSeconds, 0.3 * c.lowAmplitude, 0.005, {}),
                                             synth::toneOf (key + 12.0 * std::log2 (c.highRatio), 0.2, c.highSeconds, 0.3 * c.highAmplitude, 0.005, c.highHarmonics)},
                                            1.0, kRate);
        const auto note = choosePitch (samples, key, 0.2, 0.6);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key + 12.0 * std::log2 (c.expectedRatio), 0.3);
    }
}

// A bar whose third mode lies a little sharp, near 11 halves of its fundamental: nothing sounds an
// octave under the fundamental, so no tone has both as harmonics, and the bar takes its
// fundamental. With a partial sounding an octave under, the same two are harmonics of that tone
// and the read stays.
TEST (NotePitchSalience, ABarsModeNearAnOddNumberOfHalvesIsNoHarmonicUnlessTheHalfSounds)
{
    struct Case
    {
        const char* what;
        std::vector<Partial> partials; // over the key
        double readRatio, expectedRatio;
    };
    const Case cases[] = {
        {"bar", {{1.0, 0.15}, {5.44, 1.0}, {8.93, 0.5}}, 5.44, 1.0},
        {"tone an octave under", {{0.5, 0.3}, {1.0, 0.15}, {5.5, 1.0}}, 5.5, 5.5},
    };
    const double key = 62.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = renderPartials (c.partials, key, 0.2, 0.6, 0.3, 1.0);
        const auto note = choosePitch (samples, key + 12.0 * std::log2 (c.readRatio), 0.2, 0.6);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key + 12.0 * std::log2 (c.expectedRatio), 0.3);
    }
}

// A tubular bell's strike note: partials near 2, 3 and 4 times a fundamental that does not sound,
// the third a little flat and the fifth stretched, with a hum a little above the key. The frames
// read the hum, under which nothing sounds; the note takes the strike note. (The struck bar above
// is where a looser sieve would find a strike note that is not there.)
TEST (NotePitchSalience, ABellReadAtItsHumTakesItsStrikeNote)
{
    const std::vector<Partial> bell = {{1.21, 0.15}, {2.0, 0.12}, {2.93, 0.5}, {4.0, 0.9}, {5.2, 0.4}};
    for (const double key : {60.0, 66.0, 72.0})
    {
        SCOPED_TRACE (key);
        const auto samples = renderPartials (bell, key, 0.1, 0.6, 0.3, 0.9);
        // The frames' read: the hum.
        const auto note = choosePitch (samples, key + 12.0 * std::log2 (bell[0].ratio), 0.1, 0.6);
        EXPECT_EQ (note.midiNote, (int)key);
        EXPECT_LT (std::abs (note.centsOffset), 30.0);
    }
}

// A tubular bell's partials lie near 2, 3 and 4 times its strike note, the third 2% flat, with
// stretched pairs beside the fourth and fifth: two neighbours within the sieve's tolerance of one
// harmonic are one partial, so a candidate a fourth up that takes both for its third explains no
// more than the strike note does. Read at that fourth, the note is the strike note.
TEST (NotePitchSalience, ABellsStretchedPairsDoNotLiftItsStrikeNoteAFourth)
{
    const std::vector<Partial> bell = {{1.223, 0.13}, {2.006, 0.26}, {2.676, 0.22}, {2.937, 0.72}, {3.921, 0.33},
                                       {4.002, 1.0},  {5.166, 0.56}, {5.338, 0.24}, {6.415, 0.2}};
    for (const double key : {62.0, 68.0})
        expectTheNoteOfARead ({"tubular bell", key, bell, 4.0 / 3.0, 1.0});
}

// A tubular bell read at its strike note, which hardly sounds: its partials near 2, 3 and 4 times
// it, and a hum pair some 0.62 and 1.24 times it. Nothing supports the read, nor any candidate below
// it, but the hum is no bar's lowest mode: its octave sounds. The note keeps its key; the bar
// whose lowest partial has no octave still takes that partial.
TEST (NotePitchSalience, ABellsHumWithItsOctaveIsNoBarsLowestMode)
{
    const std::vector<Partial> bell = {{0.62, 0.12}, {1.0, 0.03}, {1.24, 0.18}, {2.0, 0.4}, {2.91, 0.5}, {4.02, 1.0}};
    for (const double key : {66.0, 71.0, 75.0})
        expectTheNoteOfARead ({"bell read at its strike note", key, bell, 1.0, 1.0});
    std::vector<Partial> bar = bell;
    bar[2].amplitude = 0.0; // the hum's octave silent: a bar's lowest mode under the same upper ones
    for (const double key : {66.0, 71.0, 75.0})
        expectTheNoteOfARead ({"the same partials without the hum's octave", key, bar, 1.0, 0.62});
}

// A struck bar read at one of its strong upper modes, whose second harmonic does not sound: the
// weaker mode that began with the note well below it, at a ratio no two harmonics make, is the
// bar. A pure tone with an earlier note still ringing that far below it keeps its pitch: that
// partial was there before the note; so does one over a harmonic tone, and a tone that sounds its
// own second and third harmonics, however weakly.
TEST (NotePitchSalience, ABarReadAtAnUpperModeTakesItsLowestAndARingingNoteBelowMovesNothing)
{
    struct Case
    {
        const char* what;
        std::vector<Partial> partials; // over the key
        double readRatio;              // the frames' read, over the key
        double expectedRatio;
    };
    const Case cases[] = {
        {"bar read at its third mode", {{1.0, 0.15, false}, {2.76, 0.05, false}, {5.40, 1.0, false}, {8.93, 0.5, false}}, 5.40, 1.0},
        {"bar read at its second mode", {{1.0, 0.2, false}, {2.76, 1.0, false}, {8.93, 0.3, false}}, 2.76, 1.0},
        {"pure tone over a ringing note", {{1.0, 0.3, true}, {2.8, 1.0, false}}, 2.8, 2.8},
        // A partial with a second harmonic of its own is a tone, not a bar's mode.
        {"pure tone over a tone starting with it", {{1.0, 0.3, false}, {2.0, 0.2, false}, {2.8, 1.0, false}}, 2.8, 2.8},
        // A tone whose second and third harmonics sound, however weakly, over a knock far below
        // that began with it (a piano's middle register): no bar's mode has harmonics.
        {"tone with weak harmonics over a knock", {{1.0, 0.1, false}, {3.83, 1.0, false}, {7.66, 0.07, false}, {11.49, 0.05, false}},
         3.83, 3.83},
        // A bar's mode with only a trace at its harmonics (an earlier note's, or noise) is still a mode.
        {"bar read at its third mode, a trace at its harmonics",
         {{1.0, 0.15, false}, {2.76, 0.05, false}, {5.40, 1.0, false}, {8.93, 0.5, false}, {10.80, 0.005, false}, {16.2, 0.005, false}},
         5.40, 1.0},
    };
    for (const double key : {55.0, 62.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            const auto samples = renderPartials (c.partials, key, 0.2, 0.6, 0.3, 1.0);
            const auto note = choosePitch (samples, key + 12.0 * std::log2 (c.readRatio), 0.2, 0.6);
            EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key + 12.0 * std::log2 (c.expectedRatio), 0.3);
        }
}

// A run's bar note can be shorter than the spectrum's window (the segmenter ends it where the
// next stroke's ring takes over, or the frames lose it): read at its second mode, it still takes
// its fundamental when no later note starts inside the window. A short pure tone whose window
// holds the start of a later note a non-harmonic ratio below keeps its read: that partial is the
// next note's, not a mode of this one.
TEST (NotePitchSalience, AShortBarReadAtItsModeTakesItsFundamentalUnlessALaterNoteStartsInItsWindow)
{
    constexpr double onset = 0.2, length = 0.07;
    struct Case
    {
        const char* what;
        std::vector<Partial> partials; // over the key, from the onset for 0.3 s
        double readRatio;              // the frames' read, over the key
        double laterOnset;             // a later note's start, or none
        double expectedRatio;
    };
    const Case cases[] = {
        {"a short bar before a rest", {{1.0, 0.2}, {2.76, 1.0}, {8.93, 0.3}}, 2.76, -1.0, 1.0},
        {"a short bar with the next note after its window", {{1.0, 0.2}, {2.76, 1.0}, {8.93, 0.3}}, 2.76, 0.32, 1.0},
        {"a short pure tone with the next note in its window", {{2.76, 1.0}}, 2.76, 0.25, 2.76},
    };
    for (const double key : {62.0, 69.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            auto samples = renderPartials (c.partials, key, onset, 0.3, 0.3, 1.0);
            ExtractedNote note;
            const double read = key + 12.0 * std::log2 (c.readRatio);
            note.midiNote = (int)std::lround (read);
            note.centsOffset = (read - note.midiNote) * 100.0;
            note.startBeat = onset * 2.0;
            note.lengthBeats = length * 2.0;
            std::vector<ExtractedNote> notes{note};
            if (c.laterOnset > 0.0)
            {
                // The later note: a strong pure tone at the key, as the bar's fundamental would lie.
                const auto later = renderPartials ({{1.0, 1.0}}, key, c.laterOnset, 0.3, 0.3, 1.0);
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] += later[i];
                ExtractedNote next;
                next.midiNote = (int)key;
                next.startBeat = c.laterOnset * 2.0;
                next.lengthBeats = 0.6;
                notes.push_back (next);
            }
            chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
            EXPECT_NEAR (notes[0].midiNote + notes[0].centsOffset / 100.0, key + 12.0 * std::log2 (c.expectedRatio), 0.3);
        }
}

// A note the frames read most of a semitone off its tone (a run's short note blended with its
// neighbours in a long window) moves onto the tone, from above or below, and so does one read nearly
// half way to the next semitone, where the tone leads that read only a little; one on a tone with a
// wide vibrato about its read keeps it, and so does a short one whose window reaches into a louder
// next note a semitone up (read on the tone, or nearly half way to that note). (Under about C4 the spectrum's bins are too wide to tell a semitone
// apart on four partials; such notes keep their read.)
TEST (NotePitchSalience, ANoteReadOffItsToneMovesOntoItAndOneNearItStays)
{
    struct Case
    {
        const char* what;
        double offset;       // the read, in semitones over the tone
        double vibratoCents; // the tone's
        double length;       // seconds
        bool louderNext;     // a note a semitone up follows at once
        double expected;     // semitones over the tone
    };
    const Case cases[] = {
        {"read above", 0.7, 0.0, 0.4, false, 0.0},
        {"read below", -0.75, 0.0, 0.4, false, 0.0},
        {"wide vibrato about the read", 0.0, 60.0, 0.4, false, 0.0},
        {"short, before a louder note", 0.0, 0.0, 0.05, true, 0.0},
        {"read nearly half way up", 0.55, 0.0, 0.4, false, 0.0},
        {"read nearly half way down", -0.6, 0.0, 0.4, false, 0.0},
        {"short, read nearly half way up, a louder note after", 0.6, 0.0, 0.08, true, 0.0},
    };
    for (const double key : {61.0, 66.0, 72.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            synth::Tone t;
            t.midi = key;
            t.onset = 0.1;
            t.duration = c.length;
            t.amplitude = 0.3;
            t.harmonics = {0.6, 0.4, 0.3};
            t.vibratoCents = c.vibratoCents;
            std::vector<synth::Tone> tones{t};
            if (c.louderNext)
            {
                auto next = t;
                next.midi = key + 1.0;
                next.onset = t.onset + t.duration;
                next.duration = 0.4;
                next.amplitude = 0.6;
                tones.push_back (next);
            }
            const auto samples = synth::render (tones, 0.7, kRate);
            const auto note = choosePitch (samples, key + c.offset, 0.1, c.length);
            EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key + c.expected, 0.15);
        }
}

// A held note whose pitch scoops into it from most of a semitone above can be split at the scoop:
// its short first piece, read nearly half way up, holds the scoop's start in its window. Running
// straight into the held rest at its own key, the piece keeps that key; before a note as short as
// itself (a run's neighbour), it moves to the tone its window holds, as any blended read does.
TEST (NotePitchSalience, AHeldNotesScoopedAttackKeepsItsKeyAndARunNoteMoves)
{
    struct Case
    {
        const char* what;
        double restSeconds; // the note after the piece, at the key
        int expectedOver;   // the piece's key, over the held key
    };
    const Case cases[] = {
        {"scoop into a held note", 0.5, 0},
        {"before a run note as short as itself", 0.1, 1},
    };
    for (const double key : {61.0, 66.0, 72.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            constexpr double onset = 0.1, piece = 0.1;
            synth::Tone t;
            t.midi = key + 0.8;
            t.endMidi = key;
            t.glideStart = 0.07;
            t.glideTime = 0.03;
            t.onset = onset;
            t.duration = piece + c.restSeconds;
            t.amplitude = 0.3;
            t.harmonics = {0.6, 0.4, 0.3};
            const auto samples = synth::render ({t}, 1.0, kRate);
            std::vector<ExtractedNote> notes (2);
            for (size_t n = 0; n < 2; ++n)
            {
                const double read = n == 0 ? key + 0.4 : key;
                notes[n].midiNote = (int)std::lround (read);
                notes[n].centsOffset = (read - notes[n].midiNote) * 100.0;
                notes[n].startBeat = (n == 0 ? onset : onset + piece) * 2.0;
                notes[n].lengthBeats = (n == 0 ? piece : c.restSeconds) * 2.0;
            }
            chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
            ASSERT_EQ (notes.size(), 2u);
            EXPECT_EQ (notes[0].midiNote, (int)key + c.expectedOver);
            EXPECT_EQ (notes[1].midiNote, (int)key);
        }
}

// A held note's attack can sound a low honk or thump first, read at the common period of it and the
// tone (an octave or a twelfth under it), and split off as a short piece. Running straight into the
// held note, the piece takes its pitch; a short note before a run note as short as itself, or one a
// fifth under the held note (no sub-harmonic of it), keeps its own.
TEST (NotePitchSalience, AHeldNotesAttackReadAtItsSubHarmonicTakesItsPitch)
{
    struct Case
    {
        const char* what;
        double pieceOver;   // the piece's tone, semitones over the held key
        double restSeconds; // the note after the piece, at the key
        double expectedOver;
    };
    const Case cases[] = {
        {"an octave under a held note", -12.0, 0.5, 0.0},
        {"a twelfth under a held note", -19.0, 0.5, 0.0},
        {"an octave under a run note as short as itself", -12.0, 0.1, -12.0},
        {"a fifth under a held note", -7.0, 0.5, -7.0},
    };
    for (const double key : {61.0, 66.0, 72.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            constexpr double onset = 0.1, piece = 0.1;
            const std::vector<synth::Tone> tones{synth::toneOf (key + c.pieceOver, onset, piece, 0.3, 0.005, {0.6, 0.4, 0.3}),
                                                 synth::toneOf (key, onset + piece, c.restSeconds, 0.3, 0.005, {0.6, 0.4, 0.3})};
            const auto samples = synth::render (tones, 1.0, kRate);
            std::vector<ExtractedNote> notes (2);
            for (size_t n = 0; n < 2; ++n)
            {
                const double read = n == 0 ? key + c.pieceOver : key;
                notes[n].midiNote = (int)std::lround (read);
                notes[n].centsOffset = (read - notes[n].midiNote) * 100.0;
                notes[n].startBeat = (n == 0 ? onset : onset + piece) * 2.0;
                notes[n].lengthBeats = (n == 0 ? piece : c.restSeconds) * 2.0;
            }
            chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
            ASSERT_EQ (notes.size(), 2u);
            EXPECT_NEAR (notes[0].midiNote + notes[0].centsOffset / 100.0, key + c.expectedOver, 0.3);
            EXPECT_EQ (notes[1].midiNote, (int)key);
        }
}

// A lone partial an octave under a tone (an organ's stop an octave below): the frames read it, but
// the read has neither a third nor a fifth harmonic and its strongest partial is an even one, so
// the note is the tone above; where that tone sounds its own second harmonic, a little of the
// stop's third and fifth leaves it so. A read with odd harmonics of its own stays, however weak its
// fundamental; so does one whose strongest partial is its own, or one where nothing sounds, or a
// hollow tone's (no odd partials) whose fundamental sounds at half its octave's level or more.
TEST (NotePitchSalience, ALonePartialAnOctaveUnderAToneMovesUpToTheTone)
{
    struct Case
    {
        const char* what;
        std::vector<Partial> partials; // over the read
        double expectedRatio;          // the note, over the read
    };
    const Case cases[] = {
        {"a stop an octave under the tone", {{1.0, 0.5}, {2.0, 0.25}, {4.0, 1.0}, {6.0, 0.3}, {8.0, 0.3}}, 2.0},
        {"... its second partial the strongest", {{1.0, 0.3}, {2.0, 1.0}, {4.0, 0.4}}, 2.0},
        {"... the stop's upper octaves loud, the read unsupported", {{1.0, 0.45}, {2.0, 0.3}, {4.0, 1.0}, {8.0, 0.8}}, 2.0},
        {"... a little of the stop's third and fifth under the tone's second harmonic",
         {{1.0, 0.5}, {2.0, 0.3}, {3.0, 0.065}, {4.0, 1.0}, {5.0, 0.065}, {8.0, 0.3}}, 2.0},
        {"weak odd harmonics without the tone's second harmonic", {{1.0, 0.4}, {2.0, 1.0}, {3.0, 0.065}, {4.0, 0.1}}, 1.0},
        {"a weak fundamental under odd harmonics", {{1.0, 0.1}, {2.0, 1.0}, {3.0, 0.5}, {4.0, 0.4}}, 1.0},
        {"a fifth harmonic only", {{1.0, 0.3}, {2.0, 1.0}, {4.0, 0.5}, {5.0, 0.2}}, 1.0},
        {"the read's own partial the strongest", {{1.0, 1.0}, {2.0, 0.6}, {4.0, 0.3}}, 1.0},
        {"a hollow tone, its fundamental nearly as loud as its octave",
         {{1.0, 0.75}, {2.0, 1.0}, {4.0, 0.6}, {6.0, 0.17}, {8.0, 0.12}}, 1.0},
        {"... its fundamental at half its octave, no upper octaves", {{1.0, 0.5}, {2.0, 1.0}, {6.0, 0.12}}, 1.0},
        {"nothing sounds at the read", {{2.0, 1.0}, {4.0, 0.5}}, 1.0},
    };
    for (const double read : {43.0, 50.0, 57.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (read));
            const auto samples = renderPartials (c.partials, read, 0.2, 0.6, 0.3, 1.0);
            const auto note = choosePitch (samples, read, 0.2, 0.6);
            EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, read + 12.0 * std::log2 (c.expectedRatio), 0.3);
        }
}

// More struck bars: one whose fundamental sounds some 21 dB under its strongest mode, a high one
// whose modes lie above 3 kHz (their second harmonics above 6 kHz), and one read an octave under
// its strongest mode (the frames' period twice the mode's, where nothing sounds). Each takes its
// fundamental. A plain tone read an octave under itself keeps that read, as above.
TEST (NotePitchSalience, WeakHighOrHalfReadBarsTakeTheirFundamental)
{
    const std::vector<Partial> bar = {{1.0, 0.15}, {5.40, 1.0}, {8.93, 0.5}};
    const ReadCase cases[] = {
        {"a weak fundamental", 62.0, {{1.0, 0.085}, {5.40, 1.0}, {8.93, 0.5}}, 5.40, 1.0},
        {"a weak fundamental, lower", 55.0, {{1.0, 0.085}, {5.40, 1.0}, {8.93, 0.5}}, 5.40, 1.0},
        {"a high bar", 79.0, bar, 5.40, 1.0},
        {"a high bar, higher", 82.0, bar, 5.40, 1.0},
        {"read an octave under its mode", 62.0, bar, 2.70, 1.0},
        {"read an octave under its mode, higher", 70.0, bar, 2.70, 1.0},
        {"a plain tone read an octave under itself", 64.0, {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}}, 0.5, 0.5},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
    // The strike: the upper modes outshine the fundamental in the note's first 40 ms, and the
    // fundamental is measured where the bar rings.
    for (const double key : {55.0, 62.0})
    {
        SCOPED_TRACE ("a strike over a weak fundamental at " + juce::String (key));
        auto samples = renderPartials ({{1.0, 0.085}, {5.40, 1.0}, {8.93, 0.5}}, key, 0.2, 0.6, 0.3, 1.0);
        const auto strike = renderPartials ({{5.40, 6.0}, {8.93, 3.0}}, key, 0.2, 0.04, 0.3, 1.0);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += strike[i];
        const auto note = choosePitch (samples, key + 12.0 * std::log2 (5.40), 0.2, 0.6);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key, 0.3);
    }
}

// A glockenspiel's fundamental rings on long after its upper modes die: struck again soon, or
// after a neighbouring stroke, the bar's fundamental rises only about a quarter over the ring left
// in the window before it. Read at its strongest mode, the bar still takes its fundamental. (The
// ring's level is set per key so that the two strokes, whose phases meet differently at each key,
// sum to about that rise.)
TEST (NotePitchSalience, ABarStruckOverItsOwnLoudRingTakesItsFundamental)
{
    struct Case
    {
        double key, ringing; // the earlier stroke's fundamental, the strongest mode's being 1
    };
    for (const auto& c : {Case{63.0, 0.17}, Case{68.0, 0.38}})
    {
        SCOPED_TRACE (c.key);
        const std::vector<Partial> bar = {{1.0, 0.1}, {5.31, 1.0}, {7.96, 0.4}, {12.9, 0.3}, {1.0, c.ringing, true}};
        const auto samples = renderPartials (bar, c.key, 0.2, 0.3, 0.3, 0.8);
        const auto note = choosePitch (samples, c.key + 12.0 * std::log2 (5.31), 0.2, 0.3);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, c.key, 0.3);
    }
}

// A bar whose fundamental sounds some 26 dB under its strongest mode, read at that mode or a little
// off it (where the read first moves onto the mode, the best-supported candidate), and one struck
// again while its last note of the same key still rings (its fundamental rises only a little): each
// takes its fundamental. A tone that simply has a partial that far below it from before keeps its
// read (the table above).
TEST (NotePitchSalience, AFaintOrRestruckBarReadAtOrNearItsModeTakesItsFundamental)
{
    struct Case
    {
        const char* what;
        double readOffset;  // semitones over the mode
        double fundamental; // its amplitude, the strongest mode's being 1
        double ringing;     // the same bar's earlier stroke ringing from before, at this share
    };
    const Case cases[] = {
        {"read at the mode", 0.0, 0.05, 0.0},
        {"read above the mode", 0.55, 0.05, 0.0},
        {"read below the mode", -0.6, 0.05, 0.0},
        {"struck again over its ring", 0.0, 0.1, 0.07},
    };
    for (const double key : {63.0, 68.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            std::vector<Partial> bar = {{1.0, c.fundamental}, {5.31, 1.0}, {7.96, 0.4}, {12.9, 0.3}};
            if (c.ringing > 0.0)
                bar.push_back ({1.0, c.ringing, true});
            const auto samples = renderPartials (bar, key, 0.2, 0.3, 0.3, 0.8);
            const auto note = choosePitch (samples, key + 12.0 * std::log2 (5.31) + c.readOffset, 0.2, 0.3);
            EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key, 0.3);
        }
}

// A struck voice's earlier note rings on under the next, a third below it: the frames read between
// the two (or at the ring). The candidate that was as loud before the note as over it is the
// earlier note, and the one that rose with the note is the note. A held tone under which a new one
// swells in keeps what the frames read when the read is the new one.
TEST (NotePitchSalience, AnEarlierStrokeStillRingingIsNotTheNote)
{
    constexpr double onset = 0.3, length = 0.25;
    struct Case
    {
        const char* what;
        double readOffset; // semitones over the note
        double expected;   // semitones over the note
    };
    const Case cases[] = {
        {"read between the ring and the note", -1.06, 0.0},
        {"read at the ring", -3.0, 0.0},
        {"read at the note", 0.0, 0.0},
    };
    for (const double key : {66.0, 70.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            // The earlier stroke three semitones down, struck at 0.1 s and decaying; this one a
            // nearly pure tone with a weak upper mode, as a celesta's.
            std::vector<float> samples ((size_t)(0.8 * kRate), 0.0f);
            const double ringHz = 440.0 * std::pow (2.0, (key - 3.0 - 69.0) / 12.0);
            for (size_t i = (size_t)(0.1 * kRate); i < samples.size(); ++i)
            {
                const double t = (double)i / kRate - 0.1;
                samples[i] += (float)(0.3 * std::exp (-t / 0.8) * std::sin (2.0 * juce::MathConstants<double>::pi * ringHz * t));
            }
            const auto note = renderPartials ({{1.0, 1.0}, {2.69, 0.3}}, key, onset, length, 0.3, 0.8);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] += note[i];
            const auto found = choosePitch (samples, key + c.readOffset, onset, length);
            EXPECT_NEAR (found.midiNote + found.centsOffset / 100.0, key + c.expected, 0.3);
        }
}

// A glockenspiel's run: the bar struck before rings on two semitones under the new one, whose
// strong third mode (5.3 times its key) that ringing bar's sixth harmonic catches, so the ring is
// the candidate the harmonic sum supports best. The frames read the new bar's second mode, which
// rose with the note: the ring did not, and is not the note; the new bar's fundamental is.
TEST (NotePitchSalience, ARingingBarThatTheNewBarsModesSupportIsNotTheNoteReadAtItsUpperMode)
{
    constexpr double onset = 0.3, length = 0.25;
    for (const double key : {72.0, 76.0, 79.0})
    {
        SCOPED_TRACE (key);
        // The earlier bar, struck at 0.05 s, dies away slowly under the new one.
        auto samples = renderPartials ({{1.0, 0.2}, {2.76, 0.12}, {5.3, 1.0}, {6.93, 0.12}}, key, onset, length, 0.3, 0.8);
        const double ringHz = 440.0 * std::pow (2.0, (key - 2.0 - 69.0) / 12.0);
        for (size_t i = (size_t)(0.05 * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - 0.05;
            samples[i] += (float)(0.05 * std::exp (-t / 0.6) * std::sin (2.0 * juce::MathConstants<double>::pi * ringHz * t));
        }
        const auto found = choosePitch (samples, key + 12.0 * std::log2 (2.76), onset, length);
        EXPECT_NEAR (found.midiNote + found.centsOffset / 100.0, key, 0.3);
    }
}

// A tubular bell whose partial near twice its strike note is strong: partials near 2, 3 and 4 times
// the strike note and stretched ones at 5.2 to 8 times, its own fundamental silent. The frames read
// the octave, which the harmonic sum supports best; the strike note is the note. (A tone with an
// earlier note's partials beside it, whose common period below it sounds, keeps its read: the test
// of an earlier note ringing into the first window above.)
TEST (NotePitchSalience, ABellReadAtItsOctaveTakesItsStrikeNoteWhereTheReadHasSupport)
{
    // Ratios over the key and levels in dB under the strongest.
    const std::pair<double, double> partials[] = {{2.0, -3.0}, {2.95, -6.0}, {4.0, 0.0}, {5.2, -5.0}, {6.4, -11.0}, {8.0, -13.0}};
    std::vector<Partial> bell;
    for (const auto& [ratio, db] : partials)
        bell.push_back ({ratio, std::pow (10.0, db / 20.0)});
    for (const double key : {63.0, 69.0, 75.0})
    {
        SCOPED_TRACE (key);
        const auto samples = renderPartials (bell, key, 0.1, 0.6, 0.1, 0.9);
        const auto note = choosePitch (samples, key + 12.0, 0.1, 0.6);
        EXPECT_NEAR (note.midiNote + note.centsOffset / 100.0, key, 0.3);
    }
}

// A strike note below a read the spectrum supports, where nothing at all sounds at it and the read
// is the strongest partial, is no bell's: a tone whose own partials an earlier note's partial a
// fifth above (or a twelfth) completes into a bell's pattern keeps its read. A reed whose weak
// fundamental still sounds under its strong second partial, or one whose read is not the strongest
// partial, still takes the note below.
TEST (NotePitchSalience, AToneWhosePartialsAnEarlierNotesCompleteIntoABellsKeepsItsRead)
{
    const ReadCase cases[] = {
        {"a tone over an earlier note's partial a fifth above", 62.0, {{1.0, 1.0}, {2.0, 0.5}, {1.5, 0.4, true}}, 1.0, 1.0},
        {"... lower, the partial a twelfth above", 55.0, {{1.0, 1.0}, {2.0, 0.4}, {3.0, 0.1}, {1.5, 0.5, true}}, 1.0, 1.0},
        {"a reed's weak fundamental under its second partial", 50.0, {{1.0, 0.1}, {2.0, 1.0}, {3.0, 0.3}, {4.0, 0.3}}, 2.0, 1.0},
        {"... its fundamental silent, its second partial not the strongest", 50.0, {{2.0, 0.8}, {3.0, 0.5}, {4.0, 1.0}}, 2.0, 1.0},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
}

// A chorused voice or a pad leaves a faint partial an octave under its tone (its layers' beating,
// a sub-octave ring) that, beside a weak third harmonic, completes the pattern of a strike note an
// octave down whose own third harmonic is silent: the tone keeps its read. A tone whose half also
// sounds its odd partial at one and a half times the read (a reed's weak fundamental the frames
// skipped) still takes the half.
TEST (NotePitchSalience, AChorusedVoiceOverAFaintOctaveBelowKeepsItsReadAndAWeakFundamentalDoesNot)
{
    const ReadCase cases[] = {
        {"a voice over a faint octave below", 64.0, {{0.5, 0.13}, {1.0, 1.0}, {2.0, 0.25}, {3.0, 0.04}, {4.0, 0.05}}, 1.0, 1.0},
        {"... lower", 57.0, {{0.5, 0.15}, {1.0, 1.0}, {2.0, 0.3}, {3.0, 0.03}, {4.0, 0.04}}, 1.0, 1.0},
        {"a reed whose weak fundamental sounds its third", 64.0, {{0.5, 0.12}, {1.0, 1.0}, {1.5, 0.05}, {2.0, 0.22}, {3.0, 0.04}}, 1.0, 0.5},
        {"... lower", 57.0, {{0.5, 0.12}, {1.0, 1.0}, {1.5, 0.04}, {2.0, 0.22}, {3.0, 0.04}}, 1.0, 0.5},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
}

// A church organ's key whose 8-foot fundamental sounds some 9 dB and its third partial some 13 dB
// under the 4-foot octave above, the frames reading that octave: the note is the fundamental. Under
// a low bass note a thump at its half and one and a half times it moves nothing: a half that low is
// not looked for.
TEST (NotePitchSalience, AnOrgansWeakEightFootFundamentalIsTheNoteAndALowThumpIsNot)
{
    const ReadCase cases[] = {
        {"organ key read at its octave", 66.0, {{1.0, 0.37}, {2.0, 1.0}, {3.0, 0.22}, {4.0, 0.74}, {8.0, 0.4}, {12.0, 0.28}}, 2.0, 1.0},
        {"... lower", 59.0, {{1.0, 0.37}, {2.0, 1.0}, {3.0, 0.22}, {4.0, 0.74}, {8.0, 0.4}, {12.0, 0.28}}, 2.0, 1.0},
        {"a low bass note over a thump", 46.0, {{0.5, 0.4}, {1.0, 1.0}, {1.5, 0.3}, {2.0, 0.6}, {3.0, 0.3}}, 1.0, 1.0},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
}

// A run's bass note the segmenter ran on into the next one, an octave down, as one piece read at
// the first: the piece's later windows sound the half and its third, its first window does not.
// It keeps its read (a later pass cuts the next note off). A stop sounding under the key from the
// start moves the same piece down as before.
TEST (NotePitchSalience, APieceRunOnIntoTheOctaveUnderKeepsItsReadAndAStopUnderTheKeyMovesIt)
{
    const double key = 57.0, onset = 0.2, first = 0.1, next = 0.2;
    auto bass = [] (double midi, double from, double seconds, double amplitude)
    { return synth::toneOf (midi, from, seconds, amplitude, 0.005, {0.9, 0.5, 0.3}); };
    const auto runOn = synth::render ({bass (key, onset, first, 0.3), bass (key - 12.0, onset + first, next, 0.3)}, 1.0, kRate);
    EXPECT_EQ (choosePitch (runOn, key, onset, first + next).midiNote, (int)key);

    const auto stop = synth::render ({bass (key, onset, first + next, 0.3), bass (key - 12.0, onset, first + next, 0.3)}, 1.0, kRate);
    EXPECT_EQ (choosePitch (stop, key, onset, first + next).midiNote, (int)key - 12);
}

// A low run note whose fundamental is weak under its octave, just after the step a semitone above
// it: that step's strong fundamental lies within the read's bins before the note, as an earlier
// note ringing at the read would, but centred a semitone off it. The read began with the note and
// stays. A note begun over an earlier one still ringing at the read itself moves up to its octave.
TEST (NotePitchSalience, AStepASemitoneAwayIsNoRingAtTheReadButANoteRingingThereIs)
{
    const double key = 47.0, onset = 0.3, length = 0.25;
    synth::Tone note = synth::toneOf (key, onset, length, 0.04, 0.005, {5.0, 0.125, 3.0, 0.5, 1.5});
    synth::Tone step = synth::toneOf (key + 1.0, 0.0, onset, 0.5, 0.005, {0.0, 0.05});
    EXPECT_EQ (choosePitch (synth::render ({step, note}, 1.0, kRate), key, onset, length).midiNote, (int)key);

    synth::Tone octave = synth::toneOf (key + 12.0, onset, length, 0.5, 0.005, {0.5, 0.3});
    synth::Tone ring = synth::toneOf (key, 0.0, onset + 0.1, 0.1, 0.005, {});
    EXPECT_EQ (choosePitch (synth::render ({ring, octave}, 1.0, kRate), key, onset, length).midiNote, (int)key + 12);
}

// A low church-organ key sounds three ranks an octave apart, the 4-foot octave the strongest and
// the key's own 8-foot fundamental some 10 dB under it over a 16-foot rank, none with more than a
// trace of a third: the frames read the octave, and the note is the middle rank, the key. A
// sub-octave layer with no rank under it keeps the read at the tone, as does a rumble under a tone
// that sounds odd partials, its own or its lower octaves'. A soft key's fundamental sounds fainter
// still under a loud 16-foot rank: it is the key where the note's own windows show it, while a note
// shorter than a window, whose window holds its neighbours, keeps its read.
TEST (NotePitchSalience, ALowOrgansKeyReadAtItsOctaveRankIsTheMiddleOfThreeRanks)
{
    const std::vector<Partial> kFaintMiddleRank = {{0.5, 0.45}, {1.0, 0.11}, {2.0, 1.0}, {3.0, 0.04}, {4.0, 0.15}, {8.0, 0.3}, {12.0, 0.2}};
    const ReadCase cases[] = {
        {"three ranks read at the top", 50.0, kOrganRanks, 2.0, 1.0},
        {"... lower", 45.0, kOrganRanks, 2.0, 1.0},
        {"... higher", 55.0, kOrganRanks, 2.0, 1.0},
        // A soft key: its own fundamental some 19 dB under the octave, the 16-foot rank loud.
        {"three ranks, the middle one faint", 50.0, kFaintMiddleRank, 2.0, 1.0},
        {"... lower", 45.0, kFaintMiddleRank, 2.0, 1.0},
        // One window, reaching past the note: a run's neighbours can make the same pattern.
        {"... in a note shorter than a window", 50.0, kFaintMiddleRank, 2.0, 2.0, 0.08},
        {"a sub-octave layer with nothing under it", 55.0, {{1.0, 0.3}, {2.0, 1.0}, {4.0, 0.15}, {8.0, 0.3}, {12.0, 0.2}}, 2.0, 2.0},
        {"a rumble under the tone with a third of its own", 50.0,
         {{0.5, 0.35}, {1.0, 0.3}, {1.5, 0.35}, {2.0, 1.0}, {4.0, 0.15}, {8.0, 0.3}, {12.0, 0.2}}, 2.0, 2.0},
        {"a rumble under a read that sounds a third of its own", 50.0,
         {{0.5, 0.35}, {1.0, 0.3}, {2.0, 1.0}, {4.0, 0.15}, {6.0, 0.35}, {8.0, 0.3}, {12.0, 0.2}}, 2.0, 2.0},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
}

// A low organ key whose 16-foot rank sounds over its own 8-foot one: the harmonic sum favours the
// lowest rank over the key, and a read there, or moved there, is taken up to the middle rank. A
// reed whose fourth harmonic leads, with its third or fifth some 15 dB under it, and a pad whose
// fundamental is as strong as its fourth harmonic stay at the read.
TEST (NotePitchSalience, ALowOrgansKeyReadAtItsLowestRankIsTheMiddleOfThreeRanks)
{
    const std::vector<Partial> loudSixteenFoot = {{0.5, 0.45}, {1.0, 0.2}, {2.0, 1.0}, {3.0, 0.05}, {4.0, 0.13}, {8.0, 0.3}, {12.0, 0.2}};
    const ReadCase cases[] = {
        {"read at the key", 50.0, loudSixteenFoot, 1.0, 1.0},
        {"... lower", 45.0, loudSixteenFoot, 1.0, 1.0},
        {"read at the lowest rank", 50.0, loudSixteenFoot, 0.5, 1.0},
        {"a reed's leading fourth harmonic over its third", 60.0,
         {{1.0, 0.25}, {2.0, 0.4}, {3.0, 0.2}, {4.0, 1.0}, {5.0, 0.04}, {6.0, 0.04}}, 1.0, 1.0},
        {"... over its fifth", 53.0, {{1.0, 0.25}, {2.0, 0.8}, {3.0, 0.05}, {4.0, 1.0}, {5.0, 0.2}, {6.0, 0.07}}, 1.0, 1.0},
        {"a pad's fundamental as strong as its fourth harmonic", 56.0,
         {{1.0, 0.9}, {2.0, 0.35}, {3.0, 0.12}, {4.0, 1.0}, {5.0, 0.06}, {6.0, 0.05}}, 1.0, 1.0},
    };
    for (const auto& c : cases)
        expectTheNoteOfARead (c);
}

// The same key held, the frames reading its first half at the key and then swinging onto the
// octave rank: the piece that runs straight on from the key keeps its octave read, for the
// octave-swing join to make one note of the two. Read at the octave after a gap, it is a note of
// its own and takes the key.
TEST (NotePitchSalience, AnOrgansHeldKeySwingingOntoItsOctaveRankKeepsThatReadForTheJoin)
{
    struct Case
    {
        const char* what;
        double gapSeconds; // between the piece read at the key and the one read at the octave
        double expectedOver;
    };
    const Case cases[] = {
        {"running straight on", 0.0, 12.0},
        {"after a gap", 0.05, 0.0},
    };
    for (const double key : {45.0, 50.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (key));
            constexpr double onset = 0.2, piece = 0.6;
            const auto samples = renderPartials (kOrganRanks, key, onset, 2.0 * piece + c.gapSeconds, 0.3, 1.6);
            std::vector<ExtractedNote> notes (2);
            for (size_t n = 0; n < 2; ++n)
            {
                notes[n].midiNote = (int)key + (n == 0 ? 0 : 12);
                notes[n].startBeat = (n == 0 ? onset : onset + piece + c.gapSeconds) * 2.0;
                notes[n].lengthBeats = piece * 2.0;
            }
            chooseNotePitchesBySalience (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
            ASSERT_EQ (notes.size(), 2u);
            EXPECT_EQ (notes[0].midiNote, (int)key);
            EXPECT_NEAR (notes[1].midiNote + notes[1].centsOffset / 100.0, key + c.expectedOver, 0.3);
        }
}

// The move every pass's interval guess goes through: it keeps the curve's shape about the new
// pitch, and never carries a note out of MIDI range, though it brings one read outside back in.
TEST (NotePitchSalience, AMoveKeepsTheCurvesShapeAndNeverLeavesTheMidiRange)
{
    struct Row
    {
        int key;
        double read, moved;
        bool moves;
        int keyAfter;
        double centsAfter;
    } rows[] = {
        {60, 60.2, 67.3, true, 67, 30.0},     // a fifth up, its offset from the key kept
        {72, 72.0, 60.0, true, 60, 0.0},      // an octave down
        {120, 120.0, 132.0, false, 120, 0.0}, // an octave over the top key
        {5, 5.0, -7.0, false, 5, 0.0},        // an octave under key 0
        {127, 127.0, 127.4, false, 127, 0.0}, // the same key
        {130, 130.0, 118.0, true, 118, 0.0},  // read over the range, moved back into it
        {0, 0.0, 0.4, false, 0, 0.0},         // the lowest key stays
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.key) + " to " + juce::String (row.moved));
        ExtractedNote note;
        note.midiNote = row.key;
        note.centsOffset = (row.read - row.key) * 100.0;
        note.pitchCurve = {{0.0, 20.0}, {0.5, -10.0}};
        const auto before = note.pitchCurve;
        EXPECT_EQ (moveNoteToPitch (note, row.moved, row.read), row.moves);
        EXPECT_EQ (note.midiNote, row.keyAfter);
        if (!row.moves)
        {
            EXPECT_DOUBLE_EQ (note.centsOffset, (row.read - row.key) * 100.0);
            EXPECT_DOUBLE_EQ (note.pitchCurve[0].cents, before[0].cents);
            continue;
        }
        EXPECT_NEAR (note.centsOffset, row.centsAfter, 1e-9);
        // The curve's points keep their distance from each other and from the pitch read.
        EXPECT_NEAR (note.pitchCurve[0].cents - note.pitchCurve[1].cents, 30.0, 1e-9);
        const double readCurve = row.key + before[0].cents / 100.0 - row.read;
        EXPECT_NEAR (note.midiNote + note.pitchCurve[0].cents / 100.0 - row.moved, readCurve, 1e-9);
    }
}
