// Detuned Unison in the roll: a pull on the middle handle of one note's box spreads it into
// detuned voices; released, the tool is armed with its depth rail and panel; APPLY keeps the
// voices as one undo step, CANCEL, Esc or a release without spread bring the note back and leave
// the history as it was.
#include "pianoroll/RollRig.h"

#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/QuickDetune.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
    struct DetuneRoll
    {
        RollRig rig { 1200, 700 };
        int id = -1;

        explicit DetuneRoll (int voices = 3)
        {
            AppSettings::instance().quickDetuneVoices = voices;
            AppSettings::instance().quickDetuneSpread = 0.5;
            id = rig.addNote (72, 1.0, 2.0);
            rig->resyncFromSequence();
            select ({ id });
            rig->getState().currentTool = 2; // Select: the box handles take presses
            rig.paint();
        }
        UnisonPreviewState& tool() { return rig->getKeys().unison; }
        void select (const std::set<int>& ids)
        {
            auto& sel = rig->getState().selection;
            sel.clear();
            sel.noteIds = ids;
            sel.primaryNoteId = ids.empty() ? -1 : *ids.begin();
        }
        juce::Point<float> handle (int h)
        {
            auto ctx = rig->context();
            RollPointerAdapter roll (ctx, rig->getMouse());
            return press::boxHandlePosition (press::selectionBoxOnScreen (roll), h);
        }
        // The y at which the pointer stands `semitones` above the note's row centre.
        float yAbove (double semitones) { return rig.at (1.5, 72.0 + semitones).y; }
        void pullTo (float y, MK mods = MK::leftButtonModifier)
        {
            const auto from = handle (1);
            rig.press (from, mods);
            rig.dragTo ({ from.x, (from.y + y) * 0.5f });
            rig.dragTo ({ from.x, y });
        }
        void armAt (double semitones)
        {
            pullTo (yAbove (semitones));
            rig.release ({ handle (1).x, yAbove (semitones) });
            rig.paint(); // lays out the rail and the panel
        }
        void click (juce::Point<float> p, MK mods = MK::leftButtonModifier)
        {
            rig.press (p, mods);
            rig.release (p);
            rig.paint();
        }
        std::map<int, NoteData> notes()
        {
            std::map<int, NoteData> out;
            for (const auto& n : rig.sequence.getNotes())
                out[n.id] = n;
            return out;
        }
    };
} // namespace

TEST (QuickDetune, OnlyTheMiddleHandlesOfOneNoteThatStaysWithinASemitoneStartIt)
{
    struct Case
    {
        const char* name;
        int handle;
        bool secondNote;
        double bend; // a pitch point's value in the middle of the note
        bool starts;
    };
    const Case cases[] = {
        { "top-middle handle", 1, false, 0.0, true },
        { "bottom-middle handle", 5, false, 0.0, true },
        { "a bend of exactly one semitone", 1, false, 1.0, true },
        { "left-middle handle", 7, false, 0.0, false },
        { "top-left corner", 0, false, 0.0, false },
        { "two notes selected", 1, true, 0.0, false },
        { "a bend over 1.001 semitones", 1, false, 1.2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DetuneRoll d;
        if (c.bend != 0.0)
            d.rig.sequence.setPitchPoints (d.id, { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, c.bend }, PitchPoint { 1.0, 0.0 } });
        if (c.secondNote)
            d.select ({ d.id, d.rig.addNote (74, 1.0, 2.0) });
        d.rig->resyncFromSequence();
        const auto before = d.notes();
        const int undo = d.rig.sequence.getUndoDepth();
        d.rig.press (d.handle (c.handle));
        EXPECT_EQ (d.tool().active, c.starts);
        EXPECT_EQ (d.tool().pulling, c.starts);
        if (c.starts)
        {
            EXPECT_EQ (d.tool().pulledFromTop, c.handle == 1);
            EXPECT_EQ (d.rig->getMouse().hint, "Pull for spread  |  wheel: voices  |  Ctrl: free cents");
            EXPECT_FALSE (d.rig.sequence.findNote (d.id)) << "the source leaves the model while the tool runs";
            EXPECT_EQ (d.tool().depthCurve, (std::vector<PitchPoint> { { 0.0, 1.0 }, { 1.0, 1.0 } }));
        }
        else
        {
            EXPECT_EQ (d.notes(), before);
            EXPECT_TRUE (d.tool().previewIds.empty());
            if (!c.secondNote) // two notes: the box's own handle drag has the press, with its step
            {
                EXPECT_EQ (d.rig.sequence.getUndoDepth(), undo);
            }
        }
        d.rig.release (d.handle (c.handle));
    }
}

