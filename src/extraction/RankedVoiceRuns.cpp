#include "extraction/RankedVoiceRuns.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz), the ranks' spacing at C2 well parted.
        constexpr int kOrder = 12;
        // A note shorter than kShortWindows windows is a run note, read from its one window; one of
        // kHeldWindows windows or more is held, read from up to kHeldMostWindows windows over it.
        constexpr double kShortWindows = 1.5;
        constexpr double kHeldWindows = 2.5;
        constexpr int kHeldMostWindows = 4;
        // The voice sounds ranks when kLeastRankedHeld of its held notes or more, and at least
        // kRankedHeldShare of those read within an octave of a run note looked at, sound three ranks
        // about their keys. Fewer, or a lower share, lets a bass's or a piano's run, whose neighbours
        // blur into the same pattern, move down.
        constexpr int kLeastRankedHeld = 3;
        constexpr double kRankedHeldShare = 0.5;
        constexpr double kOctave = 12.0;
    } // namespace

    void lowerRunNotesOfARankedVoiceToTheirKey (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto frames = hannFrames (kOrder, sampleRate);
        const int size = frames.size;
        const double binHz = frames.binHz;
        std::vector<float> mean ((size_t)size / 2 + 1);
        auto spanOf = [&] (const ExtractedNote& note, int64_t& a, int64_t& b)
        {
            a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            return a >= 0 && a < count && b > a;
        };
        // The run notes read at the top of three ranks; the held notes only where there are some.
        // Both let the key's own third and its octave's sound: a bright stop's do, over a whole
        // line, and the lowest rank under the key still tells it from a plain tone read high.
        std::vector<size_t> runs;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            int64_t a = 0, b = 0;
            if (!spanOf (notes[i], a, b) || (double)(b - a) >= kShortWindows * size)
                continue;
            sumMagnitudesOverSpan (frames, samples, count, a, b, 1, mean);
            if (spectrumSoundsThreeOctaveRanksOfTheKey (mean, binHz, 0.5 * hzOfMidi (pitchOf (notes[i])), true, true))
                runs.push_back (i);
        }
        if (runs.empty())
            return;
        double lowest = 1e9, highest = -1e9;
        for (size_t i : runs)
        {
            lowest = std::min (lowest, pitchOf (notes[i]) - kOctave);
            highest = std::max (highest, pitchOf (notes[i]) - kOctave);
        }
        int held = 0, ranked = 0;
        for (const auto& note : notes)
        {
            int64_t a = 0, b = 0;
            const double key = pitchOf (note);
            if (!spanOf (note, a, b) || (double)(b - a) < kHeldWindows * size || key < lowest - kOctave
                || key > highest + kOctave)
                continue;
            sumMagnitudesOverSpan (frames, samples, count, a, b, kHeldMostWindows, mean);
            ++held;
            if (spectrumSoundsThreeOctaveRanksOfTheKey (mean, binHz, hzOfMidi (key), false, true))
                ++ranked;
        }
        if (ranked < kLeastRankedHeld || ranked < kRankedHeldShare * held)
            return;
        for (size_t i : runs)
            moveNoteToPitch (notes[i], pitchOf (notes[i]) - kOctave, pitchOf (notes[i]));
    }
} // namespace quillotone::extract
