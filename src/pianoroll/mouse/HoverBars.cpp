/*
 * Works out the hint, cursor and hover highlights for the bars around the note grid. Each public
 * function is one step of a walk over a mouse move: true ends the walk, false passes the move on,
 * sometimes after changing state. timeSelectionEdges has to run before timeSelection, which reads
 * the hoveredHandle it stores. Reveals such as the flip pair and the gear share startHide and
 * lingerOrHide, which keep them out for a short while after the pointer leaves.
 */
#include "pianoroll/mouse/HoverBars.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/chords/ChordTables.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "pianoroll/mouse/HoverTexts.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "pianoroll/panels/TopBarPress.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "ui/StandardCursors.h"
#include "ui/UiScale.h"

#include <cmath>

namespace quillotone::hoverbars
{
    using hoverchain::cursor;
    using hoverchain::Event;
    using hoverchain::holds;
    using hoverchain::Target;
    using C = juce::MouseCursor;

    namespace
    {
        bool anythingSelected (const Target& t) { return !t.ctx.state.selection.empty(); }

        // A reveal left by the pointer: each move repaints while it lingers, the first move more than
        // 150 ms later hides it (as its painter does).
        void lingerOrHide (Target& t, bool& shown, bool& pending, double since)
        {
            if (!pending)
                return;
            if (t.nowMs - since > revealLingerMs)
                shown = pending = false;
            hoverchain::repaint (t);
        }

        void startHide (Target& t, bool shown, bool& pending, double& since)
        {
            // Only the first move off the reveal starts the clock. Without the pending test each
            // further move would restart it, and a moving pointer would keep the reveal out.
            if (shown && !pending)
            {
                pending = true;
                since = t.nowMs;
            }
        }
    } // namespace

    // Updates the edge highlight and never takes the move. With no active range or with a modal
    // open, `over` stays -1, which also clears a highlight left from before.
    bool timeSelectionEdges (Target& t, const Event& e)
    {
        auto& range = t.ctx.state.rulerRange;
        auto& line = t.roll.getTimelinePaint();
        int over = -1;
        if (range.active && !t.ctx.panels.anyModalOpen())
        {
            if (holds (line.rangeStartHandle, e.p))
                over = 0;
            if (holds (line.rangeEndHandle, e.p))
                over = 1; // where both match the end edge wins
        }
        if (over == range.hoveredHandle)
            return false;
        // Both the old and the new edge need a repaint, one to lose the highlight and one to gain
        // it. The area is 3 px larger on each side than the handle.
        const auto area = [&line] (int handle) { return (handle == 0 ? line.rangeStartHandle : line.rangeEndHandle).expanded (3.0f); };
        if (range.hoveredHandle >= 0)
            hoverchain::repaint (t, area (range.hoveredHandle));
        if (over >= 0)
            hoverchain::repaint (t, area (over));
        // Stored last, since the repaints above still need the previous handle.
        range.hoveredHandle = over;
        return false;
    }

