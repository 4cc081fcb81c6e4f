// Strokes of a struck voice that the pitch frames never voiced, found in the gaps between the
// notes they did: a quick line of bells ringing on under each other becomes one note a stroke, at
// the pitch the stroke's new partials name; a ringing note whose partials beat adds none.

#include "extraction/StruckGapNotes.h"

#include "StruckStrokes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;

    // A take of seconds of faint noise, the floor strokes sound over.
    std::vector<float> noiseFloor (double seconds, juce::Random& random)
    {
        std::vector<float> samples ((size_t)(seconds * kRate), 0.0f);
        for (auto& s : samples)
            s += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
        return samples;
    }

    // Three strokes of the voice before the notes a test looks at (keys 67, 69 and 71 at 0.2, 0.7
    // and 1.2 s), each found as a note alone: the split reads from them how the voice rings.
    std::vector<ExtractedNote> strokesOfTheVoiceBefore (std::vector<float>& samples,
                                                        const std::vector<std::pair<double, double>>& tone,
                                                        double decay, bool rings)
    {
        std::vector<ExtractedNote> notes;
        for (const double at : {0.2, 0.7, 1.2})
        {
            const int key = 67 + (int)std::lround ((at - 0.2) * 4.0);
            struck::addStroke (samples, key, at, tone, decay, 0.0, 0.0, rings);
            notes.push_back (struck::noteAt (at, at + 0.4, key));
        }
        return notes;
    }
    // A stroke's click: noise of amplitude over the 3 ms from atSec.
    void addClick (std::vector<float>& samples, double atSec, float amplitude, juce::Random& random)
    {
        for (auto i = (size_t)(atSec * kRate); i < (size_t)((atSec + 0.003) * kRate); ++i)
            samples[i] += amplitude * (random.nextFloat() * 2.0f - 1.0f);
    }

    // What the late split leaves of a ringing note found from opening over a stroke, after the three
    // strokes of the voice before and before the next note: either the note whole to foundEnd, or
    // the note cut at the stroke and a piece at the struck key running from there to pieceEnd.
    struct LateCut
    {
        int ringKey;
        double opening, foundEnd;
        int nextKey;
        double next;
        bool splits;
        int struckKey;
        double strike, pieceEnd, tolerance, pieceEndTolerance;
    };
    void expectLateCut (const std::vector<ExtractedNote>& notes, const LateCut& cut)
    {
        const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
        ASSERT_GE (notes.size(), 5u);
        const auto& first = notes[3];
        EXPECT_EQ (first.midiNote, cut.ringKey);
        EXPECT_NEAR (sec (first.startBeat), cut.opening, 1e-9);
        const auto& last = notes.back();
        EXPECT_EQ (last.midiNote, cut.nextKey);
        EXPECT_NEAR (sec (last.startBeat), cut.next, 1e-9);
        if (!cut.splits)
        {
            EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), cut.foundEnd, 1e-9);
            return;
        }
        const auto& piece = notes[4];
        EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), cut.strike, cut.tolerance);
        EXPECT_EQ (piece.midiNote, cut.struckKey);
        EXPECT_NEAR (sec (piece.startBeat), cut.strike, cut.tolerance);
        EXPECT_NEAR (sec (piece.startBeat + piece.lengthBeats), cut.pieceEnd, cut.pieceEndTolerance);
    }
} // namespace

// A bell's strike note: partials near 2, 3 and 4 times a fundamental that does not sound, with a
// hum a little above it; ten strokes a tenth of a second apart, each ringing on under the next three, after a
// note the frames found and before another. Each stroke comes back as a note at its key, from
// within 30 ms of its stroke; the notes found stay as they were.
TEST (StruckGapNotes, EachStrokeOfABellRunInAGapBecomesANoteAtItsStrikeNote)
{
    const std::vector<std::pair<double, double>> bell = {{1.21, 0.02}, {2.0, 0.05}, {2.93, 0.06}, {4.0, 0.04}};
    const double keys[] = {64, 66, 69, 72, 75, 76, 79, 82, 81, 77};
    std::vector<float> samples ((size_t)(3.0 * kRate), 0.0f);
    struck::addStroke (samples, 60.0, 0.1, bell, 1.5);
    for (size_t k = 0; k < std::size (keys); ++k)
        struck::addStroke (samples, keys[k], 0.6 + 0.1 * (double)k, bell, 0.3);
    std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.5, 60), struck::noteAt (2.2, 2.6, 70)};
    addStruckNotesInTrackGaps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);

    ASSERT_EQ (notes.size(), std::size (keys) + 2);
    EXPECT_EQ (notes.front().midiNote, 60);
    EXPECT_EQ (notes.back().midiNote, 70);
    for (size_t k = 0; k < std::size (keys); ++k)
    {
        SCOPED_TRACE (k);
        const auto& n = notes[k + 1];
        EXPECT_EQ (n.midiNote, (int)keys[k]);
        EXPECT_NEAR (n.startBeat * 60.0 / kTempo, 0.6 + 0.1 * (double)k, 0.03);
        EXPECT_GE (n.lengthBeats * 60.0 / kTempo, 0.05);
    }
}

// A run in a gap whose strokes show only some of their partials: a bell whose second partial
// hardly sounds (its hum, third and fourth left) comes back at its strike note, not its hum; a
// bar's modes, which make no third-and-fourth pair, come back at its lowest. A bell whose fourth
// partial and the one over it (near 4:3) outweigh its second comes back at its strike note, not a
// fourth over it; a tone whose third and fourth harmonics outweigh its second, at its key.
TEST (StruckGapNotes, ABellWithoutItsSecondPartialTakesItsStrikeNoteAndABarItsLowestMode)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> partials;
    };
    const Case cases[] = {
        {"a bell without its second partial", {{1.21, 0.03}, {2.95, 0.06}, {4.0, 0.04}}},
        {"a bar", {{1.0, 0.03}, {2.76, 0.06}, {5.4, 0.04}}},
        {"a bell loudest in its fourth and fifth partials", {{2.0, 0.02}, {2.92, 0.04}, {4.0, 0.08}, {5.25, 0.05}}},
        {"a tone loudest in its third and fourth harmonics", {{1.0, 0.02}, {2.0, 0.02}, {3.0, 0.08}, {4.0, 0.05}}},
    };
    const double keys[] = {64, 67, 71, 69, 74};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        struck::addStroke (samples, 60.0, 0.1, c.partials, 1.5);
        for (size_t k = 0; k < std::size (keys); ++k)
            struck::addStroke (samples, keys[k], 0.6 + 0.1 * (double)k, c.partials, 0.3);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.5, 60), struck::noteAt (1.5, 1.9, 70)};
        addStruckNotesInTrackGaps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), std::size (keys) + 2);
        for (size_t k = 0; k < std::size (keys); ++k)
            EXPECT_EQ (notes[k + 1].midiNote, (int)keys[k]) << k;
    }
}

