// A held note read a semitone to a third off its key, its first partial missing where the
// voice's notes carry theirs, whose sound taken at its key has the shape of the take's notes
// there, moves to its key. The same note read right, a short note read off, another voice's key,
// a key over which something sounds at the read, and a read with too few of the take's notes near
// its key to learn the voice from stay. A short note read a step off moves only to a key whose
// own notes the take reads and whose sound it has, never to the key of the note just before.

#include "VoiceLineTakes.h"
#include "extraction/VoiceStepShapes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kStepShapeRate = 48000.0;
    // A voice whose harmonics fall off steadily from a strong first, the same at every key.
    const std::vector<double> kStepFallingPartials {0.6, 0.35, 0.25, 0.12, 0.08};
    // Another voice's key: a bare fundamental.
    const std::vector<double> kStepBarePartials {};

    synth::Tone stepVoiceKey (double midi, double seconds = 0.3, std::vector<double> partials = kStepFallingPartials)
    {
        return synth::toneOf (midi, 0.0, seconds, 0.3, 0.01, std::move (partials));
    }

    using StepCase = LineKeyCase;

    template <size_t N>
    void expectStepKeys (const StepCase (&cases)[N])
    {
        expectLineKeys (cases, kStepShapeRate, [] (double midi) { return stepVoiceKey (midi); },
                        [] (auto& notes, const float* samples, int64_t count, double rate)
                        { moveNotesToTheNearbyKeyTheirVoicesShapeSounds (notes, samples, count, rate, 120.0, 0.0); });
    }

    const std::vector<int> kStepLow {53, 55, 57, 59}, kStepHigh {60, 64, 65, 67};
} // namespace

TEST (VoiceStepShapes, AHeldNoteReadASemitoneToAThirdOffItsVoicesShapeMovesToItsKey)
{
    const StepCase cases[] = {
        {"a key read a semitone under", kStepLow, kStepHigh, stepVoiceKey (62), 61, 62},
        {"a key read a tone over", kStepLow, kStepHigh, stepVoiceKey (60), 62, 60},
        {"a key read a minor third under", kStepLow, kStepHigh, stepVoiceKey (62), 59, 62},
        {"a key read a major third under", kStepLow, kStepHigh, stepVoiceKey (64), 60, 64},
        {"three of the voice's notes near the key", {55, 57, 59, 60}, {64, 67}, stepVoiceKey (65), 62, 65},
        {"a key read right", kStepLow, kStepHigh, stepVoiceKey (62), 62, 62},
    };
    expectStepKeys (cases);
}

TEST (VoiceStepShapes, AReadStaysWhereItsSpanIsShortItsSoundIsNotTheVoicesOrSoundsAtTheRead)
{
    const StepCase cases[] = {
        {"a short key read a semitone under", kStepLow, kStepHigh, stepVoiceKey (62, 0.15), 61, 61},
        {"a key just long enough read a semitone under", kStepLow, kStepHigh, stepVoiceKey (62, 0.22), 61, 62},
        {"another voice's key read a semitone under", kStepLow, kStepHigh, stepVoiceKey (62, 0.3, kStepBarePartials),
         61, 61},
        {"a key with a tone at the read a third as loud as its first partial", kStepLow, kStepHigh,
         stepVoiceKey (62), 61, 61, synth::toneOf (61, 0.0, 0.3, 0.1, 0.01, {})},
        {"a key a fourth off its read", kStepLow, kStepHigh, stepVoiceKey (62), 57, 57},
        {"one of the voice's notes near the key", {55, 57, 59, 60}, {}, stepVoiceKey (65), 62, 62},
    };
    expectStepKeys (cases);
}

TEST (VoiceStepShapes, AShortNoteReadAStepOffMovesToTheKeyWhoseOwnNotesItSoundsAs)
{
    const std::vector<int> withKey {53, 55, 57, 62, 59};
    const std::vector<int> keyLast {53, 55, 57, 59, 62};
    const StepCase cases[] = {
        {"a short key read a semitone under, its key's own notes read there", withKey, kStepHigh,
         stepVoiceKey (62, 0.15), 61, 62},
        {"a short key read a tone over, its key's own notes read there", withKey, kStepHigh, stepVoiceKey (60, 0.15),
         62, 60},
        {"the same, right after a note of that key", keyLast, kStepHigh, stepVoiceKey (62, 0.15), 61, 61},
        {"a short key read right beside its own notes", withKey, kStepHigh, stepVoiceKey (62, 0.15), 62, 62},
        {"another voice's short key read a semitone under", withKey, kStepHigh,
         stepVoiceKey (62, 0.15, kStepBarePartials), 61, 61},
    };
    expectStepKeys (cases);
}
