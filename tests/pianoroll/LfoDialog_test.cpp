// The "LFO Generator" panel, unshown: its state after construction (the sliders notify
// asynchronously, so the loop is pumped), the rows-from-depth rule, loading an LFO, the readouts,
// the debounced refresh driven through its timer callback, typed values, the layout, its own mouse
// handling, the controls' actions counted in previews, and its painting saved for review.

#include "model/CurveEvaluation.h"
#include "model/LfoShapes.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
// Sets the global scale for one scope and puts the old settings back in the destructor, also when
// a failing ASSERT leaves the test early. Declare it before the dialog, so that the dialog is
// built at the new scale and destroyed before the old one returns.
struct ScopedScale
{
    AppSettings& s = AppSettings::instance();
    // Members are initialised in the order they are declared, so this and the next field read the
    // old settings through s before the constructor's body overwrites them.
    int before = s.uiScale;
    bool plugin = s.isPluginInstance;
    explicit ScopedScale (int percent)
    {
        s.isPluginInstance = false;
        s.uiScale = percent;
    }
    ~ScopedScale()
    {
        s.uiScale = before;
        s.isPluginInstance = plugin;
    }
};

// Fills in time and value and leaves the rest of the point at its defaults, which matters where
// whole points are compared.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// Builds a single click that has not moved: the press position equals the current one, the click
// count is 1 and the drag flag is false. The position is local to c.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, MK mods = MK::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             false);
}

// Calls the component's handlers directly, past JUCE's own search for the component under the
// pointer. A click on the dialog therefore reaches the dialog itself, even where a child would lie
// on top. The modifiers apply to the press; the release has none.
void click (juce::Component& c, juce::Point<float> p, MK mods = MK::leftButtonModifier)
{
    c.mouseDown (eventOn (c, p, mods));
    c.mouseUp (eventOn (c, p, {}));
}

// A dialog whose queued slider notifications have run, with its previews counted.
struct Dialog
{
    LFODialog d;
    int previews = 0;
    std::vector<PitchPoint> last;
    Dialog()
    {
        // The callback captures this, so the fixture has to stay where it was built.
        d.onPreview = [this] (std::vector<PitchPoint> points) {
            ++previews;
            last = std::move (points);
        };
        // Waits until the starting depth has reached the caption and two previews have come in.
        // Without the wait a late notification would be counted as the result of a test's own
        // action. It is an EXPECT because gtest's ASSERT macros cannot return from a constructor.
        EXPECT_TRUE (testenv::waitFor ([this] { return d.shapeCanvas.topLabel == "+2 st" && previews >= 2; }));
        // From here on the tests count only what they cause themselves.
        previews = 0;
    }
    juce::Point<float> centreOf (juce::Rectangle<int> r) const { return r.getCentre().toFloat(); }
};
} // namespace

