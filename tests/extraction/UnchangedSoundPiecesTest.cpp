// A piece at another key straight after a note, over a sound that goes on unchanged (the read
// slipped to an octave, a twelfth or a neighbour's key), is that note sounding on; a key that
// really changes changes the spectrum, a key played again climbs on its attack or strikes a burst
// (and keeps its key where the read of its attack strayed), and a rest or a piece of the same key
// is left to the passes that weigh them. In a voice that rings like a struck one, a quick run's
// next key struck softly over the last one's ring clicks at its start and stays apart. A short
// opening read at the octave or the twelfth over a body that holds its level takes the body's key.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "SyntheticAudio.h"
#include "extraction/UnchangedSoundPieces.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    // A voice of several partials falling off gently, its attack and release 5 ms.
    synth::Tone held (double midi, double from, double to, double amplitude = 0.3)
    {
        return synth::toneOf (midi, from, to - from, amplitude, 0.005, {0.6, 0.45, 0.35, 0.25, 0.18, 0.12, 0.08});
    }
} // namespace

TEST (UnchangedSoundPieces, APieceAtAnotherKeyOverTheSameSoundIsTheNoteBefore)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> sound;
        double firstEnd;  // the found note of key 57 from 0.1 s ends here
        double pieceFrom; // the piece runs from here to 1.5 s
        int pieceKey;
        bool oneNote;
    };
    const Case cases[] = {
        {"read an octave up", {held (57, 0.1, 1.5)}, 0.9, 0.9, 69, true},
        {"read a twelfth up", {held (57, 0.1, 1.5)}, 0.9, 0.9, 76, true},
        {"read a semitone down", {held (57, 0.1, 1.5)}, 0.9, 0.9, 56, true},
        {"read an octave up after a voicing gap", {held (57, 0.1, 1.5)}, 0.85, 0.92, 69, true},
        {"a legato step up a tone", {held (57, 0.1, 0.905), held (59, 0.895, 1.5)}, 0.9, 0.9, 59, false},
        {"a legato leap up an octave", {held (57, 0.1, 0.905), held (69, 0.895, 1.5)}, 0.9, 0.9, 69, false},
        {"the sound struck again louder", {held (57, 0.1, 0.905), held (57, 0.895, 1.5, 0.9)}, 0.9, 0.9, 69, false},
        {"a rest longer than a voicing gap", {held (57, 0.1, 1.5)}, 0.75, 0.9, 69, false},
        {"the same key", {held (57, 0.1, 1.5)}, 0.9, 0.9, 57, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.sound, 2.0, kRate);
        // What the pass reads, for a failing row.
        SCOPED_TRACE ("likeness " + std::to_string (spectrumLikenessAcross (samples.data(), (int64_t)samples.size(), kRate, c.pieceFrom, 1.5))
                      + ", rise " + std::to_string (levelRiseAt (samples.data(), (int64_t)samples.size(), kRate, c.pieceFrom, 1.5)) + " dB");
        std::vector<ExtractedNote> notes{noteAt (57, 0.1, c.firstEnd), noteAt (c.pieceKey, c.pieceFrom, 1.5)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (c.oneNote)
        {
            ASSERT_EQ (notes.size(), 1u) << describe (notes);
            EXPECT_EQ (notes[0].midiNote, 57);
            EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
            EXPECT_NEAR (endSec (notes[0]), 1.5, 1e-6);
        }
        else
        {
            ASSERT_EQ (notes.size(), 2u) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), c.firstEnd, 1e-6);
            EXPECT_EQ (notes[1].midiNote, c.pieceKey);
            EXPECT_NEAR (startSec (notes[1]), c.pieceFrom, 1e-6);
        }
    }
}