// One struck bar left ringing in a gap, its partials beating at 6 to 12 Hz (as two detuned samples
// do), adds no note: each swell of the beat raises partials that were as loud a beat before. A
// second stroke of another key on top of the ring does.
TEST (StruckGapNotes, ABeatingRingAddsNothingAndANewStrokeOverItDoes)
{
    for (const double beatHz : {10.0, 12.0})
    {
        SCOPED_TRACE (beatHz);
        std::vector<float> samples ((size_t)(2.5 * kRate), 0.0f);
        struck::addStroke (samples, 72.0, 0.1, {{1.0, 0.2}, {2.76, 0.05}}, 3.0, beatHz, 0.8);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.3, 72)};
        addStruckNotesInTrackGaps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        EXPECT_EQ (notes.size(), 1u);

        struck::addStroke (samples, 67.0, 1.5, {{1.0, 0.2}, {2.76, 0.05}}, 1.0);
        notes = {struck::noteAt (0.1, 0.3, 72)};
        addStruckNotesInTrackGaps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[1].midiNote, 67);
        EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 1.5, 0.03);
    }
}

// A note read at a bell's hum moves to the bell's strike note, a minor third under it, which its
// second, third (a little flat) and fourth partials name; a harmonic tone, a read whose octave
// sounds, and a bell-like tone whose low partial lies a fourth over the strike note stay where
// they were read.
TEST (StruckGapNotes, ANoteReadAtABellsHumMovesToItsStrikeNote)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> partials; // ratios of the key's frequency
        double readRatio;                                // where the frames read the note
        int expectedOffset;                              // semitones from the key
    };
    const Case cases[] = {
        {"bell read at its hum", {{1.21, 0.03}, {2.0, 0.05}, {2.93, 0.06}, {4.0, 0.04}, {5.2, 0.02}}, 1.21, 0},
        {"harmonic tone read at its fundamental", {{1.0, 0.06}, {2.0, 0.04}, {3.0, 0.03}, {4.0, 0.02}}, 1.0, 0},
        {"bell whose hum's octave sounds", {{1.21, 0.03}, {2.0, 0.05}, {2.42, 0.03}, {2.93, 0.06}, {4.0, 0.04}}, 1.21, 3},
        {"low partial a fourth over the strike note", {{1.335, 0.03}, {2.0, 0.05}, {2.93, 0.06}, {4.0, 0.04}}, 1.335, 5},
    };
    const double key = 66.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        struck::addStroke (samples, key, 0.2, c.partials, 1.0);
        const double read = key + 12.0 * std::log2 (c.readRatio);
        auto note = struck::noteAt (0.2, 0.8, (int)std::lround (read));
        note.centsOffset = (read - note.midiNote) * 100.0;
        std::vector<ExtractedNote> notes{note};
        moveBellReadsToTheirStrikeNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, (int)key + c.expectedOffset);
        EXPECT_NEAR (notes[0].startBeat, note.startBeat, 1e-9);
    }
}

// A held struck note the frames read on through the next stroke: over a faint steady hiss, a
// second key struck with a mallet's click while the first rings splits the note there, the part
// after at the new key; the next key entering without a click (a held voice's legato) and the same
// key struck again leave the note whole.
TEST (StruckGapNotes, AStrokeOfAnotherKeyUnderARingingNoteStartsANoteOfItsOwn)
{
    struct Case
    {
        const char* what;
        double secondKey;
        bool click;
        double attackSec; // the second tone's rise
        bool splits;
    };
    const Case cases[] = {
        {"another key struck under the ring", 74.0, true, 0.002, true},
        {"another key entering without a click", 74.0, false, 0.04, false},
        {"the same key struck again", 72.0, true, 0.002, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const double strike = 0.7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (7);
        auto samples = noiseFloor (1.6, random);
        struck::addStroke (samples, 72.0, 0.2, tone, 1.0);
        struck::addEnteringTone (samples, c.secondKey, strike, tone, c.attackSec);
        if (c.click)
            addClick (samples, strike, 0.1f, random);

        std::vector<ExtractedNote> notes{struck::noteAt (0.2, 1.4, 72)};
        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        struck::expectSplitAtTheStroke (notes, c.splits, 0.2, strike, 1.4, (int)c.secondKey);
    }
}

// A bright ring whose upper partials hold most of the band over 4 kHz, and under it a softer key
// two semitones up. Struck with a mallet's small click (a hundredth of the ring's upper energy, so
// that band hardly rises), the new key still starts a note of its own, since nearly every upper bin
// rises at the click; entering without a click, or with no new key at all while the ring beats, the
// note stays whole.
TEST (StruckGapNotes, ASoftStrokeWhoseClickTheRingsUpperPartialsHideStillStartsItsNote)
{
    struct Case
    {
        const char* what;
        bool secondKey;
        bool click;
        double attackSec;
        double beatDepth;
        bool splits;
    };
    const Case cases[] = {
        {"a soft key struck with a small click", true, true, 0.002, 0.0, true},
        {"the same key entering without a click", true, false, 0.04, 0.0, false},
        {"no new key, the ring beating", false, false, 0.002, 0.6, false},
    };
    const std::vector<std::pair<double, double>> ring = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}, {8.0, 0.05},
                                                         {12.0, 0.05}, {16.0, 0.04}, {20.0, 0.03}};
    const std::vector<std::pair<double, double>> soft = {{1.0, 0.1}, {2.0, 0.04}, {3.0, 0.02}};
    const double strike = 0.7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (11);
        auto samples = noiseFloor (1.6, random);
        struck::addStroke (samples, 72.0, 0.2, ring, 1.0, 9.0, c.beatDepth);
        if (c.secondKey)
            struck::addEnteringTone (samples, 74.0, strike, soft, c.attackSec);
        if (c.click)
            addClick (samples, strike, 0.02f, random);

        std::vector<ExtractedNote> notes{struck::noteAt (0.2, 1.4, 72)};
        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        struck::expectSplitAtTheStroke (notes, c.splits, 0.2, strike, 1.4, 74);
    }
}

