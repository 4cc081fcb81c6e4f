#include "extraction/QuietGapKeys.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz): a semitone's harmonics part from
        // its neighbour's. A key's sum: the strongest bin within kToleranceOctaves of each of its
        // first kHarmonics harmonics below kHighestHz, weighted 1/h.
        constexpr int kOrder = 12;
        constexpr int kHarmonics = 10;
        constexpr double kToleranceOctaves = 0.02;
        constexpr double kHighestHz = 8000.0;
        // Gaps up to this long are looked at; a longer one is a rest.
        constexpr double kMostGapSec = 0.4;
        // The gap is read from this far past its start to this far before the next note (whose
        // attack lifts every key); the note before over its body, clear of its attack and its end;
        // each over at most kMostWindows windows spread evenly, kLeastSpacingSec apart or more.
        constexpr double kSkipSec = 0.01;
        constexpr double kBeforeNextSec = 0.02;
        constexpr double kBodySkipSec = 0.03;
        constexpr int kMostWindows = 8;
        constexpr double kLeastSpacingSec = 0.005;
        // The semitones either side of the two notes' keys that are tried.
        constexpr int kReach = 5;
        // The key's new share of its sum in the gap: lower takes a neighbour's ring beating in
        // its bins for a key; higher misses a soft key whose partials the ring shares.
        constexpr double kLeastNewShare = 0.85;
        // ... and this much for a key a semitone beside the note before's: a ring's vibrato or its
        // release's drift spreads into that key's bins. Lower adds the ring's drift as a note in
        // the rest after it; higher misses soft steps of a semitone.
        constexpr double kLeastNewShareBeside = 0.9;
        // Its new sum against the note before's key in the gap and over its body: lower adds notes
        // where the room or a reverb fills a release; higher misses the softest keys.
        constexpr double kLeastOverRing = 0.2;
        constexpr double kLeastOverBody = 0.06;
        // The note before's key still rings in the gap at this share of its body or more: the
        // soft key is one its ring masks. Where the ring has died away the frames voice any key
        // sounding there themselves, and a new trace in the quiet is the room or a release.
        constexpr double kLeastRingFall = 0.05;
        // The next note's key's new sum at most this share of the key's: more, and the gap's new
        // sound is the next note's attack reaching back.
        constexpr double kMostNextShare = 0.3;
        // A soft key between two loud ones: the next note's attack reaching back into the gap's
        // windows, or its key's ring from a note before, lifts that key there, and that gate then
        // drops a key the ring before hid.
        // Such a key holds at least kLeastLedShare of its sum as new, leads the next note's key
        // kLeastLeadOverNext times in the gap's last window, and grows against the note before's
        // key kLeastRiseOverRing times from the gap's first window to its last: a ring or a room
        // only dies away there. Lower takes a loud note's partials, or its attack, for a soft key;
        // higher misses the soft keys its attack overlaps.
        constexpr double kLeastLedShare = 0.7;
        constexpr double kLeastLeadOverNext = 2.0;
        constexpr double kLeastRiseOverRing = 1.6;
        // ... yet its own sum at most this many times its sum in the first window, which already
        // hears a key struck where the gap begins: a key that grows from nothing there is the next
        // note's attack reaching back. Higher adds it in rests; lower misses keys the ring masked.
        constexpr double kMostOwnRise = 3.0;
        // A gap inside a fast run (the notes either side no longer than kRunStepSec) whose new key
        // lies strictly between theirs is a step the run passed through: a soft key there, under a
        // loud key's ring, keeps less of its sum as new (the ring's skirts and its partials' uneven
        // decay fill its bins) and stands lower against that ring and body than the floors above
        // ask, which are set for a key of about the ring's level. There kLeastRunNewShare, and
        // kLeastRunOverRing and kLeastRunOverBody, suffice. A rest between steps, a breath or the
        // drift of a vibrato sits between longer notes, or reaches past the keys either side, which
        // the run's span and the step between its keys leave out. Lower shares take more of the
        // ring's drift in a run for a key; higher floors miss the softest steps after a loud one.
        constexpr double kRunStepSec = 0.2;
        // ... and the note before at least kRunStepLeastSec: a shorter piece is an attack the
        // frames cut off, not a step of its own, and the gap after it is that note's body.
        constexpr double kRunStepLeastSec = 0.065;
        constexpr double kLeastRunNewShare = 0.55;
        constexpr double kLeastRunOverRing = 0.1;
        constexpr double kLeastRunOverBody = 0.03;

        float keySum (const std::vector<float>& magnitudes, int key, double binHz)
        {
            return harmonicSumOf ([&] (int b) { return magnitudes[(size_t)b]; }, key, binHz,
                                  2 * ((int)magnitudes.size() - 1), {kHarmonics, kToleranceOctaves, kHighestHz});
        }
    } // namespace

    void addQuietKeysInGapsBetweenNotes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int bins = size / 2 + 1;
        std::vector<float> gapSound ((size_t)bins), bodySound ((size_t)bins), newSound ((size_t)bins);
        std::vector<float> edgeSound ((size_t)bins);
        // The mean magnitudes of windows centred evenly from a to b (one at their middle where b < a).
        auto meanOver = [&] (double a, double b, std::vector<float>& into)
        {
            if (b < a)
                a = b = 0.5 * (a + b);
            const int windows = std::clamp ((int)std::floor ((b - a) / kLeastSpacingSec) + 1, 1, kMostWindows);
            std::fill (into.begin(), into.end(), 0.0f);
            for (int w = 0; w < windows; ++w)
            {
                const double t = windows == 1 ? a : a + (b - a) * w / (windows - 1);
                spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                for (int k = 0; k < bins; ++k)
                    into[(size_t)k] += spectrum.magnitude (k);
            }
            for (auto& m : into)
                m /= (float)windows;
        };
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            out.push_back (notes[n]);
            if (n + 1 >= notes.size())
                continue;
            const auto& last = notes[n];
            const auto& next = notes[n + 1];
            const double lastStart = clock.startOf (last), gapStart = clock.endOf (last);
            const double gapEnd = clock.startOf (next);
            if (gapEnd - gapStart < minNoteSec || gapEnd - gapStart > kMostGapSec)
                continue;
            const double lastPitch = last.midiNote + last.centsOffset / 100.0;
            const int keyA = (int)std::lround (lastPitch);
            const int keyB = soundingKeyOf (next);
            const int lo = std::max (0, std::min (keyA, keyB) - kReach), hi = std::min (127, std::max (keyA, keyB) + kReach);
            meanOver (gapStart + kSkipSec, gapEnd - kBeforeNextSec, gapSound);
            meanOver (lastStart + kBodySkipSec, gapStart - kBodySkipSec, bodySound);
            const float ringA = keySum (gapSound, keyA, binHz), bodyA = keySum (bodySound, keyA, binHz);
            if (!(ringA > 0.0f) || !(bodyA > 0.0f))
                continue;
            // The note before's ring: its body's sound fallen as far as its own key has.
            const float fall = ringA / bodyA;
            if (fall < kLeastRingFall)
                continue;
            for (int k = 0; k < bins; ++k)
                newSound[(size_t)k] = std::max (0.0f, gapSound[(size_t)k] - fall * bodySound[(size_t)k]);
            int best = -1;
            float bestNew = 0.0f;
            for (int key = lo; key <= hi; ++key)
                if (key != keyA && key != keyB)
                    if (const float s = keySum (newSound, key, binHz); best < 0 || s > bestNew)
                    {
                        best = key;
                        bestNew = s;
                    }
            if (best < 0 || !(bestNew > 0.0f))
                continue;
            const float gapBest = keySum (gapSound, best, binHz);
            const float nextNew = keySum (newSound, keyB, binHz);
            const bool runStep = gapStart - lastStart <= kRunStepSec && gapStart - lastStart >= kRunStepLeastSec
                                 && clock.endOf (next) - gapEnd <= kRunStepSec
                                 && best > std::min (keyA, keyB) && best < std::max (keyA, keyB);
            const bool runStepTaken = runStep && bestNew >= kLeastRunOverRing * ringA
                                      && bestNew >= kLeastRunOverBody * bodyA && bestNew >= kLeastRunNewShare * gapBest
                                      && nextNew <= kMostNextShare * bestNew;
            if (!runStepTaken && (bestNew < kLeastOverRing * ringA || bestNew < kLeastOverBody * bodyA))
                continue;
            const double leastShare = std::abs (best - keyA) == 1 ? kLeastNewShareBeside : kLeastNewShare;
            if (!runStepTaken && (bestNew < leastShare * gapBest || nextNew > kMostNextShare * bestNew))
            {
                // A key beside the note before's keeps its stricter share: the ring's drift.
                if (bestNew < (std::abs (best - keyA) == 1 ? leastShare : kLeastLedShare) * gapBest)
                    continue;
                meanOver (gapStart + kSkipSec, gapStart + kSkipSec, edgeSound);
                const float firstKey = keySum (edgeSound, best, binHz), firstRing = keySum (edgeSound, keyA, binHz);
                meanOver (gapEnd - kBeforeNextSec, gapEnd - kBeforeNextSec, edgeSound);
                const float lastKey = keySum (edgeSound, best, binHz), lastRing = keySum (edgeSound, keyA, binHz);
                if (!(firstKey > 0.0f) || !(lastRing > 0.0f)
                    || lastKey < kLeastLeadOverNext * keySum (edgeSound, keyB, binHz)
                    || lastKey > kMostOwnRise * firstKey || lastKey * firstRing < kLeastRiseOverRing * firstKey * lastRing)
                    continue;
            }
            ExtractedNote hidden = last;
            hidden.startBeat = last.startBeat + last.lengthBeats;
            // A run's steps are even: the soft key's step starts halfway from the note before's
            // start to the next note's, and the note before, read on over its first frames, ends there.
            const double stepStart = 0.5 * (last.startBeat + next.startBeat);
            const bool cutLast = runStepTaken && stepStart < hidden.startBeat;
            if (cutLast)
                hidden.startBeat = stepStart;
            hidden.lengthBeats = next.startBeat - hidden.startBeat;
            hidden.pitchCurve.clear();
            if (moveNoteToPitch (hidden, lastPitch + (best - keyA), lastPitch))
            {
                if (cutLast)
                    out.back().lengthBeats = stepStart - last.startBeat;
                out.push_back (std::move (hidden));
            }
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
