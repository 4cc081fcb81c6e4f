// A short piece after a rest, read at a partial of the tone it runs straight into, is that note's
// opening: the note starts where the piece did. A real short note before a longer one, a piece
// far quieter than the note after it, and a piece a legato line hands on from the note before
// stay as they are. An opening too short for a run's note is its note's start on a weaker read of
// the next key.

#include "JobOnSamples.h"
#include "extraction/MidiPitch.h"
#include "extraction/OpeningPieces.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;

    // A harmonic tone of four partials over [from, to) at amplitude, 10 ms ramps at both ends,
    // added into samples.
    void addTone (std::vector<float>& samples, double midi, double from, double to, double amplitude)
    {
        const double partials[] = {1.0, 0.6, 0.4, 0.25};
        for (auto i = (size_t)(from * kRate); i < samples.size() && (double)i / kRate < to; ++i)
        {
            const double t = (double)i / kRate;
            const double ramp = std::min ({1.0, (t - from) / 0.01, (to - t) / 0.01});
            double x = 0.0;
            for (int h = 1; h <= 4; ++h)
                x += partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (midi) * (t - from) + 0.3 * h);
            samples[i] += (float)(amplitude * ramp * x);
        }
    }

    std::vector<ExtractedNote> joined (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        joinOpeningPiecesToTheNoteTheyRunInto (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        return notes;
    }
} // namespace

TEST (OpeningPieces, AnOpeningReadAtAPartialOfTheNoteAfterItStartsThatNote)
{
    // One tone at 57 from 0.3 s; the tracker read its first 80 ms at the third partial (76) or
    // the octave (69), and the rest at 57.
    std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
    addTone (samples, 57.0, 0.3, 1.0, 0.1);
    for (const int misread : {76, 69})
    {
        SCOPED_TRACE (misread);
        const auto notes = joined (samples, {jobtest::noteAt (misread, 0.3, 0.38), jobtest::noteAt (57, 0.39, 1.0)});
        ASSERT_EQ (notes.size(), 1u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.3, 1e-6) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[0]), 1.0, 1e-6) << jobtest::describe (notes);
    }
    {
        SCOPED_TRACE ("the take's first note, a note ringing on before a rest");
        std::vector<float> withBefore = samples;
        addTone (withBefore, 62.0, 0.0, 0.2, 0.1);
        const auto notes = joined (withBefore, {jobtest::noteAt (62, 0.0, 0.2), jobtest::noteAt (76, 0.3, 0.38),
                                                jobtest::noteAt (57, 0.39, 1.0)});
        ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, 62);
        EXPECT_EQ (notes[1].midiNote, 57);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.3, 1e-6) << jobtest::describe (notes);
    }
}

TEST (OpeningPieces, ARealShortNoteBeforeALongerOneKeepsItsOwnKeyAndOnset)
{
    // 64 for 80 ms, then 57: the piece sounds its own key, not the next one's.
    std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
    addTone (samples, 64.0, 0.3, 0.39, 0.1);
    addTone (samples, 57.0, 0.39, 1.0, 0.1);
    const auto notes = joined (samples, {jobtest::noteAt (64, 0.3, 0.38), jobtest::noteAt (57, 0.39, 1.0)});
    ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
    EXPECT_EQ (notes[0].midiNote, 64);
    EXPECT_NEAR (jobtest::startSec (notes[1]), 0.39, 1e-6) << jobtest::describe (notes);
}

TEST (OpeningPieces, AFaintPieceBeforeTheNotesOwnOnsetIsNotItsOpening)
{
    // The next key sounds under the piece, but 20 dB under the note's own opening: a stray sound
    // before the onset, and joining would start the note 90 ms early.
    std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
    addTone (samples, 57.0, 0.3, 0.39, 0.01);
    addTone (samples, 57.0, 0.39, 1.0, 0.1);
    const auto notes = joined (samples, {jobtest::noteAt (76, 0.3, 0.38), jobtest::noteAt (57, 0.39, 1.0)});
    ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
    EXPECT_NEAR (jobtest::startSec (notes[1]), 0.39, 1e-6) << jobtest::describe (notes);
}

TEST (OpeningPieces, APieceALegatoLineHandsOnIsLeftAlone)
{
    // The same misread opening, but right after another note (no rest): a run's note.
    std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
    addTone (samples, 62.0, 0.1, 0.3, 0.1);
    addTone (samples, 57.0, 0.3, 1.0, 0.1);
    const auto notes = joined (samples, {jobtest::noteAt (62, 0.1, 0.29), jobtest::noteAt (76, 0.3, 0.38),
                                         jobtest::noteAt (57, 0.39, 1.0)});
    ASSERT_EQ (notes.size(), 3u) << jobtest::describe (notes);
    EXPECT_EQ (notes[1].midiNote, 76);
}

TEST (OpeningPieces, AnOpeningTooShortForARunsNoteNeedsItsNextKeyLessStrongly)
{
    // The note at 57 sounds from 0.3 s; over its first frames a scoop's neighbouring key (59)
    // sounds a little over it. Shorter than a run's note, the piece is the note's opening; as long
    // as one, the same sound keeps its own key.
    struct Row
    {
        double pieceSec;
        bool joined;
    };
    for (const Row row : {Row{0.05, true}, Row{0.08, false}})
    {
        SCOPED_TRACE (row.pieceSec);
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        addTone (samples, 57.0, 0.3, 1.0, 0.1);
        addTone (samples, 59.0, 0.3, 0.3 + row.pieceSec, 0.12);
        const double nextStart = 0.3 + row.pieceSec + 0.005;
        const auto notes =
            joined (samples, {jobtest::noteAt (59, 0.3, 0.3 + row.pieceSec), jobtest::noteAt (57, nextStart, 1.0)});
        ASSERT_EQ (notes.size(), row.joined ? 1u : 2u) << jobtest::describe (notes);
        EXPECT_EQ (notes.back().midiNote, 57);
        EXPECT_NEAR (jobtest::startSec (notes.back()), row.joined ? 0.3 : nextStart, 1e-6) << jobtest::describe (notes);
    }
}
