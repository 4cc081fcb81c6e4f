// The pitch simplify dialog on the roll: the pitch curves of the selected notes, or one run of
// pitch points of a note, thinned by `simplifyNotes` over the shared preview-and-commit pattern.
// The notes are kept whole at opening; each change previews from the kept points; Apply puts the
// kept notes back, pushes the one step and writes the preview; Cancel puts them back exactly, so
// no step is left behind that Undo would show as doing nothing.
#include "pianoroll/PianoRollEditor.h"

#include "model/PointOrder.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/PitchSimplifyDialog.h"
#include "pianoroll/dialogs/SimplifyDialog.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "settings/AppSettings.h"
#include "transforms/PitchSimplify.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
// The pointer leads into the list itself, so it must not be used after the list changes. Null when
// no note has the id.
const NoteData* findIn (const NoteSequence::NoteList& notes, int id)
{
    const auto it = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
    return it == notes.end() ? nullptr : &*it;
}

// A note's pitch curve replaced, in time order, its LFOs kept on their anchors.
void writePitchCurve (NoteSequence& sequence, int id, std::vector<PitchPoint> points)
{
    sequence.editNote (id, [&points] (NoteData& d)
    {
        // Counted before the move below empties `points`. Anchors are point indices, so they are
        // reassigned only when the number of points changes, and after the sort has settled the
        // order.
        const bool countChanged = d.pitchPoints.size() != points.size();
        d.pitchPoints = std::move (points);
        sortPointsByTime (d.pitchPoints);
        if (countChanged)
            d.reanchorLfos();
        d.syncLfosToAnchors();
    });
}

// The note's offset from middle C the level steps are anchored at, on grids other than 12.
double pitchOffsetOf (const RollView& view, const NoteData& n)
{
    // Note 62 with a microPitch of 0.25 gives 2.25.
    return view.isEdoMode() ? n.noteNumber + n.microPitch - 60.0 : 0.0;
}

// A `pitchSimplifyNote` of -1 is what tells the preview to treat whole curves. Each opener clears
// first, so a run kept from an earlier dialog cannot steer the next one.
void forget (DialogOriginals& kept)
{
    kept.pitchSimplify.clear();
    kept.pitchSimplifyNotes.clear();
    kept.pitchSimplifyNote = kept.pitchSimplifyFirst = kept.pitchSimplifyLast = -1;
}
} // namespace

PitchSimplifyDialog* PianoRollEditor::getPitchSimplifyDialog() const noexcept
{
    // Null while no dialog is open, which the openers and the preview use as their test.
    return dynamic_cast<PitchSimplifyDialog*> (plumbing.dialogs.pitchSimplify.get());
}

// The originals must be kept before this is called, since it ends by running the first preview
// over them.
void PianoRollEditor::showPitchSimplifyDialog()
{
    auto dialog = std::make_unique<PitchSimplifyDialog>();
    auto* d = dialog.get();
    // These are the settings of the latest preview, stored whether that dialog was applied or
    // cancelled.
    if (state.hasLastPitchSimplify)
        d->settings = state.lastPitchSimplifySettings;
    d->syncTimeSnapFromSettings();
    d->edoGrid = view.isEdoMode() && view.edoDivisions >= 2 && view.edoDivisions != 12;
    // In semitones: 24 divisions give a step of 0.5.
    d->unitStep = d->edoGrid ? 12.0 / view.edoDivisions : 1.0;
    // A remembered step the grid does not offer becomes one step of it.
    if (d->settings.quantizeStep > 0.0 && d->quantizeIndex() < 0)
        d->settings.quantizeStep = d->unitStep;
    d->onPreview = [this] { previewPitchSimplify(); };
    d->onApply = [this] { applyPitchSimplifyDialog(); };
    d->onCancel = [this] { cancelPitchSimplifyDialog(); };
    const float s = uiScaleFactor (AppSettings::instance());
    const int w = (int) ((double) PitchSimplifyDialog::baseWidth * s), h = d->preferredHeight();
    // Placed near the bottom right corner, but at least 10 from the left and 30 from the top when
    // the editor is small. A dialog 300 wide in an editor 1000 wide starts at 680.
    d->setBounds (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - h - 70), w, h);
    // An earlier dialog leaves the slot before the new one takes it. `d` stays usable after the
    // move, which hands over ownership of the same object.
    closePitchSimplifyDialog();
    plumbing.dialogs.pitchSimplify = std::move (dialog);
    addAndMakeVisible (*d);
    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (isShowing())
        d->grabKeyboardFocus();
    // Comes last because the preview finds the dialog through the slot and writes its figures into
    // it.
    previewPitchSimplify();
}

