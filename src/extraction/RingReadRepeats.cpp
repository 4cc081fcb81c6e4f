#include "extraction/RingReadRepeats.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz): the spectrum just after a note's
        // start less the one just before it, what its attack added.
        constexpr int kOrder = 12;
        // Only a piece starting at most kMostGapSec after the same key's note ends: later, the
        // ring has faded and the frames read the new key themselves.
        constexpr double kMostGapSec = 0.15;
        // Notes shorter than this hold too little of their own sound to read.
        constexpr double kShortestSec = 0.06;
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 6;
        constexpr double kHighestHz = 6000.0;
        // Keys under this have too few bins a semitone to tell apart.
        constexpr double kLowestKeyHz = 100.0;
        // Keys up to an octave either side of the read are tried: a harp's or guitar's line
        // leaps that far between neighbouring strings.
        constexpr int kKeyReach = 12;
        // The read key did not rise: its risen sum is under kReadStillShare of its sum after the
        // start. Higher moves soft repeats of the same key whose restrike hardly shows.
        constexpr double kReadStillShare = 0.3;
        // Another key rose: its risen sum is kKeyRoseOver times the read's, and at least
        // kKeyRiseShare of its sum after the start (it was hardly sounding before). Lower moves
        // repeats whose neighbour's partials happen to swell with them.
        constexpr double kKeyRoseOver = 3.0;
        constexpr double kKeyRiseShare = 0.7;
        // ... its fundamental too, to at least kLeastFundamentalShare of the read key's
        // fundamental after the start: a risen upper partial alone (a bar's mode) is no new note.
        constexpr double kLeastFundamentalShare = 0.2;
        // Over the piece's body (a window about its middle) the risen key's sum stands at least
        // kBodyShare of the read's: lower moves repeats whose attack alone sounds another key,
        // higher leaves the soft plucks a long ring still covers.
        constexpr double kBodyShare = 0.3;
        // The voice must be one whose attacks name their key: of its notes that change key from
        // the one before (at least kLeastChanges of them), kLeastOwnRiseShare raise their own
        // read key most. A bell's or breathy pipe's attack raises other partials, and there the
        // repeats the rule would move were mostly read right.
        constexpr int kLeastChanges = 8;
        constexpr double kLeastOwnRiseShare = 0.7;

        double sumAt (const std::vector<float>& mag, double binHz, double hz)
        {
            return interpolatedHarmonicSum (mag, binHz, hz, kHarmonics, kHighestHz);
        }
    } // namespace

    void keyRepeatsReadFromTheLastNotesRingByTheirPluck (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto readable = [&] (const ExtractedNote& note)
        {
            return clock.lengthOf (note) >= kShortestSec && hzOfMidi (pitchOf (note)) >= kLowestKeyHz;
        };
        auto isRepeat = [&] (size_t n)
        {
            return soundingKeyOf (notes[n]) == soundingKeyOf (notes[n - 1])
                   && clock.startOf (notes[n]) - clock.endOf (notes[n - 1])
                          <= kMostGapSec;
        };
        std::vector<size_t> repeats;
        for (size_t n = 1; n < notes.size(); ++n)
            if (isRepeat (n) && readable (notes[n]))
                repeats.push_back (n);
        if (repeats.empty())
            return;

        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> before ((size_t)size / 2 + 1), after ((size_t)size / 2 + 1), risen ((size_t)size / 2 + 1);
        auto measureRiseAt = [&] (double t0)
        {
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            spectrum.magnitudesOf (window, samples, count, at - size, before);
            spectrum.magnitudesOf (window, samples, count, at, after);
            for (size_t k = 0; k < risen.size(); ++k)
                risen[k] = std::max (0.0f, after[k] - before[k]);
        };
        // The step (within the reach) whose key's risen sum is largest, the read's own step 0
        // taken part only when withOwn.
        auto mostRisenStep = [&] (double read, bool withOwn, double& best)
        {
            best = -1.0;
            int bestStep = 0;
            for (int s = -kKeyReach; s <= kKeyReach; ++s)
                if ((withOwn || s != 0) && hzOfMidi (read + s) >= kLowestKeyHz)
                    if (const double v = sumAt (risen, binHz, hzOfMidi (read + s)); v > best)
                    {
                        best = v;
                        bestStep = s;
                    }
            return bestStep;
        };

        int changes = 0, ownRose = 0;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            if (soundingKeyOf (notes[n]) == soundingKeyOf (notes[n - 1]) || !readable (notes[n]))
                continue;
            measureRiseAt (clock.startOf (notes[n]));
            double best = 0.0;
            ++changes;
            ownRose += mostRisenStep (pitchOf (notes[n]), true, best) == 0 ? 1 : 0;
        }
        if (changes < kLeastChanges || (double)ownRose < kLeastOwnRiseShare * changes)
            return;

        for (const size_t n : repeats)
        {
            auto& note = notes[n];
            // An earlier move can have left this piece keyed apart from the note before.
            if (!isRepeat (n))
                continue;
            const double t0 = clock.startOf (note), t1 = t0 + clock.lengthOf (note);
            const double read = pitchOf (note);
            measureRiseAt (t0);
            const double own = sumAt (risen, binHz, hzOfMidi (read));
            const double ownAfter = sumAt (after, binHz, hzOfMidi (read));
            if (!(own < kReadStillShare * ownAfter))
                continue;
            double best = 0.0;
            const int step = mostRisenStep (read, false, best);
            const double moved = read + step;
            if (step == 0 || !(best > kKeyRoseOver * own) || !(best >= kKeyRiseShare * sumAt (after, binHz, hzOfMidi (moved))))
                continue;
            if (!(interpolatedMagnitude (risen, hzOfMidi (moved) / binHz)
                  >= kLeastFundamentalShare * interpolatedMagnitude (after, hzOfMidi (read) / binHz)))
                continue;
            auto& body = after;
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            const auto middle = (int64_t)std::llround (0.5 * (t0 + t1) * sampleRate);
            spectrum.magnitudesOf (window, samples, count, std::max (at, middle - size / 2), body);
            if (!(sumAt (body, binHz, hzOfMidi (moved)) > kBodyShare * sumAt (body, binHz, hzOfMidi (read))))
                continue;
            const int key = (int)std::lround (moved);
            if (key < 0 || key > 127)
                continue;
            moveNoteToPitch (note, moved, read);
        }
    }
} // namespace quillotone::extract
