// The ramp generator dialog: its settings history (held buttons injected, the timer driven through
// its callback), its controls, its layout and look painted into an image, and the roll's side of it
// (open on the selection, live writes, Apply as one undo step, Cancel back exactly, the undo keys
// stepping the dialog's history).

#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/dialogs/RampDialog.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
using MK = juce::ModifierKeys;

// Builds a mouse event in c's own coordinates, with c as both the event and the originating
// component. The down argument counts when dragged is true; otherwise the press position is p
// itself, so the event reports no distance from the press. Both timestamps are the same instant
// and the click count is 1.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, MK mods = MK::leftButtonModifier, bool dragged = false,
                          juce::Point<float> down = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             dragged ? down : p, now, 1, dragged);
}

// Calls the component's mouse handlers directly, so there is no hit test, no search for a child
// under p and no focus change. Pass the component whose handler should act: the dialog itself for
// chips and toggles it draws, the button for a child button.
void click (juce::Component& c, juce::Point<float> p)
{
    c.mouseDown (eventOn (c, p));
    // The empty braces give the release a ModifierKeys with no button flag set.
    c.mouseUp (eventOn (c, p, {}));
}

// A dialog at its owner's size with a notification counter and the mouse buttons it reads injected.
struct Fixture
{
    RampDialog d;
    // True between ticks, so a timer callback that runs while the message loop is pumped sees a
    // held button and commits nothing. Only tick() and tests that write it lower it.
    bool held = true;
    int notified = 0;
    // The points from the latest notification, for tests that check what the owner would receive
    // rather than what the canvas holds.
    std::vector<PitchPoint> last;

    explicit Fixture (int width = 520)
    {
        // Both callbacks capture this, so a Fixture has to stay where it was built and must not be
        // copied or moved. They are set before the bounds and the wait, so the first notification
        // is counted.
        d.mouseButtonsHeld = [this] { return held; };
        d.onRampChanged = [this] (std::vector<PitchPoint> p)
        {
            ++notified;
            last = std::move (p);
        };
        // The 450 is what the owner asks for; the dialog settles on a height of its own, as
        // HeaderWrapHeightAndShapeRow checks.
        d.setBounds (0, 0, width, 450);
        // The depth slider's first notification arrives from the message loop.
        EXPECT_TRUE (testenv::waitFor ([this] { return notified > 0; }));
        // This first tick gives the history its baseline. It records the opening state as
        // committed without adding an undo step, so a test's first change is measured against the
        // default ramp.
        tick();
    }
    // One history tick with every button up.
    void tick()
    {
        // The button is reported as up just for this one callback. That lets a test choose exactly
        // when pending changes become a step, and anything not ticked stays uncommitted.
        held = false;
        d.timerCallback();
        held = true;
    }
};

// Layout expectations multiply their design sizes by this factor, so they hold at whatever scale
// the UI runs.
float uiScale() { return currentUiScaleFactor(); }
} // namespace

// The depth typed into its open field is the one Apply acts on: the field gives its text only when
// its editor closes, and a click on Apply takes no focus from it.
TEST (RampDialogFields, ApplyTakesTheDepthStillInTheOpenField)
{
    Fixture f;
    double appliedDepth = 0.0;
    f.d.onApply = [&] { appliedDepth = f.d.getDepth(); };
    // Typed depths are doubled, so "2" gives 4 semitones. This moves the dialog off its default
    // depth of 7, which is also the value the test expects at the end.
    f.d.getDepthLabel().setText ("2", juce::sendNotificationSync);
    const double before = f.d.getDepth();
    auto& field = f.d.getDepthLabel();
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The text goes into the open editor, not into the label. The label takes it over when the
    // editor closes, so the dialog's depth is still the old one here.
    editor->setText ("3.5", true);
    ASSERT_DOUBLE_EQ (f.d.getDepth(), before) << "the field has not given its text yet";
    // If the depth were 7 already, the last check would pass even when Apply ignored the open
    // field.
    ASSERT_NE (before, 7.0);
    const auto centre = f.d.getApplyButton().getLocalBounds().getCentre().toFloat();
    // The click reaches the button's handlers without moving focus, so nothing but Apply's own
    // handling can take the text from the field.
    click (f.d.getApplyButton(), centre);
    EXPECT_DOUBLE_EQ (appliedDepth, 7.0) << "3.5 either way is 7 semitones deep";
}

