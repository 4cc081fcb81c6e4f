#include "extraction/OctaveJoins.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/OctaveSieve.h"
#include "extraction/RepeatJoins.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Pieces closer than this (seconds from one's end to the next's start) touch.
        constexpr double kTouchSec = 0.005;
        // Two pieces lie an octave apart (or two) within this many semitones: nearer than a
        // semitone's half, so a seventh or a ninth of a leap stays a leap.
        constexpr double kOctaveSlackSemitones = 0.5;
        // A join whose level climbs this much (dB) is a new note's attack. Lower keeps more swings
        // apart; higher joins more octave leaps played legato on a soft attack.
        constexpr double kSwingAttackDb = 10.0;

        // The spectra just before and just after a join: windows of this many samples (at 48 kHz
        // about 23 Hz a bin, apart enough for a low note's octave) over 50 Hz to 6 kHz, kApartSec
        // either side of it (a join the frames place a little early still has the old note after it).
        constexpr int kFftOrder = 11;
        constexpr double kLowHz = 50.0, kHighHz = 6000.0;
        constexpr double kApartSec = 0.02;
        // A swing keeps its partials: the two sides' spectra are at least this alike. A legato leap
        // an octave down sounds a new fundamental and its odd partials, one up loses them. Higher
        // keeps swings whose level wavers apart; lower joins leaps whose old note still rings.
        constexpr double kSameSpectrum = 0.9;

        // How alike the sound is on both sides of atSec (1 the same partials at the same levels):
        // the cosine of the two windows' magnitude spectra.
        double spectralLikeness (const float* samples, int64_t count, double sampleRate, double atSec)
        {
            const int size = 1 << kFftOrder;
            FrameFft fft (kFftOrder);
            const auto at = (int64_t)std::llround (atSec * sampleRate);
            const auto apart = (int64_t)std::llround (kApartSec * sampleRate);
            std::vector<float> a ((size_t)size * 2), b ((size_t)size * 2);
            for (int i = 0; i < size; ++i)
            {
                const float w = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)size);
                const int64_t before = at - apart - size + i, after = at + apart + i;
                a[(size_t)i] = before >= 0 && before < count ? samples[before] * w : 0.0f;
                b[(size_t)i] = after >= 0 && after < count ? samples[after] * w : 0.0f;
            }
            fft.performFrequencyOnlyForwardTransform (a.data(), true);
            fft.performFrequencyOnlyForwardTransform (b.data(), true);
            const double binHz = sampleRate / size;
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (int k = (int)std::ceil (kLowHz / binHz); k <= std::min (size / 2, (int)(kHighHz / binHz)); ++k)
            {
                ab += (double)a[(size_t)k] * b[(size_t)k];
                aa += (double)a[(size_t)k] * a[(size_t)k];
                bb += (double)b[(size_t)k] * b[(size_t)k];
            }
            return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
        }

        int octavesApart (const ExtractedNote& a, const ExtractedNote& b)
        {
            const double d = pitchOf (b) - pitchOf (a);
            const double octaves = std::round (d / 12.0);
            return octaves != 0.0 && std::abs (d - 12.0 * octaves) < kOctaveSlackSemitones ? (int)octaves : 0;
        }

        // The octave-shifted copy of piece at the octave of the reference pitch.
        ExtractedNote atOctaveOf (const ExtractedNote& piece, double reference)
        {
            auto moved = piece;
            moved.midiNote -= 12 * (int)std::lround ((pitchOf (piece) - reference) / 12.0);
            return moved;
        }
    } // namespace

    void joinOctaveSwingsWithoutAnAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                          double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size();)
        {
            // The chain of touching pieces octaves apart, each join without an attack.
            size_t end = k + 1;
            while (end < notes.size())
            {
                const auto& a = notes[end - 1];
                const auto& b = notes[end];
                const bool touches = clock.startOf (b) - clock.endOf (a) < kTouchSec;
                if (!touches || octavesApart (a, b) == 0)
                    break;
                const double at = clock.startOf (b);
                if (levelClimbDb (samples, count, sampleRate, at) >= kSwingAttackDb
                    || spectralLikeness (samples, count, sampleRate, at) < kSameSpectrum)
                    break;
                ++end;
            }
            if (end == k + 1)
            {
                kept.push_back (std::move (notes[k]));
                ++k;
                continue;
            }
            // The pitch held longest over the chain (the median by time).
            std::vector<std::pair<double, double>> byPitch; // (pitch, length)
            double total = 0.0;
            for (size_t i = k; i < end; ++i)
            {
                byPitch.push_back ({pitchOf (notes[i]), notes[i].lengthBeats});
                total += notes[i].lengthBeats;
            }
            std::sort (byPitch.begin(), byPitch.end());
            double held = byPitch.front().first, below = 0.0;
            for (const auto& [pitch, length] : byPitch)
            {
                held = pitch;
                below += length;
                if (below >= 0.5 * total)
                    break;
            }
            {
                std::vector<double> octaves, candidatesHz;
                for (size_t i = k; i < end; ++i)
                {
                    const double o = std::round ((pitchOf (notes[i]) - held) / 12.0);
                    if (std::find (octaves.begin(), octaves.end(), o) == octaves.end())
                        octaves.push_back (o);
                }
                for (double o : octaves)
                    candidatesHz.push_back (440.0 * std::pow (2.0, (held + 12.0 * o - 69.0) / 12.0));
                const auto sieved = octaveBySieve (samples, count, sampleRate, clock.startOf (notes[k]),
                                                   clock.endOf (notes[end - 1]),
                                                   candidatesHz, true);
                // Only downwards, to a tone of its own under a chain read over its strong second
                // partial for most of its time; not where its end still sounds the octave it was
                // read at, as a legato leap up an octave does.
                if (sieved.chosen >= 0 && octaves[(size_t)sieved.chosen] < 0.0
                    && (sieved.atTheEnd < 0 || octaves[(size_t)sieved.atTheEnd] != 0.0))
                    held += 12.0 * octaves[(size_t)sieved.chosen];
            }
            // A held organ key split with its key first and a longer piece on its octave rank:
            // the chain sounding three ranks over the first piece's pitch is that key.
            if (const double first = pitchOf (notes[k]); std::abs (held - first - 12.0) < 0.5
                && soundsThreeOctaveRanksOfTheKey (samples, count, sampleRate, clock.startOf (notes[k]),
                                                   clock.endOf (notes[end - 1]),
                                                   hzOfMidi (first)))
                held = first;
            auto joined = atOctaveOf (notes[k], held);
            for (size_t i = k + 1; i < end; ++i)
                joinExtractedNotes (joined, atOctaveOf (notes[i], held));
            kept.push_back (std::move (joined));
            k = end;
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
