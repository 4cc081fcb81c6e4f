/*
 * Copies a sketch's stored view and tool values into the piano roll and reads them back out. On
 * the way in, several values are limited or replaced by a fallback; on the way out they are taken
 * as the roll holds them, so a limited value replaces the stored one at the next store. Some
 * values go straight into the roll's state, view and view-value structures, others through its
 * setters. Each direction lists its fields by hand, so a new per-sketch value needs a line in
 * both.
 */
#include "editor/transport/ViewRecord.h"

#include "pianoroll/PianoRollEditor.h"
#include "model/TimeSignature.h"
#include "processor/SketchSettings.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    float getLeadInBeats (const PianoRollEditor& roll)
    {
        return roll.getLeadInBeats();
    }

    // Adds no limits of its own; it passes the four values on unchanged, and the roll's method of
    // the same name does the work.
    void setViewState (PianoRollEditor& roll, float scrollX, float scrollY, float zoomX, float zoomY)
    {
        roll.setViewState (scrollX, scrollY, zoomX, zoomY);
    }

    // The sketch is const here, so a limit applied on the way in reaches it only through
    // storeViewRecord. A noteWidthFactor of 5.0, for example, is 2.0 in the roll at once, while
    // the sketch keeps 5.0 until the next store.
    void restoreViewRecord (const SketchSettings& s, PianoRollEditor& roll)
    {
        // References, not copies: the assignments below write straight into the roll.
        auto& state = roll.getState();
        auto& view = roll.getView();
        auto& v = roll.getViewValues();
        // One stored bar feeds both start fields. storeViewRecord writes back neither these nor
        // the loop count and the time signature, so for them the copy goes one way.
        state.startBar = s.loopStartBar;
        state.playbackStartBar = s.loopStartBar;
        state.playbackLoopCount = s.loopCount;
        // The sketch's own signature, not a choice of the user: host following stays as it was.
        if (isValidTimeSignature (s.timeSigNum, (std::uint32_t) std::max (0, s.timeSigDen)))
        {
            // A signature that fails the check leaves the roll's present one and its beatsPerBar
            // alone. The max in the condition turns a negative denominator into 0, because the
            // cast to unsigned would make it a huge number. beatsPerBar() is asked last, once both
            // parts are set.
            view.numerator = s.timeSigNum;
            view.denominator = s.timeSigDen;
            state.beatsPerBar = view.beatsPerBar();
        }
        // The roll's fields are the loop from here on; the tick writes them back to the sketch.
        state.loopStart = std::max (0.0, s.loopWrapStart);
        state.loopEnd = s.loopEndBeat;
        // One stored flag sets both fields; only loopEndSet is read back.
        state.loopEndSet = state.loopRangeSet = s.loopEndManual;
        // The two fields are opposites here: a ghosted marker gives unbounded = true and loopOn =
        // false. Only unbounded is stored, and loopOn is derived from it again at the next
        // restore.
        state.unbounded = s.loopMarkerGhosted;
        state.loopOn = !s.loopMarkerGhosted;
        roll.setScale (s.scaleHighlight, s.scaleRoot, s.scaleMode, s.scaleFlats);
        roll.setScaleKeyChosen (s.scaleKeyChosen);
        roll.setScaleLock (s.scaleLock);
        roll.setScaleFold (s.scaleFold);
        roll.setScalePredictor (s.scalePredictor);
        // The note pass draws the sketch's thickness from the moment it is loaded, not from the
        // first touch of its slider.
        v.noteWidthFactor = std::clamp (s.noteWidthFactor, 0.02, 2.0);
        // Taken from the clamped value, not from the sketch, so both copies of the width agree.
        state.defaultLineWidthFraction = (float) v.noteWidthFactor;
        v.pitchPointSize = s.pitchPointSize;
        v.playheadColour = s.playheadColor;
        v.playheadOpacity = s.playheadOpacity;
        v.playheadThickness = s.playheadThickness;
        // The same size as in the view values, narrowed to float. storeViewRecord reads the other
        // copy, so the sketch does not pick up the rounding.
        state.pitchPointSize = (float) s.pitchPointSize;
        v.spaceToHost = s.spaceBarDAW;
        roll.setExprPanelOpen (s.exprPanelOpen);
        v.joinLength = s.joinLen;
        v.joinRandom = s.joinRand;
        v.joinSmart = s.joinSmart;
        v.joinRandomMin = s.joinRMin;
        v.joinRandomMax = s.joinRMax;
        state.tripletGrid = s.uiTriplet;
        state.gridDivisionChoice = s.uiGridFixed;
        state.dottedGrid = s.uiGridDotted;
        state.gridLinesOn = s.uiGridVis;
        v.gridOpacity = s.uiGridOp;
        roll.setCleanView (s.uiClean);
        state.revealMode = s.uiReveal;
        // The Link panel exists only in plug-in builds; the standalone program leaves the flag be.
        if (roll.isPluginInstance())
            roll.getPanels().linkPanelOpen = s.uiLinkPanel;
        roll.setTool (s.uiTool);
        state.playMarkerBeat = std::max (0.0, s.uiMarker);
        // The stored height has a floor of 150 but no upper limit here.
        view.expressionPanelHeight = std::max (150, s.uiExprH);
        view.edoDivisions = std::clamp (s.uiEDO, 1, 128);
        roll.setRampDepth (s.uiRampD);
        roll.setRampTime (s.uiRampT);
        roll.setRampExtend (s.uiRampExt);
        roll.setRampToEnd (s.uiRampEnd);
        roll.setStrumAmount (s.uiStrumAmt);
        roll.setStrumDirection (s.uiStrumDir);
        roll.setStrumKeep (s.uiStrumKeep);
        roll.setNewNoteLength (s.uiNoteLen);
        roll.setKeyboardOctave (s.uiKbOctave);
        v.autoColour = s.autoColor;
        v.exprPitchGlobal = s.exprPitchGlobal;
        v.exprPitchHz = s.exprPitchHz;
        v.exprPitchMin = s.exprPitchMin;
        v.exprPitchMax = s.exprPitchMax;
        // The groove goes in through one call, while storeViewRecord reads it back field by field
        // from the view values.
        roll.setGrooveSettings (s.grooveOn, s.grooveSwing, s.grooveAmount, s.grooveTighten, s.grooveAccent, s.grooveDiv);
        state.tuningSnapOn = s.tuneSnapOn;
        state.tuningId = s.tuneSnapIdx;
        // The finite test has to come first, because std::clamp hands a NaN through unchanged. A
        // stored 500 becomes 480, while NaN or infinity becomes 440.
        state.tuningReferenceHz = std::isfinite (s.tuneSnapHz) ? std::clamp (s.tuneSnapHz, 380.0, 480.0) : 440.0;
        // A sketch that never chose the root's source takes the program's.
        state.tuningRootSource = s.tuneRootSrc >= 0 ? s.tuneRootSrc : AppSettings::instance().jiRootSource;
        roll.setFollowMode (s.uiFollow);
        // Position and zoom come last, after the other settings are in place. The stored vertical
        // scroll of 55.0 that asks for centring is matched exactly, and it survives the narrowing
        // because float holds 55 without rounding.
        roll.setViewState ((float) s.viewScrollX, (float) s.viewScrollY, (float) s.viewZoomX, (float) s.viewZoomY);
    }

    // Copies without checking or limiting, so the sketch receives just what the roll holds. Fields
    // not named here, such as loopStartBar and loopCount, keep their values in the sketch.
    void storeViewRecord (PianoRollEditor& roll, SketchSettings& s)
    {
        const auto& state = roll.getState();
        const auto& view = roll.getView();
        const auto& v = roll.getViewValues();
        s.loopWrapStart = state.loopStart;
        s.loopEndBeat = state.loopEnd;
        s.loopEndManual = state.loopEndSet;
        s.loopMarkerGhosted = state.unbounded;
        s.scaleHighlight = roll.getScaleHighlight();
        s.scaleRoot = roll.getScaleRoot();
        s.scaleMode = roll.getScaleMode();
        s.scaleFlats = roll.getScaleFlats();
        s.scaleKeyChosen = roll.getScaleKeyChosen();
        s.scaleLock = roll.getScaleLock();
        s.scaleFold = roll.getScaleFold();
        s.scalePredictor = roll.getScalePredictor();
        // Read from the view values rather than from the float copies in the state, which would
        // bring rounding into the sketch on every store.
        s.noteWidthFactor = v.noteWidthFactor;
        s.pitchPointSize = v.pitchPointSize;
        s.playheadColor = v.playheadColour;
        s.playheadOpacity = v.playheadOpacity;
        s.playheadThickness = v.playheadThickness;
        s.spaceBarDAW = v.spaceToHost;
        s.exprPanelOpen = roll.getExprPanelOpen();
        s.joinLen = v.joinLength;
        s.joinRand = v.joinRandom;
        s.joinSmart = v.joinSmart;
        s.joinRMin = v.joinRandomMin;
        s.joinRMax = v.joinRandomMax;
        s.uiTriplet = state.tripletGrid;
        s.uiGridFixed = state.gridDivisionChoice;
        s.uiGridDotted = state.dottedGrid;
        s.uiGridVis = state.gridLinesOn;
        s.uiGridOp = v.gridOpacity;
        s.uiClean = roll.getCleanView();
        s.uiReveal = state.revealMode;
        // Without this test the standalone program would overwrite the panel choice that a plug-in
        // had stored in the same sketch.
        if (roll.isPluginInstance())
            s.uiLinkPanel = roll.getPanels().linkPanelOpen;
        s.uiTool = roll.getTool();
        s.uiMarker = state.playMarkerBeat;
        s.uiExprH = view.expressionPanelHeight;
        s.uiEDO = view.edoDivisions;
        s.uiRampD = roll.getRampDepth();
        s.uiRampT = roll.getRampTime();
        s.uiRampExt = roll.getRampExtend();
        s.uiRampEnd = roll.getRampToEnd();
        s.uiStrumAmt = roll.getStrumAmount();
        s.uiStrumDir = roll.getStrumDirection();
        s.uiStrumKeep = roll.getStrumKeep();
        s.uiNoteLen = roll.getNewNoteLength();
        s.uiKbOctave = roll.getKeyboardOctave();
        s.autoColor = v.autoColour;
        s.exprPitchGlobal = v.exprPitchGlobal;
        s.exprPitchHz = v.exprPitchHz;
        s.exprPitchMin = v.exprPitchMin;
        s.exprPitchMax = v.exprPitchMax;
        s.grooveOn = v.grooveOn;
        s.grooveSwing = v.grooveSwing;
        s.grooveAmount = v.grooveAmount;
        s.grooveTighten = v.grooveTighten;
        s.grooveAccent = v.grooveAccent;
        s.grooveDiv = v.grooveDivision;
        s.tuneSnapOn = state.tuningSnapOn;
        s.tuneSnapIdx = state.tuningId;
        s.tuneSnapHz = state.tuningReferenceHz;
        // After a restore with a negative stored source this is the program's choice, so from the
        // next store on the sketch carries its own copy.
        s.tuneRootSrc = state.tuningRootSource;
        s.uiFollow = roll.getFollowMode();
        s.viewScrollX = roll.getViewScrollX();
        s.viewScrollY = roll.getViewScrollY();
        s.viewZoomX = roll.getViewZoomX();
        s.viewZoomY = roll.getViewZoomY();
    }
} // namespace quillotone
