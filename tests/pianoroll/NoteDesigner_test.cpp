// The note designer painted into images and driven by synthesized presses on the one roll rig:
// its place, the undo steps its presses record, the picker and gradient stops, the Style and
// Expression tabs, the saved lists and brush mode.

#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/paint/NoteDesigner.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillotone;

namespace
{
    // Fixture that puts a processor and a roll rig holding two notes behind short helpers. Control
    // positions come from the rectangles the painter records, so a click needs a painted panel,
    // and the helpers that change something paint again before returning. Presses go through the
    // rig as mouse input, while results are read from the sequence, so a test sees what was really
    // stored and not what the panel shows.
    struct Designer
    {
        // The two notes start with different colours at each end, so a panel opened on either one
        // begins as a gradient. They are written straight to the sequence, which is why the roll
        // is resynced before anything is painted.
        explicit Designer (int width = 1000, int height = 600) : rig (width, height, &processor)
        {
            note = rig.addNote (60, 1.0, 1.0);
            other = rig.addNote (64, 3.0, 1.0);
            rig.sequence.setNoteColours (note, 0xFFAA0000, 0xFF00AA00);
            rig.sequence.setNoteColours (other, 0xFF101010, 0xFF202020);
            rig->resyncFromSequence();
        }
        void open (int id = -1)
        {
            // A negative id stands for the first note, so most tests can call open() bare. The
            // paint that follows fills the rectangles; without it the first click would find no
            // control.
            rig->openNoteDesigner (id < 0 ? note : id);
            rig.paint();
        }
        NoteDesignerState& d() { return rig->getMenus().design; }
        const DesignerRects& rects() { return d().rects; }
        // Returns a copy, so a value taken before some presses still holds the old state when it
        // is compared afterwards. The id has to belong to a note in the sequence, since the result
        // is dereferenced directly.
        NoteData stored (int id) { return *rig.sequence.findNote (id); }
        int depth() { return rig.sequence.getUndoDepth(); }
        void click (juce::Rectangle<float> r, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // In a helper, ASSERT leaves the helper and not the test: a missing control is
            // reported and its press skipped, then the test carries on with its next line.
            ASSERT_FALSE (r.isEmpty()) << "the control was not drawn";
            click (r.getCentre(), mods);
        }
        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            rig.press (p, mods);
            rig.release (p);
            // Painting after the release refreshes the rectangles, so the next click uses the
            // layout this one produced, such as a new stop marker or another tab's controls.
            rig.paint();
        }
        void tab (int i) { click (rects().tabs[(size_t) i]); }
        // Scrolls the body with the wheel from its top until the control shows whole.
        using Get = std::function<juce::Rectangle<float> (const DesignerRects&)>;
        // Takes a function and not a rectangle because a control's place changes with each scroll
        // and must be read again after each paint. The bottom has to lie more than 1 above the
        // viewport's bottom, so a control touching that edge does not yet count as whole. After 40
        // wheel steps it gives up and returns the latest rectangle, which may be empty; a click on
        // that then fails as not drawn.
        juce::Rectangle<float> reveal (const Get& get)
        {
            rig->getPanels().noteDesign.scroll = 0.0f;
            rig.paint();
            for (int i = 0; i < 40; ++i)
            {
                const auto r = get (rects());
                if (!r.isEmpty() && r.getHeight() >= 4.0f && rects().viewport.getBottom() - r.getBottom() > 1.0f)
                    break;
                rig.wheel (rects().viewport.getCentre(), -0.25f);
                rig.paint();
            }
            return get (rects());
        }
        void clickShown (const Get& get, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { click (reveal (get), mods); }
        bool shown() { return rig->getPanels().colourPickerOpen; }

        // Declared before the rig, which is handed its address: members are built in this order
        // and destroyed in reverse, so the processor outlives the rig that uses it.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
        int note = -1, other = -1;
    };

    const auto right = juce::ModifierKeys::rightButtonModifier;

    // A list's rectangle i, empty when the painter drew fewer.
    juce::Rectangle<float> item (const std::vector<juce::Rectangle<float>>& list, size_t i) { return i < list.size() ? list[i] : juce::Rectangle<float>(); }
} // namespace

