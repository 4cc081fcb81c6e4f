#include "extraction/EvenHarmonicReads.h"

#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Shorter notes hold too few periods to part a key's odd harmonics from the spill of its
        // even ones; they neither move nor count as neighbours.
        constexpr double kShortestSec = 0.06;
        // The spectrum is taken from kSkipSec in (past the last key's release and the opening's
        // transient) over at most kLongestSec, zero-padded to bins at most kBinHz apart.
        constexpr double kSkipSec = 0.03;
        constexpr double kLongestSec = 0.47;
        constexpr double kBinHz = 48000.0 / 16384.0;
        // A harmonic's level is the strongest bin within kTolerance of its frequency, in dB under
        // the strongest bin from kLowestHz to kHighestHz.
        constexpr double kTolerance = 0.015;
        constexpr double kLowestHz = 60.0;
        constexpr double kHighestHz = 5000.0;
        // The read's first, third and fifth harmonics all under kOddFaintDb, its second or fourth
        // over kEvenSoundsDb. Voices with a weak fundamental but a third harmonic of their own
        // (reeds, low strings) sound an odd harmonic over the bar; a lower bar let through notes
        // read right, a higher one left reads an octave low as they were.
        constexpr double kOddFaintDb = -20.0;
        constexpr double kEvenSoundsDb = -10.0;
        // Both neighbours (the one, at the melody's ends) at least kUnderLineSemitones over the
        // read: notes of a hollow voice read right sounded only even harmonics too, but within the
        // line; at a fifth or a sixth under it some of those moved wrongly.
        constexpr double kUnderLineSemitones = 9.0;
    } // namespace

    void raiseNotesReadUnderTheirLineThatSoundOnlyEvenHarmonics (std::vector<ExtractedNote>& notes,
                                                                 const float* samples, int64_t count,
                                                                 double sampleRate, double tempoBpm,
                                                                 double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<size_t> order;
        for (size_t n = 0; n < notes.size(); ++n)
            if (clock.lengthOf (notes[n]) >= kShortestSec)
                order.push_back (n);
        std::stable_sort (order.begin(), order.end(),
                          [&] (size_t a, size_t b) { return notes[a].startBeat < notes[b].startBeat; });
        NoteSpanSpectrum spectrum (kLongestSec, sampleRate, kBinHz);
        std::vector<size_t> raise;
        for (size_t i = 0; i < order.size(); ++i)
        {
            const auto& note = notes[order[i]];
            const double read = pitchOf (note);
            // The cheap line test first: the spectrum is taken only for notes far under both neighbours.
            bool underLine = true;
            for (size_t j : {i - 1, i + 1})
                if (j < order.size() && !(pitchOf (notes[order[j]]) - read >= kUnderLineSemitones))
                    underLine = false;
            if (!underLine)
                continue;
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            const auto a = (int64_t)std::llround ((t0 + kSkipSec) * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (std::min (t1, t0 + kSkipSec + kLongestSec)
                                                                   * sampleRate));
            if (a < 0 || b - a < 256)
                continue;
            if (!spectrum.take (samples, a, (int)(b - a), kLowestHz, kHighestHz))
                continue;
            auto levelAt = [&] (double hz) { return spectrum.levelDb (hz, kTolerance); };
            const double readHz = hzOfMidi (read);
            const double odd = std::max ({levelAt (readHz), levelAt (readHz * 3.0), levelAt (readHz * 5.0)});
            const double even = std::max (levelAt (readHz * 2.0), levelAt (readHz * 4.0));
            if (odd < kOddFaintDb && even > kEvenSoundsDb)
                raise.push_back (order[i]);
        }
        // Decided on the reads as they stood, so one move does not change a neighbour's test.
        for (size_t n : raise)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) + 12.0, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
