// Retuning notes on a sequence without any interface: points added to plain notes, curves moved
// point by point, flat notes moved as a whole, the root found among the notes, the preview text,
// one undo step and one publish per retune.

#include "transforms/Retune.h"
#include "transforms/TuningCatalogue.h"

#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

// The five-limit major table from C, worked out here: degree i's offset from its key in semitones.
double justOffset (int degree)
{
    const double r[12] = { 1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8 };
    return (cents (r[degree]) - 100.0 * degree) / 100.0;
}

const TuningPreset& fiveLimit()
{
    static const auto t = buildTuningCatalogue()[0];
    return t;
}

int add (NoteSequence& s, int key, double start, double length, std::vector<PitchPoint> points = {})
{
    auto n = testenv::makeNote (key, start, length);
    n.pitchPoints = std::move (points);
    return s.insertNote (n);
}

PitchPoint point (double time, double value)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    return p;
}

std::vector<std::pair<double, double>> pointsOf (NoteSequence& s, int id)
{
    std::vector<std::pair<double, double>> out;
    const auto note = s.findNote (id);
    if (!note)
        return out;
    for (const auto& p : note->pitchPoints)
        out.emplace_back (p.time, p.value);
    return out;
}

void expectPoints (NoteSequence& s, int id, const std::vector<std::pair<double, double>>& expected, const char* what)
{
    const auto actual = pointsOf (s, id);
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].first, expected[i].first, 1e-12) << what << " point " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, 1e-9) << what << " point " << i;
    }
}
} // namespace

TEST (Retune, SequencePlainNotesFixedRoot)
{
    NoteSequence s;
    const int e = add (s, 64, 0.0, 1.0);
    const int c = add (s, 60, 1.0, 1.0);
    const int g = add (s, 67, 2.0, 1.0);
    retuneSequenceNotes (s, { e, c }, fiveLimit(), true, 0, 440.0);
    expectPoints (s, e, { { 0.0, justOffset (4) }, { 1.0, justOffset (4) } }, "E");
    EXPECT_NEAR (justOffset (4), -0.1369, 5e-5);
    expectPoints (s, c, {}, "C");
    expectPoints (s, g, {}, "G is not selected");

    // At 442 Hz the reference shift reaches the root too.
    NoteSequence t;
    const int c442 = add (t, 60, 0.0, 1.0);
    retuneSequenceNotes (t, { c442 }, fiveLimit(), true, 0, 442.0);
    const double shift = cents (442.0 / 440.0) / 100.0;
    expectPoints (t, c442, { { 0.0, shift }, { 1.0, shift } }, "C at 442");
    EXPECT_NEAR (shift, 0.0785, 5e-5);
}

TEST (Retune, SequenceCurveMovesPointByPoint)
{
    NoteSequence s;
    const int id = add (s, 60, 0.0, 1.0, { point (0.0, 0.0), point (1.0, 2.0) });
    retuneSequenceNotes (s, { id }, fiveLimit(), true, 0, 440.0);
    expectPoints (s, id, { { 0.0, 0.0 }, { 1.0, 2.0 + justOffset (2) } }, "curve");
    EXPECT_NEAR (2.0 + justOffset (2), 2.0391, 5e-5);
}

TEST (Retune, SequenceRootFromTheLowestSelectedNote)
{
    // An E over a D: the E is the D's major second above... the ninth; against root D it is 9/8.
    NoteSequence s;
    const int d = add (s, 50, 0.0, 2.0);
    const int e = add (s, 64, 0.0, 2.0);
    const int low = add (s, 40, 0.0, 2.0); // not selected, so not the root
    retuneSequenceNotes (s, { d, e }, fiveLimit(), false, 0, 440.0);
    expectPoints (s, e, { { 0.0, justOffset (2) }, { 1.0, justOffset (2) } }, "E over D");
    expectPoints (s, d, {}, "the root itself");
    expectPoints (s, low, {}, "unselected");
}

TEST (Retune, NoteToTuning)
{
    NoteSequence s;
    const int e = add (s, 64, 0.0, 1.0);
    const int c = add (s, 60, 0.0, 1.0);
    const auto context = s.getNotes();

    // An empty filter changes nothing.
    const std::set<int> none;
    const auto before = s.getVersion();
    EXPECT_FALSE (retuneNoteToTuning (s, e, fiveLimit(), context, 440.0, -1, &none));
    EXPECT_EQ (s.getVersion(), before);
    EXPECT_TRUE (pointsOf (s, e).empty());
    EXPECT_FALSE (retuneNoteToTuning (s, 999, fiveLimit(), context, 440.0, -1));

    // Auto root: the C under the E's start.
    EXPECT_TRUE (retuneNoteToTuning (s, e, fiveLimit(), context, 440.0, -1));
    expectPoints (s, e, { { 0.0, justOffset (4) }, { 1.0, justOffset (4) } }, "E over C");
    // Again: already there, nothing written.
    const auto after = s.getVersion();
    EXPECT_FALSE (retuneNoteToTuning (s, e, fiveLimit(), s.getNotes(), 440.0, -1));
    EXPECT_EQ (s.getVersion(), after);
    // The root itself stays.
    EXPECT_FALSE (retuneNoteToTuning (s, c, fiveLimit(), context, 440.0, -1));

    // Alone, a note is its own root: only the reference shift.
    NoteSequence alone;
    const int a = add (alone, 64, 0.0, 1.0);
    EXPECT_TRUE (retuneNoteToTuning (alone, a, fiveLimit(), alone.getNotes(), 442.0, -1));
    const double shift = cents (442.0 / 440.0) / 100.0;
    expectPoints (alone, a, { { 0.0, shift }, { 1.0, shift } }, "alone at 442");
}

