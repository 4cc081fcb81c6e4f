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
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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
        return {t0, t1, soundingKeyOf (note), first, (int)(last - first + 1)};
    }

    // The frames' log sums KeyFrames measured, kept over the passes of one extraction: several
    // passes, and some passes twice, read the same keys at the same frames of the same samples,
    // and each frame measured is a transform and a sum a key. A frame is taken from here only where
    // everything its sums depend on is the same: where its window starts, the keys' centre and
    // reach, the sums' shape, the transform's size and bins.
    class KeptKeyFrames
    {
    public:
        struct Frame
        {
            int64_t from;
            double centre, binHz, toleranceOctaves, highestHz;
            int reach, steps, harmonics, mostHarmonics, size;

            bool operator== (const Frame&) const = default;
        };

        // The frame's kept sums (steps of them), or null.
        const float* find (const float* samples, int64_t count, const Frame& frame) const
        {
            if (samples != keptSamples || count != keptCount)
                return nullptr;
            const auto found = at.find (frame);
            return found == at.end() ? nullptr : logs.data() + found->second;
        }

        void keep (const float* samples, int64_t count, const Frame& frame, const float* sums)
        {
            if (samples != keptSamples || count != keptCount)
            {
                // Sums of other samples say nothing of these.
                at.clear();
                logs.clear();
                keptSamples = samples;
                keptCount = count;
            }
            if (at.emplace (frame, logs.size()).second)
                logs.insert (logs.end(), sums, sums + frame.steps);
        }

    private:
        struct Hash
        {
            size_t operator() (const Frame& f) const noexcept
            {
                const auto mix = [] (uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; };
                uint64_t h = 0xcbf29ce484222325ull;
                h = mix (h, (uint64_t)f.from);
                h = mix (h, std::bit_cast<uint64_t> (f.centre));
                h = mix (h, std::bit_cast<uint64_t> (f.toleranceOctaves));
                h = mix (h, (uint64_t)(f.reach * 64 + f.steps) * 4096 + (uint64_t)f.size);
                return (size_t)(h ^ (h >> 29));
            }
        };

        const float* keptSamples = nullptr;
        int64_t keptCount = 0;
        std::unordered_map<Frame, size_t, Hash> at; // frame -> first of its sums
        std::vector<float> logs;
    };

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

        // Frames measured are kept in (and, kept there already, read from) `keptFrames`.
        void keepIn (KeptKeyFrames* keptFrames) noexcept { kept = keptFrames; }

        void startNote (double centre, int reach, const HarmonicSumShape& shape, int64_t originSample, int frames)
        {
            origin = originSample;
            noteFrame = {0, centre, binHz, shape.toleranceOctaves, shape.highestHz, reach, kSteps, shape.harmonics,
                         kHarmonics, size};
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
            float* row = logs.data() + (size_t)i * kSteps;
            auto frame = noteFrame;
            frame.from = origin + (int64_t)i * hop - size / 2;
            if (kept != nullptr)
                if (const float* found = kept->find (samples, count, frame))
                {
                    std::copy (found, found + kSteps, row);
                    return;
                }
            spectrum.transform (window, samples, count, frame.from);
            for (int s = 0; s < kSteps; ++s)
            {
                const float total = spanSum (spanLo[s], spanHi[s], spans[s], [&] (int k) { return spectrum.magnitude (k); });
                row[s] = std::log (total + 1e-9f);
            }
            if (kept != nullptr)
                kept->keep (samples, count, frame, row);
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
        KeptKeyFrames* kept = nullptr;
        KeptKeyFrames::Frame noteFrame{};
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
