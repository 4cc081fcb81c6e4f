// A short note read a semitone to a third or an octave off its key, whose spectrum matches the
// take's other notes moved to its key far better than moved to its read, moves to its key; so does
// a low one whose partials overlap its read's, matching the take's notes moved to its read well
// too, where every one of them fits its key better. The same note read right, a low key the span
// cannot part from its read, a held note read off, another voice's key, a key five semitones off, a
// note with none of the take's notes as long as it to match, and one that would move to the key of
// a note sounding up to its start stay.

#include "extraction/ShortKeyMatches.h"
#include "VoiceLineTakes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kShortMatchRate = 48000.0;
    // A voice whose harmonics fall off steadily from a strong first, the same at every key, as a
    // sample sounds when moved to the keys about it.
    const std::vector<double> kShortMatchPartials{0.6, 0.35, 0.25, 0.12, 0.08};

    synth::Tone shortMatchKey (double midi, double seconds = 0.3, std::vector<double> partials = kShortMatchPartials)
    {
        return synth::toneOf (midi, 0.0, seconds, 0.3, 0.01, std::move (partials));
    }

    struct ShortMatchCase
    {
        const char* what;
        synth::Tone tested;
        int testedRead;
        int expectedKey;
        double lineSeconds = 0.3; // how long the voice's other notes are
        int keyRightBefore = 0;   // a key sounding up to the tested one's start; 0: a rest before it
        int lineShift = 0;        // semitones the voice's other notes are moved by
    };

    template <size_t N> void expectShortMatchKeys (const ShortMatchCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VoiceLine line;
            for (int key : {53, 55, 57, 59})
                line.add (shortMatchKey (key + c.lineShift, c.lineSeconds), key + c.lineShift);
            if (c.keyRightBefore != 0)
            {
                line.add (shortMatchKey (c.keyRightBefore, c.lineSeconds), c.keyRightBefore);
                line.at -= 0.05;
            }
            const size_t tested = line.add (c.tested, c.testedRead);
            for (int key : {60, 64, 65, 67})
                line.add (shortMatchKey (key + c.lineShift, c.lineSeconds), key + c.lineShift);
            const auto samples = line.render (kShortMatchRate);
            auto notes = line.notes;
            moveShortNotesToTheKeyTheTakesNotesMatch (notes, samples.data(), (int64_t)samples.size(), kShortMatchRate,
                                                      120.0, 0.0);
            expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
        }
    }
} // namespace

TEST (ShortKeyMatches, AShortNoteReadOffMovesToTheKeyTheTakesNotesMatch)
{
    const ShortMatchCase cases[] = {
        {"a key read a semitone under", shortMatchKey (62, 0.09), 61, 62},
        {"a key read a tone over", shortMatchKey (60, 0.09), 62, 60},
        {"a key read a major third under", shortMatchKey (64, 0.09), 60, 64},
        {"a key read an octave over", shortMatchKey (57, 0.09), 69, 57},
        {"a shorter key read a semitone over", shortMatchKey (62, 0.08), 63, 62},
        {"a key read a semitone under straight after another key", shortMatchKey (62, 0.09), 61, 62, 0.3, 57},
        {"a key read right", shortMatchKey (62, 0.09), 62, 62},
        {"a low key read a semitone under, its partials overlapping its read's", shortMatchKey (47, 0.09), 46, 47, 0.3,
         0, -15},
        {"a low key read a semitone over, its partials overlapping its read's", shortMatchKey (47, 0.09), 48, 47, 0.3,
         0, -15},
        {"a low key read right", shortMatchKey (47, 0.09), 47, 47, 0.3, 0, -15},
    };
    expectShortMatchKeys (cases);
}

TEST (ShortKeyMatches, AReadStaysWhereTheNoteIsHeldItsSoundIsNotTheVoicesOrNothingMatchesIt)
{
    const ShortMatchCase cases[] = {
        {"a key just too long to be judged, read a semitone under", shortMatchKey (62, 0.125), 61, 61},
        {"another voice's key read a semitone under", shortMatchKey (62, 0.09, {}), 61, 61},
        {"a key five semitones off its read", shortMatchKey (62, 0.09), 57, 57},
        {"a key read a semitone under, the voice's other notes all shorter", shortMatchKey (62, 0.09), 61, 61, 0.06},
        {"a key read a semitone under straight after a note at its key, which may ring on", shortMatchKey (62, 0.09),
         61, 61, 0.3, 62},
        {"a key so low the span cannot part it from its read, read a semitone under", shortMatchKey (38, 0.09), 37, 37,
         0.3, 0, -24},
    };
    expectShortMatchKeys (cases);
}
