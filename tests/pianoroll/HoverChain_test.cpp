// The roll's hover walk on an offscreen roll painted first: which row answers a move, the cursor
// and the two status lines it leaves, the areas it repaints, the DRAG MIDI tooltip, the hint card
// on the fake clock and the quick bar's lingering reveals.
#include "pianoroll/LfoFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/core/DirectionCursor.h"
#include "pianoroll/expression/ExpressionHoverHints.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/mouse/HoverBars.h"
#include "pianoroll/mouse/ChordAuditionTones.h"
#include "pianoroll/mouse/HoverChain.h"
#include "pianoroll/mouse/HoverTexts.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "model/LfoShapes.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/panels/ExportModal.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "pianoroll/paint/SelectionActionPair.h"
#include "pianoroll/mouse/PanelCursors.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/stamps/StampTool.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/ProcessorRig.h"
#include "ui/StandardCursors.h"
#include "ui/UiScale.h"

#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace quillotone;
using C = juce::MouseCursor;

namespace
{
    // Fixture for the tests below: it holds a painted roll, moves the pointer over it with move()
    // and offers short ways to what the move left behind. The constructor ticks and paints because
    // the places tests aim at (tool buttons, quick bar actions, the expression tab) are rectangles
    // that a painted frame records. A test that changes what is drawn has to paint again before it
    // reads a rectangle.
    struct Hover
    {
        rollrig::RollRig rig {1000, 700};

        Hover()
        {
            rig.tick();
            rig.paint();
        }
        // This is the live state, not a copy, so tests can also plant values in it. Its repaints
        // list covers the latest move alone: the Brush test finds the panel's area in it after one
        // move and no longer after the next.
        hover::HoverState& hs() { return rig->getMouse().hovering; }
        RollPanels& panels() { return rig->getPanels(); }
        ExpressionPanelState& expr() { return rig->getNotePass().expression; }
        void move (juce::Point<float> p) { rig->mouseMove (rig.mouseAt (p)); }
        juce::String answered() const { return rig.roll->getMouse().hovering.answeredName; }
        juce::String statusHint() { return rig->getMouse().hint; }
        // Compares with the shared standard cursors. The roll's own drawn cursors (the four-way
        // move, the tool cursors) are not among them, so tests compare those with getCursors()
        // instead.
        bool cursorIs (C::StandardCursorType type) { return rig->getMouseCursor() == standardCursor (type); }
        juce::Rectangle<float> toolButton (int i)
        {
            auto ctx = rig->context();
            return RollPointerAdapter (ctx, rig->getMouse()).toolButtonBounds (i);
        }
        // The panel open on the pressure lane, which has the SNAP, REC and SIMP toggles.
        void openPressureLane()
        {
            // The panel and the lane are chosen before the tick and the paint, so on return the
            // lane's toggle rectangles belong to a painted frame and can be aimed at.
            rig->setExprPanelOpen (true);
            expr().lane = expression::pressure;
            rig.tick();
            rig.paint();
        }
        juce::Point<float> emptyGrid()
        {
            auto ctx = rig->context();
            // The centre is cut to whole pixels, as a real pointer reports them. The place is
            // empty only while a test has put no note there; several tests add a note under this
            // very point on purpose.
            return RollPointerAdapter (ctx, rig->getMouse()).noteArea().getCentre().toInt().toFloat();
        }
    };

    // A whole-pixel place in the area, `inset` in from its edges, clear of every control grown by
    // `margin`: scanned in rows `step` apart.
    std::optional<juce::Point<float>> bareSpot (juce::Rectangle<float> area, const std::vector<juce::Rectangle<float>>& controls,
                                                float inset, float step, float margin)
    {
        // The first free place in reading order wins. The returned point is floored after the
        // check and so may lie up to a pixel left of or above the place checked; a margin of 1 or
        // more makes up for that. With a control ending at x = 50.5 and a margin of 1, the scan
        // may accept 51.9 and return 51, which is still past the control.
        for (float y = area.getY() + inset; y < area.getBottom() - inset; y += step)
            for (float x = area.getX() + inset; x < area.getRight() - inset; x += step)
                if (std::none_of (controls.begin(), controls.end(), [&] (const auto& r) { return r.expanded (margin).contains (x, y); }))
                    return juce::Point<float> (std::floor (x), std::floor (y));
        // An area no larger than twice the inset also ends here, since the loops never start.
        // Callers turn the empty result into a test failure rather than aim at a made-up place.
        return std::nullopt;
    }
} // namespace

// The other tests tell rows apart by name alone, so two rows of one name would make their answers
// ambiguous. Step numbers may repeat, since several rows can belong to one step, but they must not
// fall along the list.
TEST (HoverChain, TheRowsStandInTheirOrderEachNamedOnce)
{
    const auto rows = hoverchain::rows();
    ASSERT_FALSE (rows.empty());
    juce::StringArray names;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_FALSE (names.contains (rows[i].name)) << rows[i].name;
        names.add (rows[i].name);
        if (i > 0)
        {
            EXPECT_GE (rows[i].number, rows[i - 1].number) << rows[i].name << " stands before a lower step";
        }
    }
    EXPECT_EQ (rows.front().number, 1);
    EXPECT_EQ (rows.back().number, 29);
}

TEST (HoverChain, APointerPlaceAnswersWithItsRowCursorLinesAndRepaints)
{
    struct Case
    {
        // Cases are filled in by position, so the order of these fields is part of the table.
        // Places are functions rather than points because they can be worked out only on the
        // case's own roll, after its setUp has run.
        const char* what;
        std::function<void (Hover&)> setUp;
        std::function<juce::Point<float> (Hover&)> at;
        const char* row;
        C::StandardCursorType cursor; // NoCursor: not looked at
        juce::String statusHint, hoverStatusHint;
        bool repaints;
    };
    // The key is read from the shared catalogue instead of being written as a letter, so the
    // expected lines follow whatever key the Pencil has.
    const auto pencilKey = ToolCatalog::instance().getToolKeyLabel (0).toUpperCase();
    const Case cases[] = {
        {"empty grid", nullptr, [] (Hover& h) { return h.emptyGrid(); }, "toolHover", C::NoCursor,
         "(" + pencilKey + ") Pencil  |  Click: Place note  |  DblClick note: Add pitch point", {}, false},
        {"the Pencil button", nullptr, [] (Hover& h) { return h.toolButton (0).getCentre(); },
         "toolStripAndTopBand", C::PointingHandCursor, {},
         "(" + pencilKey + ") Pencil  |  LClick: Draw  |  DblClick: Pitch pt  |  RDrag: Delete  |  RClick: Menu  |  Esc: Stop all notes", false},
        {"Ramp with nothing selected", nullptr, [] (Hover& h) { return h.panels().quickBar.actions[0].getCentre(); }, "quickBar",
         C::PointingHandCursor, "Ramp  |  Click: ramp the selection  |  Gear: settings  |  (Select notes first)", {}, true},
        {"the expression tab", nullptr, [] (Hover& h) { return h.expr().expressionTabRect.getCentre(); }, "expressionToggle",
         C::PointingHandCursor, "Expression  |  Click to expand the panel", {}, true},
        {"the key column's edge", nullptr,
         [] (Hover& h) { return juce::Point<float> ((float) h.rig.view().keyColumnWidth - 2.0f, h.emptyGrid().y); }, "keyColumnEdge",
         C::LeftRightResizeCursor, {}, hovertext::keyColumnResizeLine, false},
        {"the groove button", nullptr, [] (Hover& h) { return h.panels().topBar[TopBarElement::groove].getCentre(); },
         "toolStripAndTopBand", C::PointingHandCursor, {}, "Groove  |  swing, accent and feel  (Shift+G)", false},
        {"the help button above the quick bar", nullptr,
         [] (Hover& h) {
             auto ctx = h.rig->context();
             return RollPointerAdapter (ctx, h.rig->getMouse()).buttonBounds (RollButton::helpButton).getCentre().toInt().toFloat();
         },
         "quickBarButtons", C::PointingHandCursor, {}, {}, false},
        {"the states button above the quick bar", nullptr,
         [] (Hover& h) {
             auto ctx = h.rig->context();
             return RollPointerAdapter (ctx, h.rig->getMouse()).buttonBounds (RollButton::statesButton).getCentre().toInt().toFloat();
         },
         "quickBarButtons", C::PointingHandCursor, {}, {}, false},
        {"the computer keyboard's banner", [] (Hover& h) { h.panels().keyboardWarning = {200.0f, 300.0f, 120.0f, 20.0f}; },
         [] (Hover&) { return juce::Point<float> (210.0f, 310.0f); }, "keyboardBanner", C::PointingHandCursor, {}, {}, false},
        {"the selection box's warp hint", [] (Hover& h) { h.panels().warpHintChip = {400.0f, 300.0f, 90.0f, 18.0f}; },
         [] (Hover&) { return juce::Point<float> (450.0f, 310.0f); }, "warpHintPill", C::PointingHandCursor, {}, {}, false},
        {"an open Tuning Snap panel over the grid", [] (Hover& h) { h.panels().tuningPanelOpen = true; },
         [] (Hover& h) { return h.emptyGrid(); }, "tuningSnapPanel", C::NormalCursor, {}, {}, true},
    };
    // Hover state outlives a move: the hover line, for one, stays when an early row answers. A new
    // roll for each case keeps one case's leftovers out of the next one's checks.
    for (const auto& c : cases)
    {
        Hover h;
        if (c.setUp)
            c.setUp (h);
        // No frame is painted between setUp and the move, so rectangles written by hand, such as
        // the banner at 200, 300, reach the walk exactly as the case set them.
        const auto p = c.at (h);
        h.move (p);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (h.answered(), c.row);
        if (c.cursor != C::NoCursor)
        {
            EXPECT_TRUE (h.cursorIs (c.cursor));
        }
        // An empty expected line is a real check here: both status lines are compared in every
        // case, and the row must have left that line empty. The cursor alone has a value that
        // skips its check.
        EXPECT_EQ (h.statusHint(), c.statusHint);
        EXPECT_EQ (h.hs().hoverStatusHint, c.hoverStatusHint);
        // This compares only whether anything was repainted. The tests further down pin down which
        // areas.
        EXPECT_EQ (!h.hs().repaints.empty(), c.repaints);
    }
}

TEST (HoverChain, AnEmptiedRectangleNeverMatches)
{
    Hover h;
    auto& q = h.panels().quickBar;
    const auto centre = q.actions[0].getCentre();
    h.move (centre);
    ASSERT_EQ (h.answered(), "quickBar");
    // The pointer leaves the button first, so the answer checked at the end comes from a walk that
    // had to match the rectangle anew.
    h.move (h.emptyGrid());
    // The zero-width rectangle starts exactly at the pointer's x and reaches 10 px down from its
    // y. A comparison that counted both edges as inside would still match it; the walk must treat
    // a rectangle without width as absent.
    q.actions[0] = {centre.x, centre.y, 0.0f, 10.0f}; // as a painter that skipped the button leaves it
    h.move (centre);
    EXPECT_NE (h.answered(), "quickBar");
}

