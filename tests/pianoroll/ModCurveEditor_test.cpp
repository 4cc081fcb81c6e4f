/*
 * Drives the modulation curve editor with synthetic mouse events and synchronous text changes,
 * then checks curve points, readout strings and change counts. The standalone tests share a
 * fixture that sizes an editor and counts its change callbacks, so a test zeroes the count just
 * before the edits it measures. The last test opens the editor by pressing a route's curve cell in
 * the trigger dialog, and follows an edit from the editor into the processor's route list and on
 * to the published copy. That path relies on the dialog's change callback, which the test itself
 * supplies.
 */
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/ModCurveEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"

#include "support/ComponentPictures.h"
#include <gtest/gtest.h>

// The modulation curve editor on its own (presets, range fields, snap levels, the live readout) and
// opened from the trigger dialog's matrix (the route follows every edit, Apply keeps, Cancel puts
// back, a removed route is left alone).

using namespace quillotone;

namespace
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    // Builds a single, undragged click: the press position equals the current position, both times
    // are the same instant and the click count is 1. The component is both the event's target and
    // its originator, so p is in that component's own coordinates.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                                 false);
    }

    // The release carries the default left modifier even after a right press, so only the press
    // tells the buttons apart. The component must outlive its own mouseDown, because mouseUp is
    // called on the same reference. Presses that close the editor therefore call mouseDown
    // directly.
    void pressAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        c.mouseDown (mouseAt (c, p, mods));
        c.mouseUp (mouseAt (c, p));
    }

    // Starts from the dialog's own new route, so the fields not set here, such as the source and
    // the curve, keep the values a user would get. Target 1 is the one whose output reads in
    // semitones below.
    TriggerModRoute routeWith (double lo, double hi, int target = 1)
    {
        auto r = MidiTriggerDialog::makeNewRoute();
        r.outMin = lo;
        r.outMax = hi;
        r.target = target;
        return r;
    }

    // The callback captures this, so an Editor must stay where it was built: a copy or move would
    // leave the callback counting into the old object.
    struct Editor
    {
        Editor()
        {
            e.setSize (370, 410);
            e.onCurveChanged = [this] { ++changes; };
        }
        ModCurveEditor e;
        int changes = 0;
    };
} // namespace

TEST (ModCurveEditor, AnEmptyCurveOpensAsLinearAndTheCanvasKeepsTwoPoints)
{
    Editor ed;
    auto route = routeWith (-12.0, 12.0);
    route.curve.clear();
    ed.e.loadRoute (route, 1);
    // A reference to the canvas's own points, so the size checks below see each edit without
    // fetching again.
    auto& pts = ed.e.canvas.points;
    ASSERT_EQ (pts.size(), 2u);
    EXPECT_EQ (pts[0].time, 0.0);
    EXPECT_EQ (pts[0].value, 0.0);
    EXPECT_EQ (pts[1].time, 1.0);
    EXPECT_EQ (pts[1].value, 1.0);
    EXPECT_EQ (ed.e.minField.getText(), "-12");
    EXPECT_EQ (ed.e.maxField.getText(), "12");

    // Right presses on a two-point curve delete nothing; presses on empty space always add.
    auto& canvas = ed.e.canvas;
    // The presses below need a canvas that has been laid out, and wide enough for the added points
    // to land apart from one another.
    ASSERT_GT (canvas.getWidth(), 100);
    for (const auto& end : { canvas.toPixel (0.0, 0.0), canvas.toPixel (1.0, 1.0) })
        pressAt (canvas, end, rightButton);
    EXPECT_EQ (pts.size(), 2u);
    ed.changes = 0;
    // Five presses at times 0.15, 0.30, 0.45, 0.60 and 0.75, clear of both end points: 2 + 5 = 7
    // points.
    for (int i = 1; i <= 5; ++i)
        pressAt (canvas, canvas.toPixel (0.15 * i, 0.9));
    EXPECT_EQ (pts.size(), 7u);
    EXPECT_EQ (ed.changes, 5) << "each edit reported once";
}

