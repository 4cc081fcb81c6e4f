#include "extraction/NotePeriodSteps.h"

#include "extraction/AttackReplay.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The semitones either side of the note's pitch that are tried: a run's steps, short of the
        // fourths and fifths whose periods the note's own period shares.
        constexpr int kReach = 4;
        // The hop of the measurement.
        constexpr double kHopSec = 0.002;
        // Each fit is measured over at least this long, and at least two of the longest period tried.
        constexpr double kLeastWindowSec = 0.012;
        // A moment reads as a semitone only when the audio repeats at its period this well (the
        // normalised difference, 0 a perfect repeat, 1 none) and this much better than at every
        // other semitone tried: breath, noise and the mixture where one note turns into the next
        // read as none. Looser finds the notes of breathy and detuned voices (a choir); stricter
        // keeps a noisy attack from reading as a note.
        constexpr double kClearFit = 0.25;
        constexpr double kLeastLead = 0.1;
        // A semitone must hold this long to be a note of its own. Shorter finds the notes of faster
        // runs; longer keeps a vibrato's crest and the mixture at a change from making notes.
        constexpr double kLeastHoldSec = 0.03;
        // A note's head that settles on the note's pitch within this of its start is its attack's
        // scoop (a lip or a bow reaching the note). Longer takes the first note of a slurred pair
        // for a scoop; shorter splits scooped attacks.
        constexpr double kScoopSec = 0.08;

        struct Held
        {
            int step = 0;     // semitones from the note's pitch
            int first = 0;    // frames
            int last = 0;
        };

        // A bar's or a bell's wave repeats best a semitone off its pitch where a strong upper mode
        // lies near a whole multiple of that shorter period (a glockenspiel's 5.3rd partial reads as
        // the 5th of a semitone higher). A held semitone whose neighbour's fundamental is this much
        // stronger over its frames takes the neighbour's. Lower follows a neighbour's ring from the
        // note before (a bowed ensemble's run lost notes at 6 dB); higher leaves more misreadings.
        constexpr double kNeighbourStrongerDb = 8.0;

        // The Hann-windowed magnitude of samples [from, to) at hz.
        double magnitudeAt (const float* samples, int64_t from, int64_t to, double hz, double sampleRate)
        {
            constexpr double kTwoPi = 6.28318530717958647692;
            const double w = kTwoPi * hz / sampleRate;
            const double coeff = 2.0 * std::cos (w);
            const double n = (double)(to - from);
            double s1 = 0.0, s2 = 0.0;
            for (int64_t i = from; i < to; ++i)
            {
                const double hann = 0.5 - 0.5 * std::cos (kTwoPi * (double)(i - from) / n);
                const double s0 = hann * samples[i] + coeff * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
        }
    } // namespace

    void splitNotesAtPeriodSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                  double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int hop = std::max (1, (int)std::lround (kHopSec * sampleRate));
        std::vector<int> label;
        std::vector<Held> held;
        PeriodShifts shifts;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < 2.0 * minNoteSec || note.midiNote - kReach < 0 || note.midiNote + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            double periods[2 * kReach + 1];
            for (int s = -kReach; s <= kReach; ++s)
                periods[s + kReach] = sampleRate / hzOfMidi (pitch + s);
            const int length = (int)std::ceil (std::max (2.0 * periods[0], kLeastWindowSec * sampleRate));
            const int64_t a = (int64_t)std::llround (t0 * sampleRate), b = (int64_t)std::llround (t1 * sampleRate);
            label.clear();
            // The spans come kChunk at a time over one stretch of worked-out later sides.
            constexpr int kChunk = 64;
            int64_t chunkEnd = a;
            for (int64_t c = a; c + length / 2 <= b; c += hop)
            {
                if (c >= chunkEnd)
                {
                    chunkEnd = c + kChunk * hop;
                    const int64_t lastCentre = std::min (chunkEnd - hop, b - length / 2);
                    shifts.build (samples, count, c - length / 2, lastCentre - length / 2 + length, periods,
                                  2 * kReach + 1);
                }
                double best = 2.0, second = 2.0;
                int bestStep = 0;
                double misfits[2 * kReach + 1];
                shifts.misfits (c - length / 2, length, misfits);
                for (int s = -kReach; s <= kReach; ++s)
                {
                    const double m = misfits[s + kReach];
                    if (m < best)
                    {
                        second = best;
                        best = m;
                        bestStep = s;
                    }
                    else
                        second = std::min (second, m);
                }
                label.push_back (best <= kClearFit && second - best >= kLeastLead ? bestStep : 1000);
            }
            // Runs of one semitone held long enough; a different semitone between two of the same
            // that is too short to hold does not part them.
            held.clear();
            const int hold = std::max (1, (int)std::lround (kLeastHoldSec / kHopSec));
            for (int i = 0; i < (int)label.size();)
            {
                int j = i;
                while (j < (int)label.size() && label[(size_t)j] == label[(size_t)i])
                    ++j;
                if (label[(size_t)i] != 1000 && j - i >= hold)
                {
                    if (!held.empty() && held.back().step == label[(size_t)i])
                        held.back().last = j - 1;
                    else
                        held.push_back ({label[(size_t)i], i, j - 1});
                }
                i = j;
            }
            // A note's attack may begin off its pitch (a lip's or a bow's scoop) and settle on the
            // pitch it was read at: that is its attack, not a note of its own.
            if (held.size() >= 2 && held[0].step != 0 && held[1].step == 0
                && (held[0].last + 1) * kHopSec <= kScoopSec)
                held.erase (held.begin());
            if (held.size() < 2)
            {
                out.push_back (note);
                continue;
            }
            // Each held semitone checked against its neighbours' fundamentals over its own frames.
            for (auto& r : held)
            {
                const int64_t from = std::max<int64_t> (0, a + (int64_t)r.first * hop - length / 2);
                const int64_t to = std::min<int64_t> (count, a + (int64_t)r.last * hop + length / 2 + length % 2);
                if (to - from < length)
                    continue;
                const double here = magnitudeAt (samples, from, to, hzOfMidi (pitch + r.step), sampleRate);
                int moveTo = r.step;
                double strongest = here * std::pow (10.0, kNeighbourStrongerDb / 20.0);
                for (int d : {-1, 1})
                {
                    if (note.midiNote + r.step + d < 0 || note.midiNote + r.step + d > 127)
                        continue;
                    const double there = magnitudeAt (samples, from, to, hzOfMidi (pitch + r.step + d), sampleRate);
                    if (there > strongest)
                    {
                        strongest = there;
                        moveTo = r.step + d;
                    }
                }
                r.step = moveTo;
            }
            // Cut between each two held semitones, in the middle of what lies between them; each
            // part takes its own semitone, its curve following it.
            ExtractedNote rest = note;
            int restStep = held.front().step;
            double restStart = t0;
            for (size_t k = 1; k < held.size(); ++k)
            {
                const double cut = t0 + (0.5 * (held[k - 1].last + held[k].first)) * kHopSec;
                if (cut - restStart < minNoteSec || t1 - cut < minNoteSec || held[k].step == restStep)
                    continue;
                auto [first, second] = splitExtractedNote (rest, clock.beatAt (cut));
                out.push_back (shiftedByKeys (std::move (first), restStep));
                rest = std::move (second);
                restStep = held[k].step;
                restStart = cut;
            }
            out.push_back (shiftedByKeys (std::move (rest), restStep));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
