#include "extraction/HiddenSlowAttacks.h"

#include "extraction/NoteClock.h"
#include "extraction/OpeningPieces.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A sample under this (about -80 dB of full scale) is silence, as the opening-lag pass reads it.
        constexpr float kSilentLevel = 1.0e-4f;
        // The first sound must follow at least this much silence, or the audio opened inside a sound.
        constexpr double kLeastSilenceSec = 0.1;
        // The level is read over this window, every climbStepSec.
        constexpr double kWindowSec = 0.01;
        // The first note's climb is read over at most this long from its first sound.
        constexpr double kClimbReadSec = 0.3;
        // The first note reaches 10 dB under its peak between these after its first sound: a quicker
        // voice's starts are not hidden for long; a slower one is a pad's swell, whose trough the
        // start passes already read past (longer moved pad starts too early).
        constexpr double kLeastTenDbSec = 0.04;
        constexpr double kMostTenDbSec = 0.08;
        // And 20 dB under its peak no sooner than this: a tone climbing from its first sample, not
        // a quick attack with a soft foot.
        constexpr double kLeastTwentyDbSec = 0.02;
        // Only a note after a rest this long (from the last note's end as placed) to this long: a
        // legato step's shallow dip is no hidden attack, and after a longer rest the release has
        // died and nothing hides the climb.
        constexpr double kLeastRestSec = 0.05;
        constexpr double kMostRestSec = 0.15;
        // The trough is sought this far before the placed start and this far after it.
        constexpr double kTroughBeforeSec = 0.04;
        constexpr double kTroughAfterSec = 0.01;
        // The start lies at most this long after the trough: one placed further on was taken up
        // by its pitch, not its level.
        constexpr double kMostAfterTroughSec = 0.02;
        // The note's peak is read over at most this long from its start.
        constexpr double kPeakReadSec = 0.2;
        // The trough lies at least this far (dB) under the note's peak: a shallower one is the
        // release still sounding, not the climb's foot.
        constexpr double kLeastTroughDepthDb = 12.0;
        // A start moves back by this much at least (less is a frame's blur) and this much at most
        // (more took a note's own swell for its climb).
        constexpr double kLeastMoveSec = 0.025;
        constexpr double kMostMoveSec = 0.07;
        // A moved start stays this far after the start of the note before it.
        constexpr double kAfterOldStartSec = 0.03;
    } // namespace

    std::vector<double> firstClimbOutOfSilence (const float* samples, int64_t count, double sampleRate,
                                                double firstEndSec)
    {
        std::vector<double> climb;
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0))
            return climb;
        int64_t firstSound = -1;
        for (int64_t i = 0; i < count; ++i)
            if (std::abs (samples[i]) > kSilentLevel)
            {
                firstSound = i;
                break;
            }
        if (firstSound < 0 || (double)firstSound < kLeastSilenceSec * sampleRate)
            return climb;
        const double soundSec = (double)firstSound / sampleRate;
        const double climbEnd = std::min (firstEndSec, soundSec + kClimbReadSec);
        for (double t = soundSec; t < climbEnd; t += climbStepSec)
            climb.push_back (meanPowerDb (samples, count, sampleRate, t, t + kWindowSec));
        if (climb.size() < 4)
            return {};
        const double peak = *std::max_element (climb.begin(), climb.end());
        for (auto& level : climb)
            level -= peak;
        return climb;
    }

    double climbTimeTo (const std::vector<double>& climb, double underPeakDb)
    {
        for (size_t i = 0; i < climb.size(); ++i)
            if (climb[i] >= -underPeakDb)
                return (double)i * climbStepSec;
        return (double)climb.size() * climbStepSec;
    }

    bool climbsSlowly (const std::vector<double>& climb)
    {
        if (climb.empty())
            return false;
        const double tenDb = climbTimeTo (climb, 10.0);
        return tenDb >= kLeastTenDbSec && tenDb <= kMostTenDbSec && climbTimeTo (climb, 20.0) >= kLeastTwentyDbSec;
    }

    std::vector<double> slowFirstClimb (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                        double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !(tempoBpm > 0.0))
            return {};
        const auto& first = notes.front();
        auto climb = firstClimbOutOfSilence (samples, count, sampleRate,
                                             (first.startBeat + first.lengthBeats - startBeat) * 60.0 / tempoBpm);
        return climbsSlowly (climb) ? climb : std::vector<double>{};
    }

    void startSlowAttacksWhereTheirClimbUnderTheLastReleaseBegan (std::vector<ExtractedNote>& notes,
                                                                  const float* samples, int64_t count,
                                                                  double sampleRate, double tempoBpm, double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm) || notes.size() < 2)
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto levelAt = [&] (double t) { return meanPowerDb (samples, count, sampleRate, t, t + kWindowSec); };
        const auto climb = slowFirstClimb (notes, samples, count, sampleRate, tempoBpm, startBeat);
        if (climb.empty())
            return;
        auto timeToReach = [&] (double underPeakDb) { return climbTimeTo (climb, underPeakDb); };

        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            auto& before = notes[k - 1];
            const double start = clock.startOf (note), end = clock.endOf (note);
            const double rest = start - clock.endOf (before);
            if (rest < kLeastRestSec || rest > kMostRestSec)
                continue;
            double troughSec = start, trough = 1e9;
            for (double t = start - kTroughBeforeSec; t < start + kTroughAfterSec; t += climbStepSec)
                if (const double level = levelAt (t); level < trough)
                {
                    trough = level;
                    troughSec = t;
                }
            if (start - troughSec < 0.0 || start - troughSec > kMostAfterTroughSec)
                continue;
            double notePeak = trough;
            for (double t = start; t < std::min (end, start + kPeakReadSec); t += climbStepSec)
                notePeak = std::max (notePeak, levelAt (t));
            const double depth = notePeak - trough;
            if (depth < kLeastTroughDepthDb)
                continue;
            const double onset =
                std::max (troughSec - timeToReach (depth), clock.startOf (before) + kAfterOldStartSec);
            const double move = start - onset;
            if (move < kLeastMoveSec || move > kMostMoveSec)
                continue;
            const double beat = clock.beatAt (onset);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            if (clock.endOf (before) > onset)
                before = retimeExtractedNote (before, before.startBeat, beat);
        }
    }
} // namespace quillotone::extract
