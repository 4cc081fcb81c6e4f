// Adjust Timing on the roll: Ctrl+Shift+T opens the panel on the selection and previews into the
// model as the user types into its real field (one publish per keystroke); Return applies as one
// undo step, Escape, CANCEL or a press outside put every note back exactly; the repeat applies the
// last Move by in one step; the panel is painted last, pressed and dragged on the offscreen roll.
#include "pianoroll/RollRig.h"

#include "pianoroll/adjusttiming/AdjustTimingPanel.h"
#include "pianoroll/core/RollGeometry.h"
#include "ui/UiScale.h"
#include "settings/AppSettings.h"
#include "support/MessagePump.h"
#include "support/ProcessorRig.h"

#include "model/EditingTestSupport.h"
#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
using editing_test::pt;

juce::KeyPress ctrlShiftT() { return juce::KeyPress ('T', MK (MK::ctrlModifier | MK::shiftModifier), 0); }
juce::KeyPress code (int c) { return juce::KeyPress (c, MK(), 0); }

struct TimingRoll
{
    RollRig rig { 1000, 600 };
    int a = -1, b = -1;

    TimingRoll()
    {
        AppSettings::instance().adjustTimingLast = {};
        a = rig.addNote (64, 1.0, 1.0);
        b = rig.addNote (67, 2.5, 0.5);
        rig.sequence.setPitchPoints (a, { pt (0.0, 0.0), pt (0.4, 1.5), pt (1.0, 0.0) });
        rig.sequence.setPressurePoints (a, { pt (0.0, 0.2), pt (0.7, 0.9), pt (1.0, 0.4) });
        rig.sequence.setSlidePoints (b, { pt (0.0, 0.5), pt (0.5, 0.8), pt (1.0, 0.5) });
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { a, b };
        rig->getAdjustTiming().dragOffset = {};
    }

    AdjustTimingSession& s() { return rig->getAdjustTiming(); }
    bool open() { return rig->isAdjustTimingOpen(); }
    AdjField& field() { return *s().field; }
    NoteData note (int id) { return *rig.sequence.findNote (id); }
    std::vector<NoteData> notes() { return { note (a), note (b) }; }

    // Keys typed into the field replace its text; the change reaches the roll from the message loop.
    void type (const juce::String& text)
    {
        field().selectAll();
        for (auto c : text)
            field().keyPressed (juce::KeyPress ((int) c, MK(), c));
        settle();
    }
    // Until the session has read the field's text.
    void settle()
    {
        ASSERT_TRUE (testenv::pumpUntil ([this]
                                         {
                                             const auto t = field().getText();
                                             return s().params.mode == 1 ? s().params.positionText == t
                                                                         : s().params.amount == leadingDecimal (t);
                                         },
                                         5000));
    }
    void fieldKey (int keyCode)
    {
        field().keyPressed (code (keyCode));
    }
    void waitClosed() { ASSERT_TRUE (testenv::pumpUntil ([this] { return !open(); }, 5000)); }
};
} // namespace

TEST (AdjustTimingRoll, EscapeAfterKeystrokesRestoresEveryNoteExactly)
{
    TimingRoll r;
    const auto before = r.notes();
    const int depth = r.rig.sequence.getUndoDepth();
    ASSERT_TRUE (r.rig.key (ctrlShiftT()));
    ASSERT_TRUE (r.open());
    ASSERT_NE (r.s().field, nullptr);
    EXPECT_EQ (r.field().getText(), juce::String ("-10"));
    EXPECT_NEAR (r.note (r.a).startBeat, 1.0 - 0.02, 1e-9) << "the default -10 ms previews at once";

    // Each keystroke publishes once, however many notes it moves.
    const auto version = r.rig.sequence.getVersion();
    r.type ("2");
    EXPECT_EQ (r.rig.sequence.getVersion(), version + 1);
    r.type ("250"); // +250 ms: half a beat at 120 BPM
    EXPECT_NEAR (r.note (r.a).startBeat, 1.5, 1e-9);
    EXPECT_NEAR (r.note (r.b).startBeat, 3.0, 1e-9);
    EXPECT_EQ (r.note (r.a).pitchPoints, before[0].pitchPoints) << "the curves ride along";
    r.fieldKey (juce::KeyPress::upKey);
    EXPECT_EQ (r.field().getText(), juce::String ("251"));

    r.fieldKey (juce::KeyPress::escapeKey);
    r.waitClosed();
    EXPECT_EQ (r.notes(), before);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth) << "a cancel leaves the history alone";
    EXPECT_EQ (r.s().field, nullptr);
    EXPECT_TRUE (AppSettings::instance().adjustTimingLast.isEmpty());
}

