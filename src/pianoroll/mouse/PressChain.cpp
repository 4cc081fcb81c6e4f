/*
 * Routes each mouse press through one ordered table of rows until a row takes it. run resets the
 * per-gesture state, answers two modifier chords itself and then walks the table, where a test
 * says whether a row applies and its press function says whether the press was used. A few rows
 * never take a press: they set focus, hover and gesture flags that later rows read, so moving them
 * changes what those rows see. The erase and scrub functions at the end share the same gesture
 * state, which run primes for them.
 */
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/expression/CurveLaneButtons.h"

#include "pianoroll/menus/RightPress.h"
#include "pianoroll/mouse/CameraTool.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/HoldErase.h"
#include "pianoroll/mouse/HoverTexts.h"
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PointDrawing.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "pianoroll/mouse/SmartCopyUnlink.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "pianoroll/panels/TopBarPress.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::presses
{
    namespace
    {
        using P = RollPanel;

        bool open (const RollPointer& r, P p) { return r.isPanelOpen (p); }
        // Looks at the bounds alone. Callers pair it with open, so that a closed panel does not
        // claim presses.
        bool inside (const RollPointer& r, P p, const PointerEvent& e) { return r.panelBounds (p).contains (e.x, e.y); }
        bool anyModal (const RollPointer& r) { return r.isAnyModalOpen(); }
        // Gate for the rows that belong to the bare roll: an open modal switches them off.
        bool canvas (RollPointer& r, const PointerEvent&) { return !anyModal (r); }
        // The stricter gate. Rows that use plain canvas can still answer while the Scan Audio
        // dialog is open.
        bool canvasScanClosed (RollPointer& r, const PointerEvent&) { return !anyModal (r) && !open (r, P::scanAudio); }
        bool inGrid (const RollPointer& r, const PointerEvent& e) { return r.noteArea().contains (e.x, e.y); }
        // Swallows the press without acting, so that nothing beneath sees it.
        bool takeAll (RollPointer&, const PointerEvent&) { return true; }

        // ---- Canvas regions ----
        bool helpInside (RollPointer& r, const PointerEvent& e) { return canvas (r, e) && open (r, P::helpOverlay) && inside (r, P::helpOverlay, e); }
        bool helpFocus (RollPointer& r, const PointerEvent&)
        {
            r.takeFocusAndStartTimer();
            r.setHoveredNote (-1);
            return false; // then the overlay's buttons, row 14
        }
        // The States card floats over the mesh: its presses are its own (it says why states wait).
        bool freeTransform (RollPointer& r, const PointerEvent& e)
        {
            return canvas (r, e) && r.freeTransformActive() && !r.buttonBounds (RollButton::statesPanel).contains (e.x, e.y);
        }
        // The handler's own answer is passed on, so a press it declines continues down the table.
        bool freeTransformPress (RollPointer& r, const PointerEvent& e) { return r.handleFreeTransformPress (e); }
        bool unison (RollPointer& r, const PointerEvent& e) { return canvas (r, e) && r.unisonPreviewActive(); }
        bool unisonPress (RollPointer& r, const PointerEvent& e) { return r.quickDetunePress (e); }
        bool holdErase (RollPointer& r, const PointerEvent& e)
        {
            // startEraseStroke repeats the key, button and area checks but not the modal one,
            // which comes in here through canvas.
            return canvas (r, e) && r.isHoldEraseKeyDown() && e.left && !e.right && inGrid (r, e);
        }
        bool eraseRow (RollPointer& r, const PointerEvent& e) { return startEraseStroke (r, e); }

        // Step 7: hover and focus (before the regions that need the Scan Audio modal closed).
        bool hoverAndFocus (RollPointer& r, const PointerEvent& e)
        {
            // Above the grid no note is looked up, so a press on the ruler or the bars clears the
            // hover.
            const int hovered = e.y >= r.noteArea().getY() ? r.findNoteIdAt (e.x, e.y, false) : -1;
            r.setHoveredNote (hovered);
            // run has set this to false already, so it stays false for a press that an earlier row
            // took.
            r.gestures().pressedOnNote = hovered >= 0;
            r.takeFocusAndStartTimer();
            return false;
        }
        // Step 8: a gesture left by a lost release goes before anything new is armed.
        bool staleReset (RollPointer& r, const PointerEvent&)
        {
            // Reached only by presses that the rows above it did not take.
            r.gestures().resetStaleGestures();
            return false;
        }
        // Step 9: modal entry.
        bool modalEntryTest (RollPointer& r, const PointerEvent&) { return anyModal (r); }
        // Prepares the roll for the open modal and lets go of the press, which the panel's own row
        // further down then gets.
        bool modalEntry (RollPointer& r, const PointerEvent&)
        {
            r.takeFocusAndStartTimer();
            r.setHoveredNote (-1);
            return false;
        }

        // The Scan Audio dialog counts as a modal: it is tested before the other modals' entry.
        bool scanAudio (RollPointer& r, const PointerEvent&) { return open (r, P::scanAudio); }
        // True whatever the dialog answers: a press it has no use for must not reach the roll
        // behind it.
        bool scanAudioPress (RollPointer& r, const PointerEvent& e)
        {
            r.scanPanelPress (e); // the dialog's press, while it is open
            return true;
        }
        bool savePattern (RollPointer& r, const PointerEvent& e) { return canvasScanClosed (r, e) && open (r, P::savePatternForm); }
        // The comma drops the handler's result and returns true, so the form takes the press even
        // where it hits nothing. The other press functions written this way work alike.
        bool savePatternPress (RollPointer& r, const PointerEvent& e) { return r.saveStampFormPress (e), true; }
        // Does not ask canvas: the overlay's buttons answer on the strength of the panel being
        // open and under the pointer.
        bool helpButtons (RollPointer& r, const PointerEvent& e) { return open (r, P::helpOverlay) && inside (r, P::helpOverlay, e); }
        bool helpPress (RollPointer& r, const PointerEvent& e) { return r.pressHelpOverlay (e), true; }

        // ---- Modal panels: each takes every press while open ----
        template <P panel> bool modal (RollPointer& r, const PointerEvent&) { return open (r, panel); }
        bool midiSettingsPress (RollPointer& r, const PointerEvent& e) { return r.pressMidiSettingsPanel (e), true; }
        template <P panel> bool toolModalPress (RollPointer& r, const PointerEvent& e) { return r.pressToolModal (panel, e), true; }
        // Unlike its neighbours this returns the handler's answer instead of a fixed true.
        bool adjustTimingPress (RollPointer& r, const PointerEvent& e) { return r.handleAdjustTimingPress (e); }
        template <P panel> bool menuPanelPress (RollPointer& r, const PointerEvent& e) { return r.pressMenuPanel (panel, e), true; }
        bool linkPanel (RollPointer& r, const PointerEvent& e)
        {
            // The dialog claims a press anywhere, the panel only one inside its bounds.
            return open (r, P::synthLinkDialog) || (open (r, P::linkPanel) && inside (r, P::linkPanel, e));
        }
        bool linkPanelPress (RollPointer& r, const PointerEvent& e) { return r.pressLinkPanel (e); }
        // What the press lies on, for the regions below: never takes the press.
        bool classifyNoteUnderPress (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            const int id = r.findNoteIdAt (e.x, e.y, false);
            const int current = r.currentNoteId();
            // Example: note 3 is current and note 7 is pressed. The flag is true if 7 is not
            // selected, and false for a press on 3, on a selected note or on empty grid.
            g.pressOnOtherUnselectedNote = id >= 0 && id != current && !r.isNoteSelected (id);
            // With no current note, or one missing from the list, currentNoteLengthBeats keeps its
            // earlier value.
            if (current >= 0)
                for (const auto& n : r.notes())
                    if (n.id == current)
                    {
                        g.currentNoteLengthBeats = n.lengthBeats;
                        break;
                    }
            return false;
        }
        // Presses beside such a panel go on to the roll, whereas modal ignores the position and
        // claims them all.
        template <P panel> bool panelInside (RollPointer& r, const PointerEvent& e) { return open (r, panel) && inside (r, panel, e); }
        bool referenceImagePress (RollPointer& r, const PointerEvent& e) { return r.pressReferenceImage (e), true; }
        // The note designer takes every press while it is open: one outside it closes it.
        template <P panel> bool panelOpen (RollPointer& r, const PointerEvent&) { return open (r, panel); }
        // The designer may decline, and the press then moves on to the rows below.
        bool noteDesignerPress (RollPointer& r, const PointerEvent& e) { return r.pressNoteDesigner (e); }

        // ---- Roll regions ----
        bool topBar (RollPointer& r, const PointerEvent& e) { return topbarpress::topBarRegion (r, e); }
        bool middle (RollPointer&, const PointerEvent& e) { return e.middle; }
        // Tests only the left and top sides. movedOntoRuler also counts for a point inside the
        // grid; run clears it first, so a row earlier in the same press must have set it.
        bool outsideGrid (RollPointer& r, const PointerEvent& e)
        {
            const auto area = r.noteArea();
            return e.x < area.getX() || e.y < area.getY() || r.gestures().later.movedOntoRuler;
        }
        // The later presses of a multi-click end here (the roll's double click acts on them), except
        // on a point of an expression lane shown on the notes, whose row deletes it.
        bool multiClick (RollPointer& r, const PointerEvent& e) { return e.clicks > 1 && !rightpress::lanePointUnder (r, e); }

        bool gridEdges (RollPointer& r, const PointerEvent& e)
        {
            // Two separate edges: time before beat 0, and rows outside the keyboard.
            const bool before = r.xToBeat (e.x) < 0.0, beyond = r.isBeyondKeyboardRows (e.y);
            // A box selection may start left of bar 1 inside the rows.
            const bool boxExempt = before && !beyond && r.isBindingHeld (0, e);
            // A press at beat -0.5 on a valid row gives the hint, unless binding 0 is held. Off
            // the rows the hint comes with or without the binding.
            return e.left && !e.right && (before || beyond) && !boxExempt;
        }
        // A press that is off both edges gets the bar 1 message, since that is tested first.
        bool gridEdgeHint (RollPointer& r, const PointerEvent& e)
        {
            if (r.xToBeat (e.x) < 0.0)
                r.showStatus ("Before bar 1 - the song starts at the bright line", 4000);
            else
                r.showStatus ("Past the end of the keyboard - no notes out here", 4000);
            return true;
        }
        bool rightButton (RollPointer&, const PointerEvent& e) { return e.right; }
        bool onButton (const RollPointer& r, RollButton b, const PointerEvent& e) { return r.buttonBounds (b).contains (e.x, e.y); }

        // ---- Region conditions whose presses other parts of the roll bring ----
        bool repeatSpanShown (RollPointer& r, const PointerEvent& e)
        {
            // Only says that the span is on screen. handleRepeatSpanPress decides whether the
            // pointer is on it, so other presses pass through.
            return canvas (r, e) && r.isRepeatSpanVisible() && e.left && !e.right;
        }
        bool repeatSpanPress (RollPointer& r, const PointerEvent& e) { return r.handleRepeatSpanPress (e); }
        bool recordArm (RollPointer& r, const PointerEvent& e)
        {
            // Two places lead to one handler: the open panel's area and the chip, which answers
            // with the panel closed too.
            return canvasScanClosed (r, e) && ((open (r, P::recordArm) && inside (r, P::recordArm, e)) || onButton (r, RollButton::recordArmChip, e));
        }
        bool recordArmPress (RollPointer& r, const PointerEvent& e) { return r.pressRecordArm (e); }
        // No position test here: with an LFO note selected, each press is offered to
        // lfoHandlePress, which lets go of those that miss.
        bool selectedLfo (RollPointer& r, const PointerEvent& e) { return canvasScanClosed (r, e) && r.selectedLfoNoteId() >= 0; }
        // Things painted over the bar have to be excluded by hand, because this row comes before
        // theirs in the table.
        bool quickActionBar (RollPointer& r, const PointerEvent& e)
        {
            // The IMAGE panel lies over the bar's column where both show: its presses are its own.
            return canvasScanClosed (r, e) && e.left && !onButton (r, RollButton::floatingPanel, e)
                   && !(open (r, P::referenceImage) && inside (r, P::referenceImage, e)) && onButton (r, RollButton::quickActionBar, e);
        }
        // Also guards the jump to row 14 in the table: the jump passes over rows 12 and 13, which
        // need the pattern form or the Scan Audio dialog open, and this test has ruled out both.
        bool patternFormClosed (RollPointer& r, const PointerEvent& e) { return canvasScanClosed (r, e) && !open (r, P::savePatternForm); }
        // The mode pills, then (Stamp tool, right button) the menu of a chip of the user's own chords.
        bool modePillPress (RollPointer& r, const PointerEvent& e)
        {
            if (r.handleModePillPress (e))
                return true;
            return r.tool() == RollTool::stamp && e.right && r.customChordMenuPress (e);
        }
        // Joins three areas that scanPanelPress tells apart again, so an area added here needs a
        // branch there.
        bool scanButtons (RollPointer& r, const PointerEvent& e)
        {
            return onButton (r, RollButton::keyboardMidi, e) || onButton (r, RollButton::scanLoadCancel, e)
                   || (open (r, P::scanPanel) && inside (r, P::scanPanel, e));
        }
        // First in the table and without a modal check, so a left press on the cancel box works
        // over an open panel. Other buttons on the box get to scanButtons.
        bool scanLoadCancel (RollPointer& r, const PointerEvent& e) { return e.left && onButton (r, RollButton::scanLoadCancel, e); }
        bool scanLoadCancelPress (RollPointer& r, const PointerEvent&)
        {
            r.cancelScanLoad();
            return true;
        }
        bool scanPanelPress (RollPointer& r, const PointerEvent& e)
        {
            if (onButton (r, RollButton::keyboardMidi, e))
                return r.openKeyboardMidiDialog(), true;
            if (onButton (r, RollButton::scanLoadCancel, e))
                return r.cancelScanSourceLoad(), true;
            // Inside the panel the answer is the panel's own, so a press it does not use continues
            // to the rows below.
            return open (r, P::scanPanel) && inside (r, P::scanPanel, e) && r.scanPanelPress (e);
        }
        // One test for the whole group; sideButtonPress finds out which button it was.
        bool sideButtons (RollPointer& r, const PointerEvent& e)
        {
            for (auto b : {RollButton::helpButton, RollButton::auditionPreview, RollButton::statesButton, RollButton::statesPanel,
                           RollButton::linkButton})
                if (onButton (r, b, e))
                    return true;
            return false;
        }
        bool playbackPanel (RollPointer& r, const PointerEvent& e) { return onButton (r, RollButton::playbackPanel, e); }
        bool rulerSoundToggle (RollPointer& r, const PointerEvent& e) { return e.left && onButton (r, RollButton::rulerSound, e); }
        bool rulerSoundPress (RollPointer& r, const PointerEvent&)
        {
            rulersound::toggle (AppSettings::instance()); // saved at once
            // The line under the pointer names the new state at once, not at the next move.
            r.setHint (hovertext::rulerSoundLine (AppSettings::instance().getRulerSound()));
            r.repaintRoll();
            return true;
        }
        // The false asks about the panel's header part, where expressionLanes passes true for its
        // lanes.
        bool expressionHeader (RollPointer& r, const PointerEvent& e)
        {
            return onButton (r, RollButton::exprResizeEdge, e) || onButton (r, RollButton::exprBottomStrip, e)
                   || onButton (r, RollButton::exprHeader, e) || r.overExpressionPanel (e.x, e.y, false);
        }
        bool expressionLanes (RollPointer& r, const PointerEvent& e)
        {
            return onButton (r, RollButton::exprLanes, e) || r.overExpressionPanel (e.x, e.y, true);
        }
        bool expressionHeaderPress (RollPointer& r, const PointerEvent& e) { return r.expressionStripPress (e); }
        bool expressionLanesPress (RollPointer& r, const PointerEvent& e) { return r.expressionLanePress (e); }
        // Its row stands before multiClick, which would otherwise swallow the second click. A
        // right press that has just cleared the selection does not count, so clearing it does not
        // start erasing.
        bool rightDoubleClick (RollPointer& r, const PointerEvent& e)
        {
            const auto area = r.noteArea();
            return e.right && e.clicks >= 2 && !r.rightPressClearedSelection() && e.y >= area.getY() && e.x >= area.getX();
        }
        // The curve-lane buttons at the grid's right edge choose the curve the notes' presses edit.
        bool curveLaneButton (RollPointer& r, const PointerEvent& e)
        {
            // A grid without height has no room for the buttons, so it is ruled out before they
            // are laid out. buttonAt returns a negative number for a miss.
            const auto grid = r.noteArea();
            return canvasScanClosed (r, e) && e.left && grid.getHeight() > 0.0f
                   && curvelanes::buttonAt ({e.x, e.y}, grid.getRight(), grid.getY(), grid.getBottom(), r.uiScale()) >= 0;
        }
        bool curveLanePress (RollPointer& r, const PointerEvent& e)
        {
            const auto grid = r.noteArea();
            // Works out the button again with the same arguments as the test above. The two calls
            // must stay alike, or layerOf could be handed the negative miss value.
            r.setCurveLayer (curvelanes::layerOf (curvelanes::buttonAt ({e.x, e.y}, grid.getRight(), grid.getY(), grid.getBottom(), r.uiScale())));
            return true;
        }
        bool toolButtonsOrMarkers (RollPointer& r, const PointerEvent& e)
        {
            return topbarpress::toolButtonAt (r, e) >= 0 || topbarpress::inMarkerBand (r, e);
        }
        // Plain left presses only: with a modifier down, a press on the badge goes on to the later
        // rows.
        bool smartCopyBadge (RollPointer& r, const PointerEvent& e)
        {
            return e.left && !e.right && !e.middle && !e.shift && !e.ctrl && !e.alt && r.hitTestSmartCopyBadge (e.x, e.y) >= 0;
        }
        // Must stay ahead of the rightPress row, whose test matches any right press.
        bool stackDuplicate (RollPointer& r, const PointerEvent& e)
        {
            return e.right && e.shift && r.findNoteIdAt (e.x, e.y, false) >= 0;
        }
        bool stampPanel (RollPointer& r, const PointerEvent& e)
        {
            return r.tool() == RollTool::stamp && onButton (r, RollButton::stampPanel, e);
        }
        bool stampPanelPress (RollPointer& r, const PointerEvent& e) { return r.stampPanelPress (e); }
        bool stampLibrary (RollPointer& r, const PointerEvent& e)
        {
            return r.tool() == RollTool::stamp && onButton (r, RollButton::stampLibrary, e);
        }
        bool lfoRangePoint (RollPointer& r, const PointerEvent& e) { return r.lfoDialogPointPress (e); }
        // Deliberately wide: a selected LFO note is enough to pass. The two handlers in
        // lfoRangeButton make the final choice, and presses that neither wants go on.
        bool lfoAndBezierHandles (RollPointer& r, const PointerEvent& e)
        {
            if (r.selectedLfoNoteId() >= 0 || onButton (r, RollButton::lfoCreate, e) || r.overLfoRangeButton (e.x, e.y))
                return true;
            if (r.hitTestBezierHandle (e.x, e.y).first >= 0)
                return true;
            // Alt on a point or a segment counts as a handle press too, but only on the pitch
            // layer.
            return e.alt && r.curveLayer() == 0 && (r.hitTestPitchPoint (e.x, e.y).first >= 0 || r.hitTestPitchCurve (e.x, e.y).first >= 0);
        }
        bool lfoHandles (RollPointer& r, const PointerEvent& e) { return r.lfoHandlePress (e); }
        // bezierHandlePress is asked only when the range button did not take the press.
        bool lfoRangeButton (RollPointer& r, const PointerEvent& e) { return r.lfoRangeButtonPress (e) || r.bezierHandlePress (e); }
        // The rows for the camera, perform, stamp and point tools are built from this one
        // template.
        template <RollTool t> bool toolIs (RollPointer& r, const PointerEvent&) { return r.tool() == t; }
        bool highlightCutBrush (RollPointer& r, const PointerEvent&)
        {
            const auto t = r.tool();
            return t == RollTool::highlight || t == RollTool::cut || t == RollTool::brush;
        }
        bool smartCopyPress (RollPointer& r, const PointerEvent& e) { return press::smartCopy (r, e); }
        bool middlePress (RollPointer& r, const PointerEvent& e) { return press::middle (r, e); }
        bool highlightCutBrushPress (RollPointer& r, const PointerEvent& e) { return press::highlightCutBrush (r, e); }
        bool pointToolPress (RollPointer& r, const PointerEvent& e) { return press::pointTool (r, e); }
        // The overlay's gear and open panel come before any recording.
        bool performPress (RollPointer& r, const PointerEvent& e)
        {
            // The overlay is asked first; a left press it does not want is then played through
            // livePress.
            if (e.left && !e.right && r.pressPerformOverlay (e))
                return true;
            return e.left && !e.right && r.livePress (RollTool::perform, e);
        }
        bool stampGridPress (RollPointer& r, const PointerEvent& e) { return press::stampGrid (r, e); }
        bool pitchPointPress (RollPointer& r, const PointerEvent& e)
        {
            // segment goes first, so a press that both would accept is treated as a segment press.
            return press::segment (r, e) || press::pitchPoint (r, e);
        }
        bool noteToolsPress (RollPointer& r, const PointerEvent& e) { return press::noteTools (r, e); }
        bool rightPressRow (RollPointer& r, const PointerEvent& e) { return rightpress::press (r, e); }
        bool lanePressTest (RollPointer& r, const PointerEvent& e) { return rightpress::lanePressApplies (r, e); }
        bool lanePressRow (RollPointer& r, const PointerEvent& e) { return rightpress::lanePress (r, e); }

        // ---- 5: the warp hint chip: its dismiss part, else the chip starts Free Transform ----
        bool warpHintShown (RollPointer& r, const PointerEvent& e)
        {
            // Either part is enough for the row to apply, so the chip can show with or without its
            // dismiss part.
            return canvas (r, e) && (!r.warpHintChipBounds().isEmpty() || !r.warpHintDismissBounds().isEmpty());
        }
        bool warpHintPress (RollPointer& r, const PointerEvent& e)
        {
            // Tested before the chip, so that where the two overlap the press dismisses the hint
            // instead of starting Free Transform.
            if (r.warpHintDismissBounds().contains (e.x, e.y))
            {
                r.dismissWarpHint();
                r.repaintRoll();
                return true;
            }
            if (r.warpHintChipBounds().contains (e.x, e.y))
            {
                r.runEntryPoint ("Free Transform");
                return true;
            }
            // Visible but not hit: the press continues to the roll as usual.
            return false;
        }

        // ---- 54 to 57: the ruler and the key column, reached through row 35 ----
        bool rulerStrip (RollPointer& r, const PointerEvent& e) { return e.y < r.noteArea().getY() || r.gestures().later.movedOntoRuler; }
        // Its row precedes those of the key column, so that a press on the edge resizes instead of
        // sounding a key.
        bool keyColumnEdge (RollPointer& r, const PointerEvent& e) { return topbarpress::overKeyColumnEdge (r, e); }
        // This and keyColumnLeft look only at x. The ruler row has already had its turn by then,
        // which keeps the corner above the keys out of them.
        bool keyColumnRight (RollPointer& r, const PointerEvent& e) { return e.right && e.x < r.noteArea().getX(); }
        bool keyColumnLeft (RollPointer& r, const PointerEvent& e) { return e.left && e.x < r.noteArea().getX(); }

        // ---- 27: the export button and the other side buttons ----
        bool exportButtonHit (RollPointer& r, const PointerEvent& e)
        {
            const auto b = r.exportButtonBounds();
            return !b.isEmpty() && b.contains (e.x, e.y);
        }
        // A right press is the button's too, but arms nothing, so its release does nothing.
        bool exportButtonPress (RollPointer& r, const PointerEvent& e)
        {
            // run has disarmed the button at the start of this press, so being armed later means
            // that this very press landed on it.
            if (!e.right)
            {
                r.setExportButtonArmed (true);
                r.gestures().later.exportButtonDraggedOff = false;
                r.gestures().later.exportDragPending = true; // a drag off it takes the sketch out as a file
            }
            // Only the button's area needs painting, grown by 2 px on each side.
            r.repaintArea (r.exportButtonBounds().expanded (2.0f));
            return true;
        }

        // The side buttons answer only while the help overlay is closed (it covers them).
        bool sideButtonPress (RollPointer& r, const PointerEvent& e)
        {
            if (open (r, P::helpOverlay))
                return false;
            using F = SideFlag;
            const auto done = [&r] {
                r.repaintRoll();
                return true;
            };
            if (onButton (r, RollButton::helpButton, e))
            {
                // Set to true rather than toggled, as the guard at the top has returned already if
                // the overlay is open.
                r.setSideFlag (F::helpOverlay, true); // the open overlay takes its own presses
                return done();
            }
            if (onButton (r, RollButton::auditionPreview, e))
            {
                // Audition preview and the States panel exclude each other: turning the preview on
                // closes the panel, and the States button below does the reverse.
                if (!r.sideFlag (F::auditionPreview))
                {
                    r.setSideFlag (F::auditionPreview, true);
                    r.setSideFlag (F::statesPanel, false);
                }
                else
                    r.endAuditionPreviewMode();
                return done();
            }
            if (onButton (r, RollButton::statesButton, e))
            {
                const bool nowOpen = !r.sideFlag (F::statesPanel);
                r.setSideFlag (F::statesPanel, nowOpen);
                // Only opening the panel ends the preview; closing it leaves the preview alone.
                if (nowOpen && r.sideFlag (F::auditionPreview))
                    r.endAuditionPreviewMode();
                return done();
            }
            // When the panel declines the press, the link button is still tested, and after it the
            // rest of the table.
            if (onButton (r, RollButton::statesPanel, e) && r.handleStatesPanelPress (e))
                return done();
            if (onButton (r, RollButton::linkButton, e))
            {
                r.setSideFlag (F::linkPanel, !r.sideFlag (F::linkPanel));
                return done();
            }
            return false;
        }

        // Priority follows the order of the entries, not their numbers: row 49 stands before row
        // 39 on purpose, and several entries share a number. Each entry has a number, a name, a
        // test and a press function. A null test leaves the decision to the press function. The
        // true flag marks rows that only prepare state and pass the press on. A trailing number
        // names the row to continue from, as 35 leads to 54 for presses outside the grid. Before
        // moving an entry, check what overlaps it on screen and which flags it reads.
        const Row table[] = {
            // Overlay buttons painted over the notes: the scan load's cancel box (the REC ARMED card
            // is row 7's, so an open modal shadows it).
            {0, "scanLoadCancel", scanLoadCancel, scanLoadCancelPress},
            // Canvas regions: only while no modal panel is open.
            {1, "helpOverlayFocus", helpInside, helpFocus, false, 14},
            {2, "freeTransformPress", freeTransform, freeTransformPress},
            {3, "unisonPress", unison, unisonPress},
            {4, "holdEraseStroke", holdErase, eraseRow},
            {5, "warpHintChip", warpHintShown, warpHintPress},
            {6, "repeatSpan", repeatSpanShown, repeatSpanPress},
            {0, "hoverAndFocus", canvasScanClosed, hoverAndFocus, true},
            {7, "recordArm", recordArm, recordArmPress},
            {8, "curveLaneButtons", curveLaneButton, curveLanePress}, // over the grid: before its presses
            {8, "gridPressesBeforeTools", canvasScanClosed, press::gridBeforeTools},
            {9, "lfoHandles", selectedLfo, lfoHandles},
            {0, "staleGestureReset", nullptr, staleReset, true},
            {10, "quickActionBar", quickActionBar, quickbar::press},
            {11, "modePills", patternFormClosed, modePillPress, false, 14},
            {12, "savePatternForm", savePattern, savePatternPress},
            {13, "scanAudioModal", scanAudio, scanAudioPress},
            {14, "helpOverlayButtons", helpButtons, helpPress},
            // Modal panels.
            {0, "modalEntry", modalEntryTest, modalEntry, true},
            {15, "adjustTiming", modal<P::timingPanel>, adjustTimingPress},
            {15, "setPitch", modal<P::setPitch>, toolModalPress<P::setPitch>},
            {15, "stretchToBpm", modal<P::stretchToBpm>, takeAll},
            {15, "playbackSettings", modal<P::playbackSettings>, toolModalPress<P::playbackSettings>},
            {15, "tuningSnap", modal<P::tuningSnap>, toolModalPress<P::tuningSnap>},
            {16, "mpeDefaults", modal<P::mpeDefaults>, toolModalPress<P::mpeDefaults>},
            {16, "midiSettings", modal<P::midiSettings>, midiSettingsPress},
            {17, "preferences", modal<P::preferences>, menuPanelPress<P::preferences>},
            {18, "cameraSettings", modal<P::camera>, menuPanelPress<P::camera>},
            // Panels over the roll.
            {19, "linkPanel", linkPanel, linkPanelPress},
            {20, "linkNoteClassify", nullptr, classifyNoteUnderPress, true},
            {21, "sketchExport", modal<P::sketchExport>, menuPanelPress<P::sketchExport>},
            {22, "designPanel", modal<P::designPanel>, menuPanelPress<P::designPanel>},
            {23, "scanPanel", scanButtons, scanPanelPress},
            {24, "referenceImage", panelInside<P::referenceImage>, referenceImagePress},
            {25, "noteDesign", panelOpen<P::noteDesign>, noteDesignerPress},
            {26, "shortcutsPanel", modal<P::shortcuts>, takeAll},
            {27, "exportButton", exportButtonHit, exportButtonPress},
            {27, "sideButtons", sideButtons, sideButtonPress},
            {28, "topBar", topBar, topbarpress::topBarPress},
            {28, "rulerSoundToggle", rulerSoundToggle, rulerSoundPress},
            {29, "playbackPanelHit", playbackPanel, nullptr}, // the playback panel is not painted yet
            {30, "expressionHeader", expressionHeader, expressionHeaderPress},
            {31, "expressionLanes", expressionLanes, expressionLanesPress},
            {32, "middleButton", middle, middlePress},
            {33, "rightDoubleClickErase", rightDoubleClick, topbarpress::rightDoubleClickStroke},
            {34, "toolButtons", toolButtonsOrMarkers, topbarpress::toolButtonPress},
            {35, "outsideGrid", outsideGrid, nullptr, false, 54},
            {36, "playbackPanelHitAgain", playbackPanel, nullptr},
            {37, "multiClick", multiClick, takeAll},
            {37, "cameraPath", toolIs<RollTool::camera>, camerapath::press},
            {38, "expressionPointsOnNotes", lanePressTest, lanePressRow},
            // Ahead of the pencil's selection and point drawing: while the LFO dialog is open on a point
            // range, presses there (Alt, the point tool, its base points) shape the dialog's base curve.
            {49, "lfoRangePoint", nullptr, lfoRangePoint},
            {39, "gridEdgeHints", gridEdges, gridEdgeHint},
            {39, "pencilSelection", nullptr, press::pencilSelectionPress},
            {40, "pitchPointDrawing", nullptr, press::pointDrawing},
            {41, "smartCopyBadge", smartCopyBadge, smartcopy::press},
            {42, "stackDuplicate", stackDuplicate, smartCopyPress},
            {43, "rightPress", rightButton, rightPressRow},
            {44, "highlightCutBrush", highlightCutBrush, highlightCutBrushPress},
            {45, "performTool", toolIs<RollTool::perform>, performPress},
            {46, "stampPanel", stampPanel, stampPanelPress},
            {47, "stampLibrary", stampLibrary, nullptr},
            {48, "stampGrid", toolIs<RollTool::stamp>, stampGridPress},
            {50, "pointTool", toolIs<RollTool::point>, pointToolPress},
            {51, "lfoAndBezierHandles", lfoAndBezierHandles, lfoRangeButton},
            {52, "pitchPointPress", nullptr, pitchPointPress},
            {53, "noteTools", nullptr, noteToolsPress},
            // Reached through row 35 only.
            {54, "ruler", rulerStrip, topbarpress::rulerPress},
            {55, "keyColumnEdge", keyColumnEdge, topbarpress::keyColumnEdgePress},
            {56, "keyColumnRight", keyColumnRight, topbarpress::keyColumnRightPress},
            {57, "keyColumnLeft", keyColumnLeft, topbarpress::keyAuditionPress},
        };
    } // namespace

    // A view of the static table, so it stays valid for the whole run of the program.
    std::span<const Row> rows() { return table; }

    bool startEraseStroke (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Cleared before the checks, so a refused press cannot leave an earlier stroke running.
        g.erase.strokeActive = false;
        if (!roll.isHoldEraseKeyDown() || !e.left || e.right || !roll.noteArea().contains (e.x, e.y))
            return false;
        roll.takeFocusAndStartTimer();
        roll.setHoveredNote (-1);
        g.erase.holdActive = true;
        // The undo flag has to be settled before eraseAlong below, which already erases at the
        // press point.
        g.erase.strokeUndo = erase::strokeStartsWithUndo (g.erase, roll.holdEraseHoverMode());
        g.erase.strokeActive = true;
        // The left stroke replaces any right-button erase that was waiting.
        g.rightEraseArmed = false;
        // The stroke's first sample is the press point; the drag chain carries it on.
        drags::eraseAlong (roll, e.x, e.y);
        roll.repaintRoll();
        return true;
    }

    // Used for the first sample by run, which has set scrubActive by then. The beat comes from the
    // clamped x, while y matters only for the stamp.
    void scrubAt (RollPointer& roll, float x, float y)
    {
        auto& audition = roll.audition();
        // Beyond the note area the scrub holds at its edge rather than sounding the hidden beats.
        const auto area = roll.noteArea();
        // With an area from 100 to 900, x = 950 becomes 900. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow.
        x = std::clamp (x, area.getX(), std::max (area.getX(), area.getRight()));
        roll.gestures().scrubX = x;
        // The left edge of the view may lie before bar 1, so the beat is held at 0.
        audition.scrubAuditionAt (std::max (0.0, roll.xToBeat (x)), roll.notes());
        // With the Stamp tool the chord under the pointer sounds along with the notes, and its
        // ghost follows the pointer.
        if (roll.tool() == RollTool::stamp)
        {
            roll.setStampGhost (x, y);
            audition.scrubStampAudition (roll.stampChordAt (x, y));
        }
        // Comes after the scrub calls, because they decide which voices sound; with none the
        // cursor is hidden.
        roll.showAuditionCursor (!audition.scrubVoices.empty());
        roll.repaintRoll();
    }

    // Returns true whenever the erase key is down over the grid with no modal open, even if hover
    // mode is off and nothing is erased.
    bool hoverErase (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        if (!roll.isHoldEraseKeyDown() || roll.isAnyModalOpen() || !roll.noteArea().contains (e.x, e.y))
        {
            // The stored last position stops counting once the pointer leaves or the key is up, so
            // a return to the grid does not carry on from the old place.
            g.erase.lastValid = false;
            return false;
        }
        g.erase.holdActive = true;
        if (roll.holdEraseHoverMode())
        {
            // The hold's own undo flag: everything erased during one hold is one step.
            const bool before = g.erase.strokeUndo;
            g.erase.strokeUndo = g.erase.holdUndo;
            drags::eraseAlong (roll, e.x, e.y);
            g.erase.holdUndo = g.erase.strokeUndo;
            g.erase.strokeUndo = before;
        }
        return true;
    }

    // Returns the number and name of the row that took the press. The prelude runs for every
    // press, whoever takes it later.
    chain::Taker run (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Prelude.
        g.erase.lastX = e.x;
        g.erase.lastY = e.y;
        g.erase.lastValid = true;
        // Arming lasts for one gesture: if the press is on the export button, its row arms it
        // again.
        roll.setExportButtonArmed (false);
        g.later.exportButtonDraggedOff = false;
        // One drag-out a gesture: each press may start a new one.
        g.later.exportDragPending = g.later.exportDragStarted = g.later.exportModalDragStarted = false;
        roll.setHint ({});
        // Later moves measure from here; pendingPointDrag compares the pointer with pressX and
        // pressY for its 8 px limit.
        g.pressX = g.lastDragX = e.x;
        g.pressY = g.lastDragY = e.y;
        g.maxTravel = 0.0f;
        g.pressedOnNote = false;
        // The first press of a gesture that lands on a note neither current nor selected only selects
        // it: the double click that may follow adds no point to it.
        if (e.clicks <= 1)
        {
            const int under = roll.noteArea().contains (e.x, e.y) ? roll.findNoteIdAt (e.x, e.y, false) : -1;
            // Second and later clicks skip this, so a double click still sees what its first press
            // found. Example: with note 3 current, pressing unselected note 7 sets it, and
            // pressing 3 or empty grid clears it.
            g.pressSelectedNewNote = under >= 0 && under != roll.currentNoteId() && !roll.isNoteSelected (under);
        }
        g.later.pitchWheelHint = -1;
        g.later.pitchWheelHintByte = 0;
        // Must be reset before the table runs, since outsideGrid and rulerStrip both read it.
        g.later.movedOntoRuler = false;

        // Returns ahead of the table, so the probe sets no focus, resets no stale gesture and
        // leaves the roll's rows untouched.
        if (e.left && e.ctrl && e.shift && e.alt)
        {
            roll.deliverPaintProbe (roll.paintProbeText ({e.x, e.y}));
            g.lastTaker = 0;
            return {0, "paintProbe"};
        }
        // Caught before the table, where the right-button rows would take the press.
        if (e.alt && e.right && !roll.isAnyModalOpen() && roll.noteArea().contains (e.x, e.y))
        {
            // Raised before the first sample, which sounds at the press itself without waiting for
            // a move.
            g.scrubActive = true;
            scrubAt (roll, e.x, e.y);
            g.lastTaker = 0;
            return {0, "scrubAudition"};
        }

        const auto taker = chain::run<RollPointer, PointerEvent> (rows(), roll, e);
        // Only the number is kept. As some rows share one, the name in the returned value is what
        // tells them apart.
        g.lastTaker = taker.number;
        return taker;
    }
} // namespace quillotone::presses
