// A held key of a sharply striking voice, cut in two where its level dipped for a moment, is one
// note: the second piece opens without the attack the melody's other keys open with. The key
// struck again, a step to the neighbouring key, and the same dip in a voice whose keys all swell
// in stay as they are; but in such a voice a long body that brings no new sound in anywhere in
// the spectrum is the held note too (in a voice that opens bright or dark as well), while the key
// played again with an opening of its own, or with its bright or dark opening again, stays.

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
    // The case: a first piece from kFrom to kCut, a second from kCut + kGap to the case's end
    // (kTo, or kLongTo for a held note's long body).
    constexpr double kFrom = 1.2, kCut = 1.6, kGap = 0.03, kTo = 2.2, kLongTo = 3.0;
    // A key played again whose opening sounds between the key's harmonics (a sample's or a
    // bow's opening): at one and a half times the key, its odd harmonics only, for a moment.
    constexpr double kOpeningInterval = 7.02, kOpeningSec = 0.04, kOpeningAmplitude = 0.05;
    const std::vector<double> kOpeningHarmonics{0.0, 0.6, 0.0, 0.4};
    // A voice that opens bright: two octaves over the key and an octave over that swell in and
    // fade over its first moments, then the body sounds on.
    constexpr double kBrightInterval = 24.0, kBrightSec = 0.15, kBrightRampSec = 0.04, kBrightAmplitude = 0.3;
    const std::vector<double> kBrightHarmonics{0.5};
    // A voice that opens dark: its upper harmonics swell in over its first moments, under a body
    // that sounds from the start.
    constexpr double kDarkSwellSec = 0.15, kDarkDepthDb = 20.0, kDarkBodyAttackSec = 0.02;
    const std::vector<double> kDarkBodyHarmonics{0.7, 0.5};
    const std::vector<double> kDarkUpperHarmonics{0.0, 0.0, 0.4, 0.3, 0.25, 0.2, 0.15};
    // Such a voice's held key starts here, once the last step's release has died away: its
    // opening is its own.
    constexpr double kBrightFrom = 1.35;
    // The voice's dip about the cut: a striking voice's is short; a swelling voice's slower.
    constexpr double kShortDipSec = 0.03, kSlowDipSec = 0.15;
    // A swelling voice's held key sounds a second layer this far sharp (semitones) and this loud
    // against the first: the layers beat, and its body's partials swing.
    constexpr double kLayerDetune = 0.15, kLayerShare = 0.7;
    const std::vector<double> kHarmonics{0.7, 0.5, 0.4, 0.3, 0.25, 0.2, 0.15};

    enum class Second
    {
        heldOnThroughADip, // one tone, its level dipping at the cut
        struckAgain,       // the tone ends and is struck again
        neighbourKey,      // the tone ends and the key a semitone up is struck
        openedAgain,       // as heldOnThroughADip, a new note's opening sounding between the harmonics
        heldBright,        // as heldOnThroughADip, in a voice that opens bright
        replayedBright,    // as heldBright, the bright opening sounding again at the cut
        heldDark,          // as heldOnThroughADip, in a voice that opens dark
        replayedDark,      // as heldDark, the upper harmonics swelling in again from the cut
    };

    struct Case
    {
        const char* what;
        Second second;
        double stepAttackSec; // how long the melody's keys take to climb in
        double to;            // where the second piece ends
        double dipSec;        // how wide the held voice's dip is
        bool joined;
    };

    synth::Tone toneAt (int key, double from, double to, double attackSec)
    {
        auto t = synth::toneOf (key, from, to - from, 0.2, attackSec, kHarmonics);
        t.releaseRamp = 0.01;
        return t;
    }

    bool opensBright (const Case& c) { return c.second == Second::heldBright || c.second == Second::replayedBright; }

    bool opensDark (const Case& c) { return c.second == Second::heldDark || c.second == Second::replayedDark; }

    // A voice's own opening is only heard as such once the last step's release has died away.
    double firstFrom (const Case& c) { return opensBright (c) || opensDark (c) ? kBrightFrom : kFrom; }

    std::vector<float> soundOf (const Case& c, int key)
    {
        std::vector<synth::Tone> tones;
        for (size_t s = 0; s < std::size (kStepKeys); ++s)
        {
            const double from = 0.1 + (double)s * (kStepSec + kStepGapSec);
            // A swelling voice's keys overlap: each climbs in under the last one's release.
            tones.push_back (toneAt (kStepKeys[s], from, from + kStepSec + c.stepAttackSec, c.stepAttackSec));
        }
        const bool bright = opensBright (c);
        const double from = firstFrom (c);
        const bool dark = opensDark (c);
        const bool heldOn = c.second == Second::heldOnThroughADip || c.second == Second::openedAgain || bright || dark;
        if (dark)
        {
            auto body = synth::toneOf (key, from, c.to - from, 0.2, kDarkBodyAttackSec, kDarkBodyHarmonics);
            body.releaseRamp = 0.01;
            tones.push_back (body);
            auto layer = body;
            layer.midi += kLayerDetune;
            layer.amplitude *= kLayerShare;
            tones.push_back (layer);
        }
        else if (heldOn)
        {
            tones.push_back (toneAt (key, from, c.to, c.stepAttackSec));
            // Only the swelling voice is layered (its keys climb in slower than a striking voice's dip).
            if (c.stepAttackSec > kShortDipSec)
            {
                auto layer = toneAt (key + kLayerDetune, from, c.to, c.stepAttackSec);
                layer.amplitude *= kLayerShare;
                tones.push_back (layer);
            }
        }
        else
        {
            tones.push_back (toneAt (key, from, kCut, c.stepAttackSec));
            tones.push_back (toneAt (c.second == Second::neighbourKey ? key + 1 : key, kCut + kGap, c.to, 0.005));
        }
        auto samples = synth::render (tones, kLongTo + 0.3, kRate);
        std::vector<synth::Tone> openings;
        if (c.second == Second::openedAgain)
            openings.push_back (synth::toneOf (key + kOpeningInterval, kCut + kGap, kOpeningSec, kOpeningAmplitude,
                                               0.005, kOpeningHarmonics));
        if (bright)
            openings.push_back (synth::toneOf (key + kBrightInterval, from, kBrightSec, kBrightAmplitude,
                                               kBrightRampSec, kBrightHarmonics));
        if (c.second == Second::replayedBright)
            openings.push_back (synth::toneOf (key + kBrightInterval, kCut + kGap, kBrightSec, kBrightAmplitude,
                                               kBrightRampSec, kBrightHarmonics));
        if (dark)
        {
            // The upper harmonics swell in from kDarkDepthDb under, steadily in dB: they climb no
            // faster than the body's layers beat, so only how the opening sounds tells a replay.
            auto upper = synth::toneOf (key, from, c.to - from, 0.2, 0.005, kDarkUpperHarmonics);
            upper.releaseRamp = 0.01;
            const auto sound = synth::render ({upper}, kLongTo + 0.3, kRate);
            const double restart = c.second == Second::replayedDark ? kCut + kGap : c.to + 1.0;
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const double t = (double)i / kRate;
                const double since = t - (t >= restart ? restart : from);
                double db = -kDarkDepthDb * std::max (0.0, 1.0 - since / kDarkSwellSec);
                // A replay fades the upper harmonics out over the gap before it, without a click.
                if (t < restart && t > restart - kGap)
                    db = -kDarkDepthDb * (t - (restart - kGap)) / kGap;
                samples[i] += (float)(sound[i] * std::pow (10.0, db / 20.0));
            }
        }
        if (!openings.empty())
        {
            const auto sound = synth::render (openings, kLongTo + 0.3, kRate);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] += sound[i];
        }
        if (heldOn)
            for (size_t i = 0; i < samples.size(); ++i)
            {
                // A smooth 6 dB dip of the voice about the cut.
                const double u = ((double)i / kRate - (kCut + 0.5 * kGap)) / c.dipSec;
                samples[i] *= (float)std::pow (10.0, -6.0 * std::exp (-u * u) / 20.0);
            }
        // The room's noise floor under it all.
        synth::addNoise (samples, 1e-5, 0.0, kLongTo + 0.3);
        return samples;
    }
} // namespace

