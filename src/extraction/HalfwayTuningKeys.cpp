#include "extraction/HalfwayTuningKeys.h"

#include "extraction/LineTuning.h"

#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Only a read within kHalfwayMargin of a semitone of half-way between two keys is looked
        // at. Wider moved notes of a voice whose keys are tuned unevenly (a piano's stretched low
        // end) off the key they were read right at; narrower left chorus reads a few cents past
        // half-way on the wrong side.
        constexpr double kHalfwayMargin = 0.03;
        // The read lies at most kNearerTuned of a semitone from one of the line's tuned keys, so
        // at least 1 - 2 kNearerTuned nearer it than the other: a line tuned close to the keys
        // leaves a half-way read half-way between its tuned keys too, and says nothing.
        constexpr double kNearerTuned = 0.42;
        // Fewer notes than this give no tuning to go by: the read itself weighs too much in it.
        constexpr size_t kFewestNotes = 4;
    } // namespace

    void keyHalfwayReadsByTheLinesTuning (std::vector<ExtractedNote>& notes)
    {
        if (notes.size() < kFewestNotes)
            return;
        const auto tuning = lineTuning (notes);
        if (!tuning)
            return;
        // Decided on the one tuning, so one move does not change another's test.
        for (auto& note : notes)
        {
            const double read = pitchOf (note);
            if (std::abs (read - std::round (read)) < 0.5 - kHalfwayMargin)
                continue;
            if (offTuning (*tuning, read) > kNearerTuned)
                continue;
            const double tuned = std::round (read - *tuning) + *tuning;
            if (std::lround (tuned) == std::lround (read))
                continue;
            setNotePitch (note, tuned, read);
        }
    }
} // namespace quillotone::extract
