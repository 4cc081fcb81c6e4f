/*
 * Answers a mouse move over the piano roll by offering it to an ordered table of small handlers
 * until one takes it. A handler that returns true claims the move; one that returns false may
 * still have updated a flag, a hint or a card on the way. The entry point at the bottom builds a
 * target holding the roll, its context, the mouse state, a pointer adapter and one clock reading,
 * then walks the table and records which row answered. Handlers meet through shared state in the
 * panels and the hover record, so several depend on what an earlier row has set or cleared in the
 * same move. Cursor changes, hint cards and repaints go through a few common helpers, and the
 * repaint helper also logs each requested area.
 */
#include "pianoroll/mouse/HoverChain.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/adjusttiming/AdjustTimingPanel.h"
#include "pianoroll/core/Cursors.h"
#include "pianoroll/core/DirectionCursor.h"
#include "pianoroll/freetransform/FreeTransformOps.h"
#include "pianoroll/keys/QuickDetune.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/mouse/CameraTool.h"
#include "pianoroll/mouse/ChordAuditionTones.h"
#include "pianoroll/mouse/HoverBars.h"
#include "pianoroll/mouse/HoverTexts.h"
#include "pianoroll/mouse/LfoHover.h"
#include "pianoroll/mouse/LinkPanelPress.h"
#include "pianoroll/mouse/PanelCursors.h"
#include "pianoroll/mouse/PencilHover.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/RepeatSpan.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/paint/PitchRangeOverlay.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "pianoroll/panels/DesignPress.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "pianoroll/panels/StatesPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/panels/TopBarPress.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "pianoroll/expression/ExpressionHoverHints.h"
#include "pianoroll/expression/ExpressionPaint.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "settings/AppSettings.h"
#include "ui/StandardCursors.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quillotone::hoverchain
{
    namespace
    {
        using C = juce::MouseCursor;

        PointerEvent pointerEvent (const Event& e) { return PointerEvent::from (e.e); }
        RollPanels& panels (Target& t) { return t.ctx.panels; }
        hover::HoverState& hs (Target& t) { return t.mouse.hovering; }

        // ---- 1 to 3: what every move updates ----
        bool hintBubble (Target& t, const Event& e)
        {
            // Both calls run before any row can claim the move, so the tool hint keeps up even
            // when a modal or an overlay takes the pointer afterwards.
            startHintPoll (t.ctx, t.mouse);
            updateToolHint (t.ctx, t.mouse, e.e.position); // the bubble sits at the exact pointer
            return false;
        }

        bool dragMidiTooltip (Target& t, const Event& e)
        {
            // Works on the change only: while the answer stays the same the method leaves early,
            // so the tooltip is set and the button repainted once on entry and once on exit. An
            // open modal counts as not being over the button, so the first move after one opens
            // also takes the tooltip away.
            auto& h = hs (t);
            const bool over = !panels (t).anyModalOpen() && holds (panels (t).exportButton, e.p);
            if (over == h.dragMidiHovered)
                return false;
            h.dragMidiHovered = over;
            // Emptying the stored summary makes dragMidiButton see its next non-empty text as new
            // and repaint for it, even if the wording equals that of the last visit.
            h.dragMidiSummary = {};
            t.roll.setTooltip (over ? juce::String (hovertext::dragMidiTooltip) : juce::String());
            repaint (t, panels (t).exportButton.expanded (2.0f));
            return false;
        }

        // ---- 4: an open modal shadows the notes, the handles and the scan panel ----
        bool shadowingModal (Target& t, const Event&)
        {
            const auto& p = panels (t);
            // These three panels are answered by rows 9 to 11, which come before row 17, the
            // number in the gate's table entry, so they must not be shadowed. One of the flags is
            // enough to lift the gate, even if another modal is open at the same time.
            const bool passes = p.midiSettingsOpen || p.setPitchOpen || p.scanConfirmOpen;
            return p.anyModalOpen() && !passes;
        }

        // ---- 5: the tool overlays ----
        bool toolOverlays (Target& t, const Event& e)
        {
            // The order is a ranking: an open transform is asked first, then an active unison
            // adjustment, then the erase hover. Each is asked only if those before it declined.
            if (freetransform::hover (t.ctx, t.mouse, e.p, e.e.mods))
                return true; // the open transform owns the pointer over the roll
            if (auto& keys = t.roll.getKeys(); keys.unison.active)
            {
                // The key target is built only while the unison mode is active; otherwise this
                // step costs one flag test.
                KeyTarget kt {t.ctx, t.mouse, keys};
                if (quickDetuneMouseMove (kt, e.p))
                    return true;
            }
            if (presses::hoverErase (t.pointer, pointerEvent (e)))
            {
                cursor (t, C::CrosshairCursor);
                return true;
            }
            return false;
        }

        // ---- 6, 7: the card left by a control, the cursor left by a drag ----
        bool hintCardAnchor (Target& t, const Event& e)
        {
            auto& tip = panels (t).headerTip;
            // An empty title stands for no card, so the reset and its full repaint happen once
            // when the pointer leaves the anchor. The method still returns false, so the control
            // now under the pointer can put up its own card in the same move.
            if (tip.title.isNotEmpty() && !tip.anchor.contains (e.p))
            {
                tip = {};
                repaint (t);
            }
            return false;
        }
        // Claiming the move here is what protects the drag cursor: every row further down may set
        // a cursor of its own, and the last one set stays.
        bool transientDragCursor (Target& t, const Event& e) { return dircursor::keepsAt (t.ctx.component, e.e.getPosition()); }

        // ---- 8: the shortcut overlay's scroll thumb, lit under the pointer ----
        bool shortcutsThumb (Target& t, const Event& e)
        {
            auto* sc = panels (t).shortcuts;
            // The shortcut overlay is held by pointer and may be null, so it is tested before use
            // here and again in shortcutsCustomize.
            if (sc == nullptr)
                return false;
            if (!sc->open)
            {
                // With the overlay closed the flag is dropped without a repaint, so a thumb lit at
                // closing time does not come back lit when the overlay opens again and the pointer
                // is elsewhere.
                sc->shortcutsThumbHovered = false;
                return false;
            }
            // The emptiness test looks at the thumb before it is enlarged. An overlay with nothing
            // to scroll has an empty thumb, yet widening a 0 by 0 rectangle by 4 on each side
            // gives an 8 by 8 target that would catch the pointer.
            const bool over = holds (sc->scrollThumb.expanded (4.0f), e.p) && !sc->scrollThumb.isEmpty();
            // The exchange stores the new state and hands back the old one, so the thumb repaints
            // only on entering and leaving.
            if (std::exchange (sc->shortcutsThumbHovered, over) != over)
                repaint (t, sc->scrollThumb.expanded (4.0f));
            if (!over)
                return false;
            cursor (t, C::PointingHandCursor);
            return true;
        }

        // ---- 9 to 13: panels that take the whole move ----
        bool scanConfirm (Target& t, const Event& e)
        {
            if (!panels (t).scanConfirmOpen)
                return false;
            // While the confirmation is open it takes every move that reaches it, wherever the
            // pointer is; the extraction object merely picks which cursor to show.
            cursor (t, t.roll.getExtraction().scanAudioCursor (e.p));
            return true;
        }

        bool mpeRecordPanel (Target& t, const Event& e)
        {
            auto& p = panels (t);
            // An open settings panel claims only moves over its body. A move beside it goes on to
            // the chip and popup tests below, and from there to later rows.
            if (p.midiSettingsOpen && holds (toolmodals::controlRect (t.ctx.zones, midirecord::panelIndex, midirecord::body), e.p))
            {
                // Inside the panel its controls light up under the pointer; nothing below it hovers.
                cursor (t, midirecord::isOverControl (t.ctx.zones, e.p) ? C::PointingHandCursor : C::NormalCursor);
                repaint (t);
                return true;
            }
            // The popup's rectangle counts only while the popup is open, because the stored
            // rectangle alone does not say whether it is on screen.
            const bool onChip = holds (p.recordArm.chip, e.p), onPopup = p.recordArmOpen && holds (p.recordArm.popup, e.p);
            if (onChip || onPopup)
            {
                cursor (t, C::PointingHandCursor);
                t.mouse.hint = onChip ? "Click: what gets recorded  |  Right-click: capture + reduction settings" : "Click a row to arm or disarm it";
                repaint (t);
                return true;
            }
            // A move that gets past this row starts with an empty hint, so the text of a control
            // the pointer has left does not linger. Rows further down write their hint after this
            // point; moving one of them above this row would lose its text whenever it lets the
            // move pass.
            t.mouse.hint = {};
            return false;
        }

        bool setPitchPanel (Target& t, const Event& e)
        {
            if (!panels (t).setPitchOpen)
                return false;
            // Only the panel's buttons and segments light up under the pointer; nothing behind it does.
            if (setpitch::hoverMoved (t.roll, e.p))
                repaint (t);
            // The hovered index is read after hoverMoved has run for this move. An index below 0
            // means that no control is under the pointer, and the arrow is shown.
            cursor (t, t.roll.getSetPitchPanel().hovered >= 0 ? C::PointingHandCursor : C::NormalCursor);
            return true;
        }

        bool scanPanel (Target& t, const Event& e) { return t.roll.getExtraction().panelHover (e.p, t.nowMs); }

        bool navBar (Target& t, const Event& e)
        {
            // With the design panel open the navigator steps aside, even for a pointer right over
            // it, so that designPanel further down can answer.
            if (panels (t).designModalOpen)
                return false;
            const auto c = navigatorCursorAt (t.ctx, t.mouse, e.p);
            if (!c.has_value())
                return false;
            cursor (t, *c);
            return true;
        }

        bool expressionToggle (Target& t, const Event& e)
        {
            const auto& x = t.roll.getNotePass().expression;
            if (!holds (x.expressionTabRect, e.p))
                return false;
            cursor (t, C::PointingHandCursor);
            // The line shown depends on whether the expression panel is open at this moment, so it
            // is fetched anew on each move over the tab.
            t.mouse.hint = hovertext::expressionTabLine (t.ctx.state.expressionPanelOpen);
            repaint (t);
            return true;
        }

        bool keyColumnEdge (Target& t, const Event& e)
        {
            auto& h = hs (t);
            // During a resize the row claims the move wherever the pointer is, so the resize
            // cursor holds when the pointer runs ahead of the edge. The overKeyColumnEdge test
            // matters only when no resize is going on.
            const bool over = t.mouse.gestures.later.keyColumnResizing || topbarpress::overKeyColumnEdge (t.pointer, pointerEvent (e));
            // Stored before the early return, so the flag also falls back to false on a move that
            // has left the edge.
            h.keyColumnEdgeHovered = over;
            if (!over)
                return false;
            cursor (t, C::LeftRightResizeCursor);
            // toolStripAndTopBand empties this text, but it sits at row 23. Since the move is
            // claimed here, the line survives until a later move gets that far.
            h.hoverStatusHint = hovertext::keyColumnResizeLine;
            return true;
        }

        // ---- 16: the LFO overlay's handles ----
        bool curveHandles (Target& t, const Event& e) { return lfohover::hover (t, e); }

        // ---- 17 to 22: the modal panels' cursors ----
        bool tuningSnapPanel (Target& t, const Event& e)
        {
            auto& p = panels (t);
            if (!p.tuningPanelOpen)
                return false;
            cursor (t, tuningsnap::overControl (t.ctx.zones, e.p) ? C::PointingHandCursor : C::NormalCursor);
            // The panel repaints on each move, changed or not, with a margin of 4 around it.
            repaint (t, p.tuningSnapPanel.expanded (4.0f));
            return true;
        }

        bool arrowPanels (Target& t, const Event&)
        {
            // Neither panel has hover targets here: with one of them open the arrow is shown over
            // the whole roll and nothing below is asked.
            if (!panels (t).mpeDefaultsOpen && !panels (t).stretchOpen)
                return false;
            cursor (t, C::NormalCursor);
            return true;
        }

        bool designPanel (Target& t, const Event& e)
        {
            if (!panels (t).designModalOpen)
                return false;
            using H = designpanel::HoverCursor;
            const auto c = designpanel::hover (t.ctx.zones, panels (t), e.p);
            // The panel's answer has three outcomes that matter: crosshair, hand, and everything
            // else, which becomes the arrow.
            cursor (t, c == H::crosshair ? C::CrosshairCursor : c == H::hand ? C::PointingHandCursor : C::NormalCursor);
            repaint (t);
            return true;
        }

        bool quickBar (Target& t, const Event& e) { return hoverbars::quickBar (t, e); }

        bool otherModals (Target& t, const Event& e)
        {
            // Three cards are asked in turn, and the first that is open wins. If the swap card and
            // the playback settings are both open, the swap card gets the move and the playback
            // hover index keeps its last value.
            if (adjusttiming::panelMouseMove (t.roll, e.p))
                return true; // no other hover while the Adjust Timing panel is open
            auto& p = panels (t);
            if (p.synthSwapOpen)
            {
                // The swap card asks first: only its two buttons take a click.
                cursor (t, holds (p.synthSwapConfirm, e.p) || holds (p.synthSwapCancel, e.p) ? C::PointingHandCursor : C::NormalCursor);
                return true;
            }
            if (!p.playbackSettingsOpen)
                return false;
            // The card lies over the whole roll: only its close box, its switch row and its buttons
            // light up, and the card repaints on every move.
            using namespace toolmodals;
            // The value -1 means no control. The loop does not stop at a hit, so where two
            // rectangles overlap the later one in the list wins: a point in both cancelButton and
            // applyButton gives applyButton.
            int over = -1;
            for (const int control : {closeButton, auditionRow, cancelButton, applyButton})
                if (holds (controlRect (t.ctx.zones, playbackIndex, control), e.p))
                    over = control;
            p.playbackHovered = over;
            repaint (t, controlRect (t.ctx.zones, playbackIndex, body).expanded (4.0f));
            cursor (t, over >= 0 ? C::PointingHandCursor : C::NormalCursor);
            return true;
        }

        // ---- 23: the tool strip, the curve-lane buttons, the top band ----
        bool toolStripAndTopBand (Target& t, const Event& e)
        {
            // Emptied before the strip and the band are asked, so a status line from an earlier
            // move goes away unless something under the pointer writes one again.
            hs (t).hoverStatusHint = {};
            return hoverbars::toolStripAndTopBand (t, e);
        }

        // ---- 25: the ruler's markers and the buttons and panels over the grid ----
        bool dragMidiButton (Target& t, const Event& e)
        {
            auto& p = panels (t);
            const bool over = holds (p.exportButton, e.p);
            // This flag is separate from the one dragMidiTooltip keeps. That row runs ahead of the
            // modal gate, while this one changes only when a move gets down to row 25.
            if (over != p.exportButtonHovered)
            {
                p.exportButtonHovered = over;
                repaint (t);
            }
            if (!over)
                return false;
            // The dragging hand shows that there is something to drag out; with no notes to render
            // the button offers only a click.
            cursor (t, t.roll.hasRenderableNotes() ? C::DraggingHandCursor : C::PointingHandCursor);
            const auto summary = t.roll.describeDragMidiExport();
            t.mouse.hint = summary;
            // The hint is renewed on every move, but the repaint waits for a different text, so
            // moving about on the button does not redraw the roll each time.
            if (summary != hs (t).dragMidiSummary)
            {
                hs (t).dragMidiSummary = summary;
                repaint (t);
            }
            return true;
        }

        // The three buttons above the quick-action bar (the side buttons where it drew none).
        bool quickBarButtons (Target& t, const Event& e)
        {
            // An open help overlay lies over these buttons, so the move is left for the
            // helpOverlay row.
            if (panels (t).helpOverlayOpen)
                return false;
            for (const auto b : {RollButton::statesButton, RollButton::linkButton, RollButton::helpButton})
                if (holds (t.pointer.buttonBounds (b), e.p))
                {
                    cursor (t, C::PointingHandCursor);
                    return true;
                }
            return false;
        }

        bool statesPanel (Target& t, const Event& e)
        {
            auto& p = panels (t);
            auto& sp = p.states;
            // The help circle lights up under the pointer, and goes dark again wherever the pointer went.
            const bool overHelp = p.statesPanelOpen && !p.helpOverlayOpen && holds (sp.help, e.p);
            if (std::exchange (sp.helpHovered, overHelp) != overHelp)
                repaint (t, sp.help.expanded (3.0f));
            // Comes after the help circle's update, so a circle that was lit has already been
            // darkened when the pointer is off the panel or the help overlay has covered it.
            if (!p.statesPanelOpen || p.helpOverlayOpen || !holds (sp.panel, e.p))
                return false;
            const bool overTiming = std::any_of (sp.timing.begin(), sp.timing.end(), [&e] (const auto& r) { return holds (r, e.p); });
            const bool overChip = std::any_of (sp.chips.begin(), sp.chips.end(), [&e] (const auto& c) { return holds (c.rect(), e.p); });
            // All clickable parts share the hand, but only the help circle and the timing
            // rectangles carry a hint. The rest of the panel still claims the move with the arrow,
            // so nothing behind it reacts.
            const bool clickable = overHelp || overTiming || overChip || holds (sp.close, e.p) || holds (sp.log, e.p);
            cursor (t, clickable ? C::PointingHandCursor : C::NormalCursor);
            if (overHelp)
                t.mouse.hint = statespanel::helpHint();
            else if (overTiming)
                t.mouse.hint = statespanel::timingHint();
            return true;
        }

        bool shortcutsCustomize (Target& t, const Event& e)
        {
            const auto* sc = panels (t).shortcuts;
            // In edit mode the button is not a hover target, so the move goes on to later rows.
            if (sc == nullptr || !sc->open || sc->editMode || !holds (sc->customiseButton, e.p))
                return false;
            cursor (t, C::PointingHandCursor);
            return true;
        }

        // The small button in the note area's lower left corner.
        bool cornerButton (Target& t, const Event& e)
        {
            const float ui = currentUiScaleFactor();
            const auto area = t.pointer.noteArea();
            // Position and size all grow with the UI scale. With a scale of 1 and a note area
            // whose left edge is 80 and bottom is 600, the button spans 86 to 104 across and 575
            // to 595 down; with a scale of 2 it spans 92 to 128 and 550 to 590.
            const juce::Rectangle<float> button (area.getX() + 6.0f * ui, area.getBottom() - 25.0f * ui, 18.0f * ui, 20.0f * ui);
            if (!holds (button, e.p))
                return false;
            cursor (t, C::PointingHandCursor);
            return true;
        }

        // The pill shown while the computer keyboard plays notes.
        bool keyboardBanner (Target& t, const Event& e)
        {
            if (!holds (panels (t).keyboardWarning, e.p))
                return false;
            cursor (t, C::PointingHandCursor);
            return true;
        }

        bool helpOverlay (Target& t, const Event& e)
        {
            auto& p = panels (t);
            const bool inside = p.helpOverlayOpen && holds (p.help.panel, e.p);
            // Asked before the inside test, so that a move which has just left the panel can still
            // change what is lit there. Only moves inside the panel are claimed afterwards.
            if (help::hover (p, e.p))
                repaint (t, p.help.panel);
            if (!inside)
                return false;
            cursor (t, help::overControl (p, e.p) ? C::PointingHandCursor : C::NormalCursor);
            return true;
        }

        bool preferencesPanel (Target& t, const Event& e)
        {
            auto& p = panels (t);
            if (!p.preferencesOpen)
                return false;
            // The panel's hover colours and a pressed slider follow the pointer.
            auto env = preferencesEnvironment (t.ctx);
            // Runs before the cursor is chosen and on every move while the panel is open, inside
            // or outside it, so a slider held down keeps following a pointer that has slipped off
            // the panel.
            prefs::move (t.ctx.zones, p, e.p, env);
            cursor (t, prefs::isClickable (t.ctx.zones, e.p) ? C::PointingHandCursor : C::NormalCursor);
            repaint (t);
            return true;
        }

        bool cameraPanel (Target& t, const Event& e)
        {
            // Like the preferences, the open camera settings claim the move even beside the panel,
            // which keeps the link panel and the tools below from reacting.
            if (!panels (t).cameraSettingsOpen)
                return false;
            cursor (t, menupanels::overCameraControl (t.ctx.zones, e.p) ? C::PointingHandCursor : C::NormalCursor);
            repaint (t);
            return true;
        }

        // The note design picker's pitch band: the edge under the pointer is drawn stronger.
        bool pitchBandEdge (Target& t, const Event& e)
        {
            if (!t.ctx.state.pitchColourBand.shown)
                return false;
            const int edge = t.roll.hitTestPitchColourBandEdge (e.p.x, e.p.y);
            auto& props = t.roll.getProperties();
            // The highlighted edge lives in the component's property set rather than in the hover
            // record, and is written only when it differs, so a pointer resting on one edge causes
            // no further repaints.
            if ((int) props[pitchBandHighlightKey] != edge)
            {
                props.set (pitchBandHighlightKey, edge);
                repaint (t);
            }
            // Lets the move through even when an edge is hit: this row only changes the highlight,
            // and a later row decides the cursor.
            return false;
        }

        bool linkPanel (Target& t, const Event& e)
        {
            const auto& card = panels (t).headerTip;
            // The card is a reference to the live object, so its three texts must be copied before
            // linkpress::hover gets the panels and may rewrite them. Taken afterwards, the copy
            // would equal the card and no change would be noticed.
            const auto before = std::make_tuple (card.title, card.body, card.hint);
            const auto c = linkpress::hover (panels (t), t.ctx.processor, e.p, t.nowMs);
            // Only a card with new text arms the timer. Moving about on the same row keeps the
            // wait that is already running instead of starting it over.
            if (card.title.isNotEmpty() && std::make_tuple (card.title, card.body, card.hint) != before)
                armHintCard (t); // a row's new card waits its 500 ms on the roll's timer
            if (!c.has_value())
                return false;
            cursor (t, *c);
            return true;
        }

        // ---- 26 to 28: the Stamp ghost, the loop flag, the repeat span and the ruler ----
        bool stampTracking (Target& t, const Event& e)
        {
            // The position is noted for every tool, before the tool test, so it is already current
            // when the Stamp tool is chosen.
            t.roll.noteStampMouse (e.p);
            if (t.ctx.state.currentTool != 5)
                return false;
            // A sounding chord follows the pointer from row to row.
            auto& a = t.roll.getPlumbing().chord;
            auto& row = hs (t).stampAuditionRow;
            // A row of -1 means that no chord is being followed. It is set again as soon as
            // nothing sounds, so the next chord takes its own starting row instead of jumping from
            // the last one.
            if (!t.ctx.state.chordSounding || a.soundingNotes.empty() || t.ctx.processor == nullptr)
            {
                row = -1;
                return false;
            }
            const int under = t.ctx.view.yToNoteNumber (e.p.y);
            if (row < 0)
                row = under; // the chord sounds where the pointer was when it started
            // Example: a chord starts with the pointer on row 60, so row becomes 60 and nothing
            // more happens. Moving to 62 stops it and sounds it again at 62; further moves inside
            // row 62 do nothing. Above 127 or below 0 the last chord just keeps sounding.
            if (under < 0 || under > 127 || under == row)
                return false;
            attachPointerAudition (t.ctx, t.mouse);
            // The old notes are stopped before the new chord is built. Both calls work on the same
            // audition and the same record of sounding notes, so the order must stay: silencing
            // last would cut off the new chord.
            chordtones::silence (t.mouse.audition, a, true);
            row = under;
            ChordBuildContext chord;
            chord.selection = &t.roll.getChords().selection;
            chord.snapToScale = [&t] (int note) { return t.roll.snapNoteToScale (note); };
            chordtones::sound (t.mouse.audition, a, chord, under);
            repaint (t);
            return false;
        }

        bool loopFlag (Target& t, const Event& e) { return hoverbars::loopFlag (t, e); }

        bool repeatSpan (Target& t, const Event& e)
        {
            // The span is asked for a hover only when it is visible; the short circuit keeps a
            // hidden one from being touched.
            if (!repeat::visible (t.pointer) || !repeat::hover (t.pointer, pointerEvent (e)))
                return false;
            repaint (t);
            return true;
        }

        // The ruler's sound switch: its state and what the ruler's sounds are, the hand; its square
        // lights (the run below darkens it once the pointer is elsewhere).
        bool rulerSoundToggle (Target& t, const Event& e)
        {
            if (!holds (rulersound::recorded (t.ctx.zones), e.p))
                return false;
            hs (t).rulerSoundHovered = true;
            t.mouse.hint = hovertext::rulerSoundLine (AppSettings::instance().getRulerSound());
            cursor (t, C::PointingHandCursor);
            repaint (t);
            return true;
        }

        // The selection box's warp hint: its chip and its dismiss box.
        bool warpHintPill (Target& t, const Event& e)
        {
            const auto& p = panels (t);
            if (!holds (p.warpHintChip, e.p) && !holds (p.warpHintDismiss, e.p))
                return false;
            cursor (t, C::PointingHandCursor);
            return true;
        }

        // ---- 29: the tool under the pointer ----
        // The handles of the selected notes' box and of the selected points' box.
        bool boxHandles (Target& t, const Event& e)
        {
            const int tool = t.ctx.state.currentTool;
            // The notes' box has handles only with tool 2, while the points' box below is tried
            // with any tool as long as a group is selected. Where both boxes overlap, the notes'
            // handle wins.
            if (tool == 2 && t.pointer.selectionBoxHandleAt (e.p.x, e.p.y) >= 0)
            {
                cursor (t, C::PointingHandCursor);
                repaint (t);
                return true;
            }
            if (!t.roll.hasGroupSelection())
                return false;
            const int handle = t.pointer.pointBoxHandleAt (e.p.x, e.p.y);
            if (handle < 0)
                return false;
            // Index 8 moves the points; the indices below it scale them.
            if (handle == 8)
            {
                cursor (t, C::DraggingHandCursor);
                t.mouse.hint = "Drag to move selected points";
                return true;
            }
            static constexpr C::StandardCursorType corners[] = {C::TopLeftCornerResizeCursor, C::UpDownResizeCursor,
                                                                C::TopRightCornerResizeCursor, C::LeftRightResizeCursor};
            // Four shapes serve eight handles, because handles on opposite sides are four apart
            // and resize along the same line. Handle 6 gives 6 % 4 = 2, the top-right shape, the
            // same as handle 2; handle 7 gives 3, left-right, like handle 3.
            cursor (t, corners[handle % 4]);
            t.mouse.hint = "Drag to scale selected points";
            return true;
        }

        // The snapped crosshair of the Cut and Point tools, by the keys held now: the Cut tool
        // snaps x to the grid unless Alt is held and centres y on the row with Shift; the Point
        // tool snaps x with Ctrl and centres y with Alt. Shown only when it snaps something.
        void snapGuide (Target& t, const Event& e, bool cutTool)
        {
            // The keys come from the live state, not from the event, so the guide goes by what is
            // held when this runs.
            const juce::ModifierKeys mods (t.mouse.liveModifiers());
            const auto& view = t.ctx.view;
            const bool snapX = cutTool ? !mods.isAltDown() : mods.isCtrlDown();
            const bool onRow = cutTool ? mods.isShiftDown() : mods.isAltDown();
            juce::Point<float> at = e.p;
            // The x position goes to beats, is snapped there, and comes back to pixels, so the
            // guide lands on the grid at any zoom or scroll position.
            if (snapX)
                at.x = view.beatToX (t.pointer.snapBeat (view.xToBeat (at.x)));
            // Going through the note number drops the position within the row, and half a row
            // height is then added. With rows 16 high and a row that starts at y 320, any y inside
            // it becomes 328.
            if (onRow)
                at.y = view.noteNumberToY (view.yToNoteNumber (at.y)) + view.getRowHeight() * 0.5f;
            const bool shown = snapX || onRow;
            auto& p = panels (t);
            // Compared before the flag is overwritten. Letting go of the key turns shown to false
            // while changed is true, which gives the one last repaint that removes the guide.
            const bool changed = p.crosshairShown != shown;
            p.crosshairShown = shown;
            if (shown)
                p.crosshairPointer = at;
            if (shown || changed)
                repaint (t); // the guide follows the pointer
        }

        // The Point tool over the notes: a selected bent note's end arrowhead lights up, a pitch
        // point's Bezier handle shows the hand, a note the move cursor; then the guide.
        bool pointTool (Target& t, const Event& e)
        {
            auto& st = t.ctx.state;
            const notehits::Scene scene {t.ctx.view, st.selection, t.ctx.model.localNotes, currentUiScaleFactor()};
            // The end arrowhead is tried first, then the Bezier handle, then the note body, and
            // the first hit sets the cursor. The small targets come ahead of the note because they
            // can lie on top of it.
            const int end = notehits::hitTestEndHandle (scene, st, e.p.x, e.p.y);
            if (std::exchange (st.endHandleHoverNote, end) != end)
                repaint (t);
            const auto move = t.roll.getCursors().fourWayMove().cursor;
            if (end >= 0)
                cursor (t, move);
            else if (t.pointer.hitTestBezierHandle (e.p.x, e.p.y).first >= 0)
            {
                cursor (t, C::PointingHandCursor);
                t.mouse.hint = "Drag to adjust bezier handle  |  Alt+Click point: reset handles";
            }
            else if (t.pointer.findNoteIdAt (e.p.x, e.p.y, false) >= 0)
                cursor (t, move);
            // Reached whichever target was hit, so the guide also shows over handles and notes.
            snapGuide (t, e, false);
            return true;
        }

        // The Brush panel: the hand over its controls, the arrow elsewhere on it; its swatches light
        // under the pointer, so the panel repaints while the pointer is on it and once as it leaves.
        bool brushPanel (Target& t, const Event& e)
        {
            const auto layout = t.pointer.brushPanelLayout();
            // A reference to the flag kept from the previous move. The repaint test needs the old
            // value, so it has to come before the flag is overwritten below.
            auto& lit = hs (t).brushPanelHovered;
            const bool inside = holds (layout.panel, e.p);
            if (inside || lit)
                repaint (t, layout.panel.expanded (2.0f));
            lit = inside;
            if (!inside)
                return false;
            bool onControl = false;
            for (const auto& r : {layout.header, layout.simplifySlider, layout.snapToggle, layout.clearColour, layout.colourButton})
                onControl = onControl || holds (r, e.p);
            for (const auto& r : layout.recentColours)
                onControl = onControl || holds (r, e.p);
            cursor (t, onControl ? C::PointingHandCursor : C::NormalCursor);
            return true;
        }

        // The Perform tool: the hand over its gear and open panel. Its painter lights the row under
        // the pointer and writes the pitch beside it, so the old and the new row strip and read-out
        // box repaint on every move, and nothing else.
        bool performTool (Target& t, const Event& e)
        {
            const auto& o = panels (t).performOverlay;
            // The panel's rectangle counts only while the panel is open; the gear is always live.
            // Neither ends the method, so the row strip and the read-out follow the pointer here
            // too.
            if (holds (o.gear, e.p) || (o.panelOpen && holds (o.panel, e.p)))
                cursor (t, C::PointingHandCursor);
            const auto& view = t.ctx.view;
            auto& d = t.mouse.decorations;
            const int row = view.yToNoteNumber (e.p.y);
            // The value kNone marks that no row or label has been drawn yet, so the first move has
            // no old area to restore. Going from row 60 to 62 repaints strip 60, then strip 62,
            // then the old label box and the new one.
            if (d.performHoverPitch != hover::kNone && d.performHoverPitch != row)
                repaint (t, hover::performRowBounds (view, d.performHoverPitch).toFloat());
            repaint (t, hover::performRowBounds (view, row).toFloat());
            if (d.performLabelX != hover::kNone)
                repaint (t, hover::performLabelBounds (d.performLabelX, d.performLabelY).toFloat());
            const auto at = e.p.toInt();
            repaint (t, hover::performLabelBounds (at.x, at.y).toFloat());
            // Stored last, because the repaints above still need the previous row and label
            // position; written earlier, the old strip and read-out would stay on screen.
            d.performHoverPitch = row;
            d.performLabelX = at.x;
            d.performLabelY = at.y;
            return true;
        }

        bool toolHover (Target& t, const Event& e)
        {
            // Box handles come before everything else, as they lie over the notes and must keep
            // their own cursor; the general cursor set next would replace it.
            if (boxHandles (t, e))
                return true;
            auto& roll = t.roll;
            const int tool = t.ctx.state.currentTool;
            // Sets a base cursor for the tool and the position. The branches below either replace
            // it or return and let it stand.
            cursor (t, rollCursorAt (roll.getCursors(), t.ctx.view, t.ctx.state, e.p,
                                     [&roll] (int row) { return juce::Colour (roll.getBrushColourForPitch (row)); }));
            // Removes a guide left on screen by another tool. Tool 1 is left out because pointTool
            // settles the flag itself through snapGuide.
            if (auto& p = panels (t); tool != 1 && p.crosshairShown)
            {
                p.crosshairShown = false; // the Cut tool shows it again below
                repaint (t);
            }
            if (tool != 1 && panelcursors::saveStampForm (t, e))
                return true;
            // Called for each tool that gets this far; it returns the area whose highlight
            // changed, and an empty area needs no repaint. The test matters because the repaint
            // helper takes an empty area to mean the whole roll.
            const auto lit = expression::trackPointer (roll.getNotePass().expression, t.ctx.view, t.ctx.state, t.ctx.model.localNotes, e.p);
            if (!lit.isEmpty())
                repaint (t, lit.toFloat());
            if ((tool == 0 || tool == 7) && expressionhover::hover (t, e))
                return true;
            camerapath::hover (t.pointer, e.p.x, e.p.y);
            if (tool == 4 && brushPanel (t, e))
                return true;
            if (tool == 5 && (panelcursors::stampPanel (t, e) || panelcursors::stampGhostButton (t, e)))
                return true;
            // Comes before the note-area test, so the Perform tool's highlight also follows the
            // pointer outside that area and over floating panels.
            if (tool == 6)
                return performTool (t, e);
            // Off the notes, or over a floating panel, the base cursor stands and the move is
            // still claimed; no note below is tested.
            if (!t.pointer.noteArea().contains (e.p) || t.roll.isOverFloatingPanel (e.p.x, e.p.y))
                return true;
            if (tool == 0)
                return pencilhover::hover (t, e);
            if (tool == 1)
                return pointTool (t, e);
            if (tool == 3)
            {
                snapGuide (t, e, true);
                return true;
            }
            // Select, Brush and Stamp show the move cursor over what a press would move.
            const int note = t.pointer.findNoteIdAt (e.p.x, e.p.y, false);
            // With tool 2 a note must be selected to count; with 4 or 5 any note will do. Over an
            // unselected note the Select tool therefore keeps its own cursor, while the Brush
            // shows the move cursor on that same note.
            const bool movable = tool == 2 ? note >= 0 && t.ctx.state.selection.isSelected (note) : (tool == 4 || tool == 5) && note >= 0;
            if (movable)
                cursor (t, t.roll.getCursors().fourWayMove().cursor);
            return true;
        }

        // The order of the lines is the order in which the rows are asked. Numbers repeat (25 and
        // 28 cover several rows), so only the name identifies a row, and run compares against one
        // of these names: renaming rulerSoundToggle here means changing it there too. That row
        // must also stay ahead of rulerBand, so the switch is asked before the ruler around it.
        const Row table[] = {
            {1, "hintBubble", nullptr, hintBubble, true},
            {2, "timeSelectionEdges", nullptr, hoverbars::timeSelectionEdges, true},
            {3, "dragMidiTooltip", nullptr, dragMidiTooltip, true},
            {4, "modalGate", shadowingModal, nullptr, false, 17},
            {5, "toolOverlays", nullptr, toolOverlays},
            {6, "hintCardAnchor", nullptr, hintCardAnchor, true},
            {7, "transientDragCursor", nullptr, transientDragCursor},
            {8, "shortcutsThumb", nullptr, shortcutsThumb},
            {9, "scanConfirm", nullptr, scanConfirm},
            {10, "mpeRecordPanel", nullptr, mpeRecordPanel},
            {11, "setPitchPanel", nullptr, setPitchPanel},
            {12, "scanPanel", nullptr, scanPanel},
            {13, "navBar", nullptr, navBar},
            {14, "expressionToggle", nullptr, expressionToggle},
            {15, "keyColumnEdge", nullptr, keyColumnEdge},
            {16, "curveHandles", nullptr, curveHandles},
            {17, "tuningSnapPanel", nullptr, tuningSnapPanel},
            {18, "arrowPanels", nullptr, arrowPanels},
            {19, "designPanel", nullptr, designPanel},
            {20, "quickBar", nullptr, quickBar},
            {21, "exportPanel", nullptr, panelcursors::exportPanel},
            {22, "otherModals", nullptr, otherModals},
            {23, "toolStripAndTopBand", nullptr, toolStripAndTopBand},
            {24, "timeSelection", nullptr, hoverbars::timeSelection},
            {25, "triggerCues", nullptr, hoverbars::triggerCues},
            {25, "dragMidiButton", nullptr, dragMidiButton},
            {25, "quickBarButtons", nullptr, quickBarButtons},
            {25, "statesPanel", nullptr, statesPanel},
            {25, "shortcutsCustomize", nullptr, shortcutsCustomize},
            {25, "cornerButton", nullptr, cornerButton},
            {25, "keyboardBanner", nullptr, keyboardBanner},
            {25, "helpOverlay", nullptr, helpOverlay},
            {25, "preferencesPanel", nullptr, preferencesPanel},
            {25, "pitchBandEdge", nullptr, pitchBandEdge},
            {25, "notePicker", nullptr, panelcursors::notePicker},
            {25, "cameraPanel", nullptr, cameraPanel},
            {25, "linkPanel", nullptr, linkPanel},
            {26, "stampTracking", nullptr, stampTracking, true},
            {27, "loopFlag", nullptr, loopFlag},
            {28, "repeatSpan", nullptr, repeatSpan},
            {28, "warpHintPill", nullptr, warpHintPill},
            {28, "rulerSoundToggle", nullptr, rulerSoundToggle},
            {28, "rulerBand", nullptr, hoverbars::rulerBand, true},
            {29, "toolHover", nullptr, toolHover},
        };
    } // namespace

    // The span points at the static table, so it stays valid for as long as the program runs.
    std::span<const Row> rows() { return table; }

    // A later call in the same move replaces an earlier one, which is how toolHover can set a
    // general cursor first and refine it afterwards.
    void cursor (Target& t, const juce::MouseCursor& c) { t.ctx.component.setMouseCursor (c); }
    void cursor (Target& t, juce::MouseCursor::StandardCursorType c) { t.ctx.component.setMouseCursor (standardCursor (c)); }

    void setHoverHint (Target& t, juce::Rectangle<float> anchor, const juce::String& title, const juce::String& body,
                       const juce::String& tip)
    {
        auto& card = t.ctx.panels.headerTip;
        // Worked out before headertip::show gets the card, while it still holds the previous text.
        // A control can thus call this on every move: show is called each time, but the wait is
        // armed only for new text.
        const bool fresh = card.title != title || card.body != body || card.hint != tip;
        headertip::show (card, title, body, tip, anchor, t.nowMs);
        if (fresh)
            armHintCard (t);
    }

    void armHintCard (Target& t)
    {
        t.ctx.state.hoverHintPending = true;
        // Takes over the time already stored in the card, so the card must have been filled in
        // before this is called. The timer is woken last, when the pending flag and the time are
        // both in place.
        t.ctx.state.hoverHintShowAt = t.ctx.panels.headerTip.showAtMs;
        t.roll.wakeTimer();
    }

    void repaint (Target& t, juce::Rectangle<float> area)
    {
        // An empty area means the whole roll, which is what a call without an area relies on, and
        // it is logged as an empty rectangle. Other areas are rounded outwards to whole pixels, so
        // a span from 10.4 to 20.2 becomes 10 to 21 and no edge is cut off.
        const auto whole = area.isEmpty() ? juce::Rectangle<int>() : area.getSmallestIntegerContainer();
        t.mouse.hovering.repaints.push_back (whole);
        if (whole.isEmpty())
            t.ctx.repaint();
        else
            t.ctx.repaint (whole);
    }

    chain::Taker run (PianoRollEditor& roll, RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        // The clock is read once here, so all handlers of this move work with the same time.
        Target t {roll, ctx, mouse, RollPointerAdapter (ctx, mouse), ctx.hooks.clocks.hiResMs()};
        // Handlers test against the whole-pixel position turned into floats; the sub-pixel one
        // stays available through the event itself, and hintBubble uses it.
        const Event ev {e, e.getPosition().toFloat()};
        auto& h = mouse.hovering;
        // Must come before the walk: the list then holds just the repaints this move asked for
        // through the helper.
        h.repaints.clear();
        const auto taker = chain::run<Target, Event> (rows(), t, ev);
        h.answeredStep = taker.number;
        // When no row took the move the name can be null, and it is stored as empty text so that
        // the comparison below still works.
        h.answeredName = taker.name != nullptr ? taker.name : "";
        // rulerSoundToggle only ever turns the light on. A move claimed by an earlier row never
        // gets to it, so the light has to be turned off here, after the walk, by checking who
        // answered. This repaint is logged with the others of the move.
        if (h.rulerSoundHovered && h.answeredName != "rulerSoundToggle")
        {
            h.rulerSoundHovered = false;
            repaint (t, rulersound::recorded (ctx.zones).expanded (2.0f));
        }
        return taker;
    }
} // namespace quillotone::hoverchain