TEST (UnattackedRepeats, AHeldKeyCutAtADipJoinsAndKeysPlayedAgainStay)
{
    const Case cases[] = {
        {"a held key of a striking voice, cut at a dip", Second::heldOnThroughADip, 0.005, kTo, kShortDipSec, true},
        {"the key struck again", Second::struckAgain, 0.005, kTo, kShortDipSec, false},
        {"a step to the neighbouring key", Second::neighbourKey, 0.005, kTo, kShortDipSec, false},
        {"a held key cut at a dip in a voice whose keys swell in", Second::heldOnThroughADip, 0.25, kTo, kSlowDipSec,
         false},
        {"such a held key whose body holds on long", Second::heldOnThroughADip, 0.25, kLongTo, kSlowDipSec, true},
        {"such a key played again, its opening sounding between the harmonics", Second::openedAgain, 0.25, kLongTo,
         kSlowDipSec, false},
        {"such a key struck again", Second::struckAgain, 0.25, kLongTo, kSlowDipSec, false},
        {"a held key of a swelling voice that opens bright", Second::heldBright, 0.25, kLongTo, kSlowDipSec, true},
        {"such a key played again, opening bright again", Second::replayedBright, 0.25, kLongTo, kSlowDipSec, false},
        {"a step to the neighbouring key in that voice", Second::neighbourKey, 0.25, kLongTo, kSlowDipSec, false},
        {"a held key of a swelling voice that opens dark", Second::heldDark, 0.25, kLongTo, kSlowDipSec, true},
        {"such a key played again, opening dark again", Second::replayedDark, 0.25, kLongTo, kSlowDipSec, false},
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
            notes.push_back (jobtest::noteAt (key, firstFrom (c), kCut));
            notes.push_back (jobtest::noteAt (c.second == Second::neighbourKey ? key + 1 : key, kCut + kGap, c.to));
            const auto before = notes;
            joinRepeatsThatOpenWithoutTheVoicesAttack (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                       0.0);
            if (c.joined)
            {
                ASSERT_EQ (notes.size(), before.size() - 1) << jobtest::describe (notes);
                EXPECT_EQ (soundingKeyOf (notes.back()), key) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::startSec (notes.back()), firstFrom (c), 1e-6) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::endSec (notes.back()), c.to, 1e-6) << jobtest::describe (notes);
            }
            else
                jobtest::expectNotesUnchanged (notes, before);
        }
}
