#include "extraction/KeyChangeLeads.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyChanges.h"
#include "extraction/LevelSteps.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a note that touches the one before or follows it within kMostGapSec is looked at:
        // where the old key's ring took the lead back the frames either followed its period up to
        // the new key's second lead or lost the period for a while. A longer gap is a rest.
        constexpr double kLeastGapSec = 0.0;
        constexpr double kMostGapSec = 0.15;
        // How far back from the placed start the attack is looked for: two of the slowest beats.
        // The note before's first kLeastHeadSec are its own attack and are never looked at.
        constexpr double kReachSec = 0.2;
        constexpr double kLeastHeadSec = 0.06;
        // The attack: the new key's sum rising by at least kLeastRiseDb over kRiseSec (a window's
        // worth). Lower takes the swell of a key the old note's harmonics share for an attack.
        constexpr double kRiseSec = 0.04;
        constexpr double kLeastRiseDb = 12.0;
        // ... while the old key's sum rises by at most kMostOldRiseDb over the same span: where
        // both rise, the old note swells or beats, and no new key came in.
        constexpr double kMostOldRiseDb = 3.0;
        // ... and after it the new key reaches within kMostSinkDb of its sum at the placed start,
        // and leads the old key's sum at some moment within two spans of the rise's foot: a key
        // that stays under the old one there is a partial the old note's sound shares, or a breath
        // rising ahead of a tone. Without the lead, a whistle's breath pulled its starts early.
        constexpr double kMostSinkDb = 6.0;
        // The note starts where the rise has made half its climb (dB).
        constexpr double kRiseShare = 0.5;
        // Only a start this late moves: the beat these voices sink in lasts 60 ms or more, and a
        // shorter move is the window's own smear over a start the frames placed.
        constexpr double kLeastMoveSec = 0.05;
        // A placed start where the level steps up by this much (dB, over kAttackSpanSec either
        // side) is an attack the level shows: the frames placed it, and it stays.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
    } // namespace

    void startKeyChangesWhereTheNewKeyFirstLed (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const int span = (int)std::lround (kRiseSec / kKeyClimbHopSec);
        std::vector<float> fresh, old;
        int newLo[16], newHi[16], oldLo[16], oldHi[16];
        forEachKeyChange (
            notes, clock, kLeastGapSec, kMostGapSec,
            [&] (size_t, ExtractedNote& last, ExtractedNote& note, double lastStart, double lastEnd, double change)
            {
                const long key = soundingKeyOf (note);
                const long lastKey = soundingKeyOf (last);
                const double earliest = std::max (lastStart + kLeastHeadSec, change - kReachSec);
                // Moments kKeyClimbHopSec apart from earliest up to the change, the change the last of them.
                const int moments = (int)std::floor ((change - earliest) / kKeyClimbHopSec + 1e-9) + 1;
                if (moments < span + 2 || (moments - 1) * kKeyClimbHopSec < kLeastMoveSec - 1e-9)
                    return;
                if (levelStepDbAt (samples, count, sampleRate, change, kAttackSpanSec) >= kAttackDb)
                    return;
                // Only bins whose centres lie inside the tolerance: the bins beside them hold the main
                // lobe of a semitone neighbour's harmonic, and the old key's ring read there halves the
                // new key's rise at the lowest harmonics.
                const int newSpans =
                    innerHarmonicBinSpans (hzOfMidi ((double)key), binHz, size, kKeyClimbShape, true, newLo, newHi);
                const int oldSpans =
                    innerHarmonicBinSpans (hzOfMidi ((double)lastKey), binHz, size, kKeyClimbShape, true, oldLo, oldHi);
                if (newSpans == 0 || oldSpans == 0)
                    return;
                fresh.assign ((size_t)moments, 0.0f);
                old.assign ((size_t)moments, 0.0f);
                for (int i = 0; i < moments; ++i)
                {
                    const double t = change - (moments - 1 - i) * kKeyClimbHopSec;
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    auto magnitude = [&] (int b) { return spectrum.magnitude (b); };
                    fresh[(size_t)i] = 20.0f * std::log10 (spanSum (newLo, newHi, newSpans, magnitude) + 1e-9f);
                    old[(size_t)i] = 20.0f * std::log10 (spanSum (oldLo, oldHi, oldSpans, magnitude) + 1e-9f);
                }
                // The steepest rise of the new key over a span.
                int foot = 0;
                for (int i = 1; i + span < moments; ++i)
                    if (fresh[(size_t)(i + span)] - fresh[(size_t)i] >
                        fresh[(size_t)(foot + span)] - fresh[(size_t)foot])
                        foot = i;
                const float rise = fresh[(size_t)(foot + span)] - fresh[(size_t)foot];
                if (!(rise >= (float)kLeastRiseDb) ||
                    old[(size_t)(foot + span)] - old[(size_t)foot] > (float)kMostOldRiseDb)
                    return;
                const float afterRise = *std::max_element (fresh.begin() + foot + span, fresh.end());
                if (afterRise < fresh.back() - (float)kMostSinkDb)
                    return;
                bool led = false;
                for (int i = foot; i <= std::min (moments - 1, foot + 2 * span) && !led; ++i)
                    led = fresh[(size_t)i] > old[(size_t)i];
                if (!led)
                    return;
                const float half = fresh[(size_t)foot] + (float)kRiseShare * rise;
                int at = foot;
                while (at < foot + span && fresh[(size_t)at] < half)
                    ++at;
                const double moved = change - (moments - 1 - at) * kKeyClimbHopSec;
                if (change - moved < kLeastMoveSec - 1e-9)
                    return;
                const double movedBeat = clock.beatAt (moved);
                startNoteAtEndingTheOneBefore (note, last, movedBeat);
            });
    }
} // namespace quillotone::extract
