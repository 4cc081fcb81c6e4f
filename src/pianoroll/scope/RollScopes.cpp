// The roll's side of its visualiser windows: opening one with the roll's feeds bound to it, and
// closing them all at once.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/scope/ScopeFeeds.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"

#include <cmath>

namespace
{
    float frequencyOfNoteNumber (int n) { return (float) (440.0 * std::pow (2.0, (n - 69) / 12.0)); }
} // namespace

void PianoRollEditor::openOscilloscope()
{
    if (processor == nullptr)
        return;
    const auto a = view.getNoteArea();
    // The feeds hold the roll itself: the roll owns its windows, so none outlives it.
    auto feed = [this] (quillotone::OscilloscopeWindow& w)
    {
        w.noteFrequency = [this] (int id) { return quillotone::scope::noteFrequency (model.localNotes, id, getPlayheadBeat()); };
        w.pickedNote = [this] { return quillotone::scope::focusedNote (model.localNotes, state.selection); };
        w.playheadBeat = [this] { return getPlayheadBeat(); };
        w.chordPitches = [this]
        {
            auto pitches = getStampGhostPitches();
            if (!pitches.empty())
                return pitches;
            for (const auto& p : getSoundingPitches())
                pitches.push_back (p.pitch);
            return pitches;
        };
        w.level = [this] { return quillotone::scope::playLevel (model.localNotes, isPlaying(), getPlayheadBeat()); };
        w.grooveHits = [this] (double from, double to) { return quillotone::scope::grooveHits (model.localNotes, from, to); };
        w.noteName = [this] (int number) { return quillotone::formatNoteNameInKey (getKeySpelling(), number, 0); };
        w.clocks = hooks.clocks;
        const int primary = state.selection.primaryNoteId;
        if (primary >= 0)
            w.setLockedNoteId (primary);
        if (primary >= 0)
            for (const auto& n : model.localNotes)
                if (n.id == primary)
                {
                    w.setReferenceFrequency (frequencyOfNoteNumber (n.noteNumber));
                    break;
                }
    };
    oscilloscopes.open (*this, *processor, {a[0], a[1], a[2], a[3]}, currentUiScaleFactor(), feed);
}

void PianoRollEditor::closeAllOscilloscopes() { oscilloscopes.closeAll (*this, processor); }

void PianoRollEditor::runVisualizerKey()
{
    openOscilloscope();
    // The key tunes the newest window (a seventh press: the sixth) to the selection's first note.
    auto* newest = oscilloscopes.newest();
    if (newest == nullptr || state.selection.noteIds.empty())
        return;
    const int id = *state.selection.noteIds.begin();
    for (const auto& n : model.localNotes)
        if (n.id == id)
        {
            newest->setReferenceFrequency (frequencyOfNoteNumber (n.noteNumber));
            return;
        }
}