void PianoRollEditor::openPitchSimplify()
{
    int withPoints = 0;
    size_t largest = 0, largestLane = 0;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
        {
            withPoints += n.pitchPoints.empty() ? 0 : 1;
            largest = std::max (largest, n.pitchPoints.size());
            for (int lane = 0; lane < 3; ++lane)
                largestLane = std::max (largestLane, n.expressionLane (lane).size());
        }
    // One selected curve of three points is enough to open the dialog, and the shorter ones then
    // come along too. If no curve has three, a selected note with three points in an expression
    // lane sends the user there instead.
    if (withPoints == 0 || largest < 3)
    {
        if (largestLane >= 3)
        {
            showStatusMessage ("Pitch is already simple - opening Expression Simplify", 4000);
            openExpressionSimplify();
        }
        else
            showStatusMessage ("Nothing to simplify: selection has fewer than 3 pitch points", 4000);
        return;
    }
    // With a dialog open the notes already show its preview; keeping them now would lose the true
    // originals.
    if (getPitchSimplifyDialog() != nullptr)
        return;
    auto& kept = state.dialogOriginals;
    forget (kept);
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id) && !n.pitchPoints.empty())
        {
            // Kept twice: the points are what every preview starts from, the whole notes are what
            // Apply and Cancel put back.
            kept.pitchSimplify[n.id] = n.pitchPoints;
            kept.pitchSimplifyNotes.push_back (n);
        }
    showPitchSimplifyDialog();
}

void PianoRollEditor::openPitchSimplifyForPoints (int noteId, const std::set<std::pair<int, int>>& pointSelection)
{
    std::vector<int> indices;
    for (const auto& [id, index] : pointSelection)
        if (id == noteId)
            indices.push_back (index);
    std::sort (indices.begin(), indices.end());
    // A run needs two ends and at least one point between them to thin.
    if (indices.size() < 3 || getPitchSimplifyDialog() != nullptr)
        return;
    const auto* note = findIn (model.localNotes, noteId);
    if (note == nullptr || note->pitchPoints.empty() || indices.front() < 0 || indices.back() >= (int) note->pitchPoints.size())
        return;
    auto& kept = state.dialogOriginals;
    forget (kept);
    kept.pitchSimplify[noteId] = note->pitchPoints;
    kept.pitchSimplifyNotes = { *note };
    kept.pitchSimplifyNote = noteId;
    // The run covers everything from the lowest to the highest selected index, so selecting 2, 4
    // and 7 also simplifies 3, 5 and 6.
    kept.pitchSimplifyFirst = indices.front();
    kept.pitchSimplifyLast = indices.back();
    showPitchSimplifyDialog();
}

void PianoRollEditor::simplifyBySelection()
{
    // Ctrl+Q: a run of three or more points on one note, else the CC lane shown with no note
    // selected, else the pitch curves of the selected notes (which hand over to the expression lane).
    std::map<int, int> pointsPerNote;
    for (const auto& [id, index] : mouse.selectedPoints)
        ++pointsPerNote[id];
    // Points on two notes do not count as a run, even with three on one of them; the later cases
    // then decide.
    if (pointsPerNote.size() == 1 && pointsPerNote.begin()->second >= 3)
        return openPitchSimplifyForPoints (pointsPerNote.begin()->first, mouse.selectedPoints);
    if (keys.lanes.showsCCLane() && state.selection.empty())
        return openCCLaneSimplify();
    openPitchSimplify();
}

