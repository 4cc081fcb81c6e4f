#include "extraction/SilentKeyOpenings.h"

#include "extraction/HarmonicSum.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kPi = 3.14159265358979323846;
        // Only a note opening at most this long after the last note's end: after a longer rest the
        // level places the start, and the last key's release no longer lies under it.
        constexpr double kMostAfterLastSec = 0.03;
        // A last note ending this close before the new one ran up to it, and runs on to the new start.
        constexpr double kTouchSec = 0.001;
        // The new note's harmonics followed, and how far (a share of the harmonic's frequency) one
        // must lie from every harmonic of the last note to be its own; the windows resolve it from
        // the last key's nearest one, and one needing a longer window than the longest is left out.
        constexpr int kHarmonics = 8;
        constexpr int kOldHarmonics = 16;
        constexpr double kClearShare = 0.025;
        constexpr double kShortestWindowSec = 0.01;
        constexpr double kLongestWindowSec = 0.05;
        // The hop of the measurement, and how far into the note it reads: the note's own level is
        // its partials' loudest over that span (its end first if it is shorter).
        constexpr double kHopSec = 0.005;
        constexpr double kReadSec = 0.3;
        // A note shorter than this as read is left alone: too short to show a climb after a wait.
        constexpr double kLeastReadSec = 0.08;
        // The climb reaches within this (dB) of the note's level; its foot is where the energy,
        // walking back from there, stops falling.
        constexpr double kNearLevelDb = 9.0;
        // The climb rises this much (dB) at least from its foot, within kMostClimbSec: a key's
        // attack, not a slow swell that the start already stands in.
        constexpr double kLeastClimbDb = 12.0;
        constexpr double kMostClimbSec = 0.08;
        // Everything from the placed start to the foot stays this far (dB) under the note's level:
        // the key did not sound yet. Smaller also moves slow swells whose start was right (a pipe's
        // breath, a legato dip); larger leaves more of the early openings.
        constexpr double kQuietUnderDb = 20.0;
        // The foot lies this long after the placed start at least (less is the onset passes' own
        // blur about a key change) and at most (a longer wait is a key the frames missed, or a
        // rest the level read).
        constexpr double kLeastWaitSec = 0.05;
        constexpr double kMostWaitSec = 0.12;
        // The window centred on the foot has already taken up the key's first rise: the start goes
        // this much before it.
        constexpr double kLeadSec = 0.01;
        // Read first every few frames only: where even those stand less than the quiet stretch's
        // margin (less this slack, dB) over the placed start, the climb is too low for the note to
        // move and the whole span is not read. More slack reads more spans in full.
        constexpr int kSparseStride = 4;
        constexpr double kSparseSlackDb = 6.0;

        // A harmonic's Hann-weighted single-bin transform, precomputed over its window.
        struct Probe
        {
            std::vector<std::complex<double>> weights;
        };

        void makeProbe (const ClearHarmonic& h, double sampleRate, Probe& probe)
        {
            probe.weights.resize ((size_t)h.length);
            for (int j = 0; j < h.length; ++j)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * ((double)j + 0.5) / (double)h.length);
                probe.weights[(size_t)j] = std::polar (w, -2.0 * kPi * h.hz * (double)j / sampleRate);
            }
        }

        // The clear partials' energy (dB) in the windows centred on t, or false where one runs off
        // the samples.
        bool partialsDbAt (const float* x, int64_t count, double sampleRate, double t,
                           const std::vector<Probe>& probes, double& db)
        {
            double sum = 0.0;
            for (const auto& p : probes)
            {
                const auto n = (int64_t)p.weights.size();
                const int64_t from = (int64_t)std::llround (t * sampleRate) - n / 2;
                if (from < 0 || from + n > count)
                    return false;
                std::complex<double> acc{};
                for (int64_t j = 0; j < n; ++j)
                    acc += (double)x[from + j] * p.weights[(size_t)j];
                sum += std::norm (acc) / ((double)n * (double)n);
            }
            db = 10.0 * std::log10 (sum + 1e-20);
            return true;
        }
    } // namespace

    void startNotesOpenedBeforeTheirKeySoundsAtItsClimb (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto secondsOf = [&] (double beat) { return (beat - startBeat) * secondsPerBeat; };
        std::vector<ClearHarmonic> partials;
        std::vector<Probe> probes;
        std::vector<double> db;
        std::vector<char> read;
        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& before = notes[k - 1];
            auto& note = notes[k];
            if (soundingKeyOf (before) == soundingKeyOf (note))
                continue;
            const double beforeEnd = secondsOf (before.startBeat + before.lengthBeats);
            const double t0 = secondsOf (note.startBeat), t1 = secondsOf (note.startBeat + note.lengthBeats);
            if (t0 - beforeEnd > kMostAfterLastSec)
                continue;
            const double hi = std::min (t0 + kReadSec, t1);
            if (hi - t0 < kLeastReadSec)
                continue;
            findClearHarmonics (noteHz (note), noteHz (before), sampleRate, kHarmonics, kOldHarmonics, kClearShare,
                                kShortestWindowSec, kLongestWindowSec, partials);
            if (partials.empty())
                continue;
            probes.resize (partials.size());
            for (size_t i = 0; i < partials.size(); ++i)
                makeProbe (partials[i], sampleRate, probes[i]);
            const auto frames = (size_t)std::ceil ((hi - t0) / kHopSec - 1e-9);
            db.assign (frames, 0.0);
            read.assign (frames, 0);
            auto at = [&] (size_t i)
            {
                if (!read[i])
                {
                    if (!partialsDbAt (samples, count, sampleRate, t0 + (double)i * kHopSec, probes, db[i]))
                        return false;
                    read[i] = 1;
                }
                return true;
            };
            // A cheap first look, a few frames apart: a note whose partials never climb well over
            // their level at the start is left without reading the whole span.
            bool inside = at (0);
            double sparsePeak = -1e300;
            for (size_t i = kSparseStride; inside && i < frames; i += kSparseStride)
                if ((inside = at (i)))
                    sparsePeak = std::max (sparsePeak, db[i]);
            if (!inside || sparsePeak < db[0] + kQuietUnderDb - kSparseSlackDb)
                continue;
            for (size_t i = 0; inside && i < frames; ++i)
                inside = at (i);
            if (!inside)
                continue;
            const double level = *std::max_element (db.begin(), db.end());
            size_t climb = 0;
            while (climb < frames && db[climb] < level - kNearLevelDb)
                ++climb;
            size_t foot = climb;
            while (foot > 0 && db[foot - 1] < db[foot])
                --foot;
            const double wait = (double)foot * kHopSec;
            if (wait < kLeastWaitSec || wait > kMostWaitSec)
                continue;
            if (db[climb] - db[foot] < kLeastClimbDb || (double)(climb - foot) * kHopSec > kMostClimbSec)
                continue;
            if (*std::max_element (db.begin(), db.begin() + (std::ptrdiff_t)foot + 1) > level - kQuietUnderDb)
                continue;
            const double onset = t0 + wait - kLeadSec;
            const double beat = onset / secondsPerBeat + startBeat;
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            if (beforeEnd >= t0 - kTouchSec)
                before = retimeExtractedNote (before, before.startBeat, beat);
        }
    }
} // namespace quillotone::extract
