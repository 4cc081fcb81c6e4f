// A short piece read just ahead of a loud note, over a rest whose sound lies far under that note,
// is the leak of the note's onset into the frames before it and goes; straight after the note
// before, only a piece barely over the floor goes. A soft real note there, a soft piece a legato
// line hands on from the note before, a longer piece, a piece that does not touch
// the note after it, a piece before a note no longer than itself, and the take's first note stay.

#include "JobOnSamples.h"
#include "extraction/FaintLeadPieces.h"
#include "extraction/MidiPitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;

    // A harmonic tone of three partials over [from, to) at amplitude, 10 ms ramps at both ends,
    // added into samples.
    void addTone (std::vector<float>& samples, double midi, double from, double to, double amplitude)
    {
        const double partials[] = {1.0, 0.5, 0.3};
        for (auto i = (size_t)(from * kRate); i < samples.size() && (double)i / kRate < to; ++i)
        {
            const double t = (double)i / kRate;
            const double ramp = std::min ({1.0, (t - from) / 0.01, (to - t) / 0.01});
            double x = 0.0;
            for (int h = 1; h <= 3; ++h)
                x += partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (midi) * (t - from) + 0.4 * h);
            samples[i] += (float)(amplitude * ramp * x);
        }
    }

    std::vector<ExtractedNote> dropped (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        dropFaintPiecesReadJustAheadOfTheNextNote (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        return notes;
    }

    struct Row
    {
        const char* what;
        double pieceFrom, pieceTo;  // the piece the tracker read at 60
        double soundAmplitude;      // what actually sounds over the piece's span, at 60
        double nextFrom, nextTo;    // the loud note at 57 after it
        bool beforeNote;            // a note at 64 over [0, 0.3) before the rest
        bool goes;
    };
} // namespace

TEST (FaintLeadPieces, APieceFarUnderTheNoteItRunsIntoGoesAndOthersStay)
{
    const Row rows[] = {
        {"a leak over a silent rest", 0.43, 0.49, 0.0, 0.5, 1.2, true, true},
        {"a leak over a faint floor", 0.43, 0.49, 0.002, 0.5, 1.2, true, true},
        {"a soft real note a dozen dB under", 0.43, 0.49, 0.025, 0.5, 1.2, true, false},
        {"a soft note handed on from the note before", 0.31, 0.37, 0.01, 0.38, 1.2, true, false},
        {"a silent leak straight after the note before", 0.31, 0.37, 0.0, 0.38, 1.2, true, true},
        {"a longer piece", 0.36, 0.49, 0.0, 0.5, 1.2, true, false},
        {"a piece that does not touch the next note", 0.38, 0.44, 0.0, 0.5, 1.2, true, false},
        {"a piece before a note no longer than itself", 0.43, 0.49, 0.0, 0.5, 0.56, true, false},
        {"the take's first note", 0.43, 0.49, 0.0, 0.5, 1.2, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        if (row.beforeNote)
        {
            addTone (samples, 64.0, 0.0, 0.3, 0.1);
            notes.push_back (jobtest::noteAt (64, 0.0, 0.3));
        }
        if (row.soundAmplitude > 0.0)
            addTone (samples, 60.0, row.pieceFrom, row.pieceTo, row.soundAmplitude);
        addTone (samples, 57.0, row.nextFrom, row.nextTo, 0.1);
        notes.push_back (jobtest::noteAt (60, row.pieceFrom, row.pieceTo));
        notes.push_back (jobtest::noteAt (57, row.nextFrom, row.nextTo));
        // Something after the loud note, so the piece is never the take's last but one by chance.
        notes.push_back (jobtest::noteAt (62, 1.25, 1.35));
        addTone (samples, 62.0, 1.25, 1.35, 0.1);
        const auto out = dropped (samples, notes);
        ASSERT_EQ (out.size(), notes.size() - (row.goes ? 1 : 0)) << jobtest::describe (out);
        bool pieceKept = false;
        for (const auto& n : out)
        {
            if (n.midiNote == 60)
            {
                pieceKept = true;
                EXPECT_NEAR (jobtest::startSec (n), row.pieceFrom, 1e-6) << jobtest::describe (out);
            }
            if (n.midiNote == 57)
            {
                EXPECT_NEAR (jobtest::startSec (n), row.nextFrom, 1e-6) << jobtest::describe (out);
                EXPECT_NEAR (jobtest::endSec (n), row.nextTo, 1e-6) << jobtest::describe (out);
            }
        }
        EXPECT_EQ (pieceKept, !row.goes) << jobtest::describe (out);
    }
}

TEST (FaintLeadPieces, EveryFaintPieceInALineGoesAndItsNotesStay)
{
    // Three loud notes after rests, each with a leak read just ahead of it at another key.
    std::vector<float> samples ((size_t)(2.4 * kRate), 0.0f);
    std::vector<ExtractedNote> notes;
    const int keys[] = {57, 62, 65};
    for (int i = 0; i < 3; ++i)
    {
        const double from = 0.2 + 0.7 * i;
        addTone (samples, keys[i], from, from + 0.45, 0.1);
        if (i > 0)
            notes.push_back (jobtest::noteAt (keys[i] + 3, from - 0.07, from - 0.01));
        notes.push_back (jobtest::noteAt (keys[i], from, from + 0.45));
    }
    const auto out = dropped (samples, notes);
    ASSERT_EQ (out.size(), 3u) << jobtest::describe (out);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (out[(size_t)i].midiNote, keys[i]) << jobtest::describe (out);
        EXPECT_NEAR (jobtest::startSec (out[(size_t)i]), 0.2 + 0.7 * i, 1e-6) << jobtest::describe (out);
    }
}
