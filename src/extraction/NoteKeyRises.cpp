#include "extraction/NoteKeyRises.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz: neighbouring semitones' upper
        // harmonics part), kHopSec apart.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.005;
        // The semitones either side of the note's pitch that are followed: a run's steps.
        constexpr int kReach = 4;
        // The harmonic sum: the strongest bin within kTolerance octaves of each of the first
        // kHarmonics harmonics below kHighestHz, weighed alike (the upper ones part the semitones).
        constexpr int kHarmonics = 8;
        constexpr double kTolerance = 0.03;
        constexpr double kHighestHz = 6000.0;
        // Inside a note, where the new key swells under the old one's ring, a narrower span: a
        // harmonic's span then ends outside the window's main lobe about the neighbouring
        // semitone's partial (from about the fourth harmonic of middle C), so the key that rises is
        // told from the one that rings. Narrower still (0.02) cut more of a chorused pad's held
        // notes than it found keys; two more harmonics found the keys of a step later, where the
        // lower key's ninth meets the upper one's eighth.
        constexpr double kInsideTolerance = 0.025;
        // Notes up to this long are looked at: longer ones are held keys whose swells and chorus
        // rise and fall against each other; a run's notes hidden under one are shorter.
        constexpr double kLongestNoteSec = 1.0;
        // A neighbour leads when its log sum passes every other tried by this much, for
        // kLeadFrames frames in a row. Lower finds more of the blurred keys and cuts more held notes
        // where two semitones cross in the mixture.
        constexpr float kLeastLead = 0.05f;
        constexpr int kLeadFrames = 2;
        // A soft key played under a loud key's release does not lead while the release sounds: it
        // is taken when its log sum comes within kHiddenBelow (about 2.7x) of the strongest, grows
        // kHiddenGrowth (about 4.5x) against the note's own key while that key falls by
        // kHiddenOwnFall (its release, about 26%), and leads at some later frame of the note, once
        // the release has faded. Lower growth or a deeper reach finds more soft keys and cuts more
        // held notes at a partial of their own chorus or of the next key's attack.
        constexpr float kHiddenBelow = 1.0f;
        constexpr float kHiddenGrowth = 1.5f;
        constexpr float kHiddenOwnFall = 0.3f;
        constexpr int kHiddenLaterFrames = 1;
        // The rise: the neighbour's log sum over 2 kGrowthFrames frames, less the note's own over the
        // same frames, must pass kLeastGrowth (about 2x) within 2 kGrowthFrames before the lead. A
        // tremolo or a swell moves both alike; a held neighbour that was sounding already barely
        // grows.
        constexpr int kGrowthFrames = 8;
        constexpr float kLeastGrowth = 0.75f;
        // And the neighbour's own sum must rise by this much (log, about 35%) over those frames:
        // the note's own sum sagging (a chorus's voices beating, a tremolo) under a neighbour that
        // only holds is no new key.
        constexpr float kLeastRise = 0.3f;
        // Nothing is looked for this close to either end (30 ms): there the note before rings on
        // and the next one swells in. Wider misses the keys hidden in a fast run's short notes.
        constexpr int kEdgeFrames = 6;
        // The steepest rise lies 10-40 ms after the key-down on these voices; the cut goes this far
        // before it.
        constexpr int kCutBackFrames = 4;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.04;
        // After a change is found, the next is looked for this many frames later.
        constexpr int kSkipFrames = 10;
    } // namespace

    void splitNotesWhereANewKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat, double minNoteSec,
                                      KeptKeyFrames* kept)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int64_t hop = frameHopOf (kHopSec, sampleRate).samples;
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * kReach + 1;
        KeyFrames<kSteps, kHarmonics> keys (spectrum, window, size, binHz, samples, count, hop);
        keys.keepIn (kept);
        std::vector<KeyChange> changes;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        const int D = kGrowthFrames;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < 2.0 * leastPart || t1 - t0 > kLongestNoteSec || note.midiNote - kReach < 0 ||
                note.midiNote + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const auto a = (int64_t)(t0 * sampleRate), b = (int64_t)(t1 * sampleRate);
            const int frames = (int)((b - a + hop - 1) / hop);
            if (frames < 2 * kEdgeFrames + kLeadFrames + 1 || frames < 2 * D + 1)
            {
                out.push_back (note);
                continue;
            }
            // Frames are measured when first needed: a change needs its lead and the frames of its rise.
            keys.startNote (pitch, kReach, {kHarmonics, kInsideTolerance, kHighestHz}, a, frames);
            auto L = [&] (int i, int s) { return keys.sum (i, s); };
            auto leads = [&] (int i, int s)
            {
                float other = -1e30f;
                for (int q = 0; q < kSteps; ++q)
                    if (q != s)
                        other = std::max (other, L (i, q));
                return L (i, s) - other > kLeastLead;
            };
            auto leadsLater = [&] (int from, int s)
            {
                int run = 0;
                for (int i = from; i < frames - kEdgeFrames; ++i)
                {
                    run = leads (i, s) ? run + 1 : 0;
                    if (run >= kHiddenLaterFrames)
                        return true;
                }
                return false;
            };
            auto nearsLead = [&] (int i, int s)
            {
                float other = -1e30f;
                for (int q = 0; q < kSteps; ++q)
                    if (q != s)
                        other = std::max (other, L (i, q));
                return L (i, s) - other > -kHiddenBelow;
            };
            // A change needs a neighbour leading over kLeadFrames frames in a row, so one of every
            // kLeadFrames frames shows it: unless one does, no other frame is needed, and a frame
            // is looked at only when the one of its kLeadFrames that was measured first leads.
            bool neighbourLeads = false;
            for (int i = (kEdgeFrames + kLeadFrames - 1) / kLeadFrames * kLeadFrames;
                 i < frames - kEdgeFrames && !neighbourLeads; i += kLeadFrames)
                for (int s = 0; s < kSteps && !neighbourLeads; ++s)
                    neighbourLeads = s != kReach && nearsLead (i, s);
            if (!neighbourLeads)
            {
                out.push_back (note);
                continue;
            }
            // The changes first: the key after each and where it begins.
            changes.clear();
            int cur = kReach;
            double restStart = t0;
            for (int t = kEdgeFrames; t + kLeadFrames <= frames - kEdgeFrames;)
            {
                const int screened = (t + kLeadFrames - 1) / kLeadFrames * kLeadFrames;
                bool mayLead = false;
                for (int s = 0; s < kSteps && !mayLead; ++s)
                    mayLead = s != cur && nearsLead (screened, s);
                if (!mayLead)
                {
                    ++t;
                    continue;
                }
                int found = -1, at = -1;
                int hidden = -1, hiddenAt = -1;
                float hiddenBest = -1e30f;
                for (int s = 0; s < kSteps && found < 0; ++s)
                {
                    if (s == cur)
                        continue;
                    bool held = true, near = true;
                    for (int i = t; i < t + kLeadFrames && near; ++i)
                    {
                        held = held && leads (i, s);
                        near = nearsLead (i, s);
                    }
                    if (!near)
                        continue;
                    const float leastGrowth = held ? kLeastGrowth : kHiddenGrowth;
                    float best = -1e30f;
                    int bestAt = -1;
                    for (int k = std::max (D, t - 2 * D); k <= std::min (t, frames - 1 - D); ++k)
                    {
                        const float rise = L (k + D, s) - L (k - D, s);
                        const float g = rise - (L (k + D, cur) - L (k - D, cur));
                        if (rise > kLeastRise && g > best)
                        {
                            best = g;
                            bestAt = k;
                        }
                    }
                    if (bestAt >= 0 && best > leastGrowth)
                    {
                        if (held)
                        {
                            found = s;
                            at = bestAt;
                        }
                        else if (L (bestAt + D, cur) - L (bestAt - D, cur) < -kHiddenOwnFall && best > hiddenBest
                                 && leadsLater (t, s))
                        {
                            hiddenBest = best;
                            hidden = s;
                            hiddenAt = bestAt;
                        }
                    }
                }
                if (found < 0 && hidden >= 0)
                {
                    found = hidden;
                    at = hiddenAt;
                }
                if (found < 0)
                {
                    ++t;
                    continue;
                }
                const double cut = t0 + (double)std::max (0, at - kCutBackFrames) * (double)hop / sampleRate;
                if (cut - restStart >= leastPart && t1 - cut >= leastPart)
                {
                    changes.push_back ({cut, found - kReach});
                    cur = found;
                    restStart = cut;
                }
                t += kLeadFrames + kSkipFrames;
            }
            // Keys a semitone above and below in turn, never further: a wide vibrato swinging
            // into both neighbours, not a run of keys.
            {
                bool above = false, below = false, other = false;
                for (const auto& change : changes)
                {
                    above |= change.step == 1;
                    below |= change.step == -1;
                    other |= std::abs (change.step) > 1;
                }
                if (above && below && !other)
                    changes.clear();
            }
            appendNoteCutAtKeyChanges (out, note, changes, clock.secondsPerBeat, startBeat);
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        namespace tail
        {
            // Notes this long or shorter are looked at: a run's note with a key hidden at its end;
            // a longer note's end is its own release, where neighbours blur into the lead.
            constexpr double kShortestNoteSec = 0.08;
            constexpr double kLongestNoteSec = 0.25;
            // The key's lead over every other tried must run, unbroken, up to the note's last frame
            // for at least this many frames (30 ms): fewer is the next note's swell seen early by
            // the window; and at the last frame it is at least kLeastEndLead (log).
            constexpr int kLeastLeadFrames = 6;
            constexpr float kLeastEndLead = 0.05f;
            // A note starting this close after the end (or overlapping it by up to kOverlapSec) is
            // the next note: its key leading the end is that note's swell seen early.
            constexpr double kTouchSec = 0.03;
            constexpr double kOverlapSec = 0.02;
            // The key-down lies about this long before the frames the new key first leads (the
            // window reaches half its length ahead).
            constexpr double kCutBackSec = 0.03;
        } // namespace tail
    }     // namespace

    void splitNotesWhoseLastFramesAnotherKeyLeads (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat,
                                                   double minNoteSec, KeptKeyFrames* kept)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * kReach + 1;
        constexpr int kFrames = (int)(tail::kLongestNoteSec / kHopSec) + 3;
        KeyFrames<kSteps, kHarmonics> keys (spectrum, window, size, binHz, samples, count, hop);
        keys.keepIn (kept);
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 4);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            // Frames lie on one grid of kHopSec over the whole take, each window centred on its frame.
            const auto [t0, t1, key, first, frames] = frameSpanOf (note, startBeat, clock.secondsPerBeat, hopSec);
            if (t1 - t0 < tail::kShortestNoteSec || t1 - t0 > tail::kLongestNoteSec || key - kReach < 0 ||
                key + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            if (frames < tail::kLeastLeadFrames || first < 0 || frames > kFrames)
            {
                out.push_back (note);
                continue;
            }
            // The next note's keys, and the semitones' harmonic spans.
            bool nextKey[kSteps] = {};
            for (size_t q = j + 1; q < notes.size(); ++q)
            {
                const double s = clock.startOf (notes[q]);
                if (s >= t1 + tail::kTouchSec)
                    break;
                const int step = soundingKeyOf (notes[q]) - key;
                if (s >= t1 - tail::kOverlapSec && std::abs (step) <= kReach)
                    nextKey[step + kReach] = true;
            }
            // Frames are measured when first needed, from the note's end back: most notes' last
            // frame already shows no other key leading.
            keys.startNote (key, kReach, {kHarmonics, kTolerance, kHighestHz}, first * hop, frames);
            const int end = frames - 1, own = kReach;
            int best = -1, bestStart = 0;
            float bestLead = 0.0f;
            for (int s = 0; s < kSteps; ++s)
            {
                if (s == own || nextKey[s])
                    continue;
                const float endLead = keys.lead (end, s);
                if (!(endLead > tail::kLeastEndLead))
                    continue;
                int start = end;
                while (start > 0 && keys.lead (start - 1, s) > 0.0f)
                    --start;
                if (end - start + 1 < tail::kLeastLeadFrames)
                    continue;
                if (best < 0 || endLead > bestLead)
                {
                    best = s;
                    bestStart = start;
                    bestLead = endLead;
                }
            }
            const double cut = (double)(first + bestStart) * hopSec - tail::kCutBackSec;
            if (best < 0 || cut - t0 < leastPart || t1 - cut < leastPart)
            {
                out.push_back (note);
                continue;
            }
            auto [head, rest] = splitExtractedNote (note, clock.beatAt (cut));
            out.push_back (std::move (head));
            out.push_back (shiftedByKeys (std::move (rest), best - kReach));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        namespace head
        {
            // Notes this long are looked at: two of a fast run's keys read as one (8-12 a second),
            // the later key leading the frames and so naming the whole. Shorter is one key; longer
            // a held note whose opening scoop or the last note's ring leads a while.
            constexpr double kShortestNoteSec = 0.12;
            constexpr double kLongestNoteSec = 0.30;
            // The lead is looked for from this far into the note: before, the window still reaches
            // back over the last note's ring.
            constexpr int kSkipFrames = 4;
            // Only keys this near: a run's steps. A wider key leading the opening is an attack's
            // noise or a struck voice's partials.
            constexpr int kReach = 2;
            // The key's lead over every other tried must run, unbroken, from the first frame looked
            // at for at least this many frames (60 ms), at least kLeastStartLead (log) there; and the
            // note's own key must then lead at least kLeastOwnFrames frames of the rest. Fewer frames
            // took a brass or string scoop up to its key, or an attack's first 40-50 ms read a step
            // off, for a key of its own.
            constexpr int kLeastLeadFrames = 12;
            constexpr float kLeastStartLead = 0.05f;
            constexpr int kLeastOwnFrames = 6;
            // A note ending this close before the start is the last note: its key leading the opening
            // is its ring, not a key of this one.
            constexpr double kTouchSec = 0.03;
            // The key-down lies about this long before the frames the note's own key first leads.
            constexpr double kCutBackSec = 0.03;
            // The key leading the opening must hold its own over its first kLeastLeadFrames (its
            // log sum falls by less than kMostOpeningFall): the last note's ring, read as the window
            // slides off it, falls away fast.
            constexpr float kMostOpeningFall = 0.1f;
            // And where the own key takes over, it must have risen against the other key by
            // kLeastTakeOver (log) over kTakeOverFrames either side: a key-down, not a scoop that
            // crosses slowly or a ring that merely fades under a held key. 0.5 (about 1.6x) split more
            // notes wrongly than it mended.
            constexpr int kTakeOverFrames = 8;
            constexpr float kLeastTakeOver = 0.75f;
        } // namespace head
    }     // namespace

    void splitNotesWhoseFirstFramesAnotherKeyLeads (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm, double startBeat,
                                                    double minNoteSec, KeptKeyFrames* kept)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * head::kReach + 1;
        constexpr int kFrames = (int)(head::kLongestNoteSec / kHopSec) + 3;
        KeyFrames<kSteps, kHarmonics> keys (spectrum, window, size, binHz, samples, count, hop);
        keys.keepIn (kept);
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 4);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const auto [t0, t1, key, first, frames] = frameSpanOf (note, startBeat, clock.secondsPerBeat, hopSec);
            if (t1 - t0 < head::kShortestNoteSec || t1 - t0 > head::kLongestNoteSec || key - head::kReach < 0 ||
                key + head::kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            if (frames < head::kSkipFrames + head::kLeastLeadFrames + head::kLeastOwnFrames || first < 0 ||
                frames > kFrames)
            {
                out.push_back (note);
                continue;
            }
            // The last note's keys, where it ends at this one's start.
            bool lastKey[kSteps] = {};
            for (size_t q = j; q-- > 0;)
            {
                const double e = clock.endOf (notes[q]);
                const double s = clock.startOf (notes[q]);
                if (e < t0 - 1.0 && s < t0 - 2.0)
                    break;
                const int step = soundingKeyOf (notes[q]) - key;
                if (e >= t0 - head::kTouchSec && s < t0 && std::abs (step) <= head::kReach)
                    lastKey[step + head::kReach] = true;
            }
            keys.startNote (key, head::kReach, {kHarmonics, kTolerance, kHighestHz}, first * hop, frames);
            const int begin = head::kSkipFrames, own = head::kReach;
            int best = -1, bestEnd = 0;
            float bestLead = 0.0f;
            for (int s = 0; s < kSteps; ++s)
            {
                if (s == own || lastKey[s])
                    continue;
                const float startLead = keys.lead (begin, s);
                if (!(startLead > head::kLeastStartLead))
                    continue;
                int end = begin;
                while (end + 1 < frames && keys.lead (end + 1, s) > 0.0f)
                    ++end;
                if (end - begin + 1 < head::kLeastLeadFrames)
                    continue;
                if (keys.sum (begin + head::kLeastLeadFrames - 1, s) - keys.sum (begin, s) < -head::kMostOpeningFall)
                    continue;
                const int before = std::max (0, end - head::kTakeOverFrames);
                const int after = std::min (frames - 1, end + 1 + head::kTakeOverFrames);
                if ((keys.sum (after, own) - keys.sum (before, own)) - (keys.sum (after, s) - keys.sum (before, s)) <
                    head::kLeastTakeOver)
                    continue;
                if (best < 0 || startLead > bestLead)
                {
                    best = s;
                    bestEnd = end;
                    bestLead = startLead;
                }
            }
            if (best < 0)
            {
                out.push_back (note);
                continue;
            }
            // The note's own key must take the lead after and hold it: else the note is the other
            // key's throughout and its read, not its span, is wrong.
            int ownFrames = 0;
            for (int i = bestEnd + 1; i < frames; ++i)
                if (keys.lead (i, own) > 0.0f)
                    ++ownFrames;
            const double cut = (double)(first + bestEnd + 1) * hopSec - head::kCutBackSec;
            if (ownFrames < head::kLeastOwnFrames || cut - t0 < leastPart || t1 - cut < leastPart)
            {
                out.push_back (note);
                continue;
            }
            auto [opening, rest] = splitExtractedNote (note, clock.beatAt (cut));
            out.push_back (shiftedByKeys (std::move (opening), best - head::kReach));
            out.push_back (std::move (rest));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