TEST (ModCurveEditor, RangeTextsAndFields)
{
    EXPECT_EQ (ModCurveEditor::formatRangeValue (12.0), "12");
    EXPECT_EQ (ModCurveEditor::formatRangeValue (-12.0), "-12");
    EXPECT_EQ (ModCurveEditor::formatRangeValue (-2.5), "-2.5");
    EXPECT_EQ (ModCurveEditor::formatRangeValue (0.0), "0");
    EXPECT_EQ (ModCurveEditor::formatRangeValue (127.0), "127");

    Editor ed;
    ed.e.loadRoute (routeWith (-12.0, 12.0), 1);
    // A fixed input of 1.0 reads the curve at its right end, so on the linear curve the output
    // equals the max field. Override mode makes the readout show that output itself instead of an
    // offset.
    ed.e.liveInputValue = [] { return 1.0; };
    ed.e.overrideMode = true;
    ed.changes = 0;
    // The synchronous notification runs the field's handler before setText returns, so the results
    // can be checked on the next line without a message loop.
    ed.e.maxField.setText ("abc", juce::sendNotificationSync);
    EXPECT_EQ (ed.e.outputMax, 0.0) << "not a number reads 0";
    EXPECT_EQ (ed.changes, 1);
    // The count is not reset after the bad text, so these two edits bring it to 3. With min 12 and
    // max -12, input 1.0 gives 12 + 1.0 * (-12 - 12) = -12.
    ed.e.maxField.setText ("-12", juce::sendNotificationSync);
    ed.e.minField.setText ("12", juce::sendNotificationSync);
    EXPECT_EQ (ed.changes, 3);
    EXPECT_EQ (ed.e.readoutText(), "In: 1.00  Out: -12.0 st") << "min above max inverts";
    ed.e.maxField.setText ("12", juce::sendNotificationSync);
    EXPECT_EQ (ed.e.readoutText(), "In: 1.00  Out: 12.0 st") << "equal ends give a constant";
    // A span of 12 - 12 = 0 semitones still gives two levels, the lower bound.
    EXPECT_EQ (ed.e.snapLevels(), 2);
}

TEST (ModCurveEditor, StepsFollowThePitchRange)
{
    struct Case
    {
        double lo, hi;
        int target, levels;
        const char* unit;
    };
    // For target 1 the levels are the span in semitones, held to at most 48: -12..12 gives 24,
    // while -60..60 spans 120 and gives 48. Targets 2 and 4 get 8 levels and no unit although
    // their range spans 127.
    const Case cases[] = {
        { -12.0, 12.0, 1, 24, " st" },
        { -1.0, 1.0, 1, 2, " st" },
        { -60.0, 60.0, 1, 48, " st" },
        { 0.0, 127.0, 2, 8, "" },
        { 0.0, 127.0, 4, 8, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lo) + ".." + juce::String (c.hi) + " target " + juce::String (c.target));
        Editor ed;
        ed.e.loadRoute (routeWith (c.lo, c.hi, c.target), c.target);
        EXPECT_EQ (ed.e.canvas.gridRows, c.levels) << "one snap row per semitone";
        EXPECT_EQ (ed.e.unitSuffix(), c.unit);
        ed.e.resized();
        ed.changes = 0;
        // Preset 3 builds the staircase from the snap levels, so the route has to be loaded first.
        pressAt (ed.e, ed.e.getPresetButtons()[3].getCentre());
        EXPECT_EQ (ed.changes, 1);
        const auto& pts = ed.e.canvas.points;
        // Two points for each level, its start and its held end, plus one closing point at time 1:
        // 24 levels give 49 points.
        ASSERT_EQ (pts.size(), (size_t)(2 * c.levels + 1));
        EXPECT_EQ (pts.front().time, 0.0);
        EXPECT_EQ (pts.back().time, 1.0);
        EXPECT_NEAR (pts[1].time, 1.0 / c.levels - 0.001, 1e-9) << "a level held until just before the next";
        EXPECT_EQ (pts[1].value, 0.0);
        // Samples a quarter of the way into the step that starts at 0.5. The level counts are all
        // even, so a step does start there: with 24 levels, time 0.5104 lies in step 12, whose
        // value is 12 / 24 = 0.5.
        EXPECT_NEAR (evaluateBezierCurve (pts, 0.5 + 0.25 / c.levels), 0.5, 1e-6);
    }
}

