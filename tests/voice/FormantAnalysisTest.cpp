/*
 * Checks PitchTracker's vowel analysis on synthetic voices whose formants are known. A test builds
 * a signal, runs it through a new tracker with voicetest::track and judges the returned frames,
 * often by the median of their second half, where the sound has settled. The tests go from formant
 * frequencies to the openness and frontness derived from them, then to the timbre vectors and last
 * to vowel templates. For the templates, calibrate turns the tracker's own output into a set,
 * which has to be published before the signal is tracked.
 */
#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

using voicetest::Formant;
using Frame = PitchTracker::Frame;

namespace
{
    // The synthesiser and the tracker both use this rate; if they differed, the measured formants
    // would be scaled by the ratio of the two.
    constexpr double rate = 44100.0;

    // f1 and f2 repeat the frequencies of the first two entries in formants, as the expected
    // values. Change them together.
    struct Vowel
    {
        const char* name;
        double f1;
        double f2;
        std::vector<Formant> formants;
    };

    // Textbook formants of an adult male voice (Peterson and Barney), with higher formants for colour.
    const std::vector<Vowel>& vowels()
    {
        static const std::vector<Vowel> v = {
            {"i", 270, 2290, {{270, 60}, {2290, 90}, {3010, 150}, {3500, 200}}},
            {"e", 530, 1840, {{530, 60}, {1840, 90}, {2480, 150}, {3500, 200}}},
            {"a", 730, 1090, {{730, 80}, {1090, 90}, {2440, 150}, {3500, 200}}},
            {"o", 570, 840, {{570, 70}, {840, 80}, {2410, 150}, {3500, 200}}},
            {"u", 300, 870, {{300, 60}, {870, 80}, {2240, 150}, {3500, 200}}},
        };
        return v;
    }

    const Vowel& vowelNamed (const std::string& name)
    {
        for (const auto& v : vowels())
            if (name == v.name)
                return v;
        // An unknown name throws, so a misspelt vowel fails its test instead of being replaced by
        // another sound.
        throw std::runtime_error ("no such vowel");
    }

    // A new tracker has no past. Level history, runs and slew limits carry over from frame to
    // frame, so sharing one between cases would let one sound affect the next.
    std::unique_ptr<PitchTracker> makeTracker()
    {
        auto t = std::make_unique<PitchTracker>();
        t->prepare (rate, 256);
        return t;
    }

    // The default count of 22050 samples is half a second at 44100.
    std::vector<float> sing (const Vowel& v, double f0, int count = 22050)
    {
        return voicetest::vowel (f0, v.formants, rate, count);
    }

    // Median of a field over the steady second half of the frames.
    template <typename Field> float steadyMedian (const std::vector<Frame>& frames, Field field)
    {
        // Frames without a measurement enter with their -1, so if more than half of them lack one
        // the median itself is -1 and the range checks fail.
        std::vector<float> values;
        for (size_t i = frames.size() / 2; i < frames.size(); ++i)
            values.push_back (field (frames[i]));
        std::sort (values.begin(), values.end());
        // An even count takes the upper of the two middle values: of four, the third. No frames
        // give -1, the same mark the tracker uses for no measurement.
        return values.empty() ? -1.0f : values[values.size() / 2];
    }
} // namespace

// ---------------------------------------------------------------------------------------------
// Formant frequencies

struct FormantCase
{
    const char* vowel;
    double f0;
};

class FormantFrequencies : public ::testing::TestWithParam<FormantCase>
{
};

TEST_P (FormantFrequencies, F1AndF2LandNearTheResonators)
{
    const auto c = GetParam();
    const auto& v = vowelNamed (c.vowel);
    auto tracker = makeTracker();
    const auto frames = voicetest::track (*tracker, sing (v, c.f0));
    // Makes sure the steady half holds at least 20 frames, so that the median and the loop below
    // have something to judge.
    ASSERT_GT (frames.size(), 40u);

    const float f1 = steadyMedian (frames, [] (const Frame& f) { return f.f1Hz; });
    const float f2 = steadyMedian (frames, [] (const Frame& f) { return f.f2Hz; });
    // The tolerance is tighter than the harmonic spacing in places. For "i" at 110 Hz, F1 must lie
    // within 32.4 Hz of 270, but the nearest harmonics are 220 and 330, so reporting the strongest
    // harmonic would fail; the peak between them has to be estimated.
    EXPECT_NEAR (f1, v.f1, 0.12 * v.f1) << c.vowel << " at " << c.f0;
    EXPECT_NEAR (f2, v.f2, 0.1 * v.f2) << c.vowel << " at " << c.f0;
    EXPECT_LT (f1, f2);
    for (size_t i = frames.size() / 2; i < frames.size(); ++i)
    {
        // These hold for every steady frame, not just for the median, so a single dropout fails
        // the test.
        EXPECT_TRUE (frames[i].bandsValid);
        EXPECT_GE (frames[i].formantClarity, 0.0f);
        EXPECT_LE (frames[i].formantClarity, 1.0f);
        // The voice is still tracked as a pitch while its colour is analysed.
        EXPECT_NEAR (frames[i].midiNote, voicetest::midiOf (c.f0), 0.1);
    }
}