TEST (QuickDetune, ThePullSetsTheSpreadInHalfSemitonesOrFreelyWithCtrlUpToTwelve)
{
    struct Case
    {
        double pulled;
        bool ctrl;
        double spread;
    };
    for (const auto& c : { Case { 0.3, false, 0.5 }, Case { 0.3, true, 0.3 }, Case { 1.2, false, 1.0 }, Case { 20.0, false, 12.0 } })
    {
        SCOPED_TRACE (juce::String (c.pulled) + (c.ctrl ? " with Ctrl" : ""));
        DetuneRoll d;
        d.pullTo (d.yAbove (c.pulled), c.ctrl ? MK (MK::leftButtonModifier | MK::ctrlModifier) : MK (MK::leftButtonModifier));
        auto& u = d.tool();
        // Events come in whole pixels: a free spread is as near as a pixel of the row allows.
        EXPECT_NEAR (u.spread, c.spread, c.ctrl ? 0.5 / d.rig.view().getRowHeight() : 1e-9);
        if (c.ctrl)
        {
            EXPECT_NE (u.spread, 0.5) << "not on the half-semitone steps";
        }
        ASSERT_EQ (u.previewIds.size(), 3u) << "three voices, the stored count";
        std::vector<double> offsets;
        for (int voice : u.previewIds)
            offsets.push_back (d.rig.sequence.findNote (voice)->pitchOffsetAtFraction (0.5));
        EXPECT_NEAR (offsets.front(), -u.spread, 1e-6);
        EXPECT_NEAR (offsets.back(), u.spread, 1e-6);
        EXPECT_EQ (d.rig->getMouse().hint,
                   "Detune  " + juce::String (u.spread, 2) + " st  |  3 voices (wheel)  |  Ctrl: free cents");
        d.rig.release ({ 0.0f, d.yAbove (c.pulled) });
        EXPECT_TRUE (u.active);
        EXPECT_FALSE (u.pulling);
        EXPECT_EQ (d.rig->getMouse().hint,
                   "Detune armed  |  drag rail points: depth  |  click rail: add  |  wheel: voices  |  Enter: apply  |  Esc: cancel");
    }
}

