#include "extraction/BarModePieces.h"

#include "extraction/AddedNotes.h"
#include "extraction/FrameFft.h"
#include "extraction/LevelSteps.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/StruckVoice.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A bar's second mode lies kLeastModeRatio to kMostModeRatio times its fundamental (2.76
        // for an ideal bar; tuned bars and their samples spread a little either side).
        constexpr double kLeastModeRatio = 2.6, kMostModeRatio = 2.85;
        // The piece starts no more than this (seconds) after the note before ends: further on, the
        // ring has died and a note there was played.
        constexpr double kMostGapSec = 0.3;
        // The note before still rings at its own pitch where the piece starts: over a window of
        // 2^kRingOrder samples from there, a peak within kRingTolerance of its frequency holds
        // kLeastRingShare of the strongest or more. A note read under a bar's true pitch (the
        // piece being the bar itself) has nothing there.
        constexpr int kRingOrder = 12;
        constexpr double kRingTolerance = 0.015, kLeastRingShare = 0.1;
        // A piece this short (seconds) read at the second mode of the note that starts at most
        // kStrikeTouchSec after it is that note's strike: the mode is loudest in the first tens of
        // milliseconds, before the fundamental has built up. A longer piece holds a key of its own.
        constexpr double kLongestStrikeSec = 0.1;
        constexpr double kStrikeTouchSec = 0.02;
        // And the piece starts at an attack: the level over kStrikeStepSec after its start at least
        // kLeastStrikeStepDb over the same span before. A piece with no such step is the ring of the
        // note before at its end, and joined it would start the next note early.
        constexpr double kStrikeStepSec = 0.02;
        constexpr double kLeastStrikeStepDb = 2.0;
        // Where the voice is not known to ring, the note itself must fall from its attack at least
        // kLeastStrikeFallDbPerSec, climbing back no more than kMostStrikeClimbDb.
        constexpr double kLeastStrikeFallDbPerSec = 6.0;
        constexpr double kMostStrikeClimbDb = 3.0;
    } // namespace

    void joinBarModePiecesToTheNoteBefore (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !(tempoBpm > 0.0))
            return;
        sortNotesByStart (notes);
        const bool voiceRings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat);
        const NoteClock clock (tempoBpm, startBeat);
        const double leastStep = 12.0 * std::log2 (kLeastModeRatio), mostStep = 12.0 * std::log2 (kMostModeRatio);
        const int size = 1 << kRingOrder;
        FrameFft fft (kRingOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2);
        const double binHz = sampleRate / size;
        auto ringsAt = [&] (double hz, double t)
        {
            windowedframes::fillWindowed (window, samples, count, (int64_t)std::llround (t * sampleRate), buffer);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            float strongest = 0.0f, there = 0.0f;
            for (int k = 1; k < size / 2; ++k)
            {
                strongest = std::max (strongest, buffer[(size_t)k]);
                if (k * binHz >= hz * (1.0 - kRingTolerance) - binHz && k * binHz <= hz * (1.0 + kRingTolerance) + binHz)
                    there = std::max (there, buffer[(size_t)k]);
            }
            return strongest > 0.0f && there >= (float)kLeastRingShare * strongest;
        };
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (const auto& note : notes)
        {
            if (voiceRings && !kept.empty())
            {
                auto& before = kept.back();
                const double step = (note.midiNote + note.centsOffset / 100.0) - (before.midiNote + before.centsOffset / 100.0);
                const double beforeEnd = before.startBeat + before.lengthBeats;
                const double gapSec = (note.startBeat - beforeEnd) * clock.secondsPerBeat;
                if (step >= leastStep && step <= mostStep && gapSec <= kMostGapSec && note.startBeat > before.startBeat
                    && ringsAt (hzOfMidi (before.midiNote + before.centsOffset / 100.0), clock.startOf (note)))
                {
                    before.lengthBeats = std::max (before.lengthBeats, note.startBeat + note.lengthBeats - before.startBeat);
                    continue;
                }
            }
            kept.push_back (note);
        }
        notes = std::move (kept);
        // A voice whose notes as a whole do not show it (a long ring that barely falls, notes rung on
        // into the next) can still strike: the note itself falls from its attack, steadily.
        auto ringsOnFromItsStroke = [&] (const ExtractedNote& n)
        {
            const auto from = (int64_t)std::llround (clock.startOf (n) * sampleRate);
            const auto to = (int64_t)std::llround (clock.endOf (n) * sampleRate);
            const RingShape shape = ringShapeOf (samples, count, sampleRate, from, to);
            return shape.measured && shape.fallDbPerSec >= kLeastStrikeFallDbPerSec && shape.mostClimbDb <= kMostStrikeClimbDb;
        };
        // The stroke read at its mode before the fundamental took the frames: the note after it,
        // whose fundamental already sounds at the piece's start, begins where the piece did.
        kept.clear();
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (k + 1 < notes.size())
            {
                const auto& piece = notes[k];
                auto& after = notes[k + 1];
                const double step = (piece.midiNote + piece.centsOffset / 100.0) - (after.midiNote + after.centsOffset / 100.0);
                const double pieceSec = clock.lengthOf (piece);
                const double gapSec = (after.startBeat - piece.startBeat - piece.lengthBeats) * clock.secondsPerBeat;
                if (step >= leastStep && step <= mostStep && pieceSec <= kLongestStrikeSec && gapSec <= kStrikeTouchSec
                    && after.lengthBeats > piece.lengthBeats
                    && levelStepDbAt (samples, count, sampleRate, clock.startOf (piece),
                                      kStrikeStepSec) >= kLeastStrikeStepDb
                    && ringsAt (hzOfMidi (after.midiNote + after.centsOffset / 100.0), clock.startOf (piece))
                    && (voiceRings || ringsOnFromItsStroke (after)))
                {
                    after = retimeExtractedNote (after, piece.startBeat, after.startBeat + after.lengthBeats);
                    continue;
                }
            }
            kept.push_back (notes[k]);
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
