/*
 * Moves finished recorded notes into the pattern's or sketch's model, a limited batch per call,
 * and keeps a text log of the steps. The run method pops a note through the target's callback,
 * inserts it, then hands its id to cleanUpRecordedNote together with the routines stored in the
 * drain. Settings arrive as a copied snapshot, so a batch works with one set of values from start
 * to end. The log writer is separate: run reaches a log through the target's breadcrumb callback,
 * and only with diagnostics on.
 */
#include "processor/midi/RecordedNoteDrain.h"

#include "processor/midi/RecordedNoteCleanup.h"

#include "transforms/TakeSimplify.h"

#include "hosting/LoadBreadcrumbs.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"
#include "transforms/Simplify.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillotone
{
    namespace
    {
        juce::File drainBreadcrumbFile()
        {
            return getLoadBreadcrumbsFile().getSiblingFile ("record_drain_breadcrumbs.log");
        }
    } // namespace

    TakeCleanup TakeCleanup::standard()
    {
        TakeCleanup c;
        // The qualified name is needed because the member of the same name would otherwise hide
        // the free function.
        c.captureVibratoLfos = [] (NoteData& note, const LfoCaptureParams& params) { return quillotone::captureVibratoLfos (note, params); };
        c.smoothRecordedCurve = simplifyRecordedTake;
        // This 0.25 and the grid beats that cleanUpRecordedNote passes to the smoothing are
        // separate literals.
        c.polishPitchCurve = [] (NoteData& note, const TakePolishParams& params) { polishTake (note, 0.25, params); };
        return c;
    }

    DrainSettings DrainSettings::fromAppSettings()
    {
        const auto& s = AppSettings::instance();
        DrainSettings d;
        d.captureLfos = s.getRecordCaptureLfos();
        d.simplifyMode = s.recordSimplifyMode;
        d.strength = s.recordSimplifyStrength;
        d.strengthExpr = s.recordSimplifyStrengthExpr;
        d.preserveFineTuning = s.getPreserveFineTuning();
        d.highSample = s.mpeHighSampleRecording;
        d.diagnostics = s.drainDiagnostics;
        return d;
    }

    DrainOutcome RecordedNoteDrain::run (const DrainTarget& target, const DrainSettings& settings)
    {
        DrainOutcome out;
        // Nothing is popped without a sketch, even when a pattern is set, so the notes stay queued
        // for a later call.
        if (target.sketch == nullptr || !target.pop)
            return out;
        auto crumb = [&] (const juce::String& text)
        {
            if (settings.diagnostics && target.breadcrumb)
                target.breadcrumb (text);
        };
        NoteSequence& model = target.pattern != nullptr ? *target.pattern : *target.sketch;
        NoteData note;
        // The limit is tested before the pop; the other way round, the 49th note would be taken
        // from the queue and lost.
        while (out.notes < maxPerTick && target.pop (note))
        {
            // One undo step per tick's batch, taken before its first note lands.
            if (out.notes == 0)
                model.pushUndoState();
            ++out.notes;
            const bool flagged = note.pendingSimplify;
            std::optional<NoteData> ghost;
            if (flagged && settings.diagnostics)
                ghost = note;
            crumb ("drain: note pts=" + juce::String ((int)note.pitchPoints.size()) + " pressure="
                   + juce::String ((int)note.pressurePoints.size()) + " slide=" + juce::String ((int)note.slidePoints.size())
                   + " len=" + juce::String (note.lengthBeats, 2));
            // The note lands first, then goes through the shared clean-up; both in one publish.
            model.beginBatch();
            const int noteNumber = note.noteNumber;
            crumb ("  -> addNoteWithData");
            const int id = model.insertNote (note);
            crumb ("  <- note added id=" + juce::String (id));
            RecordedNoteCleanup clean{cleanup, settings, target.pitchStepSemitones, target.edoOffset, {}};
            if (settings.diagnostics)
                clean.breadcrumb = crumb;
            // A plain note arrives unflagged, so it skips the vibrato capture but still goes
            // through the rest of the clean-up.
            out.lfos += cleanUpRecordedNote (model, id, false, flagged, clean);
            model.endBatch();
            // Runs after the batch has ended, with the number the note was recorded with.
            if (target.applyRollDefaults)
                target.applyRollDefaults (id, noteNumber);
            if (ghost)
            {
                // The ghost keeps the curve as popped, before any clean-up, and goes to the sketch
                // even when the note itself went to a pattern.
                auto& g = *ghost;
                g.pendingSimplify = false;
                g.pitchLfos.clear();
                g.exprLfos.clear();
                g.ghosted = true;
                g.customColours = true;
                g.colourA = 0xFFEF4444;
                g.colourB = 0xFFB91C1C;
                g.pointColourOn = true;
                g.pointColour = 0xFFEF4444;
                g.lineWidth = 0.12f;
                target.sketch->insertNote (std::move (g));
                ++out.ghosts;
            }
        }
        return out;
    }

    juce::String lfoCaptureMessage (int count)
    {
        return juce::String (count) + (count == 1 ? " LFO captured from the take" : " LFOs captured from the take");
    }

    juce::String recordingStartNotice (int packed)
    {
        // For example 573 (0x23D) splits into note 61 and channel 2, shown as C#4 (ch 2). The
        // caller has to leave out the recorder's -1 for no note.
        const int note = packed & 0xff, channel = (packed >> 8) & 0xff;
        return "Recording started with " + juce::MidiMessage::getMidiNoteName (note, true, true, 4) + " held (ch "
               + juce::String (channel) + ")";
    }

    void appendDrainBreadcrumb (const juce::String& text)
    {
        // Held across the path set-up and the write, so lines from different threads do not mix.
        static std::mutex lock;
        const std::lock_guard<std::mutex> hold (lock);
        // The path is settled, and an overgrown log from earlier runs cut back, once per run.
        static const juce::File file = []
        {
            const auto f = drainBreadcrumbFile();
            f.getParentDirectory().createDirectory();
            if (f.existsAsFile() && f.getSize() > drainBreadcrumbRotationBytes)
            {
                // The short text is written to a temporary file and swapped in. Five failed tries,
                // 100 ms apart, leave the old log in place to be appended to.
                for (int attempt = 0; attempt < 5; ++attempt)
                {
                    juce::TemporaryFile temp (f);
                    if (temp.getFile().replaceWithText ("(rotated)\r\n", false, false, nullptr)
                        && temp.overwriteTargetFileWithTemporary())
                        break;
                    juce::Thread::sleep (100);
                }
            }
            return f;
        }();
        juce::FileOutputStream out (file);
        if (!out.openedOk())
            return;
        // Existing CR LF pairs are reduced to LF first, so the second replacement cannot double
        // their CR.
        const auto lines = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
        out.writeText (juce::Time::getCurrentTime().formatted ("%H:%M:%S ") + lines + "\r\n", false, false, nullptr);
    }
} // namespace quillotone