// The last argument builds test names such as "i_110". They must be unique and made of letters,
// digits and underscores, so a new case needs its own pair of vowel and whole-number pitch.
INSTANTIATE_TEST_SUITE_P (Vowels, FormantFrequencies,
                          ::testing::Values (FormantCase{"i", 110}, FormantCase{"e", 110}, FormantCase{"a", 110},
                                             FormantCase{"o", 110}, FormantCase{"u", 110}, FormantCase{"i", 140},
                                             FormantCase{"e", 140}, FormantCase{"a", 140}, FormantCase{"o", 140},
                                             FormantCase{"u", 140}),
                          [] (const auto& info)
                          { return std::string (info.param.vowel) + "_" + std::to_string ((int)info.param.f0); });

// Openness follows F1 and frontness follows F2: the vowel chart's two axes.
TEST (FormantAnalysis, VowelCoordinatesOrderLikeTheVowelChart)
{
    // The values are gathered first and compared after the loop, as each comparison needs two
    // vowels.
    std::map<std::string, float> open, front;
    for (const auto& v : vowels())
    {
        auto tracker = makeTracker();
        const auto frames = voicetest::track (*tracker, sing (v, 120.0));
        open[v.name] = steadyMedian (frames, [] (const Frame& f) { return f.openness; });
        front[v.name] = steadyMedian (frames, [] (const Frame& f) { return f.frontness; });
        EXPECT_GE (open[v.name], 0.0f) << v.name;
        EXPECT_LE (open[v.name], 1.0f) << v.name;
        EXPECT_GE (front[v.name], 0.0f) << v.name;
        EXPECT_LE (front[v.name], 1.0f) << v.name;
    }
    // Only pairs with clearly different F1 are listed. "i" and "u" (270 and 300) or "o" and "e"
    // (570 and 530) are too close to demand an order with a margin of 0.05.
    const std::vector<std::pair<const char*, const char*>> moreOpen = {
        {"a", "o"}, {"a", "e"}, {"o", "u"}, {"e", "i"}, {"e", "u"}};
    for (const auto& [a, b] : moreOpen)
        EXPECT_GT (open[a], open[b] + 0.05f) << a << " should be more open than " << b;
    // Here F2 decides, so "o" and "u" (840 and 870) are left unordered.
    const std::vector<std::pair<const char*, const char*>> moreFront = {
        {"i", "e"}, {"e", "a"}, {"a", "o"}, {"i", "u"}, {"e", "u"}};
    for (const auto& [a, b] : moreFront)
        EXPECT_GT (front[a], front[b] + 0.05f) << a << " should be more front than " << b;
}

TEST (FormantAnalysis, CoordinatesWaitThreeFramesAfterEachNewRun)
{
    const auto& v = vowelNamed ("a");
    auto tracker = makeTracker();
    // Twice: at the start and again after a silence long enough to end the run.
    const auto signal = voicetest::concat ({voicetest::silence (3000), sing (v, 120.0, 8000),
                                            voicetest::silence (1024 + 12 * 256), sing (v, 120.0, 8000)});
    const auto frames = voicetest::track (*tracker, signal);

    int runs = 0;
    int analysedInRun = 0;
    bool previousAnalysed = false;
    for (const auto& f : frames)
    {
        const bool analysed = f.bandsValid;
        // A run begins at the first analysed frame since the last silent one. A frame that is
        // skipped in the middle of a sound does not begin another, because analysedInRun is still
        // above 0.
        if (analysed && !previousAnalysed && f.rms > 0.0f && analysedInRun == 0)
            ++runs;
        // Only true silence resets the count, and it does so before the frame is counted below.
        if (f.rms == 0.0f)
            analysedInRun = 0;
        if (analysed)
        {
            ++analysedInRun;
            // Frames 1 to 3 of a run must carry the mark -1 in both coordinates; from frame 4 on
            // both must be measured.
            if (analysedInRun <= 3)
            {
                EXPECT_EQ (f.openness, -1.0f) << "frame " << analysedInRun << " of a run at " << f.samplePosition;
                EXPECT_EQ (f.frontness, -1.0f);
            }
            else
            {
                EXPECT_GE (f.openness, 0.0f) << "frame " << analysedInRun << " at " << f.samplePosition;
                EXPECT_GE (f.frontness, 0.0f);
            }
        }
        previousAnalysed = analysed;
    }
    // Without this, a tracker that analysed nothing would pass, since the checks above would not
    // run.
    EXPECT_EQ (runs, 2);
}

