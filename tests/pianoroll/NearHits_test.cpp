// The pointer's hit tests on a big sketch look only at the notes near the pointer and the notes
// that draw beyond their span (selected, current, hovered, with selected points): they must answer
// as the same tests over every note do, everywhere in the view.

#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/EdgeHits.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillotone;

namespace
{
// Flat, bent and linked notes over 60 beats; one bent note's handle reaches three note lengths on.
NoteSequence::NoteList nearHitSketch()
{
    std::mt19937 rng (21);
    std::uniform_real_distribution<double> start (0.0, 60.0), len (0.25, 2.0), bend (-1.5, 1.5);
    std::uniform_int_distribution<int> pitch (60, 76);
    NoteSequence::NoteList notes;
    for (int i = 0; i < 400; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        if (i % 2 == 0)
            for (int p = 0; p < 4; ++p)
            {
                PitchPoint pt;
                pt.time = p / 3.0;
                pt.value = bend (rng);
                pt.handleInX = -0.05;
                pt.handleOutX = 0.05;
                n.pitchPoints.push_back (pt);
            }
        if (i % 9 == 0)
            n.stackGroup = 1 + i % 4; // a smart copy: its link badge sits before its start
        notes.push_back (n);
    }
    auto& far = notes[1];
    far.startBeat = 2.0;
    far.lengthBeats = 1.0;
    far.noteNumber = 68;
    far.pitchPoints = { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } };
    far.pitchPoints[1].handleOutX = 3.0; // far past the note's end
    far.pitchPoints[1].handleOutY = 1.0;
    far.pitchPoints[1].handleInX = -2.0;
    return notes;
}
} // namespace

TEST (NearHits, TheHitTestsOverTheNotesNearThePointerAnswerAsOverEveryNote)
{
    rollrig::RollRig rig (1000, 600);
    rig.sequence.setNotesRenumbered (nearHitSketch());
    rig.tick();
    auto& view = rig.view();
    view.scrollX = 0.0f;
    auto& state = rig->getState();
    const auto& notes = rig->getLocalNotes();
    const int farId = notes[1].id;
    state.selection.noteIds = { farId, notes[7].id };
    state.selection.primaryNoteId = farId;
    rig->getMouse().selectedPoints = { { farId, 1 } };
    state.currentTool = 0; // the Pencil shows the selected points' handles
    rig.paint();

    auto ctx = rig->context();
    const RollPointerAdapter roll (ctx, rig->getMouse());
    const notehits::Scene all { view, state.selection, notes };
    const notehits::Scene allScaled { view, state.selection, notes, currentUiScaleFactor() };
    const auto geometry = edges::geometryOf (roll);

    struct Count
    {
        const char* name;
        int hits = 0, differing = 0;
    };
    Count counts[] = { { "note" }, { "ghosted too" }, { "point" }, { "start edge" }, { "end edge" }, { "curve" },
                       { "handle" }, { "badge" }, { "lfo curve" }, { "link badge" }, { "grip" } };
    const auto tally = [&] (int which, bool hit, bool same) {
        counts[which].hits += hit ? 1 : 0;
        counts[which].differing += same ? 0 : 1;
    };
    const auto area = view.getNoteArea();
    for (float y = area[1]; y < area[1] + area[3]; y += 3.0f)
        for (float x = area[0]; x < area[0] + area[2]; x += 3.0f)
        {
            const int note = roll.findNoteIdAt (x, y, false);
            tally (0, note >= 0, note == notehits::findNoteIdAt (all, x, y, false));
            const int ghosted = roll.findNoteIdAt (x, y, true);
            tally (1, ghosted >= 0, ghosted == notehits::findNoteIdAt (all, x, y, true));
            const auto point = roll.hitTestPitchPoint (x, y);
            tally (2, point.first >= 0, point == notehits::hitTestNote (allScaled, x, y, 12.0f));
            const int start = roll.hitTestNoteStartEdge (x, y);
            tally (3, start >= 0, start == notehits::hitTestNoteStartEdge (all, x, y));
            const int end = edges::endEdgeCandidate (roll.notesNearX (x), geometry, x, y);
            tally (4, end >= 0, end == edges::endEdgeCandidate (notes, geometry, x, y));
            const auto curve = roll.hitTestPitchCurve (x, y);
            tally (5, curve.first >= 0, curve == notehits::hitTestCurveSegment (allScaled, x, y));
            bool in = false;
            const auto handle = roll.hitTestBezierHandle (x, y);
            tally (6, handle.first >= 0, handle == notehits::hitTestShownBezierHandle (all, state, rig->getMouse().selectedPoints, x, y, in));
            const int badge = roll.hitTestCurveBadge (x, y);
            tally (7, badge >= 0, badge == notehits::hitTestCurveBadge (allScaled, x, y));
            const auto lfo = roll.hitTestLfoCurve (x, y);
            tally (8, lfo.first >= 0, lfo == notehits::hitTestSegmentUnderLfo (allScaled, x, y));
            const int link = roll.hitTestSmartCopyBadge (x, y);
            tally (9, link >= 0, link == notehits::hitTestSmartCopyBadge (all, x, y));
            int grip = -1;
            for (const auto& n : notes)
            {
                juce::Rectangle<float> drawn, grab;
                if (notehits::getNoteMoveHandleRects (all, n, drawn, grab) && grab.contains (x, y))
                {
                    grip = n.id;
                    break;
                }
            }
            const int gripNear = roll.hitTestNoteMoveHandle (x, y);
            tally (10, gripNear >= 0, gripNear == grip);
        }
    for (const auto& c : counts)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.differing, 0);
    }
    // The sketch puts something of each kind under the pointer somewhere (the LFO test has no LFO
    // to find here, and asks only that it agrees).
    for (int which : { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10 })
        EXPECT_GT (counts[which].hits, 0) << counts[which].name;
    // The selected note's handle end lies far past its span, where only the named notes reach.
    const auto handleEnd = notehits::pitchPointPosition (view, notes[1], 1)
                           + juce::Point<float> (view.getPixelsPerBeat() * 3.0f, -view.getRowHeight() * 1.0f);
    bool in = false;
    EXPECT_EQ (notehits::hitTestShownBezierHandle (all, state, rig->getMouse().selectedPoints, handleEnd.x, handleEnd.y, in).first, farId);
    EXPECT_EQ (roll.hitTestBezierHandle (handleEnd.x, handleEnd.y).first, farId);

}