TEST (HoverChain, AMoveNearTheDragsTemporaryCursorChangesNothingUntilFourPixels)
{
    struct Case
    {
        int dx, dy;
        bool kept;
    };
    // The places tell a true distance from its lookalikes. 2,2 is about 2.8 px away and kept,
    // though its steps add up to 4; 3,3 is about 4.2 px away and let go, though neither step
    // reaches 4. 0,4 shows that exactly 4 px already ends it.
    for (const auto c : {Case {3, 0, true}, Case {2, 2, true}, Case {0, -3, true}, Case {3, 3, false}, Case {0, 4, false}})
    {
        Hover h;
        const auto at = h.emptyGrid().toInt();
        h.move (at.toFloat());
        dircursor::show (*h.rig.roll, true, at, {});
        // A marker text planted by hand. A move that gets through to the empty grid clears the
        // hover line, so whether the marker is still there tells whether the walk stopped at the
        // temporary cursor's row.
        h.hs().hoverStatusHint = "left by an earlier move";
        h.move ((at + juce::Point<int> (c.dx, c.dy)).toFloat());
        SCOPED_TRACE (juce::String (c.dx) + "," + juce::String (c.dy));
        EXPECT_EQ (h.answered() == "transientDragCursor", c.kept);
        EXPECT_EQ (h.hs().hoverStatusHint.isNotEmpty(), c.kept) << "a kept move leaves every hover value";
        // A move that goes far enough does more than pass the row by: it also takes the temporary
        // cursor down, so later moves are no longer measured against it.
        EXPECT_EQ (dircursor::isShown (*h.rig.roll), c.kept);
    }
}

TEST (HoverChain, AnOpenModalShadowsTheHandlesAndTheGridButNotTheRecordPanel)
{
    Hover h;
    const auto onNote = h.emptyGrid();
    // The note starts half a beat before the pointer and lasts one beat, which puts the pointer at
    // its middle, away from both ends and their resize zones.
    h.rig.addNote (h.rig.view().yToNoteNumber (onNote.y), h.rig.view().xToBeat (onNote.x) - 0.5, 1.0);
    h.rig.paint();
    h.move (onNote);
    EXPECT_EQ (h.answered(), "toolHover");

    // Only the flag is set and no frame is painted, so it is the open state itself that shadows
    // the note, before the modal has put a rectangle on the roll.
    h.panels().stretchOpen = true;
    h.move (onNote);
    EXPECT_EQ (h.answered(), "arrowPanels");
    EXPECT_TRUE (h.cursorIs (C::NormalCursor));
    h.panels().stretchOpen = false;

    // The record panel and Set Pitch are not shadowed: the walk reaches their own rows, and
    // beside the record panel the note under the pointer still answers.
    h.panels().midiSettingsOpen = true;
    // Unlike the stretch modal above, the record panel is found by its recorded hit zones, which
    // exist only after a frame has been painted with the panel open.
    h.rig.paint();
    const auto card = toolmodals::controlRect (h.rig->getHitZones(), midirecord::panelIndex, midirecord::body);
    ASSERT_FALSE (card.isEmpty());
    h.move (card.getCentre().toInt().toFloat());
    EXPECT_EQ (h.answered(), "mpeRecordPanel");
    // A place 20 px to the right of the card at its middle height. A second note is put under it,
    // so the answer there shows that the walk passes the open panel and still reaches notes.
    const juce::Point<float> beside (std::floor (card.getRight() + 20.0f), std::floor (card.getCentreY()));
    h.rig.addNote (h.rig.view().yToNoteNumber (beside.y), h.rig.view().xToBeat (beside.x) - 0.5, 1.0);
    h.rig.paint();
    h.move (beside);
    EXPECT_EQ (h.answered(), "toolHover");
    EXPECT_TRUE (h.rig->getMouseCursor() == h.rig->getCursors().fourWayMove().cursor) << "the note's move cursor";
}

// The walk stops at the row that answers. Rows ahead of the tool strip leave the hover line as
// they found it, and the strip's row empties it when the pointer is on none of its controls. So
// the old line lasts exactly as long as answers come from before that row.
TEST (HoverChain, TheHoverLineSurvivesAMoveThatEndsBeforeTheToolStrip)
{
    Hover h;
    const float y = h.emptyGrid().y;
    h.move ({(float) h.rig.view().keyColumnWidth - 2.0f, y});
    ASSERT_EQ (h.hs().hoverStatusHint, hovertext::keyColumnResizeLine);
    const juce::Image* icon = nullptr;
    EXPECT_EQ (h.rig->getStatusBarText (icon), hovertext::keyColumnResizeLine) << "the hover line outranks the status line";

    h.move (h.expr().expressionTabRect.getCentre()); // answered at an earlier step
    EXPECT_EQ (h.answered(), "expressionToggle");
    EXPECT_EQ (h.hs().hoverStatusHint, hovertext::keyColumnResizeLine);

    // The grid is answered after the strip's row, so on the way there the hover line is emptied.
    // With it gone, the Pencil's status line is no longer outranked in the status bar.
    h.move (h.emptyGrid());
    EXPECT_TRUE (h.hs().hoverStatusHint.isEmpty());
    EXPECT_TRUE (h.statusHint().contains ("Click: Place note")) << "the Pencil's own line takes over";
}

TEST (HoverChain, TheDragMidiTooltipIsSetOnEnteringAndClearedOnLeaving)
{
    Hover h;
    const auto button = h.panels().exportButton;
    ASSERT_FALSE (button.isEmpty()) << "the DRAG MIDI button is painted";
    // Three things change on entering: the roll's tooltip, the status line and the hover flag. The
    // tooltip belongs to the roll as a whole, so unless the leaving move cleared it, it would pop
    // up over the grid as well.
    h.move (button.getCentre());
    EXPECT_EQ (h.rig->getTooltip(), hovertext::dragMidiTooltip);
    EXPECT_EQ (h.answered(), "dragMidiButton");
    EXPECT_EQ (h.statusHint(), h.rig->describeDragMidiExport());
    EXPECT_TRUE (h.hs().dragMidiHovered);
    h.move (h.emptyGrid());
    EXPECT_TRUE (h.rig->getTooltip().isEmpty());
    EXPECT_FALSE (h.hs().dragMidiHovered);
}

TEST (HoverChain, OfTwoOverlappingTopBandControlsTheLaterSpeaks)
{
    Hover h;
    auto& bar = h.panels().topBar;
    // Both controls now have the same rectangle, so the pointer is on each of them. The checks run
    // through the band without stopping at the first match, and the last one to match writes the
    // line.
    bar[TopBarElement::scale] = bar[TopBarElement::off];
    ASSERT_FALSE (bar[TopBarElement::off].isEmpty());
    h.move (bar[TopBarElement::off].getCentre());
    EXPECT_EQ (h.hs().hoverStatusHint, hovertext::scaleLine (false, false));
}

TEST (HoverChain, ToolStripLinesFollowARebindAndPerformNeedsNoCatalogueEntry)
{
    // A catalogue of the test's own, so that rebinding a key here does not reach the shared one
    // that other tests read their key labels from.
    ToolCatalog catalog;
    // Strip positions and catalogue numbers differ: the button at position 2 shows the key of
    // catalogue tool 3, and the Perform button at position 6 goes by catalogue tool 2.
    catalog.setToolKey (3, 'Q');
    const auto select = hovertext::toolStripLine (2, catalog, {});
    EXPECT_TRUE (select.startsWith ("(Q) Select  |  ")) << select;
    catalog.setToolKey (3, 'M');
    EXPECT_TRUE (hovertext::toolStripLine (2, catalog, {}).startsWith ("(M) Select")) << "a rebound key shows at once";

    hovertext::ToolLineInputs in;
    // The mode changes what a right click does on the button's tool, so it changes the end of the
    // line: with 1 a click deletes a point and the menu needs a held press, with 0 the click opens
    // the menu.
    in.rightClickPointsMode = 1;
    EXPECT_TRUE (hovertext::toolStripLine (1, catalog, in).endsWith ("RClick: Delete pt  |  Hold RClick: Menu"));
    in.rightClickPointsMode = 0;
    EXPECT_TRUE (hovertext::toolStripLine (1, catalog, in).endsWith ("|  RClick: Menu"));

    const auto perform = hovertext::toolStripLine (6, catalog, {});
    // The key in brackets must appear exactly when the catalogue has the tool. Without an entry
    // the line starts straight at the name, so the test holds for a catalogue of either kind.
    EXPECT_EQ (perform.startsWith ("("), catalog.hasTool (2));
    EXPECT_TRUE (perform.contains ("Perform  |  Play then click+drag to record sliding pitch"));
}

TEST (HoverChain, WithThePointToolTheExpressionPanelAndPillsAnswerNothing)
{
    // Tool 0 is the counterpart that gives the test its meaning. The same rectangle fills the card
    // and the status line under it, so their emptiness under tool 1 comes from the tool and not
    // from a place that missed the toggle.
    for (const int tool : {1, 0})
    {
        Hover h;
        h.openPressureLane();
        h.rig->setTool (tool);
        const auto snap = h.expr().snapToggleRect;
        ASSERT_FALSE (snap.isEmpty());
        h.move (snap.getCentre());
        SCOPED_TRACE (tool);
        EXPECT_EQ (h.panels().headerTip.title.isNotEmpty(), tool == 0);
        EXPECT_EQ (h.statusHint().isNotEmpty(), tool == 0);
    }
}

TEST (HoverChain, TheLaneBodyLinePrefersSelectedPointsToSelectedNotes)
{
    struct Case
    {
        int lane;
        juce::String label;
        bool current;
        int points, notes;
        juce::String starts, contains;
    };
    // The counts are chosen at the borders. Two points win over two notes; a single point does not
    // count as a group, so with 1 and 2 the notes are named; 0 and 1 give the plain lane line.
    // Velocity ignores both counts, and a lane without a current note asks for one even with 3 and
    // 3.
    const Case cases[] = {
        {0, {}, true, 3, 3, "Velocity  |  Click/Drag", ""},
        {1, {}, false, 3, 3, "Pressure / Z (Aftertouch)  |  Select a note", ""},
        {2, {}, true, 2, 2, "Slide / Y (CC74)  |  2 pts selected", "RClick: Add LFO"},
        {3, {}, true, 1, 2, "Pan / X (CC10)  |  2 notes selected", "(one Undo)"},
        {3, {}, true, 0, 1, "Pan / X (CC10)  |  Click: Add point", "Ruler: Time select"},
        {4, "Mod Wheel", true, 0, 0, "Mod Wheel  |  Click: Add point", ""},
    };
    for (const auto& c : cases)
    {
        const auto line = expressionhover::laneBodyLine (c.lane, c.label, c.current, c.points, c.notes);
        EXPECT_TRUE (line.startsWith (c.starts)) << line;
        EXPECT_TRUE (line.contains (c.contains)) << line;
    }
}

// The card's due time is set once, when its texts change. The clock then decides whether the next
// painted frame shows it, so the test alternates moves, clock steps and paints.
TEST (HoverChain, TheHintCardWaitsForNewTextsOnlyAndGoesWithItsControl)
{
    Hover h;
    h.openPressureLane();
    const auto snap = h.expr().snapToggleRect, rec = h.expr().recToggleRect;
    auto& tip = h.panels().headerTip;

    h.move (snap.getCentre());
    ASSERT_EQ (tip.title, "Snap");
    EXPECT_EQ (tip.hint, "TIP: Click to snap points to the grid.");
    const double firstShow = tip.showAtMs;
    EXPECT_DOUBLE_EQ (firstShow, h.rig.clocks.hiResMs + 500.0);
    h.rig.advance (300);
    // One pixel sideways is still on the toggle and gives the same title and hint. If such a move
    // set the due time anew, a hand that trembles would keep the card away for good.
    h.move (snap.getCentre() + juce::Point<float> (1.0f, 0.0f));
    EXPECT_DOUBLE_EQ (tip.showAtMs, firstShow) << "the same texts keep the delay";
    // 300 + 199 = 499 ms since the texts came up, one short of the 500 ms delay, so this frame
    // must still leave the card hidden. The 2 ms that follow make it 501.
    h.rig.advance (199);
    h.rig.paint();
    EXPECT_FALSE (tip.visible);
    h.rig.advance (2);
    h.rig.paint();
    EXPECT_TRUE (tip.visible);

    h.move (rec.getCentre());
    EXPECT_EQ (tip.title, "Record arm");
    // The Snap card was already showing, yet the new one gets no head start: its delay counts from
    // this move, 501 ms after the first, and so ends at 1001 ms.
    EXPECT_DOUBLE_EQ (tip.showAtMs, h.rig.clocks.hiResMs + 500.0) << "new texts wait again";

    h.move (h.emptyGrid());
    // No clock step and no paint lie between the move and this check, so the card is emptied by
    // the move itself and not by a later frame.
    EXPECT_TRUE (tip.title.isEmpty()) << "leaving the control empties the card at once";
}

