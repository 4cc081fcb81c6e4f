#pragma once

// Where a struck voice is struck again under its own ring. A mallet or a hammer hits with a click
// that raises nearly every bin of the upper spectrum at once, however loud the ring it falls under;
// a ring only decays, and the few partials that beat rise and fall alone. So the median rise (dB,
// over the bins of the upper band) of a short frame over the loudest of the frames just before it
// follows the ring's decay smoothly and jumps at a stroke. The track is that median against its own
// trend of the last few tens of milliseconds (a fast decay falls every frame). Read in dB a bin at a
// time, a soft stroke counts as much as a loud one: its click is small against the ring's energy but
// not against each bin's own level.

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class StrikeTransients
    {
    public:
        // The track over all of samples (a few milliseconds of work for a minute of sound).
        StrikeTransients (const float* samples, int64_t count, double sampleRate);

        // The click track (dB) at the frame nearest t (seconds); very low outside the samples.
        double riseAt (double t) const;
        // The most of riseAt over [t0, t1].
        double mostRiseIn (double t0, double t1) const;
        // The times (seconds) in [t0, t1] where the rise reaches leastRiseDb at a peak of the track
        // over a short neighbourhood, leastApartSec or more apart.
        std::vector<double> strokes (double t0, double t1, double leastRiseDb, double leastApartSec) const;

    private:
        std::vector<float> rise;
        double secondsPerFrame = 0.0, firstFrameSec = 0.0;
    };
} // namespace quillotone::extract
