#include "extraction/NoteSalienceSteps.h"

#include "extraction/AttackReplay.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (at 48 kHz about 85 ms, a Hann's worth of about 40 ms:
        // fine enough in frequency that neighbouring semitones' harmonics part), kHopSec apart.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.005;
        // Only notes up to this long are looked at: a run's notes hidden under one are that short,
        // while a held note's vibrato, chorus and swells would read as steps.
        constexpr double kLongestNoteSec = 0.5;
        // The semitones either side of the note's pitch that are tried: a run's steps, short of the
        // fourths and fifths whose harmonics the note's own share.
        constexpr int kReach = 4;
        // The harmonic sum: the strongest bin within kTolerance octaves of each of the first
        // kHarmonics harmonics below kHighestHz. The split weighs them alike: a window's main lobe
        // (two bins either side, about 23 Hz) covers a semitone's step at the lowest harmonics of
        // a middle-range key (16 Hz at 262 Hz), so there every semitone near the note reads the
        // same peak; the upper harmonics part them. The change's rise (below) keeps 1/h: alike
        // weights did not move it on the melodies it was chosen on.
        constexpr int kHarmonics = 8;
        constexpr double kTolerance = 0.03;
        constexpr double kHighestHz = 6000.0;
        // A moment reads as a semitone when its sum leads every other tried by this factor; lower
        // finds more of the blurred notes, and more steps in the mixture where one note fades into the next.
        constexpr double kLeastLead = 1.07;
        // A semitone must hold this long to be a note of its own.
        constexpr double kLeastHoldSec = 0.05;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for):
        // a fast run's keys last 70-100 ms, and the frames see a key's lead only once the one
        // before has faded from the window, so its part often comes out at 40-60 ms.
        constexpr double kLeastPartSec = 0.04;
        // A note's head that settles on the note's pitch within this of its start is its scoop.
        constexpr double kScoopSec = 0.08;
        // A note that starts within this of the last one's end may begin under that note's ring: a
        // head held at the last note's semitone is its tail, not a note. A pad's or a choir's
        // release rings on through a rest of a few hundred milliseconds and still leads while the
        // next key swells in; shorter splits those heads off as notes of the last key (and starts
        // the note late), longer takes a key played again after a longer rest for a ring.
        constexpr double kTailGapSec = 0.3;

        // Notes closer than this are one key turning into the next.
        constexpr double kChangeTouchSec = 0.005;
        // A slow voice's frames often lose the pitch between two keys for a few tens of
        // milliseconds (the old key's release fading, the new one not yet leading), so a note
        // that starts up to this long after the last one's end may be swelling in just the same.
        // Its start moves back no further than that end: the note before keeps its span. Longer
        // (0.3) moved more late pad and ensemble starts on the train melodies, but also took a
        // detached note's rise out of the last note's release after a rest for its swell.
        constexpr double kChangeGapSec = 0.15;
        // After such a gap a move of a few hops is the window's own smear at an attack the fine
        // onset pass placed (the window reads an instant attack rising a little before it), not
        // a swell: moves shorter than this stay. Shorter moved a little more on the train
        // melodies but set a vibrato voice's repeated notes' openings early enough that a later
        // pass no longer heard them replayed.
        constexpr double kChangeLeastGapMoveSec = 0.02;
        // The new key's rise is not looked for in the first this much of the note before.
        constexpr double kChangeLeastHeadSec = 0.06;
        // How far before a change the new key's rise is looked for: a slow voice's key shows in the
        // frames 50-90 ms after its key-down; further back lies the note before's own sound.
        constexpr double kChangeReachSec = 0.1;
        // The new key's sum at the change must be this many times its least over the reach: a key
        // that was sounding already (a held neighbour, the note before's own partials) barely grows,
        // and its change stays where the frames put it.
        constexpr double kChangeLeastGrowth = 4.0;
        // The change moves to where the sum has made this part of its rise: with the window centred
        // on the moment, an instant attack reads half its level there.
        constexpr double kChangeRisePart = 0.5;
        // A level this far (dB) below the loudest, in blocks of kRestBlockSec from the reach to
        // kRestAfterSec after the change, is a rest: the new key's attack after it is where the
        // frames put the change, and its rise from the silence would drag the change back onto it.
        constexpr double kRestDb = 20.0;
        constexpr double kRestBlockSec = 0.005;
        constexpr double kRestAfterSec = 0.05;


        // The measure's frames looked at first, one in this many, then one in this many; each
        // divides the one before.
        constexpr int kScreenStrides[] = {8, 4};
        constexpr int kNoStep = 1000;

        struct Held
        {
            int step = 0; // semitones from the note's pitch
            int first = 0, last = 0; // frames
        };
    } // namespace

    void splitNotesAtSalienceSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> buffer ((size_t)size / 2 + 1);
        const int64_t hop = frameHopOf (kHopSec, sampleRate).samples;
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const int hold = std::max (1, (int)std::lround (kLeastHoldSec / kHopSec));
        constexpr int kSteps = 2 * kReach + 1;
        // Each semitone's harmonics as bin spans [lo, hi], recomputed per note.
        int spanLo[kSteps][kHarmonics], spanHi[kSteps][kHarmonics], spans[kSteps];
        std::vector<float> sums; // frames x kSteps
        std::vector<int> label;
        std::vector<Held> held;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < 2.0 * leastPart || t1 - t0 > kLongestNoteSec || note.midiNote - kReach < 0
                || note.midiNote + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            for (int s = 0; s < kSteps; ++s)
            {
                const double f0 = hzOfMidi (pitch + s - kReach);
                spans[s] = harmonicBinSpans (f0, binHz, size, {kHarmonics, kTolerance, kHighestHz}, spanLo[s], spanHi[s]);
            }
            int lowestBin = size / 2, highestBin = 0;
            for (int s = 0; s < kSteps; ++s)
                for (int h = 0; h < spans[s]; ++h)
                {
                    lowestBin = std::min (lowestBin, spanLo[s][h]);
                    highestBin = std::max (highestBin, spanHi[s][h]);
                }
            const auto a = (int64_t)(t0 * sampleRate), b = (int64_t)(t1 * sampleRate);
            const int frames = (int)((b - a + hop - 1) / hop);
            sums.assign ((size_t)frames * kSteps, 0.0f);
            label.assign ((size_t)frames, kNoStep);
            auto measure = [&] (int i)
            {
                spectrum.transform (window, samples, count, a + (int64_t)i * hop - size / 2);
                for (int k = lowestBin; k <= highestBin; ++k)
                    buffer[(size_t)k] = spectrum.magnitude (k);
                float best = -1.0f, second = -1.0f;
                int bestStep = 0;
                for (int s = 0; s < kSteps; ++s)
                {
                    const float sum = spanSum (spanLo[s], spanHi[s], spans[s],
                                               [&] (int k) { return buffer[(size_t)k]; });
                    sums[(size_t)i * kSteps + (size_t)s] = sum;
                    if (sum > best)
                    {
                        second = best;
                        best = sum;
                        bestStep = s - kReach;
                    }
                    else
                        second = std::max (second, sum);
                }
                label[(size_t)i] = best > 0.0f && best >= (float)kLeastLead * second ? bestStep : kNoStep;
            };
            // Most notes hold one semitone throughout: every kScreenStrides[0]-th frame first, then
            // every kScreenStrides[1]-th. A run held long enough shows in at least hold / stride of
            // them in a row; unless two semitones do, the note cannot split and its other frames
            // are not needed.
            auto twoSemitonesHold = [&] (int stride)
            {
                const int least = std::max (1, hold / stride);
                int first = kNoStep;
                for (int i = 0; i < frames;)
                {
                    int j = i;
                    while (j < frames && label[(size_t)j] == label[(size_t)i])
                        j += stride;
                    if (label[(size_t)i] != kNoStep && (j - i) / stride >= least)
                    {
                        if (first == kNoStep)
                            first = label[(size_t)i];
                        else if (label[(size_t)i] != first)
                            return true;
                    }
                    i = j;
                }
                return false;
            };
            bool mayStep = true;
            for (size_t level = 0; level < std::size (kScreenStrides) && mayStep; ++level)
            {
                const int stride = kScreenStrides[level];
                for (int i = 0; i < frames; i += stride)
                    if (level == 0 || i % kScreenStrides[level - 1] != 0)
                        measure (i);
                mayStep = twoSemitonesHold (stride);
            }
            if (!mayStep)
            {
                out.push_back (note);
                continue;
            }
            const int last = kScreenStrides[std::size (kScreenStrides) - 1];
            for (int i = 0; i < frames; ++i)
                if (i % last != 0)
                    measure (i);
            // Runs of one semitone held long enough; a different one between two of the same that
            // is too short to hold does not part them.
            held.clear();
            for (int i = 0; i < (int)label.size();)
            {
                int j = i;
                while (j < (int)label.size() && label[(size_t)j] == label[(size_t)i])
                    ++j;
                if (label[(size_t)i] != kNoStep && j - i >= hold)
                {
                    if (!held.empty() && held.back().step == label[(size_t)i])
                        held.back().last = j - 1;
                    else
                        held.push_back ({label[(size_t)i], i, j - 1});
                }
                i = j;
            }
            // A head at the last note's semitone, right after it, is that note ringing on.
            if (n > 0)
            {
                const auto& last = notes[n - 1];
                const double lastEnd = clock.endOf (last);
                const long lastKey = soundingKeyOf (last);
                if (t0 - lastEnd < kTailGapSec)
                    while (held.size() >= 2 && held[0].step != 0 && std::lround (pitch + held[0].step) == lastKey)
                        held.erase (held.begin());
            }
            if (held.size() >= 2 && held[0].step != 0 && held[1].step == 0 && (held[0].last + 1) * kHopSec <= kScoopSec)
                held.erase (held.begin());
            // Held runs only a semitone above and a semitone below, never at the note's own pitch:
            // a wide vibrato swinging into both neighbours, not a run of keys.
            {
                bool above = false, below = false, other = false;
                for (const auto& run : held)
                {
                    above |= run.step == 1;
                    below |= run.step == -1;
                    other |= std::abs (run.step) != 1;
                }
                if (above && below && !other)
                    held.clear();
            }
            if (held.size() < 2)
            {
                out.push_back (note);
                continue;
            }
            // The new semitone begins where its harmonics start to rise, back from where it leads.
            ExtractedNote rest = note;
            int restStep = held.front().step;
            double restStart = t0;
            for (size_t k = 1; k < held.size(); ++k)
            {
                const int step = held[k].step, column = step + kReach;
                int f = held[k].first;
                while (f > held[k - 1].last + 1
                       && sums[(size_t)(f - 1) * kSteps + (size_t)column] < sums[(size_t)f * kSteps + (size_t)column])
                    --f;
                const double cut = t0 + (double)f * (double)hop / sampleRate;
                if (cut - restStart < leastPart || t1 - cut < leastPart || step == restStep)
                    continue;
                auto [first, second] = splitExtractedNote (rest, clock.beatAt (cut));
                out.push_back (shiftedByKeys (std::move (first), restStep));
                rest = std::move (second);
                restStep = step;
                restStart = cut;
            }
            out.push_back (shiftedByKeys (std::move (rest), restStep));
        }
        notes = std::move (out);
    }

    void startKeyChangesWhereTheNewKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const double leastPart = std::max (minNoteSec, kChangeLeastHeadSec);
        const int reach = (int)std::floor (kChangeReachSec / kHopSec + 1e-9);
        std::vector<float> sums ((size_t)reach + 1);
        for (size_t n = 1; n < notes.size(); ++n)
        {
            auto& last = notes[n - 1];
            auto& note = notes[n];
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double change = clock.startOf (note);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const bool afterAGap = change - lastEnd > kChangeTouchSec;
            if (change - lastEnd > kChangeGapSec
                || std::lround (pitch) == soundingKeyOf (last))
                continue;
            // Moments kHopSec apart back from the change, not into the note before's first part.
            const double earliest = std::max (lastStart + leastPart, change - kChangeReachSec);
            int moments = 0;
            while (moments <= reach && change - moments * kHopSec >= earliest - 1e-9)
                ++moments;
            if (moments < 2)
                continue;
            {
                const auto block = std::max<int64_t> (1, (int64_t)(kRestBlockSec * sampleRate));
                const auto from = std::max<int64_t> (0, (int64_t)(earliest * sampleRate));
                const auto to = std::min (count, (int64_t)((change + kRestAfterSec) * sampleRate));
                double loudest = 0.0, quietest = -1.0;
                for (int64_t b = from; b + block <= to; b += block)
                {
                    double power = 0.0;
                    for (int64_t i = b; i < b + block; ++i)
                        power += (double)samples[i] * samples[i];
                    loudest = std::max (loudest, power);
                    quietest = quietest < 0.0 ? power : std::min (quietest, power);
                }
                if (quietest >= 0.0 && loudest > 0.0 && 10.0 * std::log10 (loudest / std::max (quietest, 1e-30)) >= kRestDb)
                    continue;
            }
            for (int k = 0; k < moments; ++k)
            {
                const double t = change - k * kHopSec;
                spectrum.transform (window, samples, count, (int64_t)(t * sampleRate) - size / 2);
                sums[(size_t)k] = harmonicSum (spectrum, pitch, binHz, size, {kHarmonics, kTolerance, kHighestHz});
            }
            int least = 0;
            for (int k = 1; k < moments; ++k)
                if (sums[(size_t)k] < sums[(size_t)least])
                    least = k;
            if (!(sums[0] >= (float)kChangeLeastGrowth * sums[(size_t)least]) || least == 0)
                continue;
            // From the least towards the change, the first moment past the part of the rise.
            const float part = sums[(size_t)least] + (float)kChangeRisePart * (sums[0] - sums[(size_t)least]);
            int at = least;
            while (at > 0 && sums[(size_t)at] < part)
                --at;
            if (at == 0)
                continue;
            if (afterAGap && at * kHopSec < kChangeLeastGapMoveSec - 1e-9)
                continue;
            const double lastEndBeat = last.startBeat + last.lengthBeats;
            double moved = clock.beatAt (change - at * kHopSec);
            if (afterAGap)
                moved = std::max (moved, lastEndBeat);
            startNoteAtEndingTheOneBefore (note, last, moved);
        }
    }
} // namespace quillotone::extract