TEST (HoverChain, TheGearLingersAndStaysWhenReachedInTime)
{
    Hover h;
    auto& q = h.panels().quickBar;
    // The gear belongs to an action that works on a selection, so a note is added and selected
    // first, and the roll is synced with the sequence before the frame is painted.
    h.rig->getState().selection.noteIds.insert (h.rig.addNote (60, 1.0, 1.0));
    h.rig->resyncFromSequence();
    h.rig.paint();
    h.move (q.actions[QuickBarState::ramp].getCentre());
    ASSERT_TRUE (q.gearShown);
    h.rig.paint(); // the gear's slide starts with the paint and runs on the roll's clock
    h.rig.advance (200);
    h.rig.paint();
    // From here on the gear has a rectangle to aim at. The 200 ms step and the second frame are
    // needed for that, as the first frame only sets the slide going.
    ASSERT_FALSE (q.gear.isEmpty());

    // Arpeggiate has no gear: the gear starts to go, a move 150 ms later hides it.
    h.move (q.actions[QuickBarState::arpeggiate].getCentre());
    EXPECT_TRUE (q.gearLeaving);
    h.rig.advance (150);
    h.move (h.emptyGrid());
    // Exactly 150 ms after the gear began to leave it is still shown; the move 1 ms later finds
    // the time exceeded and hides it. The limit itself therefore still belongs to the lingering
    // time.
    EXPECT_TRUE (q.gearShown);
    EXPECT_FALSE (h.hs().repaints.empty()) << "a lingering reveal repaints on every move";
    h.rig.advance (1);
    h.move (h.emptyGrid());
    EXPECT_FALSE (q.gearShown);

    // Back on Ramp, then off, then onto the gear within the 150 ms: it stays.
    h.move (q.actions[QuickBarState::ramp].getCentre());
    h.rig.paint(); // the gear's slide starts with the paint and runs on the roll's clock
    h.rig.advance (200);
    h.rig.paint();
    // A copy, because q.gear is live and may change while the gear is leaving. The pointer has to
    // go to where the gear stood when it was last fully shown.
    const auto gear = q.gear;
    h.move (h.emptyGrid());
    ASSERT_TRUE (q.gearLeaving);
    // 100 ms is within the 150 ms of grace, so the gear still answers when the pointer arrives.
    // Reaching it must cancel the leaving, not merely put it off.
    h.rig.advance (100);
    h.move (gear.getCentre());
    EXPECT_EQ (h.answered(), "quickBar");
    EXPECT_EQ (h.statusHint(), "Ramp settings");
    EXPECT_FALSE (q.gearLeaving);
    // Twice the lingering time passes with the pointer resting on the gear. Had the leaving only
    // been put off, this move would hide it.
    h.rig.advance (300);
    h.move (gear.getCentre());
    EXPECT_TRUE (q.gearShown);
}

namespace
{
    // Runs the Stamp's hover with a real processor behind the roll, so that a test sees the chord
    // as the MIDI bytes a block hands out. A test sets a sounding chord, moves the pointer and
    // calls block() to read what the move sent.
    struct StampHover : testenv::ProcessorBlockTest
    {
        std::unique_ptr<rollrig::RollRig> rig;

        void SetUp() override
        {
            // The base fixture goes first, since the roll is built on its processor and keeps a
            // pointer to it.
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2); // kept in the interface: the block shows it
            rig = std::make_unique<rollrig::RollRig> (1000, 700, &processor);
            (*rig)->setTool (5);
            rig->tick();
            rig->paint();
        }
        void TearDown() override
        {
            // The reverse of the set-up order: the roll must be gone before the base fixture takes
            // down the processor it points to.
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        // The chord sounding as the audition key left it, on rows the test names.
        void sounding (std::vector<int> notes)
        {
            // This writes the audition's state directly and sends nothing, so the next block holds
            // no note-ons from it. Notes and channels are parallel lists: 60, 64, 67 get channels
            // 2, 3 and 4. The flag on the roll's state has to agree with them, or the roll would
            // not count the chord as sounding.
            auto& a = (*rig)->getPlumbing().chord;
            a.soundingNotes = notes;
            a.soundingChannels.clear();
            for (size_t i = 0; i < notes.size(); ++i)
                a.soundingChannels.push_back (2 + (int) i);
            (*rig)->getState().chordSounding = true;
        }
        void moveTo (double beat, int row) { (*rig)->mouseMove (rig->mouseAt (rig->at (beat, row))); }
        // Runs one block and hands back its interface messages as plain bytes. They are copied
        // because iterating a MidiBuffer gives pointers into the buffer, which does not outlast
        // the next block. A call also uses up what was waiting, so a test may call it just to
        // start from nothing.
        std::vector<std::vector<juce::uint8>> block()
        {
            guardedBlock();
            std::vector<std::vector<juce::uint8>> out;
            for (const auto meta : processor.getBlockInterfaceMidi())
                out.emplace_back (meta.data, meta.data + meta.numBytes);
            return out;
        }
    };

    // Keeps the messages of one kind on whatever channel. The high half of the status byte is the
    // kind and the low half the channel, so 0x92 counts as 0x90, a note-on.
    std::vector<std::vector<juce::uint8>> only (const std::vector<std::vector<juce::uint8>>& all, int kind)
    {
        std::vector<std::vector<juce::uint8>> out;
        for (const auto& m : all)
            if ((m[0] & 0xF0) == kind)
                out.push_back (m);
        return out;
    }
} // namespace

TEST_F (StampHover, TheSoundingChordFollowsThePointerFromRowToRow)
{
    const auto intervals = (*rig)->getCurrentStampChord().intervals;
    ASSERT_GE (intervals.size(), 3u);
    // This first move gives the hover its row before a chord sounds. The next two stay on row 60
    // with the chord sounding, so neither of them counts as a change of row.
    moveTo (8.0, 60);
    sounding ({60, 64, 67});
    moveTo (8.0, 60);
    moveTo (8.6, 60);
    EXPECT_TRUE (block().empty()) << "moving within a row sends nothing";

    moveTo (8.6, 62);
    const auto sent = block();
    // Three sounding notes are released with two messages each, a note-off and a bend, so six
    // messages come before the new chord.
    ASSERT_GE (sent.size(), 6u);
    // First the note-offs, each with its centred bend, in the order the notes sounded.
    const std::vector<std::vector<juce::uint8>> releases {{0x81, 60, 0}, {0xE1, 0x00, 0x40}, {0x82, 64, 0},
                                                          {0xE2, 0x00, 0x40}, {0x83, 67, 0}, {0xE3, 0x00, 0x40}};
    // Channels count from zero on the wire, so 0x81 is a note-off on channel 2. The bend's data
    // bytes 0x00 and 0x40 make 0x40 * 128 = 8192, the middle of the 14-bit range, which means no
    // bend.
    EXPECT_EQ (std::vector<std::vector<juce::uint8>> (sent.begin(), sent.begin() + 6), releases);
    // Then the chord on channels 2, 3, ... at velocity 100, each after its centred bend.
    const std::vector<std::vector<juce::uint8>> chord (sent.begin() + 6, sent.end());
    const auto ons = only (chord, 0x90);
    ASSERT_EQ (ons.size(), intervals.size());
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i][0], 0x90 | (1 + (int) i)) << "channel " << 2 + i;
        // The chord is rebuilt from the row under the pointer: each tone is row 62 plus its
        // interval, so it moves as a whole and keeps its shape.
        EXPECT_EQ (ons[i][1], 62 + intervals[i]);
        EXPECT_EQ (ons[i][2], 100);
    }
    // The bend has to come before its note-on. A channel keeps its last bend, so a note started
    // first would sound at the old bend until the centred one arrived.
    EXPECT_EQ (chord.front(), (std::vector<juce::uint8> {0xE1, 0x00, 0x40}));
    // The new notes have replaced the old ones in the audition's state. The next change of row
    // releases what is listed there, so a list left unchanged would leave this chord hanging.
    EXPECT_EQ ((*rig)->getPlumbing().chord.soundingNotes.size(), intervals.size());
}