TEST (RampDialogHistory, ALongPointDragIsOneStepCommittedAfterRelease)
{
    Fixture f;
    ASSERT_TRUE (f.d.hasCommittedState);
    EXPECT_TRUE (f.d.undoStack.empty());
    auto& canvas = f.d.getCanvas();
    // A copy, because the drag below edits the canvas's points in place.
    const auto before = canvas.points;
    const auto start = canvas.toPixel (before[1].time, before[1].value);
    // Point 1 is grabbed at the pixel the canvas maps it to, so the test does not depend on the
    // canvas size or grid.
    canvas.mouseDown (eventOn (canvas, start));
    for (int i = 1; i <= 20; ++i) // two seconds of drag steps, the timer ticking under a held button
    {
        const juce::Point<float> p { start.x, start.y + 4.0f * (float) i };
        canvas.mouseDrag (eventOn (canvas, p, MK::leftButtonModifier, true, start));
        // held is still true, so each of these callbacks has to leave the history alone. If one
        // committed, the drag would be split into several undo steps.
        f.d.timerCallback();
    }
    EXPECT_TRUE (f.d.undoStack.empty()) << "nothing commits while the button is held";
    // The release reports the start position although the drag ended 80 pixels lower. The point
    // keeps its dragged value, which the LT check below relies on.
    canvas.mouseUp (eventOn (canvas, start, {}));
    f.tick();
    ASSERT_EQ (f.d.undoStack.size(), 1u);
    // Pixel y grows downwards, so dragging down lowers the value.
    EXPECT_LT (canvas.points[1].value, before[1].value);
    // The first stack is the one stepped from, and the second receives the state being left. Undo
    // passes undo then redo; redo passes the same stacks swapped.
    EXPECT_TRUE (f.d.stepHistory (f.d.undoStack, f.d.redoStack));
    // Both states are built from points alone and share defaults for the rest, so this compares
    // just the curves.
    EXPECT_FALSE ((RampState { canvas.points }).differsFrom (RampState { before }));
    EXPECT_EQ (f.d.redoStack.size(), 1u);
}

TEST (RampDialogHistory, EmptyStacksRecentChangesAndRedo)
{
    {
        SCOPED_TRACE ("undo on an empty stack returns false and changes nothing");
        Fixture f;
        const auto state = f.d.captureState();
        // With nothing to take back, the current state must not be pushed onto redo either, or a
        // redo entry would appear from nowhere.
        EXPECT_FALSE (f.d.stepHistory (f.d.undoStack, f.d.redoStack));
        EXPECT_FALSE (f.d.captureState().differsFrom (state));
        EXPECT_TRUE (f.d.redoStack.empty());
    }
    {
        SCOPED_TRACE ("a change not yet ticked is committed before the undo, which then takes it back");
        Fixture f;
        // Changes the depth from 7 to 10 with no tick, so the history still holds 7 as its last
        // committed state.
        f.d.getDepthSlider().setValue (10.0, juce::sendNotificationSync);
        f.held = false; // an undo key comes with every button up
        // The step first commits the pending change, putting 7 on the undo stack, then takes 7
        // back and moves 10 to redo. Without that commit the stack would be empty and the undo
        // would do nothing.
        EXPECT_TRUE (f.d.stepHistory (f.d.undoStack, f.d.redoStack));
        EXPECT_DOUBLE_EQ (f.d.getDepth(), 7.0);
        ASSERT_EQ (f.d.redoStack.size(), 1u);
        EXPECT_DOUBLE_EQ (f.d.redoStack.back().depth, 10.0);
        // The grid has two rows per semitone of depth here: 7 gives 14.
        EXPECT_EQ (f.d.getCanvas().gridRows, 14) << "the grid follows the restored depth";
        EXPECT_TRUE (f.d.stepHistory (f.d.redoStack, f.d.undoStack));
        EXPECT_DOUBLE_EQ (f.d.getDepth(), 10.0);
        SCOPED_TRACE ("a new change after an undo empties redo");
        EXPECT_TRUE (f.d.stepHistory (f.d.undoStack, f.d.redoStack));
        EXPECT_FALSE (f.d.redoStack.empty());
        // Redo is emptied when the change is committed, so the tick after this call is needed
        // before the check.
        f.d.chooseShape (3);
        f.tick();
        EXPECT_TRUE (f.d.redoStack.empty());
    }
    {
        SCOPED_TRACE ("a toggle of the broken flag alone makes no step");
        Fixture f;
        // The tick's comparison does not count this flag as a difference, so writing it straight
        // into the point leaves the state equal to the committed one.
        f.d.getCanvas().points[0].handlesBroken = true;
        f.tick();
        EXPECT_TRUE (f.d.undoStack.empty());
    }
}

