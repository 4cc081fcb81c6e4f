#include "extraction/SteadyOctaves.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 85 ms at 48 kHz) from kSettledSec into the note,
        // where an attack's low honk has passed; a note must reach at least half that window past it.
        constexpr int kOrder = 12;
        constexpr double kSettledSec = 0.15;
        // The read is an attack's octave when, settled, its own partial and its third and fifth
        // harmonics each sound under kGoneShare of the strongest partial while its octave reaches
        // kOctaveShare of it: a tone at the read sounds its own partial or its odd harmonics. A
        // higher kGoneShare moves tones whose fundamental is merely weak (a bassoon's, a low
        // string's); a lower one leaves attacks whose low partial still rings faintly.
        constexpr double kGoneShare = 0.08;
        constexpr double kOctaveShare = 0.5;

        // The whole-span reading: the mean magnitude of at most kWholeWindows windows of 2^kOrder
        // samples spread over the note (one from its start where it is shorter than a window).
        constexpr int kWholeWindows = 8;
        // A partial within kWholeTolerance of its frequency: the mean smears a slight glide or
        // vibrato over neighbouring bins.
        constexpr double kWholeTolerance = 0.025;
        // The read is the octave's tone alone when its own partial sounds under kNoOwnShare of the
        // strongest partial, its harmonics 1, 3, 5 and 7 together under kOddToEvenShare of its
        // harmonics 2, 4, 6 and 8, and its octave at kWholeOctaveShare of the strongest or more.
        // A higher kNoOwnShare or kOddToEvenShare moves a bell's or a drum's strike read (whose
        // partial under it is faint but whose key it is) and a weak-fundamental reed; lower ones
        // leave pads and organs whose fifth layer sounds between the octaves.
        constexpr double kNoOwnShare = 0.01;
        constexpr double kOddToEvenShare = 0.4;
        constexpr double kWholeOctaveShare = 0.4;
        // A faint partial of its own (under kFaintOwnShare of the strongest) is a sub-octave's
        // growl under the octave's tone (a reed's, a plucked string's, a pad's) where its odd
        // harmonics sound under kFaintOddToEvenShare of the even ones and its octave at
        // kFaintOctaveShare of the strongest or more. Higher shares move reeds and organs whose
        // weak fundamental is their key; lower ones leave more growls read an octave down.
        constexpr double kFaintOwnShare = 0.05;
        constexpr double kFaintOddToEvenShare = 0.3;
        constexpr double kFaintOctaveShare = 0.5;

        // Under a ring: a key counts as ringing when its note ended at most kRingSec before this one
        // starts (or runs on over it); of its sound, its first kRingPartials partials. Its third
        // harmonic on one of them is what the ring lends the octave under.
        constexpr double kRingSec = 0.15;
        constexpr int kRingPartials = 2;
        // How far back a note that still rings may have started (its notes are in order of start).
        constexpr double kRingLookBackSec = 4.0;
        // The read's own partial under kRingNoOwnShare of the strongest, and its octave at
        // kRingOctaveShare of it or more. Without the odd harmonics' proof of the whole-span
        // reading, the own partial must be gone further: at 0.01 a low string's or a struck bar's
        // weak fundamental under the last key's partials moved up wrongly; a stronger octave
        // (0.4) left a pad's keys whose ring is loud.
        constexpr double kRingNoOwnShare = 0.005;
        constexpr double kRingOctaveShare = 0.3;

        // A note's whole sound as the whole-span passes weigh it: its partials against its strongest.
        class WholeSound
        {
        public:
            explicit WholeSound (double sampleRate)
                : frames (hannFrames (kOrder, sampleRate)), bins (frames.size / 2), mean ((size_t)bins + 1)
            {
            }

            // Reads samples a to b; false where no partial sounds there.
            bool read (const float* samples, int64_t count, int64_t a, int64_t b)
            {
                sumMagnitudesOverSpan (frames, samples, count, a, b, kWholeWindows, mean);
                strongest = strongestPartial (frames.binHz, bins, [this] (int k) { return mean[(size_t)k]; });
                return strongest > 0.0f;
            }

            // The h-th partial of a tone at hz, 0 where it lies above the spectrum.
            float partial (int h, double hz) const
            {
                if (h * hz >= frames.binHz * bins)
                    return 0.0f;
                return strongestBinNear (h * hz, kWholeTolerance, frames.binHz, bins,
                                         [this] (int k) { return mean[(size_t)k]; });
            }

            float strongest = 0.0f;

        private:
            HannFrames frames;
            int bins;
            std::vector<float> mean;
        };

        // A voice that sounds a rank an octave under every key (an organ's sixteen-foot stop under
        // its eight-foot) plays part of its range with that rank louder than the key's own partial,
        // and such notes are read at the rank. The line's other notes show the rank: a lone
        // partial an octave under their read, at kRankShare of the strongest or more, with next to
        // nothing (under kLoneRankShare) a quarter and three quarters of the read's frequency
        // (another key's ring sounds there). A lower kRankShare or a higher kLoneRankShare takes a
        // plucked line's ringing neighbours for a rank.
        constexpr double kRankShare = 0.15;
        constexpr double kLoneRankShare = 0.05;
        // The rank is near a pure tone: its third harmonic (at one and a half times the read)
        // under kRankThirdShare of it. A line read an octave over its own fundamental sounds that
        // fundamental's third harmonic there. Higher takes such a line for a ranked voice.
        constexpr double kRankThirdShare = 0.5;
        // The voice sounds the rank where at least kLeastRankNotes of the line's other notes, and
        // kLeastRankLineShare of them, carry it: the rank may fade from a stretch of the range, and
        // those are the notes it takes.
        constexpr size_t kLeastRankNotes = 3;
        constexpr double kLeastRankLineShare = 0.3;
        // The read is at the rank when nothing sounds under it (a quarter, half and three quarters
        // of its frequency each under kNothingUnderShare of the strongest) while its octave, the
        // key's own partial, sounds at kRankKeyShare or more. A lower kRankKeyShare moves notes
        // whose octave is merely present.
        constexpr double kNothingUnderShare = 0.05;
        constexpr double kRankKeyShare = 0.5;
        // Every note is read for the rank, over kRankWindows windows of 2^kOrder samples spread
        // over it, as the whole-span reading takes them: fewer cost less but miss a long note's
        // octave where it beats faint over part of the note.
        constexpr int kRankWindows = 8;
        // A fast run's short key, in the stretch of the range where the rank outsounds the key,
        // may sound its key's partial faintly and its rank loudly, with the key before still
        // ringing at three quarters of the read: nothing sounds at half its read (under
        // kNothingUnderShare) nor much at a quarter of it (under kNearRankQuarterShare: that far
        // under the voice only a rumble sounds, which a short note's one window reads loud), and
        // its key or the key's octave sounds at kNearRankKeyShare or more. It moves up where at
        // least kLeastNearRankNotes of the line's other notes within kNearRankSemitones of that
        // key carry the rank: there the voice shows a rank at the read. A higher share leaves the
        // short keys whose key's partial is faintest; a wider reach (3) moved reads that were not
        // the rank either, and a single note leans on one partial under it a ring can lend.
        constexpr double kNearRankQuarterShare = 0.1;
        constexpr double kNearRankKeyShare = 0.15;
        constexpr double kNearRankSemitones = 2.0;
        constexpr size_t kLeastNearRankNotes = 2;
        // A run's short key read at its octave, where the voice's strongest partial is: such a
        // voice sounds nothing two octaves under a key it plays, yet the note sounds both the rank
        // (at a quarter of the read, kOverRankQuarterShare or more) and the key (at half of it,
        // kOverRankHalfShare or more). It moves down where at least kLeastNearRankNotes of the
        // line's other notes within kNearRankSemitones of that key carry the rank, and only a note
        // of kOverRankShortSec or less: the one longer note of the train melodies sounding so
        // (0.23 s) was read at its key, the rank and key under it another key's ring. Lower
        // shares take more of such rings for a rank and key of the note's own.
        constexpr double kOverRankQuarterShare = 0.1;
        constexpr double kOverRankHalfShare = 0.15;
        constexpr double kOverRankShortSec = 0.15;
    } // namespace

    void raiseNotesReadUnderTheirSteadyTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        auto partial = [&] (double hz) {
            return strongestBinNear (hz, kPartialTolerance, binHz, size / 2,
                                     [&] (int k) { return spectrum.magnitude (k); });
        };
        const auto settled = (int64_t)std::llround (kSettledSec * sampleRate);
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto length = (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            const double pitch = pitchOf (note);
            if (length <= settled + size / 2 || a < 0 || a + settled >= count || pitch + 12.0 > 127.0)
                continue;
            spectrum.transform (window, samples, count, a + settled);
            const float strongest = strongestPartial (binHz, size / 2, [&] (int k) { return spectrum.magnitude (k); });
            if (!(strongest > 0.0f))
                continue;
            const double hz = hzOfMidi (pitch);
            const float gone = (float)kGoneShare * strongest;
            if (partial (hz) < gone && partial (3.0 * hz) < gone && partial (5.0 * hz) < gone &&
                partial (2.0 * hz) >= (float)kOctaveShare * strongest)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }

    void raiseNotesReadUnderTheirWholeTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        WholeSound sound (sampleRate);
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            const double pitch = pitchOf (note);
            if (a < 0 || a >= count || b <= a || pitch + 12.0 > 127.0)
                continue;
            if (!sound.read (samples, count, a, b))
                continue;
            const float strongest = sound.strongest;
            const double hz = hzOfMidi (pitch);
            auto partial = [&] (int h) { return sound.partial (h, hz); };
            const float own = partial (1), octave = partial (2);
            const float odd = own + partial (3) + partial (5) + partial (7);
            const float even = octave + partial (4) + partial (6) + partial (8);
            const bool alone = own < (float)kNoOwnShare * strongest && odd < (float)kOddToEvenShare * even &&
                               octave >= (float)kWholeOctaveShare * strongest;
            const bool underAGrowl = own < (float)kFaintOwnShare * strongest &&
                                     odd < (float)kFaintOddToEvenShare * even &&
                                     octave >= (float)kFaintOctaveShare * strongest;
            if (alone || underAGrowl)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }

    void raiseNotesReadUnderTheirToneAndTheLastKeysRing (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        WholeSound sound (sampleRate);
        for (size_t j = 1; j < notes.size(); ++j)
        {
            auto& note = notes[j];
            const double t0 = clock.startOf (note);
            const auto a = (int64_t)std::llround (t0 * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            const double pitch = pitchOf (note);
            if (a < 0 || a >= count || b <= a || pitch + 12.0 > 127.0)
                continue;
            const double hz = hzOfMidi (pitch);
            // Which of the read's odd harmonics 3, 5 and 7 a ringing key's partial lies on: found
            // from the keys alone, so the spectrum is taken only for the few notes where one does.
            bool rung[8] = {};
            bool anyRung = false;
            for (size_t q = j; q-- > 0;)
            {
                const auto& before = notes[q];
                const double s = clock.startOf (before);
                if (s < t0 - kRingLookBackSec)
                    break;
                const double e = s + clock.lengthOf (before);
                const double ringPitch = pitchOf (before);
                if (e < t0 - kRingSec || s >= t0 || std::abs (ringPitch - pitch) < 0.5)
                    continue;
                const double ringHz = hzOfMidi (ringPitch);
                for (int h = 3; h <= 7; h += 2)
                    for (int m = 1; m <= kRingPartials; ++m)
                        if (std::abs (h * hz / (m * ringHz) - 1.0) < kWholeTolerance)
                            anyRung = rung[h] = true;
            }
            if (!anyRung)
                continue;
            if (!sound.read (samples, count, a, b))
                continue;
            const float strongest = sound.strongest;
            auto partial = [&] (int h) { return sound.partial (h, hz); };
            const float own = partial (1), octave = partial (2);
            if (!(own < (float)kRingNoOwnShare * strongest && octave >= (float)kRingOctaveShare * strongest))
                continue;
            const float even = octave + partial (4) + partial (6) + partial (8);
            float odd = own, oddClearOfTheRing = own;
            for (int h = 3; h <= 7; h += 2)
            {
                odd += partial (h);
                if (!rung[h])
                    oddClearOfTheRing += partial (h);
            }
            // The odd harmonics are the ring's alone: without it they would sound as a tone's do.
            if (odd >= (float)kOddToEvenShare * even && oddClearOfTheRing < (float)kOddToEvenShare * even)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }

    void keyNotesByTheRankTheirVoiceSoundsAnOctaveUnder (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < kLeastRankNotes + 1 || samples == nullptr || count < 1 || !(sampleRate > 0.0) ||
            !(tempoBpm > 0.0))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto frames = hannFrames (kOrder, sampleRate);
        const int bins = frames.size / 2;
        const double binHz = frames.binHz;
        std::vector<float> mean ((size_t)bins + 1);
        // Each note's reading: whether it carries a lone rank under its read, and whether it is
        // read at a rank (nothing under it, its octave strong).
        std::vector<char> atARank (notes.size(), 0), carries (notes.size(), 0), underARank (notes.size(), 0),
            overARank (notes.size(), 0);
        size_t sounding = 0, carryingTheRank = 0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            if (a < 0 || a >= count || b <= a)
                continue;
            sumMagnitudesOverSpan (frames, samples, count, a, b, kRankWindows, mean);
            auto magnitude = [&] (int k) { return mean[(size_t)k]; };
            const float strongest = strongestPartial (binHz, bins, magnitude);
            if (!(strongest > 0.0f))
                continue;
            ++sounding;
            const double pitch = pitchOf (note), hz = hzOfMidi (pitch);
            auto share = [&] (double partialHz)
            {
                if (partialHz >= binHz * bins)
                    return 0.0;
                return (double)strongestBinNear (partialHz, kWholeTolerance, binHz, bins, magnitude) /
                       (double)strongest;
            };
            const double quarter = share (0.25 * hz), half = share (0.5 * hz), threeQuarters = share (0.75 * hz);
            if (half >= kRankShare && quarter < kLoneRankShare && threeQuarters < kLoneRankShare &&
                share (1.5 * hz) < kRankThirdShare * half)
            {
                ++carryingTheRank;
                carries[n] = 1;
            }
            if (quarter < kNothingUnderShare && half < kNothingUnderShare && threeQuarters < kNothingUnderShare &&
                share (2.0 * hz) >= kRankKeyShare && pitch + 12.0 <= 127.0)
                atARank[n] = 1;
            else if (quarter < kNearRankQuarterShare && half < kNothingUnderShare && pitch + 12.0 <= 127.0 &&
                     std::max (share (2.0 * hz), share (4.0 * hz)) >= kNearRankKeyShare)
                underARank[n] = 1;
            else if (!carries[n] && quarter >= kOverRankQuarterShare && half >= kOverRankHalfShare &&
                     clock.lengthOf (note) <= kOverRankShortSec && pitch >= 12.0)
                overARank[n] = 1;
        }
        // A note read at a rank carries none, so the line's other notes are all the sounding ones but it.
        if (carryingTheRank < kLeastRankNotes || sounding < 2 ||
            (double)carryingTheRank < kLeastRankLineShare * (double)(sounding - 1))
            return;
        // The rank near a note's key is read from the line as it came, not from notes moved here.
        std::vector<double> pitches (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
            pitches[n] = pitchOf (notes[n]);
        auto rankShownNear = [&] (size_t n, double key)
        {
            size_t near = 0;
            for (size_t m = 0; m < notes.size(); ++m)
                if (m != n && carries[m] && std::abs (pitches[m] - key) <= kNearRankSemitones)
                    ++near;
            return near >= kLeastNearRankNotes;
        };
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (atARank[n] || (underARank[n] && rankShownNear (n, pitches[n] + 12.0)))
                moveNoteToPitch (notes[n], pitches[n] + 12.0, pitches[n]);
            else if (overARank[n] && rankShownNear (n, pitches[n] - 12.0))
                moveNoteToPitch (notes[n], pitches[n] - 12.0, pitches[n]);
        }
    }
} // namespace quillotone::extract