TEST_F (StampHover, ChannelsStopAtFifteenTheBassComesLastAndRootIsBassClampsHighRows)
{
    auto& selection = (*rig)->getChords().selection;
    selection.bassOn = true;
    selection.bassBelow = false; // "Root is bass": the chord an octave up
    moveTo (8.0, 100);
    sounding ({100});
    moveTo (8.0, 100);
    // Empties what the set-up moves may have sent, so that the next block holds the messages of
    // the move to row 120 and nothing older.
    block();
    // With the root as bass the chord sounds an octave higher: 120 + 12 = 132 is already above
    // 127, the top MIDI note, so every tone is held at 127. The bass itself stays on row 120.
    moveTo (8.0, 120);
    const auto ons = only (block(), 0x90);
    const auto intervals = (*rig)->getCurrentStampChord().intervals;
    // One note-on per interval and one more for the bass, even though the chord tones all land on
    // the same key. Clamped tones are not merged, since each has its own channel.
    ASSERT_EQ (ons.size(), intervals.size() + 1);
    for (size_t i = 0; i + 1 < ons.size(); ++i)
        EXPECT_EQ (ons[i][1], 127) << "132 + " << intervals[i] << " clamped before the scale pull";
    EXPECT_EQ (ons.back()[1], 120) << "the bass after the chord";
    // The bass takes the channel after the last chord tone. With three intervals the tones have 1,
    // 2 and 3 in the low half of the status byte and the bass has 4, which is channel 5.
    EXPECT_EQ (ons.back()[0] & 0x0F, (int) intervals.size() + 1);

    // A chord of more tones than channels: the channels stop at 15.
    ChordSelection wide;
    wide.custom = {ChordType {"wide", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};
    wide.family = 6;
    // Declared before the audition whose sink refers to it, and so destroyed after it. This part
    // needs neither roll nor processor: the sink collects the messages as they are sent.
    std::vector<juce::MidiMessage> sent;
    PointerAudition audition;
    audition.setSink ([&sent] (const juce::MidiMessage& m) { sent.push_back (m); return true; });
    live::ChordAuditionState a;
    ChordBuildContext ctx;
    ctx.selection = &wide;
    chordtones::sound (audition, a, ctx, 50);
    std::vector<int> channels;
    for (const auto& m : sent)
        if (m.isNoteOn())
            channels.push_back (m.getChannel());
    // All sixteen tones sound. They start on channel 2, so the fourteenth (index 13) reaches 15,
    // and the two after it share that channel instead of being dropped or going on to 16.
    ASSERT_EQ (channels.size(), 16u);
    EXPECT_EQ (channels[0], 2);
    EXPECT_EQ (channels[12], 14);
    EXPECT_EQ (channels[13], 15);
    EXPECT_EQ (channels[15], 15) << "still channel 15";
}

TEST (HoverChain, TwoNotesMeetingWithinThreePixelsShareTheGapByItsMidpoint)
{
    Hover h;
    auto& view = h.rig.view();
    const auto mid = h.emptyGrid();
    const int row = view.yToNoteNumber (mid.y);
    const double start = std::floor (view.xToBeat (mid.x));
    h.rig.addNote (row, start, 1.0);
    const float endX = view.beatToX (start + 1.0);
    // The start is worked out backwards from a pixel position, so the gap is 2 px at whatever zoom
    // the roll has. That is close enough for the two edges to count as a junction.
    h.rig.addNote (row, view.xToBeat (endX + 2.0f), 1.0); // its start 2 px after the first's end
    h.rig->resyncFromSequence();
    h.rig.paint();
    const float y = mid.y;
    const float startX = endX + 2.0f;
    auto& cursors = h.rig->getCursors();

    // The gap runs from endX to endX + 2 and its midpoint is endX + 1. At endX + 0.5 the pointer
    // is on the first note's side, so a drag would move that note's end; at startX - 0.5, which is
    // endX + 1.5, it belongs to the second note's start.
    h.move ({endX + 0.5f, y});
    EXPECT_EQ (h.statusHint(), "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped");
    EXPECT_TRUE (h.hs().edgeIsEnd);
    EXPECT_TRUE (h.hs().edgeAtJunction);
    // The first argument picks the side: true for an end, false for a start. Both sides are
    // junction cursors, so the status line and edgeIsEnd are what tell the user and the press
    // which note is meant.
    EXPECT_TRUE (h.rig->getMouseCursor() == cursors.getToolCursor (true, false)) << "the junction's two-way cursor";

    h.move ({startX - 0.5f, y});
    EXPECT_EQ (h.statusHint(), "Drag: Trim start  |  Alt+Drag: Unsnapped");
    EXPECT_FALSE (h.hs().edgeIsEnd);
    EXPECT_TRUE (h.hs().edgeAtJunction);
    EXPECT_TRUE (h.rig->getMouseCursor() == cursors.getToolCursor (false, false));

    // Inside a note and over the empty grid the Pencil says what a press does there.
    const auto key = ToolCatalog::instance().getToolKeyLabel (0).toUpperCase();
    h.move ({view.beatToX (start + 0.5), y});
    EXPECT_EQ (h.statusHint(), "(" + key + ") Pencil  |  Note: Drag to move  |  Shift+Drag: Duplicate  |  DblClick: Add pitch point");
    // The junction flag has to fall as soon as the pointer leaves the edges, since it is kept
    // between moves and would otherwise describe a place the pointer has left.
    EXPECT_FALSE (h.hs().edgeAtJunction);
    h.move ({view.beatToX (start + 4.5), y});
    EXPECT_EQ (h.statusHint(), "(" + key + ") Pencil  |  Click: Place note  |  DblClick note: Add pitch point");
}

namespace
{
    using lfofix::point;

    // A note (64, beats 2..6) with an LFO between its pitch points at 0.25 and 0.75, a beat 60 px
    // and a row 16 px; its depth envelope's two points carry handles on both sides.
    struct LfoHoverRoll : Hover
    {
        int id = -1;
        // The base constructor has already painted an empty roll. The note, its LFO, the framing
        // and the current note come after that, so a new paint is needed before the overlay's
        // rectangles mean anything.
        LfoHoverRoll()
        {
            id = lfofix::addRangeNote (rig);
            lfofix::addRangeLfo (rig, id, {point (0.0, 1.0, -0.3, 0.6, 0.2, 0.6), point (1.0, 1.0, -0.2, 0.6, 0.3, 0.6)},
                                 {point (0.0, 0.5), point (0.5, 0.8), point (1.0, 0.5)});
            lfofix::frame (rig, 12.0f);
            rig->getState().selection.primaryNoteId = id;
            rig.paint();
        }
        LfoOverlayState& o() { return rig->getNotePass().lfo; }
        // The fixture puts exactly one note on the roll, so the first local note is the one that
        // carries the LFO.
        const NoteData& note() { return rig->getLocalNotes().front(); }
        // Built anew on each call from the current view and overlay, since it refers to both. A
        // position read after edit() therefore fits the frame edit() painted.
        LfoGeometry geo() { return LfoGeometry {rig.view(), o(), rig->getState().defaultLineWidthFraction, &o().speedPanel}; }
        // Opens LFO 0 of the note for editing. The roll's selection and the speed panel's owner
        // are separate pairs of note and index, and both are set to the same LFO so that the
        // handles and the panel belong together.
        void edit()
        {
            rig->getState().selectedLfoNote = id;
            rig->getState().selectedLfoIndex = 0;
            o().speedPanelNote = id;
            o().speedPanelIndex = 0;
            rig.paint();
            rig.paint();
        }
    };
} // namespace

TEST (HoverChain, TheLfoHandlesSayWhatTheirDragsDo)
{
    using P = std::function<juce::Point<float> (LfoHoverRoll&)>;
    struct Case
    {
        const char* what;
        // False leaves the LFO shown but not opened for editing. The speed handle answers in both
        // states, but its line offers the tap that opens editing only while the LFO is not edited
        // yet.
        bool edited;
        P at;
        C::StandardCursorType cursor; // NoCursor: the four-way move
        juce::String line;
        bool alt = false;
    };
    // Takes a pointer to the member rather than a rectangle, because the table is built before any
    // roll exists. The rectangle is read when the case runs, after its paint.
    const auto centreOf = [] (juce::Rectangle<float> LfoOverlayState::*r) { return [r] (LfoHoverRoll& h) { return (h.o().*r).getCentre(); }; };
    const auto stem = [] (LfoHoverRoll& h) {
        // The speed handle is the stem's upper end, so the place is 3 px below its top. The
        // geometry returns an optional, taken here without a check, so the note must really have
        // its LFO.
        const auto s = *h.geo().stemAnchor (h.note(), 0);
        return juce::Point<float> (s.x, s.top + 3.0f);
    };
    const auto depthLine = [] (LfoHoverRoll& h) {
        // A horizontal place has to be chosen before the line's height is known, since the depth
        // line follows the envelope: x is 30% of the way along the span and y is the envelope's
        // height at that x.
        const auto span = *h.geo().spanAnchor (h.note(), 0);
        const float x = span.x0 + (span.x1 - span.x0) * 0.3f; // clear of the points and the stem
        return juce::Point<float> (x, h.geo().depthLineY (h.note(), 0, x));
    };
    // The side is -1 for a point's incoming handle and 1 for its outgoing one. Handle 0, 1 lies
    // between the two points, while 0, -1 and 1, 1 reach out beyond the span and answer
    // differently.
    const auto handle = [] (int k, int side) { return [k, side] (LfoHoverRoll& h) { return *h.geo().depthHandlePosition (h.note(), 0, k, side); }; };
    const juce::String speed = "LFO Speed  |  Drag: cycles (Alt = free)  -  ";
    const juce::String shape = "Drag to shape  |  Alt: detach pair  -  Right: reset";
    const Case cases[] = {
        {"the start lock", true, centreOf (&LfoOverlayState::leftLock), C::PointingHandCursor,
         "Speed lock: START  |  Locked: the wave leaves the start cleanly  |  Both locked: keep the cycle count"},
        {"the end lock", true, centreOf (&LfoOverlayState::rightLock), C::PointingHandCursor,
         "Speed lock: END  |  Locked: the wave arrives cleanly at the end  |  Both locked: keep the cycle count"},
        {"the phase chip", true, centreOf (&LfoOverlayState::upDownChip), C::PointingHandCursor,
         "LFO phase  |  Click: flip the waveform vertically"},
        {"the shape chip", true, centreOf (&LfoOverlayState::shapeChip), C::PointingHandCursor, "LFO shape  |  Click: advanced settings"},
        {"the end bound, away from the envelope's last point", true,
         [] (LfoHoverRoll& h) {
             // The bound sits on the envelope's last point and the anchor's pitch point, which
             // answer first: a corner of its reach clear of both.
             const auto last = *h.geo().depthPointPosition (h.note(), 0, 1);
             // The pitch point the LFO ends on. The note runs over beats 2 to 6 and the LFO ends
             // at 0.75 of it: 2 + 0.75 * 4 = beat 5, at the middle of row 64.
             const juce::Point<float> anchor (h.rig.view().beatToX (5.0), h.rig.view().pitchToY (64) + h.rig.view().getRowHeight() * 0.5f);
             const auto reach = h.o().endEdge.expanded (3.0f);
             // Tries whole pixels in the bound's reach, row by row, until one is more than 12 px
             // from the envelope point and more than 13 px from the pitch point. It uses the
             // walk's own holds(), so a place accepted here is one the bound itself accepts.
             for (int y = (int) reach.getY(); y < (int) reach.getBottom(); ++y)
                 for (int x = (int) reach.getX(); x < (int) reach.getRight(); ++x)
                     if (const juce::Point<float> p ((float) x, (float) y);
                         hoverchain::holds (reach, p) && p.getDistanceFrom (last) > 12.0f && p.getDistanceFrom (anchor) > 13.0f)
                         return p;
             // With no such place this gives the centre of the reach, where the points answer
             // ahead of the bound, so the case fails on its line instead of passing by chance.
             return reach.getCentre();
         },
         C::LeftRightResizeCursor,
         "LFO bound  |  Drag: move start/end point in time"},
        {"the edited LFO's speed handle", true, stem, C::LeftRightResizeCursor, speed + "Dbl-click: window"},
        {"a shown LFO's speed handle", false, stem, C::LeftRightResizeCursor, speed + "Tap: edit on note  -  Dbl-click: window"},
        {"an inner handle of the envelope", true, handle (0, 1), C::NoCursor, {}},
        {"the first point's incoming handle", true, handle (0, -1), C::PointingHandCursor, shape},
        {"the last point's outgoing handle", true, handle (1, 1), C::PointingHandCursor, shape},
        {"the depth line", true, depthLine, C::UpDownResizeCursor, "LFO Depth  |  Drag up/down: depth  -  sideways: rate (Alt = free)"},
        {"the depth line with Alt", true, depthLine, C::PointingHandCursor, "LFO envelope  |  Alt+Click: add point with handles", true},
        {"the speed panel", true, [] (LfoHoverRoll& h) { return h.o().speedPanel.getRelativePoint (0.25f, 0.95f); }, C::PointingHandCursor,
         "LFO Speed  |  Click: add point (Alt = no snap)  -  Dbl-click: window"},
        {"a speed point", true, [] (LfoHoverRoll& h) { return h.o().speedPanel.getRelativePoint (0.5f, 0.2f); }, C::PointingHandCursor,
         "Speed point  |  Drag: move (Alt = no snap)  -  RClick: delete"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LfoHoverRoll h;
        if (c.edited)
            h.edit();
        const auto p = c.at (h).toInt().toFloat();
        // The modifiers travel with the mouse event here, which Hover::move cannot do. With Alt
        // the same place on the depth line changes from dragging the depth to adding a point, so
        // the cursor and the line differ with nothing else moved.
        h.rig->mouseMove (h.rig.mouseAt (p, c.alt ? juce::ModifierKeys::altModifier : juce::ModifierKeys()));
        EXPECT_EQ (h.answered(), "curveHandles");
        // The hover line is compared exactly, including the inner handle's empty one: that handle
        // is told by its four-way cursor alone.
        EXPECT_EQ (h.hs().hoverStatusHint, c.line);
        if (c.cursor == C::NoCursor)
        {
            EXPECT_TRUE (h.rig->getMouseCursor() == h.rig->getCursors().fourWayMove().cursor);
        }
        else
        {
            EXPECT_TRUE (h.cursorIs (c.cursor));
        }
    }
}

TEST (HoverChain, APlainCurrentNotesBracketAddsAnLfoAndTheEditedOneLeavesItsEnvelopeLine)
{
    Hover h;
    const auto mid = h.emptyGrid();
    const int id = h.rig.addNote (h.rig.view().yToNoteNumber (mid.y), std::floor (h.rig.view().xToBeat (mid.x)), 2.0);
    // The bracket is offered on the current note, so the added note is made current before the
    // frame that records the bracket. Without an LFO on it there is a single bracket to find.
    h.rig->getState().selection.primaryNoteId = id;
    h.rig->resyncFromSequence();
    h.rig.paint();
    const auto& brackets = h.rig->getNotePass().lfo.rangeButtons;
    ASSERT_EQ (brackets.size(), 1u);
    h.move (brackets.front().box.getCentre());
    EXPECT_EQ (h.answered(), "curveHandles");
    EXPECT_EQ (h.hs().hoverStatusHint, "LFO  |  Drag up: add modulation (sine)  -  release tiny to cancel");
    EXPECT_TRUE (h.cursorIs (C::UpDownResizeCursor));

    // Off every handle the edited LFO leaves its envelope line, which the walk keeps while a row
    // before the tool strip answers (here the quick bar) and the strip's row empties.
    LfoHoverRoll r;
    r.edit();
    r.move (r.panels().quickBar.actions[0].getCentre());
    EXPECT_EQ (r.answered(), "quickBar");
    EXPECT_EQ (r.hs().hoverStatusHint, "LFO envelope edit  |  Drag: height  -  Dbl-click: add  -  Mid/Alt: bezier  -  Click away: done");
    r.move (r.emptyGrid());
    EXPECT_TRUE (r.hs().hoverStatusHint.isEmpty());
}

// Along the lane a press may take a bezier handle, a point, a segment or just the lane. The test
// puts the pointer on each, for automation points, which belong to the song, and for pressure
// points, which belong to a note, and expects the line to name what the press would take.
TEST (HoverChain, TheLaneBodyNamesTheHandlePointOrSegmentAPressWouldTake)
{
    const juce::String handleLine = "Drag: mirrored handle  |  Alt+Drag: independent handle  |  Alt+Click: remove it";
    const juce::String pointLine = "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";
    struct Case
    {
        const char* what;
        bool automation;
        bool selectFirst;
        std::function<juce::Point<float> (Hover&, juce::Rectangle<float> lane)> at;
        juce::String line; // empty: the lane's own line
        bool hand;
    };
    // Automation points at beats 1 and 3 (0.2 and 0.8), the first with an outgoing handle half a beat
    // on and 0.3 up; pressure points of the current note (beats 1..5) at 0, 0.5 (with handles) and 1.
    const auto ccAt = [] (double beat, double value) {
        // The height depends on the lane's rectangle, which is known only once the case's panel is
        // painted. So this returns a function that gets the rectangle later.
        return [beat, value] (Hover& h, juce::Rectangle<float> lane) {
            return juce::Point<float> (h.rig.view().beatToX (beat), expressionValueToY (value, lane));
        };
    };
    const auto noteAt = [] (double t, double value) {
        return [t, value] (Hover& h, juce::Rectangle<float> lane) {
            // Pressure times are fractions of the note, which starts at beat 1 and is 4 beats
            // long: 0.5 is beat 1 + 4 * 0.5 = 3, and the handle at 0.7 is beat 3.8.
            return juce::Point<float> (h.rig.view().beatToX (1.0 + 4.0 * t), expressionValueToY (value, lane));
        };
    };
    const Case cases[] = {
        {"an automation point", true, false, ccAt (3.0, 0.8), pointLine, false},
        {"an automation segment", true, false, [] (Hover& h, juce::Rectangle<float> lane) {
             const auto l = h.rig.sequence.findCCLane (h.expr().ccLaneId);
             // The height is asked of the lane itself. The first point's handle bends the curve,
             // so a straight line between 0.2 and 0.8 would miss the segment at beat 2.2.
             return juce::Point<float> (h.rig.view().beatToX (2.2), expressionValueToY (l->valueAt (2.2), lane));
         }, "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  RClick: Add LFO  |  Click: Add point", false},
        {"a selected automation point's handle", true, true, [] (Hover& h, juce::Rectangle<float> lane) {
             // The handle's tip is half a beat after the point at beat 1, so at 1.5, and 0.3 above
             // its value. A value step of 0.3 takes up 0.3 / 1.1 of the lane's height, which is 30
             // px in a lane 110 px high.
             return juce::Point<float> (h.rig.view().beatToX (1.5), expressionValueToY (0.2, lane) - lane.getHeight() * 0.3f / 1.1f);
         }, handleLine, true},
        {"the same handle unselected", true, false, [] (Hover& h, juce::Rectangle<float> lane) {
             // Exactly the place of the case above, with the point not selected. Handles can be
             // taken on selected points alone, so the press would fall through to the lane, and
             // the line and cursor must say so.
             return juce::Point<float> (h.rig.view().beatToX (1.5), expressionValueToY (0.2, lane) - lane.getHeight() * 0.3f / 1.1f);
         }, {}, false},
        {"a pressure point", false, false, noteAt (0.5, 0.9), pointLine, false},
        {"a pressure segment", false, false, [] (Hover& h, juce::Rectangle<float> lane) {
             const auto& pts = h.rig->getLocalNotes().front().pressurePoints;
             // Time 0.8 lies between the points at 0.5 and 1, at beat 1 + 4 * 0.8 = 4.2. The
             // height comes from the same curve evaluation, for the middle point's handle bends
             // this stretch too.
             return juce::Point<float> (h.rig.view().beatToX (1.0 + 4.0 * 0.8), expressionValueToY (evaluateUnitCurve (pts, 0.8), lane));
         }, "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point", false},
        {"a selected pressure point's handle", false, true, noteAt (0.5 + 0.2, 0.9 + 0.0), handleLine, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Hover h;
        auto& view = h.rig.view();
        view.scrollX = 0.0f;
        view.expressionPanelHeight = 200;
        const int id = h.rig.addNote (60, 1.0, 4.0);
        PitchPoint mid;
        mid.time = 0.5;
        mid.value = 0.9;
        mid.handleInX = -0.2;
        mid.handleOutX = 0.2;
        PitchPoint first, last;
        first.value = last.value = 0.1;
        last.time = 1.0;
        h.rig.sequence.setPressurePoints (id, {first, mid, last});
        const int laneId = h.rig.sequence.addCCLane (74, "", 0);
        AutomationPoint a, b;
        a.time = 1.0;
        a.value = 0.2;
        a.handleOutX = 0.5;
        a.handleOutY = 0.3;
        b.time = 3.0;
        b.value = 0.8;
        h.rig.sequence.setCCLanePoints (laneId, {a, b});
        h.rig->getState().selection.primaryNoteId = id;
        h.rig->resyncFromSequence();
        h.rig->setExprPanelOpen (true);
        h.rig.tick();
        h.rig.paint();
        auto& x = h.expr();
        if (c.automation)
        {
            x.lane = expression::automation;
            x.ccLaneId = laneId;
            if (c.selectFirst)
            {
                // A selection is a set of point indices together with the id of the lane they
                // belong to, so both are set. Index 0 is the point at beat 1, the one that has the
                // handle.
                x.ccPointSelection = {0};
                x.ccPointSelectionLaneId = laneId;
            }
        }
        else
        {
            x.lane = expression::pressure;
            if (c.selectFirst)
            {
                // Index 1 is the middle point, the one with handles on both sides. The id beside
                // it says which note the index refers to.
                x.lanePointSelection = {1};
                x.lanePointSelectionNoteId = id;
            }
        }
        // The lane was switched after the first paint, so another frame is needed before the
        // lane's rectangle and its points match what the case asks for.
        h.rig.paint();
        ASSERT_FALSE (x.laneRect.isEmpty());
        const auto p = c.at (h, x.laneRect);
        h.move (p);
        EXPECT_EQ (h.answered(), "toolHover");
        if (c.line.isEmpty())
        {
            // Only the end is compared, because the lane's own line begins with the lane's label,
            // which is not what this test is about.
            EXPECT_TRUE (h.statusHint().endsWith ("Click: Add point  |  Drag point: Move  |  Ctrl+Click: Select multi  |  RClick: Add LFO (2+ pts)  |  Ruler: Time select"))
                << h.statusHint();
        }
        else
        {
            EXPECT_EQ (h.statusHint(), c.line);
        }
        // Checked both ways: the hand must show over a handle and must not show over a point, a
        // segment or the bare lane.
        EXPECT_EQ (h.cursorIs (C::PointingHandCursor), c.hand);
    }
}

TEST (HoverChain, TheCutAndPointToolsPlaceTheSnappedGuideByTheKeysHeld)
{
    struct Case
    {
        int tool;
        juce::ModifierKeys mods;
        bool shown, snappedX, rowY;
    };
    using M = juce::ModifierKeys;
    // For the Cut tool, Shift puts the guide on the row's centre and Alt turns the snap off, but
    // Alt alone hides the guide. The Point tool has no guide without a key: Ctrl gives the snapped
    // column, Alt the free column on the row's centre.
    const Case cases[] = {
        {3, {}, true, true, false},
        {3, M::shiftModifier, true, true, true},
        {3, M::altModifier, false, false, false},
        {3, M (M::altModifier | M::shiftModifier), true, false, true},
        {1, {}, false, false, false},
        {1, M::ctrlModifier, true, true, false},
        {1, M::altModifier, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " with " + juce::String (c.mods.getRawFlags()));
        Hover h;
        h.rig->setTool (c.tool);
        h.rig->getState().gridDivisionChoice = 2;
        // The guide reads the keys as they are held at that moment, through this hook, and not
        // from the mouse event. The flags are copied into the function, which stays on the roll
        // beyond this line.
        h.rig->getMouse().liveModifiers = [m = c.mods] { return m.getRawFlags(); };
        auto& view = h.rig.view();
        // Between grid lines and off a row's centre.
        const auto centre = h.emptyGrid();
        // 0.4 past a whole beat lies 0.1 beat from the nearest half-beat line, so a guide that did
        // not snap is clearly told from one that did. In the same way y is 2 px below the row's
        // top edge and not at its centre.
        const float x = view.beatToX (std::floor (view.xToBeat (centre.x)) + 0.4);
        const int row = view.yToNoteNumber (centre.y);
        const float y = view.noteNumberToY (row) + 2.0f;
        h.move ({std::round (x), y});
        const auto& p = h.panels();
        EXPECT_EQ (p.crosshairShown, c.shown);
        if (!c.shown)
            continue;
        EXPECT_FALSE (h.hs().repaints.empty()) << "the guide follows the pointer";
        const double beat = view.xToBeat (p.crosshairPointer.x);
        // Rounds to the nearest half beat and asks whether the guide already was there. An
        // unsnapped 8.4 gives round (16.8) / 2 = 8.5, a difference of 0.1, far above the 0.001
        // allowed for the way from pixels back to beats.
        EXPECT_EQ (std::abs (beat - std::round (beat * 2.0) / 2.0) < 1e-3, c.snappedX) << beat;
        EXPECT_EQ (std::abs (p.crosshairPointer.y - (view.noteNumberToY (row) + view.getRowHeight() * 0.5f)) < 1e-3f, c.rowY);
        if (c.tool == 3)
        {
            // The Cut tool's guide is drawn in dashed amber down the snapped column.
            const auto image = h.rig.paint();
            h.rig.savePng (image, "cut-guide.png");
            int amber = 0;
            for (int py = (int) view.noteAreaTop; py < image.getHeight() - 40; ++py)
            {
                const auto px = image.getPixelAt ((int) std::floor (p.crosshairPointer.x), py);
                // Counts strong red, fairly strong green and little blue as amber. The guide is
                // dashed and the scan stops 40 px short of the bottom, so the check asks for more
                // than 60 such pixels and not for a full column.
                amber += px.getRed() > 200 && px.getGreen() > 150 && px.getBlue() < 90 ? 1 : 0;
            }
            EXPECT_GT (amber, 60);
        }
        // Another tool hides it on its next move.
        h.rig->setTool (2);
        h.move ({std::round (x) + 3.0f, y});
        EXPECT_FALSE (p.crosshairShown);
    }
}

TEST (HoverChain, OpenPanelsShowTheHandOverTheirControlsAndTheArrowElsewhere)
{
    using Rect = std::function<juce::Rectangle<float> (Hover&)>;
    struct Case
    {
        const char* what;
        std::function<void (Hover&)> open;
        Rect control, card;
        int zoneIndex; // the panel's hit zones; -1: the card's own rectangles
        const char* row;
        bool repaintsCard = false; // each move repaints the card grown by 4 px, and nothing else
    };
    // Finds a panel's recorded zone by its index and its part. A part that was not painted gives
    // an empty rectangle, which the assertions in the loop report.
    const auto zone = [] (int index, int sub) {
        return [index, sub] (Hover& h) {
            for (const auto& z : h.rig->getHitZones().all())
                if (z.region == HitRegion::panel && z.index == index && z.sub == sub)
                    return z.rect;
            return juce::Rectangle<float>();
        };
    };
    const Case cases[] = {
        {"Tuning Snap", [] (Hover& h) { h.panels().tuningPanelOpen = true; }, zone (tuningsnap::zoneIndex, tuningsnap::closeButton),
         zone (tuningsnap::zoneIndex, tuningsnap::body), tuningsnap::zoneIndex, "tuningSnapPanel", true},
        {"Camera Settings", [] (Hover& h) { h.panels().cameraSettingsOpen = true; }, zone (menupanels::cameraIndex, menupanels::closeButton),
         zone (menupanels::cameraIndex, menupanels::body), menupanels::cameraIndex, "cameraPanel"},
        {"Set Pitch", [] (Hover& h) { h.rig->openSetPitchPanel ({}, {}); }, zone (toolmodals::setPitchIndex, toolmodals::applyButton),
         zone (toolmodals::setPitchIndex, toolmodals::body), toolmodals::setPitchIndex, "setPitchPanel"},
        {"Playback Settings", [] (Hover& h) { h.panels().playbackSettingsOpen = true; }, zone (toolmodals::playbackIndex, toolmodals::applyButton),
         zone (toolmodals::playbackIndex, toolmodals::body), toolmodals::playbackIndex, "otherModals", true},
        {"the synth swap card", [] (Hover& h) { h.panels().synthSwapOpen = true; }, [] (Hover& h) { return h.panels().synthSwapConfirm; },
         [] (Hover& h) { return h.panels().synthSwapCard; }, -1, "otherModals"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Hover h;
        c.open (h);
        h.rig.paint();
        const auto control = c.control (h), card = c.card (h);
        ASSERT_FALSE (control.isEmpty());
        ASSERT_FALSE (card.isEmpty());
        h.move (control.getCentre().toInt().toFloat());
        EXPECT_EQ (h.answered(), c.row);
        EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));

        // A place on the card clear of every control the panel recorded.
        std::vector<juce::Rectangle<float>> controls;
        // Sub 0 is the card's body and is left out: counted as a control it would cover the whole
        // card, and no bare place would be found.
        if (c.zoneIndex >= 0)
        {
            for (const auto& z : h.rig->getHitZones().all())
                if (z.region == HitRegion::panel && z.index == c.zoneIndex && z.sub != 0)
                    controls.push_back (z.rect);
        }
        else
            controls = {h.panels().synthSwapConfirm, h.panels().synthSwapCancel};
        const auto bare = bareSpot (card, controls, 4.0f, 3.0f, 2.0f);
        ASSERT_TRUE (bare.has_value());
        h.move (*bare);
        EXPECT_EQ (h.answered(), c.row);
        EXPECT_TRUE (h.cursorIs (C::NormalCursor));
        if (c.repaintsCard)
        {
            // The whole list is compared, so an extra area fails the test as much as a missing
            // one. The card is grown by 4 px before it is rounded outwards to whole pixels.
            EXPECT_EQ (h.hs().repaints, std::vector<juce::Rectangle<int>> {card.expanded (4.0f).getSmallestIntegerContainer()});
        }
    }
}

TEST (HoverChain, TheBrushPanelShowsTheHandOverItsControlsAndRepaintsUntilThePointerLeaves)
{
    Hover h;
    h.rig->setTool (4);
    h.rig.paint();
    // A copy of the layout as painted, so that the places and the expected area stay those of this
    // frame while the pointer moves about.
    const auto layout = h.rig->getMouse().brushPanel;
    ASSERT_FALSE (layout.panel.isEmpty()) << "the Brush panel is painted";
    ASSERT_FALSE (layout.simplifySlider.isEmpty());
    const auto area = layout.panel.expanded (2.0f).getSmallestIntegerContainer();

    h.move (layout.simplifySlider.getCentre().toInt().toFloat());
    EXPECT_EQ (h.answered(), "toolHover");
    EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
    EXPECT_TRUE (h.hs().brushPanelHovered);
    ASSERT_EQ (h.hs().repaints.size(), 1u);
    EXPECT_EQ (h.hs().repaints.front(), area) << "only the panel repaints";

    // On the panel but off its controls: the arrow.
    std::vector<juce::Rectangle<float>> controls {layout.header, layout.simplifySlider, layout.snapToggle, layout.clearColour,
                                                  layout.colourButton};
    controls.insert (controls.end(), layout.recentColours.begin(), layout.recentColours.end());
    const auto bare = bareSpot (layout.panel, controls, 2.0f, 2.0f, 1.0f);
    ASSERT_TRUE (bare.has_value());
    h.move (*bare);
    EXPECT_TRUE (h.cursorIs (C::NormalCursor));

    // Leaving repaints the panel once more, then plain moves over the grid repaint nothing.
    h.move (h.emptyGrid());
    EXPECT_FALSE (h.hs().brushPanelHovered);
    // The leaving move has to repaint the panel too, or its last highlight would stay on screen.
    // Occurrences are counted instead of comparing the list, since the grid may add areas of its
    // own.
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 1);
    h.move (h.emptyGrid() + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 0);
}

TEST (HoverChain, TheSelectionActionPairAnswersOnlyWhereAFrameRecordedIt)
{
    Hover h;
    using namespace selectionactions;
    const auto grid = h.emptyGrid();
    // The segment button bar draws no buttons: a painted frame records neither.
    EXPECT_TRUE (buttonRect (h.rig->getHitZones(), lfoButton).isEmpty());
    EXPECT_TRUE (buttonRect (h.rig->getHitZones(), chopButton).isEmpty());
    h.move (grid);
    EXPECT_EQ (h.answered(), "toolHover");
    EXPECT_EQ (h.hs().selectionActionHover, -1);

    // Where a painter records them, the pair answers at step 16 with the hand and its lines.
    auto ctx = h.rig->context();
    // The two rectangles touch at grid.x - 10: the first runs from -40 to -10, the second from -10
    // to 20. That shared edge lets the table check which of them a pointer exactly on it belongs
    // to.
    const juce::Rectangle<float> lfo (grid.x - 40.0f, grid.y - 10.0f, 30.0f, 20.0f), chop (grid.x - 10.0f, grid.y - 10.0f, 30.0f, 20.0f);
    // The zones are recorded by hand, and no frame is painted in the rest of the test, so they
    // stay as written here.
    record (ctx.zones, lfoButton, lfo);
    record (ctx.zones, chopButton, chop);
    struct Case
    {
        juce::Point<float> at;
        int hover;
        const char* line;
        bool repaints;
    };
    const Case cases[] = {
        {lfo.getCentre().toInt().toFloat(), 0, "LFO  |  Add an LFO to this selection", true},
        {lfo.getCentre().toInt().toFloat() + juce::Point<float> (2.0f, 0.0f), 0, "LFO  |  Add an LFO to this selection", false},
        {lfo.getTopLeft(), 0, "LFO  |  Add an LFO to this selection", false},
        {chop.getTopLeft(), 1, "Chop  |  Slice this selection", true}, // the LFO's right edge is out
        {chop.getBottomRight(), -1, nullptr, true},
    };
    // The cases share one roll and their order matters, as a repaint is due only when the hovered
    // button changes. Going from none to the first button repaints, moving about on it does not,
    // and changing to the second or leaving the pair does. The right and bottom edges lie outside,
    // so the second button's bottom right corner is a leave.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        h.move (c.at);
        EXPECT_EQ (h.hs().selectionActionHover, c.hover);
        EXPECT_EQ (!h.hs().repaints.empty(), c.repaints);
        if (c.line == nullptr)
            continue;
        EXPECT_EQ (h.answered(), "curveHandles");
        EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
        EXPECT_EQ (h.hs().hoverStatusHint, c.line);
    }
    // Hover and press take the rectangle from the same record. If they read different ones, the
    // hand could show where a click does nothing.
    EXPECT_EQ (RollPointerAdapter (ctx, h.rig->getMouse()).buttonBounds (RollButton::lfoCreate), lfo) << "the press reads the same rectangle";
}

