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
#include "pianoroll/tuning/TuningSnap.h"
#include "settings/AppSettings.h"
#include "support/WaitFor.h"
#include "transforms/TuningCatalogue.h"

#include <gtest/gtest.h>

#include <functional>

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
    // Two LFOs over a six-point curve, the dialog re-editing the second (points 3..4), with a preview.
    static std::vector<PitchPoint> sixPoints()
    {
        return { pt (0.0, 0.0), pt (0.2, 1.0), pt (0.4, 0.0), pt (0.6, 1.0), pt (0.8, 0.0), pt (1.0, 0.5) };
    }
    void editSecondOfTwoLfos()
    {
        addLfo (0.0, 0.4, 0, 2);
        addLfo (0.6, 0.8, 3, 4);
        rig->editPitchLfo (id, 1);
        ASSERT_NE (dialog(), nullptr);
        ASSERT_EQ (edit().existingIndex, 1);
        ASSERT_TRUE (note().pitchLfos[1].generatedPoints.empty()) << "the edited LFO sounds its preview";
        dialog()->cyclesSlider.setValue (3.0, juce::sendNotificationSync);
    }
    // The first LFO is rendered over the note's points as they stand, and the dialog's is left alone.
    void expectOtherLfoRenderedAndDialogsLeft (const std::vector<PitchPoint>& otherBefore, const char* what)
    {
        const auto n = note();
        PitchLfo expected = n.pitchLfos[0];
        rebuildPitchLfo (expected, n.pitchPoints);
        EXPECT_NE (expected.generatedPoints, otherBefore) << what;
        EXPECT_EQ (n.pitchLfos[0].generatedPoints, expected.generatedPoints) << what << ": the other LFO follows";
        EXPECT_TRUE (n.pitchLfos[1].generatedPoints.empty()) << what << ": the dialog's own LFO is left to it";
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
    OpenSession s (OpenSession::sixPoints());
    s.editSecondOfTwoLfos();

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

// With the dialog re-editing the note's second LFO, edits that move a point under the first LFO
// from outside the dialog (a tuning snap of the point; Adjust Timing, which writes inside one batch)
// render the first LFO again over the moved point, leave the dialog's LFO to the dialog, and the
// edit's base takes the moved point.
TEST (LfoSessionSync, EditsFromOutsideTheDialogRenderTheOtherLfosAndLeaveTheDialogsOwn)
{
    struct Row
    {
        const char* name;
        std::function<void (OpenSession&)> edit;
    };
    const Row rows[] = {
        { "tuning snap",
          [] (OpenSession& s)
          {
              auto& state = s.rig->getState();
              const auto catalogue = buildTuningCatalogue();
              for (size_t i = 0; i < catalogue.size(); ++i)
                  if (catalogue[i].name == "5-Limit Major")
                      state.tuningId = (int) i;
              state.tuningSnapOn = true;
              state.tuningRootSource = 1;
              state.scaleRoot = 0;
              s.rig->loadSelectedTuning();
              ASSERT_TRUE (state.hasActiveTuning);
              snapPitchPointsToTuning (*s.rig, { { s.id, 1 } });
          } },
        { "Adjust Timing",
          [] (OpenSession& s)
          {
              s.rig->getMouse().selectedPoints = { { s.id, 1 } };
              AppSettings::instance().adjustTimingLast = "0,1.000000,3,0,0"; // a sixteenth later
              ASSERT_TRUE (s.rig->repeatTimingAdjust()) << s.rig.statusMessages.joinIntoString ("|");
          } },
    };
    for (const auto& row : rows)
    {
        OpenSession s (OpenSession::sixPoints());
        s.editSecondOfTwoLfos();
        const auto before = s.note();
        row.edit (s);
        const auto moved = s.note().pitchPoints[1];
        ASSERT_FALSE (moved == before.pitchPoints[1]) << row.name << ": the point moved";
        s.expectOtherLfoRenderedAndDialogsLeft (before.pitchLfos[0].generatedPoints, row.name);
        s.rig.tick();
        EXPECT_DOUBLE_EQ (s.edit().savedPoints[1].time, moved.time) << row.name << ": the base took the point";
        EXPECT_DOUBLE_EQ (s.edit().savedPoints[1].value, moved.value) << row.name;
        s.cancel();
    }
    AppSettings::instance().adjustTimingLast = {};
}

// An Alt+click in the grid over the note (the Pencil's point drawing) while the dialog is open, before, inside
// and after the dialog's range: the point joins the edit's base where its time puts it, the range
// keeps its own two points, the next ticks leave the base as it is, the first LFO is rendered over
// the new curve when the point falls under it, and Cancel gives back the curve with the new point.
TEST (LfoSessionSync, APointClickedInWhileTheDialogIsOpenJoinsTheEditsBase)
{
    struct Row
    {
        const char* name;
        double t;
        bool underFirstLfo;
    };
    for (const auto& row : { Row { "under the first LFO", 0.3, true }, Row { "before the range", 0.5, false }, Row { "inside it", 0.7, false },
                             Row { "after it", 0.9, false } })
    {
        SCOPED_TRACE (row.name);
        OpenSession s (OpenSession::sixPoints());
        s.editSecondOfTwoLfos();
        const auto before = s.note();
        // Row 60 in the middle of the grid, clear of the panels below it, a beat 100 pixels wide.
        auto& view = s.rig.view();
        view.scrollY = 127.0f - 60.0f - 0.5f * (float) (view.getNoteArea()[3] / view.getRowHeight());
        view.zoomX = 100.0f / (view.getPixelsPerBeat() / view.zoomX);
        s.rig.paint();
        // Alt in the empty grid above the current note draws a point into its curve at that beat.
        s.rig->getState().selection.primaryNoteId = s.id;
        const auto p = s.rig.at (1.0 + 4.0 * row.t, 66.0);
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        s.rig.press (p, alt);
        s.rig.release (p);
        s.rig.savePng (s.rig.paint(), ("point-clicked-" + juce::String (row.t) + ".png").toRawUTF8());

        const auto& base = s.edit().savedPoints;
        ASSERT_EQ (base.size(), s.curve.size() + 1) << "the base gained the point";
        std::vector<PitchPoint> rest;
        int added = -1;
        for (int i = 0; i < (int) base.size(); ++i)
            if (added < 0 && (i == (int) s.curve.size() || !(base[(size_t) i] == s.curve[(size_t) i])))
                added = i;
            else
                rest.push_back (base[(size_t) i]);
        EXPECT_EQ (rest, s.curve) << "the other base points are as they were";
        ASSERT_GE (added, 0);
        EXPECT_NEAR (base[(size_t) added].time, row.t, 0.07) << "the new point is where it was clicked";
        EXPECT_DOUBLE_EQ (base[(size_t) s.edit().firstPoint].time, 0.6) << "the range keeps its points";
        EXPECT_DOUBLE_EQ (base[(size_t) s.edit().lastPoint].time, 0.8);
        if (row.underFirstLfo)
            s.expectOtherLfoRenderedAndDialogsLeft (before.pitchLfos[0].generatedPoints, row.name);
        EXPECT_TRUE (s.note().pitchLfos[1].generatedPoints.empty());

        const auto kept = base;
        s.rig.tick();
        s.rig.tick();
        EXPECT_EQ (s.edit().savedPoints, kept) << "the ticks leave the base as it is";
        s.cancel();
        EXPECT_EQ (s.note().pitchPoints, kept) << "Cancel gives back the curve with the new point";
    }
}

// Delete on a selected point before the dialog's range, and on one after it, while the dialog is
// open: with the roll's tick the point leaves the edit's base too, the range keeps its own two
// points, later ticks leave the base as it is, and Cancel gives back the curve without the point.
TEST (LfoSessionSync, APointDeletedWhileTheDialogIsOpenLeavesTheEditsBase)
{
    for (const int deleted : { 1, 2 })
    {
        OpenSession s ({ pt (0.0, 0.0), pt (0.15, 1.0), pt (0.3, -1.0), pt (0.5, 0.0), pt (0.75, 1.0), pt (0.9, -0.5), pt (1.0, 0.0) });
        s.open (3, 4);
        // The note's index of a point past the range is moved by the preview's points.
        const int noteIndex = deleted == 1 ? 1 : (int) s.note().pitchPoints.size() - 2;
        const int baseIndex = deleted == 1 ? 1 : 5;
        SCOPED_TRACE (baseIndex);
        s.rig->getState().currentTool = 1;
        s.rig->getMouse().selectedPoints = { { s.id, noteIndex } };
        EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::deleteKey)));
        s.rig.tick(); // the roll's tick takes the edit into the base

        auto expected = s.curve;
        expected.erase (expected.begin() + baseIndex);
        EXPECT_EQ (s.edit().savedPoints, expected) << "the base lost the point";
        EXPECT_DOUBLE_EQ (s.edit().savedPoints[(size_t) s.edit().firstPoint].time, 0.5) << "the range keeps its points";
        EXPECT_DOUBLE_EQ (s.edit().savedPoints[(size_t) s.edit().lastPoint].time, 0.75);
        s.rig.tick();
        s.rig.tick();
        EXPECT_EQ (s.edit().savedPoints, expected) << "the ticks leave the base as it is";
        s.cancel();
        EXPECT_EQ (s.note().pitchPoints, expected) << "Cancel gives back the curve without the point";
    }
}