    bool quickBar (Target& t, const Event& e)
    {
        auto& q = t.ctx.panels.quickBar;
        auto& h = t.mouse.hovering;
        // A floating panel covers the quick buttons, so they neither highlight nor give a hint
        // beneath it.
        const bool floating = t.roll.isOverFloatingPanel (e.p.x, e.p.y);
        if (!floating && quickbar::hover (q, e.p, t.nowMs))
            hoverchain::repaint (t);
        if (!floating && q.hoveredButton >= 0)
        {
            t.mouse.hint = hovertext::quickActionLine (q.hoveredButton, anythingSelected (t));
            cursor (t, C::PointingHandCursor);
            return true;
        }

        // The flip pair: out while the pointer is on it, 150 ms more after it leaves.
        const bool onFlip = holds (q.flipMain, e.p) || holds (q.flipSide, e.p);
        if (onFlip)
        {
            // Repaints on the first move onto the pair, or when the pointer returns during the
            // linger; the return also cancels the pending hide.
            if (!q.flipHovered || h.flipPairHidePending)
                hoverchain::repaint (t);
            q.flipHovered = true;
            h.flipPairHidePending = false;
        }
        else
        {
            startHide (t, q.flipHovered, h.flipPairHidePending, h.flipPairHideStartMs);
            lingerOrHide (t, q.flipHovered, h.flipPairHidePending, h.flipPairHideStartMs);
        }
        // Still true while the pair lingers, so for that time the hint and the hand cursor stay
        // and the steps below are not reached, even with the pointer off the pair.
        if (q.flipHovered)
        {
            // Over the second button the other flip; elsewhere the one used last.
            const int flip = holds (q.flipSide, e.p) ? 1 - q.lastFlipKind : q.lastFlipKind;
            t.mouse.hint = hovertext::flipLine (flip, anythingSelected (t));
            cursor (t, C::PointingHandCursor);
            // Keeps frames coming until the pair has slid out; the test against 0.01 below does
            // the same on its way back.
            if (q.flipSlide.value < 0.99f)
                hoverchain::repaint (t);
            return true;
        }
        if (q.flipSlide.value > 0.01f)
            hoverchain::repaint (t);

        // The gear's rectangle counts only while the gear is shown. Being on it cancels a hide
        // under way, and the two calls after this block start or continue one.
        if (q.gearShown && holds (q.gear, e.p))
        {
            q.gearLeaving = false;
            t.mouse.hint = hovertext::gearName (q.gearIndex) + " settings";
            cursor (t, C::PointingHandCursor);
            if (q.gearSlide.value < 0.99f)
                hoverchain::repaint (t);
            return true;
        }
        startHide (t, q.gearShown, q.gearLeaving, q.gearLeavingSinceMs);
        lingerOrHide (t, q.gearShown, q.gearLeaving, q.gearLeavingSinceMs);

        const bool onToggle = holds (q.collapse, e.p);
        // Repaints only on a change. The flag is kept in both the hover state and the bar, so the
        // two must be written together.
        if (onToggle != h.toolbarToggleHovered)
        {
            h.toolbarToggleHovered = onToggle;
            q.collapseHovered = onToggle;
            hoverchain::repaint (t);
        }
        if (!onToggle)
            return false;
        t.mouse.hint = hovertext::toolbarToggleLine (t.ctx.state.quickBarCollapsed);
        cursor (t, C::PointingHandCursor);
        return true;
    }

    // Asks the tool buttons first, then the curve lane buttons, then the top band's controls.
    // Inside the band, away from the tool strip, it takes the move even when no control matches.
    bool toolStripAndTopBand (Target& t, const Event& e)
    {
        auto& h = t.mouse.hovering;
        const auto pe = PointerEvent::from (e.e);
        const int tool = topbarpress::toolButtonAt (t.pointer, pe);
        if (tool >= 0)
        {
            const auto& settings = AppSettings::instance();
            hovertext::ToolLineInputs in;
            in.rightClickMode = settings.getRightClickMode();
            in.rightClickPointsMode = settings.getRightClickPointsMode();
            // The chord names and the audition key are looked up for this button alone; for the
            // others those inputs keep their defaults.
            if (tool == 5)
            {
                in.stampFamily = chordFamilyName (t.roll.getChords().selection.family);
                in.stampChord = t.roll.getCurrentStampChord().name;
                in.stampAuditionKey = keyPressToText (stampAuditionKeyFrom (settings.stampAuditionKey));
            }
            h.hoverStatusHint = hovertext::toolStripLine (tool, ToolCatalog::instance(), in);
            cursor (t, C::PointingHandCursor);
            return true;
        }
        const auto& view = t.ctx.view;
        const int lane = curvelanes::buttonAt (e.p, (float) view.width, (float) view.noteAreaTop,
                                               t.pointer.noteArea().getBottom(), currentUiScaleFactor());
        if (lane >= 0)
        {
            h.hoverStatusHint = hovertext::curveLaneLine (lane);
            return false; // the lane buttons keep the cursor and the walk goes on
        }

        const float bandHeight = t.pointer.topBarBounds().getBottom();
        // The band's lower edge is exclusive, which fits triggerCues and rulerBand starting at
        // that same y. A spot on the tool strip between its buttons is passed on.
        if (!(e.p.y >= 0.0f && e.p.y < bandHeight) || topbarpress::onToolStrip (t.pointer, pe))
            return false;
        const auto& bar = t.ctx.panels.topBar;
        const auto& st = t.ctx.state;
        const auto on = [&] (TopBarElement el) { return holds (bar[el], e.p); };
        bool matched = false;
        const auto say = [&] (const juce::String& line)
        {
            h.hoverStatusHint = line; // a later control overwrites an earlier one
            matched = true;
        };
        if (on (TopBarElement::off))
            say ("Playback Off  |  No MIDI output - mode is remembered, AUTO or TRIGGER re-enables");
        if (on (TopBarElement::space))
            say (hovertext::spaceModeLine (bar.spaceGoesToDaw));
        if (on (TopBarElement::autoMode))
            say ("Auto Mode  |  Playback follows DAW transport automatically");
        if (on (TopBarElement::trigger))
            say ("Trigger Mode  |  Play MIDI notes on your keyboard to start/stop playback from cue points");
        if (on (TopBarElement::playbackSettings))
            say (hovertext::playbackGearLine (bar.playbackMode == 0));
        if (on (TopBarElement::tuningSnap))
            say (hovertext::tuningLine (false, {}));
        // Returns at once, so the snapping and scale tests below cannot overwrite the groove line.
        if (on (TopBarElement::groove))
        {
            say (hovertext::grooveLine (st.grooveSettings.isActive(), st.grooveSettings.swing));
            cursor (t, C::PointingHandCursor);
            return true;
        }
        if (on (TopBarElement::snapping))
            say (hovertext::snappingLine (st.timeSnapOn || st.pitchSnapOn));
        if (on (TopBarElement::scale))
            say (hovertext::scaleLine (st.scaleHighlight, st.scaleLockActive()));
        // With no match the cursor goes back to normal, while the status hint is left as it was.
        cursor (t, matched ? C::PointingHandCursor : C::NormalCursor);
        return true;
    }

