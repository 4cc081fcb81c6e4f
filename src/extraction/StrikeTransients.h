#pragma once

// Where a struck voice is struck again under its own ring. A mallet or a hammer hits with a click
// that raises nearly every bin of the upper spectrum at once, however loud the ring it falls under;
// a ring only decays, and the few partials that beat rise and fall alone. So the median rise (dB,
// over the bins of the upper band) of a short frame over the loudest of the frames just before it
// follows the ring's decay smoothly and jumps at a stroke. The track is that median against its own
// trend of the last few tens of milliseconds (a fast decay falls every frame). Read in dB a bin at a
// time, a soft stroke counts as much as a loud one: its click is small against the ring's energy but
// not against each bin's own level. It is worked out only over the stretches asked about.

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class StrikeTransients
    {
    public:
        // Reads samples (which must outlive it) only where it is asked about.
        StrikeTransients (const float* samples, int64_t count, double sampleRate);

        // The most of the click track (dB) over [t0, t1] (seconds); very low where there is none.
        double mostRiseIn (double t0, double t1) const;
        // The times (seconds) in [t0, t1] where the track reaches leastRiseDb at a peak of it over a
        // short neighbourhood, leastApartSec or more apart.
        std::vector<double> strokes (double t0, double t1, double leastRiseDb, double leastApartSec) const;

    private:
        // The track over frames [first, last] (clipped to the frames), from first.
        std::vector<float> track (int64_t& first, int64_t& last) const;
        int64_t frameAt (double t) const;

        const float* samples = nullptr;
        int64_t count = 0;
        double sampleRate = 0.0;
        int lo = 0, bins = 0, nearFrames = 1, farFrames = 1, trendFrames = 2;
        int64_t frames = 0;
        float floorPower = 0.0f;
        double secondsPerFrame = 0.0, firstFrameSec = 0.0;
    };
} // namespace quillotone::extract