TEST (LfoDialog, StartsOnTheSineWithFourCyclesTwoSemitonesAndFourRows)
{
    Dialog f;
    auto& d = f.d;
    EXPECT_EQ (d.spanStart, 0.0);
    EXPECT_EQ (d.spanEnd, 1.0);
    EXPECT_EQ (d.cyclesSlider.getValue(), 4.0);
    EXPECT_EQ (d.depthSlider.getValue(), 2.0);
    EXPECT_EQ (d.activeCanvas, 0);
    EXPECT_EQ (d.shapeCanvas.points, lfoShapeSine());
    EXPECT_EQ (d.depthEnvCanvas.points, envShapeFlat());
    EXPECT_EQ (d.speedCanvas.points, envShapeFlat());
    EXPECT_TRUE (d.shapeCanvas.tiedEndpoints);
    EXPECT_EQ (d.selectedShapeIndex, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (d.shapeButtons[(size_t) i].selected, i == 0) << i;
    // Two rows for each semitone of the starting depth: 2 * 2 = 4.
    EXPECT_EQ (d.shapeCanvas.gridRows, 4);
    EXPECT_EQ (d.shapeCanvas.bottomLabel, "-2 st");
    EXPECT_EQ (d.cyclesValueLabel.getText(), "4.0");
    EXPECT_EQ (d.depthValueLabel.getText(), "2.0");
    EXPECT_TRUE (d.applyButton.isActive()) << "Apply is lit";
    EXPECT_FALSE (d.deleteButton.isVisible());
    EXPECT_EQ (d.presetBox.getTextWhenNothingSelected(), "Presets...");
    EXPECT_FALSE (f.last.empty()) << "the sine's curve was previewed";
}

TEST (LfoDialog, RowsFromDepthAndLoadingAnLfo)
{
    Dialog f;
    auto& d = f.d;
    struct Case
    {
        double depth;
        int rows, d;
    };
    // The caption is a whole number of semitones and at least 1: 0.4 shows 1 and 2.5 shows 3. The
    // rows are twice that number at 1 and 3, the number itself at 12, and 10 at both 20 and 40, so
    // a large depth does not crowd the grid.
    for (const auto& c : { Case { 0.4, 2, 1 }, Case { 3, 6, 3 }, Case { 12, 12, 12 }, Case { 20, 10, 20 }, Case { 40, 10, 40 }, Case { 2.5, 6, 3 } })
    {
        d.applyRowsFromDepth (c.depth);
        EXPECT_EQ (d.shapeCanvas.gridRows, c.rows) << c.depth;
        EXPECT_EQ (d.shapeCanvas.topLabel, "+" + juce::String (c.d) + " st") << c.depth;
        EXPECT_EQ (d.shapeCanvas.bottomLabel, "-" + juce::String (c.d) + " st") << c.depth;
    }
    d.gridRowsLocked = true;
    const int lockedRows = d.shapeCanvas.gridRows;
    d.applyRowsFromDepth (12);
    EXPECT_EQ (d.shapeCanvas.gridRows, lockedRows) << "locked rows stay";
    EXPECT_EQ (d.shapeCanvas.topLabel, "+12 st") << "the captions still follow";
    // Unlocked again, or the load below could not bring the rows to 6 for its depth of 3.
    d.gridRowsLocked = false;

    PitchLfo l;
    l.startTime = 0.25;
    l.endTime = 0.75;
    l.startValue = 1.0;
    l.endValue = 2.0;
    l.cycles = 6.0;
    l.depth = 3.0;
    l.tied = false;
    l.perpendicular = true;
    // Out of range on purpose, to see the load clamp it to the last anchor, 2; further down -1 is
    // clamped to 0.
    l.speedMode = 5;
    l.depthPoints = { pt (0, 0.5), pt (1, 0.25) };
    // The LFO below has no speed points, and the canvas must then keep what it shows. An empty
    // shape is treated differently: it is replaced by the sine.
    const auto speedBefore = d.speedCanvas.points;
    f.previews = 0;
    d.loadLfo (l);
    // The load sets sliders, canvases and flags together; if each of them refreshed by itself, the
    // count would be higher than 1.
    EXPECT_EQ (f.previews, 1) << "one refresh for the whole load";
    EXPECT_EQ (d.spanStart, 0.25);
    EXPECT_EQ (d.spanEndValue, 2.0);
    EXPECT_EQ (d.cyclesSlider.getValue(), 6.0);
    EXPECT_EQ (d.depthValueLabel.getText(), "3.0");
    EXPECT_EQ (d.shapeCanvas.gridRows, 6);
    EXPECT_EQ (d.shapeCanvas.points, lfoShapeSine()) << "an empty shape loads the sine";
    EXPECT_EQ (d.depthEnvCanvas.points, l.depthPoints);
    EXPECT_EQ (d.speedCanvas.points, speedBefore) << "an empty envelope leaves the canvas";
    EXPECT_FALSE (d.shapeCanvas.tiedEndpoints);
    EXPECT_TRUE (d.perpMode);
    EXPECT_EQ (d.speedAnchor, 2) << "5 clamps to BOTH";
    l.speedMode = -1;
    d.loadLfo (l);
    EXPECT_EQ (d.speedAnchor, 0);
    // A valid mode that would load as 1 with the selector visible, so the 0 expected below can
    // only come from hiding it.
    l.speedMode = 1;
    d.hideSpeedAnchor();
    d.loadLfo (l);
    EXPECT_EQ (d.speedAnchor, 0) << "the hidden selector loads START";

    d.setBaseCurve ([] (double) { return 5.0; });
    EXPECT_TRUE ((bool) d.baseCurve);
    // An empty function takes the base curve away again.
    d.setBaseCurve ({});
    EXPECT_FALSE ((bool) d.baseCurve);
}

TEST (LfoDialog, RateReadoutsAndTheGridLadder)
{
    Dialog f;
    auto& d = f.d;
    d.updateRateLabels();
    EXPECT_EQ (d.cyclesValueLabel.getTooltip(), "Type a number of cycles, or a rate like 5hz.");
    // Set silently, so the tooltip checked below comes from the direct call to updateRateLabels
    // and not from the slider's callback.
    d.cyclesSlider.setValue (8.0, juce::dontSendNotification);
    // A speed curve of 0.5 throughout halves the count: 8 cycles * 0.5 = 4.0 in the tooltip.
    d.speedCanvas.points = { pt (0, 0.5), pt (1, 0.5) };
    d.updateRateLabels();
    EXPECT_EQ (d.cyclesValueLabel.getTooltip(), "About 4.0 cycles after the SPEED curve. Type a number or e.g. 5hz.");
    d.speedCanvas.points = envShapeFlat();
    d.cyclesSlider.setValue (4.0, juce::dontSendNotification);
    // The span 0 to 1 is a whole note, four beats, so 4 cycles make 1.00 per beat; at two beats a
    // second that is 2.00 Hz.
    d.updateHzReadout (1.0);
    EXPECT_EQ (d.speedReadout.getText(), "2.00 Hz  (1.00 cy/beat)");
    // Below the 2.00 Hz just read, so the readout gains its note about the cap. The cap appears
    // there as a whole number.
    d.rateCapHz = 1.5;
    d.updateHzReadout (1.0);
    EXPECT_EQ (d.speedReadout.getText(), "2.00 Hz  (1.00 cy/beat)  |  over ~1 Hz engine cap");
    d.updateHzReadout (0.0);
    EXPECT_EQ (d.speedReadout.getText(), "0 Hz");
    d.rateCapHz = 0.0;
    // With no length to divide by, the readout falls back on a whole note and gives the same
    // figures as the full span above.
    d.spanEnd = d.spanStart; // a zero span reads as a whole note
    d.updateHzReadout (1.0);
    EXPECT_EQ (d.speedReadout.getText(), "2.00 Hz  (1.00 cy/beat)");

    struct Step
    {
        int from;
        bool up;
        int to;
    };
    // A number between two rungs counts as the lower one: 5 acts as 4, so up gives 6 and down
    // gives 3, and 10 acts as 8 and goes down to 6. The ends hold: 32 stays on the way up, 2 on
    // the way down, and 1 lands on 2.
    for (const auto& s : { Step { 8, true, 12 }, Step { 8, false, 6 }, Step { 5, true, 6 }, Step { 5, false, 3 }, Step { 32, true, 32 },
                           Step { 2, false, 2 }, Step { 1, false, 2 }, Step { 7, true, 8 }, Step { 10, false, 6 } })
        EXPECT_EQ (stepGridDivision (s.from, s.up), s.to) << s.from << (s.up ? " up" : " down");
}

TEST (LfoDialog, CyclesAbove150WaitForTheTimerAndTheDragEndRefreshesAtOnce)
{
    Dialog f;
    auto& d = f.d;
    // Sent synchronously, so each value runs the slider's callback before the next is set;
    // asynchronous notifications would merge into one and spoil the count.
    d.cyclesSlider.setValue (100.0, juce::sendNotificationSync);
    f.previews = 0;
    // Thirty values: the five from 110 to 150 refresh at once, and the 25 from 160 to 400 only
    // leave a refresh pending.
    for (double v = 110.0; v <= 400.0; v += 10.0)
        d.cyclesSlider.setValue (v, juce::sendNotificationSync);
    EXPECT_EQ (f.previews, 5) << "110..150 refresh at once";
    EXPECT_TRUE (d.isRefreshPending());
    // Called by hand, so the test neither waits for the timer nor depends on its interval. All 25
    // postponed values end in this single refresh.
    d.timerCallback();
    EXPECT_EQ (f.previews, 6) << "exactly one when the timer fires";
    EXPECT_FALSE (d.isRefreshPending());
    d.cyclesSlider.setValue (500.0, juce::sendNotificationSync);
    EXPECT_TRUE (d.isRefreshPending());
    // The end of a drag runs the pending refresh and clears it, so the timer has nothing left to
    // repeat.
    d.cyclesDragEnded();
    EXPECT_EQ (f.previews, 7);
    EXPECT_FALSE (d.isRefreshPending());
}

TEST (LfoDialog, TypedCyclesAndDepth)
{
    Dialog f;
    auto& d = f.d;
    // 5 Hz over four beats of half a second each is 5 * 4 * 0.5 = 10 cycles. Blanks and capitals
    // around the unit make no difference.
    for (const char* typed : { "5hz", " 5 Hz " })
    {
        // Back to 4 before each text, so the second one has to be parsed to reach 10 and cannot
        // pass on the first one's result.
        d.cyclesSlider.setValue (4.0, juce::sendNotificationSync);
        d.typeCycles (typed);
        EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), 10.0) << typed;
        EXPECT_EQ (d.cyclesValueLabel.getText(), "10.0") << typed;
    }
    // Puts the typed text into the label, as its editor would, so that the old value coming back
    // is a real change. 2000 is refused and the slider keeps 10.
    d.cyclesValueLabel.setText ("2000", juce::dontSendNotification);
    d.typeCycles ("2000");
    EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), 10.0);
    EXPECT_EQ (d.cyclesValueLabel.getText(), "10.0") << "the old value shown again";
    d.typeCycles ("abc");
    EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), 10.0) << "no number is 0 cycles: ignored";
    d.spanEnd = d.spanStart;
    d.typeCycles ("5000hz"); // the 0.0001-beat floor: 5000 * 0.0001 * 0.5 = 0.25 cycles
    // 0.25 lies halfway between two slider steps, so 0.2 and 0.3 both pass, each being 0.05 away.
    EXPECT_NEAR (d.cyclesSlider.getValue(), 0.25, 0.051) << "on the slider's 0.1 steps";
    const double tiny = d.cyclesSlider.getValue();
    d.spanEnd = 1.0;

    // A refused depth behaves differently from refused cycles: the slider stays at 2, but the
    // label keeps the typed text.
    d.depthValueLabel.setText ("60", juce::dontSendNotification);
    d.typeDepth ("60");
    EXPECT_DOUBLE_EQ (d.depthSlider.getValue(), 2.0);
    EXPECT_EQ (d.depthValueLabel.getText(), "60") << "kept until the depth changes";
    // Text without a number reads as 0, which is a valid depth and is taken, whereas for the
    // cycles 0 is ignored.
    d.typeDepth ("abc");
    EXPECT_DOUBLE_EQ (d.depthSlider.getValue(), 0.0);
    EXPECT_EQ (d.depthValueLabel.getText(), "0.0");
    EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), tiny) << "the cycles untouched";
}

