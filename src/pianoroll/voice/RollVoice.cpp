/*
 * Turns sung takes into notes, cleans up recorded notes and feeds the roll's live voice trace.
 * Printing passes along two callbacks, one filling unedited expression lanes and one running the
 * clean-up, and both come back into this code by note id. The clean-up takes its routines from a
 * file-wide pointer while a scope has set one. Level and point updates repaint only a strip, and
 * only when the trace reports a change.
 */
#include "pianoroll/PianoRollEditor.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "processor/midi/RecordedNoteCleanup.h"
#include "pianoroll/voice/RollCleanUp.h"

int PianoRollEditor::printTakeToNotes (const std::vector<VoiceFrameIn>& frames, quillotone::TakePrintSettings settings)
{
    settings.roll.tempoBpm = processor != nullptr ? processor->getTempoBpm() : 120.0;
    // Callbacks the caller already set are kept; only empty ones get the roll's own.
    if (!settings.applyNoteExpressionDefaults)
        settings.applyNoteExpressionDefaults = [this] (int id, bool variant) { applyNoteExpressionDefaults (id, variant, true); };
    if (!settings.cleanUpNote)
        settings.cleanUpNote = [this] (int id, bool sungTake, bool allowLfoCapture)
        { return quillotone::cleanUpRecordedNote (*this, id, sungTake, allowLfoCapture); };
    const int made = quillotone::printTakeToNotes (*sequence, frames, settings);
    if (made > 0)
    {
        resyncFromSequence();
        repaint();
    }
    return made;
}

namespace
{
    const quillotone::TakeCleanup* routinesInstead = nullptr;
}

quillotone::ScopedRollCleanupRoutines::ScopedRollCleanupRoutines (TakeCleanup r) : routines (std::move (r)), previous (routinesInstead)
{
    // The pointer refers to this object's own member, so nested scopes must end in reverse order
    // for each to restore a live predecessor.
    routinesInstead = &routines;
}

quillotone::ScopedRollCleanupRoutines::~ScopedRollCleanupRoutines() { routinesInstead = previous; }

int quillotone::cleanUpRecordedNote (PianoRollEditor& roll, int noteId, bool sungTake, bool allowLfoCapture)
{
    RecordedNoteCleanup cleanup;
    if (routinesInstead != nullptr)
        cleanup.routines = *routinesInstead;
    cleanup.settings = DrainSettings::fromAppSettings();
    const auto& view = roll.getView();
    cleanup.pitchStepSemitones = [&view] { return view.getPitchStepSemitones(); };
    // In EDO mode the offset counts from note 60, so note 62 with micro 0.5 gives 2.5; otherwise
    // it is 0.
    cleanup.edoOffset = [&view] (int note, double micro) { return view.isEdoMode() ? note + micro - 60.0 : 0.0; };
    return cleanUpRecordedNote (roll.getSequence(), noteId, sungTake, allowLfoCapture, cleanup);
}

int PianoRollEditor::applyNoteExpressionDefaults (int noteId, bool /*variant*/, bool /*autoVibrato*/)
{
    const auto note = sequence->findNote (noteId);
    if (!note)
        return 0;
    const auto& a = mouse.audition;
    // Mode 0 takes the last edited values, any other mode the manual ones; indices 0, 1, 2 are
    // pressure, slide, pan.
    const double* v = a.mpeDefaultsMode == 0 ? a.mpeLastEdited : a.mpeManualDefaults;
    // Two equal points at times 0 and 1 make a constant lane; a value of 1.3 is clamped to 1.0.
    const auto flat = [] (double value)
    {
        PitchPoint from, to;
        from.time = 0.0;
        to.time = 1.0;
        from.value = to.value = juce::jlimit (0.0, 1.0, value);
        return std::vector<PitchPoint> {from, to};
    };
    // A lane the note was given on purpose (a take's pressure, a drawn slide) keeps its shape.
    if (!note->pressureEdited)
        sequence->setPressurePoints (noteId, flat (v[0]));
    if (!note->slideEdited)
        sequence->setSlidePoints (noteId, flat (v[1]));
    if (!note->panEdited)
        sequence->setPanPoints (noteId, flat (v[2]));
    return 0; // no automatic vibrato setting exists, so no LFO is added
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
    // The strip reaches 24 pixels either side of the beat; a full trace returns false and repaints
    // nothing.
    if (voiceTrace.append (beat, level1, level2, laneValue, laneMode, pressure, slide, pan))
        repaint (view.beatToXInt (beat) - 24, view.noteAreaTop, 48, std::max (0, getHeight() - view.noteAreaTop));
}
