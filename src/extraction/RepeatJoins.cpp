#include "extraction/RepeatJoins.h"

#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Pieces closer than this (seconds from one's end to the next's start) touch: a note
        // played again after a rest keeps its rest.
        constexpr double kTouchSec = 0.005;
        // A join whose level climbs by at least this much (dB) is an attack, and the pieces stay
        // apart. Lower keeps more joins of swelling voices split; higher joins more soft
        // re-attacks of one pitch into the note before.
        constexpr double kAttackClimbDb = 10.0;
        // ... and only where one of the pieces is shorter than this: two pieces that are each as
        // long as a note held may be the note played again softly under its release (a sung
        // vowel, a piano's repeat under its ring), whose level climbs little. Longer joins more
        // swells of held notes; shorter keeps more repeats of sustained voices apart.
        constexpr double kShortPieceSec = 0.25;
        // A piece shorter than this that touches a neighbour is a part of it (the ring or glide at
        // a note's end, the scoop before the next note settles), not a note of its own: no run is
        // this fast. Longer takes the shortest notes of runs; shorter leaves more slivers.
        constexpr double kSliverSec = 0.05;
        // The level's window and its step, and the span looked at on each side of the join: the
        // trough before an attack and the attack's peak both lie within it.
        constexpr double kWindowSec = 0.02;
        constexpr double kStepSec = 0.01;
        constexpr double kSpanSec = 0.06;

        double windowDb (const float* x, int64_t count, int64_t from, int64_t length)
        {
            from = std::max<int64_t> (0, from);
            const int64_t to = std::min (count, from + length);
            if (to <= from)
                return -120.0;
            double sum = 0.0;
            for (int64_t i = from; i < to; ++i)
                sum += (double)x[i] * x[i];
            return 10.0 * std::log10 (sum / (double)(to - from) + 1e-12);
        }

        // The same on the second difference of the samples: a high-pass of 12 dB an octave, which
        // weighs the bright start of a fresh attack over the body of a held note.
        double brightWindowDb (const float* x, int64_t count, int64_t from, int64_t length)
        {
            from = std::max<int64_t> (2, from);
            const int64_t to = std::min (count, from + length);
            if (to <= from)
                return -120.0;
            double sum = 0.0;
            for (int64_t i = from; i < to; ++i)
            {
                const double d = (double)x[i] - 2.0 * x[i - 1] + x[i - 2];
                sum += d * d;
            }
            return 10.0 * std::log10 (sum / (double)(to - from) + 1e-12);
        }

        template <typename Level>
        double climbOf (Level&& levelDb, const float* samples, int64_t count, double sampleRate, double atSec)
        {
            const auto at = (int64_t)std::llround (atSec * sampleRate);
            const auto window = std::max<int64_t> (1, (int64_t)std::llround (kWindowSec * sampleRate));
            const auto step = std::max<int64_t> (1, (int64_t)std::llround (kStepSec * sampleRate));
            const auto span = (int64_t)std::llround (kSpanSec * sampleRate);
            double trough = 1e9, peak = -1e9;
            for (int64_t k = 0; k < span; k += step)
                trough = std::min (trough, levelDb (samples, count, at - k - window, window));
            for (int64_t k = -step; k < span; k += step)
                peak = std::max (peak, levelDb (samples, count, at + k, window));
            return peak - trough;
        }

        // Pieces of one pitch this close (seconds from one's end to the next's start) may be one
        // held note; farther apart, the gap is a rest.
        constexpr double kHeldGapSec = 0.15;
        // The log-odds that such a pair is one held note, as a sum of these weights times: the
        // gap (seconds), the level's climb at the join (dB), how much more the second difference
        // climbs there than the level (dB, taken as no less than the floor below), the natural
        // log of the second piece's length (seconds). Fitted as a logistic model on the pairs of
        // the generated tune and train melodies, each labelled by whether the second piece was a
        // split of a held note or a note played again. A fresh attack climbs, and climbs
        // brighter; a held note's dip climbs back at its own colour or darker, and its second
        // piece runs on for the rest of the note.
        constexpr double kHeldBias = 1.555;
        constexpr double kHeldPerGapSec = -9.14;
        constexpr double kHeldPerClimbDb = -0.154;
        constexpr double kHeldPerBrighterDb = -0.252;
        constexpr double kHeldPerLogLength = 0.281;
        // Far darker climbs are rare in held notes and speak for nothing more than a few dB darker
        // do (a loud attack after a noisy release): the model's line would take them for dips.
        constexpr double kHeldDarkestDb = -8.0;
        // A pair is weighed only where one of its pieces is shorter than this. The melodies the
        // weights were fitted on seldom hold a note this long, and a long note played again softly under its
        // release (a sung vowel) climbs as little as a dip does: no evidence parts them. Longer
        // joins more such repeats; shorter keeps more splits of held notes.
        constexpr double kHeldShortPieceSec = 0.6;
        // The least probability of a held note for a join: a wrong join loses a found note, a
        // right one only drops an extra, so the join needs better than even odds. Higher keeps
        // more splits; lower joins more repeats.
        constexpr double kHeldLeastProbability = 0.6;
    } // namespace

    double levelClimbDb (const float* samples, int64_t count, double sampleRate, double atSec)
    {
        return climbOf (windowDb, samples, count, sampleRate, atSec);
    }

    void joinPiecesOfAHeldNote (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto secondsOf = [&] (double beat) { return (beat - startBeat) * secondsPerBeat; };
        const double leastOdds = std::log (kHeldLeastProbability / (1.0 - kHeldLeastProbability));
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (auto& note : notes)
        {
            if (!kept.empty() && kept.back().midiNote == note.midiNote)
            {
                auto& before = kept.back();
                const double start = secondsOf (note.startBeat);
                const double gap = start - secondsOf (before.startBeat + before.lengthBeats);
                const double length = note.lengthBeats * secondsPerBeat;
                const double shorter = std::min (length, before.lengthBeats * secondsPerBeat);
                if (gap > -1e-6 && gap < kHeldGapSec && length > 0.0 && shorter < kHeldShortPieceSec)
                {
                    const double climb = levelClimbDb (samples, count, sampleRate, start);
                    const double brighter = std::max (kHeldDarkestDb, climbOf (brightWindowDb, samples, count, sampleRate, start) - climb);
                    const double odds = kHeldBias + kHeldPerGapSec * gap + kHeldPerClimbDb * climb
                                        + kHeldPerBrighterDb * brighter + kHeldPerLogLength * std::log (length);
                    if (odds > leastOdds)
                    {
                        joinExtractedNotes (before, note);
                        continue;
                    }
                }
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }

    void joinRepeatsWithoutAnAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                     double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto secondsOf = [&] (double beat) { return (beat - startBeat) * secondsPerBeat; };
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (auto& note : notes)
        {
            if (!kept.empty())
            {
                auto& before = kept.back();
                const double start = secondsOf (note.startBeat);
                const bool touches = start - secondsOf (before.startBeat + before.lengthBeats) < kTouchSec;
                const double shorter = std::min (note.lengthBeats, before.lengthBeats) * secondsPerBeat;
                if (touches && note.midiNote == before.midiNote && shorter < kShortPieceSec &&
                    levelClimbDb (samples, count, sampleRate, start) < kAttackClimbDb)
                {
                    joinExtractedNotes (before, note);
                    continue;
                }
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }

    void joinSliversToTheirNeighbours (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto secondsOf = [&] (double beat) { return (beat - startBeat) * secondsPerBeat; };
        auto touches = [&] (const ExtractedNote& a, const ExtractedNote& b)
        { return secondsOf (b.startBeat) - secondsOf (a.startBeat + a.lengthBeats) < kTouchSec; };
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            if (note.lengthBeats * secondsPerBeat >= kSliverSec)
            {
                kept.push_back (std::move (note));
                continue;
            }
            // The note before keeps its own end: the sliver after it is its ring.
            if (!kept.empty() && touches (kept.back(), note))
                continue;
            if (k + 1 < notes.size() && touches (note, notes[k + 1]))
            {
                // The note after starts where the sliver did, at its own pitch.
                auto& next = notes[k + 1];
                ExtractedNote head = note;
                const double shift = (note.midiNote - next.midiNote) * 100.0;
                for (auto& p : head.pitchCurve)
                    p.cents += shift;
                head.midiNote = next.midiNote;
                head.centsOffset = next.centsOffset;
                joinExtractedNotes (head, next);
                next = std::move (head);
                continue;
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
