// A slow voice's key change read late, its new key coming in over a swell whose harmonics enter
// one after another, moves back to where the key was played: the take's notes at that key played
// after a rest open the same way, and that opening fits the frames there. A key change read
// where it was played, and one at a key the take never enters after a rest, stay as read.

#include "extraction/OpeningCourseKeyStarts.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kCourseRate = 48000.0;
    constexpr double kCourseTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kCourseTempo = 120.0;
    constexpr double kCourseSeconds = 3.4;

    struct CourseKey
    {
        int key;
        double onset, offset;
    };

    // A pad-like sampled key: twelve harmonics of a fixed uneven shape (the same sample each time
    // the key is played) swelling in over 150 ms, harmonic h coming in 10 h ms late, so that the
    // opening's shape changes frame by frame; a release fading over 150 ms.
    void addCourseKey (std::vector<float>& samples, const CourseKey& k)
    {
        constexpr double kSwellSec = 0.15, kFadeSec = 0.15, kLevel = 0.08;
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 6.0 * kFadeSec) * kCourseRate));
        for (auto i = (size_t)(k.onset * kCourseRate); i < end; ++i)
        {
            const double t = (double)i / kCourseRate - k.onset;
            const double swell = std::pow (std::min (1.0, t / kSwellSec), 2.0);
            const double fade = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kFadeSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double in = std::clamp ((t - 0.01 * h) / 0.04, 0.0, 1.0);
                const double shape = (1.0 + 0.6 * std::sin (0.9 * h + 1.7 * k.key)) / h;
                s += in * shape * std::sin (kCourseTwoPi * hz * h * t + 0.3 * h);
            }
            samples[i] += (float)(kLevel * swell * fade * s);
        }
    }

    struct CourseRead
    {
        int key;
        double t0, t1;
    };

    struct CourseRow
    {
        std::string what;
        std::vector<CourseKey> played;
        std::vector<CourseRead> read, expected;
    };

    std::vector<ExtractedNote> afterTheCoursePass (const CourseRow& row)
    {
        std::vector<float> samples ((size_t)(kCourseSeconds * kCourseRate), 0.0f);
        for (const auto& k : row.played)
            addCourseKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (const auto& r : row.read)
            notes.push_back (jobtest::noteAt (r.key, r.t0, r.t1));
        startKeyChangesWhereTheKeysOpeningFits (notes, samples.data(), (int64_t)samples.size(), kCourseRate,
                                                kCourseTempo, 0.0);
        return notes;
    }

    // Keys 64 and 67 each played after a rest, so the take holds their openings, then 64 held on
    // into 67 at 2.0 s.
    std::vector<CourseKey> legatoLine (int laterKey)
    {
        return {{64, 0.2, 0.6}, {67, 0.9, 1.3}, {64, 1.6, 2.0}, {laterKey, 2.0, 2.6}};
    }

    std::vector<CourseRead> readAt (int laterKey, double laterStart)
    {
        return {{64, 0.2, 0.6}, {67, 0.9, 1.3}, {64, 1.6, laterStart}, {laterKey, laterStart, 2.6}};
    }
} // namespace

TEST (OpeningCourseKeyStarts, ASlowKeyChangeReadLateStartsWhereTheKeysOpeningFits)
{
    const CourseRow rows[] = {
        {"read 120 ms late", legatoLine (67), readAt (67, 2.12), readAt (67, 2.0)},
        {"read 200 ms late", legatoLine (67), readAt (67, 2.2), readAt (67, 2.0)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Within the scoring's onset tolerance of the key's start; the held note ends there.
        jobtest::expectNotesAtTheirReads (afterTheCoursePass (row), row.expected, 0.03);
    }
}

TEST (OpeningCourseKeyStarts, AKeyChangeReadRightAndOneAtAKeyNeverEnteredAfterARestStay)
{
    const CourseRow rows[] = {
        {"read where it was played", legatoLine (67), readAt (67, 2.0), {}},
        // 69 is played only on from 64: there is no opening to know it by.
        {"a key without an opening", legatoLine (69), readAt (69, 2.12), {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        jobtest::expectNotesAtTheirReads (afterTheCoursePass (row), row.read, 1e-9);
    }
}