TEST (RampDialogHistory, UndoThatTurnsRandomDepthOnShowsReseed)
{
    Fixture f;
    click (f.d, f.d.getRandomRect().getCentre());
    ASSERT_TRUE (f.d.randomDepth);
    EXPECT_FALSE (f.d.getReseedRect().isEmpty());
    // The tick between the two clicks makes them separate steps. Without it the toggle would go
    // off, on, off within one commit, the state would match the baseline and there would be
    // nothing to undo.
    f.tick();
    click (f.d, f.d.getRandomRect().getCentre());
    EXPECT_TRUE (f.d.getReseedRect().isEmpty());
    f.tick();
    // Restoring the state must also redo the layout. The Reseed rectangle is empty while random
    // depth is off, so setting the flag alone would leave the button without an area.
    ASSERT_TRUE (f.d.stepHistory (f.d.undoStack, f.d.redoStack));
    EXPECT_TRUE (f.d.randomDepth);
    EXPECT_FALSE (f.d.getReseedRect().isEmpty());
}

TEST (RampDialogControls, ChipsReseedTypedDepthAndWheel)
{
    Fixture f;
    {
        SCOPED_TRACE ("a chip sets its time; FREE while already free still notifies");
        // Chip 5 stands for one beat and chip 0 is FREE. Choosing FREE keeps the last chip's time,
        // so timeBeats stays at 1.0 through the clicks below.
        click (f.d, f.d.getChipRect (5).getCentre());
        EXPECT_DOUBLE_EQ (f.d.timeBeats, 1.0);
        EXPECT_FALSE (f.d.freeTime);
        EXPECT_DOUBLE_EQ (f.d.getTimeSlider().getValue(), 1.0);
        click (f.d, f.d.getChipRect (0).getCentre());
        EXPECT_TRUE (f.d.freeTime);
        const int n = f.notified;
        click (f.d, f.d.getChipRect (0).getCentre());
        EXPECT_EQ (f.notified, n + 1);
        EXPECT_DOUBLE_EQ (f.d.timeBeats, 1.0);
        ASSERT_EQ (f.last.size(), 2u);
        EXPECT_DOUBLE_EQ (f.last.back().time, 0.25) << "1 beat of the 4-beat reference note";
    }
    {
        SCOPED_TRACE ("Reseed with random depth off does nothing");
        click (f.d, f.d.getRandomRect().getCentre());
        // Taken while Reseed is shown, because its rectangle becomes empty once random depth is
        // off. The later click then lands where the button used to be.
        const auto where = f.d.getReseedRect().getCentre();
        ASSERT_FALSE (f.d.getReseedRect().isEmpty());
        click (f.d, f.d.getRandomRect().getCentre());
        const auto seed = f.d.seed;
        const int n = f.notified;
        click (f.d, where);
        EXPECT_EQ (f.d.seed, seed);
        EXPECT_EQ (f.notified, n);
    }
    {
        SCOPED_TRACE ("typed depth: the number is doubled, outside 1..48 ignored");
        // The order of the rows matters. "-3" loses its sign and becomes 6; "30" would be 60 and
        // "0.2" would be 0.4, both out of range, so each leaves the 6 in place; "3.5" then gives
        // 7.
        for (const auto& [text, depth] : std::vector<std::pair<const char*, double>> { { "-3", 6.0 }, { "30", 6.0 }, { "0.2", 6.0 }, { "3.5", 7.0 } })
        {
            f.d.getDepthLabel().setText (text, juce::sendNotificationSync);
            EXPECT_DOUBLE_EQ (f.d.getDepth(), depth) << text;
        }
        // The plus-minus sign is spelled as its two UTF-8 bytes. The literal is split after them
        // because a hex escape takes in all following hex digits and would swallow the 3.
        EXPECT_EQ (f.d.getDepthLabel().getText(), juce::String (juce::CharPointer_UTF8 ("\xC2\xB1" "3.5")));
        f.d.getDepthSlider().setValue (12.5, juce::sendNotificationSync);
        // A fractional depth does not produce an odd grid: 12.5 semitones gives 24 rows, not 25.
        EXPECT_EQ (f.d.getCanvas().gridRows, 24);
    }
    EXPECT_FALSE (f.d.getTimeSlider().isScrollWheelEnabled());
    EXPECT_TRUE (f.d.getDepthSlider().isScrollWheelEnabled());
    {
        SCOPED_TRACE ("End mirrors the curve and the icons; preset 2 then lands mirrored");
        click (f.d, f.d.getEndRect().getCentre());
        EXPECT_TRUE (f.d.anchorEnd);
        EXPECT_FLOAT_EQ (f.d.getShapeButton (0).miniature[0], 1.0f);
        // A release alone picks the preset; no press is sent to the shape button first.
        f.d.getShapeButton (2).mouseUp (eventOn (f.d.getShapeButton (2), { 3.0f, 3.0f }, {}));
        EXPECT_EQ (f.d.shapeIndex, 2);
        EXPECT_TRUE (f.d.getShapeButton (2).selected);
        EXPECT_FALSE (f.d.getShapeButton (0).selected);
        const auto& c = f.d.getCanvas().points;
        ASSERT_EQ (c.size(), 2u);
        // Mirrored for an end ramp, the curve starts at the note's own pitch, 0, and reaches the
        // full offset, -1, at its last point. The handles point inwards from both ends, 0.3 and
        // -0.3.
        EXPECT_DOUBLE_EQ (c[0].value, 0.0);
        EXPECT_DOUBLE_EQ (c[0].handleOutX, 0.3);
        EXPECT_DOUBLE_EQ (c[1].value, -1.0);
        EXPECT_DOUBLE_EQ (c[1].handleInX, -0.3);
    }
}

