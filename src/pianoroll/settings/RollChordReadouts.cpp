// The status bar's chord readouts, the Stamp tool's current chord and small roll services.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/TickSteps.h"
#include "ui/UiScale.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/settings/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/VoiceEngine.h"

#include <algorithm>

const quillotone::ChordType& PianoRollEditor::getCurrentStampChord()
{
    // The custom family reads the store the roll loaded; the copy follows it when that family shows.
    if (chords.selection.family == 6)
        chords.selection.custom = quillotone::chordTypesOf (assets.customChords);
    return quillotone::currentStampChord (chords.selection);
}

std::set<int> PianoRollEditor::getRollHeldPitches() const
{
    auto held = chords.heldPitches;
    const auto& audition = mouse.audition;
    for (const int p : { audition.auditionNote, audition.keyPreviewNote })
        if (p >= 0)
            held.insert (p);
    for (const auto& [code, note] : keys.keyboard.held)
        held.insert (note);
    return held;
}

void PianoRollEditor::refreshLiveInputNotes()
{
    auto& live = chords.liveInputNotes;
    live.clear();
    if (processor == nullptr)
        return;
    // Muted voice notes are never sent, so they do not sound.
    const auto& voice = processor->getVoiceEngine();
    const int note = voice.getHeldNote();
    if (note >= 0 && note < 128 && !voice.notesMuted.load())
        live.push_back ({ note, std::clamp ((int) voice.heldBend.load(), 0, 16383) });
}

juce::String PianoRollEditor::getHeldChordText()
{
    if (processor == nullptr || processor->getPlaybackMode() == 1)
        return {};
    const auto [low, high] = processor->getHeldInputMasks();
    const auto rollHeld = getRollHeldPitches();
    if ((low | high) == 0 && rollHeld.empty() && chords.liveInputNotes.empty())
        return {};
    const auto pitches = quillotone::collectHeldChordPitches (low, high, rollHeld, chords.liveInputNotes,
                                                              processor->getEffectivePitchBendRange());
    return quillotone::nameChordFromPitches (pitches, getKeySpelling());
}

juce::String PianoRollEditor::getPlayheadChordText()
{
    if (!isPlaying())
        return {};
    return quillotone::nameChordAtBeat (getLocalNotes(), getPlayheadBeat(), getKeySpelling());
}

bool PianoRollEditor::isOverAnyBezierHandle (float x, float y) const
{
    const quillotone::notehits::Scene scene { view, state.selection, model.localNotes, currentUiScaleFactor() };
    for (const auto& n : model.localNotes)
    {
        bool incoming = false;
        if (quillotone::notehits::hitTestBezierHandle (scene, n.id, x, y, incoming) >= 0)
            return true;
    }
    return false;
}

bool PianoRollEditor::isOverFloatingPanel (float x, float y) const
{
    if (panels.anyModalOpen())
        return false;
    // The three floating panels (Brush, image overlay, chord stamp) record their rectangles when
    // painted and empty them when not shown, so an empty slot is a hidden panel. The Brush panel
    // keeps its rectangle with the rest of its layout.
    for (const auto& r : { mouse.brushPanel.panel, panels.imageOverlayPanel, panels.chordStampPanel })
        if (r.contains (x, y))
            return true;
    return false;
}

bool PianoRollEditor::isPointSelectionActive() const
{
    // A box or a select-all of points leaves its points as the group record; any other change of the
    // point selection makes the two differ.
    const bool group = pointGroupSelected
                       || (!mouse.selectedPoints.empty() && mouse.selectedPoints == mouse.gestures.pointsFromBox);
    return quillotone::isPointSelectionActive (state.currentTool, mouse.selectedPoints, group);
}

void PianoRollEditor::openShortcutCustomisation()
{
    auto& o = keys.overlay;
    o.open = o.panelFlagSeen = true;
    o.editMode = true;
    o.captureArmed = false;
    o.status = {};
    o.scroll = 0.0f;
    panels.shortcutsOpen = true;
    panels.shortcutEditorOpen = true;
    repaint();
}

void PianoRollEditor::openFromToFields (double value)
{
    // The panel is the editor's, which sets the open flag and shows the fields; a roll on its own
    // has none to open.
    if (hooks.openStretchPanel)
        hooks.openStretchPanel (value);
    repaint();
}

void PianoRollEditor::setDragMode (int mode)
{
    auto ctx = context();
    quillotone::setDragMode (ctx, mode);
}

void PianoRollEditor::clearDragMode()
{
    state.dragMode = 0;
    if (processor != nullptr)
        processor->setNoteDragFlag (false);
}
