// The pitch simplify dialog on the roll rig: Ctrl+Q on the selected notes and on a run of points,
// previews from the kept points, one undo step on Apply (Return), Cancel (Escape) back exactly with
// the undo and redo lists untouched, the placement, the remembered settings, the division steps,
// and a preview left open when the roll changes model.

#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/dialogs/PitchSimplifyDialog.h"
#include "pianoroll/dialogs/SimplifyDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone;

namespace
{
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

const juce::KeyPress ctrlQ ('q', juce::ModifierKeys::ctrlModifier, 0);

juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// The dialog painted (its hit rectangles recorded), then a press and release on what `which` picks.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

void pressOn (PitchSimplifyDialog& d, const std::function<juce::Rectangle<float> (const PitchSimplifyDialog::Hits&)>& which)
{
    paintOf (d);
    const auto r = which (d.getHits());
    ASSERT_FALSE (r.isEmpty());
    d.mouseDown (eventOn (d, r.getCentre()));
    d.mouseUp (eventOn (d, r.getCentre(), {}));
}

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
    EXPECT_EQ (previewA.front().time, before[0].pitchPoints.front().time);
    EXPECT_EQ (previewA.back().time, before[0].pitchPoints.back().time);
    EXPECT_EQ (s.points (s.b), before[1].pitchPoints) << "the two-point note goes through and stays";
    EXPECT_EQ (d->noteCount, 2);
    EXPECT_EQ (d->pointsBefore, 42);
    EXPECT_EQ (d->pointsAfter, (int) previewA.size() + 2);
    EXPECT_GT (d->maxErrorCents, 0.0);
    {
        // In cents, as far as the preview strays from the bent note at k / 512 (the other note is kept).
        double largest = 0.0;
        for (int k = 0; k <= 512; ++k)
            largest = std::max (largest, std::abs (evaluatePitchPoints (before[0].pitchPoints, k / 512.0) - evaluatePitchPoints (previewA, k / 512.0)));
        EXPECT_NEAR (d->maxErrorCents, 100.0 * largest, 1e-9);
    }
    EXPECT_GT (d->rmsErrorCents, 0.0);
    EXPECT_LT (d->rmsErrorCents, d->maxErrorCents);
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
    d->settings.mode = 1; // geometric: the run's end points stay as points of the curve
    d->settings.strength = 1.0;
    d->onPreview();
    const auto lane = rig.sequence.findNote (id)->pitchPoints;
    ASSERT_EQ (d->pointsBefore, 6);
    EXPECT_EQ (d->noteCount, 1);
    EXPECT_LT (d->pointsAfter, 6);
    ASSERT_EQ (lane.size(), 20u - 6u + (size_t) d->pointsAfter);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (lane[i], curve[i]) << "before the run, point " << i;
    for (size_t i = 8; i < 20; ++i)
        EXPECT_EQ (lane[lane.size() - (20 - i)], curve[i]) << "after the run, point " << i;
    // The run's ends come back where they were (geometric mode drops the handles).
    EXPECT_NEAR (lane[2].time, curve[2].time, 1e-12);
    EXPECT_FALSE (lane[2].hasHandles());
    EXPECT_EQ (lane[2].value, curve[2].value);
    const auto& runEnd = lane[2 + (size_t) d->pointsAfter - 1];
    EXPECT_NEAR (runEnd.time, curve[7].time, 1e-12);
    EXPECT_EQ (runEnd.value, curve[7].value);