// A jump between vowels is followed at a bounded speed.
struct SlewCase
{
    // openness chooses the coordinate to watch: true for openness, false for frontness.
    const char* from;
    const char* to;
    bool openness;
};

class FormantSlew : public ::testing::TestWithParam<SlewCase>
{
};

TEST_P (FormantSlew, CoordinateMovesAtMostAStepPerFrame)
{
    const auto c = GetParam();
    auto tracker = makeTracker();
    const auto frames = voicetest::track (*tracker, voicetest::concat ({sing (vowelNamed (c.from), 120.0, 11025),
                                                                        sing (vowelNamed (c.to), 120.0, 11025)}));
    auto value = [&] (const Frame& f) { return c.openness ? f.openness : f.frontness; };
    // These hold the first and last measured values. Their distance must exceed 0.4, which takes
    // at least three steps, as two steps of 0.18 reach just 0.36.
    float first = -1.0f, last = -1.0f;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        const float a = value (frames[i - 1]), b = value (frames[i]);
        // Both neighbours must be measured. Going from the mark -1 to a first value of 0.5 would
        // otherwise look like a jump of 1.5.
        if (a >= 0.0f && b >= 0.0f)
        {
            // The small addition allows for float rounding in the subtraction.
            EXPECT_LE (std::abs (b - a), 0.18f + 1e-5f) << frames[i].samplePosition;
        }
        if (b >= 0.0f && first < 0.0f)
            first = b;
        if (b >= 0.0f)
            last = b;
    }
    // It does get there: the two vowels differ by far more than one step.
    EXPECT_GT (std::abs (last - first), 0.4f);
}

// Each coordinate is tested rising and falling: openness from "u" to "a" and from "a" to "i",
// frontness from "u" to "i" and from "i" to "o".
INSTANTIATE_TEST_SUITE_P (Jumps, FormantSlew,
                          ::testing::Values (SlewCase{"u", "a", true}, SlewCase{"a", "i", true},
                                             SlewCase{"u", "i", false}, SlewCase{"i", "o", false}));

// Two formants merged below 1.25 x F1 leave no F2: frontness then drifts toward the back-vowel
// prior at a slow, bounded pace instead of jumping.
TEST (FormantAnalysis, FrontnessWithoutF2DriftsSlowly)
{
    auto tracker = makeTracker();
    // The second formant, 480, lies below 1.25 x 400 = 500, so it is too close to F1 to count as
    // F2. The "i" sung before it gives a high frontness to drift down from.
    const std::vector<Formant> merged = {{400, 80}, {480, 80}, {2400, 150}};
    const auto signal =
        voicetest::concat ({sing (vowelNamed ("i"), 120.0, 11025), voicetest::vowel (120.0, merged, rate, 22050)});
    const auto frames = voicetest::track (*tracker, signal);

    float lastWithF2 = -1.0f;
    float previous = -1.0f;
    int fallbackFrames = 0;
    float firstFallback = -1.0f, lastFallback = -1.0f;
    for (const auto& f : frames)
    {
        if (f.f2Hz > 0.0f && f.frontness >= 0.0f)
            lastWithF2 = f.frontness;
        // A negative f2Hz with a valid frontness marks a frame where the fallback supplied the
        // value.
        if (f.f2Hz < 0.0f && f.frontness >= 0.0f)
        {
            ++fallbackFrames;
            if (firstFallback < 0.0f)
            {
                // The first fallback value may already be one step of up to 0.027 away, which is
                // why the check below allows 0.03.
                firstFallback = f.frontness;
                // It continues from where the measured frontness left off.
                EXPECT_NEAR (f.frontness, lastWithF2, 0.03f);
            }
            if (previous >= 0.0f)
            {
                EXPECT_LE (std::abs (f.frontness - previous), 0.027f + 1e-5f);
            }
            lastFallback = f.frontness;
        }
        previous = f.frontness;
    }
    // The three closing checks depend on each other. Frontness must start above 0.8 to have room
    // to fall, and a fall of more than 0.3 at 0.027 a frame takes at least 12 frames, so more than
    // 20 fallback frames are enough for it.
    EXPECT_GT (fallbackFrames, 20);
    EXPECT_GT (lastWithF2, 0.8f);
    EXPECT_LT (lastFallback, firstFallback - 0.3f);
}