// A bell rung and left to ring that the frames read an octave up, at its second partial (its
// fourth at least as loud an octave over that, the flat third between them, nothing at the strike
// note), moves down to its strike note. The same partials held by a voice that does not ring, a
// read louder than its octave, and a read whose third harmonic sounds (a harmonic tone) stay.
TEST (StruckGapNotes, ARingingBellReadAtItsSecondPartialMovesDownToItsStrikeNote)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> partials; // ratios of the key's frequency
        bool rings;
        int expectedOffset; // semitones from the key
    };
    const std::vector<std::pair<double, double>> bell = {{1.21, 0.02}, {2.0, 0.04}, {2.93, 0.05}, {4.0, 0.1}, {5.2, 0.02}};
    auto withThirdHarmonic = bell;
    withThirdHarmonic.emplace_back (6.0, 0.05);
    const Case cases[] = {
        {"a ringing bell", bell, true, 0},
        {"the same partials held", bell, false, 12},
        {"a read louder than its octave", {{1.21, 0.02}, {2.0, 0.1}, {2.93, 0.05}, {4.0, 0.04}, {5.2, 0.02}}, true, 12},
        {"a read whose third harmonic sounds", withThirdHarmonic, true, 12},
    };
    const double key = 62.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        struck::addStroke (samples, key, 0.2, c.partials, c.rings ? 0.6 : 100.0, 0.0, 0.0, c.rings);
        std::vector<ExtractedNote> notes{struck::noteAt (0.2, 0.8, (int)key + 12)};
        moveBellReadsToTheirStrikeNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, (int)key + c.expectedOffset);
        EXPECT_NEAR (notes[0].startBeat, 0.4, 1e-9);
    }
}

// A run struck faster than the pitch window is long: under a note the frames read on, a second key
// follows the first within a tenth of a second. The window before it would reach back over the
// first key's attack and count that key's partials as newly risen, reading the stroke as the key
// it follows; read only from after the first attack, it names its own key and splits the note.
TEST (StruckGapNotes, AKeyStruckSoonAfterTheLastStillReadsAsItsOwn)
{
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {3.9, 0.03}};
    for (const double apart : {0.065, 0.075, 0.085})
    {
        SCOPED_TRACE (apart);
        juce::Random random (5);
        auto samples = noiseFloor (1.4, random);
        const double strike = 0.2 + apart;
        struck::addStroke (samples, 72.0, 0.2, tone, 1.0);
        struck::addStroke (samples, 76.0, strike, tone, 1.0);
        addClick (samples, strike, 0.1f, random);

        std::vector<ExtractedNote> notes{struck::noteAt (0.2, 1.2, 72)};
        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        struck::expectSplitAtTheStroke (notes, true, 0.2, strike, 1.2, 76);
    }
}

// A note the frames ended just as the next key was struck, a short gap before the note found after
// it: the stroke at the very end still starts a note of its own at its key, reaching at least the
// shortest note's length, and the note after stays as it was. The same key struck again there adds
// nothing.
TEST (StruckGapNotes, AStrokeAtTheVeryEndOfANoteStartsItsOwnNote)
{
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    for (const double key : {75.0, 72.0})
    {
        SCOPED_TRACE (key);
        juce::Random random (3);
        auto samples = noiseFloor (1.4, random);
        const double strike = 0.6;
        struck::addStroke (samples, 72.0, 0.2, tone, 1.0);
        struck::addStroke (samples, key, strike, tone, 1.0);
        addClick (samples, strike, 0.1f, random);

        std::vector<ExtractedNote> notes{struck::noteAt (0.2, strike + 0.005, 72), struck::noteAt (0.7, 1.2, 67)};
        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        if (key == 72.0)
        {
            ASSERT_EQ (notes.size(), 2u);
            EXPECT_EQ (notes[0].midiNote, 72);
            EXPECT_NEAR (sec (notes[0].lengthBeats), strike + 0.005 - 0.2, 1e-9);
            continue;
        }
        ASSERT_EQ (notes.size(), 3u);
        EXPECT_EQ (notes[0].midiNote, 72);
        EXPECT_NEAR (sec (notes[0].startBeat + notes[0].lengthBeats), strike, 0.02);
        EXPECT_EQ (notes[1].midiNote, 75);
        EXPECT_NEAR (sec (notes[1].startBeat), strike, 0.02);
        EXPECT_GE (sec (notes[1].startBeat + notes[1].lengthBeats), sec (notes[1].startBeat) + 0.04 - 1e-9);
        EXPECT_LE (sec (notes[1].startBeat + notes[1].lengthBeats), 0.7 + 1e-9);
        EXPECT_EQ (notes[2].midiNote, 67);
        EXPECT_NEAR (sec (notes[2].startBeat), 0.7, 1e-9);
    }
}

// A bell whose fourth partial and the one over it (near 4:3) outweigh its second, which the frames
// read a fourth over its strike note: in a voice that rings, its opening stroke's new partials
// name the strike note, and the note takes it. Read at its strike note it stays; in a voice that
// does not ring (whose opening may read apart from its whole) the read stays.
TEST (StruckGapNotes, ABellReadAFourthOverItsStrikeNoteTakesTheKeyItsOpeningNames)
{
    struct Case
    {
        const char* what;
        bool rings;
        int read, expected;
    };
    const Case cases[] = {
        {"a ringing bell read a fourth over", true, 77, 72},
        {"a ringing bell read at its strike note", true, 72, 72},
        {"the same partials held, read a fourth over", false, 77, 77},
    };
    const std::vector<std::pair<double, double>> bell = {{2.0, 0.02}, {2.92, 0.04}, {4.0, 0.08}, {5.25, 0.05}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (17);
        auto samples = noiseFloor (2.6, random);
        const double decay = c.rings ? 0.5 : 100.0;
        auto notes = strokesOfTheVoiceBefore (samples, bell, decay, c.rings);
        struck::addStroke (samples, 72.0, 1.7, bell, decay, 0.0, 0.0, c.rings);
        notes.push_back (struck::noteAt (1.7, 2.3, c.read));

        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 4u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        EXPECT_EQ (notes[3].midiNote, c.expected);
        EXPECT_NEAR (notes[3].startBeat * 60.0 / kTempo, 1.7, 1e-9);
        EXPECT_NEAR (notes[3].lengthBeats * 60.0 / kTempo, 0.6, 1e-9);
    }
}