namespace
{
    // The rectangles of a Stamp panel layout that a press takes, for finding a place off them.
    std::vector<juce::Rectangle<float>> stampControls (const stamppanel::Layout& l)
    {
        std::vector<juce::Rectangle<float>> r {l.chordsTab, l.patternsTab, l.createChip, l.arp, l.bass, l.bassPosition, l.includeBass,
                                               l.gateRow, l.auditionKey, l.auditionReset, l.collapseButton, l.previewToggle};
        // These lists hold chips with their bounds, so one loop over pointers to them serves all
        // eight without copying a list.
        for (const auto* chips : {&l.families, &l.chords, &l.inversions, &l.rates, &l.octaves, &l.feels, &l.patterns, &l.steppers})
            for (const auto& c : *chips)
                r.push_back (c.bounds);
        return r;
    }
} // namespace

TEST (HoverChain, OpenPanelsOverTheGridShowTheCursorOfWhatAPressThereTakes)
{
    using Place = std::function<std::optional<juce::Point<float>> (Hover&)>;
    struct Case
    {
        const char* what;
        std::function<void (Hover&)> open;
        Place at;
        C::StandardCursorType cursor;
        const char* row;
    };
    // Turns a function giving a rectangle into one giving its centre, or nothing if the rectangle
    // is empty. A control that was not painted is thus reported as missing, instead of sending the
    // pointer to the roll's corner.
    const auto centre = [] (std::function<juce::Rectangle<float> (Hover&)> rect) {
        return [rect] (Hover& h) -> std::optional<juce::Point<float>> {
            const auto r = rect (h);
            if (r.isEmpty())
                return std::nullopt;
            return r.getCentre().toInt().toFloat();
        };
    };
    // The return type is spelled out because a lambda would otherwise return the layout by value
    // and copy it on every call.
    const auto stamp = [] (Hover& h) -> const stamppanel::Layout& { return h.rig->getPlumbing().stampTool.panel; };
    const auto stampTool = [] (int tab) {
        return [tab] (Hover& h) {
            h.rig->setTool (5);
            h.rig->getPlumbing().stampTool.panelTab = tab;
        };
    };
    const auto exportTab = [] (int tab) {
        return [tab] (Hover& h) {
            // The AUDIO tab shows the editor's render values.
            static double rate = 48000.0, tail = 1.0;
            static int bits = 24, range = 0;
            static bool flac = false, normalize = true, effects = true;
            h.panels().exportAudio = {&rate, &bits, &flac, &normalize, &effects, &range, &tail};
            h.panels().exportModalOpen = true;
            h.panels().exportModalTab = tab;
        };
    };
    const auto exportZone = [] (int sub) {
        return [sub] (Hover& h) { return exportmodal::controlRect (h.rig->getHitZones(), sub); };
    };
    const auto exportBare = [] (Hover& h) {
        std::vector<juce::Rectangle<float>> controls;
        for (const auto& z : h.rig->getHitZones().all())
            if (z.region == HitRegion::panel && z.index == exportmodal::panelIndex && z.sub != exportmodal::body)
                controls.push_back (z.rect);
        // Below the tabs, off every option (the label column, the gaps).
        return bareSpot (exportmodal::controlRect (h.rig->getHitZones(), exportmodal::body).withTrimmedTop (120.0f), controls, 6.0f, 3.0f, 2.0f);
    };
    const auto openDesigner = [] (Hover& h) { h.rig->openNoteDesigner (h.rig.addNote (60, 1.0, 1.0)); };
    const auto designer = [] (Hover& h) -> const DesignerRects& { return h.rig->getMenus().design.rects; };
    const auto saveForm = [] (Hover& h) -> const saveform::Layout& { return h.rig->getPlumbing().patterns.form; };
    const auto openForm = [] (Hover& h) {
        h.rig->setTool (2);
        h.panels().saveStampDialogOpen = true;
    };

    const Case cases[] = {
        {"Stamp: a chord chip", stampTool (0), centre ([=] (Hover& h) { return stamp (h).chords.at (1).bounds; }), C::PointingHandCursor, "toolHover"},
        {"Stamp: a family chip", stampTool (0), centre ([=] (Hover& h) { return stamp (h).families.front().bounds; }), C::PointingHandCursor,
         "toolHover"},
        {"Stamp: an inversion", stampTool (0), centre ([=] (Hover& h) { return stamp (h).inversions.front().bounds; }), C::PointingHandCursor,
         "toolHover"},
        {"Stamp: Arp", stampTool (0), centre ([=] (Hover& h) { return stamp (h).arp; }), C::PointingHandCursor, "toolHover"},
        {"Stamp: the Patterns tab", stampTool (0), centre ([=] (Hover& h) { return stamp (h).patternsTab; }), C::PointingHandCursor, "toolHover"},
        {"Stamp: the header strip", stampTool (0),
         [=] (Hover& h) {
             // The strip that drags the panel is taken as its top 18 px, scaled with the panel.
             // The next case trims 30 px, so the area between the two heights is not tested.
             const auto& l = stamp (h);
             return bareSpot (l.panel.withHeight (18.0f * l.scale), stampControls (l), 2.0f, 2.0f, 1.0f);
         },
         C::DraggingHandCursor, "toolHover"},
        {"Stamp: a bare place below the header", stampTool (0),
         [=] (Hover& h) {
             const auto& l = stamp (h);
             return bareSpot (l.panel.withTrimmedTop (30.0f * l.scale), stampControls (l), 3.0f, 2.0f, 1.0f);
         },
         C::NormalCursor, "toolHover"},
        {"Patterns: the search row", stampTool (1), centre ([] (Hover& h) { return h.rig->getPlumbing().patterns.browser.searchRow; }),
         C::IBeamCursor, "toolHover"},
        {"Patterns: the empty library's body", stampTool (1),
         [] (Hover& h) -> std::optional<juce::Point<float>> {
             const auto& b = h.rig->getPlumbing().patterns.browser;
             return juce::Point<float> (std::floor (b.area.getCentreX()), std::floor (b.searchRow.getBottom() + 30.0f));
         },
         C::NormalCursor, "toolHover"},
        {"Export AUDIO: a format cell", exportTab (1), centre (exportZone (exportmodal::audioCellFirst)), C::PointingHandCursor, "exportPanel"},
        {"Export AUDIO: Normalize", exportTab (1), centre (exportZone (exportmodal::normalizeRow)), C::PointingHandCursor, "exportPanel"},
        {"Export AUDIO: off the options", exportTab (1), exportBare, C::NormalCursor, "exportPanel"},
        {"Export MIDI: a format row", exportTab (0), centre (exportZone (exportmodal::formatFirst + 1)), C::PointingHandCursor, "exportPanel"},
        {"Export MIDI: a range row", exportTab (0), centre (exportZone (exportmodal::rangeFirst)), C::PointingHandCursor, "exportPanel"},
        {"Export MIDI: the drag card", exportTab (0), centre (exportZone (exportmodal::dragArea)), C::DraggingHandCursor, "exportPanel"},
        {"Design picker: the square", openDesigner, centre ([=] (Hover& h) { return designer (h).square; }), C::CrosshairCursor, "notePicker"},
        {"Design picker: the hue bar", openDesigner, centre ([=] (Hover& h) { return designer (h).hueBar; }), C::CrosshairCursor, "notePicker"},
        {"Design picker: the header", openDesigner,
         [=] (Hover& h) {
             const auto& r = designer (h);
             return bareSpot (r.header, {r.useDefault, r.setDefault, r.cancel}, 1.0f, 2.0f, 1.0f);
         },
         C::DraggingHandCursor, "notePicker"},
        {"Design picker: Use Default", openDesigner, centre ([=] (Hover& h) { return designer (h).useDefault; }), C::PointingHandCursor,
         "notePicker"},
        {"Design picker: a tab", openDesigner, centre ([=] (Hover& h) { return designer (h).tabs[1]; }), C::PointingHandCursor, "notePicker"},
        {"Design picker: a quick swatch", openDesigner, centre ([=] (Hover& h) { return designer (h).quick[2]; }), C::PointingHandCursor,
         "notePicker"},
        {"Save form: the name field", openForm, centre ([=] (Hover& h) { return saveForm (h).nameField; }), C::IBeamCursor, "toolHover"},
        {"Save form: + Add", openForm, centre ([=] (Hover& h) { return saveForm (h).addChip; }), C::PointingHandCursor, "toolHover"},
        {"Save form: Save", openForm, centre ([=] (Hover& h) { return saveForm (h).save; }), C::PointingHandCursor, "toolHover"},
        {"Save form: its title", openForm, centre ([=] (Hover& h) { return saveForm (h).title; }), C::NormalCursor, "toolHover"},
        {"Save form: beside it", openForm,
         [=] (Hover& h) -> std::optional<juce::Point<float>> {
             const auto& f = saveForm (h);
             return juce::Point<float> (std::floor (f.panel.getX() - 30.0f), std::floor (f.panel.getCentreY()));
         },
         C::NormalCursor, "toolHover"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Hover h;
        c.open (h);
        h.rig.paint();
        const auto at = c.at (h);
        if (!at.has_value())
        {
            ADD_FAILURE() << "the panel painted no such place";
            // A missing place fails its own case and the loop goes on; an assertion would end the
            // test and hide the results of the cases after it.
            continue;
        }
        // A new roll may already show the arrow, so the cases that expect the arrow would pass
        // even if the walk set no cursor. From this one, the expected cursor has to come from the
        // move.
        h.rig->setMouseCursor (juce::MouseCursor::WaitCursor); // a cursor no row shows
        h.move (*at);
        EXPECT_EQ (h.answered(), c.row);
        EXPECT_TRUE (h.cursorIs (c.cursor)) << at->toString();
        // The frame after the move, with the pointer marked, to look at.
        auto image = h.rig.paint();
        {
            // The drawing is confined to a block so that the Graphics object is finished with the
            // image before the picture is saved.
            juce::Graphics g (image);
            g.setColour (juce::Colours::red);
            g.drawEllipse (at->x - 5.0f, at->y - 5.0f, 10.0f, 10.0f, 1.5f);
        }
        // The characters are replaced one for one, so the two strings must be equally long: four
        // characters, four underscores. What comes out serves as the picture's file name.
        h.rig.savePng (image, (juce::String (c.what).replaceCharacters (" :+'", "____") + ".png").toRawUTF8());
    }
}

TEST (HoverChain, TheStampPanelLeavesTheChoiceAloneAndNamesThePreviewSwitchsState)
{
    Hover h;
    h.rig->setTool (5);
    h.rig.paint();
    auto& sel = h.rig->getChords().selection;
    const auto& l = h.rig->getPlumbing().stampTool.panel;
    ASSERT_FALSE (l.previewToggle.isEmpty());
    ASSERT_GE (l.chords.size(), 2u);
    // Kept before the moves, because sel refers to the live selection and would simply show a
    // change rather than reveal it.
    const int chord = sel.index, family = sel.family;

    // Hovering a chip and a family chooses nothing, unlike a press there.
    h.move (l.chords[1].bounds.getCentre().toInt().toFloat());
    h.move (l.families.back().bounds.getCentre().toInt().toFloat());
    EXPECT_EQ (sel.index, chord);
    EXPECT_EQ (sel.family, family);

    for (const bool on : {true, false})
    {
        SCOPED_TRACE (on);
        // The state is set without a paint, so the line has to come from the selection at the time
        // of the move and not from what the last frame drew.
        sel.chordPreviewOn = on;
        h.move (l.previewToggle.getCentre().toInt().toFloat());
        EXPECT_EQ (sel.chordPreviewOn, on);
        EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
        EXPECT_EQ (h.statusHint(), on ? panelcursors::chordPreviewOnLine : panelcursors::chordPreviewOffLine);
        ASSERT_EQ (h.hs().repaints.size(), 1u);
        EXPECT_EQ (h.hs().repaints.front(), l.previewToggle.expanded (2.0f).getSmallestIntegerContainer()) << "only the switch repaints";
    }

    // The ghost's "Add chord" button, once painted beside a root, lights under the pointer and
    // repaints on every move near it; off it the grid shows the Stamp's own cursor.
    auto& button = h.rig->getPlumbing().stampTool.addChordButton;
    const auto grid = h.emptyGrid();
    // The rectangle is written by hand in place of a painted ghost. The test paints no more frames
    // after this, so it holds for both moves.
    button = {grid.x, grid.y, 60.0f, 18.0f};
    const auto area = button.expanded (4.0f).getSmallestIntegerContainer();
    h.move (button.getCentre().toInt().toFloat());
    EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 1);
    h.move (grid - juce::Point<float> (30.0f, 30.0f));
    EXPECT_EQ (h.answered(), "toolHover");
    EXPECT_TRUE (h.rig->getMouseCursor() == h.rig->getCursors().cursorForTool (5));
    // The move away repaints the button's area once as well, so that the light it had under the
    // pointer goes out.
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 1);
}

