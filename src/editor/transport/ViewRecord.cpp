#include "editor/transport/ViewRecord.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/SketchSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    float getLeadInBeats (const PianoRollEditor& roll)
    {
        auto& view = const_cast<PianoRollEditor&> (roll).getView();
        return view.viewBeforeBarOne ? view.getVisibleBeats() * 0.25f : 0.0f;
    }

    void setViewState (PianoRollEditor& roll, float scrollX, float scrollY, float zoomX, float zoomY)
    {
        roll.resyncFromSequence();
        auto& view = roll.getView();
        view.canvasLengthBeats = std::max (1, view.computeCanvasLengthBeats (roll.getLocalNotes(), 0.0));
        const float c = (float)view.canvasLengthBeats;
        if (zoomY > 0.0f)
            view.zoomY = zoomY;
        view.zoomX = std::clamp (zoomX, 1.0f, std::max (c, 128.0f));

        const float v = view.getVisibleRows();
        if (scrollY == RollView::neverCentredScrollY && v > 1.0f)
            view.scrollY = centredScrollFor (view.pitchToRowPosition (72.0), v, view.getRowCount());
        else
            view.scrollY = view.clampVerticalScroll (scrollY);
        // A restored view counts as the first one: the roll does not centre it again.
        roll.getState().initialScrollDone = true;

        const float lower = -getLeadInBeats (roll);
        const float upper = std::max ({c - c / view.zoomX, 0.0f, lower});
        view.scrollX = std::clamp (scrollX, lower, upper);
        roll.repaint();
    }

    void restoreViewRecord (const SketchSettings& s, PianoRollEditor& roll)
    {
        auto& state = roll.getState();
        auto& view = roll.getView();
        state.loopEnd = s.loopEndBeat;
        state.loopEndSet = s.loopEndManual;
        state.scaleLockOn = s.scaleLock;
        state.scaleRoot = juce::jlimit (0, 11, s.scaleRoot);
        view.edoDivisions = std::max (1, s.uiEDO);
        state.cleanUi = s.uiClean;
        state.revealMode = s.uiReveal;
        state.currentTool = s.uiTool;
        state.playMarkerBeat = std::max (0.0, s.uiMarker);
        state.expressionPanelOpen = s.exprPanelOpen;
        view.expressionPanelReveal = s.exprPanelOpen ? 1.0f : 0.0f;
        view.expressionPanelHeight = std::max (150, s.uiExprH);
        roll.setFollowMode (s.uiFollow);
        setViewState (roll, (float)s.viewScrollX, (float)s.viewScrollY, (float)s.viewZoomX, (float)s.viewZoomY);
    }

    void storeViewRecord (PianoRollEditor& roll, SketchSettings& s)
    {
        const auto& state = roll.getState();
        const auto& view = roll.getView();
        s.loopEndBeat = state.loopEnd;
        s.loopEndManual = state.loopEndSet;
        s.scaleLock = state.scaleLockOn;
        s.scaleRoot = state.scaleRoot;
        s.uiEDO = view.edoDivisions;
        s.uiClean = state.cleanUi;
        s.uiReveal = state.revealMode;
        s.uiTool = state.currentTool;
        s.uiMarker = state.playMarkerBeat;
        s.exprPanelOpen = state.expressionPanelOpen;
        s.uiExprH = view.expressionPanelHeight;
        s.uiFollow = roll.getFollowMode();
        s.viewScrollX = view.scrollX;
        s.viewScrollY = view.scrollY;
        s.viewZoomX = view.zoomX;
        s.viewZoomY = view.zoomY;
    }
} // namespace quillotone