// A note the frames found over two strokes of a ringing voice, read as a whole at the second key
// (it rings longest): the second stroke still splits it, the part before taking the key its own
// opening stroke adds. The same key struck twice, or the same two keys held by a voice that does
// not ring (whose opening can read apart from its whole for a swell), leave the note whole.
TEST (StruckGapNotes, ANoteReadAtItsLaterStrokesKeyGivesItsOpeningItsOwnKey)
{
    struct Case
    {
        const char* what;
        double firstKey;
        bool rings;
        bool splits;
    };
    const Case cases[] = {
        {"two keys of a ringing voice", 72.0, true, true},
        {"one key struck twice", 76.0, true, false},
        {"two keys of a held voice", 72.0, false, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    const double opening = 1.7, strike = 1.85, end = 2.6;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (13);
        auto samples = noiseFloor (2.8, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, c.rings ? 0.5 : 100.0, c.rings);
        struck::addStroke (samples, c.firstKey, opening, tone, c.rings ? 0.5 : 100.0, 0.0, 0.0, c.rings);
        struck::addStroke (samples, 76.0, strike, tone, c.rings ? 0.5 : 100.0, 0.0, 0.0, c.rings);
        addClick (samples, strike, 0.1f, random);
        notes.push_back (struck::noteAt (opening, end, 76));

        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 5u : 4u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        const auto& first = notes[3];
        EXPECT_NEAR (sec (first.startBeat), opening, 1e-9);
        if (!c.splits)
        {
            EXPECT_EQ (first.midiNote, 76);
            EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), end, 1e-9);
            continue;
        }
        EXPECT_EQ (first.midiNote, (int)c.firstKey);
        EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), strike, 0.02);
        EXPECT_EQ (notes[4].midiNote, 76);
        EXPECT_NEAR (sec (notes[4].startBeat), strike, 0.02);
        EXPECT_NEAR (sec (notes[4].startBeat + notes[4].lengthBeats), end, 1e-6);
    }
}

// A quick run's next key struck in the last few tens of milliseconds of the note the frames found
// before it, a gap long enough for strokes of their own before the note found after. In a voice
// that rings like a struck one the note's end is only where the frames lost its ring, so the stroke
// there starts a note of its own at its key, the note after staying as it was; the same keys held
// by a voice that does not ring, and the same key struck again, leave the note whole.
TEST (StruckGapNotes, InARingingVoiceAStrokeInTheLastMomentsOfANoteStartsItsOwnNote)
{
    struct Case
    {
        const char* what;
        double secondKey;
        bool rings;
        bool splits;
    };
    const Case cases[] = {
        {"another key of a ringing voice", 75.0, true, true},
        {"another key of a held voice", 75.0, false, false},
        {"the same key struck again", 72.0, true, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    const double opening = 1.7, end = 1.9, next = 2.1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double decay = c.rings ? 0.5 : 100.0;
        for (const double strike : {end - 0.045, end - 0.02})
        {
            SCOPED_TRACE (strike);
            juce::Random random (17);
            auto samples = noiseFloor (2.8, random);
            auto notes = strokesOfTheVoiceBefore (samples, tone, decay, c.rings);
            struck::addStroke (samples, 72.0, opening, tone, decay, 0.0, 0.0, c.rings);
            struck::addStroke (samples, c.secondKey, strike, tone, decay, 0.0, 0.0, c.rings);
            struck::addStroke (samples, 67.0, next, tone, decay, 0.0, 0.0, c.rings);
            for (const double at : {strike, next})
                addClick (samples, at, 0.1f, random);
            notes.push_back (struck::noteAt (opening, end, 72));
            notes.push_back (struck::noteAt (next, 2.6, 67));

            splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                               0.04);
            ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
            const auto& first = notes[3];
            EXPECT_EQ (first.midiNote, 72);
            EXPECT_NEAR (sec (first.startBeat), opening, 1e-9);
            const auto& last = notes.back();
            EXPECT_EQ (last.midiNote, 67);
            EXPECT_NEAR (sec (last.startBeat), next, 1e-9);
            if (!c.splits)
            {
                EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), end, 1e-9);
                continue;
            }
            EXPECT_NEAR (sec (first.startBeat + first.lengthBeats), strike, 0.02);
            const auto& struckAtTheEnd = notes[4];
            EXPECT_EQ (struckAtTheEnd.midiNote, (int)c.secondKey);
            EXPECT_NEAR (sec (struckAtTheEnd.startBeat), strike, 0.02);
            EXPECT_GE (sec (struckAtTheEnd.startBeat + struckAtTheEnd.lengthBeats), strike + 0.04 - 0.02);
            EXPECT_LE (sec (struckAtTheEnd.startBeat + struckAtTheEnd.lengthBeats), next + 1e-9);
        }
    }
}