TEST (HoverChain, TheExportPanelRepaintsItsAreaOnEveryMoveAndLeavesTheCursorOutsideIt)
{
    Hover h;
    h.panels().exportModalOpen = true;
    h.rig.paint();
    const auto body = exportmodal::controlRect (h.rig->getHitZones(), exportmodal::body);
    ASSERT_FALSE (body.isEmpty());
    const auto area = body.expanded (4.0f).getSmallestIntegerContainer();
    const auto card = exportmodal::controlRect (h.rig->getHitZones(), exportmodal::dragArea);
    // The second place is 3 px along on the same card, where neither the hover flag nor the cursor
    // changes. The area is repainted all the same, unlike the controls that repaint on a change
    // alone.
    for (const auto& at : {card.getCentre().toInt().toFloat(), card.getCentre().toInt().toFloat() + juce::Point<float> (3.0f, 0.0f)})
    {
        h.move (at);
        EXPECT_TRUE (h.panels().exportDragHover);
        EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 1);
    }
    // Outside the panel the cursor stays as it was; the card goes dark.
    h.rig->setMouseCursor (juce::MouseCursor::WaitCursor);
    h.move ({std::floor (body.getX() - 20.0f), std::floor (body.getCentreY())});
    EXPECT_EQ (h.answered(), "exportPanel");
    EXPECT_TRUE (h.cursorIs (C::WaitCursor));
    EXPECT_FALSE (h.panels().exportDragHover);
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), 1);
}

