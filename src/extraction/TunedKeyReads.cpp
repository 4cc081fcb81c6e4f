#include "extraction/TunedKeyReads.h"

#include "extraction/BodyNeighbours.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/LineTuning.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 85 ms at 48 kHz, bins about 12 Hz apart) about the
        // note's middle: long enough that neighbouring semitones' harmonics part, and centred where
        // the neighbours' glide and ring weigh least.
        constexpr int kOrder = 12;
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 6000.0;
        // Only a note read at least kLeastOff of a semitone from the line's tuning is looked at.
        // Nearer, the read already names the nearer key, and the few notes it moved were mostly
        // read right.
        constexpr double kLeastOff = 0.25;
        // It takes the farther of the two tuned keys either side of its read only where that key's
        // sum over the body's middle is kClearlyLouder times the nearer's, or kSteadilyLouder times
        // it in each of the windows about a third, half and two thirds into the note; otherwise it
        // stays as read. Lower mended more notes pulled past half way and moved nearly as many read
        // right (a neighbour's ring, a chorus's detuned voices); 2.5 left a fifth of those mended.
        constexpr double kClearlyLouder = 2.0;
        constexpr double kSteadilyLouder = 1.5;
        // Notes shorter than this hold too little of their own sound for one window to read.
        constexpr double kShortestSec = 0.03;

        // A note whose body's middle (one window about it) sounds a key kNeighbourReach semitones or
        // less from its read kFarLouder times its read's sum takes that key. Lower (3-4) mended a
        // few more and moved more notes read right, a soft note whose neighbours ring over it, or
        // a run's note whose window reaches the next key's swell.
        constexpr int kNeighbourReach = 2;
        constexpr double kFarLouder = 5.0;
        // Only notes this long: shorter ones hold too little of their own sound for a window about
        // their middle (from 50 ms the window reaches past the note, but a touching neighbour's key
        // is never taken); longer ones are held keys whose sums the passes before settled.
        constexpr double kShortestBodySec = 0.05;
        constexpr double kLongestBodySec = 0.45;
        // A note ending this close before the start is the note before: a key of its sounding in
        // this one's body is its ring over a softer key, not this note's own. Likewise a note
        // starting this close after the end: its key swelling in early.
        constexpr double kTouchSec = 0.03;

        double sumAt (const std::vector<float>& mag, double binHz, double hz)
        {
            return interpolatedHarmonicSum (mag, binHz, hz, kHarmonics, kHighestHz);
        }
    } // namespace

    void keyNotesReadBetweenTwoKeysByTheirBody (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const auto tuned = lineTuning (notes);
        if (!tuned)
            return;
        const double tuning = *tuned;
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> body ((size_t)size / 2 + 1);
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            if (t1 - t0 < kShortestSec)
                continue;
            const double read = note.midiNote + note.centsOffset / 100.0;
            const double below = std::floor (read - tuning) + tuning;
            const double over = read - below;
            if (std::min (over, 1.0 - over) < kLeastOff)
                continue;
            const double nearer = over < 0.5 ? below : below + 1.0;
            const double farther = over < 0.5 ? below + 1.0 : below;
            const int key = (int)std::lround (farther);
            if (key < 0 || key > 127)
                continue;
            // How many times the nearer key's sum the farther key's is, in the window centred `share`
            // of the way into the note.
            auto fartherOver = [&] (double share)
            {
                const auto centre = (int64_t)std::llround ((t0 + share * (t1 - t0)) * sampleRate);
                spectrum.magnitudesOf (window, samples, count, centre - size / 2, body);
                return sumAt (body, binHz, hzOfMidi (farther)) / std::max (sumAt (body, binHz, hzOfMidi (nearer)), 1e-12);
            };
            const double middle = fartherOver (0.5);
            if (!(middle > kClearlyLouder)
                && !(middle > kSteadilyLouder && fartherOver (1.0 / 3.0) > kSteadilyLouder
                     && fartherOver (2.0 / 3.0) > kSteadilyLouder))
                continue;
            setNotePitch (note, farther, read);
        }
    }

    void keyNotesByANeighbouringKeyTheirBodySoundsFarLouder (std::vector<ExtractedNote>& notes, const float* samples,
                                                             int64_t count, double sampleRate, double tempoBpm,
                                                             double startBeat)
    {
        BodyNeighbourWindow settings;
        settings.order = kOrder;
        settings.reach = kNeighbourReach;
        settings.touchSec = kTouchSec;
        settings.harmonics = kHarmonics;
        settings.highestHz = kHighestHz;
        readBodyNeighbours (
            notes, samples, count, sampleRate, tempoBpm, startBeat, settings,
            [] (double t0, double t1, int) { return t1 - t0 >= kShortestBodySec && t1 - t0 <= kLongestBodySec; },
            [] (ExtractedNote& note, const BodyNeighbour& neighbour)
            {
                const double read = neighbour.from;
                const int key = (int)std::lround (read + neighbour.step);
                if (neighbour.step == 0 || key < 0 || key > 127 || !(neighbour.loudest > kFarLouder * neighbour.own))
                    return;
                setNotePitch (note, read + neighbour.step, read);
            });
    }
} // namespace quillotone::extract
