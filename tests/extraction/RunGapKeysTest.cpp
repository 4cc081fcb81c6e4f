// In a fast run, a soft key played just after a loud one that rings over it is read as the loud
// note's last frames and a gap: the gap gets a note of the soft key from one run step after the
// loud note's start up to the next note, and the loud note ends there. Where the loud key only
// rings out into a rest, or is held on, no note is added.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/RunGapKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kFirst = 0.2, kStepSec = 0.1;

    // A plucked key at 48 kHz added into samples: six harmonics falling off as 1/h^2 (a string's
    // dark ring), sinking by e every sinkSec while held and by e every fadeSec after the key-up.
    void addPluckedKey (std::vector<float>& samples, int key, double onset, double offset, double level, double sinkSec,
                        double fadeSec)
    {
        const double hz = synth::hzFromMidi (key);
        const auto end = std::min (samples.size(), (size_t)((offset + 6.0 * fadeSec) * kRate));
        for (auto i = (size_t)(onset * kRate); i < end; ++i)
        {
            const double t = (double)i / kRate;
            const double attack = std::min (1.0, (t - onset) / 0.003);
            const double gain = std::exp (-(std::min (t, offset) - onset) / sinkSec)
                                * (t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec));
            double s = 0.0;
            for (int h = 1; h <= 6; ++h)
                s += std::sin (2.0 * M_PI * hz * h * (t - onset) + 0.7 * h) / (h * h);
            samples[i] += (float)(level * attack * gain * s);
        }
    }

    enum class Third
    {
        soft,      // the third key played softly after the loud second
        rest,      // nothing played in the third key's step
        secondHeld // the second key held loud through the third key's step
    };

    // Five keys a run step apart, the second loud and ringing on; what the third step holds is told.
    // The frames read the second note to 1.3 steps and nothing more until the fourth key.
    std::vector<ExtractedNote> runWithASoftThird (std::vector<float>& samples, const int (&keys)[5], Third third)
    {
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 5; ++k)
        {
            const double from = kFirst + k * kStepSec;
            double to = from + kStepSec, level = 0.1;
            if (k == 1)
            {
                level = 0.3;
                if (third == Third::secondHeld)
                    to = from + 2.0 * kStepSec;
            }
            if (k == 2)
            {
                if (third != Third::soft)
                    continue;
                level = 0.2;
            }
            addPluckedKey (samples, keys[k], from, to, level, 0.5, 0.02);
            if (k != 2)
                notes.push_back (jobtest::noteAt (keys[k], from, k == 1 ? from + 1.3 * kStepSec : to));
        }
        return notes;
    }
} // namespace

TEST (RunGapKeys, ASoftKeyAfterALoudOneFillsTheGapUpToTheNextNote)
{
    struct Case
    {
        const char* what;
        int keys[5];
    };
    const Case cases[] = {
        {"rising by a tone", {64, 65, 67, 69, 71}},
        {"falling by a minor third", {77, 74, 71, 69, 67}},
        {"rising by a major third", {64, 65, 69, 71, 72}},
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        auto notes = runWithASoftThird (samples, c.keys, Third::soft);
        ASSERT_EQ (notes.size(), 4u);
        addRunKeysHiddenBeforeAGap (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.03);
        ASSERT_EQ (notes.size(), 5u) << c.what << ": " << jobtest::describe (notes);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (notes[(size_t)k].midiNote, c.keys[k]) << c.what << ", key " << k;
            EXPECT_NEAR (jobtest::startSec (notes[(size_t)k]), kFirst + k * kStepSec, 1e-6) << c.what << ", key " << k;
        }
        EXPECT_NEAR (jobtest::endSec (notes[1]), jobtest::startSec (notes[2]), 1e-6) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[2]), jobtest::startSec (notes[3]), 1e-6) << c.what;
    }
}

TEST (RunGapKeys, NoNoteIsAddedWhereTheLoudKeyRingsOutOrIsHeld)
{
    const int keys[5] = {64, 65, 67, 69, 71};
    for (const auto third : {Third::rest, Third::secondHeld})
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        auto notes = runWithASoftThird (samples, keys, third);
        const auto before = notes;
        addRunKeysHiddenBeforeAGap (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.03);
        jobtest::expectNotesUnchanged (notes, before);
    }
}
