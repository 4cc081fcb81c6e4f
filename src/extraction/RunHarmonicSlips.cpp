#include "extraction/RunHarmonicSlips.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // A run note lasts at most kLongestRunNoteSec (twelve notes a second down to eight, less
        // the key-up): longer, the leap may be the melody's own, held for a beat or more.
        constexpr double kLongestRunNoteSec = 0.15;
        // The notes either side are run notes or short notes too, at most kLongestNeighbourSec:
        // a held note leaping to a short one and back is a figure a player writes.
        constexpr double kLongestNeighbourSec = 0.3;
        // From one note's end to the next one's start at most kMostGapSec, about a step of a run
        // at eight notes a second: a run key lost between two notes leaves them in the run, but a
        // longer rest breaks it, and across a rest the line may go anywhere.
        constexpr double kMostGapSec = 0.12;
        // Moved back, each step of the line, from the note before through the notes to the one
        // after, is at most kMostRunStep semitones (a run's minor third, and its read's cents). So
        // the read leaps at least the interval less that into the notes and out of them: a run's
        // turn or a player's sixth never lands within a step an octave away.
        // The intervals a read slips by: the octave either way, and up to the key's third and
        // fourth harmonics or down to where the key is their partial (a twelfth, two octaves).
        constexpr int kSlips[] = {12, -12, 19, -19, 24, -24};
        constexpr double kMostRunStep = 3.5;
        // At most kMostNotes notes in a row read off: more are a line of their own.
        constexpr size_t kMostNotes = 3;

        struct Slip
        {
            size_t first, last; // the notes read off, first to last
            int by;             // the semitones they move
        };

        // Whether the notes first to last, moved by the interval, step from the note before them
        // through to the note after as a run does.
        bool landsInTheRun (const std::vector<double>& pitches, size_t first, size_t last, int by)
        {
            double before = pitches[first - 1];
            for (size_t k = first; k <= last; ++k)
            {
                if (std::abs (pitches[k] + by - before) > kMostRunStep)
                    return false;
                before = pitches[k] + by;
            }
            return std::abs (pitches[last + 1] - before) <= kMostRunStep;
        }

        // A key no port or file can hold is worse than the read it replaces.
        bool staysInMidiRange (const std::vector<ExtractedNote>& notes, size_t first, size_t last, int by)
        {
            for (size_t k = first; k <= last; ++k)
                if (notes[k].midiNote + by < 0 || notes[k].midiNote + by > 127)
                    return false;
            return true;
        }
    } // namespace

    void moveRunNotesReadAHarmonicAwayBackIntoTheRun (std::vector<ExtractedNote>& notes, double tempoBpm)
    {
        if (notes.size() < 3 || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        const auto lengthOf = [&] (size_t k) { return notes[k].lengthBeats * secondsPerBeat; };
        // From a note's end to the next one's start (negative where they overlap).
        const auto gapBefore = [&] (size_t k)
        { return (notes[k].startBeat - notes[k - 1].startBeat - notes[k - 1].lengthBeats) * secondsPerBeat; };
        std::vector<double> pitches;
        pitches.reserve (notes.size());
        for (const auto& note : notes)
            pitches.push_back (pitchOf (note));

        std::vector<Slip> slips;
        for (size_t first = 1; first + 1 < notes.size(); ++first)
            for (size_t last = first; last + 1 < notes.size() && last - first < kMostNotes; ++last)
            {
                if (lengthOf (last) > kLongestRunNoteSec || gapBefore (last) > kMostGapSec)
                    break;
                if (gapBefore (last + 1) > kMostGapSec)
                    continue;
                if (lengthOf (first - 1) > kLongestNeighbourSec || lengthOf (last + 1) > kLongestNeighbourSec)
                    continue;
                for (const int by : kSlips)
                    if (landsInTheRun (pitches, first, last, by) && staysInMidiRange (notes, first, last, by))
                        slips.push_back ({first, last, by});
            }

        // The fewest notes first: a slip beside right notes leaves a longer stretch of
        // right notes looking like a slip the other way, between the slip and another. A slip is
        // taken only where none taken touches it, its neighbours included, so the line each was
        // judged on stands.
        std::stable_sort (slips.begin(), slips.end(),
                          [] (const Slip& a, const Slip& b) { return a.last - a.first < b.last - b.first; });
        std::vector<bool> moved (notes.size(), false);
        for (const auto& slip : slips)
        {
            bool clear = true;
            for (size_t k = slip.first - 1; k <= slip.last + 1; ++k)
                clear = clear && !moved[k];
            if (!clear)
                continue;
            for (size_t k = slip.first; k <= slip.last; ++k)
            {
                notes[k].midiNote += slip.by;
                moved[k] = true;
            }
        }
    }
} // namespace quillotone::extract
