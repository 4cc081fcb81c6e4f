// Point edits made while the LFO dialog is open on a run of a note's pitch points: the edited points
// reach the edit's base curve and the dialog on the roll's tick (and through a rebuild), the
// preview's own points are never taken for edits, and a rebuild leaves the LFO the dialog edits to
// the dialog while the note's other LFOs are rendered again.

#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/LfoRebuild.h"
#include "model/LfoShapes.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// A four-beat note of five pitch points, the dialog open on points 2..3 with a first preview in
// the note.
struct OpenSession
{
    rollrig::RollRig rig;
    int id = -1;
    const std::vector<PitchPoint> curve;

    explicit OpenSession (std::vector<PitchPoint> points = { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 0.0), pt (0.75, 1.0), pt (1.0, 0.0) })
        : curve (std::move (points))
    {
        id = rig.addNote (60, 1.0, 4.0);
        rig.sequence.setPitchPoints (id, curve);
        rig->resyncFromSequence();
    }
    void open (int first, int last)
    {
        rig->openLfoOnPointRange (id, first, last);
        ASSERT_NE (dialog(), nullptr);
        dialog()->cyclesSlider.setValue (3.0, juce::sendNotificationSync);
        ASSERT_GT (note().pitchPoints.size(), curve.size()) << "the preview stands in the note";
    }
    LFODialog* dialog() { return rig->getLfoDialog(); }
    NoteData note() { return *rig.sequence.findNote (id); }
    const LfoEditTarget& edit() { return rig->getState().lfoEditTarget; }
    void cancel()
    {
        juce::Component::SafePointer<LFODialog> open (dialog());
        open->onCancel();
        EXPECT_TRUE (testenv::waitFor ([&] { return open == nullptr; }));
    }
    // The note's pitch LFO i with its curve rendered over the note's points as they stand.
    void addLfo (double t0, double t1, int a, int b)
    {
        PitchLfo l;
        l.startTime = t0;
        l.endTime = t1;
        l.startAnchor = a;
        l.endAnchor = b;
        l.cycles = 2.0;
        l.shapePoints = lfoShapeSine();
        rebuildPitchLfo (l, note().pitchPoints);
        rig.sequence.addPitchLfo (id, l);
        rig->resyncFromSequence();
    }
};
} // namespace

// A tick with nothing edited writes nothing; an untied preview's ends (which carry the wave) are
// not taken for the base's; a point edited before the range and the range's last point, moved in
// the note, become the base on the next tick, the dialog's span follows, and Cancel gives the
// curve back with those edits.
TEST (LfoSessionSync, TheTickTakesEditedPointsIntoTheBaseAndLeavesThePreviewsOwn)
{
    OpenSession s;
    s.open (2, 3);
    const auto version = s.rig.sequence.getVersion();
    s.rig.tick();
    s.rig.tick();
    EXPECT_EQ (s.rig.sequence.getVersion(), version) << "nothing edited: the tick writes nothing";
    EXPECT_EQ (s.edit().savedPoints, s.curve);

    // Untied, the preview's first and last points are the wave's, 0.4 and 0.7 off the base.
    auto* d = s.dialog();
    d->shapeCanvas.tiedEndpoints = false;
    d->onPreview ({ pt (0.5, 0.4), pt (0.6, 2.0), pt (0.7, -1.0), pt (0.75, 1.7) });
    s.rig.tick();
    EXPECT_EQ (s.edit().savedPoints, s.curve) << "the preview's own ends are not edits";
    EXPECT_DOUBLE_EQ (d->spanEndValue, 1.0);
    d->shapeCanvas.tiedEndpoints = true;
    d->cyclesSlider.setValue (4.0, juce::sendNotificationSync);

    // Point 0 before the range and the range's last point (the last-but-one point of the note).
    auto points = s.note().pitchPoints;
    const int lastInNote = (int) points.size() - 2;
    s.rig.sequence.setPitchPointValue (s.id, 0, -0.5);
    s.rig.sequence.setPitchPointValue (s.id, lastInNote, 1.5);
    s.rig.tick();
    EXPECT_DOUBLE_EQ (s.edit().savedPoints[0].value, -0.5);
    EXPECT_DOUBLE_EQ (s.edit().savedPoints[3].value, 1.5);
    EXPECT_DOUBLE_EQ (s.edit().endValue, 1.5);
    EXPECT_DOUBLE_EQ (d->spanEndValue, 1.5) << "the dialog's range follows";
    EXPECT_DOUBLE_EQ (d->baseCurve (0.75), 1.5) << "and its base curve";
    EXPECT_DOUBLE_EQ (s.note().pitchPoints[0].value, -0.5) << "the preview written again keeps the edit";
    const auto followed = s.note().pitchPoints;
    s.rig.tick();
    EXPECT_EQ (s.note().pitchPoints, followed);

    s.cancel();
    auto expected = s.curve;
    expected[0].value = -0.5;
    expected[3].value = 1.5;
    EXPECT_EQ (s.note().pitchPoints, expected);
}

