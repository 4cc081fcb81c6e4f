// The pitch grid's note commands: how many flat notes the current grid or tuning would move, and
// the Tuning Snap panel's RETUNE / RESET, each one undo step published as one batch.

#include "pianoroll/PianoRollEditor.h"

#include "dialogs/ConfirmDialog.h"

#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "transforms/Retune.h"

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
// Offsets are in semitones, so this is a hundredth of a cent; a note that close to its target
// counts as already there.
constexpr double offsetTolerance = 0.0001;

// A note is flat when its points share one value (within 1e-6); its offset is that value.
bool isFlat (const NoteData& n) noexcept
{
    // A note without points skips the loop, so front() is not reached on an empty list and the
    // note counts as flat. Code that goes on to compare or move points therefore tests for an
    // empty list itself.
    for (const auto& p : n.pitchPoints)
        if (std::abs (p.value - n.pitchPoints.front().value) > 1e-6)
            return false;
    return true;
}
double offsetOf (const NoteData& n) noexcept { return n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value; }

// Ends the batch in its destructor, so a continue or an early exit cannot leave it open. The
// braces around each use matter: the batch has to close before resyncFromSequence reads the
// result.
struct ScopedBatch
{
    explicit ScopedBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
    ~ScopedBatch() { sequence.endBatch(); }
    NoteSequence& sequence;
};
} // namespace

// The double modulo brings a negative scaleRoot into range: -1 gives 11 and 14 gives 2. A result
// of -1 is outside 0..11 and so can stand for no override.
int PianoRollEditor::tuningRootOverride() const noexcept
{
    // The scale key fixes the root; otherwise the notes' bass gives it.
    return state.tuningRootSource == 1 ? ((state.scaleRoot % 12) + 12) % 12 : -1;
}

// The quillotone:: qualifier is needed because this member hides the free function of the same
// name. The context is passed apart from the target, so a caller can hand in a fixed snapshot
// while the target changes note by note.
bool PianoRollEditor::applyTuningToNote (NoteSequence& target, int noteId, const std::vector<NoteData>& context)
{
    return quillotone::applyTuningToNote (*this, target, noteId, context, tuningRootOverride());
}

// Gives the value a flat note's points should share on the current grid. On the twelve-note grid
// that is the nearest whole semitone: 0.4 gives 0 and 0.6 gives 1.
double PianoRollEditor::gridPitchOffsetForNote (const NoteData& n) const
{
    if (!view.isEdoMode())
        return std::round (offsetOf (n));
    // The division grid moves with the reference pitch. Without an active tuning the shift comes
    // straight from the frequency: 432 Hz gives 12 × log2 (432 / 440), about -0.318 semitones.
    // Within 0.01 Hz of 440 it stays zero.
    double shift = 0.0;
    if (state.hasActiveTuning)
        shift = tuningReferenceOffsetSemitones (state.activeTuning, state.tuningReferenceHz);
    else if (std::abs (state.tuningReferenceHz - 440.0) > 0.01)
        shift = 12.0 * std::log2 (state.tuningReferenceHz / 440.0);
    return edoGridOffsetOfNote (n, PitchGrid {view.edoDivisions, 60.0}, shift, state.hasActiveTuning ? &state.activeTuning : nullptr);
}

// On the twelve-note grid any active tuning fits; on another division the tuning must have exactly
// that many steps.
bool PianoRollEditor::tuningFitsGrid() const
{
    return state.hasActiveTuning && (!view.isEdoMode() || tuningHasStepCount (state.activeTuning, view.edoDivisions));
}