    pressOn (*d, [] (const PitchSimplifyDialog::Hits& h) { return h.apply; });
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
    s.rig.sequence.setPitchPoints (s.b, wobble (5)); // enough points to be simplified
    s.rig->resyncFromSequence();
    s.rig.view().edoDivisions = 19;
    s.rig->getState().lastPitchSimplifySettings.quantizeStep = 0.25; // offered in 12-TET only
    s.rig->getState().hasLastPitchSimplify = true;
    s.rig->openPitchSimplify();
    auto* d = s.rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (d->edoGrid);
    EXPECT_DOUBLE_EQ (d->unitStep, 12.0 / 19.0);
    EXPECT_DOUBLE_EQ (d->settings.quantizeStep, 12.0 / 19.0) << "a step not offered becomes one division";
    EXPECT_EQ (d->quantizeIndex(), 1);
    EXPECT_EQ (d->quantizeLabel (1), "1 STEP");
    EXPECT_EQ (d->quantizeLabel (2), "2 STEPS");
    EXPECT_EQ (d->quantizeSteps(), (std::vector<double> { 0.0, 12.0 / 19.0, 24.0 / 19.0 }));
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

//==================================================================================================
// The panel on its own: its texts, presets, arrow keys, time snap and reach, quantize options, the
// ADVANCED section, the error colour and the keys it leaves alone.
namespace
{
// A panel at scale 1 counting its previews, ADVANCED put back as the run had it when it ends.
struct Panel
{
    const bool advancedBefore = PitchSimplifyDialog::advancedExpanded;
    PitchSimplifyDialog d;
    int previews = 0;
    explicit Panel (bool advanced = false)
    {
        PitchSimplifyDialog::advancedExpanded = advanced;
        d.onPreview = [this] { ++previews; };
        d.setSize (PitchSimplifyDialog::baseWidth, advanced ? PitchSimplifyDialog::advancedHeight : PitchSimplifyDialog::baseHeight);
        paintOf (d);
    }
    ~Panel() { PitchSimplifyDialog::advancedExpanded = advancedBefore; }
};

int nearColourCount (const juce::Image& image, juce::Rectangle<float> area, juce::Colour c)
{
    int n = 0;
    const auto r = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += std::abs (p.getRed() - c.getRed()) < 30 && std::abs (p.getGreen() - c.getGreen()) < 30 && std::abs (p.getBlue() - c.getBlue()) < 30 ? 1 : 0;
        }
    return n;
}
} // namespace

TEST (PitchSimplifyPanel, StrengthPresetsAndTolerance)
{
    Panel p;
    struct Row
    {
        double strength;
        int preset;
        const char* tolerance;
    };
    for (const auto& row : { Row { 0.5, 1, "2.5" }, Row { 0.52, -1, "2.6" }, Row { 0.0, -1, "0.8" }, Row { 1.0, -1, "8.0" }, Row { 0.85, 0, "5.7" },
                             Row { 0.2, 2, "1.3" }, Row { 0.509, 1, "2.6" } })
    {
        SCOPED_TRACE (row.strength);
        p.d.settings.strength = row.strength;
        EXPECT_EQ (p.d.presetIndex(), row.preset);
        EXPECT_EQ (p.d.toleranceText(), juce::String (row.tolerance) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")) + " tolerance");
    }
    // A preset press sets its strength and previews; a drag on the strength slider off the preset deselects it.
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.preset[0]; });
    EXPECT_DOUBLE_EQ (p.d.settings.strength, 0.85);
    EXPECT_EQ (p.previews, 1);
    const auto track = p.d.getHits().strengthTrack;
    p.d.mouseDown (eventOn (p.d, { track.getX() + 0.52f * track.getWidth(), track.getCentreY() }));
    p.d.mouseUp (eventOn (p.d, { track.getX() + 0.52f * track.getWidth(), track.getCentreY() }, {}));
    EXPECT_NEAR (p.d.settings.strength, 0.52, 1e-6);
    EXPECT_EQ (p.d.presetIndex(), -1);
    EXPECT_EQ (p.previews, 2);
    // The mode and curve fit presses preview too.
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.mode[1]; });
    EXPECT_EQ (p.d.settings.mode, 1);
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.curveFit; });
    EXPECT_FALSE (p.d.settings.curveFit);
    EXPECT_EQ (p.previews, 4);
}

TEST (PitchSimplifyPanel, ArrowsStepTheStrengthWithinItsRangeAndAlwaysPreview)
{
    Panel p;
    const juce::KeyPress right (juce::KeyPress::rightKey), left (juce::KeyPress::leftKey);
    p.d.settings.strength = 0.98;
    EXPECT_TRUE (p.d.keyPressed (right));
    EXPECT_DOUBLE_EQ (p.d.settings.strength, 1.0);
    EXPECT_EQ (p.previews, 1);
    EXPECT_TRUE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_DOUBLE_EQ (p.d.settings.strength, 1.0);
    EXPECT_EQ (p.previews, 2) << "at the top it still previews";
    p.d.settings.strength = 0.03;
    EXPECT_TRUE (p.d.keyPressed (left));
    EXPECT_DOUBLE_EQ (p.d.settings.strength, 0.0);
    EXPECT_EQ (p.previews, 3);
    // Shift+Esc and Ctrl+Return are not the panel's.
    int cancels = 0, applies = 0;
    p.d.onCancel = [&] { ++cancels; };
    p.d.onApply = [&] { ++applies; };
    EXPECT_FALSE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (p.d.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (cancels + applies, 0);
    EXPECT_TRUE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (applies, 1);
    // The close cross and the two buttons.
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.close; });
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.cancel; });
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.apply; });
    EXPECT_EQ (cancels, 3);
    EXPECT_EQ (applies, 2);
}