TEST (Retune, NoteToTuningFlatAndCurved)
{
    // A flat note bent up two semitones sounds as a D: it moves as a whole to D's tuned pitch.
    NoteSequence s;
    const int flat = add (s, 60, 0.0, 1.0, { point (0.0, 2.0), point (0.5, 2.0), point (1.0, 2.0) });
    EXPECT_TRUE (retuneNoteToTuning (s, flat, fiveLimit(), {}, 440.0, 0));
    const double d = 2.0 + justOffset (2);
    expectPoints (s, flat, { { 0.0, d }, { 0.5, d }, { 1.0, d } }, "flat");

    // A curve moves point by point to the nearest tuned pitch; a filter limits it to some points.
    const int curve = add (s, 60, 2.0, 1.0, { point (0.0, 0.1), point (0.5, 4.2), point (1.0, 6.9) });
    const std::set<int> middle { 1 };
    EXPECT_TRUE (retuneNoteToTuning (s, curve, fiveLimit(), {}, 440.0, 0, &middle));
    expectPoints (s, curve, { { 0.0, 0.1 }, { 0.5, 4.0 + justOffset (4) }, { 1.0, 6.9 } }, "middle only");
    EXPECT_TRUE (retuneNoteToTuning (s, curve, fiveLimit(), {}, 440.0, 0));
    expectPoints (s, curve, { { 0.0, 0.0 }, { 0.5, 4.0 + justOffset (4) }, { 1.0, 7.0 + justOffset (7) } }, "all");

    // An equal division from C ignores roots: 19-EDO's nearest step to a raised C#.
    const auto nineteen = buildTuningCatalogue()[7];
    const int edo = add (s, 60, 4.0, 1.0, { point (0.0, 0.0), point (1.0, 1.3) });
    EXPECT_TRUE (retuneNoteToTuning (s, edo, nineteen, {}, 440.0, -1));
    const double step = 12.0 / 19.0;
    expectPoints (s, edo, { { 0.0, 0.0 }, { 1.0, 2 * step } }, "19 steps");
}

TEST (Retune, Describe)
{
    const auto e = testenv::makeNote (64, 0.0, 1.0);
    const juce::String cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (describeNoteRetune (e, fiveLimit(), 0, 440.0), "E5   -13.7" + cent + "  (flatter)");
    EXPECT_EQ (describeNoteRetune (e, fiveLimit(), 0, 440.0, 60), "C5   no change");
    EXPECT_EQ (describeNoteRetune (e, fiveLimit(), 0, 440.0, 62), "D5   +3.9" + cent + "  (sharper)");
    EXPECT_EQ (describeNoteRetune (e, fiveLimit(), 4, 440.0), "E5   no change") << "E as the root";
}

TEST (Retune, HundredNotesPublishOnceAndUndoInOneStep)
{
    NoteSequence s;
    std::set<int> ids;
    for (int i = 0; i < 100; ++i)
        ids.insert (add (s, 60 + i % 12, i * 0.5, 0.5, i % 3 == 0 ? std::vector<PitchPoint> { point (0.0, 0.0), point (1.0, 1.0) }
                                                                    : std::vector<PitchPoint> {}));
    const auto original = s.getNotes();
    s.pushUndoState();
    const auto before = s.getVersion();
    retuneSequenceNotes (s, ids, fiveLimit(), true, 0, 442.0);
    EXPECT_EQ (s.getVersion(), before + 1) << "one publish for the whole retune";
    int changed = 0;
    const auto retuned = s.getNotes();
    for (size_t i = 0; i < retuned.size(); ++i)
        changed += retuned[i].pitchPoints != original[i].pitchPoints ? 1 : 0;
    EXPECT_EQ (changed, 100);

    ASSERT_TRUE (s.canUndo());
    s.undo();
    const auto back = s.getNotes();
    ASSERT_EQ (back.size(), original.size());
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ (back[i].pitchPoints, original[i].pitchPoints) << i;
}