TEST (AdjustTimingRoll, ReturnAppliesAsOneUndoStepAndRemembersTheSettings)
{
    TimingRoll r;
    const auto before = r.notes();
    const int depth = r.rig.sequence.getUndoDepth();
    r.rig.key (ctrlShiftT());
    r.type ("250");
    EXPECT_TRUE (r.rig.key (code (juce::KeyPress::returnKey)));
    EXPECT_FALSE (r.open());
    EXPECT_NEAR (r.note (r.a).startBeat, 1.5, 1e-9);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (AppSettings::instance().adjustTimingLast, juce::String ("0,250.000000,0,0,0"));
    r.rig.sequence.undo();
    EXPECT_EQ (r.notes(), before) << "the one step holds the notes from before the panel opened";
}

// A click on APPLY right after the keys, before the message loop tells the session of the typed
// text, applies the amount the field shows.
TEST (AdjustTimingRoll, ApplyRightAfterTheKeysTakesTheFieldAsItStands)
{
    TimingRoll r;
    r.rig.key (ctrlShiftT());
    ASSERT_TRUE (r.open());
    r.rig.paint(); // the panel's rectangles
    r.field().selectAll();
    for (auto c : juce::String ("250"))
        r.field().keyPressed (juce::KeyPress ((int) c, MK(), c));
    ASSERT_NE (r.s().params.amount, 250.0) << "the session has not read the keys yet";
    r.rig.press (r.s().applyRect.getCentre());
    r.rig.release (r.s().applyRect.getCentre());
    EXPECT_FALSE (r.open());
    EXPECT_NEAR (r.note (r.a).startBeat, 1.5, 1e-9);
}

TEST (AdjustTimingRoll, ApplyWhileACheckFailsKeepsThePanelAndTheHistory)
{
    TimingRoll r;
    const auto before = r.notes();
    const int depth = r.rig.sequence.getUndoDepth();
    r.rig.key (ctrlShiftT());
    r.type ("-5000"); // ten beats earlier
    EXPECT_EQ (r.s().error, juce::String ("That would move notes before the start of the sketch."));
    EXPECT_EQ (r.notes(), before) << "a failing preview shows the snapshot";
    r.rig.key (code (juce::KeyPress::returnKey));
    EXPECT_TRUE (r.open());
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (AppSettings::instance().adjustTimingLast.isEmpty());

    // The error line makes the panel 34 px taller; APPLY still answers, with the same refusal.
    r.rig.paint();
    const float withError = r.s().panelRect.getHeight();
    r.rig->getAdjustTiming().error.clear();
    r.rig.paint();
    EXPECT_FLOAT_EQ (withError - r.s().panelRect.getHeight(), 34.0f * currentUiScaleFactor());
    r.type ("-5000");
    r.rig.paint();
    r.rig.press (r.s().applyRect.getCentre());
    r.rig.release (r.s().applyRect.getCentre());
    EXPECT_TRUE (r.open());
    EXPECT_EQ (r.s().error, juce::String ("That would move notes before the start of the sketch."));
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth);
}

// The step by Up in the field, in the unit pressed on the panel.
TEST (AdjustTimingRoll, UpStepsTheAmountInItsUnit)
{
    const struct { int unit; const char* typed; const char* after; } cases[] = {
        { 1, "-10", "0" }, { 0, "-10", "-9" }, { 0, "1.23456", "2.2346" }, { 3, "2", "3" },
    };
    for (const auto& c : cases)
    {
        TimingRoll r;
        r.rig.key (ctrlShiftT());
        r.rig.paint();
        const auto unit = r.s().unitRects[(std::size_t) c.unit].getCentre();
        r.rig.press (unit);
        r.rig.release (unit);
        ASSERT_EQ (r.s().params.unit, (std::uint32_t) c.unit);
        r.type (c.typed);
        r.fieldKey (juce::KeyPress::upKey);
        EXPECT_EQ (r.field().getText(), juce::String (c.after)) << c.typed << " in unit " << c.unit;
        r.rig.key (code (juce::KeyPress::escapeKey));
        EXPECT_FALSE (r.open());
    }
}