TEST (ModCurveEditor, TheLiveReadoutAndItsDot)
{
    Editor ed;
    ed.e.loadRoute (routeWith (-12.0, 12.0), 1);
    EXPECT_EQ (ed.e.readoutText(), "") << "no live input, no readout";
    double input = 0.5;
    // Captures input by reference, so assigning to it changes the next readout without touching
    // the editor.
    ed.e.liveInputValue = [&] { return input; };
    ed.e.overrideMode = true;
    EXPECT_EQ (ed.e.readoutText(), "In: 0.50  Out: 0.0 st");
    ed.e.overrideMode = false;
    // Without override the readout is the output at the input minus the output at the anchor, with
    // its sign written out even for zero. Anchor 0.5 maps to 0, so input 1.0 reads +12. Anchor 1.0
    // maps to 12 and input 0.25 to -6, so that reads -18.
    ed.e.anchorInput = 0.5;
    EXPECT_EQ (ed.e.readoutText(), "In: 0.50  Offset: +0.0 st");
    input = 1.0;
    EXPECT_EQ (ed.e.readoutText(), "In: 1.00  Offset: +12.0 st");
    ed.e.anchorInput = 1.0;
    input = 0.25;
    EXPECT_EQ (ed.e.readoutText(), "In: 0.25  Offset: -18.0 st");

    // Canvas bounds are relative to the editor, the same space the dot's position is given in.
    const auto canvas = ed.e.canvas.getBounds().toFloat();
    input = 1.4;
    EXPECT_FLOAT_EQ (ed.e.liveDotPosition().x, canvas.getRight()) << "drawn at the edge";
    // Input 1.4 is held to 1, whose value of 1 is drawn 5% of the height below the canvas top, not
    // on the top edge itself.
    EXPECT_NEAR (ed.e.liveDotPosition().y, canvas.getY() + canvas.getHeight() * 0.05f, 0.01f);
    input = -3.0;
    EXPECT_FLOAT_EQ (ed.e.liveDotPosition().x, canvas.getX());
    input = 0.5;
    ed.e.overrideMode = true;
    testenv::savePng (testenv::paintInto (ed.e), "curve-editor.png");

    // The presets reshape the curve and each reports once.
    const std::pair<int, double> presets[] = { { 1, 0.0 }, { 2, 1.0 }, { 0, 1.0 } }; // Invert, S-Curve, Linear at x 1
    // Invert comes first, while the curve is still linear, and takes the value at x 1 from 1 to 0.
    // S-Curve reaching 1 straight after shows that the inverted end is not carried over.
    for (const auto& [index, atOne] : presets)
    {
        ed.changes = 0;
        pressAt (ed.e, ed.e.getPresetButtons()[(size_t)index].getCentre());
        EXPECT_EQ (ed.changes, 1);
        EXPECT_NEAR (evaluateBezierCurve (ed.e.canvas.points, 1.0), atOne, 1e-6);
    }
}

