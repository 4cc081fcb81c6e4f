// The pitch simplify dialog on the roll rig: Ctrl+Q on the selected notes and on a run of points,
// previews from the kept points, one undo step on Apply (Return), Cancel (Escape) back exactly with
// the undo and redo lists untouched, the placement, the remembered settings, the division steps,
// and a preview left open when the roll changes model.

#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/PitchSimplifyDialog.h"
#include "pianoroll/dialogs/SimplifyDialog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

const juce::KeyPress ctrlQ ('q', juce::ModifierKeys::ctrlModifier, 0);

// A wobbling rise of n points with handles on every point.
std::vector<PitchPoint> wobble (int n)
{
    std::vector<PitchPoint> points;
    for (int i = 0; i < n; ++i)
    {
        PitchPoint p;
        p.time = i / (n - 1.0);
        p.value = 2.0 * p.time + 0.05 * std::sin (i * 0.9);
        p.handleInX = -0.004;
        p.handleOutX = 0.004;
        p.handleOutY = 0.01 * (i % 3);
        points.push_back (p);
    }
    return points;
}

// Two notes, one with a 40-point curve and one with two points, both selected, a redo entry waiting.
struct Bent
{
    rollrig::RollRig rig;
    int a = -1, b = -1;

    Bent()
    {
        a = rig.addNote (60, 0.0, 2.0);
        b = rig.addNote (64, 2.0, 1.0);
        rig.sequence.setPitchPoints (a, wobble (40));
        rig.sequence.setPitchPoints (b, wobble (2));
        rig.sequence.pushUndoState();
        rig.sequence.moveNote (b, 70, 3.0);
        rig.sequence.undo();
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { a, b };
    }
    std::vector<PitchPoint> points (int id) { return rig.sequence.findNote (id)->pitchPoints; }
    std::vector<NoteData> notes()
    {
        const auto all = rig.sequence.getNotes();
        return { all.begin(), all.end() };
    }
};
} // namespace

TEST (PitchSimplifyOnRoll, CtrlQPreviewsAndReturnKeepsOneStep)
{
    Bent s;
    const auto before = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    EXPECT_TRUE (s.rig.key (ctrlQ));
    auto* d = s.rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (1000 - 440 - 20, 600 - 216 - 70, 440, 216));
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth) << "no step while previewing";
    d->settings.strength = 1.0;
    d->onPreview();
    const auto previewA = s.points (s.a);
    EXPECT_LT (previewA.size(), 40u);
    EXPECT_EQ (previewA.front(), before[0].pitchPoints.front());
    EXPECT_EQ (previewA.back(), before[0].pitchPoints.back());
    EXPECT_EQ (s.points (s.b), before[1].pitchPoints) << "the two-point note goes through and stays";
    EXPECT_EQ (d->statNotes, 2);
    EXPECT_EQ (d->statPointsBefore, 42);
    EXPECT_EQ (d->statPointsAfter, (int) previewA.size() + 2);
    EXPECT_GT (d->statMaxError, 0.0);
    EXPECT_LE (d->statMaxError, pitchSimplifyTolerance (1.0) + 1e-9);
    EXPECT_GT (d->statRmsError, 0.0);
    EXPECT_LT (d->statRmsError, d->statMaxError);
    EXPECT_EQ (s.rig->getLocalNotes()[0].pitchPoints, previewA) << "the roll shows the preview";

    // A second Ctrl+Q with the dialog open changes nothing.
    s.rig.key (ctrlQ);
    EXPECT_EQ (s.rig->getPitchSimplifyDialog(), d);
    EXPECT_EQ (s.points (s.a), previewA);

    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (s.rig->getPitchSimplifyDialog(), nullptr);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (s.points (s.a), previewA);
    s.rig.sequence.undo();
    EXPECT_EQ (s.notes(), before) << "one Undo takes the whole simplification back";
}

TEST (PitchSimplifyOnRoll, EscapeAfterPreviewsPutsEverythingBackAndLeavesTheLists)
{
    Bent s;
    const auto before = s.notes();
    const int depth = s.rig.sequence.getUndoDepth();
    ASSERT_TRUE (s.rig.sequence.canRedo());
    s.rig->openPitchSimplify();
    auto* d = s.rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    for (const double strength : { 1.0, 0.2, 0.7 })
    {
        d->settings.strength = strength;
        d->settings.quantizeStep = 0.5;
        d->onPreview();
        EXPECT_NE (s.points (s.a), before[0].pitchPoints);
    }
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (s.rig->getPitchSimplifyDialog(), nullptr);
    EXPECT_EQ (s.notes(), before) << "points, handles and all";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (s.rig.sequence.canRedo());

    // The next opening starts from the settings last previewed.
    s.rig->openPitchSimplify();
    ASSERT_NE (s.rig->getPitchSimplifyDialog(), nullptr);
    EXPECT_EQ (s.rig->getPitchSimplifyDialog()->settings.strength, 0.7);
    EXPECT_EQ (s.rig->getPitchSimplifyDialog()->settings.quantizeStep, 0.5);
    s.rig->cancelPitchSimplifyDialog();
    pump();
}

