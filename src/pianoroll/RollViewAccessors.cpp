/*
 * Takes scale, view, expression panel and groove settings from outside and spreads them over the
 * roll's own state, its view, the menus and the sequence. Several values are held in more than one
 * of these places, so a setter writes the copies together to keep them in agreement. The view
 * getters feed setViewState, which needs an up-to-date canvas length before it can limit zoom and
 * scroll.
 */
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/DialogOriginals.h"
#include "pianoroll/core/FoldedRows.h"
#include "pianoroll/core/PitchColourBand.h"
#include "pianoroll/core/RollSettings.h"

#include <algorithm>

using namespace quillotone;

void PianoRollEditor::setScale (bool highlight, int root, int mode, bool flats)
{
    state.scaleHighlight = highlight;
    // C++ keeps the sign in %, so 12 is added back: root -1 gives -1, then 11, and root 14 gives
    // 2.
    state.scaleRoot = ((root % 12) + 12) % 12;
    state.scaleIndex = juce::jlimit (0, 11, mode);
    // The mask is built from the limited index, so it cannot disagree with scaleIndex.
    state.scaleMask = scaleMaskOf (state.scaleIndex);
    viewValues.scaleFlats = flats;
    state.naming.flatKeyName = flats; // the names follow the sketch's spelling
    repaint();
}

void PianoRollEditor::setExprPanelOpen (bool open)
{
    state.expressionPanelOpen = open;
    view.expressionPanelReveal = open ? 1.0f : 0.0f;
}

int PianoRollEditor::getCanvasLengthBeats()
{
    return view.computeCanvasLengthBeatsFrom (model.notesEnd, 0.0);
}

float PianoRollEditor::getLeadInBeats() const
{
    return view.viewBeforeBarOne ? view.getVisibleBeats() * 0.25f : 0.0f;
}

void PianoRollEditor::setViewState (float scrollX, float scrollY, float zoomX, float zoomY)
{
    // The canvas length comes from model.notesEnd, so the notes are brought up to date first.
    resyncFromSequence();
    view.canvasLengthBeats = std::max (1, getCanvasLengthBeats());
    const float c = (float) view.canvasLengthBeats;
    if (zoomY > 0.0f)
        view.zoomY = zoomY;
    // The ceiling is at least 128, which keeps the clamp's bounds in order on a short canvas.
    view.zoomX = std::clamp (zoomX, 1.0f, std::max (c, 128.0f));

    // Read after zoomY is set, since the scroll below has to fit the restored zoom.
    const float v = view.getVisibleRows();
    if (scrollY == RollView::neverCentredScrollY && v > 1.0f)
        view.scrollY = centredScrollFor (view.pitchToRowPosition (72.0), v, view.getRowCount());
    else
        view.scrollY = view.clampVerticalScroll (scrollY);
    // A restored view counts as the first one: the roll does not centre it again.
    state.initialScrollDone = true;

    const float lower = -getLeadInBeats();
    // With 64 beats at zoom 4, 16 are in sight and the last scroll is 48. Including lower keeps
    // the clamp's bounds in order.
    const float upper = std::max ({ c - c / view.zoomX, 0.0f, lower });
    view.scrollX = std::clamp (scrollX, lower, upper);
    repaint();
}

double PianoRollEditor::getEdoPitchOffset (int note, double microPitch) const noexcept
{
    return view.isEdoMode() ? note + microPitch - RollView::getEdoReferencePitch() : 0.0;
}

void PianoRollEditor::setGrooveSettings (bool on, double swing, double amount, double tighten, double accent, int division)
{
    auto& v = viewValues;
    v.grooveOn = on;
    v.grooveSwing = swing;
    v.grooveAmount = amount;
    v.grooveTighten = tighten;
    v.grooveAccent = accent;
    v.grooveDivision = std::max (1, division);
    menus.grooveActive = on;
    menus.grooveAmount = (float) amount;
    // The sketch's groove is the running one the grid and snapping follow, and the note model
    // keeps its swing, tighten (the curve), division and activity for the play engine.
    auto running = state.grooveSettings;
    // Starting from a copy of the current settings leaves the fields not named here as they were.
    running.running = on;
    running.swing = (float) swing;
    running.strength = (float) amount;
    running.curve = (float) tighten;
    running.velocityAccent = (float) accent;
    running.division = std::max (1, division);
    quillotone::storeRunningGroove (*sequence, state.grooveSettings, running);
}

void PianoRollEditor::copyGrooveFromSequence()
{
    // Only the fields the sequence keeps; the others stay as they are.
    viewValues.grooveOn = sequence->grooveActive.load();
    viewValues.grooveSwing = sequence->grooveSwing.load();
    viewValues.grooveDivision = std::max (1, sequence->grooveDivision.load());
    menus.grooveActive = viewValues.grooveOn;
    quillotone::loadRunningGroove (*sequence, state.grooveSettings);
}

int PianoRollEditor::hitTestPitchColourBandEdge (float x, float y) const
{
    return quillotone::hitTestPitchColourBandEdge (view, state.pitchColourBand, model.localNotes, x, y, readRollSettings().uiScale);
}