TEST (ModCurveEditor, OpenedFromTheMatrixTheRouteFollowsAndCancelPutsItBack)
{
    // Declared before the dialog so that it is destroyed after it: the dialog keeps a raw pointer
    // to the processor.
    QuillotoneAudioProcessor processor;
    juce::Component parent;
    parent.setSize (900, 700);
    MidiTriggerDialog d;
    parent.addAndMakeVisible (d);
    d.processor = &processor;
    d.cues = { TriggerCue{} };
    int changes = 0;
    // Copies the cues back and publishes on each reported change. Without the publish call the
    // edits would reach the route list, but the published copy checked below would not follow.
    d.onChanged = [&]
    {
        ++changes;
        processor.getTriggerCues() = d.cues;
        processor.publishTriggerState();
    };
    processor.setTriggerModMatrixExpanded (true);
    // A reference to the processor's own list, so the checks see what the editor writes. Route 0
    // is there to show that edits to route 1 stay in route 1.
    auto& routes = processor.getTriggerModRoutes();
    routes = { routeWith (-12.0, 12.0), routeWith (0.0, 127.0, 2) };
    routes[1].curve.clear();
    d.updateSize();
    (void)testenv::paintInto (d);

    // Cancel goes first because it restores 0..127, which lets the Apply round start from the same
    // range. After Apply the route keeps its minimum of 10.
    for (const bool apply : { false, true })
    {
        SCOPED_TRACE (apply ? "Apply" : "Cancel");
        const auto keptCurve = routes[1].curve;
        pressAt (d, d.getHitAreas().routeCurve[1].getCentre());
        auto* editor = d.getCurveEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getParentComponent(), &parent);
        EXPECT_EQ (editor->getBounds().getCentre(), parent.getLocalBounds().getCentre());
        EXPECT_EQ (editor->inputName, "Velocity");
        EXPECT_EQ (editor->outputName, "Pressure");
        EXPECT_EQ (routes[1].curve.size(), 2u) << "an empty curve became Linear";
        changes = 0;
        pressAt (*editor, editor->getPresetButtons()[1].getCentre()); // Invert
        editor->minField.setText ("10", juce::sendNotificationSync);
        EXPECT_EQ (changes, 2);
        EXPECT_EQ (routes[1].outMin, 10.0) << "the route follows live";
        EXPECT_NEAR (evaluateBezierCurve (routes[1].curve, 0.0), 1.0, 1e-9);
        // The reference points into the currently published state, so it is used at once. The
        // check after Cancel asks for the current state again.
        const auto& published = processor.getTriggerBlock().publisher.routes().getCurrent()->routes;
        EXPECT_EQ (published[1].outMin, 10.0);
        // The press closes the editor: no release follows on it.
        editor->mouseDown (mouseAt (*editor, (apply ? editor->getApplyButton() : editor->getCancelButton()).getCentre()));
        EXPECT_EQ (d.getCurveEditor(), nullptr);
        // Only the dialog is left as a child, so the editor has been taken out of the parent too.
        EXPECT_EQ (parent.getNumChildComponents(), 1);
        if (apply)
        {
            EXPECT_EQ (routes[1].outMin, 10.0);
            EXPECT_NEAR (evaluateBezierCurve (routes[1].curve, 0.0), 1.0, 1e-9);
        }
        else
        {
            EXPECT_EQ (routes[1].outMin, 0.0);
            EXPECT_EQ (routes[1].outMax, 127.0);
            EXPECT_NEAR (evaluateBezierCurve (routes[1].curve, 0.0), 0.0, 1e-9);
            EXPECT_EQ (processor.getTriggerBlock().publisher.routes().getCurrent()->routes[1].outMin, 0.0) << "republished";
        }
        EXPECT_EQ (routes[0].outMin, -12.0) << "the other route untouched";
    }

    // The route removed while its editor is open: Apply changes nothing and nothing breaks.
    pressAt (d, d.getHitAreas().routeCurve[1].getCentre());
    auto* editor = d.getCurveEditor();
    ASSERT_NE (editor, nullptr);
    d.removeRoute (1);
    // A copy of the surviving route. The staircase and the maximum of 3 below differ from its
    // curve and its maximum of 12, so a write to the wrong route would show.
    const auto before = routes[0];
    pressAt (*editor, editor->getPresetButtons()[3].getCentre());
    editor->maxField.setText ("3", juce::sendNotificationSync);
    editor->mouseDown (mouseAt (*editor, editor->getApplyButton().getCentre()));
    EXPECT_EQ (d.getCurveEditor(), nullptr);
    ASSERT_EQ (routes.size(), 1u);
    EXPECT_EQ (routes[0].outMax, before.outMax);
    EXPECT_EQ (routes[0].curve.size(), before.curve.size());
}
