#include "extraction/ChiffOpenings.h"

#include "extraction/KeyFrames.h"
#include "extraction/Medians.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A chiff piece is at most this long: the longest chiffs read apart last about 175 ms.
        constexpr double kLongestChiffSec = 0.2;
        // It touches the note it opens: at most this much between its end and that note's start.
        constexpr double kChiffTouchSec = 0.03;
        // The note it opens lasts this long at least, read on its key to this many semitones: the
        // pipe's settled tone, not another piece of the chiff.
        constexpr double kShortestSettledSec = 0.04;
        constexpr double kSettledOffKeySemitones = 0.3;
        // The voice chiffs where at least kFewestChiffs pieces lie this far over the note they run
        // into (semitones): between a whole tone and a minor third, an interval no two keys make.
        // Other voices' short notes before a longer one lie a whole tone or a minor third over it
        // to a tenth of a semitone, and stay out of the count.
        constexpr double kChiffIntervalLow = 2.2, kChiffIntervalHigh = 2.85;
        // Voices that do not chiff showed at most three such pieces in a melody.
        constexpr int kFewestChiffs = 5;
        // Once the voice is known to chiff, a piece this far over the note it runs into is joined
        // (semitones): its chiff wobbles from about a whole tone to a little over a minor third
        // above the key. Wider (1.6 to 3.4) joined a run's note into the chiff of the next.
        constexpr double kJoinedIntervalLow = 1.9, kJoinedIntervalHigh = 3.3;
        // A note at most kLongestRunNoteSec long, read at least kRunNoteOffKeySemitones off every
        // key, is a run's note the chiff covered from start to end: a chiff a little over two
        // semitones above its key reads well off every key, a note's own tone nearer its key.
        constexpr double kLongestRunNoteSec = 0.2;
        constexpr double kRunNoteOffKeySemitones = 0.25;
        // A note at most this long is one whatever its read: the chiff outlasts it, and a chiff
        // read a whole tone or a minor third over its key lies on a key too. Longer (0.14) took
        // the settled tone of short notes whose chiff was read apart.
        constexpr double kLongestCoveredNoteSec = 0.12;

        double offKeyOf (double pitch) { return std::abs (pitch - std::round (pitch)); }
    } // namespace

    void readChiffedOpeningsAtTheKeyTheySettleOn (std::vector<ExtractedNote>& notes, double tempoBpm)
    {
        if (notes.size() < (size_t)kFewestChiffs + 1 || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto lengthOf = [&] (const ExtractedNote& n) { return n.lengthBeats * secondsPerBeat; };
        // The interval piece k lies over the note after it where it is a chiff piece opening that
        // note, or a NaN.
        auto chiffIntervalAt = [&] (size_t k)
        {
            const auto& piece = notes[k];
            const auto& next = notes[k + 1];
            const double gap = (next.startBeat - piece.startBeat - piece.lengthBeats) * secondsPerBeat;
            if (lengthOf (piece) > kLongestChiffSec || gap > kChiffTouchSec || lengthOf (next) < kShortestSettledSec ||
                offKeyOf (pitchOf (next)) > kSettledOffKeySemitones)
                return std::nan ("");
            return pitchOf (piece) - pitchOf (next);
        };

        std::vector<double> intervals;
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const double d = chiffIntervalAt (k);
            if (d >= kChiffIntervalLow && d <= kChiffIntervalHigh)
                intervals.push_back (d);
        }
        if ((int)intervals.size() < kFewestChiffs)
            return;
        const double chiffInterval = upperMedianOf (intervals);

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (k + 1 < notes.size())
            {
                const double d = chiffIntervalAt (k);
                if (d >= kJoinedIntervalLow && d <= kJoinedIntervalHigh)
                {
                    const auto& next = notes[k + 1];
                    kept.push_back (retimeExtractedNote (next, notes[k].startBeat, next.startBeat + next.lengthBeats));
                    ++k;
                    continue;
                }
            }
            auto note = std::move (notes[k]);
            const double pitch = pitchOf (note);
            const double length = lengthOf (note);
            if (length <= kLongestCoveredNoteSec ||
                (length <= kLongestRunNoteSec && offKeyOf (pitch) >= kRunNoteOffKeySemitones))
            {
                const int key = (int)std::lround (pitch - chiffInterval);
                note = shiftedByKeys (std::move (note), key - note.midiNote);
                note.centsOffset = 0.0;
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
