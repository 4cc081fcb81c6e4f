// A note read a fifth, a fourth or a twelfth off its key, its first partial missing where the
// voice's notes carry theirs, whose sound taken at its key has the shape of the take's notes
// there, moves to its key. The same note read right, another voice's key read a fifth off, a key
// over which something sounds at the read, and a read with too few of the take's notes near its
// key to learn the voice from stay.

#include "VoiceLineTakes.h"
#include "extraction/VoiceIntervalShapes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kIntervalShapeRate = 48000.0;
    // A voice whose harmonics fall off steadily from a strong first, the same at every key.
    const std::vector<double> kFallingPartials {0.6, 0.35, 0.25, 0.12, 0.08};
    // Another voice's key: a bare fundamental.
    const std::vector<double> kBarePartials {};

    synth::Tone intervalVoiceKey (double midi, std::vector<double> partials = kFallingPartials)
    {
        return synth::toneOf (midi, 0.0, 0.3, 0.3, 0.01, std::move (partials));
    }

    struct IntervalCase
    {
        const char* what;
        std::vector<int> lowLine, highLine; // the voice's notes before and after the tested one
        synth::Tone tested;
        int testedRead;
        int expectedKey;
        std::optional<synth::Tone> layer {}; // sounding with the tested key
    };

    template <size_t N>
    void expectIntervalKeys (const IntervalCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VoiceLine line;
            for (int key : c.lowLine)
                line.add (intervalVoiceKey (key), key);
            const size_t tested = c.layer ? line.add (c.tested, c.testedRead, {*c.layer})
                                          : line.add (c.tested, c.testedRead);
            for (int key : c.highLine)
                line.add (intervalVoiceKey (key), key);
            const auto samples = line.render (kIntervalShapeRate);
            auto notes = line.notes;
            moveNotesToTheKeyTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(),
                                                     kIntervalShapeRate, 120.0, 0.0);
            expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
        }
    }

    const std::vector<int> kIntervalLow {48, 50, 52, 53}, kIntervalHigh {60, 64, 65, 67};
} // namespace

TEST (VoiceIntervalShapes, ANoteReadAFifthAFourthOrATwelfthOffItsVoicesShapeMovesToItsKey)
{
    const IntervalCase cases[] = {
        {"a key read a fifth over, at its third harmonic's half", kIntervalLow, kIntervalHigh, intervalVoiceKey (55), 62,
         55},
        {"a key read a fifth under", kIntervalLow, kIntervalHigh, intervalVoiceKey (62), 55, 62},
        {"a key read a fourth under", kIntervalLow, kIntervalHigh, intervalVoiceKey (62), 57, 62},
        {"a key read a twelfth under", kIntervalLow, kIntervalHigh, intervalVoiceKey (67), 48, 67},
        {"a key read right", kIntervalLow, kIntervalHigh, intervalVoiceKey (62), 62, 62},
        {"a low key read right", kIntervalLow, kIntervalHigh, intervalVoiceKey (55), 55, 55},
    };
    expectIntervalKeys (cases);
}

TEST (VoiceIntervalShapes, AReadStaysWhereItsSoundIsNotTheVoicesAtTheKeyOrSoundsAtTheRead)
{
    const IntervalCase cases[] = {
        {"another voice's key read a fifth over", kIntervalLow, kIntervalHigh,
         intervalVoiceKey (55, kBarePartials), 62, 62},
        {"a key with a tone at the read a third as loud as its first partial", kIntervalLow, kIntervalHigh,
         intervalVoiceKey (55), 62, 62, synth::toneOf (62, 0.0, 0.3, 0.1, 0.01, {})},
        {"a key with a faint tone at the read", kIntervalLow, kIntervalHigh, intervalVoiceKey (55), 62, 55,
         synth::toneOf (62, 0.0, 0.3, 0.01, 0.01, {})},
        {"two of the voice's notes near the read", {52}, kIntervalHigh, intervalVoiceKey (62), 55, 55},
        {"three of the voice's notes near the read", {52, 53}, kIntervalHigh, intervalVoiceKey (62), 55, 62},
        {"no note near the key", {}, kIntervalHigh, intervalVoiceKey (48), 55, 55},
    };
    expectIntervalKeys (cases);
}
