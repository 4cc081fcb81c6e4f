#include "extraction/WholeBodySemitones.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz, bins about 12 Hz apart): neighbouring
        // semitones' harmonics part. Each is centred kShares of the way into the note, so that
        // the three together cover its body and a single swing or blur cannot carry them all.
        constexpr int kOrder = 12;
        constexpr std::array<double, 3> kShares {1.0 / 3.0, 0.5, 2.0 / 3.0};
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 6000.0;
        // The voice is measured against the keys a step or two either side of each note's read.
        constexpr int kVoiceReach = 2;
        // A note takes the semitone whose sum is kLouder times its read's in each window. Lower
        // (2 to 2.2) mended a few more but moved five or six read right (a soft key under a loud
        // neighbour's leak); 3 left over a quarter of those mended as read.
        constexpr double kLouder = 2.5;
        // Only in a voice where at most kVoiceShare of the other notes have a key within
        // kVoiceReach sounding over their read in each window: a struck bar's or a bell's
        // partials, an organ's ranks or a breathy pipe sound a neighbour's harmonics on many of
        // their notes, and their reads are right. 0.05 mended fewer; wider lets such voices in.
        constexpr double kVoiceShare = 0.1;
        // ... and only with this many other notes to measure the voice by.
        constexpr int kFewestOtherNotes = 10;

        struct BodyRead
        {
            double anyNeighbour = 0.0; // the most any key within kVoiceReach outsounds the read, in each window
            int semitone = 0;          // the semitone that outsounds it most, 0 when neither was tried
            double semitoneOver = 0.0; // how many times the read's sum it is, in its weakest window
        };
    } // namespace

    void keyNotesByASemitoneTheirWholeBodySoundsLouder (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        const int others = (int)notes.size() - 1;
        if (others < kFewestOtherNotes || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> mag ((size_t)size / 2 + 1);
        auto sumAt = [&] (double pitch) { return interpolatedHarmonicSum (mag, binHz, hzOfMidi (pitch), kHarmonics, kHighestHz); };

        std::vector<BodyRead> reads (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const int key = soundingKeyOf (notes[n]);
            // The neighbours' keys, as steps from this one's: never tried.
            const int before = n > 0 ? soundingKeyOf (notes[n - 1]) - key : 0;
            const int after = n + 1 < notes.size() ? soundingKeyOf (notes[n + 1]) - key : 0;
            const double read = pitchOf (notes[n]);
            const double t0 = clock.startOf (notes[n]), length = clock.lengthOf (notes[n]);
            std::array<double, 2 * kVoiceReach + 1> weakest;
            weakest.fill (1e300);
            for (const double share : kShares)
            {
                const auto centre = (int64_t)std::llround ((t0 + share * length) * sampleRate);
                spectrum.magnitudesOf (window, samples, count, centre - size / 2, mag);
                const double own = std::max (sumAt (read), 1e-12);
                for (int step = -kVoiceReach; step <= kVoiceReach; ++step)
                    if (step != 0)
                        weakest[(size_t)(step + kVoiceReach)] = std::min (weakest[(size_t)(step + kVoiceReach)], sumAt (read + step) / own);
            }
            auto& r = reads[n];
            for (int step = -kVoiceReach; step <= kVoiceReach; ++step)
            {
                if (step == 0 || step == before || step == after)
                    continue;
                const double over = weakest[(size_t)(step + kVoiceReach)];
                r.anyNeighbour = std::max (r.anyNeighbour, over);
                if (std::abs (step) == 1 && over > r.semitoneOver)
                {
                    r.semitoneOver = over;
                    r.semitone = step;
                }
            }
        }
        // How many notes of the voice sound a neighbouring key over their read all through.
        const auto leaning = std::count_if (reads.begin(), reads.end(), [] (const BodyRead& r) { return r.anyNeighbour > 1.0; });
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& r = reads[n];
            if (r.semitone == 0 || !(r.semitoneOver > kLouder))
                continue;
            const double otherLeaning = (double)(leaning - (r.anyNeighbour > 1.0 ? 1 : 0));
            if (otherLeaning > kVoiceShare * others)
                continue;
            const double read = pitchOf (notes[n]);
            const int key = (int)std::lround (read + r.semitone);
            if (key < 0 || key > 127)
                continue;
            setNotePitch (notes[n], read + r.semitone, read);
        }
    }
} // namespace quillotone::extract