// Cycles typed into the open value field, which gives its text only when its editor closes (a click
// on Apply or Bake takes no focus from it), are the ones those buttons act on.
TEST (LfoDialog, ApplyAndBakeTakeTheCyclesStillInTheOpenField)
{
    for (const bool bake : {false, true})
    {
        SCOPED_TRACE (bake ? "Bake" : "Apply");
        Dialog f;
        auto& d = f.d;
        // The starting value must not be 6 already, or the check at the end would pass without the
        // field being read.
        ASSERT_NE (d.cyclesSlider.getValue(), 6.0);
        // Records the slider at the moment the callback runs. A field read only after the callback
        // would leave the old value here.
        double acted = 0.0;
        (bake ? d.onBake : d.onApply) = [&] { acted = d.cyclesSlider.getValue(); };
        d.cyclesValueLabel.showEditor();
        auto* editor = d.cyclesValueLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Changes the text while the editor stays open, so the label has not handed it over when
        // the button's onClick is called next.
        editor->setText ("6", true);
        (bake ? d.bakeButton : d.applyButton).onClick();
        EXPECT_DOUBLE_EQ (acted, 6.0);
    }
}

TEST (LfoDialog, LayoutAtScaleOne)
{
    // Has to come before the fixture: the pixel positions below hold at 100 percent only.
    ScopedScale scale (100);
    Dialog f;
    auto& d = f.d;
    d.setSize (LFODialog::getPreferredWidth(), LFODialog::getPreferredHeight());
    ASSERT_EQ (d.getWidth(), 480);
    ASSERT_EQ (d.getHeight(), 430);
    d.resized();
    EXPECT_EQ (d.presetBox.getBounds(), juce::Rectangle<int> (10, 48, 404, 22));
    EXPECT_EQ (d.saveButton.getX(), 418);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (d.tabBounds[(size_t) i], juce::Rectangle<int> (10 + 112 * i, 74, 112, 24)) << i;
    // The steppers are laid out from the right: 412 + 58 = 470 leaves the margin of 10, and 350 +
    // 58 = 408 leaves a gap of 4 between them.
    EXPECT_EQ (d.rowStepperBounds.getX(), 350);
    EXPECT_EQ (d.columnStepperBounds.getX(), 412);
    EXPECT_EQ (d.rowStepperBounds.getWidth(), 58);
    // The three canvases share one rectangle, so which of them is seen depends on visibility
    // alone.
    for (auto* c : { &d.shapeCanvas, &d.depthEnvCanvas, &d.speedCanvas })
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (10, 102, 460, 194));
    EXPECT_EQ (d.shapeButtons[0].getY(), 300);
    EXPECT_EQ (d.cyclesSlider.getY(), 326);
    EXPECT_EQ (d.depthSlider.getY(), 352);
    EXPECT_EQ (d.separatorYs[0], 378);
    // The row of buttons is centred: three of 96 with gaps of 6 make 300, and (480 - 300) / 2 =
    // 90.
    EXPECT_EQ (d.applyButton.getBounds(), juce::Rectangle<int> (90, 386, 96, 34));
    EXPECT_EQ (d.bakeButton.getX(), 192);
    EXPECT_EQ (d.cancelButton.getX(), 294);
    // With Delete there are four buttons, 4 * 96 + 3 * 6 = 402 wide, so the row starts at (480 -
    // 402) / 2 = 39 and goes on in steps of 102.
    d.editingExisting = true;
    d.deleteButton.setVisible (true);
    d.resized();
    EXPECT_EQ (d.applyButton.getX(), 39);
    EXPECT_EQ (d.bakeButton.getX(), 141);
    EXPECT_EQ (d.deleteButton.getX(), 243);
    EXPECT_EQ (d.cancelButton.getX(), 345);

    // Which children each tab shows.
    for (int tab = 0; tab < 3; ++tab)
    {
        // Sets the tab without a click, so resized() alone has to show and hide the children to
        // match it.
        d.activeCanvas = tab;
        d.resized();
        EXPECT_EQ (d.shapeCanvas.isVisible(), tab == 0);
        EXPECT_EQ (d.depthEnvCanvas.isVisible(), tab == 1);
        EXPECT_EQ (d.speedCanvas.isVisible(), tab == 2);
        EXPECT_EQ (d.shapeButtons[3].isVisible(), tab == 0);
        EXPECT_EQ (d.nudgeLabel.isVisible(), tab == 0);
        EXPECT_EQ (d.envelopePresetButtons[2].isVisible(), tab != 0);
        EXPECT_EQ (d.speedReadout.isVisible(), tab == 2);
        EXPECT_TRUE (d.savedButton.isVisible());
        EXPECT_FALSE (d.shapeCaption.isVisible());
    }
}