TEST (UnchangedSoundPieces, AKeyStruckAgainWhoseAttackReadsAStepAwayStaysAtItsKey)
{
    // The key is played again at 0.9 s as loud as before, its stroke a 10 ms burst of noise
    // between 4 and 12 kHz; the read of the new attack strayed a semitone. The sound is the same
    // on both sides and the level barely climbs, as over a slip; the stroke tells a new note of
    // the same key. Without the burst it is one note.
    for (const bool struck : {true, false})
    {
        SCOPED_TRACE (struck ? "struck again" : "no stroke");
        auto samples = synth::render ({held (57, 0.1, 0.905), held (57, 0.895, 1.5)}, 2.0, kRate, 1e-4);
        if (struck)
        {
            uint32_t seed = 7;
            double lowA = 0.0, lowB = 0.0;
            const double aA = std::exp (-2.0 * M_PI * 12000.0 / kRate), aB = std::exp (-2.0 * M_PI * 4000.0 / kRate);
            for (auto i = (size_t)(0.9 * kRate); i < (size_t)(0.91 * kRate); ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const double white = (double)(seed >> 8) / (double)(1u << 24) * 2.0 - 1.0;
                lowA = (1.0 - aA) * white + aA * lowA;
                lowB = (1.0 - aB) * white + aB * lowB;
                samples[i] += (float)(0.1 * (lowA - lowB));
            }
        }
        SCOPED_TRACE ("rise " + std::to_string (levelRiseAt (samples.data(), (int64_t)samples.size(), kRate, 0.9, 1.5)) + " dB");
        std::vector<ExtractedNote> notes{noteAt (57, 0.1, 0.9), noteAt (58, 0.9, 1.5)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), struck ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes.back()), 1.5, 1e-6);
        if (struck)
        {
            EXPECT_EQ (notes[1].midiNote, 57);
            EXPECT_NEAR (startSec (notes[1]), 0.9, 1e-6);
        }
    }
}

TEST (UnchangedSoundPieces, AJoinedLowNoteTakesTheKeyItsBodySounds)
{
    // The sound is one key throughout; the read named the opening (0.1 to 0.35 s) a step away and
    // the rest at another. The joined note takes the key whose harmonics sound in both: a low
    // piano's or a slapped string's sharp opening, not the note's key. Above middle C it keeps the
    // opening's key, as before.
    struct Case
    {
        const char* what;
        double sounding;
        int openingKey, pieceKey, joinedKey;
    };
    const Case cases[] = {
        {"a low opening read a semitone sharp", 45, 46, 45, 45},
        {"a low opening read a tone flat", 43, 41, 43, 43},
        {"a low body read a semitone sharp", 45, 45, 46, 45},
        {"an opening above middle C", 69, 70, 69, 70},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({held (c.sounding, 0.1, 1.2)}, 1.6, kRate);
        std::vector<ExtractedNote> notes{noteAt (c.openingKey, 0.1, 0.35), noteAt (c.pieceKey, 0.35, 1.2)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.joinedKey);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), 1.2, 1e-6);
    }
}