// ---------------------------------------------------------------------------------------------
// Timbre vectors

TEST (FormantAnalysis, TimbreVectorsAreUnitLengthAndShortOneFollowsTheSwitch)
{
    for (bool shortOn : {false, true})
    {
        auto tracker = makeTracker();
        // The switch is set before tracking, so it holds for the whole signal.
        tracker->shortWindowOn = shortOn;
        const auto frames = voicetest::track (*tracker, sing (vowelNamed ("a"), 120.0));
        ASSERT_FALSE (frames.empty());
        for (size_t i = frames.size() / 2; i < frames.size(); ++i)
        {
            const auto& f = frames[i];
            ASSERT_TRUE (f.bandsValid);
            double norm = 0.0;
            for (float b : f.bands)
                norm += (double)b * b;
            // The squares sum to 1, so the vector describes the shape of the spectrum and not its
            // loudness.
            EXPECT_NEAR (norm, 1.0, 1e-4);
            EXPECT_EQ (f.shortBandsValid, shortOn);
            if (shortOn)
            {
                double shortNorm = 0.0;
                for (float b : f.shortBands)
                    shortNorm += (double)b * b;
                EXPECT_NEAR (shortNorm, 1.0, 1e-4);
                EXPECT_GT (f.shortCentroid, 0.0f);
                EXPECT_LT (f.shortCentroid, 1.0f);
            }
            else
            {
                for (float b : f.shortBands)
                    EXPECT_EQ (b, 0.0f);
                // 0.5 is also a possible measured centroid, so a reader has to check
                // shortBandsValid before using this field.
                EXPECT_EQ (f.shortCentroid, 0.5f);
            }
        }
    }
}

TEST (FormantAnalysis, ShortCentroidRisesWithTheFirstFormant)
{
    // F1 rises from 300 to 570 to 730 across these vowels, while F2 does not: "o" has 840 against
    // 870 for "u". The centroid is therefore expected to follow F1 here.
    std::map<std::string, float> centroid;
    for (const char* name : {"u", "o", "a"})
    {
        auto tracker = makeTracker();
        tracker->shortWindowOn = true;
        const auto frames = voicetest::track (*tracker, sing (vowelNamed (name), 120.0));
        centroid[name] = steadyMedian (frames, [] (const Frame& f) { return f.shortCentroid; });
    }
    EXPECT_LT (centroid["u"], centroid["o"]);
    EXPECT_LT (centroid["o"], centroid["a"]);
}

TEST (FormantAnalysis, NoisyOrQuietFramesSkipTheAnalysis)
{
    // Differentiated white noise leans to the top of the spectrum (noisiness above 0.5): not a vowel.
    auto noise = voicetest::whiteNoise (22050, 0.3f);
    // Runs from the end so that each step subtracts a neighbour that is still unchanged. {1, 3, 2}
    // becomes {1, 2, -1}; going upwards, the last value would be 2 - 2 = 0.
    for (size_t i = noise.size() - 1; i > 0; --i)
        noise[i] = noise[i] - noise[i - 1];
    // The short trigger vector is still taken for it: a hiss is a percussion sound.
    for (bool shortOn : {false, true})
    {
        auto tracker = makeTracker();
        tracker->shortWindowOn = shortOn;
        const auto frames = voicetest::track (*tracker, noise);
        for (const auto& f : frames)
        {
            // Confirms that the signal really is noisy enough; otherwise the checks that follow
            // would not be testing the noise gate.
            ASSERT_GE (f.noisiness, 0.5f);
            EXPECT_FALSE (f.bandsValid);
            EXPECT_EQ (f.f1Hz, -1.0f);
            EXPECT_EQ (f.formantClarity, -1.0f);
            ASSERT_EQ (f.shortBandsValid, shortOn);
            double shortNorm = 0.0;
            for (float b : f.shortBands)
                shortNorm += (double)b * b;
            EXPECT_NEAR (shortNorm, shortOn ? 1.0 : 0.0, 1e-4);
        }
    }

    // A vowel far below its own recent peak level is gated out too.
    auto loudThenQuiet =
        voicetest::concat ({sing (vowelNamed ("a"), 120.0, 11025), sing (vowelNamed ("a"), 120.0, 11025)});
    // Scales the second half by 0.02, about 34 dB down. The index must equal the length of the
    // first "a", so that the loud part stays whole.
    for (size_t i = 11025; i < loudThenQuiet.size(); ++i)
        loudThenQuiet[i] *= 0.02f;
    // One tracker hears both halves, because the loud one sets the peak level that the quiet one
    // is measured against.
    auto gated = makeTracker();
    const auto gatedFrames = voicetest::track (*gated, loudThenQuiet);
    EXPECT_TRUE (gatedFrames.back().midiNote > 0.0f) << "the pitch is still analysed";
    EXPECT_FALSE (gatedFrames.back().bandsValid);
}