TEST (LfoDialog, ItsSizeFollowsTheScale)
{
    ScopedScale scale (125);
    EXPECT_EQ (LFODialog::getPreferredWidth(), 600);
    // 430 * 1.25 is 537.5, and the half pixel is dropped.
    EXPECT_EQ (LFODialog::getPreferredHeight(), 537);
}

TEST (LfoDialog, MouseOnStepperTabsOptionsAndTitle)
{
    ScopedScale scale (100);
    Dialog f;
    auto& d = f.d;
    // Fills in the rectangles that the clicks below are aimed at.
    d.resized();
    // Fifteen pixels left of the centre stays on the stepper's body, clear of the strip at its
    // right edge, where the height of the click sets the direction instead of the button.
    const auto body = d.rowStepperBounds.getCentre().toFloat().translated (-15.0f, 0.0f);
    click (d, body, MK::rightButtonModifier);
    EXPECT_EQ (d.shapeCanvas.gridRows, 3) << "a right click on the body steps down";
    EXPECT_TRUE (d.gridRowsLocked) << "rows set on SHAPE are locked";
    const auto upperStrip = juce::Point<float> ((float) d.rowStepperBounds.getRight() - 4.0f, (float) d.rowStepperBounds.getY() + 3.0f);
    click (d, upperStrip, MK::rightButtonModifier);
    EXPECT_EQ (d.shapeCanvas.gridRows, 4) << "the strip's upper half steps up, whatever the button";
    // The left button on the body steps up, the opposite of the right button above.
    click (d, d.columnStepperBounds.getCentre().toFloat().translated (-15.0f, 0.0f));
    EXPECT_EQ (d.shapeCanvas.gridColumns, 12);

    f.previews = 0;
    // The dialog starts on tab 0, so in this order each press really changes the tab, and the last
    // one returns to SHAPE.
    for (int tab : { 1, 2, 0 })
    {
        click (d, f.centreOf (d.tabBounds[(size_t) tab]));
        EXPECT_EQ (d.activeCanvas, tab);
        EXPECT_TRUE (d.getActiveCanvas().isVisible());
        EXPECT_EQ (&d.getActiveCanvas(), tab == 0 ? &d.shapeCanvas : tab == 1 ? &d.depthEnvCanvas : &d.speedCanvas);
    }
    EXPECT_EQ (f.previews, 3) << "one preview per tab press";
    click (d, f.centreOf (d.tabBounds[1]));
    // The lock set on SHAPE earlier is cleared, so the check below shows that stepping rows on
    // DEPTH does not set it.
    d.gridRowsLocked = false;
    click (d, body, MK::rightButtonModifier);
    EXPECT_EQ (d.depthEnvCanvas.gridRows, 6);
    EXPECT_FALSE (d.gridRowsLocked) << "rows on DEPTH never lock";

    // The speed anchor: only on SPEED; the chosen option again repaints without a refresh.
    click (d, f.centreOf (d.tabBounds[2]));
    // The click on the tab has made a preview of its own, so the count starts again after it.
    f.previews = 0;
    click (d, f.centreOf (d.anchorOptionBounds[1]));
    EXPECT_EQ (d.speedAnchor, 1);
    EXPECT_EQ (f.previews, 1);
    click (d, f.centreOf (d.anchorOptionBounds[1]));
    EXPECT_EQ (f.previews, 1);

    // SAME CYCLES / SAME SPEED with several notes.
    auto& settings = AppSettings::instance();
    // The setting is global and outlives this test, so it is kept here and put back after the
    // checks.
    const bool matchBefore = settings.lfoMatchSpeed;
    settings.lfoMatchSpeed = false;
    d.multiNote = true;
    // The two match options belong to the layout for several notes, so the dialog is laid out
    // again before their bounds are used.
    d.resized();
    f.previews = 0;
    click (d, f.centreOf (d.matchOptionBounds[0]));
    EXPECT_FALSE (settings.lfoMatchSpeed);
    EXPECT_EQ (f.previews, 0) << "the active option: no save, no refresh";
    click (d, f.centreOf (d.matchOptionBounds[1]));
    EXPECT_TRUE (settings.lfoMatchSpeed);
    EXPECT_EQ (f.previews, 1);
    EXPECT_TRUE (d.rateLabel.isVisible());
    EXPECT_TRUE (d.rateLabel.getText().endsWith (" / beat"));
    settings.lfoMatchSpeed = matchBefore;
    d.multiNote = false;
    d.resized();

    // The two presses mark the lower edge of the title strip at scale 100: y 37 starts a drag of
    // the window, y 38 does not.
    d.mouseDown (eventOn (d, { 200.0f, 38.0f }));
    EXPECT_FALSE (d.titleDragActive);
    d.mouseDown (eventOn (d, { 200.0f, 37.0f }));
    EXPECT_TRUE (d.titleDragActive);
    d.mouseUp (eventOn (d, { 200.0f, 37.0f }, {}));
    EXPECT_FALSE (d.titleDragActive);
}