TEST (PitchSimplifyOnRoll, ARunOfPointsLeavesTheRestBitIdentical)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (62, 1.0, 3.0);
    const auto curve = wobble (20);
    rig.sequence.setPitchPoints (id, curve);
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { id };
    // Points 2, 4 and 7 selected: the run is 2..7, the unselected 3, 5 and 6 belong to it.
    rig->getMouse().selectedPoints = { { id, 2 }, { id, 4 }, { id, 7 } };
    const int depth = rig.sequence.getUndoDepth();
    rig.key (ctrlQ);
    auto* d = rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    d->settings.strength = 1.0;
    d->onPreview();
    const auto lane = rig.sequence.findNote (id)->pitchPoints;
    ASSERT_EQ (d->statPointsBefore, 6);
    EXPECT_EQ (d->statNotes, 1);
    EXPECT_LT (d->statPointsAfter, 6);
    ASSERT_EQ (lane.size(), 20u - 6u + (size_t) d->statPointsAfter);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (lane[i], curve[i]) << "before the run, point " << i;
    for (size_t i = 8; i < 20; ++i)
        EXPECT_EQ (lane[lane.size() - (20 - i)], curve[i]) << "after the run, point " << i;
    // The run's ends come back where they were, handles in their own units.
    EXPECT_NEAR (lane[2].time, curve[2].time, 1e-12);
    EXPECT_NEAR (lane[2].handleOutX, curve[2].handleOutX, 1e-12);
    EXPECT_EQ (lane[2].value, curve[2].value);
    const auto& runEnd = lane[2 + (size_t) d->statPointsAfter - 1];
    EXPECT_NEAR (runEnd.time, curve[7].time, 1e-12);
    EXPECT_EQ (runEnd.value, curve[7].value);

    d->pressButton ("Apply");
    pump();
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (rig->getMouse().selectedPoints.empty()) << "the point selection is spent";
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.findNote (id)->pitchPoints, curve);

    // Two points on the note, or points on two notes, are no run.
    rig->resyncFromSequence();
    rig->openPitchSimplifyForPoints (id, { { id, 2 }, { id, 9 } });
    EXPECT_EQ (rig->getPitchSimplifyDialog(), nullptr);
    rig->openPitchSimplifyForPoints (id, { { id, 2 }, { id, 5 }, { id, 25 } });
    EXPECT_EQ (rig->getPitchSimplifyDialog(), nullptr) << "an index past the curve";
}

TEST (PitchSimplifyOnRoll, DivisionStepsOnANineteenGrid)
{
    Bent s;
    s.rig.view().edoDivisions = 19;
    s.rig->getState().lastPitchSimplifySettings.quantizeStep = 0.25; // offered in 12-TET only
    s.rig->getState().hasLastPitchSimplify = true;
    s.rig->openPitchSimplify();
    auto* d = s.rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (d->nonTwelve);
    EXPECT_DOUBLE_EQ (d->divisionStep, 12.0 / 19.0);
    EXPECT_DOUBLE_EQ (d->settings.quantizeStep, 12.0 / 19.0) << "a step not offered becomes one division";
    EXPECT_EQ (d->levelStepIndex(), 1);
    // Levels counted from middle C: note b sits 4 semitones above it.
    for (const auto& p : s.points (s.b))
    {
        const double k = (p.value + 4.0) / (12.0 / 19.0);
        EXPECT_NEAR (k, std::round (k), 1e-9);
    }
    s.rig->cancelPitchSimplifyDialog();
    pump();
}

TEST (PitchSimplifyOnRoll, AnOpenPreviewGoesBackWhenTheRollShowsAnotherModel)
{
    Bent s;
    const auto before = s.notes();
    s.rig->openPitchSimplify();
    ASSERT_NE (s.rig->getPitchSimplifyDialog(), nullptr);
    s.rig->getPitchSimplifyDialog()->settings.strength = 1.0;
    s.rig->previewPitchSimplify();
    ASSERT_NE (s.points (s.a), before[0].pitchPoints);
    NoteSequence other;
    s.rig->setNoteSequence (&other, 1.0);
    pump();
    EXPECT_EQ (s.rig->getPitchSimplifyDialog(), nullptr);
    EXPECT_EQ (s.notes(), before) << "the preview held no undo step: it must not stay behind";
    s.rig->setNoteSequence (&s.rig.sequence, 0.0);
}

TEST (PitchSimplifyOnRoll, TheDialogLooks)
{
    Bent s;
    s.rig->openPitchSimplify();
    ASSERT_NE (s.rig->getPitchSimplifyDialog(), nullptr);
    const auto image = s.rig.paint();
    s.rig.savePng (image, "pitch-simplify-dialog.png");
    // The dialog is painted where it sits: its title's light text in the card's top band.
    const auto bounds = s.rig->getPitchSimplifyDialog()->getBounds();
    int light = 0;
    for (int y = bounds.getY(); y < bounds.getY() + 40; ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            light += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (light, 30);
    s.rig->cancelPitchSimplifyDialog();
    pump();
}