TEST (AdjustTimingRoll, ALoneMinusPreviewsNoChange)
{
    TimingRoll r;
    const auto before = r.notes();
    r.rig.key (ctrlShiftT());
    r.type ("-");
    EXPECT_EQ (r.s().params.amount, 0.0);
    EXPECT_TRUE (r.s().error.isEmpty());
    EXPECT_EQ (r.notes(), before);
}

TEST (AdjustTimingRoll, RepeatMovesTheSelectionInOneStep)
{
    TimingRoll r;
    EXPECT_FALSE (r.rig->repeatTimingAdjust());
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), juce::String ("Adjust timing once first (right-click a note)."));

    AppSettings::instance().adjustTimingLast = "0,-10.000000,0,0,0";
    const int depth = r.rig.sequence.getUndoDepth();
    r.rig->getKeys().commands.at ("Repeat Timing Adjust")();
    EXPECT_FALSE (r.open());
    EXPECT_NEAR (r.note (r.a).startBeat, 0.98, 1e-9);
    EXPECT_NEAR (r.note (r.b).startBeat, 2.48, 1e-9);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), juce::String ("Adjusted timing by -10 ms"));

    // With pitch points selected it moves those points, never the lanes or the notes.
    const auto pressure = r.note (r.a).pressurePoints;
    r.rig->getMouse().selectedPoints = { { r.a, 1 } };
    AppSettings::instance().adjustTimingLast = "0,1.000000,3,0,0"; // +1/16
    EXPECT_TRUE (r.rig->repeatTimingAdjust());
    EXPECT_NEAR (r.note (r.a).pitchPoints[1].time, 0.4 + 0.25, 1e-9);
    EXPECT_EQ (r.note (r.a).pressurePoints, pressure);
    EXPECT_NEAR (r.note (r.a).startBeat, 0.98, 1e-9);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 2);

    AppSettings::instance().adjustTimingLast = "1,-10.000000,0,0,0";
    EXPECT_FALSE (r.rig->repeatTimingAdjust());
    EXPECT_FALSE (r.open());
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), juce::String ("Repeat works with Move by - open Adjust timing for Move to."));
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 2);
}

TEST (AdjustTimingRoll, NothingSelectedOpensNothing)
{
    TimingRoll r;
    r.rig->getState().selection.clear();
    r.rig.key (ctrlShiftT());
    EXPECT_FALSE (r.open());
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), juce::String ("Select notes or points first."));
}

TEST (AdjustTimingRoll, WhileOpenUndoWaitsAndOtherEditsAreRefused)
{
    TimingRoll r;
    r.rig.key (ctrlShiftT());
    const int depth = r.rig.sequence.getUndoDepth();
    const juce::String paused ("Undo is paused while this window is open - Cancel to revert");
    EXPECT_TRUE (r.rig.key (juce::KeyPress ('Z', MK (MK::ctrlModifier), 0)));
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), paused);
    r.rig.statusMessages.clear();
    EXPECT_TRUE (r.rig->undoInOpenToolWindow()) << "the editor's undo button asks this";
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), paused);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (r.rig->checkEditBlocked(), juce::String ("Apply or cancel Adjust Timing first (Enter / Esc)"));
    EXPECT_TRUE (r.rig.key (code (juce::KeyPress::deleteKey))) << "every other key is consumed";
    EXPECT_TRUE (r.rig.sequence.findNote (r.a).has_value());
    r.rig.key (code (juce::KeyPress::escapeKey));
    EXPECT_FALSE (r.rig->undoInOpenToolWindow());
    EXPECT_TRUE (r.rig->checkEditBlocked().isEmpty());
}

TEST (AdjustTimingRoll, OpeningAgainOrSwitchingPatternCancelsFirst)
{
    TimingRoll r;
    const auto before = r.notes();
    r.rig.key (ctrlShiftT());
    r.type ("500");
    r.rig->openAdjustTimingPanel (0);
    ASSERT_TRUE (r.open());
    EXPECT_EQ (r.s().originals, before) << "the second snapshot is taken from the restored notes";

    r.type ("500");
    NoteSequence other;
    r.rig->setNoteSequence (&other, 0.0);
    EXPECT_FALSE (r.open());
    EXPECT_EQ (r.notes(), before);
}

