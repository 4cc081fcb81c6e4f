// A struck bar's ring read on as a piece at another key, with no stroke of its own, goes; a key
// really struck there (loud or soft, under the ring), a piece long after the note, and the same
// piece in a voice that holds its notes or whose partials are a string's harmonics, stay notes of
// their own. So does a bell's long ring read at a beating partial as it grows again, while a key
// entering softly with partials of its own, the ringing key entering again, and a note that
// hardly dies stay.

#include "extraction/StrokelessPieces.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    const std::vector<std::pair<double, double>> kBar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.03}};
    const std::vector<std::pair<double, double>> kString = {{1.0, 0.2}, {2.0, 0.08}, {3.0, 0.05}, {4.0, 0.03}};

    // Runs the pass on the samples rounded to 16 bits, as a rendering is (the rounding leaves a
    // floor of noise in the upper band, where a ring's far partials have died), and checks that
    // only the last note went, if any, and the others kept their keys and timing.
    void expectOnlyTheLastPieceDroppedIf (bool dropped, std::vector<float>& samples, std::vector<ExtractedNote>& notes)
    {
        for (auto& x : samples)
            x = (float)(std::round (x * 32767.0) / 32767.0);
        const auto before = notes;
        dropPiecesThatOpenWithoutAStroke (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), dropped ? before.size() - 1 : before.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (notes[i].midiNote, before[i].midiNote);
            EXPECT_NEAR (notes[i].startBeat, before[i].startBeat, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats, before[i].lengthBeats, 1e-9);
        }
    }
} // namespace

TEST (StrokelessPieces, ARingReadAtAnotherKeyWithoutAStrokeGoes)
{
    struct Case
    {
        const char* what;
        bool rings;          // the voice struck and left to ring, or held
        bool harmonic;       // a string's partials rather than a bar's
        double strokeLevel;  // the piece's key struck at its start at this share of the strokes before (0: not struck)
        double pieceGapSec;  // the piece starts this long after the last note ends
        bool dropped;
    };
    const Case cases[] = {
        {"the ring read on at another key", true, false, 0.0, 0.0, true},
        {"the ring read on after a short break", true, false, 0.0, 0.05, true},
        {"a key struck there", true, false, 1.0, 0.0, false},
        {"a key struck softly under the ring", true, false, 0.25, 0.0, false},
        {"the ring read on long after the note", true, false, 0.0, 0.3, false},
        {"the same piece in a voice that holds its notes", false, false, 0.0, 0.0, false},
        {"the same piece in a struck string's ring", true, true, 0.0, 0.0, false},
    };
    // Two strokes before the last note, so the voice shows how it rings; the piece follows the last.
    const double keys[] = {67.0, 69.0, 72.0}, starts[] = {0.1, 0.4, 0.7}, pieceKey = 65.0, lastEnd = 1.1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.9 * kRate), 0.0f);
        const double decay = c.rings ? 0.3 : 100.0;
        const auto& partials = c.harmonic ? kString : kBar;
        std::vector<ExtractedNote> notes;
        for (int i = 0; i < 3; ++i)
        {
            struck::addStroke (samples, keys[i], starts[i], partials, decay, 0.0, 0.0, c.rings);
            notes.push_back (struck::noteAt (starts[i], i < 2 ? starts[i + 1] : lastEnd, (int)keys[i]));
        }
        const double pieceStart = lastEnd + c.pieceGapSec;
        if (c.strokeLevel > 0.0)
        {
            std::vector<std::pair<double, double>> softer;
            for (const auto& [ratio, amplitude] : partials)
                softer.push_back ({ratio, amplitude * c.strokeLevel});
            struck::addStroke (samples, pieceKey, pieceStart, softer, decay, 0.0, 0.0, c.rings);
        }
        notes.push_back (struck::noteAt (pieceStart, pieceStart + 0.3, (int)pieceKey));
        ASSERT_EQ (notes.size(), 4u);
        expectOnlyTheLastPieceDroppedIf (c.dropped, samples, notes);
    }
}

TEST (StrokelessPieces, ABeatOfALongRingReadAtAnotherKeyGoes)
{
    // A bell: the last stroke rings on long, one of its partials (at pieceKey's pitch; a string's
    // second harmonic) beating so that it grows again out of a trough just before the piece is
    // read there.
    struct Case
    {
        const char* what;
        double decaySec;     // how fast the voice's strokes die away (100: a held voice)
        double lastDecaySec; // how fast the last one does
        bool harmonic;       // a string's partials rather than a bell's
        int addedKey;        // a key added at the piece's start (0: none)
        double addedLevel;   // its level
        bool addedStruck;    // struck (the voice's partials from a click), or entering without a stroke
        bool dropped;
    };
    const Case cases[] = {
        {"a beat of the ring read at another key", 0.3, 0.3, false, 0, 0.0, false, true},
        {"the beating partial's key struck softly there", 0.3, 0.3, false, 64, 0.25, true, false},
        {"a new key entering softly there", 0.3, 0.3, false, 62, 0.02, false, false},
        {"the ringing key entering again softly under its ring", 0.3, 0.3, false, 72, 0.02, false, false},
        {"a beating partial of a note that hardly dies", 0.3, 3.0, false, 0, 0.0, false, false},
        {"a held voice's partial beating there", 100.0, 100.0, false, 0, 0.0, false, false},
        {"a struck string's partial beating there", 0.3, 0.3, true, 0, 0.0, false, false},
    };
    const double keys[] = {67.0, 69.0, 72.0}, starts[] = {0.1, 0.4, 0.7}, lastEnd = 1.3;
    const int pieceKey = 64;
    // The beating partial's trough falls just ahead of the piece, so its key grows at the read.
    const double beatHz = 1.5 / (lastEnd - starts[2] - 0.045);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        const double decay = c.decaySec;
        const bool rings = c.decaySec < 10.0;
        const auto& partials = c.harmonic ? kString : kBar;
        std::vector<ExtractedNote> notes;
        for (int i = 0; i < 3; ++i)
        {
            struck::addStroke (samples, keys[i], starts[i], partials, i < 2 ? decay : c.lastDecaySec, 0.0, 0.0, rings);
            notes.push_back (struck::noteAt (starts[i], i < 2 ? starts[i + 1] : lastEnd, (int)keys[i]));
        }
        const double ratio = std::pow (2.0, (pieceKey - keys[2]) / 12.0);
        struck::addStroke (samples, keys[2], starts[2], {{c.harmonic ? 2.0 : ratio, 0.1}}, c.lastDecaySec, beatHz, 1.0);
        if (c.addedKey > 0 && c.addedStruck)
        {
            std::vector<std::pair<double, double>> softer;
            for (const auto& [r, amplitude] : partials)
                softer.push_back ({r, amplitude * c.addedLevel});
            struck::addStroke (samples, c.addedKey, lastEnd, softer, decay, 0.0, 0.0, rings);
        }
        else if (c.addedKey > 0)
            struck::addEnteringTone (samples, c.addedKey, lastEnd, {{1.0, c.addedLevel}, {2.0, 0.5 * c.addedLevel}},
                                     0.03);
        const int readKey = c.harmonic ? (int)keys[2] + 12 : pieceKey;
        notes.push_back (struck::noteAt (lastEnd, lastEnd + 0.3, c.addedKey > 0 ? c.addedKey : readKey));
        ASSERT_EQ (notes.size(), 4u);
        expectOnlyTheLastPieceDroppedIf (c.dropped, samples, notes);
    }
}
