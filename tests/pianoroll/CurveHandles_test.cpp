/*
 * Checks that what is drawn for pitch curves agrees with the geometry used to hit and bend them.
 * In the rig tests, notes go into the sequence, a tick brings them to the roll's local list, and a
 * paint then yields both the image whose pixels are sampled and the hit zones that are queried.
 * Any change to the state or the notes therefore needs another paint before it is checked. The
 * last test needs no rig: it calls the bend and outline functions directly on hand-made notes.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/CurveHandles.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Point a keeps its default values and b sits at time 1.0, the note's end, so the curve ends rise
// semitones from the note's own pitch. The fill 3B82F6 has a red of 59, far below what orange()
// asks for, so the note's body can't pass for a handle.
NoteData bentNote (int note, double start, double length, double rise)
{
    NoteData n;
    n.noteNumber = note;
    n.startBeat = start;
    n.lengthBeats = length;
    n.customColours = true;
    n.colourA = n.colourB = 0xFF3B82F6u;
    PitchPoint a, b;
    b.time = 1.0;
    b.value = rise;
    n.pitchPoints = { a, b };
    return n;
}

bool orange (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 160 && c.getBlue() < 80; }
} // namespace

TEST (CurveHandles, EndHandleIsPaintedWhereItsHitAreaIs)
{
    rollrig::RollRig rig;
    rig.sequence.setNotesRenumbered ({ bentNote (70, 2.0, 2.0, 2.0) });
    rig.tick();
    // bentNote sets no id, so the one in use is read back, after the tick.
    const int id = rig->getLocalNotes()[0].id;
    rig->getState().selection.primaryNoteId = id;
    const auto image = rig.paint();
    rig.savePng (image, "end-handle.png");

    EndHandle expected;
    ASSERT_TRUE (endHandleFor (rig.view(), rig->getLocalNotes()[0], false, expected));
    const auto* zone = rig->getHitZones().topmostAt (expected.box.getCentre(), HitRegion::noteEndHandle);
    ASSERT_NE (zone, nullptr);
    EXPECT_EQ (zone->id, id);
    EXPECT_EQ (zone->rect, expected.hitArea);
    EXPECT_TRUE (expected.hitArea.contains (expected.box));
    // The arrowhead sits 12 px after the note's end, at the curve's end value (2 semitones up).
    EXPECT_FLOAT_EQ (expected.box.getX(), rig.view().beatToX (4.0) + 12.0f);
    // Note 70 with a rise of 2 ends at pitch 72; half a row is added to reach the middle of that
    // row.
    EXPECT_NEAR (expected.box.getCentreY(), rig.view().pitchToY (72.0) + rig.view().getRowHeight() / 2.0f, 1e-3);
    // Painted: the arrowhead's middle differs from the grid right of it.
    const auto c = expected.box.getCentre();
    // Both samples share one pixel row, so a difference comes from the arrowhead and not from
    // another row's shading.
    EXPECT_NE (image.getPixelAt ((int) c.x, (int) c.y), image.getPixelAt ((int) (expected.box.getRight() + 20.0f), (int) c.y));

    // Without a primary selection there is no handle and no zone.
    rig->getState().selection.primaryNoteId = -1;
    // The note stays selected here, which shows that selection alone gives no end handle.
    rig->getState().selection.noteIds = { id };
    rig.paint();
    EXPECT_EQ (rig->getHitZones().count (HitRegion::noteEndHandle), 0);

    // Hovered, it grows by a tenth about its centre.
    EndHandle grown;
    endHandleFor (rig.view(), rig->getLocalNotes()[0], true, grown);
    EXPECT_NEAR (grown.box.getWidth(), expected.box.getWidth() * 1.1f, 1e-4);
    EXPECT_LT (grown.box.getCentre().getDistanceFrom (expected.box.getCentre()), 1e-3f);
    EXPECT_EQ (grown.hitArea, expected.hitArea);
}

TEST (CurveHandles, HandlesShowForSelectedPointsWithTheEditingTools)
{
    rollrig::RollRig rig;
    auto n = bentNote (66, 2.0, 4.0, 0.0);
    n.pitchPoints[0].handleOutX = 0.2; // 0.8 beat to the right
    n.pitchPoints[0].handleOutY = -1.0; // one row down, clear of the point's pitch tag above it
    rig.sequence.setNotesRenumbered ({ n });
    rig.tick();
    const int id = rig->getLocalNotes()[0].id;
    rig->getMouse().selectedPoints = { { id, 0 } };
    const auto& v = rig.view();
    // Point 0 is at beat 2, so the handle ends at 2 + 4 * 0.2 = 2.8 beats, and one semitone below
    // 66 is 65.
    const juce::Point<float> end (v.beatToX (2.8), v.pitchToY (65.0) + v.getRowHeight() / 2.0f);

    struct Case { int tool; bool shown; };
    for (auto c : { Case { 0, true }, Case { 1, true }, Case { 4, true }, Case { 3, false }, Case { 6, false } })
    {
        rig->getState().currentTool = c.tool;
        const auto image = rig.paint();
        EXPECT_EQ (orange (image.getPixelAt ((int) end.x, (int) end.y)), c.shown) << c.tool;
    }
    // Handles of zero length are never shown.
    rig->getState().currentTool = 0;
    rig.sequence.editNote (id, [] (NoteData& note) { note.pitchPoints[0].handleOutX = note.pitchPoints[0].handleOutY = 0.0; });
    rig.tick();
    EXPECT_FALSE (orange (rig.paint().getPixelAt ((int) end.x, (int) end.y)));
}

TEST (CurveHandles, SharedBendFollowsTheLaterCurvedNote)
{
    auto flat = bentNote (60, 0.0, 4.0, 0.0);
    flat.pitchPoints.clear();
    flat.id = 1;
    auto later = bentNote (60, 2.0, 4.0, 4.0);
    later.id = 2;
    auto ghost = bentNote (60, 3.0, 4.0, -4.0);
    ghost.id = 3;
    ghost.ghosted = true;
    const NoteSequence::NoteList notes { flat, later, ghost };
    EXPECT_DOUBLE_EQ (sharedBendOffsetAt (notes, 1.0), 0.0);                      // only the flat one
    // Beat 3 lies in all three notes (0..4, 2..6 and 3..7), so this one call settles both the
    // choice between flat and curved and the skipping of the ghost.
    EXPECT_DOUBLE_EQ (sharedBendOffsetAt (notes, 3.0), later.pitchOffsetAt (3.0)); // the curved one wins, the ghost never
    EXPECT_DOUBLE_EQ (sharedBendOffsetAt (notes, 9.0), 0.0);
    // Beat 4 is halfway through 2..6, hence half of the 4-semitone rise.
    EXPECT_DOUBLE_EQ (ownBendOffsetAt (later, 4.0), 2.0);
    auto zero = later;
    zero.lengthBeats = 0.0;
    // A zero length leaves no span to place the beat in; the bend must come out as 0, not as a
    // NaN.
    EXPECT_DOUBLE_EQ (ownBendOffsetAt (zero, 2.0), 0.0);

    RollView v;
    v.width = 1000;
    v.height = 600;
    const auto bar = getNoteShapePath (v, flat, 0.5f);
    EXPECT_NEAR (bar.getBounds().getHeight(), v.getRowHeight(), 0.01);
    const auto curve = getNoteShapePath (v, later, 0.5f);
    EXPECT_GT (curve.getBounds().getHeight(), 4.0f * v.getRowHeight()); // traced along its 4-semitone rise
}