// ---------------------------------------------------------------------------------------------
// Vowel templates

namespace
{
    // Teaches one template per vowel from the tracker's own measurement, as the calibration does.
    VowelTemplateSet calibrate (double f0, const std::vector<std::string>& names, std::vector<int> labels = {})
    {
        // Without labels, a template's label is its position in names. If labels are given there
        // must be at least one for each name, as the index is not checked.
        VowelTemplateSet set;
        for (size_t k = 0; k < names.size(); ++k)
        {
            const auto& v = vowelNamed (names[k]);
            auto tracker = makeTracker();
            const auto frames = voicetest::track (*tracker, sing (v, f0));
            // This holds a sum and is not divided by the frame count. That is enough because add
            // scales the vector to unit length. With no frames it stays zero, which add refuses,
            // and the check below then fails.
            std::array<float, 16> mean{};
            for (size_t i = frames.size() / 2; i < frames.size(); ++i)
                for (int b = 0; b < 16; ++b)
                    mean[(size_t)b] += frames[i].bands[(size_t)b];
            const float frontness = steadyMedian (frames, [] (const Frame& f) { return f.frontness; });
            const float openness = steadyMedian (frames, [] (const Frame& f) { return f.openness; });
            EXPECT_TRUE (set.add (mean.data(), (float)f0, frontness, openness, labels.empty() ? (int)k : labels[k]));
        }
        return set;
    }
} // namespace

TEST (VowelTemplates, WithoutTemplatesTheMatchFieldsKeepTheirDefaults)
{
    auto tracker = makeTracker();
    // -1 means that no set is active and matching is off.
    EXPECT_EQ (tracker->getActiveTemplateSet(), -1);
    const auto frames = voicetest::track (*tracker, sing (vowelNamed ("e"), 120.0));
    for (const auto& f : frames)
    {
        EXPECT_EQ (f.vowelLabel, -1);
        EXPECT_EQ (f.templateFrontness, -1.0f);
        EXPECT_EQ (f.templateOpenness, -1.0f);
        EXPECT_EQ (f.vowelMargin, 0.0f);
        EXPECT_EQ (f.vowelConfidence, 0.0f);
        EXPECT_EQ (f.vowelStability, 0.0f);
    }
    // An empty set switches matching off again.
    tracker->publishTemplateSet (calibrate (120.0, {"a"}));
    EXPECT_GE (tracker->getActiveTemplateSet(), 0);
    tracker->publishTemplateSet (VowelTemplateSet{});
    EXPECT_EQ (tracker->getActiveTemplateSet(), -1);
}

