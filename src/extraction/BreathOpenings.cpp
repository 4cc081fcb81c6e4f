#include "extraction/BreathOpenings.h"

#include "extraction/LineTuning.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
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
        // A piece up to a run note's length is an opening too where its read names no key of the
        // line's tuning, at least kOffTuningRead of a semitone off it, while the note it runs into
        // sits within kOnTuningBody of it: a nearly pure voice sliding onto its key from sharp or flat
        // holds the slide for a run note's time, and a real run note is read on the tuning however
        // narrow its step. Chosen on the train melodies: 0.25 joined a reed's run step read 0.28
        // off; 0.35 left slides read a third of a semitone sharp apart from their notes. Longer
        // than kLongestOffTuningOpeningSec, a piece is a key held in its own right.
        constexpr double kLongestOffTuningOpeningSec = 0.12;
        constexpr double kOffTuningRead = 0.3;
        constexpr double kOnTuningBody = 0.2;
        // Such a piece must climb more than a short one: a real run note at the head of a swell
        // climbs a few dB over its first frames too. Lower (3.5 dB) joined a reed's run step.
        constexpr double kOffTuningClimbDb = 4.5;
        // ... and stand at least kOffTuningOverBeforeDb over the kBeforeSec before it: an opening
        // out of a rest or the last note's fall. A piece hardly louder than the sound before it is a
        // key change inside a sounding line (a pipe's chiff, a pad's swell into its next key), and
        // joined, the note after it starts early. Lower (3 dB) joined a pad's swell.
        constexpr double kOffTuningOverBeforeDb = 5.0;
        constexpr double kBeforeSec = 0.03;
    } // namespace

    void joinBreathOpeningsToTheNoteAfterThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double tuning = lineTuning (notes).value_or (0.0);
        // How much the piece's level must climb over its first frames to be an opening: a short
        // piece at any read, a longer one only off the tuning onto a note on it; below zero, none.
        auto climbNeeded = [&] (const ExtractedNote& piece, const ExtractedNote& next, double length)
        {
            if (length < kLongestOpeningSec)
                return kClimbDb;
            const double t0 = clock.startOf (piece);
            if (length < kLongestOffTuningOpeningSec && offTuning (tuning, pitchOf (piece)) >= kOffTuningRead &&
                offTuning (tuning, pitchOf (next)) <= kOnTuningBody &&
                meanPowerDb (samples, count, sampleRate, t0, t0 + length) -
                        meanPowerDb (samples, count, sampleRate, t0 - kBeforeSec, t0) >=
                    kOffTuningOverBeforeDb)
                return kOffTuningClimbDb;
            return -1.0;
        };
        startNotesAtTheirOpeningPieces (
            notes,
            [&] (size_t k, const std::vector<ExtractedNote>&)
            {
                const auto& piece = notes[k];
                const auto& next = notes[k + 1];
                const double t0 = clock.startOf (piece), t1 = clock.endOf (piece);
                const double n0 = clock.startOf (next), n1 = clock.endOf (next);
                const double climb = climbNeeded (piece, next, t1 - t0);
                return climb >= 0.0 && n0 - t1 <= kOpeningTouchSec && n1 - n0 > t1 - t0 &&
                       soundingKeyOf (piece) != soundingKeyOf (next) &&
                       std::abs (pitchOf (next) - pitchOf (piece)) < kOffPitchSemitones &&
                       meanPowerDb (samples, count, sampleRate, t0, t1) -
                               meanPowerDb (samples, count, sampleRate, t0, t0 + kFirstFramesSec) >
                           climb;
            });
    }
} // namespace quillotone::extract
