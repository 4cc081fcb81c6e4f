// A note read an octave under its key, so that the read sounds only its even harmonics, and
// lying far under the notes either side, moves up to its key; the same note read right, a true
// low key sounding its odd harmonics, a read only a fifth under its neighbours, a weak-fundamental
// low key whose third harmonic sounds and a note too short to part its harmonics stay as read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/EvenHarmonicReads.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    // An organ-like key: its fundamental and a few harmonics, held level.
    synth::Tone key (double midi, double from, double to, std::vector<double> harmonics = {0.7, 0.4, 0.3})
    {
        return synth::toneOf (midi, from, to - from, 0.4, 0.01, std::move (harmonics));
    }
    // Three notes in a row, the middle one sounding middleSound and read at middleRead.
    struct Case
    {
        const char* what;
        double lineKey;
        synth::Tone middleSound;
        int middleRead;
        double middleEnd;
        int expectedKey;
    };
    template <size_t N>
    void expectMiddleKeys (const Case (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const std::vector<synth::Tone> sound {key (c.lineKey, 0.1, 0.4), c.middleSound,
                                                  key (c.lineKey, 0.8, 1.1)};
            const auto samples = synth::render (sound, 1.3, kRate);
            std::vector<ExtractedNote> notes {noteAt ((int)c.lineKey, 0.1, 0.4), noteAt (c.middleRead, 0.4, c.middleEnd),
                                              noteAt ((int)c.lineKey, 0.8, 1.1)};
            raiseNotesReadUnderTheirLineThatSoundOnlyEvenHarmonics (notes, samples.data(), (int64_t)samples.size(),
                                                                    kRate, 120.0, 0.0);
            ASSERT_EQ (notes.size(), 3u);
            EXPECT_EQ (notes[1].midiNote, c.expectedKey) << describe (notes);
            EXPECT_EQ (notes[0].midiNote, (int)c.lineKey);
            EXPECT_EQ (notes[2].midiNote, (int)c.lineKey);
            EXPECT_NEAR (startSec (notes[1]), 0.4, 1e-9);
            EXPECT_NEAR (endSec (notes[1]), c.middleEnd, 1e-9);
        }
    }
} // namespace

TEST (EvenHarmonicReads, ANoteReadAnOctaveUnderItsKeyFarUnderTheLineMovesUp)
{
    const Case cases[] = {
        {"a key read an octave under", 74.0, key (72, 0.4, 0.8), 60, 0.8, 72},
        {"a weak-fundamental key read an octave under", 74.0, key (72, 0.4, 0.8, {2.0, 0.5, 0.8}), 60, 0.8, 72},
        {"a short key read an octave under", 76.0, key (69, 0.4, 0.5), 57, 0.5, 69},
        {"the same key read right", 74.0, key (72, 0.4, 0.8), 72, 0.8, 72},
        {"a true low key sounding its odd harmonics", 74.0, key (60, 0.4, 0.8), 60, 0.8, 60},
        {"a key read an octave under, only a fifth under its neighbours", 67.0, key (72, 0.4, 0.8), 60, 0.8, 60},
        {"a low key whose fundamental is weak but whose third harmonic sounds", 74.0,
         key (60, 0.4, 0.8, {3.0, 0.6, 0.5}), 60, 0.8, 60},
        {"a key too short to part its harmonics", 74.0, key (72, 0.4, 0.45), 60, 0.45, 60},
    };
    expectMiddleKeys (cases);
}

TEST (EvenHarmonicReads, AMelodysEndNoteHasOneNeighbourToLieUnder)
{
    const auto samples = synth::render ({key (74, 0.1, 0.4), key (72, 0.4, 0.8)}, 1.0, kRate);
    for (const auto& [firstKey, expectedKey] : {std::pair {74, 72}, std::pair {66, 60}})
    {
        SCOPED_TRACE (firstKey);
        std::vector<ExtractedNote> notes {noteAt (firstKey, 0.1, 0.4), noteAt (60, 0.4, 0.8)};
        raiseNotesReadUnderTheirLineThatSoundOnlyEvenHarmonics (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                                120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[1].midiNote, expectedKey) << describe (notes);
    }
}