TEST (PitchSimplifyPanel, TimeSnapReachAndItsOffState)
{
    Panel p (true);
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.timeSnap[2]; });
    EXPECT_EQ (p.d.timeSnapIndex, 2);
    EXPECT_DOUBLE_EQ (p.d.settings.snapGridBeats, 0.25);
    EXPECT_DOUBLE_EQ (p.d.settings.snapReachBeats, 0.0625) << "reach 0.5 of half a step";
    const auto track = p.d.getHits().reachTrack;
    p.d.mouseDown (eventOn (p.d, { track.getRight() + 30.0f, track.getY() - 4.0f }));
    EXPECT_EQ (p.d.dragTarget, 0) << "right of the track is no slider";
    p.d.mouseDown (eventOn (p.d, { track.getRight() - 1.0f, track.getY() - 4.0f }));
    EXPECT_EQ (p.d.dragTarget, 2) << "6 px above the track still takes the press";
    p.d.mouseDrag (eventOn (p.d, { track.getRight() + 50.0f, track.getCentreY() }));
    p.d.mouseUp (eventOn (p.d, { track.getRight() + 50.0f, track.getCentreY() }, {}));
    EXPECT_DOUBLE_EQ (p.d.reachFraction, 1.0);
    EXPECT_DOUBLE_EQ (p.d.settings.snapReachBeats, 0.125);
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.timeSnap[0]; });
    EXPECT_DOUBLE_EQ (p.d.settings.snapGridBeats, 0.25);
    EXPECT_DOUBLE_EQ (p.d.settings.snapReachBeats, 0.0);
    EXPECT_DOUBLE_EQ (p.d.reachFraction, 1.0) << "kept for the next grid";
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.timeSnap[4]; });
    EXPECT_DOUBLE_EQ (p.d.settings.snapReachBeats, 0.5);
    // An opening finds the choice again from the remembered settings.
    PitchSimplifyDialog again;
    again.settings = p.d.settings;
    again.reachFraction = 0.2;
    again.syncTimeSnapFromSettings();
    EXPECT_EQ (again.timeSnapIndex, 4);
    EXPECT_DOUBLE_EQ (again.reachFraction, 1.0);
    // The quantize options of the 12-note grid, and LEVELS ONLY.
    EXPECT_EQ (p.d.quantizeSteps(), (std::vector<double> { 0.0, 0.25, 0.5, 1.0, 2.0 }));
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.quantize[3]; });
    EXPECT_DOUBLE_EQ (p.d.settings.quantizeStep, 1.0);
    EXPECT_EQ (p.d.quantizeLabel (p.d.quantizeIndex()), "SEMI");
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.levelsOnly; });
    EXPECT_TRUE (p.d.settings.levelsOnly);
    EXPECT_EQ (p.previews, 7);
}

TEST (PitchSimplifyPanel, AdvancedClosedTakesNoPressesAndOpeningNearTheBottomMovesUp)
{
    juce::Component roll;
    roll.setSize (1000, 400);
    Panel p;
    roll.addAndMakeVisible (p.d);
    p.d.setTopLeftPosition (500, 400 - PitchSimplifyDialog::baseHeight - 10);
    // Where the QUANTIZE row shows once open.
    PitchSimplifyDialog::advancedExpanded = true;
    p.d.setSize (PitchSimplifyDialog::baseWidth, PitchSimplifyDialog::advancedHeight);
    paintOf (p.d);
    // The TIME SNAP row's top lies inside the closed panel, below its footer.
    const auto snapAt = p.d.getHits().timeSnap[3].getCentre().withY (p.d.getHits().timeSnap[3].getY() + 8.0f);
    PitchSimplifyDialog::advancedExpanded = false;
    p.d.setSize (PitchSimplifyDialog::baseWidth, PitchSimplifyDialog::baseHeight);
    paintOf (p.d);
    EXPECT_TRUE (p.d.getHits().quantize[3].isEmpty());
    EXPECT_TRUE (p.d.getHits().timeSnap[3].isEmpty());
    EXPECT_TRUE (p.d.getHits().levelsOnly.isEmpty());
    ASSERT_LT (snapAt.y, (float) p.d.getHeight());
    const auto before = p.d.settings;
    int closes = 0;
    p.d.onCancel = p.d.onApply = [&closes] { ++closes; };
    p.d.mouseDown (eventOn (p.d, snapAt));
    p.d.mouseUp (eventOn (p.d, snapAt, {}));
    EXPECT_EQ (p.d.settings, before);
    EXPECT_EQ (p.d.timeSnapIndex, 0);
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (p.previews, 0);

    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.advanced; });
    EXPECT_TRUE (PitchSimplifyDialog::advancedExpanded);
    EXPECT_EQ (p.d.getHeight(), p.d.preferredHeight());
    EXPECT_EQ (p.d.getBottom(), 400 - 10) << "moved up to stay inside the roll";
    EXPECT_EQ (p.d.getX(), 500);
    EXPECT_EQ (p.previews, 0) << "opening the section is no change of a setting";
    pressOn (p.d, [] (const PitchSimplifyDialog::Hits& h) { return h.advanced; });
    EXPECT_FALSE (PitchSimplifyDialog::advancedExpanded);
    EXPECT_EQ (p.d.getHeight(), PitchSimplifyDialog::baseHeight);
}