TEST (RampDialogLayout, HeaderWrapHeightAndShapeRow)
{
    const float s = uiScale();
    const float h20 = juraSemiBoldFont (20.0f).getHeight(), h11 = juraMediumFont (11.0f).getHeight();
    RampDialog wide, narrow;
    // The two widths lie on either side of the wrap: at 448 the quick-apply text fits beside the
    // title, at 300 it does not. The loop checks that exactly the narrow one wraps.
    wide.setBounds (0, 0, 448, 450);
    narrow.setBounds (0, 0, 300, 450);
    for (auto* d : { &wide, &narrow })
    {
        const auto h = d->computeHeaderLayout (d->getWidth());
        // The room left on the title row: the dialog's width less the title with its 14 s and 12 s
        // margins, and less 44 s more at the right. The text wraps when it is wider than this or
        // when nothing is left.
        const float space = d->getWidth() - (juraSemiBoldFont (20.0f).getStringWidthFloat (RampDialog::title) + 14.0f * s + 12.0f * s) - 44.0f * s;
        const bool wraps = space < juraMediumFont (11.0f).getStringWidthFloat (h.quickApplyText) || space <= 0.0f;
        EXPECT_EQ (wraps, d == &narrow) << d->getWidth();
        // Top margin, title, gap, one small line, then a second gap and line if the text wrapped,
        // and a bottom margin. At scale 1 that is 14 plus the font heights, and wrapping adds 4
        // plus one small line.
        const float expected = 8.0f * s + h20 + 4.0f * s + h11 + (wraps ? 4.0f * s + h11 : 0.0f) + 2.0f * s;
        EXPECT_NEAR (d->getDragZoneHeight(), expected, 1e-3);
        EXPECT_EQ (wraps, h.quickApplyRect.getY() > h.titleRect.getBottom());
        SCOPED_TRACE ("the height is the button row's bottom plus trunc(10 s), never the owner's 450");
        EXPECT_NE (d->getHeight(), 450);
        EXPECT_EQ (d->getHeight(), d->getApplyButton().getBottom() + (int) (10 * s));
    }
    EXPECT_GT (narrow.getShapeButton (0).getY(), wide.getShapeButton (0).getY()) << "the rows move down with the wrapped line";

    SCOPED_TRACE ("a shape row not divisible by five leaves its remainder empty at the right");
    // Five consecutive widths grow the row one pixel at a time, so with a fixed left edge each
    // remainder from 0 to 4 comes up once.
    for (int width = 440; width < 445; ++width)
    {
        RampDialog d;
        d.setBounds (0, 0, width, 450);
        const int pad = (int) (12 * s), inner = width - 2 * pad, g4 = (int) (4 * s);
        const int x0 = d.getShapeButton (0).getX();
        // From the first button to the right padding, less the four gaps between five buttons.
        // Padding and gaps are truncated to whole pixels first, as in the dialog, or the remainder
        // would be off at fractional scales.
        const int rowWidth = pad + inner - x0 - 4 * g4;
        const int remainder = rowWidth % 5;
        EXPECT_EQ (pad + inner - d.getShapeButton (4).getRight(), remainder) << width;
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ (d.getShapeButton (i).getWidth(), d.getShapeButton (0).getWidth());
    }
}

