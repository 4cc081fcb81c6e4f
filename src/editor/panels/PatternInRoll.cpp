#include "editor/QuillotoneAudioProcessorEditor.h"

#include "model/Patterns.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "processor/QuillotoneAudioProcessor.h"

// The roll shows one pattern of the sketch at a time: switching drops whatever the roll was in the
// middle of on the old pattern, so no gesture, dialog or held key reaches the new one.

namespace
{
    void dropToolsInProgress (PianoRollEditor& roll)
    {
        {
            auto ctx = roll.context();
            quillotone::KeyTarget target { ctx, roll.getMouse(), roll.getKeys() };
            quillotone::releaseKeyboardNotes (target);
        }
        auto& mouse = roll.getMouse();
        const double lastLength = mouse.gestures.lastUsedLength;
        mouse.gestures = {};
        mouse.gestures.lastUsedLength = lastLength;
        mouse.selectedPoints.clear();
        mouse.selectedSegments.clear();
        mouse.hoveredNoteId = -1;
        roll.getState().selection.clear();
        // The row dialog edits a row of the old pattern's notes.
        auto& rows = roll.getRowSettings();
        if (rows.dialog != nullptr)
        {
            roll.removeChildComponent (rows.dialog.get());
            rows.dialog = nullptr;
            rows.dialogNote = -1;
        }
        // A rename in progress names a state of the old pattern; then the old pattern stops
        // sounding what the roll had started on it.
        roll.endStateRename (false);
        roll.getSequence().clearPlayingState();
    }
} // namespace

void QuillotoneAudioProcessorEditor::showPatternInRoll (int patternId, double offsetBeats)
{
    auto& bank = processor.getPatternBank();
    auto* pattern = findPatternById (bank.patterns(), patternId);
    if (pattern == nullptr || pattern->sequence == nullptr)
        return;
    shownPatternId = patternId;
    processor.currentPatternId.store (patternId);
    pianoRoll.repaint();

    if (&pianoRoll.getSequence() != pattern->sequence || pianoRoll.getPatternOffsetBeats() != offsetBeats)
    {
        dropToolsInProgress (pianoRoll);
        pianoRoll.setNoteSequence (pattern->sequence, offsetBeats);
    }
    pianoRoll.showStatusMessage ("Editing " + juce::String (pattern->name), 1400);
    playlistView.repaint();
}