TEST (PitchSimplifyPanel, AMaxErrorOver25CentsTurnsAmber)
{
    Panel p;
    const juce::Colour amber (0xFFFBBF24);
    p.d.pointsBefore = 300;
    p.d.pointsAfter = 40;
    p.d.noteCount = 1;
    EXPECT_EQ (p.d.statisticsText(), "300 points on 1 note");
    p.d.noteCount = 3;
    EXPECT_EQ (p.d.statisticsText(), "300 points on 3 notes");
    // The right half of the statistics line, where the error text sits.
    const juce::Rectangle<float> errorArea (220.0f, 36.0f, 202.0f, 18.0f);
    for (const auto& [cents, amberShown] : { std::pair { 25.0, false }, std::pair { 25.1, true } })
    {
        SCOPED_TRACE (cents);
        p.d.maxErrorCents = cents;
        p.d.rmsErrorCents = 4.0;
        const auto image = paintOf (p.d);
        EXPECT_EQ (p.d.getErrorColour() == amber, amberShown);
        if (amberShown)
            EXPECT_GT (nearColourCount (image, errorArea, amber), 10);
        else
            EXPECT_EQ (nearColourCount (image, errorArea, amber), 0);
    }
    EXPECT_EQ (p.d.errorText(), juce::String ("max 25.1") + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")) + "   rms 4.0"
                                    + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")));
}

// On the roll: a strength away and back previews the first result exactly (always from the kept curves).
TEST (PitchSimplifyOnRoll, StrengthAwayAndBackGivesTheFirstResult)
{
    Bent s;
    s.rig->openPitchSimplify();
    auto* d = s.rig->getPitchSimplifyDialog();
    ASSERT_NE (d, nullptr);
    d->settings.strength = 0.5;
    d->notifyChanged();
    const auto first = s.points (s.a);
    d->settings.strength = 0.95;
    d->notifyChanged();
    ASSERT_NE (s.points (s.a), first);
    d->settings.strength = 0.5;
    d->notifyChanged();
    EXPECT_EQ (s.points (s.a), first);
    s.rig->cancelPitchSimplifyDialog();
    pump();
}

//==================================================================================================
// The SIMPLIFY PITCH panel in the rules every note tool dialog shares, on the selected notes'
// wobbling curves; it takes Esc and Enter itself.
#include "ToolDialogSuite.h"

namespace toolsuite
{
namespace
{
DialogRow pitchSimplifyRow()
{
    DialogRow row;
    row.name = "pitch_simplify";
    row.prepare = [] (DialogSketch& s)
    {
        for (size_t i = 0; i < 4; ++i)
            s.rig.sequence.setPitchPoints (s.ids[i], wobble (40 + 5 * (int) i));
        s.rig->resyncFromSequence();
    };
    row.open = [] (DialogSketch& s) { s.rig->openPitchSimplify(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getPitchSimplifyDialog(); };
    row.change = [] (DialogSketch& s, int step)
    {
        // LEAN, DETAIL, and LEAN one arrow step stronger (the opening is BALANCED).
        static constexpr int presets[] = { 0, 2, 0 };
        auto* d = s.rig->getPitchSimplifyDialog();
        ASSERT_NE (d, nullptr);
        pressOn (*d, [step] (const PitchSimplifyDialog::Hits& h) { return h.preset[(size_t) presets[step]]; });
        ASSERT_EQ (d->presetIndex(), presets[step]);
        if (step == 2)
        {
            EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
            ASSERT_NEAR (d->settings.strength, 0.9, 1e-9);
        }
    };
    row.apply = [] (DialogSketch& s) { pressOn (*s.rig->getPitchSimplifyDialog(), [] (const PitchSimplifyDialog::Hits& h) { return h.apply; }); };
    return row;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (PitchSimplify, ToolDialogSuite, ::testing::Values (pitchSimplifyRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite
