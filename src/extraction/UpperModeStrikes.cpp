#include "extraction/UpperModeStrikes.h"

#include "extraction/AddedNotes.h"
#include "extraction/FrameFft.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillotone::extract
{
    namespace
    {
        // The frames: windows of about this long (seconds; at 48 kHz 2048 samples, 23 Hz a bin, so
        // that a run's next key a semitone away raises a bin of its own at the mode), this far apart.
        constexpr double kWindowSec = 0.0427;
        constexpr double kHopSec = 0.005;
        // A frame's risen magnitude is measured after this much of the stroke (seconds), over the
        // loudest of the windows ending at the stroke this long before it: a ring that decays or
        // beats adds nothing. Longer hides the next stroke of a fast run under the one before.
        constexpr double kAfterStrokeSec = 0.005;
        constexpr double kMemorySec = 0.06;
        // The windows over that memory lie this far apart (seconds): overlapping by well over half,
        // they miss no ring's peak, at a third of the transforms.
        constexpr double kMemoryStepSec = 0.015;
        // The band the risen mode is looked for in (Hz): over a low key's ring, up to where a high
        // glockenspiel key's mode still lies.
        constexpr double kLowestModeHz = 150.0, kHighestModeHz = 16000.0;
        // The voice's interval: at least this many openings, and this share of them, raise their
        // loudest new partial within kModeSpread (semitones) of one interval over the key read.
        // Fewer takes a line's chance agreement for a voice.
        constexpr int kLeastModeOpenings = 8;
        constexpr double kLeastModeShare = 0.6;
        constexpr double kModeSpread = 0.5;
        // The interval lies over this many semitones (a tenth and more: a bar's mode, not a
        // tone's fundamental or a chiff under it) and under kHighestInterval, and at least
        // kOffHarmonic semitones from every one of a tone's first kHarmonics harmonics, whose
        // strongest partial any harmonic voice may open with.
        constexpr double kLeastInterval = 13.5, kHighestInterval = 40.0;
        constexpr double kOffHarmonic = 0.8;
        constexpr int kHarmonics = 10;
        // A stroke: the risen mode peaks over kPeakFrames either side, reaches this share of the
        // median of the voice's openings' risen modes, and is at least kNewShare new (of all its
        // bin holds then). Lower takes a ring's swell for a stroke; higher misses the soft keys a
        // run strikes under a loud ring, whose mode rises to a sixth of a clear opening's or less.
        constexpr int kPeakFrames = 3;
        constexpr double kLeastStrokeShare = 0.12;
        constexpr double kNewShare = 0.6;
        // The key named lies within this of a key (semitones, at the voice's interval as the
        // line's notes read it): off the grid, the peak is another mode or a ring's partial.
        constexpr double kMostOffKey = 0.35;
        // Once the interval is known, the risen mode is looked for from this far (semitones) under
        // the mode of the lowest key the openings agree on: under it a stroke's later rising
        // fundamental would outweigh the next stroke's mode.
        constexpr double kUnderTheLowestMode = 2.0;
        // A stroke within kOwnAttackSec of a note's start is that note's own (seconds); within
        // kOpeningSec it names that note's key where the read is a fraction of a key off the key
        // named, or a leap from both neighbours, or its key's mode rose at the stroke by less than
        // kMostOwnModeShare of the named mode.
        constexpr double kOwnAttackSec = 0.05, kOpeningSec = 0.04;
        constexpr double kMostOwnModeShare = 0.2;
        // A stroke naming the key of the note it falls in is a restrike where its mode rises to
        // this share of the voice's openings' and it lies this far into the note (seconds): a
        // held bar's beating partials dip and swell far less.
        constexpr double kLeastRestrikeShare = 0.5, kLeastRestrikeAfterStartSec = 0.1;
        // A note is cut no nearer its start than this (a stroke's slow upper partials still rise
        // after it) nor nearer its end than kClearOfTheEndSec (seconds).
        constexpr double kLeastCutAfterStartSec = 0.07, kClearOfTheEndSec = 0.03;
        // A run's step (semitones): a key named further from its neighbours is a leap no run makes.
        constexpr double kMostRunStep = 7.5;
        // A stroke in a gap this soon after a note's end (seconds) adds a note, ringing to the next
        // note or for kLongestAddedSec at most.
        constexpr double kMostGapAfterEndSec = 0.3, kLongestAddedSec = 0.3;
        // The strokes are looked for from this long (seconds) before the first note's start, and
        // only once the memory before the first frame lies inside the samples, kMemorySpareSec to
        // spare.
        constexpr double kLookAheadOfTheFirstSec = 0.02, kMemorySpareSec = 0.01;
        // Frames the ring keeps beyond one moment's span: a scan's next moment reuses all but one.
        constexpr int kSpareRingFrames = 8;

        class ModeFrames
        {
        public:
            ModeFrames (const float* samplesIn, int64_t countIn, double rate)
                : samples (samplesIn), count (countIn), sampleRate (rate),
                  order (std::clamp ((int)std::lround (std::log2 (kWindowSec * rate)), 8, 14)), size (1 << order),
                  hop (std::max (1, (int)std::lround (kHopSec * rate))), fft (order),
                  window (windowedframes::hannWindow (size)), buffer ((size_t)(2 * size)),
                  frameCount (count >= size ? (int)((count - size) / hop) + 1 : 0),
                  binHz (rate / size), lo ((int)(kLowestModeHz / binHz)),
                  hi (std::min (size / 2, (int)(std::min (kHighestModeHz, 0.45 * rate) / binHz))),
                  memoryFrames ((int)std::lround (kMemorySec * rate / hop)),
                  memoryStep (std::max (1, (int)std::lround (kMemoryStepSec * rate / hop))),
                  // One moment's windows span the memory, the window and the stroke's wait; the
                  // scans move forward through the take, so a ring a little longer than that keeps
                  // every frame they come back to, and a long take's frames are never all held.
                  ring ((size_t)(memoryFrames + (int)std::ceil ((size / rate + kAfterStrokeSec) * rate / hop) + kSpareRingFrames)),
                  ringFrame (ring.size(), -1)
            {
            }

            struct Risen
            {
                std::vector<float> after, risen;
            };

            // What rose at moment t (seconds), or nothing where the windows fall outside the samples.
            std::optional<Risen> risenAt (double t)
            {
                const int a = frameAt (t + kAfterStrokeSec), b = frameAt (t - size / sampleRate);
                if (a >= frameCount || a < 0 || b - memoryFrames < 0)
                    return std::nullopt;
                Risen r;
                r.after = frame (a);
                std::vector<float> before = frame (b);
                for (int i = b - memoryStep; i >= b - memoryFrames; i -= memoryStep)
                {
                    const auto& f = frame (i);
                    for (size_t k = 0; k < before.size(); ++k)
                        before[k] = std::max (before[k], f[k]);
                }
                r.risen.resize (r.after.size());
                for (size_t k = 0; k < r.after.size(); ++k)
                    r.risen[k] = std::max (0.0f, r.after[k] - before[k]);
                return r;
            }

            struct Peak
            {
                double hz = 0.0;
                float magnitude = 0.0f;
                int bin = 0;
            };

            // The loudest risen bin in the band, its frequency set between its neighbours.
            std::optional<Peak> loudest (const std::vector<float>& risen) const
            {
                if (hi <= lo + 1)
                    return std::nullopt;
                int k = lo;
                for (int i = lo; i < hi; ++i)
                    if (risen[(size_t)i] > risen[(size_t)k])
                        k = i;
                if (!(risen[(size_t)k] > 0.0f) || k < 1)
                    return std::nullopt;
                const double l = risen[(size_t)k - 1], m = risen[(size_t)k], r = risen[(size_t)k + 1];
                const double den = l - 2.0 * m + r;
                const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                return Peak{(k + offset) * binHz, risen[(size_t)k], k};
            }

            // The most that rose within a bin of the mode at hz.
            float around (const std::vector<float>& risen, double hz) const
            {
                const int k = (int)std::lround (hz / binHz);
                float most = 0.0f;
                for (int i = std::max (0, k - 1); i <= std::min ((int)risen.size() - 1, k + 1); ++i)
                    most = std::max (most, risen[(size_t)i]);
                return most;
            }

            // Looks for the risen mode from hz up only.
            void startBandAt (double hz) noexcept { lo = std::max (lo, (int)(hz / binHz)); }

            double windowSec() const noexcept { return size / sampleRate; }
            double hopSec() const noexcept { return hop / sampleRate; }

        private:
            int frameAt (double t) const noexcept { return (int)std::lround (t * sampleRate / hop); }

            // Frame i's magnitudes, valid until the next call (a later frame may take its slot).
            const std::vector<float>& frame (int i)
            {
                const auto slot = (size_t)i % ring.size();
                auto& f = ring[slot];
                if (ringFrame[slot] != i)
                {
                    windowedframes::windowSamples (window, samples, count, (int64_t)i * hop, buffer.data());
                    fft.performPositiveMagnitudesTransform (buffer.data());
                    f.assign (buffer.begin(), buffer.begin() + size / 2 + 1);
                    ringFrame[slot] = i;
                }
                return f;
            }

            const float* samples;
            int64_t count;
            double sampleRate;
            int order, size, hop;
            FrameFft fft;
            std::vector<float> window, buffer;
            int frameCount;
            double binHz;
            int lo, hi, memoryFrames, memoryStep;
            std::vector<std::vector<float>> ring;
            std::vector<int> ringFrame;
        };

        struct VoiceMode
        {
            double interval = 0.0;        // semitones over the key read
            double strokeMagnitude = 0.0; // the median risen mode of the openings at that interval
            double lowestKey = 0.0;       // the lowest read of those openings
        };

        // The interval over their keys the notes' openings raise their loudest new partial at, where
        // nearly all agree on one a bar's mode makes.
        std::optional<VoiceMode> voiceModeOf (const std::vector<ExtractedNote>& notes, ModeFrames& frames,
                                              const NoteClock& clock)
        {
            std::vector<double> intervals, magnitudes, pitches;
            // Openings whose interval lies too far from any the voice may have to agree with one:
            // once more of them than the share leaves are read, no interval can be the voice's.
            const double mostAway =
                std::min ((1.0 - kLeastModeShare) * (double)notes.size(), (double)notes.size() - kLeastModeOpenings);
            int away = 0;
            for (const auto& note : notes)
                if (const auto r = frames.risenAt (clock.startOf (note)))
                    if (const auto p = frames.loudest (r->risen))
                    {
                        const double interval = midiOfHz (p->hz) - pitchOf (note);
                        if (interval < kLeastInterval - 2.0 * kModeSpread ||
                            interval > kHighestInterval + 2.0 * kModeSpread)
                            if (++away > mostAway)
                                return std::nullopt;
                        intervals.push_back (interval);
                        magnitudes.push_back (p->magnitude);
                        pitches.push_back (pitchOf (note));
                    }
            if ((int)intervals.size() < kLeastModeOpenings)
                return std::nullopt;
            size_t most = 0;
            double centre = 0.0;
            for (const double o : intervals)
            {
                const auto n = (size_t)std::count_if (intervals.begin(), intervals.end(),
                                                      [o] (double x) { return std::abs (x - o) <= kModeSpread; });
                if (n > most)
                {
                    most = n;
                    centre = o;
                }
            }
            std::vector<double> agreeing, agreeingMagnitudes;
            double lowestKey = 0.0;
            for (size_t i = 0; i < intervals.size(); ++i)
                if (std::abs (intervals[i] - centre) <= kModeSpread)
                {
                    agreeing.push_back (intervals[i]);
                    agreeingMagnitudes.push_back (magnitudes[i]);
                    lowestKey = agreeing.size() == 1 ? pitches[i] : std::min (lowestKey, pitches[i]);
                }
            if ((double)most < std::max ((double)kLeastModeOpenings, kLeastModeShare * (double)intervals.size()))
                return std::nullopt;
            const double interval = medianOf (agreeing);
            if (interval < kLeastInterval || interval > kHighestInterval)
                return std::nullopt;
            for (int h = 1; h <= kHarmonics; ++h)
                if (std::abs (interval - 12.0 * std::log2 ((double)h)) < kOffHarmonic)
                    return std::nullopt;
            return VoiceMode{interval, medianOf (agreeingMagnitudes), lowestKey};
        }

        struct Stroke
        {
            double t = 0.0;
            int key = 0;
            double magnitude = 0.0;
        };
    } // namespace

    void keyRunStrokesByTheUpperModeTheirVoiceOpensWith (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < (size_t)kLeastModeOpenings || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        ModeFrames frames (samples, count, sampleRate);
        const auto mode = voiceModeOf (notes, frames, clock);
        if (!mode)
            return;

        frames.startBandAt (hzOfMidi (mode->lowestKey + mode->interval - kUnderTheLowestMode));
        // The strokes over the notes' span, in time order.
        struct Reading
        {
            bool any = false;
            double hz = 0.0, magnitude = 0.0, after = 0.0;
        };
        const double from = std::max (clock.startOf (notes.front()) - kLookAheadOfTheFirstSec,
                                      frames.windowSec() + kMemorySec + kMemorySpareSec);
        const double to = clock.endOf (notes.back());
        std::vector<double> times;
        std::vector<Reading> readings;
        for (int i = 0;; ++i)
        {
            const double t = from + i * frames.hopSec();
            if (!(t < to))
                break;
            times.push_back (t);
            Reading reading;
            if (const auto r = frames.risenAt (t))
                if (const auto p = frames.loudest (r->risen))
                    reading = {true, p->hz, p->magnitude, r->after[(size_t)p->bin]};
            readings.push_back (reading);
        }
        std::vector<Stroke> strokes;
        for (size_t i = 0; i < readings.size(); ++i)
        {
            const auto& r = readings[i];
            if (!r.any)
                continue;
            bool peak = true;
            for (size_t j = i >= (size_t)kPeakFrames ? i - kPeakFrames : 0;
                 j < std::min (readings.size(), i + kPeakFrames + 1); ++j)
                if (readings[j].any && readings[j].magnitude > r.magnitude)
                    peak = false;
            if (!peak || r.magnitude < kLeastStrokeShare * mode->strokeMagnitude || r.magnitude < kNewShare * r.after)
                continue;
            const double key = midiOfHz (r.hz) - mode->interval;
            if (std::abs (key - std::round (key)) > kMostOffKey)
                continue;
            strokes.push_back ({times[i], (int)std::lround (key), r.magnitude});
        }

        const double spb = clock.secondsPerBeat;
        for (const auto& stroke : strokes)
        {
            const double t = stroke.t;
            const auto own = std::find_if (notes.begin(), notes.end(),
                                           [&] (const ExtractedNote& n)
                                           { return std::abs (clock.startOf (n) - t) <= kOwnAttackSec; });
            if (own != notes.end())
            {
                // The note's own stroke: its key where the key read raised no mode of its own.
                if (soundingKeyOf (*own) == stroke.key || std::abs (clock.startOf (*own) - t) > kOpeningSec)
                    continue;
                const size_t at = (size_t)(own - notes.begin());
                const double read = pitchOf (*own);
                bool keyNearANeighbour = false, readNearANeighbour = false;
                for (const size_t j : {at - 1, at + 1})
                    if (j < notes.size())
                    {
                        keyNearANeighbour =
                            keyNearANeighbour || std::abs (stroke.key - pitchOf (notes[j])) <= kMostRunStep;
                        readNearANeighbour = readNearANeighbour || std::abs (read - pitchOf (notes[j])) <= kMostRunStep;
                    }
                if (!keyNearANeighbour)
                    continue;
                const auto r = frames.risenAt (t);
                if (!r)
                    continue;
                if (std::abs (stroke.key - read) < 1.0 || !readNearANeighbour ||
                    frames.around (r->risen, hzOfMidi (read + mode->interval)) < kMostOwnModeShare * stroke.magnitude)
                    // Onto the key exactly, even where the key is already that one and only its
                    // offset strays (moveNoteToPitch leaves those).
                    setNotePitch (*own, stroke.key, read);
                continue;
            }
            const auto inside = std::find_if (notes.begin(), notes.end(),
                                              [&] (const ExtractedNote& n) {
                                                  return clock.startOf (n) + kOwnAttackSec < t &&
                                                         t < clock.endOf (n) - kClearOfTheEndSec;
                                              });
            if (inside != notes.end())
            {
                // A stroke the note ran on over: the part after it takes the key it names.
                if (std::abs (stroke.key - pitchOf (*inside)) > kMostRunStep ||
                    t < clock.startOf (*inside) + kLeastCutAfterStartSec)
                    continue;
                if (soundingKeyOf (*inside) == stroke.key &&
                    (stroke.magnitude < kLeastRestrikeShare * mode->strokeMagnitude ||
                     t < clock.startOf (*inside) + kLeastRestrikeAfterStartSec))
                    continue;
                const double end = clock.endOf (*inside);
                inside->lengthBeats = (t - clock.startOf (*inside)) / spb;
                const auto added =
                    steadyNote (stroke.key, 0.0, t, end, startBeat, spb,
                                velocityOfAttackFrom (samples, count, (int64_t)(t * sampleRate), sampleRate));
                mergeNotesByStart (notes, {added});
                continue;
            }
            // A stroke in a gap the notes left after one of them.
            const ExtractedNote* before = nullptr;
            const ExtractedNote* after = nullptr;
            for (const auto& n : notes)
            {
                if (clock.endOf (n) <= t)
                    before = &n;
                if (after == nullptr && clock.startOf (n) > t)
                    after = &n;
            }
            if (before == nullptr || after == nullptr || t - clock.endOf (*before) > kMostGapAfterEndSec ||
                std::abs (stroke.key - pitchOf (*before)) > kMostRunStep || soundingKeyOf (*before) == stroke.key)
                continue;
            const double end = std::min (clock.startOf (*after), t + kLongestAddedSec);
            const auto added =
                steadyNote (stroke.key, 0.0, t, end, startBeat, spb,
                            velocityOfAttackFrom (samples, count, (int64_t)(t * sampleRate), sampleRate));
            mergeNotesByStart (notes, {added});
        }
    }
} // namespace quillotone::extract
