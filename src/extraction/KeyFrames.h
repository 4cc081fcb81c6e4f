#pragma once

// What the passes that follow a note's neighbouring keys frame by frame share: the frames a note
// covers on the take's grid, each frame's log harmonic sum of the keys tried (measured only when
// first asked for: most passes read a few frames of most notes), and the note cut where its key
// changes, each part moved by whole keys.

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Where a note lies: its seconds into the take, its key, and the frames of the take's grid
    // of hopSec that fall inside it.
    struct NoteFrameSpan
    {
        double t0, t1;
        int key;
        int64_t first;
        int frames;
    };

    inline NoteFrameSpan frameSpanOf (const ExtractedNote& note, double startBeat, double secondsPerBeat, double hopSec)
    {
        const double t0 = (note.startBeat - startBeat) * secondsPerBeat;
        const double t1 = (note.startBeat + note.lengthBeats - startBeat) * secondsPerBeat;
        const auto first = (int64_t)std::ceil (t0 / hopSec);
        const auto last = (int64_t)std::floor (t1 / hopSec);
        return {t0, t1, (int)std::lround (note.midiNote + note.centsOffset / 100.0), first, (int)(last - first + 1)};
    }

    // Each frame's log harmonic sum of the kSteps semitones from `centre - reach` up, the frames
    // hop samples apart from the one whose window is centred on sample `origin`.
    template <int kSteps, int kHarmonics> class KeyFrames
    {
    public:
        KeyFrames (HalfSizeSpectrum& spectrumToUse, const std::vector<float>& windowToUse, int sizeToUse,
                   double binHzToUse, const float* samplesToRead, int64_t countToRead, int64_t hopToUse)
            : spectrum (spectrumToUse), window (windowToUse), size (sizeToUse), binHz (binHzToUse),
              samples (samplesToRead), count (countToRead), hop (hopToUse)
        {
        }

        void startNote (double centre, int reach, const HarmonicSumShape& shape, int64_t originSample, int frames)
        {
            origin = originSample;
            for (int s = 0; s < kSteps; ++s)
                spans[s] = harmonicBinSpans (hzOfMidi (centre + s - reach), binHz, size, shape, spanLo[s], spanHi[s]);
            logs.resize ((size_t)frames * kSteps);
            measured.assign ((size_t)frames, 0);
        }

        // Key s's log sum at frame i.
        float sum (int i, int s)
        {
            if (measured[(size_t)i] == 0)
                measure (i);
            return logs[(size_t)i * kSteps + (size_t)s];
        }

        // How far key s's log sum passes every other key's at frame i.
        float lead (int i, int s)
        {
            const float own = sum (i, s);
            float other = -1e30f;
            for (int q = 0; q < kSteps; ++q)
                if (q != s)
                    other = std::max (other, logs[(size_t)i * kSteps + (size_t)q]);
            return own - other;
        }

    private:
        void measure (int i)
        {
            measured[(size_t)i] = 1;
            spectrum.transform (window, samples, count, origin + (int64_t)i * hop - size / 2);
            for (int s = 0; s < kSteps; ++s)
            {
                const float total = spanSum (spanLo[s], spanHi[s], spans[s], [&] (int k) { return spectrum.magnitude (k); });
                logs[(size_t)i * kSteps + (size_t)s] = std::log (total + 1e-9f);
            }
        }

        HalfSizeSpectrum& spectrum;
        const std::vector<float>& window;
        int size;
        double binHz;
        const float* samples;
        int64_t count, hop, origin = 0;
        int spanLo[kSteps][kHarmonics], spanHi[kSteps][kHarmonics], spans[kSteps];
        std::vector<float> logs; // frames x kSteps
        std::vector<char> measured;
    };

    // The note moved by whole keys, its curve kept where it sounds.
    inline ExtractedNote shiftedByKeys (ExtractedNote part, int step)
    {
        part.midiNote += step;
        for (auto& p : part.pitchCurve)
            p.cents -= step * 100.0;
        return part;
    }

    struct KeyChange
    {
        double sec; // from the take's start
        int step;   // keys from the note's own
    };

    // Appends the note cut at each change (rising), each part moved to the key it changed to.
    inline void appendNoteCutAtKeyChanges (std::vector<ExtractedNote>& out, const ExtractedNote& note,
                                           const std::vector<KeyChange>& changes, double secondsPerBeat,
                                           double startBeat)
    {
        ExtractedNote rest = note;
        int step = 0;
        for (const auto& change : changes)
        {
            auto [head, tail] = splitExtractedNote (rest, change.sec / secondsPerBeat + startBeat);
            out.push_back (shiftedByKeys (std::move (head), step));
            rest = std::move (tail);
            step = change.step;
        }
        out.push_back (shiftedByKeys (std::move (rest), step));
    }
} // namespace quillotone::extract
