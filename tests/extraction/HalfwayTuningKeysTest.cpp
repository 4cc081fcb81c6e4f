// A note read within a few cents of half-way between two keys, in a line whose other notes sit a
// clear fraction of a semitone off the keys, takes the nearer of the line's tuned keys; a read
// clear of half-way, a line tuned close to the keys, and a line too short to give a tuning leave
// it as read.

#include "JobOnSamples.h"
#include "extraction/HalfwayTuningKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    // The line's keys; the note looked at is the third, read where a row says.
    const std::vector<int> kKeys{57, 59, 0, 62, 64, 65};

    // The line with its notes other than the third read `tuning` of a semitone off their keys,
    // the third at `read`, over `keys` notes in all; the notes after the pass.
    std::vector<ExtractedNote> readLine (double tuning, double read, size_t keys = kKeys.size())
    {
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < keys; ++k)
        {
            const double pitch = k == 2 ? read : kKeys[k] + tuning;
            auto n = jobtest::noteAt ((int)std::lround (pitch), 0.1 + 0.3 * (double)k, 0.35 + 0.3 * (double)k);
            n.centsOffset = (pitch - n.midiNote) * 100.0;
            n.pitchCurve = {{0.0, n.centsOffset - 10.0, 1.0}, {1.0, n.centsOffset + 10.0, 1.0}};
            notes.push_back (n);
        }
        keyHalfwayReadsByTheLinesTuning (notes);
        return notes;
    }
} // namespace

TEST (HalfwayTuningKeys, AHalfwayReadTakesTheNearerOfTheLinesTunedKeys)
{
    struct Row
    {
        const char* what;
        double tuning; // how far off their keys the line's other notes are read
        double read;
        double expected; // the pitch the note should end at
    };
    const std::vector<Row> rows{
        {"a line tuned sharp, read just past half-way up", 0.28, 60.51, 60.28},
        {"a line tuned sharp, read at half-way", 0.3, 60.5, 60.3},
        {"a line tuned flat, read just short of half-way up", -0.18, 60.49, 60.82},
        {"a line tuned far sharp, read past half-way up", 0.4, 60.52, 60.4},
        // Guards: stay exactly as read.
        {"a line tuned sharp, read already at its tuned key", 0.28, 60.47, 60.47},
        {"a line tuned sharp, read clear of half-way", 0.28, 60.55, 60.55},
        {"a line tuned flat, read clear of half-way", -0.25, 60.45, 60.45},
        {"a line tuned close to the keys", 0.05, 60.51, 60.51},
        {"a line tuned a touch flat", -0.06, 60.49, 60.49},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto notes = readLine (row.tuning, row.read);
        ASSERT_EQ (notes.size(), kKeys.size());
        // The read itself counts in the line's tuning, a little.
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), row.expected, 0.05) << jobtest::describe (notes);
        EXPECT_EQ (notes[2].midiNote, (int)std::lround (row.expected)) << jobtest::describe (notes);
        // The pitch curve keeps its shape about the note's pitch.
        ASSERT_EQ (notes[2].pitchCurve.size(), 2u);
        EXPECT_NEAR (notes[2].pitchCurve[0].cents, notes[2].centsOffset - 10.0, 1e-6);
        EXPECT_NEAR (notes[2].pitchCurve[1].cents, notes[2].centsOffset + 10.0, 1e-6);
        for (size_t k = 0; k < kKeys.size(); ++k)
        {
            if (k != 2)
            {
                EXPECT_NEAR (jobtest::pitchOf (notes[k]), kKeys[k] + row.tuning, 1e-9) << jobtest::describe (notes);
            }
        }
    }
}

TEST (HalfwayTuningKeys, ALineTooShortToGiveATuningLeavesTheReadAsItIs)
{
    const auto notes = readLine (0.28, 60.51, 3);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_NEAR (jobtest::pitchOf (notes[2]), 60.51, 1e-9) << jobtest::describe (notes);
    EXPECT_EQ (notes[2].midiNote, 61);
}
