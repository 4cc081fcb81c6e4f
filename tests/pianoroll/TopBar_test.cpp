/*
 * Presses and paints the roll through a RollRig and checks the result in three ways: pixels of the
 * painted image, the state behind the roll, and gestures.lastTaker, the number of whatever took
 * the last press. Places to press come from the bar's rectangles and the view's own beat and row
 * positions, and the rigs are painted before the first press. Besides the bar, the tests cover
 * right double clicks, the ruler, the key column and the dialog for one row of keys. AppSettings
 * is shared between tests, so some of them first set the values they count on. Where a processor
 * is used it is declared before the rig, so that it outlives the roll.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/NoteRowSettings.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/panels/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "support/PostedCalls.h"
#include <gtest/gtest.h>

// The top bar: the tool buttons as painted and pressed, and the bar's other elements.

using namespace quillotone;

namespace
{
    // A painted 1200 x 600 roll without a processor, with helpers that find and press its tool
    // buttons. rig is declared last but is still built before the constructor's body paints it.
    struct Bar
    {
        Bar() { rig.paint(); }
        NavButtonRowLayout layout()
        {
            // Worked out afresh at each call from the current view, state and UI scale, so a
            // button is still found after one of these has changed.
            return topbar::toolRowLayout (rig.view(), rig->getState(), currentUiScaleFactor(), false);
        }
        juce::Rectangle<float> button (int i) { return topbar::toolButtonBounds (layout(), i); }
        // A spot inside a button clear of its picture and its outline.
        juce::Point<float> plain (int i) { return button (i).getTopLeft() + juce::Point<float> (4.0f, button (i).getHeight() * 0.3f); }
        // The numbers met below: 34 is the tool buttons, 28 the bar's own row, 33 a ghost stroke,
        // 54 the ruler, and 55 to 57 the key column's edge, a right press on a key and a left
        // press on one.
        int lastTaker() { return rig->getMouse().gestures.lastTaker; }
        void click (juce::Point<float> p)
        {
            // Nothing is painted after the click; a test that goes on to look at pixels paints
            // again itself.
            rig.press (p);
            rig.release (p);
        }
        rollrig::RollRig rig { 1200, 600 };
    };

    juce::Colour activeColour()
    {
        const auto play = juce::Colour (PianoColors::playColour());
        // The play colour at 80 percent in each channel and opaque: a channel of 0.5 becomes 0.4.
        return juce::Colour::fromFloatRGBA (play.getFloatRed() * 0.8f, play.getFloatGreen() * 0.8f, play.getFloatBlue() * 0.8f, 1.0f);
    }

    int brightPixels (const juce::Image& image, juce::Rectangle<float> r)
    {
        // The casts cut the edges down to whole pixels: a rectangle from x 10.6 to 20.4 is counted
        // from pixel 10 up to and including 19.
        int n = 0;
        for (int y = (int) r.getY(); y < (int) r.getBottom(); ++y)
            for (int x = (int) r.getX(); x < (int) r.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.85f ? 1 : 0;
        return n;
    }
} // namespace

TEST (TopBarTools, TheActiveButtonIsBevelledInThePlayColourAndTheOthersShowTheirFrame)
{
    Bar bar;
    auto image = bar.rig.paint();
    bar.rig.savePng (image, "tools-pencil.png");
    const auto outline = juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u));
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        const auto b = bar.button (i);
        const auto inside = image.getPixelAt ((int) bar.plain (i).x, (int) bar.plain (i).y);
        const auto border = image.getPixelAt ((int) b.getX(), (int) b.getCentreY());
        // Top and bottom are taken 3 px in from the edges and 4 px in from the left, inside the
        // outline and clear of the picture, so they compare just the body's shading.
        const auto top = image.getPixelAt ((int) b.getX() + 4, (int) b.getY() + 3);
        const auto bottom = image.getPixelAt ((int) b.getX() + 4, (int) b.getBottom() - 3);
        // A fresh roll has tool 0, so the first button is the active one.
        if (i == 0)
        {
            EXPECT_TRUE (rollrig::nearColour (inside, activeColour(), 40)) << inside.toDisplayString (true);
            EXPECT_FALSE (rollrig::nearColour (border, outline, 20)) << border.toDisplayString (true);
        }
        else
        {
            EXPECT_FALSE (rollrig::nearColour (inside, activeColour(), 40));
            // The outline is lighter than the button's body.
            EXPECT_GT (border.getBrightness(), inside.getBrightness() + 0.05f) << border.toDisplayString (true);
            EXPECT_GE (top.getBlue(), bottom.getBlue()); // the gradient darkens downwards
        }
        // More than 8 bright pixels show that a picture was drawn; the next test finds exactly 0
        // without one.
        EXPECT_GT (brightPixels (image, b), 8); // the white picture
    }

    // Tool mode 3 lights the fourth button and unlights the first.
    bar.rig->getState().currentTool = 3;
    image = bar.rig.paint();
    bar.rig.savePng (image, "tools-cut.png");
    const auto p0 = bar.plain (0), p3 = bar.plain (3);
    // The tool was set in the state without a press, so the lit button follows currentTool and not
    // the last click.
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) p3.x, (int) p3.y), activeColour(), 40));
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) p0.x, (int) p0.y), activeColour(), 40));
}

TEST (TopBarTools, AMissingPictureLeavesAnEmptyButtonAndAButtonOutsideTheClipIsSkipped)
{
    Bar bar;
    // Each lookup answers with an empty block, so no icon can be made from it.
    bar.rig->getCursors().loadIconSet ([] (const juce::String&) { return juce::MemoryBlock(); });
    const auto image = bar.rig.paint();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (brightPixels (image, bar.button (i)), 0) << i;
    const auto p0 = bar.plain (0);
    // The active colour is there without a picture, so a missing icon does not hide which tool is
    // chosen.
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) p0.x, (int) p0.y), activeColour(), 40));

    // Drawn alone: outside the clip nothing, within 2 px of it the button.
    const juce::Rectangle<float> b (40.0f, 10.0f, 30.0f, 24.0f);
    // The button spans x 40 to 70. A clip ending at 37 stops 3 px short of it and one starting at
    // 80 lies 10 px past it; the clip ending at 50 cuts through it.
    for (const auto& [clip, drawn] : { std::pair { juce::Rectangle<int> (0, 0, 37, 60), false },
                                       std::pair { juce::Rectangle<int> (0, 0, 50, 60), true },
                                       std::pair { juce::Rectangle<int> (80, 0, 40, 60), false } })
    {
        juce::Image canvas (juce::Image::ARGB, 120, 60, true);
        juce::Graphics g (canvas);
        g.reduceClipRegion (clip);
        topbar::drawToolButton (g, b, false, nullptr, 16.0f, juce::Colours::red);
        // The canvas starts fully transparent, so a pixel with some alpha is one that the button
        // painted.
        int painted = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                painted += canvas.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (painted > 0, drawn) << clip.toString();
    }
}

TEST (TopBarPresses, EachToolButtonSetsOnlyItsToolAndCursor)
{
    Bar bar;
    auto& roll = *bar.rig.roll;
    const int id = bar.rig.addNote (60, 1.0, 1.0);
    roll.resyncFromSequence();
    // A note and one of its points are selected beforehand, so a tool change that touched either
    // selection would show.
    roll.getState().selection.noteIds = { id };
    roll.getState().selectedPointNote = id;
    // Visits each of the seven tools once and ends on 0. The roll starts on tool 0, so the first
    // press changes the tool, as does each one after it.
    for (int i : { 3, 1, 6, 2, 5, 4, 0 })
    {
        SCOPED_TRACE (i);
        bar.click (bar.button (i).getCentre());
        EXPECT_EQ (bar.lastTaker(), 34);
        EXPECT_EQ (roll.getState().currentTool, i);
        // Resting on its button the pointer shows the hand; over the grid the tool's own cursor.
        EXPECT_TRUE (roll.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        // Beat 6.5 on row 75 is away from the note, which covers beats 1 to 2 on row 60, so no
        // cursor for a note gets in the way of the tool's.
        roll.mouseMove (bar.rig.mouseAt (bar.rig.at (6.5, 75)));
        EXPECT_TRUE (roll.getMouseCursor() == roll.getCursors().cursorForTool (i));
        EXPECT_EQ (roll.getState().selection.noteIds, std::set<int> { id });
        EXPECT_EQ (roll.getState().selectedPointNote, id);
        EXPECT_EQ (roll.getLocalNotes().size(), 1u);
    }
}

TEST (TopBarPresses, ButtonEdgesBelongToTheButtonAndGapsToNone)
{
    Bar bar;
    auto& state = bar.rig->getState();
    struct Case
    {
        const char* name;
        int button;
        juce::Point<float> offset; // from the button's top left, in its width and height
        // -1 means that no button is hit: the tool must then still be the 0 set before each press.
        int expectedTool;
    };
    const auto b = bar.button (2);
    const float w = b.getWidth(), h = b.getHeight(), gap = bar.layout().gap;
    // An offset of w or h lies exactly on the right or bottom edge and still counts, unlike with
    // JUCE's Rectangle::contains. w + gap / 2 is midway between buttons 2 and 3 and hits neither.
    const Case cases[] = {
        { "left edge", 2, { 0.0f, h * 0.5f }, 2 },    { "right edge", 2, { w, h * 0.5f }, 2 },
        { "top edge", 2, { w * 0.5f, 0.0f }, 2 },     { "bottom edge", 2, { w * 0.5f, h }, 2 },
        { "gap", 2, { w + gap * 0.5f, h * 0.5f }, -1 }, { "last right edge", 6, { w, h }, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        state.currentTool = 0;
        const auto p = bar.button (c.button).getTopLeft() + c.offset;
        bar.click (p);
        EXPECT_EQ (state.currentTool, c.expectedTool < 0 ? 0 : c.expectedTool);
        // The strip's edge pixels never reach the top bar's own row.
        EXPECT_NE (bar.lastTaker(), 28);
    }
}

TEST (TopBarPresses, TheMenuButtonOpensTheSameMenuAsTheEmptyGrid)
{
    Bar bar;
    // Set here because the settings are shared between tests; in this mode the right click on the
    // grid below opens the menu.
    AppSettings::instance().rightClickMode = 0;
    // Reports a menu as showing. The rig keeps each menu it is asked for in shownMenus, where the
    // test reads it.
    bar.rig->getMenus().isShowing = [] { return true; };
    auto& rects = bar.rig->getPanels().topBar;
    ASSERT_FALSE (rects[TopBarElement::menu].isEmpty());
    EXPECT_LT (rects[TopBarElement::menu].getRight(), bar.button (0).getX()); // left of the tool buttons

    bar.click (rects[TopBarElement::menu].getCentre());
    EXPECT_EQ (bar.lastTaker(), 28);
    ASSERT_EQ (bar.rig.shownMenus.size(), 1u);
    const auto fromBar = menus::readPopupMenu (bar.rig.shownMenus.back().menu);

    // A right click on the empty grid.
    const auto grid = bar.rig.at (6.0, 72.0);
    bar.rig.press (grid, juce::ModifierKeys::rightButtonModifier);
    bar.rig.release (grid);
    ASSERT_EQ (bar.rig.shownMenus.size(), 2u);
    const auto fromGrid = menus::readPopupMenu (bar.rig.shownMenus.back().menu);
    EXPECT_EQ (fromBar, fromGrid);
    // Every item, submenus included.
    const auto allTexts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " [x]" : ""));
        return texts;
    };
    const auto barTexts = allTexts (bar.rig.shownMenus[0].menu);
    EXPECT_EQ (barTexts, allTexts (bar.rig.shownMenus[1].menu));
    EXPECT_TRUE (barTexts.contains ("700 Auto (follow host)  -  no host meter")) << barTexts.joinIntoString ("\n");
    EXPECT_TRUE (barTexts.contains ("701 4/4 [x]")) << barTexts.joinIntoString ("\n");
    // The current pitch division carries the check mark.
    EXPECT_TRUE (barTexts.contains ("40 12-TET (Standard)  " + juce::String::fromUTF8 ("\xe2\x9c\x93"))) << barTexts.joinIntoString ("\n");

    // A choice from the bar's menu goes to the same handler: 4/4 -> 3/4.
    bar.rig.shownMenus.erase (bar.rig.shownMenus.begin() + 1);
    // The grid's menu has just been removed from the list, so this answers the one the bar opened.
    bar.rig.chooseMenuItem (702);
    EXPECT_EQ (bar.rig.view().numerator, 3);
    EXPECT_EQ (bar.rig.view().denominator, 4);
}

TEST (TopBarPresses, TheBarsOtherElementsAndItsEmptyParts)
{
    Bar bar;
    auto& panels = bar.rig->getPanels();
    auto& rects = panels.topBar;
    std::atomic<bool> enabled { true };
    // The bar holds a plain pointer to this flag. enabled is declared after bar and so is
    // destroyed before it, which is why the pointer is set back to null at the end of the test.
    rects.playbackEnabled = &enabled;
    const auto at = [&] (TopBarElement e) { return rects[e].getCentre(); };

    EXPECT_TRUE (rects[TopBarElement::space].isEmpty()) << "no Space pill without a plug-in's processor";
    bar.click (at (TopBarElement::trigger));
    EXPECT_EQ (rects.playbackMode, 1);
    // OFF works on the flag; the AUTO press after it has to bring back both mode 0 and the flag.
    bar.click (at (TopBarElement::off));
    EXPECT_FALSE (enabled.load());
    bar.click (at (TopBarElement::autoMode));
    EXPECT_EQ (rects.playbackMode, 0);
    EXPECT_TRUE (enabled.load());
    bar.click (at (TopBarElement::help));
    EXPECT_TRUE (panels.helpOverlayOpen);
    // Closed by hand, or the open overlay could take the press meant for the next element.
    panels.helpOverlayOpen = false;
    bar.click (at (TopBarElement::tuningSnap));
    EXPECT_TRUE (panels.tuningPanelOpen);
    panels.tuningPanelOpen = false;

    // The snapping menu toggles time or pitch snapping.
    bar.click (at (TopBarElement::snapping));
    ASSERT_EQ (bar.rig.shownMenus.size(), 1u);
    const auto items = menus::readPopupMenu (bar.rig.shownMenus.back().menu);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Time Snapping  (On)");
    EXPECT_EQ (items[1].text, "Pitch Snapping  (On)");
    // At least 180 px wide, under the pill's bottom-left corner.
    const auto& options = bar.rig.shownMenus.back().options;
    EXPECT_EQ (options.getMinimumWidth(), 180);
    const auto pill = rects[TopBarElement::snapping];
    // The pill's edges are fractions in the roll's coordinates. They are rounded first and then
    // moved to screen coordinates, which gives the 1 x 1 target area the menu is placed by.
    const auto corner = bar.rig->localPointToGlobal (juce::Point<int> (juce::roundToInt (pill.getX()), juce::roundToInt (pill.getBottom())));
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (corner.x, corner.y, 1, 1));
    // Item 1 flips time snapping and must leave pitch snapping as it was.
    bar.rig.chooseMenuItem (1);
    EXPECT_FALSE (bar.rig->getState().timeSnapOn);
    EXPECT_TRUE (bar.rig->getState().pitchSnapOn);
    // The same handler answers the navigator's snap button: 2 toggles pitch snapping, others nothing.
    bar.rig->handleSnapMenuResult (2);
    EXPECT_FALSE (bar.rig->getState().pitchSnapOn);
    // 0 is what a JUCE menu returns when it is dismissed without a choice. Like the ids that
    // belong to no item, it must not flip a switch.
    for (int other : { 0, 3, -1, 60 })
        bar.rig->handleSnapMenuResult (other);
    EXPECT_FALSE (bar.rig->getState().timeSnapOn);
    EXPECT_FALSE (bar.rig->getState().pitchSnapOn);
    bar.click (at (TopBarElement::snapping));
    const auto again = menus::readPopupMenu (bar.rig.shownMenus.back().menu);
    ASSERT_EQ (again.size(), 2u);
    EXPECT_EQ (again[0].text, "Time Snapping  (Off)");
    EXPECT_EQ (again[1].text, "Pitch Snapping  (Off)");

    // An empty part of the bar takes the press and does nothing.
    const float emptyX = (rects[TopBarElement::menu].getRight() + bar.button (0).getX()) * 0.5f;
    const int notes = (int) bar.rig->getLocalNotes().size();
    bar.click ({ emptyX, 6.0f });
    EXPECT_EQ (bar.lastTaker(), 28);
    EXPECT_EQ ((int) bar.rig->getLocalNotes().size(), notes);
    EXPECT_EQ (bar.rig->getState().currentTool, 0);
    rects.playbackEnabled = nullptr;
}

TEST (RightDoubleClick, StartsAGhostStrokeUnlessItsFirstClickClearedASelection)
{
    // On empty grid: a stroke and one undo step, no note touched.
    {
        Bar bar;
        // The note begins at beat 8, far from the press at 3.5, so the stroke must leave it
        // unghosted.
        const int id = bar.rig.addNote (72, 8.0, 1.0);
        bar.rig->resyncFromSequence();
        const int depth = bar.rig.sequence.getUndoDepth();
        const auto p = bar.rig.at (3.5, 72.0);
        // The last argument is the click count: a press with 1 and then one with 2 make up the
        // double click.
        bar.rig.press (p, juce::ModifierKeys::rightButtonModifier, 1);
        bar.rig.release (p);
        bar.rig.press (p, juce::ModifierKeys::rightButtonModifier, 2);
        EXPECT_EQ (bar.lastTaker(), 33);
        EXPECT_TRUE (bar.rig->getMouse().gestures.later.ghostStrokeActive);
        // The undo step is there as soon as the stroke starts, before the button is released and
        // although no note has been touched.
        EXPECT_EQ (bar.rig.sequence.getUndoDepth(), depth + 1);
        EXPECT_FALSE (bar.rig.sequence.findNote (id)->ghosted);
        bar.rig.release (p);
    }
    // On a ghosted note lying exactly on a visible one: both become ghosts.
    {
        Bar bar;
        // Both notes cover beats 2 to 3 on row 72, so the press at 2.5 meets both. One starts
        // ghosted and the other visible: the stroke sets them to one state. Flipping each would
        // bring the first one back.
        const int a = bar.rig.addNote (72, 2.0, 1.0), b = bar.rig.addNote (72, 2.0, 1.0);
        bar.rig.sequence.setGhosted (a, true);
        bar.rig->resyncFromSequence();
        const auto p = bar.rig.at (2.5, 72.0);
        bar.rig.press (p, juce::ModifierKeys::rightButtonModifier, 2);
        EXPECT_EQ (bar.lastTaker(), 33);
        EXPECT_TRUE (bar.rig.sequence.findNote (a)->ghosted);
        EXPECT_TRUE (bar.rig.sequence.findNote (b)->ghosted);
        bar.rig.release (p);
    }
    // A first click that cleared a selection: its double click starts no stroke.
    {
        Bar bar;
        const int id = bar.rig.addNote (72, 8.0, 1.0);
        bar.rig->resyncFromSequence();
        bar.rig->getState().selection.noteIds = { id };
        const auto p = bar.rig.at (3.5, 72.0);
        // This first click clears the selection, and that is what bars the stroke. By the second
        // press the selection is already empty, so the roll has to remember what the first click
        // did.
        bar.rig.press (p, juce::ModifierKeys::rightButtonModifier, 1);
        bar.rig.release (p);
        EXPECT_TRUE (bar.rig->getState().selection.noteIds.empty());
        const int depth = bar.rig.sequence.getUndoDepth();
        bar.rig.press (p, juce::ModifierKeys::rightButtonModifier, 2);
        EXPECT_NE (bar.lastTaker(), 33);
        EXPECT_FALSE (bar.rig->getMouse().gestures.later.ghostStrokeActive);
        // The refused double click must not leave an undo step behind either.
        EXPECT_EQ (bar.rig.sequence.getUndoDepth(), depth);
        bar.rig.release (p);
        // A later double click whose first click cleared nothing starts its stroke again.
        const auto q = bar.rig.at (5.5, 72.0);
        // The bar holds for that one pair of clicks; this pair is judged by its own first click.
        bar.rig.press (q, juce::ModifierKeys::rightButtonModifier, 1);
        bar.rig.release (q);
        bar.rig.press (q, juce::ModifierKeys::rightButtonModifier, 2);
        EXPECT_EQ (bar.lastTaker(), 33);
        bar.rig.release (q);
    }
}

TEST (RulerPresses, AClickPutsThePasteCursorSnappedExactWithAltNeverBeforeZero)
{
    Bar bar;
    auto& state = bar.rig->getState();
    // 6 px above the top of the note area, which is on the ruler.
    const float rulerY = (float) bar.rig.view().noteAreaTop - 6.0f;
    // Worked out when called, so the presses follow the scroll position set below.
    const auto xAt = [&] (double beat) { return bar.rig.view().beatToX (beat); };
    struct Case
    {
        const char* name;
        double beat;
        juce::ModifierKeys mods;
        double expected;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // 4.1 becomes 4.0 with snapping and stays 4.1 with Alt. -0.6 lies before the start and is held
    // at 0.
    const Case cases[] = { { "snapped", 4.1, left, 4.0 },
                           { "exact with Alt", 4.1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), 4.1 },
                           { "left of beat 0", -0.6, left, 0.0 } };
    // Without this scroll the press at beat -0.6 would fall to the left of the grid and miss the
    // ruler.
    bar.rig.view().scrollX = -1.0f; // beat -1 in view
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No case expects 99, so a press that does not move the cursor cannot pass.
        state.playMarkerBeat = 99.0;
        const juce::Point<float> p (xAt (c.beat), rulerY);
        bar.rig.press (p, c.mods);
        bar.rig.release (p);
        EXPECT_EQ (bar.lastTaker(), 54);
        EXPECT_NEAR (state.playMarkerBeat, c.expected, 0.02);
    }
}

TEST (RulerPresses, TheMarkerBandMovesPressesNearTheLinesOntoTheRuler)
{
    Bar bar;
    auto& state = bar.rig->getState();
    // A set loop end at beat 8, in a roll that is not unbounded, gives the marker band a line to
    // be near.
    state.loopEndSet = true;
    state.unbounded = false;
    state.loopEnd = 8.0;
    // 4 px inside the note area, so a press here reaches the ruler (54) only by being moved there.
    // bandY + 12 is 16 px in and already past the band.
    const float bandY = (float) bar.rig.view().noteAreaTop + 4.0f;
    const float endX = bar.rig.view().beatToX (8.0);
    // The reach is the same on both sides of the line and ends just short of 13 px: 12.9 counts
    // and 13.0 does not.
    for (const auto& [dx, ruler] : { std::pair { 12.9f, true }, std::pair { -12.9f, true }, std::pair { 13.0f, false } })
    {
        SCOPED_TRACE (dx);
        bar.rig.press ({ endX + dx, bandY });
        bar.rig.release ({ endX + dx, bandY });
        EXPECT_EQ (bar.lastTaker() == 54, ruler) << bar.lastTaker();
    }
    // Below the band nothing is moved.
    bar.rig.press ({ endX + 2.0f, bandY + 12.0f });
    bar.rig.release ({ endX + 2.0f, bandY + 12.0f });
    EXPECT_NE (bar.lastTaker(), 54);
}

TEST (KeyColumnPresses, TheEdgeAndTheKeys)
{
    // Declared before the rig, which is given its address, so that it is destroyed after the roll.
    QuillotoneAudioProcessor processor;
    std::vector<juce::MidiMessage> sent; // outlives the roll, whose teardown may still send
    rollrig::RollRig rig (1000, 600, &processor);
    rig.paint();
    // Takes the place of the MIDI output: it keeps the messages in the order sent, and the true it
    // returns reports each as delivered.
    rig->getMouse().uiMidiOut = [&sent] (const juce::MidiMessage& m) { sent.push_back (m); return true; };
    const float keyX = 10.0f;

    // A key: the wheel, then note-on on channel 16 at velocity 100.
    rig.press ({ keyX, rig.at (0.0, 72.0).y });
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 57);
    ASSERT_EQ (sent.size(), 2u);
    // The wheel goes first, so the channel is already bent to the right pitch when the note
    // starts.
    EXPECT_TRUE (sent[0].isPitchWheel() && sent[0].getChannel() == 16);
    EXPECT_TRUE (sent[1].isNoteOn() && sent[1].getChannel() == 16 && sent[1].getNoteNumber() == 72 && sent[1].getVelocity() == 100);
    // Another key without a release: the first one's note-off first.
    sent.clear();
    rig.press ({ keyX, rig.at (0.0, 74.0).y });
    ASSERT_GE (sent.size(), 3u);
    // The old key's note-off is first and the new key's note-on third, with one message between
    // them, so the two keys never sound together.
    EXPECT_TRUE (sent[0].isNoteOff() && sent[0].getNoteNumber() == 72);
    EXPECT_TRUE (sent[2].isNoteOn() && sent[2].getNoteNumber() == 74);
    // The release silences it.
    sent.clear();
    rig.release ({ keyX, rig.at (0.0, 74.0).y });
    // The note-off is searched for instead of taken by index, because a release may send other
    // messages too.
    bool off = false;
    for (const auto& m : sent)
        off |= m.isNoteOff() && m.getNoteNumber() == 74 && m.getChannel() == 16;
    EXPECT_TRUE (off);

    // "previewOnPianoKeys" off: only the wheel.
    rig->getMouse().audition.preferences.previewOnPianoKeys = false;
    sent.clear();
    rig.press ({ keyX, rig.at (0.0, 72.0).y });
    ASSERT_EQ (sent.size(), 1u);
    // The preference silences the note but not the wheel, so a message still goes out and the
    // count is 1, not 0.
    EXPECT_TRUE (sent[0].isPitchWheel());
    rig.release ({ keyX, rig.at (0.0, 72.0).y });

    // The width edge: a double click gives the automatic width back.
    rig.view().keyColumnWidth = 90;
    rig.paint();
    // The column is 90 px wide here, so x 89 is its last pixel and is taken as the edge to drag,
    // not as a key.
    const juce::Point<float> edge (89.0f, rig.at (0.0, 72.0).y);
    rig.press (edge, juce::ModifierKeys::leftButtonModifier, 2);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 55);
    EXPECT_EQ (rig.view().keyColumnWidth, 46);
    // 0 stands for no width chosen by the user; the column then has its automatic width, 46 px in
    // this roll.
    EXPECT_EQ (AppSettings::instance().pianoKeyUserWidth, 0);
    rig.release (edge);
}

TEST (RulerPresses, TimeRangesStartByToolAndClickAndTheCursorDrags)
{
    Bar bar;
    auto& state = bar.rig->getState();
    // A reference into the state, so each check reads the range as the latest gesture left it.
    auto& range = state.rulerRange;
    const float rulerY = (float) bar.rig.view().noteAreaTop - 6.0f;
    const auto at = [&] (double beat) { return juce::Point<float> (bar.rig.view().beatToX (beat), rulerY); };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Pencil, single click: the cursor moves and follows the drag; no range.
    state.currentTool = 0;
    bar.rig.press (at (2.0), left, 1);
    bar.rig.dragTo (at (5.0));
    bar.rig.release (at (5.0));
    EXPECT_FALSE (range.active);
    EXPECT_NEAR (state.playMarkerBeat, 5.0, 1e-9);

    // Pencil, double click and drag: a range from the press to the pointer, either way round.
    bar.rig.press (at (6.0), left, 2);
    // The range is active from the press on, before any drag.
    EXPECT_TRUE (range.active);
    bar.rig.dragTo (at (3.0));
    bar.rig.release (at (3.0));
    EXPECT_TRUE (range.active);
    // The drag ran backwards, from 6 to 3. start and end are put in order, so start is 3 and end
    // 6.
    EXPECT_NEAR (range.start, 3.0, 1e-9);
    EXPECT_NEAR (range.end, 6.0, 1e-9);
    EXPECT_FALSE (range.dragging);
    EXPECT_NEAR (state.playMarkerBeat, 5.0, 1e-9); // the cursor stayed

    // A Pencil double click that ends where it began leaves no range.
    bar.rig.press (at (7.0), left, 2);
    bar.rig.release (at (7.0));
    EXPECT_FALSE (range.active);

    // Highlight: a single click starts a range, and an empty one stays.
    state.currentTool = 2;
    bar.rig.press (at (1.0), left, 1);
    bar.rig.release (at (1.0));
    EXPECT_TRUE (range.active);
    EXPECT_NEAR (range.start, 1.0, 1e-9);
    // This press begins a new range at the same beat as the empty one; the old range is replaced
    // and not extended.
    bar.rig.press (at (1.0), left, 1);
    bar.rig.dragTo (at (4.0));
    bar.rig.release (at (4.0));
    EXPECT_NEAR (range.start, 1.0, 1e-9);
    EXPECT_NEAR (range.end, 4.0, 1e-9);
    state.currentTool = 0;
}

namespace
{
    // Runs what the dialog posted (its close) and everything before it.
    void runPosted() { ASSERT_TRUE (testenv::runPostedCalls()); }

    // A roll with a processor behind it, for the dialog of one row of keys. processor has to stay
    // above rig: the constructor hands its address to the roll, and members are destroyed in
    // reverse order, so the roll goes first.
    struct RowSettings
    {
        RowSettings() : rig (1000, 600, &processor)
        {
            // Forgets a stored user width before the first paint, so the key column starts at the
            // automatic 46 px the tests compare with.
            AppSettings::instance().pianoKeyUserWidth = 0;
            rig.paint();
        }
        // A right press on the key of a row.
        CustomNoteSettingsDialog* openFor (int note)
        {
            const juce::Point<float> p (10.0f, rig.at (0.0, note).y);
            rig.press (p, juce::ModifierKeys::rightButtonModifier);
            rig.release (p);
            // The roll's row settings own the dialog and this is a bare pointer. It is no longer
            // valid once the posted close has run, so each opening fetches it again.
            return rig->getRowSettings().dialog.get();
        }
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
    };
} // namespace

TEST (NoteRowSettings, ANameWidensTheKeysAndAnEmptyOneWithoutAutoColourRemovesTheRow)
{
    RowSettings t;
    auto* dialog = t.openFor (72);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (t.rig->getMouse().gestures.lastTaker, 56);
    EXPECT_EQ (dialog->getParentComponent(), t.rig.roll.get());
    // The dialog stands 4 px to the right of the key column, clear of the keys.
    EXPECT_EQ (dialog->getX(), t.rig.view().keyColumnWidth + 4);
    EXPECT_EQ (t.rig.view().keyColumnWidth, 46);

    dialog->setName ("A rather long kick drum name");
    // The row and the wider column are there as soon as apply() returns; it is the dialog's
    // closing that waits for the posted calls.
    dialog->apply();
    EXPECT_GT (t.rig.view().keyColumnWidth, 46);
    ASSERT_EQ (t.rig->getRowSettings().rows.count (72), 1u);
    EXPECT_EQ (t.processor.getCustomNoteRows().at (72).name, "A rather long kick drum name");
    runPosted();
    EXPECT_EQ (t.rig->getRowSettings().dialog, nullptr); // closed after the callback returned

    dialog = t.openFor (72);
    ASSERT_NE (dialog, nullptr);
    dialog->setName ({});
    dialog->apply();
    // With neither a name nor an automatic colour the row has nothing left to keep. Its entry goes
    // from the roll and from the processor, and the column shrinks back.
    EXPECT_EQ (t.rig->getRowSettings().rows.count (72), 0u);
    EXPECT_EQ (t.processor.getCustomNoteRows().count (72), 0u);
    EXPECT_EQ (t.rig.view().keyColumnWidth, 46);
    runPosted();
}

TEST (NoteRowSettings, AutoColourRecoloursTheRowInOneUndoStepAndCancelChangesNothing)
{
    RowSettings t;
    std::vector<int> row, other;
    for (int i = 0; i < 5; ++i)
        row.push_back (t.rig.addNote (70, 1.0 + i, 0.5));
    // A note on the row next to it, which must keep its colour when row 70 is recoloured.
    other.push_back (t.rig.addNote (71, 1.0, 0.5));
    t.rig->resyncFromSequence();

    // Cancel first: nothing changes.
    auto* dialog = t.openFor (70);
    ASSERT_NE (dialog, nullptr);
    const int depth = t.rig.sequence.getUndoDepth();
    dialog->setName ("Snare");
    dialog->cancel();
    // The close has to run before the row is opened again, so that openFor returns a new dialog
    // and not the one just cancelled.
    runPosted();
    EXPECT_EQ (t.rig->getRowSettings().dialog, nullptr);
    EXPECT_TRUE (t.rig->getRowSettings().rows.empty());
    EXPECT_EQ (t.rig.sequence.getUndoDepth(), depth);

    dialog = t.openFor (70);
    ASSERT_NE (dialog, nullptr);
    const int closedHeight = dialog->getHeight();
    dialog->setAutoColour (true);
    EXPECT_GT (dialog->getHeight(), closedHeight); // the colour section opened
    t.rig.savePng (t.rig->createComponentSnapshot (t.rig->getLocalBounds()), "row-settings.png");
    dialog->setColour (juce::Colour (0xFF3366FFu));
    dialog->apply();
    EXPECT_EQ (t.rig.sequence.getUndoDepth(), depth + 1);
    for (int id : row)
    {
        const auto n = t.rig.sequence.findNote (id);
        ASSERT_TRUE (n.has_value());
        EXPECT_TRUE (n->customColours);
        EXPECT_EQ (n->colourA, 0xFF3366FFu);
        EXPECT_EQ (n->colourB, 0xFF3366FFu);
    }
    EXPECT_NE (t.rig.sequence.findNote (other[0])->colourA, 0xFF3366FFu);
    // One undo must take the colour off the first and the fifth note alike; with a step for each
    // note, one of the two would still be blue.
    t.rig.sequence.undo();
    EXPECT_NE (t.rig.sequence.findNote (row[0])->colourA, 0xFF3366FFu);
    EXPECT_NE (t.rig.sequence.findNote (row[4])->colourA, 0xFF3366FFu);
    runPosted();
}

TEST (NoteRowSettings, NearTheBottomItStays4PxAboveAndAPendingCloseAfterTheRollIsGoneIsHarmless)
{
    // Held by pointer so that the roll can be destroyed in the middle of the test.
    auto t = std::make_unique<RowSettings>();
    auto& view = t->rig.view();
    // The lowest row whose middle is above the strip under the grid (the strip takes its own presses).
    int bottomNote = view.visibleBottomNote() + 1;
    // getNoteArea() gives x, y, width and height, so [1] + [3] is the grid's bottom edge. Higher
    // notes lie further up, and the loop climbs until a row's middle is above that edge.
    while (t->rig.at (0.0, bottomNote).y >= view.getNoteArea()[1] + view.getNoteArea()[3])
        ++bottomNote;
    auto* dialog = t->openFor (bottomNote);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBottom(), t->rig->getHeight() - 4);
    dialog->setAutoColour (true);
    // The colour section makes the dialog taller, so it has to move up to keep the same 4 px under
    // it.
    EXPECT_EQ (dialog->getBottom(), t->rig->getHeight() - 4);
    // A SafePointer turns null when its component is deleted, so it can still be asked after the
    // roll has gone, when the plain dialog pointer cannot.
    juce::Component::SafePointer<juce::Component> dialogAlive (dialog);
    juce::Component::SafePointer<juce::Component> rollAlive (t->rig.operator->());
    dialog->cancel(); // the close is posted
    t.reset();         // the roll goes first
    EXPECT_EQ (rollAlive.getComponent(), nullptr);
    EXPECT_EQ (dialogAlive.getComponent(), nullptr) << "the dialog goes with its roll";
    runPosted(); // the posted close runs and finds no roll
}

TEST (TopBarPresses, AutoAndTriggerSetTheProcessorsPlaybackMode)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1200, 600, &processor);
    rig.paint();
    auto& rects = rig->getPanels().topBar;
    const auto click = [&] (TopBarElement e)
    {
        rig.press (rects[e].getCentre());
        rig.release (rects[e].getCentre());
    };
    click (TopBarElement::trigger);
    // The mode is kept in more than one place, and a press must bring them all into line: the
    // processor, the bar's own copy and, checked at the end, the sketch settings.
    EXPECT_EQ (processor.getPlaybackMode(), 1);
    EXPECT_EQ (rects.playbackMode, 1);
    click (TopBarElement::autoMode);
    EXPECT_EQ (processor.getPlaybackMode(), 0);
    EXPECT_EQ (processor.getSketchSettings().playbackMode, 0);
}
