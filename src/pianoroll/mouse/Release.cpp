#include "pianoroll/mouse/Release.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/lfo/LfoBaseEdit.h"
#include "pianoroll/menus/RightPress.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/CameraTool.h"
#include "pianoroll/mouse/Chain.h"
#include "pianoroll/mouse/CutLine.h"
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PointDrawing.h"
#include "pianoroll/mouse/ScanGestures.h"
#include "pianoroll/panels/TopBarPress.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillotone::release
{
    namespace
    {
        // The channel-16 previews end: the key preview's note-off, the drag preview's centre and
        // note-off, then All Sound Off and All Notes Off when one of them was sounding.
        void endPreviews (RollPointer& roll)
        {
            auto& g = roll.gestures();
            auto& audition = roll.audition();
            const bool pitchDrag = g.pointDragActive;
            const bool keySounding = audition.releaseKeyPreview() || g.keyPreviewSounding;
            g.keyPreviewSounding = false;
            const bool dragSounding = audition.releaseNote();
            audition.stopAuditionNotes();
            if (keySounding || (dragSounding && !pitchDrag))
                audition.allSoundAndNotesOff (PointerAudition::auditionChannel);
        }

        // The end of a note move or resize: the main note's length becomes the next drawn length, and a
        // curved note whose curve stops short of its end gets an end point there.
        void endMoveOrResize (RollPointer& roll)
        {
            auto& g = roll.gestures();
            const int mainId = g.resizeActive ? g.resizeNoteId : g.moveNoteId;
            if (const auto* n = roll.findLocal (mainId))
                g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);

            const auto& snapshot = g.resizeActive ? g.resizeSnapshot : g.moveSnapshot;
            bool edited = false;
            for (const auto& [id, at] : snapshot)
            {
                const auto* n = roll.findLocal (id);
                if (n == nullptr || n->pitchPoints.empty())
                    continue;
                double last = 0.0;
                for (const auto& p : n->pitchPoints)
                    last = std::max (last, p.time);
                if (1.0 - last > 0.01 && !g.undoPending)
                {
                    roll.sequence().insertPitchPoint (id, 1.0, evaluatePitchPoints (n->pitchPoints, 1.0));
                    edited = true;
                }
            }
            if (edited)
                roll.resync();
        }
    } // namespace

    namespace
    {
        // The release walks these steps in order; the first that takes the release ends it. A step
        // that ends with "return" clears `exit`, so the exit step does not run after it.
        struct Releasing
        {
            RollPointer& roll;
            Outcome out;
        };

        using Step = chain::Row<Releasing, PointerEvent>;

        MouseGestures& gestures (Releasing& r) { return r.roll.gestures(); }
        DragStates& later (Releasing& r) { return r.roll.gestures().later; }
        bool ends (Releasing& r, const char* name, bool exit = true)
        {
            r.out.ended = name;
            r.out.exit = exit;
            return true;
        }

        // 1: the export button opens the export on its MIDI tab when the press stayed on it.
        bool exportTest (Releasing& r, const PointerEvent&) { return later (r).exportButtonDraggedOff || r.roll.isExportButtonArmed(); }
        bool exportButton (Releasing& r, const PointerEvent& e)
        {
            auto& roll = r.roll;
            // A press that took the sketch out as a file opens nothing.
            const bool open = !later (r).exportButtonDraggedOff && !later (r).exportDragStarted && roll.exportButtonBounds().contains (e.x, e.y);
            later (r).exportButtonDraggedOff = false;
            later (r).exportDragPending = later (r).exportDragStarted = false;
            roll.setExportButtonArmed (false);
            if (open)
                roll.runEntryPoint (exportEntryPoint);
            roll.repaintRoll();
            return ends (r, "exportButton", false);
        }

        // 2: the erase stroke's last point and the hint bubble go with every release past the button.
        bool forgetStrokePointAndHint (Releasing& r, const PointerEvent&)
        {
            gestures (r).erase.lastValid = false;
            r.roll.setHint ({});
            return false;
        }

        // 3: scrub audition.
        bool scrubTest (Releasing& r, const PointerEvent&) { return gestures (r).scrubActive; }
        bool scrub (Releasing& r, const PointerEvent&)
        {
            auto& g = gestures (r);
            g.scrubActive = false;
            g.scrubX = -1.0f;
            r.roll.audition().stopDragAudition();
            r.roll.audition().stopScrubAudition();
            r.roll.repaintRoll();
            return ends (r, "scrub", false);
        }

        // 4.1: the pitch-wheel hint goes; the release goes on.
        bool wheelHintTest (Releasing& r, const PointerEvent&) { return later (r).pitchWheelHint >= 0; }
        bool wheelHint (Releasing& r, const PointerEvent&)
        {
            later (r).pitchWheelHint = -1;
            later (r).pitchWheelHintByte = 0;
            r.roll.repaintRoll();
            return false;
        }

        // 4.2: the Hold to Erase stroke.
        bool eraseTest (Releasing& r, const PointerEvent&) { return gestures (r).erase.strokeActive; }
        bool eraseStroke (Releasing& r, const PointerEvent&)
        {
            auto& roll = r.roll;
            auto& g = gestures (r);
            erase::endStroke (g.erase, roll.holdEraseHoverMode());
            if (!roll.isHoldEraseKeyDown())
            {
                g.erase.holdActive = false;
                g.erase.holdUndo = false;
                roll.setPointerCursor (juce::MouseCursor::NormalCursor); // the eraser goes with the hold
            }
            roll.repaintRoll();
            return ends (r, "eraseStroke", false);
        }

        // 4.3: a pressed floating-panel button.
        bool panelButtonTest (Releasing& r, const PointerEvent&)
        {
            const auto& b = later (r).panelButtonPressed;
            return b[0] || b[1] || b[2];
        }
        bool panelButton (Releasing& r, const PointerEvent&)
        {
            auto& b = later (r).panelButtonPressed;
            b[0] = b[1] = b[2] = false;
            r.roll.repaintRoll();
            return ends (r, "panelButton", false);
        }

        // 4.4: the preview clip lands where the pointer let go, in whole octaves from its base.
        bool previewClipTest (Releasing& r, const PointerEvent&) { return later (r).previewClipPressed; }
        bool previewClip (Releasing& r, const PointerEvent& e)
        {
            auto& roll = r.roll;
            later (r).previewClipPressed = false;
            if (roll.noteArea().contains (e.x, e.y))
                roll.placePreviewClip (std::max (0.0, roll.snapBeat (roll.xToBeat (e.x))), roll.yToNoteNumber (e.y));
            roll.repaintRoll();
            return ends (r, "previewClip", false);
        }

        // 4.5: the preview restart button.
        bool previewRestartTest (Releasing& r, const PointerEvent&) { return later (r).previewRestartPressed; }
        bool previewRestart (Releasing& r, const PointerEvent&)
        {
            later (r).previewRestartPressed = false;
            r.roll.logRestartAudition();
            r.roll.repaintRoll();
            return ends (r, "previewRestart", false);
        }

        // 5: the Scan Audio modal keeps its own buttons.
        bool scanAudioTest (Releasing& r, const PointerEvent&) { return r.roll.isPanelOpen (RollPanel::scanAudio); }
        bool scanAudio (Releasing& r, const PointerEvent&)
        {
            later (r).scanAudioButtonPressed = false;
            r.roll.endScanPanelDrags(); // and the dialog's section drag
            return ends (r, "scanAudioModal");
        }

        // 6: another modal: its slider drags end and save.
        bool modalTest (Releasing& r, const PointerEvent&) { return r.roll.isAnyModalOpen(); }
        bool modalPanels (Releasing& r, const PointerEvent&)
        {
            auto& l = later (r);
            auto& roll = r.roll;
            if (l.gridOpacityDragging)
                roll.storeGridOpacity();
            if (l.gridOpacityDragging || l.settingsSliderIndex >= 0)
                roll.saveSettings();
            l.gridOpacityDragging = false;
            l.settingsSliderIndex = -1;
            roll.endMenuPanelDrags();
            l.mpeDefaultsSlider = l.cameraSlider = l.recordModalSlider = -1;
            roll.endDesignPanelDrags();
            roll.endScanPanelDrags();
            roll.endReferenceImageDrag();
            l.recordModalMoving = false;
            std::fill (std::begin (l.panelControlStates), std::end (l.panelControlStates), false);
            roll.repaintRoll();
            return ends (r, "modalPanel");
        }

        // The note designer took the press: its drags end.
        bool designerTest (Releasing& r, const PointerEvent&) { return r.roll.isPanelOpen (RollPanel::noteDesign); }
        bool designer (Releasing& r, const PointerEvent&)
        {
            r.roll.releaseNoteDesigner();
            r.roll.repaintRoll();
            return ends (r, "noteDesigner");
        }

        // 7: a scan band edge.
        bool bandEdgeTest (Releasing& r, const PointerEvent&) { return later (r).scanBandEdgeDragging; }
        bool bandEdge (Releasing& r, const PointerEvent&)
        {
            later (r).scanBandEdgeDragging = false;
            r.roll.repaintRoll();
            return ends (r, "scanBandEdge");
        }

        // 8: Free Transform's mesh takes its own releases.
        bool freeTransformTest (Releasing& r, const PointerEvent&) { return r.roll.freeTransformActive(); }
        bool freeTransform (Releasing& r, const PointerEvent& e)
        {
            return r.roll.handleFreeTransformRelease (e) && ends (r, "freeTransform");
        }

        // 9: a repeat-span handle: the dragged count, or one copy for a click.
        bool repeatTest (Releasing& r, const PointerEvent&) { return later (r).repeatHandleState != 0; }
        bool repeatSpan (Releasing& r, const PointerEvent& e)
        {
            auto& l = later (r);
            const bool click = juce::roundToInt (e.distanceFromPress) <= 3;
            // A handle's period was set while it was dragged; the button makes its copies now.
            if (l.repeatHandleState == 3)
                r.roll.applyRepeatSpan (click ? 1 : l.repeatDraggedCount);
            gestures (r).repeat.dragPart = 0;
            gestures (r).repeat.copyCount = 0;
            l.repeatHandleState = 0;
            l.repeatDraggedCount = 0;
            r.roll.setHint ({});
            r.roll.repaintRoll();
            return ends (r, "repeatSpan");
        }

        // 10: Detuned Unison: the first pull arms the tool (or, without spread, cancels it); a rail
        // point's drag ends.
        bool unisonTest (Releasing& r, const PointerEvent&) { return r.roll.unisonPreviewActive() && later (r).unisonRailPressed; }
        bool unison (Releasing& r, const PointerEvent&)
        {
            later (r).unisonRailPressed = false;
            r.roll.quickDetuneMouseUp();
            return ends (r, "unison");
        }

        // 11: the scan offset drag moves the active layer by what it gathered.
        bool scanOffsetTest (Releasing& r, const PointerEvent&)
        {
            return gestures (r).scanOffset.active || gestures (r).dragMode == DragMode::scanOffset;
        }
        bool scanOffset (Releasing& r, const PointerEvent& e)
        {
            if (!press::releaseScanGesture (r.roll, e)) // the anchor drag's offset, snapped as it went
            {
                gestures (r).dragMode = DragMode::none; // a drag mode left without its gesture
                r.roll.repaintRoll();
            }
            return ends (r, "scanOffset");
        }

        // 12: a keyframe or handle of the camera path was dragged.
        bool cameraTest (Releasing& r, const PointerEvent&)
        {
            return later (r).cameraPathDragIndex >= 0 || later (r).cameraPathHandleDrag;
        }
        bool cameraPath (Releasing& r, const PointerEvent&)
        {
            camerapath::release (r.roll);
            return ends (r, "cameraPath");
        }

        // 12: the shortcuts panel's scroll thumb, or its card's move.
        bool shortcutsTest (Releasing& r, const PointerEvent&) { return gestures (r).shortcutsScrollDrag || later (r).helpOverlayMoving; }
        bool shortcutsScroll (Releasing& r, const PointerEvent&)
        {
            gestures (r).shortcutsScrollDrag = false;
            later (r).helpOverlayMoving = false;
            r.roll.repaintRoll();
            return ends (r, "shortcutsScroll");
        }

        // 12.1: a press on a curve segment that stayed a click selects the segment alone. A group
        // point drag, a held Shift or a pending pitch-point click drop it.
        bool pendingSegment (Releasing& r, const PointerEvent& e)
        {
            auto& g = gestures (r);
            if (g.pendingSegmentNoteId < 0)
                return false;
            if (g.endPointMove.active || g.pendingAltClickNoteId >= 0 || !r.out.click)
                g.pendingSegmentNoteId = g.pendingSegmentIndex = -1;
            else
                press::finishPendingSegmentClick (r.roll, e);
            return false;
        }

        // 12.2: the top-bar buttons.
        bool topBarTest (Releasing& r, const PointerEvent&)
        {
            const auto& b = later (r).topBarButtonPressed;
            return b[0] || b[1] || b[2] || b[3];
        }
        bool topBar (Releasing& r, const PointerEvent&)
        {
            auto& b = later (r).topBarButtonPressed;
            b[0] = b[1] = b[2] = b[3] = false;
            return ends (r, "topBarButton");
        }

        // 12.3: a trace over a scan ends; its stroke becomes notes.
        bool traceTest (Releasing& r, const PointerEvent&) { return later (r).traceActive || gestures (r).trace.active; }
        bool trace (Releasing& r, const PointerEvent& e)
        {
            if (gestures (r).trace.active)
            {
                press::releaseScanGesture (r.roll, e); // the stroke becomes notes unless the scan changed under it
                return ends (r, "trace");
            }
            later (r).traceActive = false;
            r.roll.setPointerCursor (r.roll.tool() == RollTool::brush ? juce::MouseCursor::CrosshairCursor
                                                                      : juce::MouseCursor::NormalCursor);
            r.roll.repaintRoll();
            return ends (r, "trace");
        }

        // 12.4: the Link panel moved by its header.
        bool linkPanelMoveTest (Releasing& r, const PointerEvent&) { return later (r).linkPanelMoving; }
        bool linkPanelMove (Releasing& r, const PointerEvent&)
        {
            later (r).linkPanelMoving = false;
            r.roll.repaintRoll();
            return ends (r, "linkPanelMove");
        }

        // 12.4: notes carried from another instance's Link panel.
        bool linkDropTest (Releasing& r, const PointerEvent&)
        {
            return later (r).linkDragActive || !gestures (r).linkCarriedNotes.empty();
        }
        bool linkDrop (Releasing& r, const PointerEvent& e)
        {
            later (r).linkDragActive = false;
            dropCarriedNotes (r.roll, gestures (r).linkCarriedNotes, e);
            return ends (r, "linkDrop");
        }

        // 12.5: the "Sketch Export" modal keeps its buttons. The roll counts it among its modals, so
        // step 6 ends its releases first; the step keeps its place for a roll that does not.
        bool exportModalTest (Releasing& r, const PointerEvent&) { return r.roll.isPanelOpen (RollPanel::sketchExport); }
        bool exportModal (Releasing& r, const PointerEvent&)
        {
            later (r).exportModalButtonPressed = false;
            return ends (r, "exportModal");
        }

        // 12.6: hover leftovers; the pressed and dragged note are remembered.
        bool hoverLeftovers (Releasing& r, const PointerEvent&)
        {
            auto& l = later (r);
            auto& g = gestures (r);
            if (l.hoveredTriggerMarker >= 0 || l.hoveredNoteButtonNote >= 0 || l.hoveredLaneRow >= 0)
                r.roll.repaintRoll();
            l.hoveredTriggerMarker = l.hoveredNoteButtonNote = l.hoveredNoteButton = l.hoveredLaneRow = -1;
            const int current = r.roll.currentNoteId();
            if (g.pressedOnNote)
                g.lastPressedNoteId = current;
            if (g.dragMode != DragMode::none)
                g.lastDraggedNoteId = current;
            return false;
        }

        // 12.7: LFO drags, first match.
        bool lfoTest (Releasing& r, const PointerEvent&)
        {
            const auto& l = later (r);
            return l.lfoSpeedPointIndex >= 0 || l.lfoDepthPointIndex >= 0 || l.recordSimplifyDragging != 0 || l.lfoPanelPressed
                   || l.newLfoNoteId >= 0 || l.lfoKnobDragging || lfobase::isDragging (r.roll);
        }
        bool lfoDrags (Releasing& r, const PointerEvent& e)
        {
            auto& l = later (r);
            auto& roll = r.roll;
            auto& g = gestures (r);
            if (lfobase::isDragging (roll))
                lfobase::endDrag (roll);
            else if (l.lfoSpeedPointIndex >= 0 || l.lfoDepthPointIndex >= 0)
            {
                l.lfoSpeedPointIndex = l.lfoDepthPointIndex = -1;
                l.lfoDepthHandleSide = 0;
                g.dragMode = DragMode::none;
                if (const int id = roll.selectedLfoNoteId(); id >= 0)
                {
                    roll.sequence().syncStackGroup (id);
                    roll.resync();
                }
            }
            else if (l.recordSimplifyDragging != 0)
            {
                roll.storeRecordSimplifyStrength (l.recordSimplifyDragging == 2);
                l.recordSimplifyDragging = 0;
            }
            else if (l.lfoPanelPressed)
            {
                l.lfoPanelPressed = false;
            }
            else if (l.newLfoNoteId >= 0)
            {
                // A tiny pull cancels the new LFO; a real one becomes the selected LFO.
                const int id = std::exchange (l.newLfoNoteId, -1), index = std::exchange (l.newLfoIndex, -1);
                g.dragMode = DragMode::none;
                const auto note = roll.sequence().findNote (id);
                const bool exists = note && index >= 0 && index < (int) note->pitchLfos.size();
                const bool tiny = std::abs (e.y - g.pressY) < 6.0f * roll.uiScale();
                if (exists && (tiny || note->pitchLfos[(size_t) index].depth < 0.05))
                {
                    roll.sequence().removePitchLfo (id, index);
                    roll.resync();
                }
                else if (exists)
                    roll.selectLfo (id, index);
            }
            else
            {
                // The LFO knobs and rate: the LFO becomes the selected one.
                l.lfoKnobDragging = false;
                l.hoveredLfoNoteId = -1;
                roll.endLfoKnobDrag();
                g.dragMode = DragMode::none;
            }
            roll.repaintRoll();
            return ends (r, "lfoDrag");
        }

        // 12.8: the key column's width: below 1 px automatic (0), else 28..240, saved.
        bool keyColumnTest (Releasing& r, const PointerEvent&) { return later (r).keyColumnResizing; }
        bool keyColumn (Releasing& r, const PointerEvent&)
        {
            later (r).keyColumnResizing = false;
            gestures (r).dragMode = DragMode::none;
            const float width = r.roll.keyColumnWidth();
            r.roll.storeKeyColumnWidth (width < 1.0f ? 0 : juce::jlimit (28, 240, juce::roundToInt (width)));
            return ends (r, "keyColumnWidth");
        }

        // The ruler's cursor and time-range drags (TopBarPress).
        bool rulerTest (Releasing& r, const PointerEvent&) { return topbarpress::rulerReleaseWanted (later (r)); }
        bool ruler (Releasing& r, const PointerEvent& e) { return topbarpress::rulerRelease (r.roll, e), ends (r, "ruler"); }

        // 12.9: the expression panel header.
        bool exprHeaderTest (Releasing& r, const PointerEvent&) { return later (r).exprHeaderDragging || later (r).exprPanelResizing; }
        bool exprHeader (Releasing& r, const PointerEvent& e)
        {
            later (r).exprHeaderDragging = later (r).exprPanelResizing = false;
            r.roll.expressionRelease (e);
            gestures (r).dragMode = DragMode::none;
            return ends (r, "expressionHeader");
        }

        // 12.10 and 12.11: the expression panel's lanes. Their point sets come with the lanes; the
        // release clears their presses and boxes.
        bool lanesTest (Releasing& r, const PointerEvent&)
        {
            const auto& l = later (r);
            return l.ccLanePressed || l.ccLaneBoxActive || l.noteLanePressed || l.noteLaneBoxActive || l.laneValueDragging;
        }
        bool lanes (Releasing& r, const PointerEvent& e)
        {
            auto& l = later (r);
            r.roll.expressionRelease (e);
            const bool pressed = l.ccLanePressed || l.noteLanePressed;
            l.ccLanePressed = l.ccLaneBoxActive = l.noteLanePressed = l.noteLaneBoxActive = l.laneValueDragging = false;
            gestures (r).dragMode = DragMode::none;
            if (pressed)
                r.roll.repaintRoll();
            return ends (r, "expressionLane");
        }

        bool common (Releasing& r, const PointerEvent& e);

        const Step steps[] = {
            {1, "exportButton", exportTest, exportButton},
            {2, "strokePointAndHint", nullptr, forgetStrokePointAndHint, true},
            {3, "scrub", scrubTest, scrub},
            {4, "pitchWheelHint", wheelHintTest, wheelHint, true},
            {4, "eraseStroke", eraseTest, eraseStroke},
            {4, "panelButton", panelButtonTest, panelButton},
            {4, "previewClip", previewClipTest, previewClip},
            {4, "previewRestart", previewRestartTest, previewRestart},
            {5, "scanAudioModal", scanAudioTest, scanAudio},
            {6, "modalPanel", modalTest, modalPanels},
            {6, "noteDesigner", designerTest, designer},
            {7, "scanBandEdge", bandEdgeTest, bandEdge},
            {8, "freeTransform", freeTransformTest, freeTransform},
            {9, "repeatSpan", repeatTest, repeatSpan},
            {10, "unison", unisonTest, unison},
            {11, "scanOffset", scanOffsetTest, scanOffset},
            {12, "cameraPath", cameraTest, cameraPath},
            {12, "shortcutsScroll", shortcutsTest, shortcutsScroll},
            {12, "pendingSegmentClick", nullptr, pendingSegment, true},
            {12, "topBarButton", topBarTest, topBar},
            {12, "trace", traceTest, trace},
            {12, "linkPanelMove", linkPanelMoveTest, linkPanelMove},
            {12, "linkDrop", linkDropTest, linkDrop},
            {12, "exportModal", exportModalTest, exportModal},
            {12, "hoverLeftovers", nullptr, hoverLeftovers, true},
            {12, "lfoDrag", lfoTest, lfoDrags},
            {12, "keyColumnWidth", keyColumnTest, keyColumn},
            {12, "rulerGestures", rulerTest, ruler},
            {12, "expressionHeader", exprHeaderTest, exprHeader},
            {12, "expressionLane", lanesTest, lanes},
            {13, "commonEnding", nullptr, common},
        };

        // 13: the common ending of the grid's own gestures.
        bool common (Releasing& r, const PointerEvent& e)
        {
            auto& roll = r.roll;
            auto& g = gestures (r);
            auto& l = later (r);
            auto& out = r.out;

            // 13.1 the previews.
            endPreviews (roll);
            // 13.2 the Brush panel's own drags.
            if (l.brushPanelMoving || l.brushSliderDragging)
            {
                if (l.brushSliderDragging)
                    roll.saveSettings();
                l.brushPanelMoving = l.brushSliderDragging = false;
                roll.setPointerCursor (juce::MouseCursor::NormalCursor);
                roll.repaintRoll();
            }
            // The Perform panel's strength sliders save once, as they are let go.
            if (l.performDetailDragging)
            {
                roll.endPerformDetailDrag();
                l.performDetailDragging = false;
                roll.repaintRoll();
            }
            // A Stamp placement puts its chord down; a Perform capture becomes its note.
            if (roll.endStampPlacement (e))
                out.ended = "stampPlacement";
            if (roll.tool() == RollTool::perform && roll.endPerformPress (e))
                out.ended = "performCapture";
            // 13.5 a settings slider.
            if (l.settingsSliderIndex >= 0)
            {
                roll.saveSettings();
                l.settingsSliderIndex = -1;
            }
            // 13.6 the scan panel's drags: a slider, a curve point, a gradient stop (which opens its
            // colour picker when it did not move) or the header. 13.7 the grid opacity.
            if (l.panelControlStates[9] || l.panelControlStates[10])
            {
                roll.endScanPanelDrags();
                l.panelControlStates[9] = l.panelControlStates[10] = false;
                roll.repaintRoll();
            }
            // The IMAGE panel's slider: a later drag elsewhere must not move it.
            if (l.panelControlStates[11] || l.panelControlStates[12])
            {
                roll.endReferenceImageDrag();
                l.panelControlStates[11] = l.panelControlStates[12] = false;
            }
            if (l.gridOpacityDragging)
            {
                roll.storeGridOpacity();
                roll.saveSettings();
                l.gridOpacityDragging = false;
                roll.endDesignPanelDrags();
            }
            // 13.8 a single-note resize sets the next drawn length.
            if (g.resizeActive && g.resizeSnapshot.size() == 1)
                if (const auto* n = roll.findLocal (g.resizeNoteId))
                    g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);

            // 13.10 to 13.13: the note gestures, one of them armed.
            if (g.handleDragActive || g.curveBendActive)
            {
                g.handleDragActive = g.curveBendActive = false;
                g.handleNoteId = g.handlePointIndex = g.bendNoteId = g.bendSegmentIndex = -1;
                out.ended = "curveHandle";
            }
            else if (g.brushActive)
            {
                press::endBrushAudition (roll);
                press::commitBrushStroke (roll);
                g.dragMode = DragMode::none;
                out.ended = "brushStroke";
            }
            else if (g.pointBoxActive)
            {
                press::applyPointBox (roll, e.x, e.y);
                out.ended = "pointBox";
            }
            else if (g.boxActive)
            {
                press::applyBoxSelection (roll, e.x, e.y);
                out.ended = "boxSelection";
            }
            else if (g.rightEraseActive)
            {
                // The right-drag erase stroke: its one undo step was recorded when it started. The
                // right-press records go with it; a stroke opens no menu.
                g.erase.strokeUndo = g.erase.strokeErased = false;
                rightpress::release (roll, e, out.click);
                g.rightEraseActive = false;
                out.ended = "rightEraseStroke";
            }
            else if (l.ghostStrokeActive)
            {
                l.ghostStrokeActive = false;
                g.ghostedThisGesture.clear();
                g.ghostTargetChosen = false;
                out.ended = "ghostStroke";
            }
            else if (g.razorActive)
            {
                cut::finishCutLine (roll, e);
                out.ended = "razor";
            }
            else if (g.panActive)
            {
                g.panActive = false;
                out.ended = "pan";
            }
            else if (g.newNoteActive)
            {
                // The press drew the note and recorded its step; a click adds nothing more.
                if (const auto* n = roll.findLocal (g.newNoteId))
                    g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);
                out.ended = "newNote";
            }
            else if (g.moveActive || g.resizeActive)
            {
                endMoveOrResize (roll);
                out.ended = g.resizeActive ? "resize" : "move";
            }
            else if (g.pointDragActive || g.segmentDragActive)
            {
                out.ended = g.segmentDragActive ? "segmentDrag" : "pointDrag";
            }
            else if (rightpress::release (roll, e, out.click))
                out.ended = "rightPress";
            else if (g.pendingAltClickNoteId >= 0 && out.click)
            {
                press::addPointAtAltClick (roll, e);
                out.ended = "altClick";
            }
            g.pendingAltClickNoteId = -1;
            if (*out.ended == 0)
                out.ended = "commonEnding";

            g.clearNoteGestures();
            g.undoPending = false;
            roll.setPointerCursor (juce::MouseCursor::NormalCursor);
            roll.repaintRoll();
            return true;
        }
    } // namespace

    std::vector<const char*> stepNames()
    {
        std::vector<const char*> names;
        for (const auto& s : steps)
            names.push_back (s.name);
        return names;
    }

    Outcome run (RollPointer& roll, const PointerEvent& e)
    {
        Releasing r{roll, {}};
        // Another button let go while the left still paints: the stroke goes on.
        if (roll.gestures().brushActive && roll.leftButtonHeldNow())
        {
            r.out.ended = "brushStrokeContinues";
            r.out.exit = false;
            return r.out;
        }
        roll.cancelHold(); // a hold that has not fired by now never will
        r.out.click = isClick (roll.gestures().maxTravel, e.distanceFromPress);
        chain::run<Releasing, PointerEvent> (steps, r, e);
        return r.out;
    }

    bool cursorNeedsRefresh (const MouseGestures& g, bool rightButton, const juce::MouseCursor& shown)
    {
        using C = juce::MouseCursor;
        return rightButton || g.erase.strokeActive || g.later.ghostStrokeActive || g.newNoteActive || g.pointDragActive
               || g.moveActive || g.resizeActive || g.curveBendActive || g.panActive || shown == C (C::CrosshairCursor)
               || shown == standardCursor (C::DraggingHandCursor) || shown == C (C::LeftRightResizeCursor);
    }

    int dropCarriedNotes (RollPointer& roll, NoteSequence::NoteList& carried, const PointerEvent& e)
    {
        int inserted = 0;
        if (roll.noteArea().contains (e.x, e.y) && !carried.empty())
            inserted = roll.mergeLinkedNotes (carried);
        carried.clear();
        roll.repaintRoll();
        return inserted;
    }

    void exitStep (RollPointer& roll, std::uint64_t& versionAtLastExit)
    {
        auto& seq = roll.sequence();
        const auto version = seq.getVersion();
        const int current = roll.currentNoteId();
        if (current >= 0 && version != versionAtLastExit)
            if (const auto* n = roll.findLocal (current); n != nullptr && n->stackGroup > 0)
            {
                seq.rebasePitchOnFirstPoint (current);
                seq.syncStackGroup (current);
                roll.resync();
                roll.repaintRoll();
            }
        versionAtLastExit = seq.getVersion();
        roll.audition().stopAuditionNotes();
    }
} // namespace quillotone::release