// May load the selected tuning as a side effect when the snap is on. It compares notes either with
// the tuning or with the plain grid, and the plain grid is also the measure when the tuning does
// not fit the division.
int PianoRollEditor::countNotesOffTuning()
{
    if (offTuningCountForTests)
        return offTuningCountForTests();
    const auto notes = getSequence().getNotes();
    if (notes.empty())
        return 0;
    if (state.tuningSnapOn)
    {
        if (!state.hasActiveTuning)
            loadSelectedTuning();
        // The load may have left no tuning. The twelve-note grid then has nothing to compare with,
        // while a division still goes on to the grid count below.
        if (!view.isEdoMode() && !state.hasActiveTuning)
            return 0;
        if (tuningFitsGrid() && !view.isEdoMode())
        {
            // Each flat note retuned on a scratch copy: nothing here reaches the sketch.
            NoteSequence scratch;
            scratch.setNotes (notes);
            // Every note is tuned against the untouched list, not the scratch copy, so the result
            // does not depend on the order of the loop.
            for (const auto& n : notes)
                if (isFlat (n))
                    applyTuningToNote (scratch, n.id, notes);
            const auto tuned = scratch.getNotes();
            int count = 0;
            for (size_t i = 0; i < notes.size() && i < tuned.size(); ++i)
                if (isFlat (notes[i]) && std::abs (offsetOf (notes[i]) - offsetOf (tuned[i])) > offsetTolerance)
                    ++count;
            return count;
        }
        // Here the tuning fits a division, and nothing is reported. Only a snap that is off or a
        // tuning that does not fit reaches the count below.
        if (tuningFitsGrid())
            return 0;
    }
    int count = 0;
    for (const auto& n : notes)
        if (isFlat (n) && !n.pitchPoints.empty() && std::abs (offsetOf (n) - gridPitchOffsetForNote (n)) > offsetTolerance)
            ++count;
    return count;
}

// Chooses between two actions. With the snap on and a fitting tuning it retunes; otherwise it
// resets notes that are off the grid, and if none are off it turns to retuning instead.
void PianoRollEditor::retuneNotes()
{
    auto& sequence = getSequence();
    const auto notes = sequence.getNotes();
    std::vector<int> flat;
    int bent = 0;
    for (const auto& n : notes)
        (isFlat (n) ? (void) flat.push_back (n.id) : (void) ++bent);
    if (state.tuningSnapOn && !state.hasActiveTuning)
        loadSelectedTuning();
    // Must come after the load above, because tuningFitsGrid is false as long as no tuning is
    // active.
    const bool mismatch = state.tuningSnapOn && view.isEdoMode() && !tuningFitsGrid();
    const int n = view.edoDivisions;

    bool retune = state.tuningSnapOn && !mismatch;
    if (!retune)
    {
        if (countNotesOffTuning() < 1)
        {
            if (!mismatch)
            {
                // The snap is switched on before the retune below, which tests it again.
                state.tuningSnapOn = true;
                loadSelectedTuning();
            }
            retune = true;
        }
        else
        {
            sequence.pushUndoState();
            int reset = 0;
            {
                ScopedBatch batch (sequence);
                for (const auto& note : notes)
                {
                    if (!isFlat (note) || note.pitchPoints.empty())
                        continue;
                    const double target = gridPitchOffsetForNote (note);
                    if (std::abs (offsetOf (note) - target) <= offsetTolerance)
                        continue;
                    // Every point gets the same target and keeps its time, so the note stays flat:
                    // points all at 0.37 on the twelve-note grid all go to 0.
                    for (int i = 0; i < (int) note.pitchPoints.size(); ++i)
                        sequence.movePitchPoint (note.id, i, note.pitchPoints[(size_t) i].time, target);
                    ++reset;
                }
            }
            panels.tuningOffCount = 0;
            resyncFromSequence();
            showStatusMessage ("Reset " + juce::String (reset) + (reset == 1 ? " note" : " notes")
                                   + (view.isEdoMode() ? " to the " + juce::String (n) + "-EDO grid" : juce::String (" to 12-TET")),
                               2500);
            repaint();
            return;
        }
    }

    // Still needed after the first mismatch test: a tuning that does not fit comes here when no
    // note was off the grid. Leaving now keeps the undo history untouched.
    if (view.isEdoMode() && !tuningFitsGrid())
    {
        showStatusMessage (edoGridHint (n), 3000);
        return;
    }
    if (flat.empty())
    {
        showStatusMessage (bent > 0 ? "Only bent notes here - their drawn curves are kept" : "No notes to retune", 2500);
        return;
    }
    sequence.pushUndoState();
    if (state.tuningSnapOn && tuningFitsGrid())
    {
        ScopedBatch batch (sequence);
        for (const int id : flat)
            applyTuningToNote (sequence, id, notes);
    }
    panels.tuningOffCount = 0;
    resyncFromSequence();
    // Counts the flat notes found, whether or not their pitch changed.
    const int count = (int) flat.size();
    juce::String text = "Retuned " + juce::String (count) + (count == 1 ? " note to " : " notes to ") + state.activeTuning.name;
    if (bent > 0)
        text << "  (" << bent << " bent kept as drawn)";
    showStatusMessage (text, 3000);
    repaint();
}