TEST (NoteDesigner, ThePanelIsCentredClampedAndDraggedInsideTheRoll)
{
    {
        Designer t;
        t.open();
        const auto image = t.rig.paint();
        t.rig.savePng (image, "note-designer.png");
        const auto panel = t.rects().panel;
        // Centred: (1000 - 420) / 2 = 290 across and (600 - 500) / 2 = 50 down.
        EXPECT_EQ (panel, juce::Rectangle<float> (290.0f, 50.0f, 420.0f, 500.0f));
        EXPECT_FALSE (t.rects().square.isEmpty());
        EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (image, panel.getX() + 4.0f, panel.getCentreY()), juce::Colour (0xFF0B0F1A), 12))
            << "the panel's own dark background";

        // The header dragged far away stays 4 inside, at both ends.
        const auto grip = t.rects().header.getCentre().withX (panel.getX() + 6.0f);
        // The panel was copied before the drag, so the grip stays a fixed point. It sits 6 in from
        // the panel's left edge and not at the header's centre. The move of -3000 is far more than
        // the roll's size, so the clamp alone decides the final place.
        t.rig.dragGesture (grip, grip.translated (-3000.0f, -3000.0f), 5);
        t.rig.paint();
        EXPECT_EQ (t.rects().panel.getPosition(), juce::Point<float> (4.0f, 4.0f));
        const auto moved = t.rects().header.getCentre().withX (t.rects().panel.getX() + 6.0f);
        t.rig.dragGesture (moved, moved.translated (9000.0f, 9000.0f), 5);
        t.rig.paint();
        // The far corner leaves the same margin of 4: x is 1000 - 420 - 4 = 576 and y is 600 - 500
        // - 4 = 96.
        EXPECT_EQ (t.rects().panel.getPosition(), juce::Point<float> (1000.0f - 420.0f - 4.0f, 600.0f - 500.0f - 4.0f));
        EXPECT_TRUE (t.shown()) << "dragging the header keeps the panel";
    }
    {
        Designer narrow (400, 600);
        narrow.open();
        // Centring a panel 420 wide in a roll of 400 would give x = -10. The left margin wins, so
        // the panel starts at 4 and runs past the right edge instead.
        EXPECT_EQ (narrow.rects().panel.getX(), 4.0f) << "narrower than the panel plus 8";
    }
    {
        Designer low (1000, 300);
        low.open();
        // The roll is lower than the usual 500, so the panel shrinks to 280, which is 20 less than
        // the roll's 300. The viewport takes what is left for it and must not come out negative.
        EXPECT_EQ (low.rects().panel.getHeight(), 280.0f);
        EXPECT_GE (low.rects().viewport.getHeight(), 0.0f);
    }
}

// Checks the scroll twice: by the rectangles, which must shift by exactly the scroll amount, and
// by the pixels, so that moving the hit areas without moving the picture would fail.
TEST (NoteDesigner, TheWheelScrollsThePaintedBody)
{
    Designer t;
    for (int i = 0; i < 12; ++i)
        t.processor.getSavedDesigns().push_back ({ "Saved " + juce::String (i), 0xFF000000u + (std::uint32_t) i, 0xFF00FF00u, 1, {} });
    t.open();
    const auto before = t.rig.paint();
    const auto body = t.rects().viewport;
    ASSERT_GT (t.rig->getPanels().noteDesign.maxScroll, 0.0f) << "twelve rows overflow the body";
    // Read before the wheel turns, because the next paint overwrites the rectangles with the
    // scrolled ones.
    const float firstRowTop = t.rects().designRows.front().getY();
    t.rig.wheel (body.getCentre(), -1.0f);
    const auto after = t.rig.paint();
    t.rig.savePng (after, "note-designer-scrolled.png");
    const float scroll = t.rig->getPanels().noteDesign.scroll;
    EXPECT_GT (scroll, 0.0f);
    EXPECT_NEAR (t.rects().designRows.front().getY(), firstRowTop - scroll, 0.01f) << "the painted rows moved up by the scroll";
    bool changed = false;
    // Compares every third pixel down the middle column of the body and stops at the first
    // difference; one is enough to show that the picture changed.
    for (int y = (int) body.getY(); y < (int) body.getBottom() && !changed; y += 3)
        changed = before.getPixelAt ((int) body.getCentreX(), y) != after.getPixelAt ((int) body.getCentreX(), y);
    EXPECT_TRUE (changed);
}

