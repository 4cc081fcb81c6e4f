#pragma once

// Where one note turns into the next without a rest (a legato line, a fast run), the pitch frames
// place the change up to half a window late or early. The samples themselves show it: before the
// change they repeat at the old note's period, after it at the new one's. This pass moves each such
// boundary to where the better fitting period switches, measured on a hop of a millisecond. Before
// a leap up to one of the old note's harmonics the old period fits the new note as well, so there
// the boundary only moves earlier.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Moves the boundaries between touching notes of different pitch in notes (in beats at tempoBpm,
    // startBeat being sample 0 of samples) to where the audio's period changes.
    void refinePitchChangeBoundaries (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // The normalised difference of x against itself a (fractional) period p later over
    // [from, from + length): 0 a perfect repeat, 1 none. energy is the two spans' power; a span
    // reaching outside the samples reads as 1.
    double periodMisfit (const float* x, int64_t count, int64_t from, int length, double p, double& energy);

    // periodMisfit at each of n periods over the same span into misfits: the same values, the
    // periods' sums run side by side rather than each waiting on its own last step.
    void periodMisfits (const float* x, int64_t count, int64_t from, int length, const double* periods, int n,
                        double* misfits);

    // periodMisfits for the many overlapping spans of one stretch of samples at the same periods:
    // the later side of each difference (x a fractional period on) is worked out once a sample
    // for the stretch rather than once for every span over it. The same values as periodMisfits.
    class PeriodShifts
    {
    public:
        static constexpr int kMostPeriods = 12;

        // For spans inside [first, end) of x, at n periods (at most kMostPeriods).
        void build (const float* x, int64_t count, int64_t first, int64_t end, const double* periods, int n);

        // periodMisfits over [from, from + length) at the periods built for.
        void misfits (int64_t from, int length, double* out) const;

    private:
        const float* x = nullptr;
        int64_t count = 0, first = 0, end = 0;
        int periodCount = 0;
        int whole[kMostPeriods] = {};
        double periods[kMostPeriods] = {};
        std::vector<double> later; // (sample - first) * kMostPeriods + period
    };

    // The frequency (Hz) a note sounds at, its cents offset taken in.
    double noteHz (const ExtractedNote& note) noexcept;

    // note over [startBeat, endBeat): its curve keeps its values at the same moments, held at the
    // ends where the new span reaches past the old one.
    ExtractedNote retimeExtractedNote (const ExtractedNote& note, double startBeat, double endBeat);

    // A start moved to startBeat, the note's end kept; the note before, where it ran past there,
    // now ends there.
    void startNoteAtEndingTheOneBefore (ExtractedNote& note, ExtractedNote& before, double startBeat);
} // namespace quillotone::extract