TEST (LfoDialog, EachActionEndsInExactlyOnePreview)
{
    Dialog f;
    auto& d = f.d;
    d.resized();
    // Counts down because the dialog starts on shape 0: each click, the first included, then picks
    // a shape that is not yet selected.
    for (int i = 7; i >= 0; --i)
    {
        f.previews = 0;
        click (d.shapeButtons[(size_t) i], { 5.0f, 5.0f });
        EXPECT_EQ (f.previews, 1) << "shape " << i;
        EXPECT_EQ (d.selectedShapeIndex, i);
        EXPECT_EQ (d.shapeCanvas.points, LFODialog::builtInShape (i));
    }
    d.chooseShape (4); // the decay's handles reach past -1 once flipped
    const auto decay = d.shapeCanvas.points;
    f.previews = 0;
    d.flipVertical();
    EXPECT_EQ (f.previews, 1);
    EXPECT_EQ (d.selectedShapeIndex, -1);
    for (const auto& p : d.shapeCanvas.points)
        EXPECT_TRUE (p.value >= -1.0 && p.value <= 1.0);
    // Equality after two flips shows that the handles are mirrored and not cut off at -1; a
    // clamped handle could not find its way back.
    d.flipVertical();
    EXPECT_EQ (d.shapeCanvas.points, decay) << "flipped twice";

    struct Nudge
    {
        MK mods;
        double amount;
    };
    // A plain nudge is an eighth, Ctrl makes it a quarter and Shift a sixty-fourth. With both
    // held, Shift wins.
    for (const auto& n : { Nudge { {}, 0.125 }, Nudge { MK::shiftModifier, 1.0 / 64.0 }, Nudge { MK::ctrlModifier, 0.25 },
                           Nudge { MK (MK::shiftModifier | MK::ctrlModifier), 1.0 / 64.0 } })
    {
        // Chosen afresh for each case, so the shifts do not add up and the selection is a real
        // index before the nudge resets it to -1.
        d.chooseShape (1);
        f.previews = 0;
        d.nudge (true, n.mods);
        EXPECT_EQ (f.previews, 1);
        // The triangle delayed: its peak moves later by the amount.
        EXPECT_NEAR (evaluateEnvelopeCurve (d.shapeCanvas.points, 0.25 + n.amount), 1.0, 1e-9) << n.amount;
        EXPECT_EQ (d.selectedShapeIndex, -1);
    }

    click (d, f.centreOf (d.tabBounds[2]));
    for (int k = 4; k >= 0; --k)
    {
        // Blanked first, so the text found afterwards must have been written by this click.
        d.speedReadout.setText ({}, juce::dontSendNotification);
        f.previews = 0;
        click (d.envelopePresetButtons[(size_t) k], { 5.0f, 5.0f });
        EXPECT_EQ (f.previews, 1) << "preset " << k;
        EXPECT_EQ (d.speedCanvas.points, LFODialog::envelopePreset (k));
        EXPECT_TRUE (d.speedReadout.getText().endsWith ("cy/beat)")) << "the Hz readout refreshed";
    }
    EXPECT_EQ (d.depthEnvCanvas.points, envShapeFlat()) << "only the active canvas";

    // The action buttons only call the owner.
    const auto before = d.currentLfo();
    // The fixture sets onPreview only, so these presses meet empty callbacks, and the dialog has
    // to check for that: calling an empty std::function throws.
    for (auto* b : { &d.applyButton, &d.bakeButton, &d.cancelButton })
        click (*b, { 5.0f, 5.0f });
    EXPECT_EQ (d.currentLfo(), before) << "empty callbacks change nothing";
    int applied = 0, cancelled = 0;
    d.onApply = [&] { ++applied; };
    d.onCancel = [&] { ++cancelled; };
    click (d.applyButton, { 5.0f, 5.0f });
    click (d.cancelButton, { 5.0f, 5.0f });
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (cancelled, 1);
}

