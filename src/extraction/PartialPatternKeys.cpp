#include "extraction/PartialPatternKeys.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 85 ms at 48 kHz) from kPastStrikeSec into the note,
        // past the strike's click; notes shorter than kShortestSec are left alone (the next note
        // fills the window).
        constexpr int kOrder = 12;
        constexpr double kPastStrikeSec = 0.02;
        constexpr double kShortestSec = 0.06;
        // A note's partials: its kPeaksPerNote strongest spectral peaks reaching kPeakShare of the
        // strongest. More or fainter peaks let a neighbour's ring into the pattern.
        constexpr int kPeaksPerNote = 4;
        constexpr double kPeakShare = 0.25;
        // A peak lies on a pattern partial within kPartialCents (the window's bins are some 13
        // cents apart at the partials of a middle key).
        constexpr double kPartialCents = 30.0;
        // The pattern: the places about the read where kPatternShare of the measured notes or more
        // sound a peak, from kFewestNotes measured notes and at least kFewestPatternPartials
        // places. A higher share misses a voice whose reads went astray on many keys.
        constexpr int kFewestNotes = 8;
        constexpr double kPatternShare = 0.4;
        constexpr int kFewestPatternPartials = 3;
        // Places nearer than kSamePlaceCents are one partial (its beating pair, its bins' spread).
        constexpr double kSamePlaceCents = 2.0 * kPartialCents;
        // The voice's partials lie off the harmonics: one of the pattern's places at least
        // kOffHarmonicCents from every whole multiple of the read (up to kHighestHarmonic; a place
        // under the read is off them too, the read then lying over the voice's lowest partial). A
        // harmonic voice read at its keys shows its harmonic series alone, and its notes keep
        // their reads.
        constexpr double kOffHarmonicCents = 40.0;
        constexpr int kHighestHarmonic = 19;
        // kWholeFitShare of the measured notes or more sound kWholeFitPartials of the pattern's
        // places at their read: the read lies on the key for a good part of the line, the pattern
        // no chance meeting of a few notes' peaks. A higher share misses a line read astray on
        // many of its keys.
        constexpr int kWholeFitPartials = 3;
        constexpr double kWholeFitShare = 0.3;
        // A note moves where its read meets at most kMissedFitPartials of the pattern, and at one
        // other key its two strongest peaks lie on the pattern and it sounds kWholeFitPartials of
        // it, that key at least kFewestMovedCents from the read (a step off is the tuning passes'
        // to mend, and a neighbour's partial can make one).
        constexpr int kMissedFitPartials = 1;
        constexpr double kFewestMovedCents = 300.0;

        struct Peak
        {
            double cents = 0.0; // about the note's read
            float magnitude = 0.0f;
        };

        double centsOfRatio (double ratio) { return 1200.0 * std::log2 (ratio); }

        bool liesOnThePattern (double cents, const std::vector<double>& pattern)
        {
            return std::any_of (pattern.begin(), pattern.end(),
                                [&] (double place) { return std::abs (cents - place) <= kPartialCents; });
        }

        // How many of the pattern's places the peaks sound, with the key shiftCents over the read.
        int placesSounded (const std::vector<Peak>& peaks, const std::vector<double>& pattern, double shiftCents)
        {
            int sounded = 0;
            for (const double place : pattern)
                if (std::any_of (peaks.begin(), peaks.end(), [&] (const Peak& p)
                                 { return std::abs (p.cents - shiftCents - place) <= kPartialCents; }))
                    ++sounded;
            return sounded;
        }

        // The pattern's places about the read, from the notes' peaks.
        std::vector<double> patternOf (const std::vector<std::vector<Peak>>& measured)
        {
            std::vector<double> places;
            for (const auto& peaks : measured)
                for (const auto& p : peaks)
                    places.push_back (p.cents);
            std::sort (places.begin(), places.end());
            auto notesSounding = [&] (double place)
            {
                return (int)std::count_if (measured.begin(), measured.end(), [&] (const std::vector<Peak>& peaks)
                                           {
                                               return std::any_of (peaks.begin(), peaks.end(), [&] (const Peak& p)
                                                                   { return std::abs (p.cents - place) <= kPartialCents; });
                                           });
            };
            // The most sounded place of each neighbourhood.
            std::vector<std::pair<double, int>> found;
            for (const double place : places)
            {
                const int n = notesSounding (place);
                if (n < kPatternShare * (double)measured.size())
                    continue;
                bool near = false;
                for (auto& f : found)
                    if (std::abs (place - f.first) <= kSamePlaceCents)
                    {
                        near = true;
                        if (n > f.second)
                            f = {place, n};
                    }
                if (!near)
                    found.emplace_back (place, n);
            }
            // Each at the middle of the peaks about it.
            std::set<long> centred;
            for (const auto& f : found)
            {
                std::vector<double> members;
                for (const double place : places)
                    if (std::abs (place - f.first) <= kPartialCents)
                        members.push_back (place);
                centred.insert (std::lround (medianOf (std::move (members))));
            }
            return {centred.begin(), centred.end()};
        }

        bool liesOffTheHarmonics (const std::vector<double>& pattern)
        {
            return std::any_of (pattern.begin(), pattern.end(), [] (double place)
                                {
                                    for (int h = 1; h <= kHighestHarmonic; ++h)
                                        if (std::abs (place - centsOfRatio (h)) <= kOffHarmonicCents)
                                            return false;
                                    return true;
                                });
        }
    } // namespace

    void keyNotesWhoseReadMissesTheVoicesPartialPattern (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if ((int)notes.size() < kFewestNotes || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int lowest = std::max (1, (int)(kPartialsFromHz / binHz));
        const int highest = std::min (size / 2 - 1, (int)(kPartialsToHz / binHz));
        const auto pastStrike = (int64_t)std::llround (kPastStrikeSec * sampleRate);
        std::vector<std::vector<Peak>> peaksOf (notes.size());
        std::vector<std::vector<Peak>> measured;
        std::vector<float> magnitudes ((size_t)size / 2 + 1);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            const auto from = (int64_t)std::llround (clock.startOf (note) * sampleRate) + pastStrike;
            if (clock.lengthOf (note) < kShortestSec || from < 0 || from + size > count)
                continue;
            spectrum.magnitudesOf (window, samples, count, from, magnitudes);
            float strongest = 0.0f;
            for (int k = lowest; k < highest; ++k)
                strongest = std::max (strongest, magnitudes[(size_t)k]);
            if (!(strongest > 0.0f))
                continue;
            const double readHz = hzOfMidi (pitchOf (note));
            auto& peaks = peaksOf[i];
            for (int k = lowest; k < highest; ++k)
            {
                const float m = magnitudes[(size_t)k];
                if (!(m > magnitudes[(size_t)k - 1] && m >= magnitudes[(size_t)k + 1] && m >= kPeakShare * strongest))
                    continue;
                // The peak's place between its bins, from the parabola through the three.
                const double a = magnitudes[(size_t)k - 1], b = m, c = magnitudes[(size_t)k + 1];
                const double curve = a - 2.0 * b + c;
                const double offset = curve != 0.0 ? 0.5 * (a - c) / curve : 0.0;
                peaks.push_back ({centsOfRatio ((k + offset) * binHz / readHz), m});
            }
            std::stable_sort (peaks.begin(), peaks.end(),
                              [] (const Peak& x, const Peak& y) { return x.magnitude > y.magnitude; });
            if (peaks.size() > (size_t)kPeaksPerNote)
                peaks.resize ((size_t)kPeaksPerNote);
            if (!peaks.empty())
                measured.push_back (peaks);
        }
        if ((int)measured.size() < kFewestNotes)
            return;
        const auto pattern = patternOf (measured);
        if ((int)pattern.size() < kFewestPatternPartials || !liesOffTheHarmonics (pattern))
            return;
        const auto wholeFits = std::count_if (measured.begin(), measured.end(), [&] (const std::vector<Peak>& peaks)
                                              { return placesSounded (peaks, pattern, 0.0) >= kWholeFitPartials; });
        if ((double)wholeFits < kWholeFitShare * (double)measured.size())
            return;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& peaks = peaksOf[i];
            if ((int)peaks.size() < kWholeFitPartials || placesSounded (peaks, pattern, 0.0) > kMissedFitPartials)
                continue;
            // The keys at which the strongest peak takes one of the pattern's places and the rest fit.
            std::set<long> keys;
            double movedCents = 0.0;
            for (const double place : pattern)
            {
                const double shift = peaks[0].cents - place;
                if (std::abs (shift) < kFewestMovedCents || !liesOnThePattern (peaks[1].cents - shift, pattern) ||
                    placesSounded (peaks, pattern, shift) < kWholeFitPartials)
                    continue;
                if (keys.insert (std::lround (shift / 100.0)).second && keys.size() == 1)
                    movedCents = shift;
            }
            if (keys.size() != 1)
                continue;
            auto& note = notes[i];
            const double pitch = pitchOf (note);
            moveNoteToPitch (note, pitch + movedCents / 100.0, pitch);
        }
    }
} // namespace quillotone::extract
