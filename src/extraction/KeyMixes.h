#pragma once

// What the key-mix passes share: frames of the take's band magnitudes, the take's sound at each
// key (a key played again by the same voice sounds the same sample again), and the fit of a frame
// as a non-negative mix of two sounds.

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quillotone::extract::keymixes
{
    // Frames of about 85 ms (2^12 samples at 48 kHz), centred on their moment, kHopSec apart:
    // long enough to part a semitone's partials over the band, short enough for an 80 ms key.
    constexpr double kFrameSec = 0.085;
    constexpr double kHopSec = 0.01;
    // The band the mix is fitted over; above it a voice's partials are mostly noise and breath.
    constexpr double kHighestHz = 6000.0;
    // Magnitudes are fitted at this power: at 1 a held note's loud low partials rule the fit,
    // and their wavering there makes a neighbouring key's share rise in more held notes, for
    // fewer keys found.
    constexpr float kMagnitudePower = 0.5f;
    // A key's sound: the take's notes at that key over their opening, from kOpeningFromSec to
    // kOpeningToSec after their start (a key's sample opens the same each time it is played).
    constexpr double kOpeningFromSec = 0.02;
    constexpr double kOpeningToSec = 0.12;
    // Notes about the stretch looked at are not a key's reference: they are the note itself,
    // its neighbours, or the key looked for.
    constexpr double kNearBeforeSec = 0.2;
    constexpr double kNearAfterSec = 0.05;

    using Spectrum = std::vector<float>;

    // A key's sounds kept, for the sets of its notes last asked for.
    constexpr size_t kKeptSets = 2;

    void normalise (Spectrum& s);
    double dot (const Spectrum& a, const Spectrum& b);

    // x's products with several spectra, each summed bin by bin in dot's order (so each equals
    // its dot to the bit): the sums do not wait on each other, so they go through x once together.
    template <size_t N>
    std::array<double, N> dots (const Spectrum& x, const std::array<const Spectrum*, N>& with)
    {
        std::array<const float*, N> ys;
        for (size_t j = 0; j < N; ++j)
            ys[j] = with[j]->data();
        std::array<double, N> sums{};
        const float* xs = x.data();
        for (size_t i = 0, n = x.size(); i < n; ++i)
        {
            const double v = xs[i];
            for (size_t j = 0; j < N; ++j)
                sums[j] += v * ys[j][i];
        }
        return sums;
    }

    // The products of each pair's two spectra, as dot works them out, into out (resized).
    void pairDots (const std::vector<std::pair<const Spectrum*, const Spectrum*>>& pairs, std::vector<double>& out);

    struct Mix
    {
        double share; // the other sound's part of the two coefficients
        double gain;  // the part of the own sound's residual the mix explains
    };

    // The frame x fitted, non-negatively and by least squares, as own and other (both of unit
    // length, cosine c between them), against own alone; from x's products with the two (xa, xb)
    // and with itself (xx).
    Mix mixFrom (double xa, double xb, double xx, double c);
    Mix mixOf (const Spectrum& x, const Spectrum& own, const Spectrum& other, double c);

    // The mean share of each frame (of fitted) that a mix of own and other (both of unit length)
    // leaves unexplained; where the two part by less than leastParting (1 - c^2) the fit is own
    // alone.
    double mixResidualOf (const std::vector<Spectrum>& fitted, const Spectrum& own, const Spectrum& other,
                          double leastParting);

    class Frames;

    // A note's own sound just before moment t: the mean of its frames fromHops down to toHops
    // hops before t, none before its opening (noteStart + kOpeningFromSec), where that leaves
    // none the frame toHops before t (or its opening's first); of unit length. frame is scratch.
    void soundJustBefore (Frames& frames, double t, double noteStart, int fromHops, int toHops, Spectrum& frame,
                          Spectrum& out);

    // The per-bin median (for an even count the mean of the two middle values) of a window of
    // frames, of unit length, as the window moves over one set of frames: each bin's values are
    // held in order, so a move costs the frames leaving and entering, not a selection over all.
    class WindowMedians
    {
    public:
        WindowMedians (int bins, int widest);

        // The frames of lo..hi (at most widest of them, at least one) of frames, the same frames
        // since the last start.
        void medianOf (const std::vector<Spectrum>& frames, int lo, int hi, Spectrum& out);
        // Forgets the window, for frames that have changed.
        void start();

    private:
        void remove (const Spectrum& frame);
        void insert (const Spectrum& frame);

        int bins, widest;
        int lo = 0, hi = 0, held = 0;
        std::vector<float> ordered; // bin k's held values, in order, from k * widest
    };

    // The values last worked out from sets of a key's notes, at most N, the most recently used
    // first: a pass's stretches mostly leave out none of a key's notes, or the few about them,
    // and come back to the same sets as they move on.
    template <typename Value, size_t N>
    class KeptSets
    {
    public:
        // The value kept for at, now the most recently used, or null.
        Value* find (const std::vector<size_t>& at)
        {
            for (size_t i = 0; i < kept.size(); ++i)
                if (kept[i].first == at)
                {
                    std::rotate (kept.begin(), kept.begin() + (std::ptrdiff_t)i, kept.begin() + (std::ptrdiff_t)i + 1);
                    return &kept.front().second;
                }
            return nullptr;
        }

        // The place for at's value, the least recently used one given up for it once N are kept.
        Value& keep (const std::vector<size_t>& at)
        {
            if (kept.size() < N)
                kept.emplace_back();
            std::rotate (kept.begin(), kept.end() - 1, kept.end());
            kept.front().first = at;
            return kept.front().second;
        }

    private:
        std::vector<std::pair<std::vector<size_t>, Value>> kept;
    };

    // The take's band magnitudes, frame by frame.
    class Frames
    {
    public:
        Frames (const float* samples, int64_t count, double sampleRate);

        // The band's magnitudes of the frame centred at sec.
        void take (double sec, Spectrum& out);

        int bins;

    private:
        HannFrames hann;
        const float* samples;
        int64_t count;
        double sampleRate;
    };

    // The take's notes by their keys, so that a key's notes are found without going through the
    // take.
    class KeyNotes
    {
    public:
        KeyNotes (const std::vector<ExtractedNote>& notes, const NoteClock& clock);

        // Into at: key's notes but self, away from the stretch lo..hi (none starting within
        // kNearBeforeSec after it or ending within kNearAfterSec before it).
        void awayFrom (int key, size_t self, double lo, double hi, std::vector<size_t>& at) const;

    private:
        const std::vector<ExtractedNote>& notes;
        const NoteClock& clock;
        std::vector<std::pair<int, size_t>> byKey;
    };

    // The take's sound at each key: the per-bin median of the openings (kOpeningFromSec to
    // kOpeningToSec in) of its notes away from the stretch looked at. Each note's opening is
    // taken when a key's sound first asks for it; a key's medians are kept for the last sets of
    // notes they were taken from (KeptSets).
    class KeySounds
    {
    public:
        KeySounds (const std::vector<ExtractedNote>& notes, const NoteClock& clock, Frames& frames);

        // The sound of key from its notes but self, away from lo..hi, where at least least
        // (and one) of them are left.
        bool soundOf (int key, size_t self, double lo, double hi, size_t least, Spectrum& median);

    private:
        const Spectrum& openingOf (size_t e);

        const std::vector<ExtractedNote>& notes;
        const NoteClock& clock;
        Frames& frames;
        std::vector<Spectrum> openings;
        std::vector<char> taken;
        Spectrum frame;
        KeyNotes byKey;
        std::vector<double> values;
        std::vector<size_t> at;
        std::map<int, KeptSets<Spectrum, kKeptSets>> keptSounds;
    };

    // Each key's opening course, frame by frame: per lag (lags frames, kHopSec apart from the
    // notes' starts on), the per-bin median over the notes it is learnt from, of unit length.
    // The passes choose those notes; a note's frames are taken once, when a course first asks
    // for them, and a key's courses are kept for the last sets of notes they were learnt from.
    class KeyCourses
    {
    public:
        KeyCourses (const std::vector<ExtractedNote>& notes, const NoteClock& clock, Frames& frames, int lags);

        // key's course from the notes at (at least one, all at key).
        const std::vector<Spectrum>& courseOf (int key, const std::vector<size_t>& at);

    private:
        void framesOf (size_t e);
        float medianOfTaken();

        const std::vector<ExtractedNote>& notes;
        const NoteClock& clock;
        Frames& frames;
        int lags;
        std::vector<std::vector<Spectrum>> taken;
        std::vector<float> values;
        std::map<int, KeptSets<std::vector<Spectrum>, kKeptSets>> keptCourses;
    };
} // namespace quillotone::extract::keymixes
