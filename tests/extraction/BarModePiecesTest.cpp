// A struck bar's ring read on as a note of its own at the bar's second mode (about 2.76 times its
// fundamental, some 17 semitones up) goes back into the bar's note; a note played there after the
// bar was damped, and the same partials held by a voice that does not ring, stay notes of their own.
// A stroke whose first frames read at its second mode, before its fundamental took them, is the
// start of the bar's note after it; a longer piece, one in the ring of an earlier stroke, and one
// of a voice that does not ring stay notes of their own.

#include "extraction/BarModePieces.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
} // namespace

TEST (BarModePieces, ABarsRingReadAtItsSecondModeGoesBackIntoTheBarsNote)
{
    struct Case
    {
        const char* what;
        bool rings;     // struck and left to ring, or held
        bool damped;    // the bar stopped where the second note starts, which is then struck
        size_t notesLeft;
    };
    const Case cases[] = {
        {"a bar's ring read on at its second mode", true, false, 1},
        {"a note struck at that step after the bar was damped", true, true, 2},
        {"the same partials held by a voice that does not ring", false, false, 2},
    };
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.03}};
    const double key = 72.0, split = 0.35;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.0 * kRate), 0.0f);
        std::vector<float> first (samples.size(), 0.0f);
        struck::addStroke (first, key, 0.1, bar, c.rings ? 0.3 : 100.0, 0.0, 0.0, c.rings);
        const auto stop = c.damped ? (size_t)(split * kRate) : samples.size();
        std::copy (first.begin(), first.begin() + (std::ptrdiff_t)stop, samples.begin());
        if (c.damped)
            struck::addStroke (samples, key + 17.0, split, bar, 0.3, 0.0, 0.0, true);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, split, (int)key), struck::noteAt (split, 0.8, (int)key + 17)};
        joinBarModePiecesToTheNoteBefore (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), c.notesLeft);
        EXPECT_EQ (notes[0].midiNote, (int)key);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, c.notesLeft == 1 ? 0.8 : split, 1e-9);
    }
}

TEST (BarModePieces, AStrokeReadAtItsSecondModeBeforeItsFundamentalStartsTheBarsNote)
{
    // The stroke's first frames read at the second mode, the rest of the note at the bar's key.
    struct Case
    {
        const char* what;
        bool rings;        // struck and left to ring, or held
        double pieceEnd;   // where the piece read at the mode ends; the key's note starts 10 ms on
        double struckAt;   // the stroke; the piece starts at 0.1
        size_t notesLeft;
    };
    const Case cases[] = {
        {"a stroke's opening read at its second mode", true, 0.16, 0.1, 1},
        {"the same partials held by a voice that does not ring", false, 0.16, 0.1, 2},
        {"a piece too long for a stroke's opening", true, 0.25, 0.1, 2},
        {"a piece in the ring of a stroke before it", true, 0.16, 0.04, 2},
    };
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.03}};
    const double key = 72.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.0 * kRate), 0.0f);
        struck::addStroke (samples, key, c.struckAt, bar, c.rings ? 0.3 : 100.0, 0.0, 0.0, c.rings);
        const double noteStart = c.pieceEnd + 0.01;
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, c.pieceEnd, (int)key + 17), struck::noteAt (noteStart, 0.8, (int)key)};
        joinBarModePiecesToTheNoteBefore (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), c.notesLeft);
        const auto& last = notes.back();
        EXPECT_EQ (last.midiNote, (int)key);
        EXPECT_NEAR (last.startBeat * 60.0 / kTempo, c.notesLeft == 1 ? 0.1 : noteStart, 1e-9);
        EXPECT_NEAR ((last.startBeat + last.lengthBeats) * 60.0 / kTempo, 0.8, 1e-9);
    }
}

TEST (BarModePieces, AStrokeOfAVoiceWhoseRingBarelyFallsStillStartsItsNote)
{
    // A long ring, falling some 9 dB a second and keeping its colour, too gentle for the voice to
    // count as struck as a whole; the note still falls from its stroke, where a held one does not.
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.03}};
    const double key = 72.0;
    for (const bool falls : {true, false})
    {
        SCOPED_TRACE (falls ? "a ring falling from its stroke" : "the same partials held");
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        struck::addStroke (samples, key, 0.1, bar, falls ? 1.0 : 100.0);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.16, (int)key + 17), struck::noteAt (0.17, 1.1, (int)key)};
        joinBarModePiecesToTheNoteBefore (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), falls ? 1u : 2u);
        EXPECT_EQ (notes.back().midiNote, (int)key);
        EXPECT_NEAR (notes.back().startBeat * 60.0 / kTempo, falls ? 0.1 : 0.17, 1e-9);
    }
}
