#include "processor/midi/RecordedNoteCleanup.h"

#include "model/LfoRebuild.h"
#include "model/NoteSequence.h"

namespace quillotone
{
    LfoCaptureParams RecordedNoteCleanup::captureParams (bool sungTake) noexcept
    {
        // A voice wavers more than an instrument: a sung take asks for deeper, longer vibrato.
        return sungTake ? LfoCaptureParams::strict() : LfoCaptureParams{};
    }

    TakePolishParams RecordedNoteCleanup::polishParams (const NoteData& note, bool sungTake) const
    {
        TakePolishParams polish;
        // A sung pitch is never pulled onto the grid by the polish; the printer's scale rule placed it.
        polish.snapFraction = sungTake ? 0.0 : settings.preserveFineTuning ? kFineTuningSnapFraction : 0.35;
        polish.pitchStep = pitchStepSemitones ? pitchStepSemitones() : 1.0;
        polish.pitchOffset = edoOffset ? edoOffset (note.noteNumber, note.microPitch) : 0.0;
        return polish;
    }

    int cleanUpRecordedNote (NoteSequence& sequence, int noteId, bool sungTake, bool allowLfoCapture, const RecordedNoteCleanup& c)
    {
        auto found = sequence.findNote (noteId);
        if (!found)
            return 0;
        const NoteData before = *found;
        NoteData& note = *found;
        const auto crumb = [&c] (const juce::String& text)
        {
            if (c.breadcrumb)
                c.breadcrumb (text);
        };
        const bool curve = !note.pitchPoints.empty();
        int captured = 0;
        if (allowLfoCapture && c.settings.captureLfos && curve && c.routines.captureVibratoLfos)
        {
            crumb ("  -> LFODetect::run");
            captured = c.routines.captureVibratoLfos (note, RecordedNoteCleanup::captureParams (sungTake));
            crumb ("  <- LFODetect ok, captured=" + juce::String (captured));
        }
        crumb ("  -> RecordSimplify");
        if (c.routines.smoothRecordedCurve)
            c.routines.smoothRecordedCurve (note, c.settings.highSample, c.settings.simplifyMode, 0.25, c.settings.strength,
                                            c.settings.strengthExpr, captured > 0);
        crumb ("  <- RecordSimplify ok pts=" + juce::String ((int) note.pitchPoints.size()));
        if (c.settings.simplifyMode == 0 && c.settings.strength >= 0.999 && curve && c.routines.polishPitchCurve)
        {
            crumb ("  -> TakePolish");
            c.routines.polishPitchCurve (note, c.polishParams (note, sungTake));
            crumb ("  <- TakePolish ok");
        }
        note.pendingSimplify = false;
        if (captured > 0)
            for (auto& lfo : note.pitchLfos)
                rebuildPitchLfo (lfo, note.pitchPoints);
        // A note the steps left as it was (a drawn note without a curve) is not published again.
        if (!(note == before))
            sequence.replaceNote (noteId, note);
        return captured;
    }
} // namespace quillotone
