/*
 * Prints voice frames into the sequence as notes and passes live levels and trace points to the
 * voice trace. The trace reports whether anything changed, and only then is a narrow strip of the
 * note area redrawn.
 */
#include "pianoroll/PianoRollEditor.h"

#include "processor/QuillotoneAudioProcessor.h"

int PianoRollEditor::printTakeToNotes (const std::vector<VoiceFrameIn>& frames, quillotone::TakePrintSettings settings)
{
    // The settings are a by-value copy, so the caller's tempo stays untouched; without a processor
    // 120 is used.
    settings.roll.tempoBpm = processor != nullptr ? processor->getTempoBpm() : 120.0;
    const int made = quillotone::printTakeToNotes (*sequence, frames, settings);
    if (made > 0)
    {
        resyncFromSequence();
        repaint();
    }
    return made;
}

void PianoRollEditor::setVoiceLevels (float level1, float level2)
{
    if (voiceTrace.setLevels (level1, level2))
        repaint (0, view.noteAreaTop, view.keyColumnWidth + 24, std::max (0, getHeight() - view.noteAreaTop));
}

void PianoRollEditor::resetVoiceTrace (int laneMode)
{
    voiceTrace.reset (laneMode);
}

void PianoRollEditor::appendVoiceTracePoint (double beat, float level1, float level2, float laneValue, int laneMode,
                                             float pressure, float slide, float pan)
{
    // The strip reaches 24 pixels to each side of the new point.
    if (voiceTrace.append (beat, level1, level2, laneValue, laneMode, pressure, slide, pan))
        repaint (view.beatToXInt (beat) - 24, view.noteAreaTop, 48, std::max (0, getHeight() - view.noteAreaTop));
}