// Release without spread, CANCEL and Esc: the note comes back with its id, selected, and both the
// undo and the redo history are what they were before the press.
TEST (QuickDetune, EveryCancelRestoresTheNoteAndLeavesUndoAndRedoAsTheyWere)
{
    enum Way { releaseAtOnce, escape, cancelButton };
    for (const bool earlierRedo : { false, true })
        for (const auto way : { releaseAtOnce, escape, cancelButton })
        {
            SCOPED_TRACE (juce::String ((int) way) + (earlierRedo ? " with a redo step waiting" : ""));
            DetuneRoll d;
            int undone = -1;
            if (earlierRedo)
            {
                d.rig.sequence.pushUndoState();
                undone = d.rig.addNote (60, 4.0, 1.0);
                d.rig.sequence.undo();
                d.rig->resyncFromSequence();
            }
            const auto before = d.notes();
            const int undo = d.rig.sequence.getUndoDepth(), redo = d.rig.sequence.getRedoDepth();

            if (way == releaseAtOnce)
            {
                d.rig.press (d.handle (1));
                EXPECT_TRUE (d.tool().active);
                d.rig.release (d.handle (1));
            }
            else
            {
                d.armAt (1.0);
                ASSERT_TRUE (d.tool().active);
                if (way == escape)
                    EXPECT_TRUE (d.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
                else
                    d.click (d.tool().cancelRect.getCentre());
            }
            EXPECT_FALSE (d.tool().active);
            EXPECT_EQ (d.notes(), before);
            EXPECT_EQ (d.rig->getState().selection.noteIds, std::set<int> { d.id });
            EXPECT_EQ (d.rig.sequence.getUndoDepth(), undo);
            EXPECT_EQ (d.rig.sequence.getRedoDepth(), redo);

            d.rig.sequence.redo();
            auto after = d.notes();
            EXPECT_TRUE (after.count (d.id)) << "Redo keeps the note Cancel brought back";
            if (earlierRedo)
            {
                EXPECT_TRUE (after.count (undone)) << "the waiting redo step still redoes its own edit";
                after.erase (undone);
            }
            EXPECT_EQ (after, before);
        }
}

TEST (QuickDetune, ApplyKeepsTheVoicesAsOneStepAndTheNextStartTakesTheirCount)
{
    DetuneRoll d;
    const auto before = d.notes();
    const int undo = d.rig.sequence.getUndoDepth();
    d.armAt (1.0);
    auto& u = d.tool();
    ASSERT_FALSE (u.plusRect.isEmpty());
    d.click (u.plusRect.getCentre());
    d.click (u.plusRect.getCentre());
    EXPECT_EQ (u.voices, 5);
    EXPECT_EQ (u.previewIds.size(), 5u);
    d.click (u.minusRect.getCentre());
    d.click (u.plusRect.getCentre());
    EXPECT_EQ (u.voices, 5);
    d.click (u.applyRect.getCentre());

    EXPECT_FALSE (u.active);
    EXPECT_EQ (d.rig.sequence.getNotes().size(), 5u);
    const auto& sel = d.rig->getState().selection.noteIds;
    EXPECT_EQ (sel.size(), 5u);
    for (int voice : sel)
        EXPECT_TRUE (d.rig.sequence.findNote (voice));
    EXPECT_EQ (AppSettings::instance().quickDetuneVoices, 5);
    EXPECT_DOUBLE_EQ (AppSettings::instance().quickDetuneSpread, 1.0);
    EXPECT_EQ (d.rig.sequence.getUndoDepth(), undo + 1);
    EXPECT_TRUE (d.rig->getMouse().hint.isEmpty());

    // The next start, on one of the voices, begins with five.
    d.rig->resyncFromSequence();
    d.select ({ *sel.begin() });
    d.rig.press (d.handle (5));
    EXPECT_TRUE (u.active);
    EXPECT_EQ (u.voices, 5);
    d.rig.release (d.handle (5));
    EXPECT_FALSE (u.active) << "released without spread";

    d.rig.sequence.undo();
    EXPECT_EQ (d.notes(), before) << "one undo brings the single note back";
}

TEST (QuickDetune, AClickAwayKeepsTheVoicesAndGoesOnToTheRoll)
{
    DetuneRoll d;
    d.armAt (0.5);
    const auto ids = d.tool().previewIds;
    d.click (d.rig.at (6.0, 60.0)); // empty grid: the Select tool's press clears the selection
    EXPECT_FALSE (d.tool().active);
    for (int voice : ids)
        EXPECT_TRUE (d.rig.sequence.findNote (voice));
    EXPECT_TRUE (d.rig->getState().selection.noteIds.empty()) << "the press reached the roll";
}

TEST (QuickDetune, TheWheelCountsVoicesOnlyOverTheRailOrPanelOnceArmed)
{
    DetuneRoll d;
    d.armAt (1.0);
    auto& u = d.tool();
    const auto view = [&] { return std::pair (d.rig.view().scrollX, d.rig.view().scrollY); };
    const auto scrolled = view();
    d.rig.wheel ({ 1100.0f, 600.0f }, -1.0f);
    EXPECT_EQ (u.voices, 3);
    EXPECT_NE (view(), scrolled) << "away from the tool the roll scrolls";

    d.rig.paint();
    const auto still = view();
    const auto onRail = u.railRect.getCentre();
    for (int i = 0; i < 10; ++i)
        d.rig.wheel (onRail, 1.0f);
    EXPECT_EQ (u.voices, 9);
    EXPECT_EQ (u.previewIds.size(), 9u);
    for (int i = 0; i < 10; ++i)
        d.rig.wheel (u.panelRect.getCentre(), -1.0f);
    EXPECT_EQ (u.voices, 2);
    EXPECT_EQ (d.rig->getMouse().hint, "Detune  1.00 st  |  2 voices");
    EXPECT_EQ (view(), still);
}

TEST (QuickDetune, RailPointsAreAddedDraggedAndRemovedButTheEndsStay)
{
    DetuneRoll d;
    d.armAt (1.0);
    auto& u = d.tool();
    // The view moved by the rail's fraction of a pixel: events come in whole pixels.
    auto& v = d.rig.view();
    v.scrollX += (u.railRect.getX() - std::floor (u.railRect.getX())) / v.getPixelsPerBeat();
    d.rig.paint();
    const auto rail = u.railRect;
    ASSERT_NEAR (rail.getX(), std::round (rail.getX()), 1e-3);
    ASSERT_GT (rail.getWidth(), 40.0f);

    // A press at the rail's left edge, at its bottom: a point at t = 0.001 (the first point sits at
    // the top, out of reach).
    d.click ({ rail.getX(), rail.getBottom() });
    ASSERT_EQ (u.depthCurve.size(), 3u);
    EXPECT_DOUBLE_EQ (u.depthCurve[1].time, 0.001);
    EXPECT_NEAR (u.depthCurve[1].value, 0.0, 1.0 / 18.0) << "at the bottom, within the pixel the event rounds to";

    // Dragged right it follows, held 0.005 before the last point; its depth moves the voices.
    const auto p = u.railPointPositions[1];
    d.rig.press (p);
    d.rig.dragTo ({ rail.getRight() + 50.0f, rail.getCentreY() });
    d.rig.release ({ rail.getRight() + 50.0f, rail.getCentreY() });
    EXPECT_DOUBLE_EQ (u.depthCurve[1].time, 1.0 - 0.005);
    EXPECT_NEAR (u.depthCurve[1].value, 0.5, 0.03);
    EXPECT_EQ (u.draggedPoint, -1);
    d.rig.savePng (d.rig.paint(), "quick-detune-rail.png");

    for (int end : { 0, 2 })
    {
        d.click (u.railPointPositions[(size_t) end], MK (MK::rightButtonModifier));
        EXPECT_EQ (u.depthCurve.size(), 3u) << "an end point stays";
    }
    d.click (u.railPointPositions[1], MK (MK::leftButtonModifier | MK::altModifier));
    EXPECT_EQ (u.depthCurve, (std::vector<PitchPoint> { { 0.0, 1.0 }, { 1.0, 1.0 } }));
    EXPECT_TRUE (u.active);
}

TEST (QuickDetune, NearTheViewsBottomThePanelSitsAboveTheRailAndTheLabelReadsTheSpread)
{
    DetuneRoll d;
    d.armAt (0.5);
    // The view scrolled until the note lies below its bottom: the rail stays 2 px above it.
    auto& v = d.rig.view();
    const auto area = v.getNoteArea();
    const float bottom = area[1] + area[3];
    v.scrollY -= (bottom - d.rig.at (1.5, 72.0).y) / v.getRowHeight() + 3.0f;
    ASSERT_GT (d.rig.at (1.5, 72.0).y, bottom);
    const auto image = d.rig.paint();
    d.rig.savePng (image, "quick-detune-bottom.png");
    auto& u = d.tool();
    EXPECT_NEAR (u.railRect.getBottom(), bottom - 2.0f, 0.01f);
    EXPECT_NEAR (u.panelRect.getBottom(), u.railRect.getY() - 6.0f, 0.01f) << "flipped above the rail";
    EXPECT_EQ (u.panelRect.getWidth(), 300.0f);
    EXPECT_EQ (u.panelRect.getHeight(), 26.0f);
    // Its right edge would be under the rail's, but so near the view's left it is kept 4 px inside.
    ASSERT_LT (u.railRect.getRight() - 300.0f, area[0] + 4.0f);
    EXPECT_EQ (u.panelRect.getX(), area[0] + 4.0f);

    // The label's light amber text within its box at the rail's top.
    const auto label = juce::Rectangle<float> (u.railRect.getX() + 6.0f, u.railRect.getY(), 150.0f, 18.0f).toNearestInt();
    int labelPixels = 0;
    for (int y = label.getY(); y < label.getBottom(); ++y)
        for (int x = label.getX(); x < label.getRight(); ++x)
            labelPixels += nearColour (image.getPixelAt (x, y), juce::Colour (0xFFFDE68Au), 40) ? 1 : 0;
    EXPECT_GT (labelPixels, 20);
    // The panel's dark fill between two buttons, and the accented APPLY button.
    const juce::Colour panelFill (0xFF0F1624u);
    EXPECT_TRUE (nearColour (pixel (image, u.minusRect.getRight() + 2.0f, u.panelRect.getCentreY()), panelFill, 16));
    const auto apply = pixel (image, u.applyRect.getX() + 4.0f, u.applyRect.getY() + 3.0f);
    EXPECT_GT (apply.getRed(), apply.getBlue() + 40) << "amber";
    // Below the rail, where the panel would otherwise sit, it is not drawn.
    EXPECT_FALSE (nearColour (pixel (image, u.minusRect.getRight() + 2.0f, u.railRect.getBottom() + 1.0f), panelFill, 6));
}