// A key struck in the last moments of the note found before it, where the frames found the note of
// that key a little late: the stroke is that note's real start, so the note after starts back at
// the stroke (its end unchanged) and the note before ends there, whether the voice rings or holds.
// With the note of that key found long after the stroke (a quick restrike) every note stays as it was.
TEST (StruckGapNotes, TheNextNoteFoundLateStartsAtItsOwnStroke)
{
    struct Case
    {
        const char* what;
        bool rings;
        double foundLate;
        bool moves;
    };
    const Case cases[] = {
        {"a ringing voice, found late", true, 0.06, true},
        {"a held voice, found late", false, 0.06, true},
        {"a ringing voice, found long after", true, 0.2, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    const double opening = 1.7, end = 1.9, strike = end - 0.03, last = 2.6;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double decay = c.rings ? 0.5 : 100.0;
        juce::Random random (19);
        auto samples = noiseFloor (2.8, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, decay, c.rings);
        struck::addStroke (samples, 72.0, opening, tone, decay, 0.0, 0.0, c.rings);
        struck::addStroke (samples, 75.0, strike, tone, decay, 0.0, 0.0, c.rings);
        addClick (samples, strike, 0.1f, random);
        const double found = strike + c.foundLate;
        notes.push_back (struck::noteAt (opening, end, 72));
        notes.push_back (struck::noteAt (found, last, 75));

        splitNotesAtStrikesUnderTheirRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 5u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        const auto& before = notes[3];
        const auto& after = notes[4];
        EXPECT_EQ (before.midiNote, 72);
        EXPECT_NEAR (sec (before.startBeat), opening, 1e-9);
        EXPECT_EQ (after.midiNote, 75);
        EXPECT_NEAR (sec (after.startBeat + after.lengthBeats), last, 1e-6);
        if (!c.moves)
        {
            EXPECT_NEAR (sec (before.startBeat + before.lengthBeats), end, 1e-9);
            EXPECT_NEAR (sec (after.startBeat), found, 1e-9);
            continue;
        }
        EXPECT_NEAR (sec (after.startBeat), strike, 0.02);
        EXPECT_LT (sec (after.startBeat), found - 0.03);
        EXPECT_LE (sec (before.startBeat + before.lengthBeats), sec (after.startBeat) + 1e-6);
    }
}

// Late in the list a ringing voice's note found over two strokes of a run: the second, of a key a
// run's step away, struck with a click 150 ms into the note. The note is cut at that stroke and
// the part after takes its key. Without a click (a key swelling in), with the same key struck
// again, in a held voice, or where the note of the struck key was found a little late (within the
// onset's reach of the stroke, so already its own), the notes stay as they were.
TEST (StruckGapNotes, LateInTheListAClearStrikeInsideARingingNoteStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double secondKey;
        bool rings, click;
        bool foundAlready; // a note of the struck key found from 30 ms after the stroke
        bool splits;
    };
    const Case cases[] = {
        {"another key struck in a ringing voice", 74.0, true, true, false, true},
        {"a key three steps down struck in a ringing voice", 69.0, true, true, false, true},
        {"another key swelling in without a click", 74.0, true, false, false, false},
        {"the same key struck again", 72.0, true, true, false, false},
        {"another key struck in a held voice", 74.0, false, true, false, false},
        {"another key struck whose note was found a little late", 74.0, true, true, true, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const double opening = 1.7, strike = 1.85, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double decay = c.rings ? 0.5 : 100.0;
        juce::Random random (23);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, decay, c.rings);
        struck::addStroke (samples, 72.0, opening, tone, decay, 0.0, 0.0, c.rings);
        if (c.click)
        {
            struck::addStroke (samples, c.secondKey, strike, tone, decay, 0.0, 0.0, c.rings);
            addClick (samples, strike, 0.1f, random);
        }
        else
            struck::addEnteringTone (samples, c.secondKey, strike, tone, 0.04);
        struck::addStroke (samples, 67.0, next, tone, decay, 0.0, 0.0, c.rings);
        notes.push_back (struck::noteAt (opening, next, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));
        if (c.foundAlready)
            notes.push_back (struck::noteAt (strike + 0.03, next, (int)c.secondKey));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), (c.splits ? 6u : 5u) + (c.foundAlready ? 1u : 0u));
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        expectLateCut (notes, {72, opening, next, 67, next, c.splits, (int)c.secondKey, strike, next, 0.02, 1e-6});
    }
}

// Late in the list a ringing voice's run whose note ends just before the next one found, a key a
// run's step away struck with a click under the note's last ring, 50 ms before the next note's
// start: the stroke starts a note of its key that rings on to the next note, also where the note
// was read 40 cents off its key, so that the step looks off a whole number. A stroke there of the
// next note's own key (that note found a little late), one without a click, one whose partials lie
// off every key, or one after a note that ends well before the next (a rest between them) leaves
// the notes as they were.
TEST (StruckGapNotes, LateInTheListAClearStrikeJustBeforeTheNextNoteStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double secondKey;
        bool click;
        double foundEnd; // where the note over the stroke was found to end
        double readCents; // how far off its key the note over the stroke was read
        bool splits;
    };
    const Case cases[] = {
        {"another key struck as the note's ring fades", 74.0, true, 1.865, 0.0, true},
        {"another key struck under a note read off its key", 74.0, true, 1.865, 40.0, true},
        {"the next note's own key struck there", 70.0, true, 1.865, 0.0, false},
        {"another key swelling in without a click", 74.0, false, 1.865, 0.0, false},
        {"a stroke whose partials lie off every key", 74.4, true, 1.865, 0.0, false},
        {"another key struck after a note ending well before the next", 74.0, true, 1.79, 0.0, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const double opening = 1.7, strike = 1.845, next = 1.895;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (23);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, 0.5, true);
        struck::addStroke (samples, 72.0, opening, tone, 0.5, 0.0, 0.0, true);
        if (c.click)
        {
            struck::addStroke (samples, c.secondKey, strike, tone, 0.5, 0.0, 0.0, true);
            addClick (samples, strike, 0.1f, random);
        }
        else
            struck::addEnteringTone (samples, c.secondKey, strike, tone, 0.04);
        // The next note found a little ahead of its stroke.
        struck::addStroke (samples, 70.0, next + 0.005, tone, 0.5, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, c.foundEnd, 72));
        notes.back().centsOffset = c.readCents;
        notes.push_back (struck::noteAt (next, next + 0.5, 70));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        expectLateCut (notes, {72, opening, c.foundEnd, 70, next, c.splits, (int)std::lround (c.secondKey), strike,
                               next, 0.01, 1e-6});
    }
}