TEST (AdjustTimingRoll, ANoteRemovedMeanwhileIsNeverMadeAgain)
{
    TimingRoll r;
    r.rig.key (ctrlShiftT());
    r.rig.sequence.removeNote (r.b);
    r.type ("250");
    EXPECT_NEAR (r.note (r.a).startBeat, 1.5, 1e-9);
    r.rig.key (code (juce::KeyPress::returnKey));
    EXPECT_FALSE (r.rig.sequence.findNote (r.b).has_value());
    EXPECT_EQ (r.rig.sequence.getNotes().size(), 1u);
}

// The panel on screen: painted last over the dimmed roll, with the ghosts of the moved notes; the
// title strip drags it within its limits; a press outside cancels, an empty part does nothing.
TEST (AdjustTimingPanel, PaintsPressesAndDrags)
{
    TimingRoll r;
    r.rig.key (ctrlShiftT());
    r.type ("250");
    auto image = r.rig.paint();
    r.rig.savePng (image, "adjust-timing-move-by.png");
    const auto panel = r.s().panelRect;
    ASSERT_FALSE (panel.isEmpty());
    EXPECT_EQ (r.field().getBounds(), r.s().fieldRect.reduced (1.0f).getSmallestIntegerContainer());
    EXPECT_FALSE (r.s().minusRect.isEmpty());
    EXPECT_TRUE (r.s().formatRects[0].isEmpty()) << "Move by shows units, not formats";
    EXPECT_TRUE (r.rig->getNotePass().overlays.adjustTimingOpen);
    EXPECT_EQ (r.rig->getNotePass().overlays.adjustTimingKept.size(), 2u);

    // Move to: no step buttons; the field spans the row.
    r.rig.press (r.s().modeRects[1].getCentre());
    r.rig.release (r.s().modeRects[1].getCentre());
    EXPECT_EQ (r.s().params.mode, 1u);
    EXPECT_EQ (r.field().getText(), juce::String ("1.2.0")) << "the earliest start, beat 1";
    image = r.rig.paint();
    r.rig.savePng (image, "adjust-timing-move-to.png");
    EXPECT_TRUE (r.s().minusRect.isEmpty());
    r.rig.press (r.s().formatRects[1].getCentre());
    r.rig.release (r.s().formatRects[1].getCentre());
    EXPECT_EQ (r.field().getText(), juce::String ("0.5")) << "beat 1 at 120 BPM";

    // An empty part of the panel (beside the title) does nothing.
    const auto empty = juce::Point<float> (panel.getX() + 4.0f, panel.getBottom() - 4.0f);
    r.rig.press (empty);
    r.rig.release (empty);
    EXPECT_TRUE (r.open());

    // The title strip drags the panel: far right, a quarter of it plus 8 px stays; far up, 4 px below the top.
    r.rig.paint();
    const auto grip = r.s().dragRect.getCentre();
    r.rig.dragGesture (grip, grip + juce::Point<float> (5000.0f, -5000.0f));
    EXPECT_EQ (r.rig->getMouse().gestures.lastDragTaker, 5) << "the move is the drag chain's fifth entry";
    r.rig.paint();
    const float w = r.s().panelRect.getWidth();
    EXPECT_FLOAT_EQ (r.s().panelRect.getX(), 1000.0f - 0.25f * w - 8.0f);
    EXPECT_FLOAT_EQ (r.s().panelRect.getY(), 4.0f);
    EXPECT_FALSE (r.s().dragging);
    r.rig->setSize (700, 500);
    r.rig.paint();
    EXPECT_FLOAT_EQ (r.s().panelRect.getX(), 700.0f - 0.25f * r.s().panelRect.getWidth() - 8.0f) << "shrinking pulls it back";
    r.rig->setSize (1000, 600);

    // A press outside cancels the edit and is consumed.
    const auto before = r.s().originals;
    r.rig.press ({ 20.0f, 580.0f });
    r.rig.release ({ 20.0f, 580.0f });
    EXPECT_FALSE (r.open());
    EXPECT_EQ (r.notes(), before);
    EXPECT_EQ (r.rig.sequence.getNotes().size(), 2u);
    EXPECT_FALSE (r.rig->getNotePass().overlays.adjustTimingOpen);
}