TEST (UnchangedSoundPieces, ARunsNextKeyThatClicksUnderAStruckRingStaysApart)
{
    // A bar-like voice (its partials dying faster the higher they lie) struck at 67 and 71, each
    // left to ring, then a quick run: 69 at 1.3 s and, 100 ms later, 70 struck softly over 69's
    // ring, its mallet's click a 3 ms burst. The spectrum across 1.4 s stays alike and the level
    // climbs only a little, as over a slip of the read; the click tells the run's next key. The
    // same sound without the click, the click from a voice that holds its tones, or a piece read
    // an octave and more away (a bar's other mode) join as before.
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.04}};
    struct Case
    {
        const char* what;
        bool click, rings;
        int pieceKey;
        bool apart;
    };
    const Case cases[] = {
        {"the run's next key clicks", true, true, 70, true},
        {"no click", false, true, 70, false},
        {"a held voice that clicks", true, false, 70, false},
        {"a piece read far off", true, true, 83, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.4 * struck::kRate), 0.0f);
        juce::Random random (5);
        for (auto& x : samples)
            x += 0.0005f * (random.nextFloat() * 2.0f - 1.0f);
        const double decaySec = c.rings ? 0.3 : 100.0;
        std::vector<float> stroke (samples.size(), 0.0f);
        const double heads[] = {0.1, 0.7};
        const double headKeys[] = {67.0, 71.0};
        for (int k = 0; k < 2; ++k)
        {
            std::fill (stroke.begin(), stroke.end(), 0.0f);
            struck::addStroke (stroke, headKeys[k], heads[k], bar, decaySec, 0.0, 0.0, c.rings);
            for (auto i = (size_t)(heads[k] * struck::kRate); i < (size_t)((heads[k] + 0.55) * struck::kRate); ++i)
                samples[i] += stroke[i];
        }
        struck::addStroke (samples, 69.0, 1.3, bar, decaySec, 0.0, 0.0, c.rings);
        std::fill (stroke.begin(), stroke.end(), 0.0f);
        struck::addStroke (stroke, 70.0, 1.4, bar, decaySec, 0.0, 0.0, c.rings);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += 0.15f * stroke[i];
        if (c.click)
            for (auto i = (size_t)(1.4 * struck::kRate); i < (size_t)(1.403 * struck::kRate); ++i)
                samples[i] += 0.02f * (random.nextFloat() * 2.0f - 1.0f);
        SCOPED_TRACE ("likeness " + std::to_string (spectrumLikenessAcross (samples.data(), (int64_t)samples.size(), kRate, 1.4, 1.9))
                      + ", rise " + std::to_string (levelRiseAt (samples.data(), (int64_t)samples.size(), kRate, 1.4, 1.9)) + " dB");
        std::vector<ExtractedNote> notes{noteAt (67, 0.1, 0.65), noteAt (71, 0.7, 1.25), noteAt (69, 1.3, 1.4), noteAt (c.pieceKey, 1.4, 1.9)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), c.apart ? 4u : 3u) << describe (notes);
        EXPECT_EQ (notes[2].midiNote, 69);
        EXPECT_NEAR (startSec (notes[2]), 1.3, 1e-6);
        if (c.apart)
        {
            EXPECT_NEAR (endSec (notes[2]), 1.4, 1e-6);
            EXPECT_EQ (notes[3].midiNote, 70);
            EXPECT_NEAR (startSec (notes[3]), 1.4, 1e-6);
        }
        else
            EXPECT_NEAR (endSec (notes[2]), 1.9, 1e-6);
    }
}

TEST (UnchangedSoundPieces, AShortOpeningReadAnOctaveOrATwelfthOverAHeldBodyTakesTheBodysKey)
{
    // One key sounds from 0.1 s; the read named its first moments an octave or a twelfth over it
    // (a voice whose upper ranks speak before its foundation) and the rest at the key. While the
    // body holds its level, the joined note takes the body's key; a body that fades on through it
    // (a release tail, a leap down in a fading voice), an opening too long to be one, a body
    // hardly longer than the opening, or an opening read a fifth over keep the opening's key, as
    // before.
    struct Case
    {
        const char* what;
        double decaySec; // 0: the level holds
        int openingKey;
        double openingEnd, pieceEnd;
        int joinedKey;
    };
    const Case cases[] = {
        {"a held body", 0.0, 69, 0.25, 1.2, 57},
        {"a body fading slowly", 3.0, 69, 0.25, 1.2, 57},
        {"a body fading fast", 0.4, 69, 0.25, 1.2, 69},
        {"an opening too long", 0.0, 69, 0.45, 1.2, 69},
        {"a body hardly longer than the opening", 0.0, 69, 0.3, 0.55, 69},
        {"an opening read a twelfth over", 0.0, 76, 0.25, 1.2, 57},
        {"an opening read a fifth over", 0.0, 64, 0.25, 1.2, 64},
        {"an opening read a twelfth over a fading body", 0.4, 76, 0.25, 1.2, 76},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto tone = held (57, 0.1, 1.2);
        tone.decaySec = c.decaySec;
        const auto samples = synth::render ({tone}, 1.6, kRate);
        std::vector<ExtractedNote> notes{noteAt (c.openingKey, 0.1, c.openingEnd), noteAt (57, c.openingEnd, c.pieceEnd)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.joinedKey);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), c.pieceEnd, 1e-6);
    }
}