// Late in the list a ringing voice's run stroke of a key a step away, struck with a modest click
// (its bins rising about 7.5 dB over the ring's trend, as a soft mallet's do under a loud ring),
// inside the note or just before the next note's start: it still starts a note of its key. The
// same stroke with a click that rises only about 5 dB (no more than a ring's beats), or the same
// key struck again with the modest click, leaves the notes as they were.
TEST (StruckGapNotes, LateInTheListAModestClickInsideARingingNoteStillStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double secondKey;
        float click; // the click's noise amplitude over 3 ms at the stroke
        bool nearTheNext; // struck 50 ms before the next note, under the note's last ring
        bool splits;
    };
    const Case cases[] = {
        {"a modest click inside the note", 74.0, 0.0062f, false, true},
        {"a modest click just before the next note", 74.0, 0.0062f, true, true},
        {"a faint click inside the note", 74.0, 0.0045f, false, false},
        {"a faint click just before the next note", 74.0, 0.0045f, true, false},
        {"the same key struck again with a modest click", 72.0, 0.0062f, false, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const double opening = 1.7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double strike = c.nearTheNext ? 1.845 : 1.85, next = c.nearTheNext ? 1.895 : 2.3;
        const double foundEnd = c.nearTheNext ? 1.865 : next, nextKey = c.nearTheNext ? 70.0 : 67.0;
        juce::Random random (23);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, 0.5, true);
        struck::addStroke (samples, 72.0, opening, tone, 0.5, 0.0, 0.0, true);
        struck::addStroke (samples, c.secondKey, strike, tone, 0.5, 0.0, 0.0, true);
        addClick (samples, strike, c.click, random);
        struck::addStroke (samples, nextKey, next + (c.nearTheNext ? 0.005 : 0.0), tone, 0.5, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, foundEnd, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, (int)nextKey));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        expectLateCut (notes,
                       {72, opening, foundEnd, (int)nextKey, next, c.splits, (int)c.secondKey, strike, next, 0.02, 1e-6});
    }
}

// Late in the list a ringing voice's run stroke a step away whose partials crowd the ringing
// key's: the ring holds an upper partial just where the new key's fundamental lies, so much of
// what rose was already sounding. Under a clear click 150 ms into the note it still starts a note
// of its key. The same stroke under a click no louder than a soft mallet's, or the ringing key
// struck again, leaves the notes as they were.
TEST (StruckGapNotes, LateInTheListAClearStrikeWhosePartialsCrowdTheRingStillStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double secondKey;
        float click; // the click's noise amplitude over 3 ms at the stroke
        bool splits;
    };
    const Case cases[] = {
        {"a clear click", 74.0, 0.1f, true},
        {"a modest click", 74.0, 0.0062f, false},
        {"the ringing key struck again", 72.0, 0.1f, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    // The ringing key's tone with an upper partial at the key a step over.
    const double crowded = std::pow (2.0, 2.0 / 12.0);
    const std::vector<std::pair<double, double>> ring = {{1.0, 0.2}, {2.0, 0.08}, {crowded, 0.1}, {3.0, 0.04}};
    const std::vector<std::pair<double, double>> struckTone = {{1.0, 0.1}, {2.0, 0.08}, {3.0, 0.04}};
    const double opening = 1.7, strike = 1.85, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (23);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, 0.5, true);
        struck::addStroke (samples, 72.0, opening, ring, 0.5, 0.0, 0.0, true);
        struck::addStroke (samples, c.secondKey, strike, c.secondKey == 72.0 ? ring : struckTone, 0.5, 0.0, 0.0, true);
        addClick (samples, strike, c.click, random);
        struck::addStroke (samples, 67.0, next, tone, 0.5, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, next, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        expectLateCut (notes, {72, opening, next, 67, next, c.splits, (int)c.secondKey, strike, next, 0.02, 1e-6});
    }
}

// Late in the list, a bell struck a step away inside a ringing bell's note, its second and fourth
// partials rising as a tone's first two harmonics with the flat third between: it still cuts the
// note at its strike note, an octave under that tone. A tone struck there keeps its own key: one
// whose octave is weaker than it beside a partial where a bell's flat third would lie (a run's
// ringing neighbour) stays whole, too far from the note for a run's step; a tone loudest in its
// third and fourth harmonics, or a plain one, cuts the note at its key.
TEST (StruckGapNotes, LateInTheListABellStruckInsideARingingBellTakesItsStrikeNote)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> partials; // over key 74
        bool splits;
    };
    const Case cases[] = {
        {"a bell whose second and fourth partials read as a tone", {{2.0, 0.05}, {2.92, 0.03}, {4.0, 0.09}, {8.0, 0.03}}, true},
        {"a tone an octave up, its octave weaker, by a flat third", {{2.0, 0.09}, {2.92, 0.03}, {4.0, 0.04}}, false},
        {"a tone loudest in its third and fourth harmonics", {{1.0, 0.02}, {2.0, 0.02}, {3.0, 0.08}, {4.0, 0.05}}, true},
        {"a plain tone", {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}}, true},
    };
    const std::vector<std::pair<double, double>> bell = {{2.0, 0.05}, {2.92, 0.04}, {4.0, 0.08}, {5.24, 0.04}};
    const double opening = 1.7, strike = 1.85, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (29);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, bell, 0.5, true);
        struck::addStroke (samples, 72.0, opening, bell, 0.5, 0.0, 0.0, true);
        struck::addStroke (samples, 74.0, strike, c.partials, 0.5, 0.0, 0.0, true);
        addClick (samples, strike, 0.1f, random);
        struck::addStroke (samples, 67.0, next, bell, 0.5, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, next, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        const size_t expected = c.splits ? 6u : 5u;
        EXPECT_EQ (notes.size(), expected);
        if (notes.size() != expected)
            continue;
        const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
        EXPECT_EQ (notes[3].midiNote, 72);
        EXPECT_NEAR (sec (notes[3].startBeat + notes[3].lengthBeats), c.splits ? strike : next, 0.02);
        EXPECT_EQ (notes.back().midiNote, 67);
        if (!c.splits)
            continue;
        EXPECT_EQ (notes[4].midiNote, 74);
        EXPECT_NEAR (sec (notes[4].startBeat), strike, 0.02);
    }
}