TEST (HoverChain, TheNotePickersPitchBandEdgeTakesTheUpDownCursorOutsideThePicker)
{
    Hover h;
    // A note coloured by pitch over the sketch's range 80..90: the band shows on the roll.
    const int id = h.rig.addNote (60, 1.0, 2.0);
    h.rig.sequence.setExprColour (id, 3, 0);
    h.rig->resyncFromSequence();
    auto& values = h.rig->getViewValues();
    values.exprPitchGlobal = true;
    values.exprPitchMin = 80.0;
    values.exprPitchMax = 90.0;
    h.rig->openNoteDesigner (id);
    h.rig.paint();
    auto& d = h.rig->getMenus().design;
    ASSERT_FALSE (d.rects.panel.isEmpty());
    ASSERT_TRUE (h.rig->getState().pitchColourBand.shown);
    const auto& view = h.rig.view();
    // 20 px into the note area, at the left, so that the band's edge is tried beside the picker.
    // The assertion after the two places makes sure the picker covers neither.
    const float x = std::floor (view.getNoteArea()[0] + 20.0f);
    // The band is limited by the centres of its lowest and highest rows, so its lower edge lies
    // half a row below the top of row 80. Row 85 is the middle of the range and away from both
    // edges.
    const juce::Point<float> lowEdge (x, std::floor (view.noteNumberToY (80) + view.getRowHeight() * 0.5f));
    const juce::Point<float> inside (x, std::floor (view.noteNumberToY (85) + view.getRowHeight() * 0.5f));
    ASSERT_FALSE (d.rects.panel.contains (lowEdge) || d.rects.panel.contains (inside));

    h.move (lowEdge);
    EXPECT_EQ (h.answered(), "notePicker");
    EXPECT_TRUE (h.cursorIs (C::UpDownResizeCursor));
    h.move (inside);
    EXPECT_NE (h.answered(), "notePicker") << "off the edges the grid answers";
    // While an edge is dragged, anywhere outside the picker.
    d.bandEdgeDrag = 1;
    h.move (inside);
    EXPECT_EQ (h.answered(), "notePicker");
    EXPECT_TRUE (h.cursorIs (C::UpDownResizeCursor));
    // Inside, a header drag keeps the dragging hand over any control.
    d.bandEdgeDrag = 0;
    d.headerDrag = true;
    // The colour square shows the crosshair in the table of panels above. The drag of the header
    // must come first, or the cursor would flicker as the panel slides under the pointer.
    h.move (d.rects.square.getCentre().toInt().toFloat());
    EXPECT_EQ (h.answered(), "notePicker");
    EXPECT_TRUE (h.cursorIs (C::DraggingHandCursor));
}

