#include "extraction/HeldNoteEnds.h"

#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NoteReleases.h"
#include "extraction/RepeatJoins.h"
#include "extraction/ReplayClimb.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The level is smoothed over this long: a low voice's period, or voices beating in a
        // choir, make single blocks jump by several dB.
        constexpr double kSmoothSec = 0.012;
        // Notes of one key lie within this many semitones of each other.
        constexpr double kSameKeySemitones = 0.5;
        // The longest gap a held voice's trough leaves between its pieces: about half a slow
        // tremolo's period. Longer takes in real rests between repeats of a key.
        constexpr double kLongestGapSec = 0.15;
        // A piece's level is read from this long after its start (past its attack), and over at
        // least the next constant's time after that: a shorter piece shows no troughs to compare.
        constexpr double kAttackSkipSec = 0.03;
        constexpr double kLeastBodySec = 0.06;
        // A piece's troughs: this share of its blocks lie under them.
        constexpr double kTroughShare = 0.05;
        // The gap's lowest level (from kGapBeforeSec before it to kGapAfterSec into the second
        // piece) may fall at most this far under the shallower of the two pieces' troughs. Larger
        // joins repeats whose release dips a little deeper than the voice's swing; smaller leaves
        // a deep tremolo's pieces apart.
        constexpr double kDipUnderTroughsDb = 4.0;
        constexpr double kGapBeforeSec = 0.01;
        constexpr double kGapAfterSec = 0.02;
        // The first piece's course (a line through its level) falls no faster than this (dB a
        // second): a struck or plucked note decays faster, and its troughs are its decay's end,
        // which any repeat's gap reaches.
        constexpr double kSteepestHeldFallDbPerSec = 8.0;
        // The second piece's loudest over its first kComeBackSec stays within kComeBackAboveDb of
        // the first's median level over its last kComeBackSec: a key played again climbs back on
        // an attack above the level its release began from.
        constexpr double kComeBackSec = 0.06;
        constexpr double kComeBackAboveDb = 3.0;
        // The wave keeps its shape across the gap at least this well (waveShapeLikeness): a sampled
        // voice started again enters at the level it was released at, but with its partials at
        // other phases to one another.
        constexpr double kSameShapeLikeness = 0.8;
        // A deep tremolo's trough falls further under the pieces' troughs than kDipUnderTroughsDb,
        // and its first piece's course may sink with the swing. Such a dip, down to
        // kDeepDipUnderTroughsDb and with a course falling no faster than kDeepDipFallDbPerSec, is
        // still the held voice's swing where the wave comes out of it in almost the very shape it
        // went in with (kDeepDipLikeness) and the second piece comes back between kDeepDipBelowDb
        // and kDeepDipMostBelowDb under the level the first held: a key played again starts its
        // partials afresh and climbs back on an attack, and one played again far softer comes
        // back further down than a swing reaches. Looser joins real repeats of a chorused voice;
        // stricter leaves the tremolo's pieces apart.
        constexpr double kDeepDipUnderTroughsDb = 6.0;
        constexpr double kDeepDipFallDbPerSec = 15.0;
        constexpr double kDeepDipLikeness = 0.95;
        constexpr double kDeepDipBelowDb = 2.0;
        constexpr double kDeepDipMostBelowDb = 6.0;
        // Detuned layers beating in a sung or breathy voice dip deeper still, and the first
        // piece's course sinks into the dip with them; the wave comes out in nearly its very shape
        // (kBeatingLikeness or more, closer than a key played again reaches) and the second
        // piece comes back between kBeatingBelowDb and kBeatingMostBelowDb under the level held
        // before. Such a dip, down to kBeatingUnderTroughsDb with a course falling no faster than
        // kBeatingFallDbPerSec, is the held voice's beat. Chosen on the train melodies: a looser
        // likeness or come-back window starts to join repeats of bowed and brass voices; a
        // shallower dip or gentler fall leaves the sung voice's held notes cut at their beats.
        constexpr double kBeatingLikeness = 0.975;
        constexpr double kBeatingUnderTroughsDb = 8.0;
        constexpr double kBeatingFallDbPerSec = 20.0;
        constexpr double kBeatingBelowDb = 1.5;
        constexpr double kBeatingMostBelowDb = 3.0;
        // Nor do the key and the high band climb into the second piece by more than this
        // (replayClimbDb): a key played again over a held swing climbs a little (5 to 6 dB on the
        // train melodies' repeats of reed and lead voices), a beat not at all.
        constexpr double kBeatingClimbDb = 3.0;
        // A second note into which the key and the high band climb this far (replayClimbDb) out
        // of an ordinary trough is the key played again: chosen on the train melodies' joins (16
        // of the 20 it keeps apart are repeats). A deep tremolo's trough is left to its own rule:
        // the voice coming back out of it climbs as far, and its frames' edges splash into the band.
        constexpr double kHeldReplayClimbDb = 17.0;

        // The value under which share of v lies (v is reordered).
        double quantile (std::vector<double>& v, double share)
        {
            const auto at = (size_t)std::clamp ((int)std::floor (share * (double)(v.size() - 1)), 0, (int)v.size() - 1);
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)at, v.end());
            return v[at];
        }
    } // namespace

    void joinHeldNotesAcrossTheirOwnDips (std::vector<ExtractedNote>& notes, const PitchEvidence& ev,
                                          const float* samples, int64_t count, double sampleRate, double tempo,
                                          double startBeat)
    {
        if (notes.size() < 2 || ev.frames.size() < 4 || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0)
            || samples == nullptr || !(sampleRate > 0.0))
            return;
        const std::vector<double> level = smoothedEvidenceLevel (ev, kSmoothSec);
        const int n = (int)level.size();
        const double h = ev.hop / ev.sampleRate, t00 = frameStartTime (ev, 0);
        const NoteClock clock (tempo, startBeat);
        auto blockAt = [&] (double t) { return std::clamp ((int)std::lround ((t - t00) / h), 0, n - 1); };
        std::vector<double> scratch;
        // The troughs of the level over [from, to).
        auto troughs = [&] (int from, int to)
        {
            scratch.assign (level.begin() + from, level.begin() + to);
            return quantile (scratch, kTroughShare);
        };
        const int comeBack = std::max (1, (int)std::lround (kComeBackSec / h));

        for (size_t k = 0; k + 1 < notes.size();)
        {
            const double a0 = clock.startOf (notes[k]), a1 = clock.endOf (notes[k]);
            const double b0 = clock.startOf (notes[k + 1]), b1 = clock.endOf (notes[k + 1]);
            const double gap = b0 - a1;
            bool join = std::abs (pitchOf (notes[k]) - pitchOf (notes[k + 1])) < kSameKeySemitones && gap >= -1e-3
                        && gap <= kLongestGapSec && a1 - a0 >= kAttackSkipSec + kLeastBodySec
                        && b1 - b0 >= kAttackSkipSec + kLeastBodySec;
            if (join)
            {
                const int p1From = blockAt (a0 + kAttackSkipSec), p1To = blockAt (a1);
                const int p2From = blockAt (b0 + kAttackSkipSec), p2To = blockAt (b1);
                const int gapFrom = blockAt (a1 - kGapBeforeSec), gapTo = blockAt (b0 + kGapAfterSec);
                join = p1To - p1From >= 4 && p2To - p2From >= 4 && gapTo >= gapFrom;
                // A dip deeper, or a course falling faster, than a light swing allows is held to the
                // deep tremolo's stricter tests, or to the beating layers' (see above).
                bool deep = false;
                double under = 0.0, slope = 0.0, back = 0.0;
                if (join)
                {
                    const double lowest = *std::min_element (level.begin() + gapFrom, level.begin() + gapTo + 1);
                    under = std::min (troughs (p1From, p1To), troughs (p2From, p2To)) - lowest;
                    slope = levelSlopeDbPerSec (level, p1From, p1To, h);
                    deep = under > kDipUnderTroughsDb || slope < -kSteepestHeldFallDbPerSec;
                    const int heldFrom = std::max (blockAt (a0), p1To - comeBack);
                    scratch.assign (level.begin() + heldFrom, level.begin() + std::max (heldFrom + 1, p1To));
                    const double held = quantile (scratch, 0.5);
                    const int backFrom = blockAt (b0), backTo = blockAt (std::min (b1, b0 + kComeBackSec));
                    back = *std::max_element (level.begin() + backFrom, level.begin() + backTo + 1) - held;
                }
                const bool tremolo = deep && under <= kDeepDipUnderTroughsDb && slope >= -kDeepDipFallDbPerSec
                                     && back <= -kDeepDipBelowDb && back >= -kDeepDipMostBelowDb;
                const bool beating = deep && under <= kBeatingUnderTroughsDb && slope >= -kBeatingFallDbPerSec
                                     && back <= -kBeatingBelowDb && back >= -kBeatingMostBelowDb;
                if (join)
                    join = deep ? tremolo || beating : back <= kComeBackAboveDb;
                if (join)
                {
                    const double likeness = waveShapeLikeness (samples, count, sampleRate, b0,
                                                               hzOfMidi (pitchOf (notes[k + 1])));
                    join = !deep ? likeness >= kSameShapeLikeness
                                 : (tremolo && likeness >= kDeepDipLikeness) || (beating && likeness >= kBeatingLikeness);
                    // A beat of layers is the held voice's only where the key does not climb anew.
                    if (join && deep && !(tremolo && likeness >= kDeepDipLikeness))
                        join = replayClimbDb (samples, count, sampleRate, notes[k + 1].midiNote, b0) < kBeatingClimbDb;
                }
                if (join && !deep)
                    join = replayClimbDb (samples, count, sampleRate, notes[k + 1].midiNote, b0) < kHeldReplayClimbDb;
            }
            joinTheNextOrStepOn (notes, k, join);
        }
    }
} // namespace quillotone::extract
