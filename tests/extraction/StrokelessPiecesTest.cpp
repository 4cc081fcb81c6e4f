// A struck bar's ring read on as a piece at another key, with no stroke of its own, goes; a key
// really struck there (loud or soft, under the ring), a piece long after the note, and the same
// piece in a voice that holds its notes or whose partials are a string's harmonics, stay notes of
// their own.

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
        // Written as 16-bit samples, as a rendering is: the rounding leaves a floor of noise in
        // the upper band, where a ring's far partials have died.
        for (auto& x : samples)
            x = (float)(std::round (x * 32767.0) / 32767.0);
        const auto before = notes;
        dropPiecesThatOpenWithoutAStroke (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), c.dropped ? 3u : 4u);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (notes[i].midiNote, before[i].midiNote);
            EXPECT_NEAR (notes[i].startBeat, before[i].startBeat, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats, before[i].lengthBeats, 1e-9);
        }
    }
}