// With the dialog re-editing the note's second LFO, a Shift+Up on a point under the first LFO
// (not one of its anchors) renders that LFO again over the raised point, leaves the edited one (its
// curve taken out for the preview) to the dialog, and the edit's base takes the raised point.
TEST (LfoSessionSync, ARebuildLeavesTheDialogsLfoAndRendersTheOthers)
{
    OpenSession s ({ pt (0.0, 0.0), pt (0.2, 1.0), pt (0.4, 0.0), pt (0.6, 1.0), pt (0.8, 0.0), pt (1.0, 0.5) });
    s.addLfo (0.0, 0.4, 0, 2);
    s.addLfo (0.6, 0.8, 3, 4);
    s.rig->editPitchLfo (s.id, 1);
    ASSERT_NE (s.dialog(), nullptr);
    ASSERT_EQ (s.edit().existingIndex, 1);
    ASSERT_TRUE (s.note().pitchLfos[1].generatedPoints.empty()) << "the edited LFO sounds its preview";
    s.dialog()->cyclesSlider.setValue (3.0, juce::sendNotificationSync);

    s.rig->getState().currentTool = 1;
    s.rig->getMouse().selectedPoints = { { s.id, 1 } };
    const auto before = s.note().pitchLfos[0].generatedPoints;
    EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    const auto n = s.note();
    ASSERT_GT (n.pitchPoints[1].value, 1.0);
    EXPECT_DOUBLE_EQ (s.edit().savedPoints[1].value, n.pitchPoints[1].value) << "the base took the raised point";

    PitchLfo expected = n.pitchLfos[0];
    rebuildPitchLfo (expected, n.pitchPoints);
    ASSERT_NE (expected.generatedPoints, before);
    EXPECT_EQ (n.pitchLfos[0].generatedPoints, expected.generatedPoints) << "the other LFO follows the raised point";
    EXPECT_TRUE (n.pitchLfos[1].generatedPoints.empty()) << "the dialog's own LFO is left to it";
    s.cancel();
}

// Without a dialog, the point keys (Shift+Up, a nudge, Delete) leave every LFO of the edited note
// rendered over its new points.
TEST (LfoSessionSync, ThePointKeysRenderTheNotesLfosAgain)
{
    struct Row
    {
        const char* name;
        juce::KeyPress key;
    };
    const Row rows[] = {
        { "Shift+Up", juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0) },
        { "Right", juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0) },
        { "Delete", juce::KeyPress (juce::KeyPress::deleteKey) },
    };
    for (const auto& row : rows)
    {
        OpenSession s;
        s.addLfo (0.25, 1.0, -1, -1);
        s.rig->getState().currentTool = 1;
        s.rig->getMouse().selectedPoints = { { s.id, 2 } };
        const auto before = s.note();
        EXPECT_TRUE (s.rig.key (row.key)) << row.name;
        const auto n = s.note();
        ASSERT_NE (n.pitchPoints, before.pitchPoints) << row.name;
        PitchLfo expected = n.pitchLfos[0];
        rebuildPitchLfo (expected, n.pitchPoints);
        EXPECT_NE (expected.generatedPoints, before.pitchLfos[0].generatedPoints) << row.name;
        EXPECT_EQ (n.pitchLfos[0].generatedPoints, expected.generatedPoints) << row.name;
    }
}
