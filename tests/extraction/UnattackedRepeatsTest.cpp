// A held key of a sharply striking voice, cut in two where its level dipped for a moment, is one
// note: the second piece opens without the attack the melody's other keys open with. The key
// struck again, a step to the neighbouring key, and the same dip in a voice whose keys all swell
// in stay as they are.

#include "extraction/UnattackedRepeats.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    // The melody's steps before the case: three keys, kStepSec each with a short gap between.
    constexpr int kStepKeys[] = {64, 67, 71};
    constexpr double kStepSec = 0.3, kStepGapSec = 0.03;
    // The case: a first piece from kFrom to kCut, a second from kCut + kGap to kTo.
    constexpr double kFrom = 1.2, kCut = 1.6, kGap = 0.03, kTo = 2.2;
    const std::vector<double> kHarmonics{0.7, 0.5, 0.4, 0.3, 0.25, 0.2, 0.15};

    enum class Second
    {
        heldOnThroughADip, // one tone, its level dipping at the cut
        struckAgain,       // the tone ends and is struck again
        neighbourKey,      // the tone ends and the key a semitone up is struck
    };

    struct Case
    {
        const char* what;
        Second second;
        double stepAttackSec; // how long the melody's keys take to climb in
        bool joined;
    };

    synth::Tone toneAt (int key, double from, double to, double attackSec)
    {
        auto t = synth::toneOf (key, from, to - from, 0.2, attackSec, kHarmonics);
        t.releaseRamp = 0.01;
        return t;
    }

    std::vector<float> soundOf (const Case& c, int key)
    {
        std::vector<synth::Tone> tones;
        for (size_t s = 0; s < std::size (kStepKeys); ++s)
        {
            const double from = 0.1 + (double)s * (kStepSec + kStepGapSec);
            // A swelling voice's keys overlap: each climbs in under the last one's release.
            tones.push_back (toneAt (kStepKeys[s], from, from + kStepSec + c.stepAttackSec, c.stepAttackSec));
        }
        if (c.second == Second::heldOnThroughADip)
            tones.push_back (toneAt (key, kFrom, kTo, c.stepAttackSec));
        else
        {
            tones.push_back (toneAt (key, kFrom, kCut, c.stepAttackSec));
            tones.push_back (toneAt (c.second == Second::neighbourKey ? key + 1 : key, kCut + kGap, kTo, 0.005));
        }
        auto samples = synth::render (tones, 2.5, kRate, 1e-5);
        if (c.second == Second::heldOnThroughADip)
            for (size_t i = 0; i < samples.size(); ++i)
            {
                // A smooth 6 dB dip, some 60 ms wide, about the cut.
                const double u = ((double)i / kRate - (kCut + 0.5 * kGap)) / 0.03;
                samples[i] *= (float)std::pow (10.0, -6.0 * std::exp (-u * u) / 20.0);
            }
        return samples;
    }
} // namespace

TEST (UnattackedRepeats, AHeldKeyCutAtADipJoinsAndKeysPlayedAgainStay)
{
    const Case cases[] = {
        {"a held key of a striking voice, cut at a dip", Second::heldOnThroughADip, 0.005, true},
        {"the key struck again", Second::struckAgain, 0.005, false},
        {"a step to the neighbouring key", Second::neighbourKey, 0.005, false},
        {"a held key cut at a dip in a voice whose keys swell in", Second::heldOnThroughADip, 0.25, false},
    };
    for (int key : {62, 74})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " at key " + std::to_string (key));
            const auto samples = soundOf (c, key);
            std::vector<ExtractedNote> notes;
            for (size_t s = 0; s < std::size (kStepKeys); ++s)
            {
                const double from = 0.1 + (double)s * (kStepSec + kStepGapSec);
                notes.push_back (jobtest::noteAt (kStepKeys[s], from, from + kStepSec));
            }
            notes.push_back (jobtest::noteAt (key, kFrom, kCut));
            notes.push_back (jobtest::noteAt (c.second == Second::neighbourKey ? key + 1 : key, kCut + kGap, kTo));
            const auto before = notes;
            joinRepeatsThatOpenWithoutTheVoicesAttack (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                       0.0);
            if (c.joined)
            {
                ASSERT_EQ (notes.size(), before.size() - 1) << jobtest::describe (notes);
                EXPECT_EQ (soundingKeyOf (notes.back()), key) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::startSec (notes.back()), kFrom, 1e-6) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::endSec (notes.back()), kTo, 1e-6) << jobtest::describe (notes);
            }
            else
                jobtest::expectNotesUnchanged (notes, before);
        }
}