// Late in the list, a ringing voice's note found over two strokes of a run, the second struck with
// a loud click a leap away (a tritone or an octave up, or seven steps down), or a step away in
// the note's last moments with a rest after: the note is cut at that stroke, the part after taking
// its key, and a stroke in the last moments rings on a short piece of its own. A leap with a click
// that is clear but not loud, a leap over a key low enough that a step shares the ring's bins, a
// soft click in the last moments, and the same loud leap in a held voice leave the note whole.
TEST (StruckGapNotes, LateInTheListALoudStrikeALeapAwayOrAtTheNotesEndStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double ringKey, secondKey;
        float click; // the click's noise amplitude over 3 ms at the stroke
        bool atTheEnd, rings, splits;
    };
    const Case cases[] = {
        {"a tritone up with a loud click", 72.0, 78.0, 1.0f, false, true, true},
        {"an octave up with a loud click", 72.0, 84.0, 1.0f, false, true, true},
        {"seven steps down with a loud click", 72.0, 65.0, 1.0f, false, true, true},
        {"a step up with a loud click in the last moments", 72.0, 74.0, 1.0f, true, true, true},
        {"a tritone up with a clear click that is not loud", 72.0, 78.0, 0.008f, false, true, false},
        {"a tritone up over a low key with a loud click", 45.0, 51.0, 1.0f, false, true, false},
        {"a step up with a soft click in the last moments", 72.0, 74.0, 0.008f, true, true, false},
        {"a tritone up with a loud click in a held voice", 72.0, 78.0, 1.0f, false, false, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const double opening = 1.7, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double decay = c.rings ? 0.5 : 100.0;
        // In the last moments the note found ends 10 ms after the stroke, the rest after it running
        // to the next note; inside, the note runs on to the next note.
        const double strike = c.atTheEnd ? 1.94 : 1.85, end = c.atTheEnd ? strike + 0.01 : next;
        juce::Random random (31);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, decay, c.rings);
        struck::addStroke (samples, c.ringKey, opening, tone, decay, 0.0, 0.0, c.rings);
        struck::addStroke (samples, c.secondKey, strike, tone, decay, 0.0, 0.0, c.rings);
        addClick (samples, strike, c.click, random);
        struck::addStroke (samples, 67.0, next, tone, decay, 0.0, 0.0, c.rings);
        notes.push_back (struck::noteAt (opening, end, (int)c.ringKey));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        expectLateCut (notes, {(int)c.ringKey, opening, end, 67, next, c.splits, (int)c.secondKey, strike,
                               c.atTheEnd ? strike + 0.08 : next, 0.02, 0.02});
    }
}

// Late in the list, a voice that rings slowly, falling about 10 dB a second, its note found over
// two strokes of a run, the second a step up with a clear click: where the ring grows darker as
// it falls (a celesta's bars), the note is cut at the stroke and the part after takes its key; a
// fade that keeps its colour, or one slower still, leaves the note whole.
TEST (StruckGapNotes, LateInTheListAClearStrikeInsideASlowRingThatDarkensStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double decay; // seconds for the lowest partial to fall by 1/e
        bool darkens, splits;
    };
    const Case cases[] = {
        {"a slow ring that darkens", 1.7, true, true},
        {"a slow fade that keeps its colour", 0.85, false, false},
        {"a fade slower still that darkens", 2.8, true, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.1}, {3.0, 0.1}, {5.0, 0.08}, {8.0, 0.05}};
    const double opening = 1.7, strike = 1.85, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (37);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, c.decay, c.darkens);
        struck::addStroke (samples, 72.0, opening, tone, c.decay, 0.0, 0.0, c.darkens);
        struck::addStroke (samples, 74.0, strike, tone, c.decay, 0.0, 0.0, c.darkens);
        addClick (samples, strike, 0.1f, random);
        struck::addStroke (samples, 67.0, next, tone, c.decay, 0.0, 0.0, c.darkens);
        notes.push_back (struck::noteAt (opening, next, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        expectLateCut (notes, {72, opening, next, 67, next, c.splits, 74, strike, next, 0.02, 1e-6});
    }
}

// Late in the list, a ringing voice whose strokes sound loudest at an upper mode, an octave and a
// fourth over the key (its fundamental too weak to name): every note's opening names that mode, and
// a stroke a step up inside a note, naming its own mode, cuts the note at the key a step up. Where
// the voice's openings name their keys, a stroke naming a pitch as far over the note is no run's
// step, and the note stays whole.
TEST (StruckGapNotes, LateInTheListAStrikeNamingTheVoicesUpperModeTakesTheKeyUnderIt)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> voice, struckTone;
        double struckKey;
        bool splits;
    };
    const std::vector<std::pair<double, double>> mode = {{1.0, 0.01}, {2.66, 0.2}, {5.4, 0.08}, {8.9, 0.05}};
    const std::vector<std::pair<double, double>> plain = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    const Case cases[] = {
        {"a voice whose openings name its mode, struck a step up", mode, mode, 74.0, true},
        {"a voice whose openings name their keys, struck at that pitch", plain, plain, 74.0 + 12.0 * std::log2 (2.66), false},
    };
    const double opening = 1.7, strike = 1.85, next = 2.3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (41);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, c.voice, 0.5, true);
        struck::addStroke (samples, 72.0, opening, c.voice, 0.5, 0.0, 0.0, true);
        struck::addStroke (samples, c.struckKey, strike, c.struckTone, 0.5, 0.0, 0.0, true);
        addClick (samples, strike, 0.1f, random);
        struck::addStroke (samples, 67.0, next, c.voice, 0.5, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, next, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 67));

        splitRingingNotesAtClearStrikesInside (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.splits ? 6u : 5u);
        expectLateCut (notes, {72, opening, next, 67, next, c.splits, 74, strike, next, 0.02, 1e-6});
    }
}