    bool timeSelection (Target& t, const Event& e)
    {
        auto& range = t.ctx.state.rulerRange;
        auto& line = t.roll.getTimelinePaint();
        auto& h = t.mouse.hovering;
        // Tested before the edges, so the clear button wins where it overlaps a handle.
        if (range.active && holds (line.rangeClearButton, e.p))
        {
            h.hoverStatusHint = hovertext::timeSelectionClearLine;
            cursor (t, C::PointingHandCursor);
            hoverchain::repaint (t);
            return true;
        }
        if (range.hoveredHandle < 0)
            return false;
        h.hoverStatusHint = hovertext::timeSelectionEdgeLine;
        cursor (t, C::LeftRightResizeCursor);
        return true;
    }

    // Applies only in playback mode 1, and only in the strip between the top band and the note
    // area, to the right of the key column.
    bool triggerCues (Target& t, const Event& e)
    {
        auto* processor = t.ctx.processor;
        const auto& view = t.ctx.view;
        const float bandHeight = t.pointer.topBarBounds().getBottom();
        if (processor == nullptr || processor->getPlaybackMode() != 1 || e.p.y < bandHeight || e.p.y >= (float) view.noteAreaTop
            || e.p.x < (float) view.keyColumnWidth)
            return false;
        const auto& cues = processor->getTriggerCues();
        // The first cue in list order closer than 10 px is taken: with cues at x 100 and 112, a
        // pointer at 109 gets the one at 100.
        for (size_t i = 0; i < cues.size(); ++i)
            if (std::abs (view.beatToX (cues[i].beat) - e.p.x) < 10.0f)
            {
                // Cues are numbered from 1 in the hint, so index 0 reads as cue 1.
                t.mouse.hovering.hoverStatusHint = hovertext::cueLine ((int) i + 1);
                cursor (t, C::PointingHandCursor);
                return true;
            }
        return false;
    }

    // Sets the hint but no cursor, then ends the walk.
    bool loopFlag (Target& t, const Event& e)
    {
        if (!topbarpress::loopFlagHover (t.ctx, e.p))
            return false;
        const auto& st = t.ctx.state;
        t.mouse.hovering.hoverStatusHint = hovertext::loopFlagLine (t.roll.isHostLoopInCharge(), t.roll.hasBoundedLength(),
                                                                    st.explicitSketchLengthSet, st.unbounded);
        return true;
    }

    // Gives the ruler its hand cursor without taking the move, so later steps still run and may
    // set another cursor.
    bool rulerBand (Target& t, const Event& e)
    {
        const auto& view = t.ctx.view;
        const float bandHeight = t.pointer.topBarBounds().getBottom();
        if (e.p.y >= bandHeight && e.p.y < (float) view.noteAreaTop && e.p.x >= (float) view.keyColumnWidth)
            cursor (t, C::PointingHandCursor);
        return false;
    }
} // namespace quillotone::hoverbars