// Colour edits wait for Apply; Style and Expression edits are live, one undo step each.
TEST (NoteDesigner, CancelKeepsOnlyTheLiveEditsAndEachPressIsOneUndoStep)
{
    Designer t;
    t.open();
    const auto colours = t.stored (t.note);
    const int start = t.depth();

    // Picker moves, a quick pair and a gradient stop: nothing reaches the notes.
    t.click (t.rects().square.getCentre());
    t.click (t.rects().hueBar.getCentre());
    t.click (t.rects().quick[1]);
    t.click (t.rects().gradient);
    t.click (t.rects().gradientBar.getCentre());
    EXPECT_EQ (t.d().innerStops.size(), 1u);
    t.click (t.rects().cancel);
    EXPECT_FALSE (t.shown());
    EXPECT_EQ (t.stored (t.note).colourA, colours.colourA);
    EXPECT_EQ (t.stored (t.note).colourB, colours.colourB);
    EXPECT_EQ (t.depth(), start) << "nothing recorded";

    // Style and Expression presses: each is one step and Cancel keeps them.
    t.rig->getState().selection.noteIds = { t.other };
    // The panel opens on one note while the other is selected, so the steps below can show that a
    // live edit reaches both the opened note and the selection.
    t.open();
    struct Step
    {
        const char* what;
        int tab;
        // A function and not a stored rectangle, since the control may not be drawn yet when the
        // table is built and moves as the body scrolls.
        std::function<juce::Rectangle<float> (const DesignerRects&)> control;
        std::function<bool (const NoteData&)> done;
    };
    // The order matters, as each step starts from what the one before left behind. The preset
    // gives 4 stops, so the click on the bar must give 5, and Reset then has stops to clear. The
    // source is chosen after On, and Off comes last.
    const std::vector<Step> steps {
        { "thickness", 1, [] (auto& r) { return r.thicknessHit; }, [] (auto& n) { return n.lineWidth > 0.0f; } },
        { "Custom point colour", 1, [] (auto& r) { return r.pointCustom; }, [] (auto& n) { return n.pointColourOn && n.pointColour == 0xFFFBBF24u; } },
        { "a point swatch", 1, [] (auto& r) { return r.pointSwatches[2]; }, [] (auto& n) { return n.pointColour == 0xFF22C55Eu; } },
        { "Auto point colour", 1, [] (auto& r) { return r.pointAuto; }, [] (auto& n) { return !n.pointColourOn; } },
        { "On", 2, [] (auto& r) { return r.exprOn; }, [] (auto& n) { return n.exprColourMode == 1; } },
        { "Pitch", 2, [] (auto& r) { return r.sources[1]; }, [] (auto& n) { return n.exprColourMode == 3; } },
        { "a preset", 2, [] (auto& r) { return item (r.presetTiles, 3); }, [] (auto& n) { return n.exprGradientMode == -1 && n.exprGradientStops.size() == 4; } },
        { "the gradient bar", 2, [] (auto& r) { return r.exprBar; }, [] (auto& n) { return n.exprGradientStops.size() == 5; } },
        { "Reset", 2, [] (auto& r) { return r.reset; }, [] (auto& n) { return n.exprGradientStops.empty() && n.exprGradientMode == 0; } },
        { "Off", 2, [] (auto& r) { return r.exprOff; }, [] (auto& n) { return n.exprColourMode == 0; } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        t.tab (step.tab);
        // Read after the tab is clicked, so the difference counts the control's press alone.
        const int before = t.depth();
        t.clickShown (step.control);
        EXPECT_EQ (t.depth(), before + 1);
        EXPECT_TRUE (step.done (t.stored (t.note)));
        EXPECT_TRUE (step.done (t.stored (t.other))) << "the selected note too";
    }
    // A thickness drag adds nothing after its press.
    t.tab (1);
    const auto track = t.reveal ([] (auto& r) { return r.thicknessTrack; });
    const int beforeDrag = t.depth();
    // Presses the middle of the track and drags to its right end. The press and the six moves
    // together must add one step, and the end of the track stores the largest width, 2.0.
    t.rig.dragGesture (track.getCentre(), { track.getRight(), track.getCentreY() }, 6);
    EXPECT_EQ (t.depth(), beforeDrag + 1);
    EXPECT_FLOAT_EQ (t.stored (t.other).lineWidth, 2.0f);
    t.rig.paint();
    t.click (t.rects().cancel);
    EXPECT_FLOAT_EQ (t.stored (t.note).lineWidth, 2.0f) << "Cancel keeps the live edits";
    // This also shows that Cancel recorded nothing of its own: the newest step is still the drag,
    // so one undo brings back the width from the earlier thickness press.
    t.rig.sequence.undo();
    EXPECT_NE (t.stored (t.note).lineWidth, 2.0f) << "the drag undoes as one step";
}

// Walks through the panel's closing and default buttons on one pair of notes. Apply closes the
// panel, so it is reopened before each further round, and later rounds build on the colours that
// earlier ones stored.
TEST (NoteDesigner, ApplyWritesTheDesignAsOneUndoStepAndTheDefaultButtons)
{
    Designer t;
    t.rig->getState().selection.noteIds = { t.other };
    t.open();
    // A two-colour pair, then a gradient with one inner stop.
    t.click (t.rects().quick[1]);
    int before = t.depth();
    t.click (t.rects().apply);
    EXPECT_FALSE (t.shown());
    EXPECT_EQ (t.depth(), before + 1);
    for (const int id : { t.note, t.other })
    {
        EXPECT_EQ (t.stored (id).colourA, 0xFF60A5FAu);
        EXPECT_EQ (t.stored (id).colourB, 0xFF1D4ED8u) << "the note's design was a gradient";
    }
    t.open();
    t.click (t.rects().gradient);
    t.click (t.rects().gradientBar.getCentre());
    before = t.depth();
    t.click (t.rects().apply);
    EXPECT_EQ (t.depth(), before + 1);
    // The stored list holds both ends as well as the inner stop: 2 + 1 = 3.
    EXPECT_EQ (t.stored (t.note).colourStops.size(), 3u);
    EXPECT_EQ (t.stored (t.other).colourStops.size(), 3u);
    t.rig.sequence.undo();
    // The undo was made on the sequence directly, so the roll has to be resynced before the panel
    // is opened again on the restored colours.
    t.rig->resyncFromSequence();
    EXPECT_TRUE (t.stored (t.note).colourStops.empty()) << "one undo takes Apply back alone";
    EXPECT_EQ (t.stored (t.note).colourA, 0xFF60A5FAu);

    // Apply with nothing changed records nothing; solid writes colour A twice.
    t.open();
    before = t.depth();
    t.click (t.rects().apply);
    EXPECT_EQ (t.depth(), before);
    t.open();
    t.click (t.rects().solid);
    t.click (t.rects().apply);
    EXPECT_EQ (t.stored (t.note).colourB, 0xFF60A5FAu) << "solid: colour A twice";
    // The note now has two equal colours. Opening and applying it unchanged must still count as no
    // change, so a solid design has to survive the trip into the panel and back.
    t.open();
    before = t.depth();
    t.click (t.rects().apply);
    EXPECT_EQ (t.depth(), before);

    // "Use Default" twice gives custom notes again.
    t.open();
    // The flag and both notes change at the press itself, without Apply, and the panel stays open,
    // which is what lets the second click undo the first.
    t.click (t.rects().useDefault);
    EXPECT_TRUE (t.rig->getViewValues().autoColour);
    EXPECT_TRUE (t.stored (t.note).designDefault);
    EXPECT_TRUE (t.stored (t.other).designDefault);
    t.click (t.rects().useDefault);
    EXPECT_FALSE (t.rig->getViewValues().autoColour);
    EXPECT_FALSE (t.stored (t.note).designDefault);
    EXPECT_FALSE (t.stored (t.other).designDefault);

    // "Set as Default" stores what the panel shows, not the note.
    t.click (t.rects().quick[4]);
    t.click (t.rects().setDefault);
    const auto& def = t.rig->getMenus().defaultDesign;
    EXPECT_TRUE (def.custom);
    EXPECT_EQ (def.colourA, 0xFFF87171u);
    // Colour B depends on the mode the panel is in: the pair's second colour for a gradient,
    // colour A again for a solid design.
    EXPECT_EQ (def.colourB, t.d().gradient ? 0xFFDC2626u : 0xFFF87171u);
    ASSERT_FALSE (t.rig.statusMessages.isEmpty());
    EXPECT_EQ (t.rig.statusMessages[t.rig.statusMessages.size() - 1], "Default design updated - notes you place from now on will use it");
    EXPECT_EQ (t.rig.statusDurations.back(), 4000);
    EXPECT_NE (t.stored (t.note).colourA, 0xFFF87171u) << "the notes are not changed";

    // A press outside the panel closes it.
    t.click (juce::Point<float> (10.0f, 300.0f));
    EXPECT_FALSE (t.shown());
}

// Works on the panel's own state, with no Apply. With two inner stops the markers are numbered 0
// for the start, 1 and 2 for the inner stops and 3 for the end, so marker 1 belongs to
// innerStops[0].
TEST (NoteDesigner, StopsPairsAndThePickerColour)
{
    Designer t;
    t.open();
    t.click (t.rects().gradient);
    const auto bar = t.rects().gradientBar;
    // With no inner stops a click at the bar's far left adds 0.02.
    t.click (juce::Point<float> (bar.getX() + 0.5f, bar.getCentreY()));
    ASSERT_EQ (t.d().innerStops.size(), 1u);
    EXPECT_FLOAT_EQ (t.d().innerStops[0].position, 0.02f);
    t.click (juce::Point<float> (bar.getX() + bar.getWidth() * 0.6f, bar.getCentreY()));
    ASSERT_EQ (t.d().innerStops.size(), 2u);
    // Dragging the first inner stop onto its neighbour stops 0.01 short.
    const auto first = t.rects().designStops[1].getCentre();
    // Aims 50 past the end of the bar. The neighbour sits near 0.6, so the first stop ends near
    // 0.59 and the two keep their order.
    t.rig.dragGesture (first, { bar.getRight() + 50.0f, first.y }, 6);
    t.rig.paint();
    EXPECT_NEAR (t.d().innerStops[0].position, t.d().innerStops[1].position - 0.01f, 1.0e-5f);
    const auto second = t.rects().designStops[2].getCentre();
    t.rig.dragGesture (second, { bar.getRight() + 50.0f, second.y }, 6);
    t.rig.paint();
    // The last inner stop has no inner neighbour to its right, so the end of the bar limits it,
    // again with a gap of 0.01.
    EXPECT_FLOAT_EQ (t.d().innerStops[1].position, 0.99f);
    // A right click on an end marker changes nothing; on an inner one removes it.
    const auto stops = t.d().innerStops;
    t.click (t.rects().designStops.back(), right);
    t.click (t.rects().designStops.front(), right);
    EXPECT_EQ (t.d().innerStops, stops);
    t.click (t.rects().designStops[1], right);
    EXPECT_EQ (t.d().innerStops.size(), 1u);

    // A pair while colour B is edited sets both and shows B.
    t.click (t.rects().designStops.back());
    EXPECT_TRUE (t.d().useColourB);
    t.click (t.rects().quick[5]);
    EXPECT_EQ (t.d().colourA.getARGB(), 0xFF67E8F9u);
    EXPECT_EQ (t.d().colourB.getARGB(), 0xFF0891B2u);
    EXPECT_EQ (designer::pickerColour (t.d()).getARGB(), 0xFF0891B2u);

    // Brightness 0 is black at any hue.
    t.click (t.rects().designStops.front());
    const auto sq = t.rects().square;
    for (const float hueAt : { 0.1f, 0.5f, 0.9f })
    {
        t.click (juce::Point<float> (t.rects().hueBar.getCentreX(), t.rects().hueBar.getY() + hueAt * t.rects().hueBar.getHeight()));
        // Ends 30 below the square, so brightness is held at 0 and does not go negative. Starting
        // from the centre brings the brightness up again on each round, so each black is a fresh
        // result.
        t.rig.dragGesture (sq.getCentre(), { sq.getCentreX(), sq.getBottom() + 30.0f }, 4);
        t.rig.paint();
        EXPECT_EQ (t.d().colourA.getARGB(), 0xFF000000u);
    }
    // Hue, saturation and brightness and back within 1/255.
    juce::Random random (7);
    // The fixed seed gives the same 200 colours on every run, so a failure can be repeated. The
    // alpha is forced to FF because the picker's colour is opaque.
    for (int i = 0; i < 200; ++i)
    {
        const juce::Colour c ((juce::uint32) (0xFF000000u | (std::uint32_t) random.nextInt (0x1000000)));
        designer::setPickerFromColour (t.d(), c);
        const auto back = designer::pickerColour (t.d());
        EXPECT_LE (std::abs ((int) back.getRed() - (int) c.getRed()), 1);
        EXPECT_LE (std::abs ((int) back.getGreen() - (int) c.getGreen()), 1);
        EXPECT_LE (std::abs ((int) back.getBlue() - (int) c.getBlue()), 1);
    }
}

// The picker's colour: the hue wraps (1.0 is 0.0, red), no saturation is a grey at brightness x 255,
// and the colour is always opaque.
TEST (NoteDesigner, ThePickerHueWrapsAndNoSaturationIsGrey)
{
    NoteDesignerState d;
    d.saturation = d.brightness = 1.0f;
    d.hue = 1.0f;
    const auto wrapped = designer::pickerColour (d);
    d.hue = 0.0f;
    EXPECT_EQ (wrapped.getARGB(), designer::pickerColour (d).getARGB());
    EXPECT_EQ (wrapped.getARGB(), 0xFFFF0000u);
    d.saturation = 0.0f;
    for (const float b : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        for (const float hue : { 0.0f, 0.4f, 0.95f })
        {
            d.brightness = b;
            d.hue = hue;
            const auto c = designer::pickerColour (d);
            EXPECT_EQ (c.getAlpha(), 255);
            EXPECT_EQ (c.getRed(), c.getGreen());
            EXPECT_EQ (c.getGreen(), c.getBlue());
            // The tolerance of 0.5 covers rounding to a whole byte: 0.25 x 255 = 63.75 may become
            // 64, and 0.5 x 255 = 127.5 may go either way.
            EXPECT_NEAR ((double) c.getRed(), b * 255.0, 0.5) << b;
        }
}

TEST (NoteDesigner, ThicknessEndsAndExpressionGradients)
{
    Designer t;
    t.open();
    t.tab (1);
    const auto track = t.rects().thicknessTrack;
    // The x values lie 5 outside both ends and at the centre, so the hit area must be wider than
    // the track and the value held at its limits. The scale is not linear: halfway gives 0.515,
    // which fits 0.02 + 1.98 x 0.5 x 0.5, where a straight line would give 1.01.
    const std::pair<float, float> ends[] { { track.getX() - 5.0f, 0.02f }, { track.getRight() + 5.0f, 2.0f }, { track.getCentreX(), 0.515f } };
    for (const auto& [x, width] : ends)
    {
        t.click (juce::Point<float> (x, track.getCentreY()));
        EXPECT_NEAR (t.stored (t.note).lineWidth, width, 1.0e-4f);
    }
    // "Global" gives the note the roll's width as its own, then -1 again.
    t.rig.sequence.setLineWidth (t.note, -1.0f);
    t.rig->resyncFromSequence();
    t.rig.paint();
    t.click (t.rects().thicknessMode);
    EXPECT_NEAR (t.stored (t.note).lineWidth, (float) t.rig->getViewValues().noteWidthFactor, 1.0e-6f);
    t.click (t.rects().thicknessMode);
    EXPECT_EQ (t.stored (t.note).lineWidth, -1.0f);

    t.tab (2);
    t.click (t.rects().exprOn);
    t.clickShown ([] (auto& r) { return item (r.presetTiles, 0); });
    EXPECT_EQ (t.stored (t.note).exprGradientMode, -1);
    EXPECT_EQ (t.stored (t.note).exprGradientStops.size(), 5u) << "the preset's stops copied";
    // Sets gradient mode 4 directly to have a value that differs from both the preset's -1 and the
    // reset's 0, so keeping it and clearing it can be told apart.
    t.rig.sequence.setExprColour (t.note, 1, 4);
    t.rig->resyncFromSequence();
    t.rig.paint();
    t.clickShown ([] (auto& r) { return r.sources[3]; });
    EXPECT_EQ (t.stored (t.note).exprGradientMode, 4) << "a source keeps the gradient";
    t.clickShown ([] (auto& r) { return r.exprOff; });
    EXPECT_EQ (t.stored (t.note).exprGradientMode, 0) << "Off resets it";

    // The stop editor: a right click with two stops does nothing; a stop drag is one step.
    t.clickShown ([] (auto& r) { return r.exprOn; });
    t.clickShown ([] (auto& r) { return item (r.presetTiles, 5); }); // "Mono Fade": two stops
    // Two is the fewest stops a gradient may have, so the right click below must neither remove
    // one nor record a step.
    ASSERT_EQ (t.stored (t.note).exprGradientStops.size(), 2u);
    int before = t.depth();
    t.clickShown ([] (auto& r) { return item (r.exprStops, 0); }, right);
    EXPECT_EQ (t.stored (t.note).exprGradientStops.size(), 2u);
    EXPECT_EQ (t.depth(), before);
    const auto barRect = t.reveal ([] (auto& r) { return item (r.exprStops, 0); });
    before = t.depth();
    // Read after the reveal, so the bar and the marker come from the same scroll position. The
    // first stop is free to move, here to the middle of the bar.
    const auto bar = t.rects().exprBar;
    t.rig.dragGesture (barRect.getCentre(), { bar.getX() + bar.getWidth() * 0.5f, barRect.getCentreY() }, 6);
    EXPECT_EQ (t.depth(), before + 1);
    EXPECT_NEAR (t.stored (t.note).exprGradientStops[0].position, 0.5f, 0.01f);
    // With the CC source and no lanes the lane button says so.
    t.rig.paint();
    t.clickShown ([] (auto& r) { return r.sources[5]; });
    const auto image = t.rig.paint();
    t.rig.savePng (image, "note-designer-expression.png");
    EXPECT_FALSE (t.rects().ccLane.isEmpty());
}

TEST (NoteDesigner, SavedDesignsAndGradientsWithTheirNames)
{
    Designer t;
    t.open();
    // An empty name gives "Design 1", the third "Design 3".
    for (int i = 0; i < 3; ++i)
    {
        // The first click opens the name entry and the second confirms it with nothing typed,
        // which makes the list supply a numbered name.
        t.clickShown ([] (auto& r) { return r.saveDesign; });
        t.clickShown ([] (auto& r) { return r.okDesign; });
    }
    // A reference to the processor's own list, so the sizes checked below follow each later save
    // and delete.
    auto& designs = t.processor.getSavedDesigns();
    ASSERT_EQ (designs.size(), 3u);
    EXPECT_EQ (designs[0].name, "Design 1");
    EXPECT_EQ (designs[2].name, "Design 3");

    // Typed names: the 21st character and accented letters are ignored.
    t.clickShown ([] (auto& r) { return r.saveDesign; });
    for (const char c : juce::String ("abcdefghijklmnopqrstuvwxyz"))
        t.rig.key (juce::KeyPress (c, 0, (juce::juce_wchar) c));
    t.rig.key (juce::KeyPress (0, 0, (juce::juce_wchar) 0xE9));
    // Return confirms the name just as the OK button does. Of the 26 letters typed the first 20
    // stay, a to t.
    t.rig.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (designs.size(), 4u);
    EXPECT_EQ (designs[3].name, "abcdefghijklmnopqrst");

    // A design with two inner stops stores four and loads both back.
    t.click (t.rects().gradient);
    t.click (juce::Point<float> (t.rects().gradientBar.getX() + t.rects().gradientBar.getWidth() * 0.3f, t.rects().gradientBar.getCentreY()));
    t.click (juce::Point<float> (t.rects().gradientBar.getX() + t.rects().gradientBar.getWidth() * 0.7f, t.rects().gradientBar.getCentreY()));
    t.clickShown ([] (auto& r) { return r.saveDesign; });
    t.clickShown ([] (auto& r) { return r.okDesign; });
    ASSERT_EQ (designs.size(), 5u);
    EXPECT_EQ (designs[4].colStops.size(), 4u);
    // The pair clears the inner stops first, so the two found after clicking the row can only have
    // come from the saved design.
    t.click (t.rects().quick[0]);
    EXPECT_TRUE (t.d().innerStops.empty());
    t.rig.paint();
    t.clickShown ([] (auto& r) { return r.designRows.size() > 4 ? r.designRows[4] : juce::Rectangle<float>(); });
    EXPECT_EQ (t.d().innerStops.size(), 2u);
    EXPECT_TRUE (t.d().gradient);
    // A row's delete button removes it.
    t.clickShown ([] (auto& r) { return r.designDeletes.empty() ? juce::Rectangle<float>() : r.designDeletes[0]; });
    ASSERT_EQ (designs.size(), 4u);
    EXPECT_EQ (designs[0].name, "Design 2");

    // A saved gradient applies to the note as one step.
    t.tab (2);
    t.clickShown ([] (auto& r) { return r.exprOn; });
    t.clickShown ([] (auto& r) { return item (r.presetTiles, 2); });
    t.clickShown ([] (auto& r) { return r.saveGradient; });
    t.clickShown ([] (auto& r) { return r.okGradient; });
    auto& gradients = t.processor.getSavedExprGradients();
    ASSERT_EQ (gradients.size(), 1u);
    EXPECT_EQ (gradients[0].name, "Gradient 1");
    EXPECT_EQ (gradients[0].stops.size(), 3u);
    // Clears the note's gradient so that applying the saved one is a real change, with its own
    // undo step and its 3 stops coming from the row.
    t.clickShown ([] (auto& r) { return r.reset; });
    const int before = t.depth();
    t.clickShown ([] (auto& r) { return r.gradientRows.empty() ? juce::Rectangle<float>() : r.gradientRows[0]; });
    EXPECT_EQ (t.depth(), before + 1);
    EXPECT_EQ (t.stored (t.note).exprGradientStops.size(), 3u);

    // Both lists survive the processor's state.
    juce::MemoryBlock state;
    t.processor.getStateInformation (state);
    QuillotoneAudioProcessor loaded;
    loaded.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (loaded.getSavedDesigns().size(), 4u);
    // The design with four stops was at index 4 and moved to 3 when the first row was deleted.
    EXPECT_EQ (loaded.getSavedDesigns()[3].colStops.size(), 4u);
    ASSERT_EQ (loaded.getSavedExprGradients().size(), 1u);
    EXPECT_EQ (loaded.getSavedExprGradients()[0].name, "Gradient 1");
}

// A host saving the sketch on its own thread while the roll saves and deletes designs.
TEST (NoteDesigner, SavingTheStateWhileTheRollEditsTheLists)
{
    Designer t;
    t.open();
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::thread saver ([&] {
        while (!stop.load())
        {
            juce::MemoryBlock block;
            t.processor.getStateInformation (block);
            saves.fetch_add (1);
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        // An empty name is passed on purpose, so the numbering of default names also runs while
        // the other thread reads the lists.
        t.rig->saveCurrentDesign ({});
        t.rig->saveCurrentGradient ({}, { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } });
        if (i % 3 == 0)
        {
            // Runs when i is 0, 3, up to 297, which is 100 times, and always after a save, so
            // there is an entry to delete. Each list ends with 300 - 100 = 200.
            t.rig->deleteSavedDesign (0);
            t.rig->deleteSavedGradient (0);
        }
    }
    // Makes sure the saver thread has really completed some saves before the test ends. The flag
    // must be set before join, or the thread would loop on and join would never return.
    testenv::waitFor ([&] { return saves.load() > 2; });
    stop = true;
    saver.join();
    EXPECT_EQ (t.processor.getSavedDesigns().size(), 200u);
    EXPECT_EQ (t.processor.getSavedExprGradients().size(), 200u);
}

TEST (NoteDesigner, BrushModeEditsOnlyTheBrushColourAndGivesBackTheDesigner)
{
    Designer t;
    auto& settings = AppSettings::instance();
    // The settings object is shared by the whole process, so the brush colour is cleared first and
    // again at the end. With 0 the brush takes its colour for a pitch from elsewhere.
    settings.setBrushColour (0);
    t.open();
    // Leaves the designer on the third tab with the sketch's flag set, so that both can be seen to
    // change in brush mode and to come back after Apply.
    t.tab (2);
    t.rig->getViewValues().autoColour = true;
    const auto colours = t.stored (t.note);
    t.rig->openBrushColourPicker();
    const auto image = t.rig.paint();
    t.rig.savePng (image, "brush-colour-picker.png");
    EXPECT_TRUE (t.d().brushMode);
    EXPECT_TRUE (t.rects().useDefault.isEmpty()) << "no header buttons";
    EXPECT_TRUE (t.rects().tabs[0].isEmpty()) << "no tabs";
    EXPECT_TRUE (t.rects().solid.isEmpty());
    EXPECT_FALSE (t.rig->getViewValues().autoColour);
    t.click (t.rects().quick[2]);
    t.click (t.rects().apply);
    EXPECT_FALSE (t.shown());
    EXPECT_EQ (settings.brushColour, 0xFFA78BFAu);
    EXPECT_EQ (settings.getBrushRecentColours().getFirst(), 0xFFA78BFAu);
    EXPECT_EQ (t.stored (t.note).colourA, colours.colourA) << "no note changes";
    EXPECT_TRUE (t.rig->getViewValues().autoColour) << "the sketch's flag comes back";
    EXPECT_EQ (t.d().tab, 2) << "and the tab";
    const auto saved = juce::File::getSpecialLocation (juce::File::userHomeDirectory).findChildFiles (juce::File::findFiles, true, "settings.json");
    ASSERT_FALSE (saved.isEmpty());
    // The colour is written as a positive decimal, 4289170426. Going through a signed 32-bit value
    // would search for a negative number instead.
    EXPECT_TRUE (saved[0].loadFileAsString().contains (juce::String ((juce::int64) 0xFFA78BFAu))) << "saved at once";
    // The Brush's colour for a pitch follows the choice.
    EXPECT_EQ (t.rig->getBrushColourForPitch (60), 0xFFA78BFAu);
    settings.setBrushColour (0);
    EXPECT_NE (t.rig->getBrushColourForPitch (60), 0xFFA78BFAu);
}

// The pitch-mapping band on the roll: a press on its low edge outside the panel drags that end.
TEST (NoteDesigner, ThePitchBandsEdgeIsDraggedOutsideThePanel)
{
    Designer t;
    // Colour mode 3 is the one the Pitch source sets, and the band on the roll belongs to it. The
    // range is set to 80 to 90 by hand so that the edges are at known rows.
    t.rig.sequence.setExprColour (t.note, 3, 0);
    t.rig->resyncFromSequence();
    auto& values = t.rig->getViewValues();
    values.exprPitchGlobal = true;
    values.exprPitchMin = 80.0;
    values.exprPitchMax = 90.0;
    t.open();
    const auto image = t.rig.paint();
    t.rig.savePng (image, "note-designer-pitch-band.png");
    const auto& view = t.rig.view();
    const float x = view.getNoteArea()[0] + 20.0f;
    const juce::Point<float> low (x, view.noteNumberToY (80) + view.getRowHeight() * 0.5f);
    // Guards the test itself: if the panel covered this point, the press would go to the panel and
    // the drag would prove nothing about the band.
    ASSERT_FALSE (t.rects().panel.contains (low));
    t.rig.dragGesture (low, { x, view.noteNumberToY (77) + view.getRowHeight() * 0.5f }, 5);
    EXPECT_TRUE (t.shown()) << "the press on the edge keeps the panel";
    EXPECT_EQ (values.exprPitchMin, 77.0);
    EXPECT_EQ (values.exprPitchMax, 90.0);
    // Elsewhere outside, the panel closes and the band goes.
    t.click (juce::Point<float> (x, view.noteNumberToY (85) + view.getRowHeight() * 0.5f));
    EXPECT_FALSE (t.shown());
    EXPECT_FALSE (t.rig->getState().pitchColourBand.shown);
}

// The CC lane the expression colour follows: with no lanes the menu says so and offers nothing;
// a lane chosen reaches the notes selected when the menu opened (not those selected since), as
// one undo step.
TEST (NoteDesigner, TheCcLaneChoiceReachesTheNotesSelectedWhenItOpened)
{
    Designer t;
    t.open();
    t.rig->getState().selection.noteIds = { t.note, t.other };
    t.tab (2);
    t.click (t.rects().exprOn);
    t.clickShown ([] (auto& r) { return r.sources[5]; });
    // Reads the newest menu shown, as pairs of text and enabled state, leaving separators out. At
    // least one menu must have been shown, which is asserted before the first call.
    const auto items = [&t] {
        std::vector<std::pair<juce::String, bool>> out;
        for (juce::PopupMenu::MenuItemIterator it (t.rig.shownMenus.back().menu); it.next();)
            if (!it.getItem().isSeparator)
                out.push_back ({ it.getItem().text, it.getItem().isEnabled });
        return out;
    };
    t.clickShown ([] (auto& r) { return r.ccLane; });
    ASSERT_FALSE (t.rig.shownMenus.empty());
    EXPECT_EQ (items(), (std::vector<std::pair<juce::String, bool>> { { "(No CC lanes)", false } }));

    const int lane = t.rig.sequence.addCCLane (1, "Mod Wheel", 0);
    // The lane was added to the sequence directly; the tick and the paint let the roll catch up
    // before the menu is opened again.
    t.rig.tick();
    t.rig.paint();
    t.clickShown ([] (auto& r) { return r.ccLane; });
    EXPECT_EQ (items(), (std::vector<std::pair<juce::String, bool>> { { "Mod Wheel", true } }));
    // Emptied while the menu is open. If the choice used the selection of that moment, the second
    // note would be missed, since the panel belongs to the first.
    t.rig->getState().selection.noteIds.clear();
    const int before = t.depth();
    // Item ids are the lane's id plus 1, because a popup menu reports 0 when it is dismissed
    // without a choice, and lane 0 must not look like that.
    t.rig.chooseMenuItem (lane + 1);
    EXPECT_EQ (t.depth(), before + 1);
    EXPECT_EQ (t.stored (t.note).exprCCLane, lane);
    EXPECT_EQ (t.stored (t.other).exprCCLane, lane) << "selected when the menu opened";
}