TEST (HoverChain, ThePerformToolRepaintsTheRowsAndReadOutsThePointerLeftAndReached)
{
    Hover h;
    h.rig->setTool (6);
    h.rig.paint();
    const auto& view = h.rig.view();
    const auto grid = h.emptyGrid();
    // The expected areas come from the same functions the hover uses, so this test is about which
    // areas are repainted and in what order, not about their sizes.
    const auto row = [&] (juce::Point<float> p) { return hover::performRowBounds (view, view.yToNoteNumber (p.y)); };
    const auto label = [] (juce::Point<float> p) { return hover::performLabelBounds ((int) p.x, (int) p.y); };
    using Areas = std::vector<juce::Rectangle<int>>;

    h.move (grid);
    EXPECT_EQ (h.answered(), "toolHover");
    EXPECT_TRUE (h.rig->getMouseCursor() == h.rig->getCursors().cursorForTool (6));
    EXPECT_EQ (h.hs().repaints, (Areas {row (grid), label (grid)})) << "the first move: only the new row and read-out";

    const auto sideways = grid + juce::Point<float> (7.0f, 0.0f);
    h.move (sideways);
    // The read-out follows the pointer, so its old and new places are both due even within a row.
    // The row's strip is the same rectangle before and after, and is listed once.
    EXPECT_EQ (h.hs().repaints, (Areas {row (sideways), label (grid), label (sideways)})) << "the same row: its strip once";

    // Two rows down rather than one, so that rounding the row height cannot leave the pointer in
    // the old row. The assertion below confirms it.
    const auto down = sideways + juce::Point<float> (0.0f, std::round (view.getRowHeight() * 2.0f));
    ASSERT_NE (view.yToNoteNumber (down.y), view.yToNoteNumber (sideways.y));
    h.move (down);
    EXPECT_EQ (h.hs().repaints, (Areas {row (sideways), row (down), label (sideways), label (down)}));

    const auto gear = h.panels().performOverlay.gear;
    ASSERT_FALSE (gear.isEmpty()) << "the overlay's gear is painted";
    h.move (gear.getCentre().toInt().toFloat());
    EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
}

// The shortcut overlay's scroll thumb lights under the pointer, 4 px around it too: the hand, one
// repaint of the thumb's area as it lights and one as it goes dark, none while it stays lit.
TEST (HoverChain, TheShortcutOverlaysThumbLightsWithinFourPixelsAndRepaintsOnlyOnChange)
{
    Hover h;
    auto& o = h.rig->getKeys().overlay;
    h.rig.key (juce::KeyPress ('?', juce::ModifierKeys(), '?'));
    h.rig.paint();
    h.rig.advance (200);
    h.rig.paint();
    ASSERT_TRUE (o.open);
    // A copy taken after the second frame. The places in the table and the expected repaint area
    // are all worked out from it, so they agree with each other.
    const auto thumb = o.scrollThumb;
    ASSERT_FALSE (thumb.isEmpty()) << "the list does not fit, so it has a thumb";
    const auto area = thumb.expanded (4.0f).getSmallestIntegerContainer();
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool lit;
        int repaintsOfThumb;
    };
    // The cases run one after another on one roll, and each repaint count depends on whether the
    // one before left the thumb lit. The left reach includes its edge: x - 4 is still lit, x - 5
    // is dark.
    const Case cases[] = {
        {"on the thumb", thumb.getCentre(), true, 1},
        {"still on it", thumb.getCentre() + juce::Point<float> (0.0f, 2.0f), true, 0},
        {"4 px left of it", {thumb.getX() - 4.0f, thumb.getCentreY()}, true, 0},
        {"5 px left of it", {thumb.getX() - 5.0f, thumb.getCentreY()}, false, 1},
        {"4 px above it", {thumb.getCentreX(), thumb.getY() - 4.0f + 0.5f}, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        h.move (c.at);
        EXPECT_EQ (o.shortcutsThumbHovered, c.lit);
        EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), area), c.repaintsOfThumb);
        if (c.lit)
        {
            EXPECT_EQ (h.answered(), "shortcutsThumb");
            EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
        }
        else
            EXPECT_NE (h.answered(), "shortcutsThumb");
    }

    // The lit thumb paints brighter than the dark one.
    const auto thumbPixel = [&] {
        const auto img = h.rig.paint();
        return img.getPixelAt ((int) thumb.getCentreX(), (int) thumb.getCentreY()).getBrightness();
    };
    const float lit = thumbPixel();
    h.rig.savePng (h.rig.paint(), "shortcut-thumb-lit.png");
    h.move ({thumb.getX() - 20.0f, thumb.getCentreY()});
    EXPECT_FALSE (o.shortcutsThumbHovered);
    EXPECT_GT (lit, thumbPixel() + 0.05f);
}

// The Playback Settings card's four controls each light under the pointer with the hand; the
// fields' boxes and the rest of the card give the arrow and light nothing.
TEST (HoverChain, ThePlaybackCardLightsEachOfItsFourControls)
{
    Hover h;
    h.panels().playbackSettingsOpen = true;
    h.rig.paint();
    const auto rect = [&h] (int control) { return toolmodals::controlRect (h.rig->getHitZones(), toolmodals::playbackIndex, control); };
    using namespace toolmodals;
    for (const int control : {closeButton, auditionRow, cancelButton, applyButton})
    {
        SCOPED_TRACE (control);
        ASSERT_FALSE (rect (control).isEmpty());
        h.move (rect (control).getCentre().toInt().toFloat());
        EXPECT_EQ (h.answered(), "otherModals");
        EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
        // The card stores the id of the control under the pointer, the same number that names its
        // hit zone, and -1 for none. The painter can therefore light one control at a time.
        EXPECT_EQ (h.panels().playbackHovered, control);
    }
    h.move (h.panels().loopCountField.getCentre().toInt().toFloat());
    EXPECT_EQ (h.panels().playbackHovered, -1);
    EXPECT_TRUE (h.cursorIs (C::NormalCursor));
}

// The ruler's sound switch in the corner above the key column: its line names the setting's
// state, the hand shows, the roll repaints; a click flips "rulerSound" and the glyph with it; the
// lit square goes dark once the pointer is elsewhere.
TEST (HoverChain, TheRulerSoundSwitchNamesItsStateAndAClickFlipsIt)
{
    Hover h;
    auto& settings = AppSettings::instance();
    // The settings are shared by the whole process, so the test fixes the state it starts from and
    // turns the sound back on at the end, for the tests that run after it.
    settings.setRulerSound (true);
    h.rig.paint();
    const auto sw = rulersound::recorded (h.rig->getHitZones());
    ASSERT_FALSE (sw.isEmpty()) << "the ruler paints its switch";
    const auto& view = h.rig.view();
    EXPECT_LT (sw.getRight(), (float) view.keyColumnWidth) << "in the corner above the keys";
    EXPECT_GE (sw.getY(), (float) (view.noteAreaTop - view.timelineHeight));
    EXPECT_LE (sw.getBottom(), (float) view.noteAreaTop);
    const auto corner = sw.expanded (2.0f).getSmallestIntegerContainer();
    // A clipped image shares its pixels with the image it was cut from, so each picture is made a
    // copy of its own. The pictures are compared after further frames and must stay as they were
    // taken.
    const auto picture = [&] { return h.rig.paint().getClippedImage (corner).createCopy(); };
    const auto differing = testenv::differingPixels;
    const auto dark = picture();

    const auto on = sw.getCentre().toInt().toFloat();
    h.move (on);
    EXPECT_EQ (h.answered(), "rulerSoundToggle");
    EXPECT_TRUE (h.cursorIs (C::PointingHandCursor));
    EXPECT_EQ (h.statusHint(), "Hear the ruler: ON  |  Click: toggle  |  Drag the ruler to hear what's under it  |  Alt+Right-drag the grid: hear any moment");
    // An empty rectangle in the list stands for a repaint of the whole roll, which is what
    // lighting the switch asks for. Leaving it asks just for the square.
    EXPECT_EQ (h.hs().repaints, std::vector<juce::Rectangle<int>> {juce::Rectangle<int>()}) << "the whole roll";
    h.rig.savePng (h.rig.paint(), "ruler-sound-lit.png");
    EXPECT_GT (differing (dark, picture()), 10) << "the square lights";

    h.rig.press (on);
    h.rig.release (on);
    EXPECT_FALSE (settings.getRulerSound());
    // Reads the settings file itself, so a flip that stayed in memory would be noticed. The
    // fallback is true, which makes a missing entry fail as well.
    EXPECT_FALSE ((bool) juce::JSON::parse (AppSettings::getSettingsFile()).getProperty ("rulerSound", true)) << "saved";
    EXPECT_TRUE (h.statusHint().startsWith ("Hear the ruler: OFF  |")) << "the click names the new state before any move";
    h.move (on + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (h.statusHint().startsWith ("Hear the ruler: OFF  |"));
    const auto offLit = picture();

    // Off the switch the square goes dark with one repaint of it; the glyph now shows "off".
    h.move (h.emptyGrid());
    EXPECT_EQ (std::count (h.hs().repaints.begin(), h.hs().repaints.end(), sw.expanded (2.0f).getSmallestIntegerContainer()), 1);
    h.rig.savePng (h.rig.paint(), "ruler-sound-off.png");
    const auto offDark = picture();
    // The two comparisons separate two changes. Lit against dark, both with the sound off, shows
    // that the light went out; dark against dark, before and after the click, shows that the glyph
    // itself is another.
    EXPECT_GT (differing (offLit, offDark), 10);
    EXPECT_GT (differing (dark, offDark), 10) << "crossed out rather than sounding";
    settings.setRulerSound (true);
    // With the setting back on, the corner must match the first picture pixel for pixel, so
    // neither the light nor the crossing out has left a trace.
    EXPECT_EQ (differing (dark, picture()), 0);
}