// The open panel is a modal of the press chain: its presses end there, inside on nothing as well as
// outside over a note, which is neither selected nor moved by it.
TEST (AdjustTimingPanel, ItsPressesEndAtItsRowOfThePressChain)
{
    TimingRoll r;
    const auto before = r.notes();
    ASSERT_TRUE (r.rig.key (ctrlShiftT()));
    r.rig.paint();
    const auto panel = r.s().panelRect;
    ASSERT_FALSE (panel.isEmpty());
    const auto empty = juce::Point<float> (panel.getX() + 4.0f, panel.getBottom() - 4.0f);
    r.rig.press (empty);
    r.rig.release (empty);
    EXPECT_EQ (r.rig->getMouse().gestures.lastTaker, 15);
    EXPECT_TRUE (r.open());

    const auto selected = r.rig->getState().selection.noteIds;
    auto onNote = r.rig.at (2.75, 67);
    ASSERT_FALSE (panel.contains (onNote));
    r.rig.press (onNote);
    r.rig.dragTo (onNote + juce::Point<float> (80.0f, -40.0f));
    EXPECT_EQ (r.rig->getMouse().gestures.lastDragTaker, 5) << "the press the panel took drags nothing later";
    r.rig.release (onNote + juce::Point<float> (80.0f, -40.0f));
    EXPECT_EQ (r.rig->getMouse().gestures.lastTaker, 15);
    EXPECT_FALSE (r.open());
    EXPECT_EQ (r.notes(), before) << "cancelled, and the press's drag was the panel's";
    EXPECT_EQ (r.rig->getState().selection.noteIds, selected);
}