TEST (RampDialogLayout, ReseedHiddenWhenItWouldCrowdCancel)
{
    const float s = uiScale();
    for (const int width : { 448, 330 })
    {
        RampDialog d;
        d.setBounds (0, 0, width, 450);
        click (d, d.getRandomRect().getCentre());
        ASSERT_TRUE (d.randomDepth);
        // Where Reseed would end if shown: 6 s after the random toggle, then its text and 14 s of
        // padding. It has to stop 6 s short of Cancel, or the dialog hides it.
        const float wouldEnd = d.getRandomRect().getRight() + 6.0f * s + juraMediumFont (12.0f).getStringWidthFloat ("Reseed") + 14.0f * s;
        const bool fits = wouldEnd <= d.getCancelButton().getX() - 6.0f * s;
        EXPECT_EQ (!d.getReseedRect().isEmpty(), fits) << width;
        if (width == 330)
        {
            EXPECT_FALSE (fits);
            const auto seed = d.seed;
            // 10 s past the toggle is inside the area Reseed would take, since that would begin at
            // 6 s. The seed must stay as it is.
            click (d, { d.getRandomRect().getRight() + 10.0f * s, d.getRandomRect().getCentreY() });
            EXPECT_EQ (d.seed, seed) << "a hidden Reseed cannot be pressed";
        }
    }
}

TEST (RampDialogLayout, PaintsItsPanelChipsAndToggles)
{
    rollrig::RollRig rig; // its test folder takes the picture
    RampDialog d;
    d.setBounds (0, 0, 448, 450);
    click (d, d.getRandomRect().getCentre());
    click (d, d.getChipRect (3).getCentre());
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g (image);
        // Paints the dialog and its children into the image without a window. The Graphics object
        // ends with this block, before any pixel is saved or read.
        d.paintEntireComponent (g, false);
    }
    rig.savePng (image, "ramp-dialog.png");
    const auto accent = juce::Colour (PianoColors::accent());
    const auto lit = rollrig::pixel (image, d.getChipRect (3).getX() + 3.0f, d.getChipRect (3).getCentreY() + 4.0f);
    // Chip 1 was not clicked, so it serves as the dark reference for the lit chip 3.
    const auto plain = rollrig::pixel (image, d.getChipRect (1).getX() + 3.0f, d.getChipRect (1).getCentreY() + 4.0f);
    EXPECT_TRUE (rollrig::nearColour (lit, accent.darker (0.25f), 40)) << lit.toDisplayString (true);
    EXPECT_LT (plain.getBrightness(), 0.12f) << plain.toDisplayString (true);
    // Nothing clicked the Start and End segments, so this shows the default anchor.
    const auto startSeg = rollrig::pixel (image, d.getStartRect().getX() + 4.0f, d.getStartRect().getCentreY() + 5.0f);
    EXPECT_TRUE (rollrig::nearColour (startSeg, accent.darker (0.25f), 40)) << "Start is the active segment";
    const auto box = d.getRandomRect();
    const auto tickBox = rollrig::pixel (image, box.getX() + 8.0f * uiScale(), box.getCentreY() - 4.0f * uiScale());
    EXPECT_TRUE (rollrig::nearColour (tickBox, accent, 30)) << "Rand. depth is ticked";
    const auto line = rollrig::pixel (image, 100.0f, (float) d.getSeparatorY());
    EXPECT_TRUE (rollrig::nearColour (line, juce::Colour (0xFF252530), 12)) << line.toDisplayString (true);
}

//==================================================================================================
namespace
{
// A roll with three notes, the first two selected and the third left as a control. The selected
// notes are one and two beats long, so a ramp time given in beats lands at different relative
// times in them.
struct RollSketch
{
    rollrig::RollRig rig;
    std::vector<int> ids;
    RollSketch()
    {
        ids.push_back (rig.addNote (60, 1.0, 1.0));
        ids.push_back (rig.addNote (64, 3.0, 2.0));
        ids.push_back (rig.addNote (67, 6.0, 1.0));
        // The notes went straight into the sequence, so the roll is brought up to date before the
        // selection refers to their ids.
        rig->resyncFromSequence();
        auto& sel = rig->getState().selection;
        sel.clear();
        sel.noteIds = { ids[0], ids[1] };
    }
    // Returns a copy, so a value taken before the dialog opens stays as the original while
    // previews rewrite the note. The id must belong to a note in the sequence.
    NoteData note (int id) { return *rig.sequence.findNote (id); }
    RampDialog* open()
    {
        rig->openRampDialog();
        auto* d = rig->getRampDialog();
        // The roll may open no dialog, and callers check the result for null. The predicate stays
        // true, so the dialog's own timer adds no history steps while a test pumps messages.
        if (d != nullptr)
            d->mouseButtonsHeld = [] { return true; }; // the test ticks the history itself
        return d;
    }
};

void pressGlow (GlowButton& b)
{
    const auto c = b.getLocalBounds().toFloat().getCentre();
    b.mouseDown (eventOn (b, c));
    b.mouseUp (eventOn (b, c, {}));
}
} // namespace

