#include "extraction/RunKeyOnsets.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillotone::extract
{
    namespace
    {
        // Frames and sums as the run passes read a run's keys.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr double kHopSec = kKeyClimbHopSec;
        constexpr HarmonicSumShape kShape = kRunKeyShape;
        constexpr int kHarmonics = kRunKeyShape.harmonics;
        // The semitones either side of the note's key that are followed: a run's steps.
        constexpr int kReach = 4;
        // Notes this long are looked at: several of a fast run's keys read as one. Shorter holds one
        // key; a longer note is a held key whose swells and chorus rise against each other.
        constexpr double kShortestNoteSec = 0.12;
        constexpr double kLongestNoteSec = 1.2;
        // A key's rise is its log sum over 2 kRiseFrames frames (60 ms). It must grow by kLeastRise
        // (about 1.6x), by kLeastGainOnOwn (about 2x) more than the sounding key, and come within
        // kNearStrongest (about 2x) of the strongest key tried. Lower finds more hidden keys and
        // cuts more held notes where a chorus beats in a neighbour's bins.
        constexpr int kRiseFrames = 6;
        constexpr float kLeastRise = 0.5f;
        constexpr float kLeastGainOnOwn = 0.7f;
        constexpr float kNearStrongest = 0.7f;
        // Only keys at least this far from the sounding one: a semitone's neighbour is where a
        // vibrato swings and the sounding key's own partials spread.
        constexpr int kLeastSteps = 2;
        // The new key holds what it grew to over the next kHoldFrames (it sags by less than
        // kMostSag, log) and comes within kLeadWithin of the lead in the next kNearLeadFrames: a
        // beat or a vibrato's swing falls back at once.
        constexpr int kHoldFrames = 12;
        constexpr float kMostSag = 0.15f;
        constexpr int kNearLeadFrames = 20;
        constexpr float kLeadWithin = 0.1f;
        // And it grew by kLeastLongRise (about 2.2x) from 2 kRiseFrames before the rise: a key that
        // was sounding already and swells a little is no new key. Lower cuts more held notes.
        constexpr float kLeastLongRise = 1.0f;
        // Late in the list a key need only have grown by kLeastReturnRise (about 1.6x): a run that
        // turns back to the key it played two steps before rises from that key's own ring, which
        // still fills its bins 120 ms back. Early, before rings and releases are joined and the
        // short notes keyed, this cut more of a swelling voice's held notes than it found keys.
        constexpr float kLeastReturnRise = 0.5f;
        // A run's short key (about 0.1 s) passing under a note's last kLastKeySec, with the next key
        // touching the note, never holds or leads: the next key comes first, and the old key's
        // release stays several times over it. It is taken where its sum rises by kLastKeyLeastRise
        // (about 2.2x) and by kLastKeyLeastGainOnOwn (about 3.3x) more than the sounding key, to
        // within kLastKeyNearStrongest (about 0.3) of the strongest key. Lower finds more of a pad's
        // run keys and cuts more notes' ends where the next key's attack spreads. Only early in the
        // list: late, it cut more notes the passes between had placed right.
        constexpr double kLastKeySec = 0.15;
        constexpr float kLastKeyLeastRise = 0.8f;
        constexpr float kLastKeyLeastGainOnOwn = 1.2f;
        constexpr float kLastKeyNearStrongest = 1.2f;
        // Nothing is looked for within kEdgeFrames of either end: there the last key rings off and
        // the next swells in. Nor, within kNextSec of the end, a key within kNextReach of the next
        // note's: that note's attack, seen early by the window.
        constexpr int kEdgeFrames = 6;
        constexpr double kNextTouchSec = 0.03;
        constexpr int kNextReach = 2;
        constexpr double kNextSec = 0.09;
        // The key-down lies about this long before the steepest rise of its sum.
        constexpr double kCutBackSec = 0.02;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.04;
    } // namespace

    // leastLongRise: kLeastLongRise, or kLeastReturnRise late in the list; lastKeys: whether a short
    // key ending a note the next one touches is taken (see kLastKeySec).
    static void splitRunNotesWhereAKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat, double minNoteSec,
                                             float leastLongRise, bool lastKeys, KeptKeyFrames* kept)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        // A struck voice's modes beat and die at rates of their own: a neighbour's bins grow as
        // the fundamental dies, with no key played.
        if (voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * kReach + 1;
        constexpr int D = kRiseFrames;
        KeyFrames<kSteps, kHarmonics> keys (spectrum, window, size, binHz, samples, count, hop);
        keys.keepIn (kept);
        std::vector<KeyChange> changes;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 4);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const auto [t0, t1, key, first, frames] = frameSpanOf (note, startBeat, clock.secondsPerBeat, hopSec);
            if (t1 - t0 < kShortestNoteSec || t1 - t0 > kLongestNoteSec || key - kReach < 0 || key + kReach > 127
                || frames < 2 * kEdgeFrames + 2 * D + 1)
            {
                out.push_back (note);
                continue;
            }
            // Frames are measured when first needed: most of a held note's frames show no rise.
            keys.startNote (key, kReach, kShape, first * hop, frames);
            auto L = [&] (int i, int s) { return keys.sum (i, s); };
            auto strongest = [&] (int i)
            {
                float top = -1e30f;
                for (int q = 0; q < kSteps; ++q)
                    top = std::max (top, L (i, q));
                return top;
            };
            int nextStep = -100;
            const bool touchesNext =
                j + 1 < notes.size() && clock.startOf (notes[j + 1]) - t1 < kNextTouchSec;
            if (touchesNext)
                nextStep = soundingKeyOf (notes[j + 1]) - key + kReach;
            changes.clear();
            int cur = kReach;
            double restStart = t0;
            for (int i = kEdgeFrames + D; i + D < frames - kEdgeFrames;)
            {
                int found = -1;
                float foundGain = 0.0f;
                const float ownRise = L (i + D, cur) - L (i - D, cur);
                for (int s = 0; s < kSteps; ++s)
                {
                    if (std::abs (s - cur) < kLeastSteps
                        || (std::abs (s - nextStep) <= kNextReach && (double)(frames - i) * hopSec < kNextSec))
                        continue;
                    const float rise = L (i + D, s) - L (i - D, s);
                    const float gain = rise - ownRise;
                    const float underStrongest = strongest (i + D) - L (i + D, s);
                    if (rise < kLeastRise || gain < kLeastGainOnOwn
                        || underStrongest > std::max (kNearStrongest, kLastKeyNearStrongest)
                        || L (i + D, s) - L (std::max (0, i - 3 * D), s) < leastLongRise)
                        continue;
                    float sag = 0.0f, lead = -1e30f;
                    for (int k = i + D; k < std::min (frames, i + D + kHoldFrames); ++k)
                        sag = std::min (sag, L (k, s) - L (i + D, s));
                    for (int k = i + D; k < std::min (frames, i + D + kNearLeadFrames); ++k)
                        lead = std::max (lead, L (k, s) - strongest (k));
                    const bool holds = underStrongest <= kNearStrongest && sag >= -kMostSag && lead >= -kLeadWithin;
                    // The run's short last key under the note: the next key comes before it can hold
                    // or lead, so it need only rise more steeply.
                    const bool lastKey = lastKeys && touchesNext && (double)(frames - i) * hopSec <= kLastKeySec
                                         && rise >= kLastKeyLeastRise && gain >= kLastKeyLeastGainOnOwn;
                    if (!holds && !lastKey)
                        continue;
                    if (found < 0 || gain > foundGain)
                    {
                        found = s;
                        foundGain = gain;
                    }
                }
                if (found < 0)
                {
                    ++i;
                    continue;
                }
                // The steepest point of that rise, a few frames on at most.
                int at = i;
                float steepest = foundGain;
                for (int k = i + 1; k <= i + D && k + D < frames; ++k)
                {
                    const float gain = (L (k + D, found) - L (k - D, found)) - (L (k + D, cur) - L (k - D, cur));
                    if (gain > steepest)
                    {
                        steepest = gain;
                        at = k;
                    }
                }
                const double cut = (double)(first + at) * hopSec - kCutBackSec;
                if (cut - restStart >= leastPart && t1 - cut >= leastPart)
                {
                    changes.push_back ({cut, found - kReach});
                    cur = found;
                    restStart = cut;
                }
                i = at + 2 * D;
            }
            // A key entered twice within one note is a vibrato or a tremolo swinging between
            // neighbours, not a run's keys.
            for (size_t a = 0; a < changes.size(); ++a)
                for (size_t b = a + 1; b < changes.size(); ++b)
                    if (changes[a].step == changes[b].step)
                    {
                        changes.clear();
                        break;
                    }
            appendNoteCutAtKeyChanges (out, note, changes, clock.secondsPerBeat, startBeat);
        }
        notes = std::move (out);
    }

    void splitRunNotesWhereANewKeyStartsRising (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat,
                                                double minNoteSec, KeptKeyFrames* kept)
    {
        splitRunNotesWhereAKeyRises (notes, samples, count, sampleRate, tempoBpm, startBeat, minNoteSec,
                                     kLeastLongRise, true, kept);
    }

    void splitRunNotesWhereAKeyTheyLeftRisesAgain (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, double minNoteSec, KeptKeyFrames* kept)
    {
        splitRunNotesWhereAKeyRises (notes, samples, count, sampleRate, tempoBpm, startBeat, minNoteSec,
                                     kLeastReturnRise, false, kept);
    }
} // namespace quillotone::extract
