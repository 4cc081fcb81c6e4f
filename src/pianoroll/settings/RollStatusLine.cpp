// The roll's status line: its timed message first, then the line composed from the roll's state,
// the processor's held MIDI input and the current key bindings.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/settings/StatusLine.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

juce::String PianoRollEditor::getStatusBarText (const juce::Image*& icon)
{
    const auto& message = statusMessage.current();
    if (message.isNotEmpty())
    {
        const auto shown = statusMessage.fetch (hooks.clocks.millisecondCounter(), {});
        if (shown.isNotEmpty())
        {
            icon = nullptr;
            return shown;
        }
    }
    const auto& settings = AppSettings::instance();
    quillotone::StatusLineInput in;
    in.toolMode = state.currentTool;
    in.holdEraseActive = keys.holdEraseActive;
    // The hover's own line outranks the contextual one.
    in.contextHint = mouse.hovering.hoverStatusHint.isNotEmpty() ? mouse.hovering.hoverStatusHint : mouse.hint;
    in.exportButtonHovered = panels.exportButtonHovered;
    in.performRecording = state.performCapturing;
    // The Perform wheel's axis (the W key cycles it) and its value, which the capture also sends.
    in.scrollAxis = keys.performWheelTarget >= 1 && keys.performWheelTarget <= 3 ? keys.performWheelTarget : 0;
    in.scrollValue = keys.performWheelValue;
    if (in.toolMode == 5)
    {
        in.stampAuditionKey = quillotone::keyPressToText (quillotone::stampAuditionKeyFrom (settings.stampAuditionKey));
        in.stampFamilyName = quillotone::chordFamilyName (chords.selection.family);
        in.stampChordName = getCurrentStampChord().name;
    }
    in.holdEraseHover = settings.holdEraseHover;
    in.rightClickMode = settings.getRightClickMode();
    in.rightClickPointsMode = settings.getRightClickPointsMode();
    if (processor != nullptr)
    {
        const auto [low, high] = processor->getHeldInputMasks();
        in.midiInputHeld = (low | high) != 0;
        in.triggerMode = processor->getPlaybackMode() == 1;
        in.recording = processor->isMidiRecordArmed();
    }
    const auto line = quillotone::composeStatusLine (in, ToolCatalog::instance());
    if (line.icon == quillotone::statusIconExport)
        icon = &cursors.exportGlyph();
    else
        icon = line.icon >= 0 ? cursors.statusIcon (line.icon) : nullptr;
    return line.text;
}
