#include "extraction/BreathOpenings.h"

#include "extraction/OpeningPieces.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only pieces this short: shorter than the quickest run's notes, which hold a key of their own.
        constexpr double kLongestOpeningSec = 0.065;
        // It touches the note after it: at most this much between its end and that note's start.
        constexpr double kOpeningTouchSec = 0.03;
        // Read this much apart at most (semitones): a step to a neighbouring key reads nearer a whole
        // semitone. Higher (0.97) joined real semitone steps whose short note was read a little narrow.
        constexpr double kOffPitchSemitones = 0.94;
        // Its mean level lies this much (dB) over its first kFirstFramesSec at least: a tone still
        // growing out of its attack. Lower (3 dB) joined short real notes that merely swelled.
        constexpr double kClimbDb = 3.5;
        constexpr double kFirstFramesSec = 0.02;
    } // namespace

    void joinBreathOpeningsToTheNoteAfterThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto startOf = [&] (const ExtractedNote& n) { return (n.startBeat - startBeat) * secondsPerBeat; };
        auto endOf = [&] (const ExtractedNote& n)
        { return (n.startBeat + n.lengthBeats - startBeat) * secondsPerBeat; };
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (k + 1 < notes.size())
            {
                const auto& piece = notes[k];
                const auto& next = notes[k + 1];
                const double t0 = startOf (piece), t1 = endOf (piece);
                const double n0 = startOf (next), n1 = endOf (next);
                if (t1 - t0 < kLongestOpeningSec && n0 - t1 <= kOpeningTouchSec && n1 - n0 > t1 - t0 &&
                    soundingKeyOf (piece) != soundingKeyOf (next) &&
                    std::abs (pitchOf (next) - pitchOf (piece)) < kOffPitchSemitones &&
                    meanPowerDb (samples, count, sampleRate, t0, t1) -
                            meanPowerDb (samples, count, sampleRate, t0, t0 + kFirstFramesSec) >
                        kClimbDb)
                {
                    notes[k + 1] = retimeExtractedNote (next, piece.startBeat, next.startBeat + next.lengthBeats);
                    continue;
                }
            }
            kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