// Recomputes from the kept points each time, so moving a setting back brings the fuller curve
// back. Writes no undo step; `applyPitchSimplifyDialog` commits what the last preview left in the
// sequence.
void PianoRollEditor::previewPitchSimplify()
{
    auto* d = getPitchSimplifyDialog();
    if (d == nullptr)
        return;
    state.lastPitchSimplifySettings = d->settings;
    state.hasLastPitchSimplify = true;
    auto& kept = state.dialogOriginals;
    int before = 0, after = 0, counted = 0;
    double largestError = 0.0, squares = 0.0;
    std::vector<int> written;
    {
        // The batch ends with this block, before the LFO points are rebuilt from the finished
        // curves.
        ModelBatch batch (*sequence);
        for (const auto& [id, points] : kept.pitchSimplify)
        {
            const auto* local = findIn (model.localNotes, id);
            if (local == nullptr)
                continue; // removed while the dialog is open
            auto settings = d->settings;
            settings.quantizeOffset = pitchOffsetOf (view, *local);
            if (id != kept.pitchSimplifyNote)
            {
                // The note as it is now, but with the curve kept at opening, so one preview does
                // not thin the result of the one before.
                NoteData copy = *local;
                copy.pitchPoints = points;
                PitchSimplifyStats stats;
                auto result = simplifyNotes (copy, settings, &stats);
                writePitchCurve (*sequence, id, std::move (result));
                before += stats.pointsBefore, after += stats.pointsAfter;
                largestError = std::max (largestError, stats.maxErrorCents);
                squares += stats.rmsErrorCents * stats.rmsErrorCents;
                ++counted;
            }
            else
            {
                // The run first..last as a note of its own, times and horizontal handles stretched
                // to fill it, simplified and put back between the untouched points around it.
                const int first = kept.pitchSimplifyFirst, last = kept.pitchSimplifyLast;
                const double t0 = points[(size_t) first].time;
                // The floor keeps the divisions below finite when both ends of the run share a
                // time.
                const double span = std::max (points[(size_t) last].time - t0, 1e-6);
                NoteData run;
                run.noteNumber = local->noteNumber;
                // For a 4-beat note at beat 8 with a run from 0.25 to 0.75, the run becomes a note
                // at beat 9 lasting 2 beats, and its point at 0.5 stays at 0.5 of that.
                run.startBeat = local->startBeat + t0 * local->lengthBeats;
                run.lengthBeats = std::max (local->lengthBeats * span, 1e-6);
                for (int i = first; i <= last; ++i)
                {
                    auto p = points[(size_t) i];
                    p.time = (p.time - t0) / span;
                    // Horizontal handle lengths are in note time, so they stretch with it: -0.05
                    // over a span of 0.5 becomes -0.1. The vertical parts are pitch and stay.
                    p.handleInX /= span;
                    p.handleOutX /= span;
                    run.pitchPoints.push_back (p);
                }
                PitchSimplifyStats stats;
                const auto result = simplifyNotes (run, settings, &stats);
                // The result may have fewer points than the run had, so the curve is assembled
                // anew: the points before the run, the result mapped back, the points after it.
                std::vector<PitchPoint> lane (points.begin(), points.begin() + first);
                for (auto p : result)
                {
                    p.time = p.time * span + t0;
                    p.handleInX *= span;
                    p.handleOutX *= span;
                    lane.push_back (p);
                }
                lane.insert (lane.end(), points.begin() + last + 1, points.end());
                sequence->setPitchPoints (id, std::move (lane));
                // Assigned, not added up: in this mode the kept map holds this one note.
                before = stats.pointsBefore, after = stats.pointsAfter;
                largestError = stats.maxErrorCents;
                squares = stats.rmsErrorCents * stats.rmsErrorCents;
                counted = 1;
            }
            written.push_back (id);
        }
    }
    for (const int id : written)
        if (auto n = sequence->findNote (id); n && !n->pitchLfos.empty())
            rebuildNoteLfoPoints (id);
    resyncFromSequence();
    d->noteCount = kept.pitchSimplifyNote >= 0 ? 1 : (int) kept.pitchSimplify.size();
    d->pointsBefore = before;
    d->pointsAfter = after;
    d->maxErrorCents = std::max (0.0, largestError);
    // Each note weighs the same whatever its length: errors of 3 and 4 cents give the root of
    // 12.5, about 3.5.
    d->rmsErrorCents = counted == 0 ? 0.0 : std::sqrt (squares / counted);
    d->repaint();
    repaint();
}

void PianoRollEditor::applyPitchSimplifyDialog()
{
    auto& kept = state.dialogOriginals;
    if (getPitchSimplifyDialog() != nullptr)
    {
        // The previewed notes are read out before the originals go back over them. A note deleted
        // in the meantime is left out.
        std::vector<NoteData> result;
        for (const auto& n : kept.pitchSimplifyNotes)
            if (auto now = sequence->findNote (n.id))
                result.push_back (*now);
        commitOverOriginals (*sequence, kept.pitchSimplifyNotes, result);
    }
    // Thinning a run renumbers the points after it, so selected indices no longer name the same
    // points.
    if (kept.pitchSimplifyNote >= 0)
    {
        mouse.selectedPoints.clear();
        mouse.selectedSegments.clear();
    }
    forget (kept);
    closePitchSimplifyDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelPitchSimplifyDialog()
{
    auto& kept = state.dialogOriginals;
    // Must come before `forget`, which empties the list being restored from.
    restoreNoteOriginals (*sequence, kept.pitchSimplifyNotes);
    forget (kept);
    closePitchSimplifyDialog();
    resyncFromSequence();
    repaint();
}