// Last in the list, a ringing voice's run the frames lost a key of: a soft stroke, a third as loud
// as the ring it falls under, either in a gap between the notes found or under a short note they
// ran on over it. The early gap pass takes that stroke for the ring's own movement; this one starts
// a note of its key there, the note over it ending at the stroke. The same key struck again, the
// next note's key, a stroke off every key, one under a long held note, the same stroke in a held
// voice, and a gap where the ring only decays leave the notes as they were.
TEST (StruckGapNotes, LastInTheListASoftRunStrokeTheFramesLostStartsItsOwnKey)
{
    struct Case
    {
        const char* what;
        double secondKey; // 0: no stroke
        bool rings;
        double opening, foundEnd; // the note over the stroke, as found
        bool adds;
    };
    const Case cases[] = {
        {"another key struck softly in a gap", 74.0, true, 1.7, 1.8, true},
        {"another key struck softly under a short note run on over it", 74.0, true, 1.7, 2.1, true},
        {"a key struck softly whose last stroke still rings", 69.0, true, 1.7, 1.8, false},
        {"the same key struck again", 72.0, true, 1.7, 1.8, false},
        {"the next note's key struck early", 65.0, true, 1.7, 1.8, false},
        {"a stroke whose partials lie off every key", 74.45, true, 1.7, 1.8, false},
        {"another key struck under a long held note", 74.0, true, 1.3, 2.1, false},
        {"another key struck softly in a held voice", 74.0, false, 1.7, 1.8, false},
        {"a gap where the ring only decays", 0.0, true, 1.7, 1.8, false},
    };
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.04}};
    std::vector<std::pair<double, double>> soft;
    for (const auto& [ratio, amplitude] : tone)
        soft.emplace_back (ratio, amplitude / 5.0);
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    const double strike = 1.92, next = 2.2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double decay = c.rings ? 0.8 : 100.0;
        juce::Random random (31);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, tone, decay, c.rings);
        struck::addStroke (samples, 72.0, c.opening, tone, decay, 0.0, 0.0, c.rings);
        if (c.secondKey > 0.0)
            struck::addStroke (samples, c.secondKey, strike, soft, decay, 0.0, 0.0, c.rings);
        struck::addStroke (samples, 65.0, next, tone, decay, 0.0, 0.0, c.rings);
        notes.push_back (struck::noteAt (c.opening, c.foundEnd, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 65));
        if (c.adds)
        {
            // The early pass, asking a louder share of new sound, passes this stroke over.
            auto early = notes;
            addStruckNotesInTrackGaps (early, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
            EXPECT_EQ (early.size(), notes.size());
        }

        addSoftRunStrokesTheFramesLost (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.adds ? 6u : 5u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (notes[k].midiNote, 67 + 2 * (int)k) << k;
        const auto& over = notes[3];
        EXPECT_EQ (over.midiNote, 72);
        EXPECT_NEAR (sec (over.startBeat), c.opening, 1e-9);
        EXPECT_EQ (notes.back().midiNote, 65);
        EXPECT_NEAR (sec (notes.back().startBeat), next, 1e-9);
        if (!c.adds)
        {
            EXPECT_NEAR (sec (over.startBeat + over.lengthBeats), c.foundEnd, 1e-9);
            continue;
        }
        const auto& added = notes[4];
        EXPECT_EQ (added.midiNote, (int)c.secondKey);
        EXPECT_NEAR (sec (added.startBeat), strike, 0.03);
        EXPECT_NEAR (sec (added.startBeat + added.lengthBeats), next, 1e-6);
        EXPECT_LE (sec (over.startBeat + over.lengthBeats), std::max (c.foundEnd, sec (added.startBeat)) + 1e-9);
        EXPECT_NEAR (sec (over.startBeat + over.lengthBeats), std::min (c.foundEnd, sec (added.startBeat)), 1e-6);
    }
}

// A bar's upper mode, its partials in a series of their own, names a key far over a run (a
// celesta's does, near 2.65 times its fundamental): the soft run stroke's own fundamental, new and
// strong within a run's step, names its key. The same key struck again (its fundamental ringing
// already), a key struck beyond a run's step (no new partial of its own within it, the neighbours
// the run left ringing standing there), a bar whose fundamental hardly sounds, and a ring with no
// stroke in it leave the notes as they were.
TEST (StruckGapNotes, LastInTheListABarsRunStrokeReadAtItsUpperModeTakesTheKeyItsFundamentalNames)
{
    struct Case
    {
        const char* what;
        double secondKey; // 0: no stroke
        double fundamental; // the bar's fundamental beside its upper mode's 0.2
        bool adds;
    };
    const Case cases[] = {
        {"another key struck softly", 74.0, 0.12, true},
        {"another key a step under struck softly", 70.0, 0.12, true},
        {"the same key struck again", 72.0, 0.12, false},
        {"a key struck beyond a run's step", 84.0, 0.12, false},
        {"a bar whose fundamental hardly sounds", 74.0, 0.03, false},
        {"no stroke, the bar's partials ringing on", 0.0, 0.12, false},
    };
    const auto sec = [] (double beats) { return beats * 60.0 / kTempo; };
    const double opening = 1.7, foundEnd = 1.8, strike = 1.92, next = 2.2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector<std::pair<double, double>> bar = {
            {1.0, c.fundamental}, {2.65, 0.2}, {5.3, 0.1}, {7.95, 0.06}, {10.6, 0.04}};
        std::vector<std::pair<double, double>> soft;
        for (const auto& [ratio, amplitude] : bar)
            soft.emplace_back (ratio, amplitude / 5.0);
        juce::Random random (31);
        auto samples = noiseFloor (3.0, random);
        auto notes = strokesOfTheVoiceBefore (samples, bar, 0.8, true);
        struck::addStroke (samples, 72.0, opening, bar, 0.8, 0.0, 0.0, true);
        if (c.secondKey > 0.0)
            struck::addStroke (samples, c.secondKey, strike, soft, 0.8, 0.0, 0.0, true);
        struck::addStroke (samples, 65.0, next, bar, 0.8, 0.0, 0.0, true);
        notes.push_back (struck::noteAt (opening, foundEnd, 72));
        notes.push_back (struck::noteAt (next, next + 0.5, 65));

        addSoftRunStrokesTheFramesLost (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), c.adds ? 6u : 5u);
        EXPECT_EQ (notes[3].midiNote, 72);
        EXPECT_EQ (notes.back().midiNote, 65);
        EXPECT_NEAR (sec (notes.back().startBeat), next, 1e-9);
        if (!c.adds)
        {
            EXPECT_NEAR (sec (notes[3].startBeat + notes[3].lengthBeats), foundEnd, 1e-9);
            continue;
        }
        const auto& added = notes[4];
        EXPECT_EQ (added.midiNote, (int)c.secondKey);
        EXPECT_NEAR (sec (added.startBeat), strike, 0.03);
        EXPECT_NEAR (sec (added.startBeat + added.lengthBeats), next, 1e-6);
    }
}
