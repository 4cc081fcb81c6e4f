#include "extraction/RunPaceStarts.h"

#include "extraction/Medians.h"
#include "extraction/PitchChangeRefine.h"

#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A run's note lasts under this long: the runs play 8 to 12 notes a second.
        constexpr double kLongestRunNoteSec = 0.16;
        // Its start lies this far after the start before (a run's step) ...
        constexpr double kShortestStepSec = 0.06, kLongestStepSec = 0.16;
        // ... and at most this long after the note before ends.
        constexpr double kLongestRunGapSec = 0.04;
        // A run this long at least: fewer notes give no pace to judge a start by.
        constexpr int kFewestRunNotes = 4;
        // The neighbours lie two of the run's steps apart to this share of that: wider (0.3) let a
        // lost or an added step, or a change of pace, through, and moved twice as many starts
        // that were on time out of the onset tolerance.
        constexpr double kTwoStepsShare = 0.2;
        // A start this far past half-way between its neighbours' is late: nearer (10 ms) moved
        // twice as many starts already on time for barely more mended; farther (20 ms) left a
        // quarter of those mended here late.
        constexpr double kLateSec = 0.015;
    } // namespace

    void startLateRunNotesOnTheRunsPace (std::vector<ExtractedNote>& notes, double tempoBpm)
    {
        if ((int)notes.size() < kFewestRunNotes || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto sec = [&] (double beats) { return beats * secondsPerBeat; };
        auto isRunNote = [&] (const ExtractedNote& n) { return sec (n.lengthBeats) < kLongestRunNoteSec; };
        // Whether note k + 1 follows note k within a run.
        auto follows = [&] (size_t k)
        {
            const auto& a = notes[k];
            const auto& b = notes[k + 1];
            const double step = sec (b.startBeat - a.startBeat);
            return isRunNote (a) && isRunNote (b) && step >= kShortestStepSec && step <= kLongestStepSec &&
                   sec (b.startBeat - a.startBeat - a.lengthBeats) < kLongestRunGapSec;
        };

        std::vector<double> starts, steps;
        size_t first = 0;
        while (first < notes.size())
        {
            size_t last = first;
            while (last + 1 < notes.size() && follows (last))
                ++last;
            if ((int)(last - first + 1) >= kFewestRunNotes)
            {
                // The starts as read: a start moved here is not judged by a neighbour moved before it.
                starts.clear();
                steps.clear();
                for (size_t k = first; k <= last; ++k)
                    starts.push_back (notes[k].startBeat);
                for (size_t k = 1; k < starts.size(); ++k)
                    steps.push_back (starts[k] - starts[k - 1]);
                const double step = medianOf (steps);
                for (size_t q = 1; q + 1 < starts.size(); ++q)
                {
                    const double span = starts[q + 1] - starts[q - 1];
                    if (std::abs (span - 2.0 * step) > kTwoStepsShare * 2.0 * step)
                        continue;
                    const double halfway = 0.5 * (starts[q - 1] + starts[q + 1]);
                    if (sec (starts[q] - halfway) > kLateSec)
                        startNoteAtEndingTheOneBefore (notes[first + q], notes[first + q - 1], halfway);
                }
            }
            first = last + 1;
        }
    }
} // namespace quillotone::extract
