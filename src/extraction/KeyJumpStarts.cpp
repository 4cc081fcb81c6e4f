#include "extraction/KeyJumpStarts.h"

#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A note this close after the one before (seconds from its end) may have been taken up
        // on that note's release.
        constexpr double kNearSec = 0.05;
        // How much of the note is read: the frames take a key up at most a window's length early.
        constexpr double kReadSec = 0.3;
        constexpr double kLeastReadSec = 0.08;
        constexpr double kHopSec = 0.004;
        // The new key's harmonics read, and how far (a share of the harmonic's frequency) one must
        // lie from every harmonic of the old key to be its own.
        constexpr int kHarmonics = 8;
        constexpr int kOldHarmonics = 16;
        constexpr double kClearShare = 0.025;
        // A harmonic's window resolves it from the old key's nearest one; longer windows would blur
        // the jump, so harmonics that need more are left out.
        constexpr double kLongestWindowSec = 0.05;
        constexpr double kShortestWindowSec = 0.01;
        // A jump closer than this to the placed start is the start's own attack seen through the
        // window: the start stays.
        constexpr double kLeastJumpSec = 0.04;
        // Up to the jump the clear partials stand at least this far (dB) under their loudest over
        // the span read: the key was not sounding there. Smaller also moves notes whose key was
        // already sounding, in a slow voice's swell; larger leaves more early starts.
        constexpr double kUnderDb = 12.0;
        // The jump: a climb of this much (dB) over kJumpHops hops, reaching within kNearTopDb of the
        // loudest within kTopHops hops past its foot. Chosen on the train melodies: a climb over
        // three hops, or of 10 dB, also moved good starts of gently climbing keys late (on the
        // train sets 12 dB over two hops mended 27 early starts and broke 7).
        constexpr double kJumpDb = 12.0;
        constexpr int kJumpHops = 2;
        constexpr double kNearTopDb = 6.0;
        constexpr int kTopHops = kJumpHops + 3;
        // The note starts this many hops past the jump's foot: the window's leading edge meets
        // the key-down about half a window before its centre does.
        constexpr int kPastFootHops = 1;

        // A harmonic read with a Hann window of its own length: the window times the harmonic's
        // cosine and sine, worked out once for every window it is read in.
        struct Partial
        {
            std::vector<double> cosine, sine;

            Partial (double hz, int length, double sampleRate) : cosine ((size_t)length), sine ((size_t)length)
            {
                for (int j = 0; j < length; ++j)
                {
                    const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (j + 0.5) / length);
                    const double phase = 2.0 * M_PI * hz * j / sampleRate;
                    cosine[(size_t)j] = w * std::cos (phase);
                    sine[(size_t)j] = w * std::sin (phase);
                }
            }

            int length() const { return (int)cosine.size(); }

            // The harmonic's energy over [from, from + length()) of x.
            double energy (const float* x, int64_t from) const
            {
                double re = 0.0, im = 0.0;
                const float* at = x + from;
                for (size_t j = 0; j < cosine.size(); ++j)
                {
                    re += at[j] * cosine[j];
                    im += at[j] * sine[j];
                }
                const double n = (double)cosine.size();
                return (re * re + im * im) / (n * n);
            }
        };
    } // namespace

    void startKeyChangesWhereTheNewKeysClearPartialsJump (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto seconds = [&] (double beat) { return (beat - startBeat) * secondsPerBeat; };
        const int leastJump = (int)std::lround (kLeastJumpSec / kHopSec);
        std::vector<ClearHarmonic> clear;
        std::vector<Partial> partials;
        std::vector<double> db;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            const auto& before = notes[n - 1];
            if (before.midiNote == note.midiNote)
                continue;
            const double start = seconds (note.startBeat), end = seconds (note.startBeat + note.lengthBeats);
            if (start - seconds (before.startBeat + before.lengthBeats) > kNearSec)
                continue;
            const double readEnd = std::min (end, start + kReadSec);
            if (readEnd - start < kLeastReadSec)
                continue;
            const double fNew = hzOfMidi (note.midiNote), fOld = hzOfMidi (before.midiNote);
            findClearHarmonics (fNew, fOld, sampleRate, kHarmonics, kOldHarmonics, kClearShare, kShortestWindowSec,
                                kLongestWindowSec, clear);
            partials.clear();
            for (const auto& c : clear)
                partials.emplace_back (c.hz, c.length, sampleRate);
            if (partials.empty())
                continue;
            // db[i]: the clear partials' energy (dB) in windows centred kHopSec * i after the start.
            db.clear();
            bool inside = true;
            for (int i = 0; inside && start + i * kHopSec < readEnd; ++i)
            {
                const int64_t centre = (int64_t)std::llround ((start + i * kHopSec) * sampleRate);
                double sum = 0.0;
                for (const auto& p : partials)
                {
                    const int64_t from = centre - p.length() / 2;
                    if (from < 0 || from + p.length() > count)
                    {
                        inside = false;
                        break;
                    }
                    sum += p.energy (samples, from);
                }
                db.push_back (10.0 * std::log10 (std::max (sum, 1e-30)));
            }
            if (!inside || (int)db.size() <= leastJump + kJumpHops)
                continue;
            const double top = *std::max_element (db.begin(), db.end());
            double highest = *std::max_element (db.begin(), db.begin() + leastJump);
            int foot = -1;
            for (int j = leastJump; j + kJumpHops < (int)db.size(); ++j)
            {
                highest = std::max (highest, db[(size_t)j]);
                if (highest >= top - kUnderDb)
                    break;
                const auto last = std::min (db.size(), (size_t)(j + kTopHops + 1));
                if (db[(size_t)(j + kJumpHops)] - db[(size_t)j] >= kJumpDb
                    && *std::max_element (db.begin() + j, db.begin() + (std::ptrdiff_t)last) >= top - kNearTopDb)
                {
                    foot = j;
                    break;
                }
            }
            if (foot < 0)
                continue;
            const double moved = start + (foot + kPastFootHops) * kHopSec;
            if (end - moved < minNoteSec)
                continue;
            note = retimeExtractedNote (note, moved / secondsPerBeat + startBeat, note.startBeat + note.lengthBeats);
        }
    }
} // namespace quillotone::extract