TEST (VowelTemplates, SungVowelsMatchTheirTemplatesAtAnotherPitch)
{
    const std::vector<std::string> names = {"i", "e", "a", "o", "u"};
    // Taught at 120 Hz and sung at 150 Hz, so the harmonics fall in different places (240 and 360
    // against 300 and 450) and a match has to rest on the vowel's shape.
    const auto set = calibrate (120.0, names);
    ASSERT_EQ (set.count, 5);

    for (size_t k = 0; k < names.size(); ++k)
    {
        auto tracker = makeTracker();
        tracker->publishTemplateSet (set);
        const auto frames = voicetest::track (*tracker, sing (vowelNamed (names[k]), 150.0));
        int matched = 0, steady = 0;
        for (size_t i = frames.size() / 2; i < frames.size(); ++i)
        {
            const auto& f = frames[i];
            ++steady;
            // calibrate was given no labels, so label k belongs to names[k] and to entry k of the
            // set's arrays.
            if (f.vowelLabel == (int)k)
                ++matched;
            EXPECT_GE (f.vowelMargin, 0.0f);
            EXPECT_LE (f.vowelMargin, 1.0f);
            EXPECT_LE (f.vowelConfidence, f.vowelMargin + 1e-6f);
        }
        // Integer arithmetic: of 40 steady frames, 36 must match. The rest may go to a
        // neighbouring vowel.
        EXPECT_GE (matched, steady * 9 / 10) << names[k];
        const auto& last = frames.back();
        EXPECT_GT (last.vowelMargin, 0.0f) << names[k];
        // Full stability also means that the label has not changed over the last frames, since it
        // grows by only 0.125 for each repeat.
        EXPECT_FLOAT_EQ (last.vowelStability, 1.0f) << names[k];
        // The template coordinates are the matched template's (blended a little with the runner-up).
        EXPECT_NEAR (last.templateFrontness, set.frontness[k], 0.2f) << names[k];
        EXPECT_NEAR (last.templateOpenness, set.openness[k], 0.2f) << names[k];
    }
}

TEST (VowelTemplates, StabilityGrowsByAnEighthPerRepeatedLabel)
{
    auto tracker = makeTracker();
    tracker->publishTemplateSet (calibrate (120.0, {"a", "u"}));
    const auto frames = voicetest::track (*tracker, sing (vowelNamed ("a"), 120.0));
    std::vector<float> stabilities;
    // Frames without a match are left out, so index i counts matched frames and not time.
    for (const auto& f : frames)
        if (f.vowelLabel >= 0)
            stabilities.push_back (f.vowelStability);
    // The loop below reads up to index 8, so the length must be known first.
    ASSERT_GT (stabilities.size(), 10u);
    EXPECT_EQ (stabilities[0], 0.0f);
    // The first match has no predecessor and scores 0, the second 0.125, and the ninth reaches 1,
    // where the value stays.
    for (size_t i = 1; i < 9; ++i)
        EXPECT_NEAR (stabilities[i], std::min (1.0f, 0.125f * (float)i), 1e-6f);
    EXPECT_EQ (stabilities.back(), 1.0f);
}

TEST (VowelTemplates, TemplatesSharingOneLabelGiveFullMargin)
{
    auto tracker = makeTracker();
    // "e" is not among the taught vowels, yet the margin must be full: it expresses doubt between
    // labels, and here there is no second label to doubt.
    tracker->publishTemplateSet (calibrate (120.0, {"a", "o", "u"}, {7, 7, 7}));
    const auto frames = voicetest::track (*tracker, sing (vowelNamed ("e"), 120.0));
    int matchedFrames = 0;
    for (const auto& f : frames)
        if (f.vowelLabel >= 0)
        {
            ++matchedFrames;
            // The frame carries the label passed to add, not the template's index, which would be
            // 0 to 2.
            EXPECT_EQ (f.vowelLabel, 7);
            EXPECT_EQ (f.vowelMargin, 1.0f);
        }
    EXPECT_GT (matchedFrames, 10);
}

TEST (VowelTemplates, AddRejectsFullSetsAndZeroVectors)
{
    VowelTemplateSet set;
    const std::array<float, 16> zero{};
    // The zero vector has no direction to scale to unit length. It must not use up a slot either,
    // as the loop below still fits maxTemplates entries.
    EXPECT_FALSE (set.add (zero.data(), 100.0f, 0.5f, 0.5f, 0));
    std::array<float, 16> v{};
    v[3] = 2.0f;
    v[4] = -2.0f;
    // The same vector is added each time, so duplicates are accepted; only the count limits the
    // set.
    for (int i = 0; i < VowelTemplateSet::maxTemplates; ++i)
        EXPECT_TRUE (set.add (v.data(), 100.0f, 0.5f, 0.5f, i));
    EXPECT_FALSE (set.add (v.data(), 100.0f, 0.5f, 0.5f, 99));
    EXPECT_EQ (set.count, VowelTemplateSet::maxTemplates);
    // The vector's length is the root of 4 + 4, so 2 becomes 2 / 2.828 = 0.707. This shows that
    // add stores a scaled copy of the values and not the input as given.
    EXPECT_NEAR (set.vectors[0][3], 1.0f / std::sqrt (2.0f), 1e-6f);
}