TEST (RampOnRoll, ApplyIsOneUndoStepWithBothNotesRamped)
{
    RollSketch s;
    const auto before0 = s.note (s.ids[0]), before1 = s.note (s.ids[1]);
    // This is the number of undo steps in the sequence, not a ramp depth.
    const int depth = s.rig.sequence.getUndoDepth();
    auto* d = s.open();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (d->isVisible());
    EXPECT_EQ (d->getParentComponent(), s.rig.roll.get());
    // The length comes from the first selected note, which is one beat long, not from the two-beat
    // one.
    EXPECT_DOUBLE_EQ (d->noteLength, 1.0);
    // The first live result comes from the depth slider's first notification.
    ASSERT_TRUE (testenv::waitFor ([&] { return !s.note (s.ids[0]).pitchPoints.empty(); }));
    // A drag on the depth slider to the far right: 48 semitones.
    auto& slider = d->getDepthSlider();
    const auto from = slider.getLocalBounds().toFloat().getCentre();
    // 40 pixels beyond the slider's right edge, so the value stops at the maximum of 48 whatever
    // the slider's width.
    const juce::Point<float> to { (float) slider.getWidth() + 40.0f, from.y };
    slider.mouseDown (eventOn (slider, from));
    slider.mouseDrag (eventOn (slider, to, MK::leftButtonModifier, true, from));
    slider.mouseUp (eventOn (slider, to, {}, true, from));
    EXPECT_DOUBLE_EQ (d->getDepth(), 48.0);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth) << "previews take no undo step";
    {
        SCOPED_TRACE ("the dialog shows inside the roll, over the ramped notes");
        const auto shot = s.rig.paint();
        s.rig.savePng (shot, "roll-with-ramp-dialog.png");
        EXPECT_TRUE (s.rig->getLocalBounds().contains (d->getBounds()));
        // The picture is of the whole roll, so the dialog's position is added to its own
        // coordinates.
        const auto line = rollrig::pixel (shot, (float) d->getX() + 100.0f, (float) (d->getY() + d->getSeparatorY()));
        EXPECT_TRUE (rollrig::nearColour (line, juce::Colour (0xFF252530), 12)) << line.toDisplayString (true);
    }
    pressGlow (d->getApplyButton());
    // The roll forgets the dialog at once, but the object is deleted by a later message because
    // its button is still inside its own mouseUp. After the pump below, d must not be used.
    EXPECT_EQ (s.rig->getRampDialog(), nullptr);
    testenv::pumpUntil ([] { return false; }, 30); // the posted deletion runs
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    for (const int id : { s.ids[0], s.ids[1] })
    {
        const auto n = s.note (id);
        ASSERT_FALSE (n.pitchPoints.empty()) << id;
        // A depth of 48 spans 24 semitones either way, so the scoop begins at -24 and is back at
        // the note's pitch by time 1.0, the note's end.
        EXPECT_NEAR (n.pitchPoints.front().value, -24.0, 1e-9);
        EXPECT_NEAR (evaluatePitchPoints (n.pitchPoints, 1.0), 0.0, 1e-9);
    }
    // Point times are fractions of the note: 0.25 beat over a length of 1 gives 0.25, and over a
    // length of 2 gives 0.125.
    EXPECT_NEAR (s.note (s.ids[0]).pitchPoints[1].time, 0.25, 1e-9) << "a quarter beat of one beat";
    EXPECT_NEAR (s.note (s.ids[1]).pitchPoints[1].time, 0.125, 1e-9) << "a quarter beat of two";
    EXPECT_TRUE (s.note (s.ids[2]).pitchPoints.empty()) << "the unselected note stays";
    EXPECT_DOUBLE_EQ (s.rig->getState().lastRamp.depth, 48.0);
    // One undo has to restore both notes; a step per note would leave one of them ramped.
    s.rig.sequence.undo();
    EXPECT_EQ (s.note (s.ids[0]), before0);
    EXPECT_EQ (s.note (s.ids[1]), before1);
}

TEST (RampOnRoll, CancelRestoresExactly)
{
    RollSketch s;
    PitchPoint p;
    p.time = 0.5;
    p.value = 2.0;
    // The notes get curves of their own before the dialog opens, so Cancel must bring back
    // existing pitch and pressure points and not simply clear them.
    s.rig.sequence.setPitchPoints (s.ids[0], { p });
    s.rig.sequence.setPressurePoints (s.ids[1], { p });
    s.rig->resyncFromSequence();
    const auto before0 = s.note (s.ids[0]), before1 = s.note (s.ids[1]);
    const int depth = s.rig.sequence.getUndoDepth();
    auto* d = s.open();
    ASSERT_NE (d, nullptr);
    click (*d, d->getExtendRect().getCentre()); // lengthens the notes in the preview
    // The default ramp is a quarter beat long and sits at the start, so extending moves the start
    // from 1.0 to 0.75.
    EXPECT_DOUBLE_EQ (s.note (s.ids[0]).startBeat, 0.75);
    pressGlow (d->getCancelButton());
    // Compares whole notes, so start, length and curves must all be back.
    EXPECT_EQ (s.note (s.ids[0]), before0);
    EXPECT_EQ (s.note (s.ids[1]), before1);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (s.rig->getRampDialog(), nullptr);
    testenv::pumpUntil ([] { return false; }, 30);
}

