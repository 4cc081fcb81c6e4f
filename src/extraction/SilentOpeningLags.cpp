#include "extraction/SilentOpeningLags.h"

#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A sample under this (about -80 dB of full scale) is silence: dither and a resampler's
        // ripple stay below it, the first moments of a swell rise over it.
        constexpr float kSilentLevel = 1.0e-4f;
        // The first sound must follow at least this much silence, or the audio opened inside a
        // sound and its first sample is no note's beginning.
        constexpr double kLeastSilenceSec = 0.1;
        // The lag read off the first note is the voice's only where it lies between these: a
        // shorter one is the frames' blur over an ordinary attack, which every voice shows and
        // the start passes already allow for; a longer one is a note before the first the job
        // did not find. A shorter least lag moves the starts of quicker pads too early.
        constexpr double kLeastLagSec = 0.021;
        constexpr double kMostLagSec = 0.08;
        // A moved start stays this far after the start of the note before it, as placed.
        constexpr double kAfterOldStartSec = 0.03;
    } // namespace

    void moveStartsBackByTheLagOfTheFirstSwellOutOfSilence (std::vector<ExtractedNote>& notes, const float* samples,
                                                            int64_t count, double sampleRate, double tempoBpm,
                                                            double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm) || notes.empty())
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double firstStart = clock.startOf (notes.front());
        const int64_t lookTo = std::min<int64_t> (count, (int64_t)std::ceil (firstStart * sampleRate) + 1);
        int64_t firstSound = -1;
        for (int64_t i = 0; i < lookTo; ++i)
            if (std::abs (samples[i]) > kSilentLevel)
            {
                firstSound = i;
                break;
            }
        if (firstSound < 0 || (double)firstSound < kLeastSilenceSec * sampleRate)
            return;
        const double lag = firstStart - (double)firstSound / sampleRate;
        if (lag < kLeastLagSec || lag > kMostLagSec)
            return;

        std::vector<double> placed (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
            placed[k] = clock.startOf (notes[k]);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            double onset = placed[k] - lag;
            if (k > 0)
                onset = std::max (onset, placed[k - 1] + kAfterOldStartSec);
            if (!(onset < placed[k]))
                continue;
            const double beat = clock.beatAt (onset);
            auto& note = notes[k];
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            if (k == 0)
                continue;
            auto& old = notes[k - 1];
            if (clock.endOf (old) > onset)
                old = retimeExtractedNote (old, old.startBeat, beat);
        }
    }
} // namespace quillotone::extract
