// A note read a fifth, a fourth or a twelfth off its key, its first partial missing where the
// voice's notes carry theirs, whose sound taken at its key has the shape of the take's notes
// there, moves to its key. The same note read right, another voice's key read a fifth off, a key
// over which something sounds at the read, and a read with too few of the take's notes near its
// key to learn the voice from stay. The key of the note just before, ringing on into a note's
// opening, does not take the note unless the note sounds as that key's own notes do; and a key
// the register sounds unlike, told by the take's notes read at that very key, moves there.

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

    using IntervalCase = LineKeyCase;

    template <size_t N>
    void expectIntervalKeys (const IntervalCase (&cases)[N])
    {
        expectLineKeys (cases, kIntervalShapeRate, [] (double midi) { return intervalVoiceKey (midi); },
                        [] (auto& notes, const float* samples, int64_t count, double rate)
                        { moveNotesToTheKeyTheirVoicesShapeSounds (notes, samples, count, rate, 120.0, 0.0); });
    }

    const std::vector<int> kIntervalLow {48, 50, 52, 53}, kIntervalHigh {60, 64, 65, 67};

    // The key of the note before ringing on into the tested one: the voice's shape, its upper
    // harmonics fallen further (4 dB on the mean over the first six), as a ring's do.
    const std::vector<double> kRingPartials {0.476, 0.221, 0.141, 0.060, 0.036};
    // The tested key sounding under that ring, 6 dB softer than it.
    constexpr double kUnderRingAmplitude = 0.15;

    struct RingCase
    {
        const char* what;
        synth::Tone tested;
        std::optional<synth::Tone> ring; // the key before, sounding on with the tested one
        int expectedKey;
    };

    // The line's low keys, 55 last, then the tested note read at 62 (a fifth over 55, a fourth
    // over 57), then its high keys.
    void expectRingKeys (const RingCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        for (int key : {48, 50, 52, 53, 55})
            line.add (intervalVoiceKey (key), key);
        const size_t tested = c.ring ? line.add (c.tested, 62, {*c.ring}) : line.add (c.tested, 62);
        for (int key : kIntervalHigh)
            line.add (intervalVoiceKey (key), key);
        const auto samples = line.render (kIntervalShapeRate);
        auto notes = line.notes;
        moveNotesToTheKeyTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kIntervalShapeRate,
                                                 120.0, 0.0);
        expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
    }

    // A sampled voice whose register about 55 sounds another sample (strong second and fourth
    // harmonics, weak third and fifth: over 8 dB on the mean from kFallingPartials) but for its
    // key 55, which sounds kFallingPartials as the keys over it do.
    const std::vector<double> kOtherSamplePartials {0.05, 0.5, 0.02, 0.4, 0.01};

    struct SameKeyCase
    {
        const char* what;
        std::vector<std::pair<int, bool>> before; // the line's keys before the tested one, and
                                                  // whether each sounds the other sample
        synth::Tone tested;
        int testedRead;
        int expectedKey;
    };

    void expectSameKeysTell (const SameKeyCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        for (const auto& [key, other] : c.before)
            line.add (intervalVoiceKey (key, other ? kOtherSamplePartials : kFallingPartials), key);
        const size_t tested = line.add (c.tested, c.testedRead);
        for (int key : {58, 59, 60})
            line.add (intervalVoiceKey (key), key);
        const auto samples = line.render (kIntervalShapeRate);
        auto notes = line.notes;
        moveNotesToTheKeyTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kIntervalShapeRate,
                                                 120.0, 0.0);
        expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
    }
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

TEST (VoiceIntervalShapes, TheKeyOfTheNoteBeforeTakesANoteOnlyWhereItSoundsAsThatKeysOwnNotes)
{
    const auto ring = synth::toneOf (55, 0.0, 0.3, 0.3, 0.01, kRingPartials);
    const auto underRing = synth::toneOf (57, 0.0, 0.3, kUnderRingAmplitude, 0.01, kFallingPartials);
    const RingCase cases[] = {
        {"a key a fourth under the read, the key before ringing on over it", underRing, ring, 57},
        {"the key before played again, read a fifth over", intervalVoiceKey (55), std::nullopt, 55},
        {"the key before played again, read a fifth over, its ring sounding on", intervalVoiceKey (55), ring, 55},
        {"the key a fourth under the read, alone", intervalVoiceKey (57), std::nullopt, 57},
    };
    for (const auto& c : cases)
        expectRingKeys (c);
}

TEST (VoiceIntervalShapes, ANoteUnlikeItsRegisterMovesToTheKeyWhoseOwnNotesItSoundsAs)
{
    const std::vector<std::pair<int, bool>> otherLow {{50, true}, {51, true}, {52, true}, {53, true}, {54, true}};
    auto withKey = otherLow;
    withKey.push_back ({55, false});
    auto withKeyOnOtherSample = otherLow;
    withKeyOnOtherSample.push_back ({55, true});
    auto withKeyThenMore = withKey;
    withKeyThenMore.push_back ({53, true});
    const SameKeyCase cases[] = {
        {"a key read a fifth over, its own key's notes read there", withKeyThenMore, intervalVoiceKey (55), 62, 55},
        {"the same, the take reading no other note at the key", otherLow, intervalVoiceKey (55), 62, 62},
        {"the same, the key's other notes sounding the other sample", withKeyOnOtherSample, intervalVoiceKey (55), 62,
         62},
        {"the same, right after a note of that key", withKey, intervalVoiceKey (55), 62, 62},
        {"the key read right beside its own notes", withKeyThenMore, intervalVoiceKey (55), 55, 55},
    };
    for (const auto& c : cases)
        expectSameKeysTell (c);
}
