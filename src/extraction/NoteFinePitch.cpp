#include "extraction/NoteFinePitch.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/LineTuning.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz, bins about 12 Hz apart): the
        // spectrum just after the note's start less the one just before it, what its attack added.
        constexpr int kOrder = 12;
        // Pitches within kReach semitones of the read, kGridStep apart, are tried. A best at the
        // edge of the reach rises on towards something further: it names no pitch.
        constexpr double kReach = 1.5;
        constexpr double kGridStep = 0.05;
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 6;
        constexpr double kHighestHz = 6000.0;
        // Only notes whose fundamental lies this high: lower, a semitone spans a bin or less and
        // the sums cannot tell neighbouring pitches apart.
        constexpr double kLowestHz = 150.0;
        // Only a note read at least kOffTuning of a semitone off the line's tuning is looked at,
        // and it moves only to a pitch within kOnTuning of it. Looser moves notes read right
        // whose neighbour's ring or a bar's mode pulls the sum (a guitar's notes a semitone on);
        // stricter leaves the notes a cut left between two keys.
        constexpr double kOffTuning = 0.2;
        constexpr double kOnTuning = 0.3;
        // ... at least this far ...
        constexpr double kLeastMove = 0.3;
        // ... where the new pitch's sum is this many times the read's, and its fundamental louder
        // than the read's: a bar's strong upper mode near a whole multiple of a neighbouring
        // pitch lifts that pitch's sum, not its fundamental. Lower moves notes pulled by the ring
        // before them; higher leaves more cut notes off their keys.
        constexpr double kClearlyBetter = 1.5;
        // Notes shorter than this hold too little of their own sound to read.
        constexpr double kShortestSec = 0.04;
        // The note's body (a window about its middle) must not deny the move: the new pitch's sum
        // there at least kBodyShare of the read's. A voice that scoops onto its key sounds the
        // scoop's pitch in its attack's partials, and its body only the key. Higher keeps more cut
        // notes off their keys; lower moves more held notes read right.
        constexpr double kBodyShare = 0.3;

        // The keys either side of the read that are tried: a run's steps, short of the fourths
        // and fifths whose partials the read key's own share.
        constexpr int kKeyReach = 3;
        // A key rose at the note's start when its risen sum is kKeyRoseOver times the read's and
        // at least kKeyRiseShare of its own sum just after the start (it was hardly there before).
        // Lower moves notes read right whose neighbour's partials happen to grow with them.
        constexpr double kKeyRoseOver = 3.0;
        constexpr double kKeyRiseShare = 0.5;
        // The read key did not rise: its risen sum is under kReadStillShare of its sum after the
        // start, the rest already sounding before it.
        constexpr double kReadStillShare = 0.3;
        // The risen key must sound at least kKeySoundShare of the read's sum after the start: a
        // key that rose only to a murmur under the read is a neighbour's partial, not the note.
        constexpr double kKeySoundShare = 0.5;
        // Only a start without an attack: the loudest kClimbBlocks windows of kClimbWindowSec from
        // the start, kClimbStepSec apart, climb less than kMostClimbDb over the one ending
        // kClimbGapSec before it. A struck or tongued start stands clear of the last note's ring,
        // and there the frames read its key; moved, more such notes broke than were mended.
        constexpr double kMostClimbDb = 3.0;
        constexpr int kClimbBlocks = 5;
        constexpr double kClimbWindowSec = 0.02;
        constexpr double kClimbStepSec = 0.01;
        constexpr double kClimbGapSec = 0.01;
        // And the risen key must lead the read over the note's body (a window about its middle,
        // not before its start), where the last note's ring has faded: a key played again under
        // its own ring, or a start placed late, reads a risen neighbour at the start whose
        // partials the body then leaves. Without it, more notes read right moved than misread.
        //
        // Keys under this (their lowest tried neighbour) have too few bins a semitone to tell apart.
        constexpr double kLowestKeyHz = 100.0;

        double meanPower (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec)
        {
            const auto a = std::max<int64_t> (0, (int64_t)(fromSec * sampleRate));
            const auto b = std::min<int64_t> (count, (int64_t)(toSec * sampleRate));
            if (b <= a)
                return 0.0;
            double sum = 0.0;
            for (int64_t i = a; i < b; ++i)
                sum += (double)samples[i] * samples[i];
            return sum / (double)(b - a);
        }

        // The magnitudes of the window from sample at (into from), and what rose in them over the
        // window just before (into risen, none under zero): the partials a note's start added.
        void risenAt (HalfSizeSpectrum& spectrum, const std::vector<float>& window, const float* samples, int64_t count,
                      int64_t at, std::vector<float>& from, std::vector<float>& risen)
        {
            spectrum.magnitudesOf (window, samples, count, at - (int64_t)window.size(), risen);
            spectrum.magnitudesOf (window, samples, count, at, from);
            for (size_t k = 0; k < risen.size(); ++k)
                risen[k] = std::max (0.0f, from[k] - risen[k]);
        }

        double sumAt (const std::vector<float>& mag, double binHz, double hz)
        {
            return interpolatedHarmonicSum (mag, binHz, hz, kHarmonics, kHighestHz);
        }
    } // namespace

    void settleNotePitchesOnTheirRisenPartials (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double tuning = lineTuning (notes).value_or (0.0);
        auto offTheTuning = [tuning] (double midi) { return offTuning (tuning, midi); };
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> from ((size_t)size / 2 + 1), risen ((size_t)size / 2 + 1);
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            const double read = note.midiNote + note.centsOffset / 100.0;
            if (t1 - t0 < kShortestSec || hzOfMidi (read - kReach) < kLowestHz || offTheTuning (read) < kOffTuning)
                continue;
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            risenAt (spectrum, window, samples, count, at, from, risen);
            const double own = sumAt (risen, binHz, hzOfMidi (read));
            double best = own, bestPitch = read;
            const int steps = (int)std::lround (kReach / kGridStep);
            for (int s = -steps; s <= steps; ++s)
                if (const double v = sumAt (risen, binHz, hzOfMidi (read + s * kGridStep)); v > best)
                {
                    best = v;
                    bestPitch = read + s * kGridStep;
                }
            const double move = std::abs (bestPitch - read);
            if (move < kLeastMove || move > kReach - 0.5 * kGridStep || offTheTuning (bestPitch) > kOnTuning
                || !(best > kClearlyBetter * own)
                || !(interpolatedMagnitude (risen, hzOfMidi (bestPitch) / binHz)
                     > interpolatedMagnitude (risen, hzOfMidi (read) / binHz)))
                continue;
            const int key = (int)std::lround (bestPitch);
            if (key < 0 || key > 127)
                continue;
            auto& body = from;
            const auto middle = (int64_t)std::llround (0.5 * (t0 + t1) * sampleRate);
            spectrum.magnitudesOf (window, samples, count, std::max (at, middle - size / 2), body);
            if (sumAt (body, binHz, hzOfMidi (bestPitch)) < kBodyShare * sumAt (body, binHz, hzOfMidi (read)))
                continue;
            setNotePitch (note, bestPitch, read);
        }
    }

    void keyNotesByThePartialsThatRoseAtTheirStart (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> after ((size_t)size / 2 + 1), risen ((size_t)size / 2 + 1);
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double read = note.midiNote + note.centsOffset / 100.0;
            if (clock.lengthOf (note) < kShortestSec || hzOfMidi (read - kKeyReach) < kLowestKeyHz)
                continue;
            const double before = meanPower (samples, count, sampleRate, t0 - kClimbGapSec - kClimbWindowSec, t0 - kClimbGapSec);
            double loudest = 0.0;
            for (int k = 0; k < kClimbBlocks; ++k)
                loudest = std::max (loudest, meanPower (samples, count, sampleRate, t0 + k * kClimbStepSec,
                                                        t0 + k * kClimbStepSec + kClimbWindowSec));
            if (!(before > 0.0) || !(loudest > 0.0) || 10.0 * std::log10 (loudest / before) >= kMostClimbDb)
                continue;
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            risenAt (spectrum, window, samples, count, at, after, risen);
            const double own = sumAt (risen, binHz, hzOfMidi (read));
            const double ownAfter = sumAt (after, binHz, hzOfMidi (read));
            if (!(own < kReadStillShare * ownAfter))
                continue;
            double best = -1.0;
            int bestStep = 0;
            for (int s = -kKeyReach; s <= kKeyReach; ++s)
                if (s != 0)
                    if (const double v = sumAt (risen, binHz, hzOfMidi (read + s)); v > best)
                    {
                        best = v;
                        bestStep = s;
                    }
            const double bestAfter = sumAt (after, binHz, hzOfMidi (read + bestStep));
            if (!(best > kKeyRoseOver * own) || !(best >= kKeyRiseShare * bestAfter)
                || !(bestAfter >= kKeySoundShare * ownAfter))
                continue;
            const double t1 = t0 + clock.lengthOf (note);
            const auto middle = (int64_t)std::llround (0.5 * (t0 + t1) * sampleRate);
            auto& body = after;
            spectrum.magnitudesOf (window, samples, count, std::max (at, middle - size / 2), body);
            if (!(sumAt (body, binHz, hzOfMidi (read + bestStep)) > sumAt (body, binHz, hzOfMidi (read))))
                continue;
            const int key = (int)std::lround (read + bestStep);
            if (key < 0 || key > 127)
                continue;
            moveNoteToPitch (note, read + bestStep, read);
        }
    }
} // namespace quillotone::extract
