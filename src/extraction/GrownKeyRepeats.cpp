#include "extraction/GrownKeyRepeats.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RepeatSpans.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Frames and sums as the passes that key a run's notes read them.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr HarmonicSumShape kShape = kRunNoteShape;
        constexpr double kHopSec = kKeyClimbHopSec;
        // A note counts as the one before's repeat when it starts at most this long after it ends
        // and is read within half a semitone of it.
        constexpr double kTouchSec = 0.03;
        // ... or, read so after a rest, when the rest lasts at most this long: a slow voice's release
        // still stands over the next key's first frames there. Longer takes more of the pieces read
        // in a long rest's release, which nothing played, and keys them as notes of their own.
        constexpr double kLongestRestSec = 0.1;
        // ... and the note after the rest lasts this long at least: a shorter piece there is as
        // often the release's own tail read apart, and its few frames after the start say too
        // little of what grew. Shorter re-keys more of a chorus's release pieces, which the passes
        // after then join to the next note at the wrong key.
        constexpr double kLeastNoteAfterARestSec = 0.06;
        // Before and after the start, the repeat spans, each about kLeastFrames frames wide.
        constexpr int kLeastFrames = 3;
        // Keys up to an octave either side are tried.
        constexpr int kReach = 12;
        // A key is weighed by its partials lying more than kClearOctaves (about a third of a
        // semitone) from every harmonic of the own key, and only where at least
        // kLeastClearPartials of them do: an octave over or under the own key has none of its own.
        constexpr double kClearOctaves = 0.028;
        constexpr size_t kLeastClearPartials = 2;
        // The own key's mean sum after the start is at most kMostOwnGrowth times its mean before:
        // a repeat climbs at its key again. Higher takes keys played over a swell of the old one and
        // more of the soft repeats whose climb is slow.
        constexpr double kMostOwnGrowth = 1.2;
        // The key taken grows at least kLeastGrowth times, and kLeastGrowthOverOwn times as much as
        // the own key: a swell or a chorus lifts every key by about as much. Lower finds more of the
        // keys that swell in slowly, and re-keys more held-note pieces whose partials come in unevenly.
        constexpr double kLeastGrowth = 3.0;
        constexpr double kLeastGrowthOverOwn = 4.0;
        // ... and its clear partials' sum stands at least kLeastShare of the own key's whole sum
        // after the start: the loud release may stay over it, but a key that grows from nothing to
        // a trace is a partial's beat. Lower takes softer keys and more of a chorus's drift.
        constexpr double kLeastShare = 0.7;
        // The key taken sounds at least this many times as loud after the start as either of its
        // semitone neighbours, and grew at least as much: both draw on its low partials' bins.
        // Lower re-keys more notes a semitone off.
        constexpr double kLeastKeyMargin = 1.25;
    } // namespace

    namespace
    {
        // Each note at least leastLength seconds long read within half a semitone of the one before,
        // starting more than leastGap and at most mostGap seconds after it ends, whose own key only
        // fades at its start while another key grows several times over, takes the key that grew.
        void keyByTheKeyThatGrew (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                  double sampleRate, double tempoBpm, double startBeat, double leastGap, double mostGap,
                                  double leastLength)
        {
            if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
                return;
            const NoteClock clock (tempoBpm, startBeat);
            // Whether a note repeats the one before is asked of the keys first read: a note re-keyed
            // here leaves the next one still the repeat it was read as.
            std::vector<double> read (notes.size());
            for (size_t n = 0; n < notes.size(); ++n)
                read[n] = notes[n].midiNote + notes[n].centsOffset / 100.0;
            auto asked = [&] (size_t n)
            {
                const auto& last = notes[n - 1];
                const auto& note = notes[n];
                const double gap = clock.startOf (note) - clock.endOf (last);
                return gap <= mostGap && gap > leastGap && clock.lengthOf (note) >= leastLength
                       && std::abs (read[n] - read[n - 1]) < 0.5;
            };
            bool any = false;
            for (size_t n = 1; n < notes.size() && !any; ++n)
                any = asked (n);
            // A struck voice's ring fades at its key and beats through its neighbours' bins by nature.
            if (!any || voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat))
                return;
            auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
            constexpr int kSteps = 2 * kReach + 1;
            std::array<double, kSteps> before {}, after {};
            // Each key's partials that lie clear of the own key's harmonics (bin spans and 1/h weights):
            // a key whose partials the own key's release also holds grows with that release's swells.
            struct Span
            {
                int lo, hi;
                float weight;
            };
            std::array<std::vector<Span>, kSteps> clear;
            // ... and of the key an octave under each, its odd partials (those the key itself lacks)
            // lying clear of the own key's.
            std::array<std::vector<Span>, kSteps> oddUnder;
            std::array<double, kSteps> oddBefore {}, oddAfter {};
            auto findClearPartials = [&] (int key)
            {
                const double ownHz = hzOfMidi (key);
                for (int s = 0; s < kSteps; ++s)
                {
                    clear[(size_t)s].clear();
                    const int other = key + s - kReach;
                    if (other < 0 || other > 127)
                        continue;
                    int lo[16], hi[16];
                    const double hz = hzOfMidi (other);
                    const int spans = harmonicBinSpans (hz, binHz, size, kShape, lo, hi);
                    for (int h = 0; h < spans; ++h)
                    {
                        const double f = hz * (h + 1);
                        const double nearest = std::max (1.0, std::round (f / ownHz)) * ownHz;
                        if (s == kReach || std::abs (std::log2 (f / nearest)) > kClearOctaves)
                            clear[(size_t)s].push_back ({lo[h], hi[h], 1.0f / (float)(h + 1)});
                    }
                    oddUnder[(size_t)s].clear();
                    if (other - 12 < 0)
                        continue;
                    const double underHz = hzOfMidi (other - 12);
                    const int underSpans = harmonicBinSpans (underHz, binHz, size, kShape, lo, hi);
                    for (int h = 0; h < underSpans; h += 2)
                    {
                        const double f = underHz * (h + 1);
                        const double nearest = std::max (1.0, std::round (f / ownHz)) * ownHz;
                        if (std::abs (std::log2 (f / nearest)) > kClearOctaves)
                            oddUnder[(size_t)s].push_back ({lo[h], hi[h], 1.0f / (float)(h + 1)});
                    }
                }
            };
            // The mean sum of every key in reach over frames centred from `from` to `to` seconds.
            auto meanSums =
                [&] (double from, double to, std::array<double, kSteps>& into, std::array<double, kSteps>& odd)
            {
                into.fill (0.0);
                odd.fill (0.0);
                auto spansSum = [&] (const std::vector<Span>& spans)
                {
                    double sum = 0.0;
                    for (const auto& span : spans)
                    {
                        float top = 0.0f;
                        for (int b = span.lo; b <= span.hi; ++b)
                            top = std::max (top, spectrum.magnitude (b));
                        sum += top * span.weight;
                    }
                    return sum;
                };
                int frames = 0;
                for (double t = from; t < to - 1e-9; t += kHopSec, ++frames)
                {
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    for (int s = 0; s < kSteps; ++s)
                    {
                        into[(size_t)s] += spansSum (clear[(size_t)s]);
                        odd[(size_t)s] += spansSum (oddUnder[(size_t)s]);
                    }
                }
                for (int s = 0; s < kSteps; ++s)
                {
                    into[(size_t)s] /= std::max (frames, 1);
                    odd[(size_t)s] /= std::max (frames, 1);
                }
            };
            const double leastSpan = (kLeastFrames - 0.5) * kHopSec;
            for (size_t n = 1; n < notes.size(); ++n)
            {
                if (!asked (n))
                    continue;
                auto& note = notes[n];
                const double lastStart = clock.startOf (notes[n - 1]);
                const double start = clock.startOf (note), end = clock.endOf (note);
                const double pitch = read[n];
                RepeatSpans spans;
                if (!repeatSpansOf (lastStart, start, end, leastSpan, spans))
                    continue;
                const int key = (int)std::lround (pitch);
                findClearPartials (key);
                meanSums (spans.beforeFrom, spans.beforeTo, before, oddBefore);
                meanSums (spans.afterFrom, spans.afterTo, after, oddAfter);
                const double ownBefore = before[(size_t)kReach], ownAfter = after[(size_t)kReach];
                if (!(ownBefore > 0.0) || !(ownAfter > 0.0))
                    continue;
                const double ownGrowth = ownAfter / ownBefore;
                if (ownGrowth > kMostOwnGrowth)
                    continue;
                int chosen = -1;
                double chosenAfter = 0.0;
                for (int s = 0; s < kSteps; ++s)
                {
                    const int step = s - kReach;
                    if (step == 0 || clear[(size_t)s].size() < kLeastClearPartials)
                        continue;
                    const double growth = after[(size_t)s] / std::max (before[(size_t)s], 1e-12);
                    if (growth >= kLeastGrowth && growth >= kLeastGrowthOverOwn * ownGrowth
                        && after[(size_t)s] >= kLeastShare * ownAfter && after[(size_t)s] > chosenAfter)
                    {
                        chosen = s;
                        chosenAfter = after[(size_t)s];
                    }
                }
                // A key whose semitone neighbour sounds nearly as loud after the start, or grew as much,
                // is left alone: the note would as likely take a key a semitone off as the right one.
                // (The own key, a neighbour of a semitone step, is the one known to fade.)
                for (const int side : {chosen - 1, chosen + 1})
                    if (chosen >= 0 && side >= 0 && side < kSteps && side != kReach && !clear[(size_t)side].empty()
                        && (after[(size_t)side] * kLeastKeyMargin > after[(size_t)chosen]
                            || after[(size_t)side] / std::max (before[(size_t)side], 1e-12)
                                   > after[(size_t)chosen] / std::max (before[(size_t)chosen], 1e-12)))
                        chosen = -1;
                // Where the key an octave under the one chosen grew as much at its odd partials, which
                // the key chosen lacks, it is that lower key that was played: the one chosen holds
                // only its even partials.
                int taken = chosen - kReach;
                if (chosen >= 0 && !oddUnder[(size_t)chosen].empty()
                    && oddAfter[(size_t)chosen] >= kLeastGrowth * oddBefore[(size_t)chosen]
                    && oddAfter[(size_t)chosen] >= kLeastGrowthOverOwn * ownGrowth * oddBefore[(size_t)chosen])
                    taken -= 12;
                if (chosen >= 0 && taken != 0)
                    moveNoteToPitch (note, pitch + taken, pitch);
            }
        }
    } // namespace

    void keyRepeatsByTheKeyThatGrewAtTheirStart (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat)
    {
        keyByTheKeyThatGrew (notes, samples, count, sampleRate, tempoBpm, startBeat, -1e300, kTouchSec, 0.0);
    }

    void keyRepeatsAfterAShortRestByTheKeyThatGrew (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm, double startBeat)
    {
        keyByTheKeyThatGrew (notes, samples, count, sampleRate, tempoBpm, startBeat, kTouchSec, kLongestRestSec,
                             kLeastNoteAfterARestSec);
    }
} // namespace quillotone::extract