TEST (RampOnRoll, UndoKeysStepTheDialogsHistory)
{
    RollSketch s;
    // An earlier edit the sketch could undo.
    s.rig.sequence.pushUndoState();
    s.rig.sequence.moveNote (s.ids[2], 70, 6.0);
    s.rig->resyncFromSequence();
    const int depth = s.rig.sequence.getUndoDepth();
    auto* d = s.open();
    ASSERT_NE (d, nullptr);
    // Replaces the predicate set by open(), which reports a held button. The tick that follows
    // then commits the opening state as the baseline for the undo key.
    d->mouseButtonsHeld = [] { return false; };
    d->timerCallback();
    d->getDepthSlider().setValue (20.0, juce::sendNotificationSync);
    // Half of 20 below the note. The slider's synchronous notification has already written it, so
    // no wait is needed.
    EXPECT_NEAR (s.note (s.ids[0]).pitchPoints.front().value, -10.0, 1e-9);
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    EXPECT_DOUBLE_EQ (d->getDepth(), 7.0) << "the dialog stepped back";
    EXPECT_NEAR (s.note (s.ids[0]).pitchPoints.front().value, -3.5, 1e-9) << "and the notes followed";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth) << "the sketch's history is untouched";
    // Had the key reached the sequence, this note would be back at 67.
    EXPECT_EQ (s.note (s.ids[2]).noteNumber, 70);
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('y', MK::ctrlModifier, 0)));
    EXPECT_DOUBLE_EQ (d->getDepth(), 20.0);
    SCOPED_TRACE ("Escape cancels the dialog");
    EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (s.rig->getRampDialog(), nullptr);
    EXPECT_TRUE (s.note (s.ids[0]).pitchPoints.empty());
    testenv::pumpUntil ([] { return false; }, 30);
}

TEST (RampOnRoll, TheKeysOpenAndRepeat)
{
    RollSketch s;
    const int depth = s.rig.sequence.getUndoDepth();
    // Plain R applies the sketch's ramp settings directly, with no dialog: 7 semitones deep starts
    // at -3.5, and a quarter beat of the one-beat note puts the second point at 0.25.
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('r', 0, 'r')));
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1) << "the quick repeat is one undo step";
    const auto n = s.note (s.ids[0]);
    ASSERT_EQ (n.pitchPoints.size(), 3u) << "the default scoop";
    EXPECT_NEAR (n.pitchPoints[0].value, -3.5, 1e-9);
    EXPECT_NEAR (n.pitchPoints[1].time, 0.25, 1e-9);
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('r', MK::ctrlModifier, 0)));
    auto* d = s.rig->getRampDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('r', 0, 'r')));
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1) << "with the dialog shown the key only brings it forward";
    s.rig->cancelRamp();
    testenv::pumpUntil ([] { return false; }, 30);
}

// The dialog opens on the sketch's ramp settings and Apply writes its own back into them, so the
// next opening (and the saved sketch) starts from the last applied ramp.
TEST (RampOnRoll, TheSketchsRampSettingsSeedTheDialogAndTakeItsApply)
{
    RollSketch s;
    // These four settings all differ from the defaults, so a dialog that ignored the sketch would
    // fail the checks after it opens.
    s.rig->setRampDepth (12.0);
    s.rig->setRampTime (0.5);
    s.rig->setRampExtend (true);
    s.rig->setRampToEnd (true);
    auto* d = s.open();
    ASSERT_NE (d, nullptr);
    EXPECT_DOUBLE_EQ (d->timeBeats, 0.5);
    EXPECT_TRUE (d->extendMidi);
    EXPECT_TRUE (d->anchorEnd);
    // The first preview still arrives from the depth slider's notification, at the sketch's depth.
    ASSERT_TRUE (testenv::waitFor ([&] { return s.note (s.ids[0]).lengthBeats > 1.0; }));
    EXPECT_DOUBLE_EQ (d->getDepth(), 12.0);
    EXPECT_DOUBLE_EQ (s.note (s.ids[0]).startBeat, 1.0) << "an end ramp lengthens at the end";
    // The half-beat ramp is added after the note: 1.0 plus 0.5, with the start unmoved.
    EXPECT_DOUBLE_EQ (s.note (s.ids[0]).lengthBeats, 1.5);

    d->getDepthSlider().setValue (20.0, juce::sendNotificationSync);
    click (*d, d->getExtendRect().getCentre());
    EXPECT_FALSE (d->extendMidi);
    pressGlow (d->getApplyButton());
    testenv::pumpUntil ([] { return false; }, 30);
    // Depth and extend were changed in the dialog and must come back changed, while time and end
    // were not touched and must come back as they were set.
    EXPECT_DOUBLE_EQ (s.rig->getRampDepth(), 20.0);
    EXPECT_DOUBLE_EQ (s.rig->getRampTime(), 0.5);
    EXPECT_FALSE (s.rig->getRampExtend());
    EXPECT_TRUE (s.rig->getRampToEnd());
}