// Only asks the question; the answer arrives later through onResult. The count is refreshed before
// the empty check so the panel is updated for an empty sketch too.
void PianoRollEditor::changeEdoGrid()
{
    panels.tuningOffCount = countNotesOffTuning();
    if (getSequence().getNoteCount() == 0)
        return;
    const int n = view.edoDivisions;
    const juce::String grid = n != 12 ? juce::String (n) + "-EDO" : juce::String ("12-TET");
    closeConfirmDialog();
    confirmDialog = std::make_unique<ConfirmDialog> ("Grid changed to " + grid,
                                                     "Keep everything sounding as it is, or conform existing notes to the nearest " + grid
                                                         + " degree?  Conform is one undoable step; pitch curves ride along unchanged.",
                                                     "Conform notes", false, "Don't conform");
    // The dialog can answer after the roll is gone; the pointer then reads null and the answer is
    // dropped.
    juce::Component::SafePointer<PianoRollEditor> self (this);
    confirmDialog->onResult = [self] (bool conform)
    {
        if (auto* roll = self.getComponent())
            roll->conformNotesToPitchDivision (conform);
    };
    addAndMakeVisible (*confirmDialog);
    confirmDialog->setBounds (getLocalBounds());
    confirmDialog->toFront (true);
}

void PianoRollEditor::conformNotesToPitchDivision (bool conform)
{
    if (conform)
    {
        auto& sequence = getSequence();
        sequence.pushUndoState();
        const auto notes = sequence.getNotes();
        {
            // One publish for the whole conform: the audio thread never plays half of it.
            ScopedBatch batch (sequence);
            for (const auto& note : notes)
            {
                // Splits the snapped pitch into a key and a remainder: a target of 61.263 gives k
                // = 61 and a microPitch of 0.263.
                const double target = snapPitchToDivision (note.exactPitch());
                const int k = std::clamp ((int) std::round (target), 0, 127);
                sequence.editNote (note.id, [&] (NoteData& n)
                {
                    // Both start at 0 so that the note itself counts along with its curve. A curve
                    // from -3 to 2 limits the key to 3..125.
                    double lo = 0.0, hi = 0.0;
                    for (const auto& p : n.pitchPoints)
                    {
                        lo = std::min (lo, p.value);
                        hi = std::max (hi, p.value);
                    }
                    // The note and its curve stay within the key range.
                    const int a = std::clamp ((int) std::ceil (-lo), 0, 127), b = std::clamp ((int) std::floor (127.0 - hi), 0, 127);
                    // A curve wider than the key range can make a larger than b, and std::clamp
                    // needs ordered bounds, hence the min and max.
                    n.noteNumber = std::clamp (k, std::min (a, b), std::max (a, b));
                    n.startBeat = std::max (n.startBeat, 0.0);
                    n.microPitch = std::clamp (target - k, -0.5, 0.5);
                });
            }
        }
        resyncFromSequence();
        repaint();
        panels.tuningOffCount = countNotesOffTuning();
    }
    closeConfirmDialog();
}