TEST (LfoDialog, PaintsItsTitleTabsSelectorsAndSteppers)
{
    const auto folder = juce::File (testenv::makeTempSubfolder ("lfo-dialog").string());
    for (const int percent : { 100, 150 })
    {
        // Lives for one pass of the loop, so the saved settings are back before the next
        // percentage is set. The dialog declared after it is destroyed first.
        ScopedScale scale (percent);
        Dialog f;
        auto& d = f.d;
        d.setSize (LFODialog::getPreferredWidth(), LFODialog::getPreferredHeight());
        for (int tab = 0; tab < 3; ++tab)
        {
            click (d, f.centreOf (d.tabBounds[(size_t) tab]));
            // Rendered off screen at factor 1, so a pixel of the picture has the same coordinates
            // as the dialog's own rectangles.
            const auto shot = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
            juce::FileOutputStream out (folder.getChildFile ("lfo-" + juce::String (percent) + "-tab" + juce::String (tab) + ".png"));
            ASSERT_TRUE (out.openedOk());
            EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
            // The lit tab is tinted by its colour near its bottom; the others stay dark.
            for (int other = 0; other < 3; ++other)
            {
                const auto r = d.tabBounds[(size_t) other];
                // Near the lower left corner of the tab, away from the caption in its middle, so
                // the brightness is that of the background.
                const auto c = shot.getPixelAt (r.getX() + 6, r.getBottom() - 3);
                if (other == tab)
                    EXPECT_GT (c.getBrightness(), 0.15f) << percent << " tab " << tab;
                else
                    EXPECT_LT (c.getBrightness(), 0.1f) << percent << " tab " << other << " while " << tab;
            }
            // The anchor selector shows on SPEED only, its chosen segment tinted.
            const auto start = d.anchorOptionBounds[0];
            // The same spot is read on the other tabs too, where nothing of the selector may show;
            // 0.12 separates the two cases.
            const auto seg = shot.getPixelAt (start.getX() + 4, start.getBottom() - 3);
            if (tab == 2)
                EXPECT_GT (seg.getBrightness(), 0.12f) << percent;
            else
                EXPECT_LT (seg.getBrightness(), 0.12f) << percent << " tab " << tab;
        }
        // The loop ended on the SPEED tab, where the selector was lit, so a dark pixel now comes
        // from hiding it.
        d.hideSpeedAnchor();
        const auto hidden = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
        const auto start = d.anchorOptionBounds[0];
        EXPECT_LT (hidden.getPixelAt (start.getX() + 4, start.getBottom() - 3).getBrightness(), 0.12f) << "hidden selector";
    }
    Dialog several;
    // The title is built from noteCount on request, so setting the field is enough; the count
    // appears for 3 notes and is left out for one.
    several.d.noteCount = 3;
    EXPECT_EQ (several.d.titleText(), "LFO Generator - 3 notes");
    several.d.noteCount = 1;
    EXPECT_EQ (several.d.titleText(), "LFO Generator");
}