TEST (AdjustTimingPanel, CursorsOverThePanel)
{
    TimingRoll r;
    r.rig.key (ctrlShiftT());
    r.rig.paint();
    const auto move = [&] (juce::Point<float> p)
    {
        r.rig->mouseMove (r.rig.mouseAt (p));
        return r.rig->getMouseCursor();
    };
    EXPECT_EQ (move (r.s().dragRect.getCentre()), standardCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (move (r.s().applyRect.getCentre()), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (move (r.s().fieldRect.getCentre()), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (move ({ 5.0f, 590.0f }), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

// The lane point menu's item opens the panel on that lane's selected points of the note.
TEST (AdjustTimingRoll, TheLanePointMenuOpensOnLanePoints)
{
    RollRig rig { 1000, 700 };
    AppSettings::instance().adjustTimingLast = {};
    const int id = rig.addNote (60, 1.0, 4.0);
    rig.sequence.setPressurePoints (id, { pt (0.0, 0.5), pt (0.25, 0.6), pt (0.5, 0.4), pt (1.0, 0.5) });
    rig.tick();
    auto& v = rig.view();
    v.zoomX = 100.0f / (v.getPixelsPerBeat() / v.zoomX);
    v.scrollX = 0.0f;
    v.expressionPanelHeight = 200;
    rig->getState().selection.primaryNoteId = id;
    rig->setExprPanelOpen (true);
    rig.paint();
    auto& p = rig->getNotePass().expression;
    const auto tab = p.laneTabRects[1].getCentre(); // pressure
    rig.press (tab);
    rig.release (tab);
    rig.paint();
    p.lanePointSelection = { 1, 2 };
    p.lanePointSelectionNoteId = id;
    const juce::Point<float> point { v.beatToX (1.0 + 4.0 * 0.5), expressionValueToY (0.4, p.laneRect) };
    rig.press (point, MK::rightButtonModifier);
    rig.release (point);
    ASSERT_FALSE (rig.shownMenus.empty());
    rig.chooseMenuItem (6);
    ASSERT_TRUE (rig->isAdjustTimingOpen());
    auto& s = rig->getAdjustTiming();
    EXPECT_EQ (s.target, (std::uint32_t) adjusttiming::lanePoints);
    EXPECT_EQ (s.lane, 1u);
    EXPECT_EQ (s.points, (std::set<std::pair<int, int>> { { id, 1 }, { id, 2 } }));
    // The default -10 ms (0.02 beats, 0.005 of the note) previews on those points alone.
    const auto n = *rig.sequence.findNote (id);
    EXPECT_NEAR (n.pressurePoints[1].time, 0.25 - 0.005, 1e-9);
    EXPECT_NEAR (n.pressurePoints[2].time, 0.5 - 0.005, 1e-9);
    EXPECT_DOUBLE_EQ (n.startBeat, 1.0);
    rig.paint();
    EXPECT_TRUE (s.whatMovesRects[0].isEmpty()) << "points have no what-moves choice";
    rig.savePng (rig.paint(), "adjust-timing-lane-points.png");
    rig->closeAdjustTimingPanel (true);
    EXPECT_TRUE (rig.sequence.findNote (id)->pressureEdited);
}

// Pitch points and both ends of selected curve segments; the pitch-point panel's count and hint.
TEST (AdjustTimingRoll, CtrlShiftTOnSelectedSegmentsMovesTheirEnds)
{
    TimingRoll r;
    r.rig->getMouse().selectedSegments = { { r.a, 0 } }; // points 0 and 1: the first moves the start
    r.rig.key (ctrlShiftT());
    ASSERT_TRUE (r.open());
    EXPECT_EQ (r.s().target, (std::uint32_t) adjusttiming::pitchPoints);
    EXPECT_EQ (r.s().points, (std::set<std::pair<int, int>> { { r.a, 0 }, { r.a, 1 } }));
    r.type ("250");
    EXPECT_NEAR (r.note (r.a).startBeat, 1.5, 1e-9);
    EXPECT_NEAR (r.note (r.a).endBeat(), 2.0, 1e-9) << "the end stays";
    r.rig.savePng (r.rig.paint(), "adjust-timing-pitch-points.png");
    EXPECT_FLOAT_EQ (r.s().panelRect.getHeight(), 279.0f * currentUiScaleFactor());
}

// The audio block plays what the panel previews: a beat later while Move by one beat is open, and
// where the note was after Cancel.
namespace
{
struct TimingThroughProcessor : testenv::ProcessorBlockTest
{
    std::unique_ptr<RollRig> rig;
    int id = -1;

    void SetUp() override
    {
        ProcessorBlockTest::SetUp();
        AppSettings::instance().adjustTimingLast = {};
        rig = std::make_unique<RollRig> (1000, 600, &processor);
        rig->roll->rebindSequence (processor.getLiveSequence(), 0.0);
        id = processor.getLiveSequence().addNote (62, 0.25, 0.3);
        processor.prepareNotePlayback();
        (*rig)->resyncFromSequence();
        (*rig)->getState().selection.noteIds = { id };
    }
    void TearDown() override
    {
        rig.reset();
        ProcessorBlockTest::TearDown();
    }
    // The first note-on's sample from beat 0, over three beats of blocks (-1: none).
    int firstNoteOnSample()
    {
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        int found = -1;
        for (int b = 0; b < 3 * 24000 / blockSize && found < 0; ++b)
        {
            midi.clear();
            buffer.setSize (2, blockSize, false, false, true);
            buffer.clear();
            guardedBlock();
            for (const auto e : midi)
                if (e.getMessage().isNoteOn() && e.getMessage().getNoteNumber() == 62 && found < 0)
                    found = b * blockSize + e.samplePosition;
        }
        processor.stopInternalTransport();
        for (int b = 0; b < 4; ++b) // the note-offs of the stop
        {
            midi.clear();
            guardedBlock();
        }
        return found;
    }
};
} // namespace

TEST_F (TimingThroughProcessor, TheBlockPlaysThePreviewAndAfterCancelTheOriginal)
{
    const double samplesPerBeat = rate * 60.0 / 120.0;
    auto& roll = **rig;
    roll.openAdjustTimingPanel (0);
    ASSERT_TRUE (roll.isAdjustTimingOpen());
    adjusttiming::setUnit (roll, 1); // ticks
    auto& field = *roll.getAdjustTiming().field;
    field.selectAll();
    for (auto c : juce::String ("960"))
        field.keyPressed (juce::KeyPress ((int) c, MK(), c));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return roll.getAdjustTiming().params.amount == 960.0; }, 5000));
    processor.prepareNotePlayback(); // as the processor's timer does after the notes changed
    EXPECT_NEAR (firstNoteOnSample(), 1.25 * samplesPerBeat, 2.0);

    roll.closeAdjustTimingPanel (false);
    processor.prepareNotePlayback();
    EXPECT_NEAR (firstNoteOnSample(), 0.25 * samplesPerBeat, 2.0);
}