// Opening again while a dialog previews gives the notes back first: the old preview never becomes
// the new dialog's starting point.
TEST (RampOnRoll, ReopeningRestoresTheFirstDialogsNotes)
{
    RollSketch s;
    const auto before = s.note (s.ids[0]);
    auto* d = s.open();
    ASSERT_NE (d, nullptr);
    d->getDepthSlider().setValue (30.0, juce::sendNotificationSync);
    ASSERT_FALSE (s.note (s.ids[0]).pitchPoints.empty());
    const int depth = s.rig.sequence.getUndoDepth();
    // The first dialog is replaced here, so d is not used again.
    auto* again = s.open();
    ASSERT_NE (again, nullptr);
    s.rig->cancelRamp();
    // Cancelling the second dialog restores what it found on opening. That equals the original
    // note only if the first preview had been taken back by then.
    EXPECT_EQ (s.note (s.ids[0]), before);
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);
    testenv::pumpUntil ([] { return false; }, 30);
}

//==================================================================================================
// The ramp generator in the rules every note tool dialog shares, on the selected notes. Its keys
// stay with the roll, and the undo keys step its own settings while it is shown.
#include "ToolDialogSuite.h"

namespace toolsuite
{
namespace
{
// Describes the ramp dialog to the shared suite as a set of callbacks, so the common tests can
// open, change and apply it without knowing its type.
DialogRow rampRow()
{
    DialogRow row;
    row.name = "ramp";
    // Waits until the first selected note carries a preview, so a shared test never starts before
    // the dialog's delayed first notification.
    row.open = [] (DialogSketch& s)
    {
        s.rig->openRampDialog();
        // The first live result comes from the depth slider's first notification.
        EXPECT_TRUE (testenv::waitFor ([&] { return !s.rig.sequence.findNote (s.ids[0])->pitchPoints.empty(); }));
    };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getRampDialog(); };
    // The step must be 0, 1 or 2, as it indexes the table of three depths. Step 2 also switches
    // the anchor to the end, so it changes the curve's direction as well as its depth.
    row.change = [] (DialogSketch& s, int step)
    {
        static constexpr double depths[] = { 10.0, 20.0, 30.0 };
        auto* d = s.rig->getRampDialog();
        d->anchorEnd = step == 2;
        // Set silently and followed by one explicit notification, so the anchor and the depth
        // reach the roll together and each step makes one live write.
        d->getDepthSlider().setValue (depths[step], juce::dontSendNotification);
        d->notifyRampChanged();
    };
    row.apply = [] (DialogSketch& s) { s.rig->getRampDialog()->getApplyButton().onClick(); };
    row.takesKeys = false;
    row.undoKeysStepOwnHistory = true;
    return row;
}
} // namespace

// The row's name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Ramp, ToolDialogSuite, ::testing::Values (rampRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

// Ctrl + Quick Ramp with nothing selected opens nothing and says why.
TEST (RampOnRoll, CtrlRWithNothingSelectedAsksForNotes)
{
    RollSketch s;
    s.rig->getState().selection.clear();
    // Emptied first, so the message found below comes from this key press.
    s.rig.statusMessages.clear();
    const auto all = s.rig.sequence.getNotes();
    // Copied into a vector of its own, so the comparison does not read the live sequence twice.
    const std::vector<NoteData> before (all.begin(), all.end());
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('r', MK::ctrlModifier, 0)));
    EXPECT_EQ (s.rig->getRampDialog(), nullptr);
    EXPECT_TRUE (s.rig.statusMessages.contains ("Select notes first")) << s.rig.statusMessages.joinIntoString (" | ");
    const auto after = s.rig.sequence.getNotes();
    EXPECT_EQ (std::vector<NoteData> (after.begin(), after.end()), before);
}
