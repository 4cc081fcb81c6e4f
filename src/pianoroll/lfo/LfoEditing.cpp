/*
 * Runs an LFO edit on one note's pitch curve, from the choice of a point range to apply, bake,
 * delete or cancel. Opening copies the curve into state.lfoEditTarget and shows a dialog whose
 * preview callback writes the generated curve straight into the sequence. The model therefore
 * holds a preview while the dialog is up, and the four endings put the opening curve back before
 * they do their own work. What the ending needs from the dialog and the target must be read before
 * closeLfoDialog and endEdit clear them. Notes are read from model.localNotes and looked up again
 * after resyncFromSequence, since a pointer into it may no longer hold.
 */
#include "pianoroll/lfo/LfoEditing.h"

#include "model/LfoGeneration.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
    // Both comparisons are strict, so ranges that merely touch do not overlap: an LFO over
    // 0.2..0.5 leaves room for one over 0.5..0.8, because 0.5 < 0.5 is false.
    bool overlapsAny (const NoteData& note, double t0, double t1)
    {
        return std::any_of (note.pitchLfos.begin(), note.pitchLfos.end(),
                            [&] (const PitchLfo& l) { return l.startTime < t1 && t0 < l.endTime; });
    }

    // The note as it was at opening, so the undo step holds that and not a preview: its points,
    // and the edited LFO's curve, which the preview had taken out of the model.
    // The edit's own points follow once the step is taken (they differ only when the opener gave a
    // bare note its end points).
    struct OpeningState
    {
        // beforeEndPoints counts just when endPointsAdded is set; saved is the curve that the
        // edit's point indices refer to.
        std::vector<PitchPoint> saved, beforeEndPoints;
        bool endPointsAdded = false;
        int existing = -1;
        std::vector<PitchPoint> existingCurve;

        // Copies rather than references: apply and bake call endEdit, which clears these fields in
        // the target, before they take the undo step.
        explicit OpeningState (const LfoEditTarget& t)
            : saved (t.savedPoints), beforeEndPoints (t.pointsBeforeEndPoints), endPointsAdded (t.endPointsAdded),
              existing (t.existingIndex), existingCurve (t.existingCurve)
        {
        }
    };

    // Also serves Cancel, which wants the opening state back but no undo step. A matched LFO with
    // an empty stored curve is left alone.
    void restoreBeforeUndo (NoteSequence& sequence, int id, const OpeningState& o)
    {
        sequence.setPitchPoints (id, o.endPointsAdded ? o.beforeEndPoints : o.saved);
        if (o.existing >= 0 && !o.existingCurve.empty())
            sequence.setPitchLfoCurve (id, o.existing, o.existingCurve);
    }

    // The push has to sit between the two writes: undo then returns to the bare curve, while the
    // edit goes on from the points that its anchors index.
    void takeUndoStep (NoteSequence& sequence, int id, const OpeningState& o)
    {
        restoreBeforeUndo (sequence, id, o);
        sequence.pushUndoState();
        if (o.endPointsAdded)
            sequence.setPitchPoints (id, o.saved);
    }

    // The edit's record with every end of an edit leaves behind: no note, no LFO, nothing previewed.
    void endEdit (LfoEditTarget& t)
    {
        t.active = false;
        // With a negative id previewLfoEdit returns at once and getLfoDialogLink gives null, so
        // nothing can write through a finished edit.
        t.noteId = -1;
        t.existingIndex = -1;
        t.previewCurve.clear();
        t.extraRanges.clear();
        t.existingCurve.clear();
        t.otherNotes.clear();
        t.endPointsAdded = false;
        t.pointsBeforeEndPoints.clear();
        t.writtenPoints.clear();
        t.baseDirty = false;
    }
} // namespace

// The result points into the given vector and holds until that vector changes; null means that no
// note has the id.
const NoteData* quillotone::findLfoEditNote (const std::vector<NoteData>& notes, int id)
{
    for (const auto& n : notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// The closure owns its points, so the base curve stays put while previews rewrite the note it was
// taken from.
LfoBaseCurve quillotone::pitchCurveOver (std::vector<PitchPoint> points)
{
    return [copy = std::move (points)] (double x) { return evaluatePitchPoints (copy, x); };
}

// Example: 1.5 beats at 2.5 cycles a beat make 3.75 cycles. Anchor mode 2 rounds that to 4 and
// goes no lower than 1; the other modes keep 3.75 and limit it to 0.1..1000.
double quillotone::lfoCyclesForBeats (double beats, double cyclesPerBeat, int speedAnchor)
{
    const double x = beats * cyclesPerBeat;
    if (speedAnchor == 2)
        return std::max (1.0, std::round (x));
    return std::clamp (x, 0.1, 1000.0);
}

// Does nothing when the context's component is not the piano roll. A non-negative lfoIndex takes
// precedence over the point range, which is then worked out from the LFO itself.
void quillotone::openLfoOnPointRange (RollContext& ctx, int noteId, int first, int last, int lfoIndex)
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
    if (roll == nullptr)
        return;
    if (lfoIndex >= 0)
        return roll->editPitchLfo (noteId, lfoIndex);
    // The roll's own openLfoOnPointRange keeps the runs it finds here for the new edit, so runs
    // left from elsewhere must go first.
    roll->getState().lfoEditTarget.extraRanges.clear();
    roll->openLfoOnPointRange (noteId, first, last);
}

//==================================================================================================
bool LfoEditLink::isOpenOn (int noteId) const
{
    // The test for a non-negative id matters because noteId() passes in the target's own id:
    // without it, an idle target holding -1 would match itself.
    const auto& t = roll.getState().lfoEditTarget;
    return roll.getLfoDialog() != nullptr && t.lane == 0 && t.noteId >= 0 && t.noteId == noteId;
}

int LfoEditLink::noteId() const { return isOpenOn (roll.getState().lfoEditTarget.noteId) ? roll.getState().lfoEditTarget.noteId : -1; }
int LfoEditLink::firstPoint() const { return roll.getState().lfoEditTarget.firstPoint; }
int LfoEditLink::lastPoint() const { return roll.getState().lfoEditTarget.lastPoint; }
// A live reference: previews are built from these points and Cancel writes them back, unless the
// opener had added end points. A change made through it thus outlasts a cancelled edit.
std::vector<PitchPoint>& LfoEditLink::originalPoints() { return roll.getState().lfoEditTarget.savedPoints; }
void LfoEditLink::setLastPoint (int last)
{
    // The target and the overlay each hold the range, so both are written, and the revision goes
    // up with the overlay change.
    roll.getState().lfoEditTarget.lastPoint = last;
    auto& o = roll.getNotePass().overlays;
    o.lfoPointRange.last = last;
    ++o.revision;
}

std::vector<std::pair<int, int>>* LfoEditLink::extraRanges() { return &roll.getState().lfoEditTarget.extraRanges; }

void LfoEditLink::markBasePoint (int index)
{
    // A negative index ends the mark: dragging becomes false and no point is shown as held.
    auto& range = roll.getNotePass().overlays.lfoPointRange;
    range.dragging = index >= 0;
    range.draggedIndex = index;
    ++roll.getNotePass().overlays.revision;
}

int LfoEditLink::editedLfoIndex() const { return roll.getState().lfoEditTarget.existingIndex; }

bool LfoEditLink::tiedEnds() const
{
    // Without a dialog the ends count as tied, the same default that previewLfoEdit uses.
    const auto* d = roll.getLfoDialog();
    return d == nullptr || d->shapeCanvas.tiedEndpoints;
}

void LfoEditLink::setBaseCurve (const std::vector<PitchPoint>& curve)
{
    // basePoints is the curve the LFO rides on, savedPoints the one the note gets back. This sets
    // the first and only republishes the second, so edits through originalPoints() must be made
    // before this call.
    roll.getState().lfoEditTarget.basePoints = curve;
    // The roll draws the range's points and base from its own copy.
    auto& o = roll.getNotePass().overlays;
    if (o.lfoPointRange.present)
    {
        o.lfoPointRange.savedPoints = roll.getState().lfoEditTarget.savedPoints;
        o.lfoPointRange.last = roll.getState().lfoEditTarget.lastPoint;
        ++o.revision;
    }
    if (auto* d = roll.getLfoDialog())
        d->setBaseCurve (pitchCurveOver (curve));
}

void LfoEditLink::setRangeEndPoints (double firstT, double firstValue, double lastT, double lastValue)
{
    // The target must have the new span before the dialog does: the refresh in setSpan leads back
    // to previewLfoEdit, and the cycles per beat are worked out from spanStart and spanEnd.
    auto& t = roll.getState().lfoEditTarget;
    t.spanStart = firstT;
    t.startValue = firstValue;
    t.spanEnd = lastT;
    t.endValue = lastValue;
    auto& range = roll.getNotePass().overlays.lfoPointRange;
    range.spanStart = firstT;
    range.spanEnd = lastT;
    if (auto* d = roll.getLfoDialog())
        d->setSpan (firstT, firstValue, lastT, lastValue); // refreshes: the preview follows
}

void LfoEditLink::previewSessionPoints()
{
    roll.resyncFromSequence();
    roll.previewLfoSessionPoints();
    // The note shows the preview again over whatever the drag moved inside the range.
    auto curve = roll.getState().lfoEditTarget.previewCurve;
    roll.previewLfoEdit (std::move (curve));
}

//==================================================================================================
LFODialog* PianoRollEditor::getLfoDialog() const noexcept { return dynamic_cast<LFODialog*> (plumbing.dialogs.lfoGenerator.get()); }

// Gives a link just for a pitch edit (lane 0) with a note and a dialog. The link reads the roll's
// state at each call, so one object, owned by the roll, serves later edits too.
drag::LfoDialogLink* PianoRollEditor::getLfoDialogLink() noexcept
{
    const auto& t = state.lfoEditTarget;
    if (getLfoDialog() == nullptr || t.lane != 0 || t.noteId < 0)
        return nullptr;
    if (lfoLink == nullptr)
        lfoLink = std::make_unique<LfoEditLink> (*this);
    return lfoLink.get();
}

void PianoRollEditor::placeLfoDialog (juce::Component& d)
{
    // Bottom right, 20 px from the right edge and 70 px from the bottom, but not left of 10 or
    // above 30. A dialog 400 px wide sits at x = 780 in a roll 1200 px wide, and at 10 in one 400
    // px wide, where the sum gives -20.
    const int w = LFODialog::getPreferredWidth(), h = LFODialog::getPreferredHeight();
    d.setBounds (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - h - 70), w, h);
}

// Clears the dialog and its overlays but leaves lfoEditTarget alone; the endings call endEdit
// after it. Anything wanted from the dialog's controls has to be read before.
void PianoRollEditor::closeLfoDialog()
{
    // The button handler that got here runs inside the dialog: it goes from a posted message.
    if (auto* d = plumbing.dialogs.lfoGenerator.get())
        d->setVisible (false);
    closeDialogSlot (*this, plumbing.dialogs.lfoGenerator);
    auto& o = notePass.overlays;
    o.lfoDialogOpen = false;
    o.lfoDialogNoteId = o.lfoDialogLfoIndex = -1;
    o.lfoPreviewByNote.clear();
    o.lfoPointRange = {};
    ++o.revision;
}

// Copies the target into the overlay, so the target must be complete first. editPitchLfo calls it
// a second time when it changes which LFO is being edited.
void PianoRollEditor::showLfoEditOverlays()
{
    const auto& t = state.lfoEditTarget;
    auto& o = notePass.overlays;
    o.lfoDialogOpen = true;
    o.lfoDialogNoteId = t.noteId;
    o.lfoDialogLfoIndex = t.existingIndex;
    o.lfoPointRange.present = true;
    o.lfoPointRange.noteId = t.noteId;
    o.lfoPointRange.first = t.firstPoint;
    o.lfoPointRange.last = t.lastPoint;
    o.lfoPointRange.savedPoints = t.savedPoints;
    o.lfoPointRange.spanStart = t.spanStart;
    o.lfoPointRange.spanEnd = t.spanEnd;
    o.lfoPointRange.dragging = false;
    o.lfoPointRange.draggedIndex = -1;
    ++o.revision;
}

void PianoRollEditor::openLfoOnPointRange (int noteId, int first, int last)
{
    // An edit still open gives its note back first (no undo step), so its preview does not become
    // the new edit's starting point; the runs the caller stored for the new one are kept.
    auto extra = std::move (state.lfoEditTarget.extraRanges);
    // Cancelling clears the target's runs through endEdit, which is why they were moved out above
    // and go back below.
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    state.lfoEditTarget.extraRanges = std::move (extra);

    resyncFromSequence();
    const auto* note = findLfoEditNote (model.localNotes, noteId);
    // A single point (first == last) is accepted. On a bad range the stored runs are dropped too,
    // or the next opening would inherit them.
    if (note == nullptr || first < 0 || first > last || last >= (int) note->pitchPoints.size())
    {
        state.lfoEditTarget.extraRanges.clear();
        return;
    }

    auto& t = state.lfoEditTarget;
    // The reset wipes the whole target, so the runs are carried around it.
    auto extraRanges = std::move (t.extraRanges);
    t = {};
    t.extraRanges = std::move (extraRanges);
    t.active = true;
    t.noteId = noteId;
    t.lane = 0;
    t.firstPoint = first;
    t.lastPoint = last;
    t.savedPoints = note->pitchPoints;
    t.noteBeats = note->lengthBeats;
    t.autoEndValue = 1.0e9;
    t.existingIndex = -1;
    const auto& a = note->pitchPoints[(size_t) first];
    const auto& b = note->pitchPoints[(size_t) last];
    const double tFirst = a.time, vFirst = a.value, tLast = b.time, vLast = b.value;

    // Existing LFO: its ends within 0.005 (note fractions) of both chosen points.
    for (int i = 0; i < (int) note->pitchLfos.size(); ++i)
    {
        const auto& l = note->pitchLfos[(size_t) i];
        // Both ends must match. For an LFO over 0.25..0.75, points at 0.252 and 0.748 reopen it,
        // while 0.26 and 0.75 start a new one. The first match wins.
        if (std::abs (l.startTime - tFirst) < 0.005 && std::abs (l.endTime - tLast) < 0.005)
        {
            t.existingIndex = i;
            break;
        }
    }
    notePass.overlays.lfoPreviewByNote.clear();
    // Other selected notes join in just for a new LFO; editing an existing one changes its own
    // note alone. The set removes duplicates between the primary note and the selection, and the
    // edited note is taken out.
    if (t.existingIndex < 0 && state.selection.isSelected (noteId))
    {
        std::set<int> others (state.selection.noteIds.begin(), state.selection.noteIds.end());
        if (state.selection.primaryNoteId >= 0)
            others.insert (state.selection.primaryNoteId);
        others.erase (noteId);
        t.otherNotes.assign (others.begin(), others.end());
    }

    auto dialog = std::make_unique<LFODialog>();
    auto* d = dialog.get();
    d->setSpan (tFirst, vFirst, tLast, vLast);
    d->noteCount = (int) t.otherNotes.size() + 1;
    // Two or more runs on one note count as multi-note as well, which lets getLfoEditCyclesPerBeat
    // match the speed across ranges of different length.
    d->multiNote = !t.otherNotes.empty() || t.extraRanges.size() >= 2;
    d->resized();
    d->repaint();

    t.spanStart = tFirst;
    t.spanEnd = tLast;
    t.startValue = vFirst;
    t.endValue = vLast;
    t.basePoints = note->pitchPoints;

    d->noteBeats = note->lengthBeats;
    d->updateHzReadout (1.0);
    if (processor != nullptr)
    {
        d->tempoBpm = getTempoForTransforms();
        d->updateHzReadout (1.0);
        const double rate = processor->getSampleRate();
        const int block = processor->getBlockSize();
        // Example: 48000 Hz with blocks of 512 gives 48000 * 16 / 512 / 6 = 250 Hz. When either
        // figure is zero the dialog keeps its own cap.
        if (rate > 0.0 && block > 0)
            d->rateCapHz = rate * 16.0 / (double) block / 6.0;
        d->updateHzReadout (1.0);
    }
    d->setBaseCurve (pitchCurveOver (t.basePoints));

    if (t.existingIndex >= 0)
    {
        const auto existing = note->pitchLfos[(size_t) t.existingIndex];
        d->loadLfo (existing);
        // Kept because the next call empties the curve in the model; restoreBeforeUndo writes this
        // copy back when the edit ends.
        t.existingCurve = existing.generatedPoints;
        // The note sounds and draws its plain points while the preview runs.
        sequence->setPitchLfoCurve (noteId, t.existingIndex, {});
    }
    d->editingExisting = t.existingIndex >= 0;
    d->deleteButton.setVisible (d->editingExisting);
    if (d->getWidth() > 0)
        d->resized();

    // Every callback first makes sure it comes from the dialog of this edit: a closed one waiting
    // for its deletion must not write into a later edit.
    juce::Component::SafePointer<LFODialog> self (d);
    // A dialog waiting for its deletion can outlive the roll: nothing may reach a roll that is gone.
    juce::Component::SafePointer<PianoRollEditor> owner (this);
    // The order counts: both pointers are tested before the owner is asked for its current dialog.
    // The callbacks use the raw this pointer only after this returns true.
    const auto ours = [owner, self] { return self != nullptr && owner != nullptr && owner->getLfoDialog() == self.getComponent(); };
    d->onPreview = [this, ours] (std::vector<PitchPoint> curve)
    {
        if (ours())
            previewLfoEdit (std::move (curve));
    };
    d->onApply = [this, ours] { if (ours()) applyLfoEdit(); };
    d->onBake = [this, ours] { if (ours()) bakeLfoEdit(); };
    d->onDelete = [this, ours] { if (ours()) deleteLfoEdit(); };
    d->onCancel = [this, ours] { if (ours()) cancelLfoEdit(); };
    // Writes nothing into an edit, so it needs the roll to exist but not this dialog to be the
    // current one.
    d->onStatus = [owner] (const juce::String& text)
    {
        if (owner != nullptr)
            owner->showStatusMessage (text, 3000);
    };

    // The slot must be filled before the first refresh below, because ours() compares against it
    // and would otherwise drop that preview. From here on the slot owns the dialog and d is a
    // plain pointer to it.
    plumbing.dialogs.lfoGenerator = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (false);
    placeLfoDialog (*d);
    showLfoEditOverlays();
    d->updateRateLabels(); // the first curve reaches the preview
    repaint();
}

void PianoRollEditor::openLfoOnSelectedPoints()
{
    resyncFromSequence();
    // The note of the selected points (the lowest id when several carry some), else the primary note.
    int noteId = -1;
    for (const auto& [id, index] : mouse.selectedPoints)
        if (noteId < 0 || id < noteId)
            noteId = id;
    for (const auto& [id, index] : mouse.selectedSegments)
        if (noteId < 0)
            noteId = id;
    if (noteId < 0)
        noteId = state.selection.primaryNoteId >= 0 ? state.selection.primaryNoteId
                 : state.selection.noteIds.empty()  ? -1
                                                    : *state.selection.noteIds.begin();
    // An open edit gives its note back before this one looks at the curve.
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    resyncFromSequence();
    const auto* note = findLfoEditNote (model.localNotes, noteId);
    if (note == nullptr)
        return;
    // A copy of the curve before any end points are added, for the undo step or for putting it
    // back if nothing opens.
    const auto bare = note->pitchPoints;
    // An LFO needs a start and an end, so a note with fewer than two points is given its end
    // points first.
    if (bare.size() < 2)
    {
        sequence->normalisePitchEndpoints (noteId);
        resyncFromSequence();
        note = findLfoEditNote (model.localNotes, noteId);
    }
    if (note == nullptr || note->pitchPoints.empty())
        return;
    const int count = (int) note->pitchPoints.size();

    // Runs of selected points, each a range from its first to its last point.
    std::vector<std::pair<int, int>> runs;
    std::vector<int> indices;
    for (const auto& [id, index] : mouse.selectedPoints)
        if (id == noteId && index >= 0 && index < count)
            indices.push_back (index);
    std::sort (indices.begin(), indices.end());
    // Example: indices 1, 2, 3, 5, 7, 8 give the runs 1..3 and 7..8. The lone 5 is dropped, since
    // a run needs two neighbouring points.
    for (size_t i = 0; i < indices.size();)
    {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        if (j > i)
            runs.push_back ({ indices[i], indices[j] });
        i = j + 1;
    }
    // The selection's own runs are asked for only when the selected points formed none.
    if (runs.empty())
        for (const auto& r : getSelectedPointRuns (noteId))
            if (r.first >= 0 && r.first < r.second && r.second < count)
                runs.push_back (r);

    // With no run and no single point to start from, the range is the whole curve.
    int first = 0, last = count - 1;
    if (!runs.empty())
    {
        first = runs.front().first;
        last = runs.front().second;
    }
    else if (indices.size() == 1)
        first = last = indices.front(); // one point: the LFO spans it and the curve's end
    // In a curve of six points, a lone point 2 gives 2..5. The last point, 5, would give 5..5, so
    // the check below moves its start to 0.
    if (first == last)
        last = count - 1;
    if (first == last && first > 0)
        first = 0;
    // The first run doubles as the main range. The full list is stored just when there are
    // several, and applyLfoEdit then goes through all of them.
    state.lfoEditTarget.extraRanges = runs.size() >= 2 ? runs : std::vector<std::pair<int, int>>{};
    openLfoOnPointRange (noteId, first, last);
    auto& t = state.lfoEditTarget;
    // Set after the opening, which resets the target and would have wiped it. The id check tells
    // whether the edit really opened on this note.
    if (bare.size() < 2 && t.noteId == noteId)
    {
        t.endPointsAdded = true;
        t.pointsBeforeEndPoints = bare;
    }
    else if (bare.size() < 2)
        sequence->setPitchPoints (noteId, bare); // nothing opened: the curve stays as it was
}

// Zero means that each range keeps the dialog's cycle count. Otherwise it is the speed to match: 6
// cycles over 0.25..0.75 of a 4-beat note span 2 beats, so 3 cycles a beat. It reads the dialog
// and the target, so it must be called before either is closed.
double PianoRollEditor::getLfoEditCyclesPerBeat() const
{
    const auto* d = getLfoDialog();
    const auto& t = state.lfoEditTarget;
    if (d == nullptr || t.noteId < 0 || !d->multiNote || !AppSettings::instance().lfoMatchSpeed)
        return 0.0;
    const auto* note = findLfoEditNote (model.localNotes, t.noteId);
    if (note == nullptr)
        return 0.0;
    const double span = (t.spanEnd - t.spanStart) * note->lengthBeats;
    return span > 1.0e-6 ? d->cyclesSlider.getValue() / span : 0.0;
}

// Fits the settings in u to each chosen range of the note and returns the records without touching
// the model, so preview and apply share it. The ranges come from the selected runs, then from the
// selected points, then from the whole curve.
std::vector<PitchLfo> PianoRollEditor::buildLfosForNote (const NoteData& note, const PitchLfo& u, double cpb) const
{
    std::vector<PitchLfo> out;
    const int count = (int) note.pitchPoints.size();
    if (count < 2)
        return out;
    auto ranges = getSelectedPointRuns (note.id);
    if (ranges.empty())
    {
        std::vector<int> indices;
        for (const auto& [id, index] : mouse.selectedPoints)
            if (id == note.id)
                indices.push_back (index);
        // Scattered points span everything between them: 1 and 4 alone give the range 1..4.
        if (indices.size() >= 2)
            ranges.push_back ({ *std::min_element (indices.begin(), indices.end()), *std::max_element (indices.begin(), indices.end()) });
        else
            ranges.push_back ({ 0, count - 1 });
    }
    for (const auto& [a, b] : ranges)
    {
        if (a < 0 || b < 0 || a >= count || b >= count)
            continue;
        // Times, values and anchors come from this note's own points; shape, depth and the other
        // settings stay as in u.
        PitchLfo r = u;
        r.startTime = note.pitchPoints[(size_t) a].time;
        r.endTime = note.pitchPoints[(size_t) b].time;
        r.startValue = note.pitchPoints[(size_t) a].value;
        r.endValue = note.pitchPoints[(size_t) b].value;
        r.startAnchor = a;
        r.endAnchor = b;
        if (cpb > 0.0)
            r.cycles = lfoCyclesForBeats ((r.endTime - r.startTime) * note.lengthBeats, cpb, r.speedMode);
        // Generated over this note's own curve, so the same LFO follows the pitch of whichever
        // note it lands on.
        r.generatedPoints = generatePitchLfoPoints (r, pitchCurveOver (note.pitchPoints));
        // LFOs already on the note win: a range that overlaps one is left out, not merged or
        // replaced.
        if (!overlapsAny (note, r.startTime, r.endTime))
            out.push_back (std::move (r));
    }
    return out;
}

// The records are all built before the first is added, so they are measured against the same
// points. Returns how many were added.
int PianoRollEditor::applyLfoToNote (const NoteData& note, const PitchLfo& u, double cpb)
{
    const auto records = buildLfosForNote (note, u, cpb);
    for (const auto& r : records)
        sequence->addPitchLfo (note.id, r);
    return (int) records.size();
}

// Rebuilds the note from savedPoints each time: the points before the range, the new curve, then
// the points after it. Starting from the saved copy keeps successive previews from piling up.
void PianoRollEditor::previewLfoEdit (std::vector<PitchPoint> g)
{
    auto& t = state.lfoEditTarget;
    if (t.noteId < 0)
        return;
    resyncFromSequence();
    const auto& saved = t.savedPoints;
    if (t.firstPoint < 0 || t.firstPoint > t.lastPoint || t.lastPoint >= (int) saved.size())
        return;
    const double tFirst = saved[(size_t) t.firstPoint].time, tLast = saved[(size_t) t.lastPoint].time;
    const auto* d = getLfoDialog();
    const bool tied = d == nullptr || d->shapeCanvas.tiedEndpoints;

    std::vector<PitchPoint> p (saved.begin(), saved.begin() + t.firstPoint);
    // With untied ends the generated curve replaces the two range points as well as what lies
    // between them.
    if (!tied)
        p.insert (p.end(), g.begin(), g.end());
    else
    {
        // Tied ends keep their own time and value and take only the handle facing the LFO. The
        // handles are then marked broken, so the two sides can differ; a point already broken
        // keeps its outer handle.
        auto a = saved[(size_t) t.firstPoint];
        if (!g.empty())
        {
            a.handleOutX = g.front().handleOutX;
            a.handleOutY = g.front().handleOutY;
            if (!a.handlesBroken)
                a.handleInX = a.handleInY = 0.0;
            a.handlesBroken = true;
        }
        p.push_back (a);
        // Leaves out generated points within 0.001 of the ends, which would double the tied ones.
        // Over 0.2..0.6 a point at 0.2005 is dropped and one at 0.202 is kept.
        for (const auto& q : g)
            if (q.time > tFirst + 0.001 && q.time < tLast - 0.001)
                p.push_back (q);
        auto b = saved[(size_t) t.lastPoint];
        if (!g.empty())
        {
            // The end point takes the incoming handle just when the curve really reaches it;
            // otherwise its handles stay as saved.
            if (g.back().time >= tLast - 0.001)
            {
                b.handleInX = g.back().handleInX;
                b.handleInY = g.back().handleInY;
                if (!b.handlesBroken)
                    b.handleOutX = b.handleOutY = 0.0;
                b.handlesBroken = true;
            }
            // An automatic end point becomes an ordinary one at the height where the generated
            // curve ends. b is a copy, so savedPoints keeps its flag and the next preview works
            // the value out afresh.
            if (b.autoEndPoint)
            {
                b.autoEndPoint = false;
                b.value = evaluatePitchPoints (g, tLast);
                t.autoEndValue = b.value;
            }
        }
        p.push_back (b);
    }
    p.insert (p.end(), saved.begin() + t.lastPoint + 1, saved.end());
    sequence->setPitchPoints (t.noteId, std::move (p));

    // Moved only now, after the last read of g. editRecord takes this curve on Apply and Bake.
    t.previewCurve = std::move (g);
    resyncFromSequence();
    // Read back from the model instead of taken from p, so it holds what the sequence actually
    // stored.
    if (const auto* written = findLfoEditNote (model.localNotes, t.noteId))
        t.writtenPoints = written->pitchPoints;
    auto& previews = notePass.overlays.lfoPreviewByNote;
    previews.clear();
    // The other notes' previews go into the overlay map and leave the model as it is, so
    // cancelling has nothing to undo on them.
    if (d != nullptr && !t.otherNotes.empty())
    {
        // The range fields are neutral here; buildLfosForNote fills them in for each note.
        PitchLfo u = d->currentLfo();
        u.startTime = 0.0;
        u.endTime = 1.0;
        u.startValue = u.endValue = 0.0;
        u.startAnchor = u.endAnchor = -1;
        u.generatedPoints.clear();
        const double cpb = getLfoEditCyclesPerBeat();
        for (const int id : t.otherNotes)
            if (const auto* other = findLfoEditNote (model.localNotes, id))
            {
                NoteData copy = *other;
                // A note without a range is previewed on a copy with a flat two-point curve, at
                // its one point's value or at 0. Its real end points are added when the edit is
                // applied.
                if (copy.pitchPoints.size() < 2)
                {
                    const double v = copy.pitchPoints.empty() ? 0.0 : copy.pitchPoints.front().value;
                    PitchPoint s, e;
                    s.value = e.value = v;
                    e.time = 1.0;
                    e.autoEndPoint = true;
                    copy.pitchPoints = { s, e };
                }
                auto r = buildLfosForNote (copy, u, cpb);
                if (!r.empty())
                    previews[id] = std::move (r);
            }
    }
    ++notePass.overlays.revision;
    repaint();
}

namespace
{
    // The record the dialog describes over the edit's range, its curve the last preview.
    PitchLfo editRecord (const LFODialog* d, const LfoEditTarget& t)
    {
        PitchLfo r = d != nullptr ? d->currentLfo() : PitchLfo {};
        if (d == nullptr)
            return r;
        // The range comes from the target and the curve from the last preview, so what gets
        // applied is the curve last shown, not a fresh one.
        r.startTime = t.spanStart;
        r.endTime = t.spanEnd;
        r.startValue = t.startValue;
        r.endValue = t.endValue;
        r.startAnchor = t.firstPoint;
        r.endAnchor = t.lastPoint;
        r.generatedPoints = t.previewCurve;
        return r;
    }
} // namespace

void PianoRollEditor::applyLfoEdit()
{
    // Speed and record are taken first, because both need the dialog that is closed below.
    const double cpb = getLfoEditCyclesPerBeat();
    auto& t = state.lfoEditTarget;
    const PitchLfo rec = editRecord (getLfoDialog(), t);
    resyncFromSequence();
    const int id = t.noteId;
    if (!rec.shapePoints.empty())
        if (const auto* note = findLfoEditNote (model.localNotes, id))
            rememberLastLfo (rec, note->lengthBeats);
    const OpeningState opening (t);
    const auto& saved = opening.saved;
    const int existing = opening.existing;
    // Moved out before endEdit clears them. The dialog is closed and the target reset before the
    // model changes, so no late preview can write over the result.
    const auto ranges = std::move (t.extraRanges);
    const auto others = std::move (t.otherNotes);
    closeLfoDialog();
    endEdit (t);

    if (id >= 0)
    {
        std::vector<PitchLfo> segments;
        // The saved points serve here since the run indices refer to them, not to the previewed
        // curve in the model.
        if (ranges.size() >= 2 && saved.size() >= 2)
            for (const auto& [a, b] : ranges)
                if (a >= 0 && b >= 0 && a < (int) saved.size() && b < (int) saved.size())
                {
                    PitchLfo s = rec;
                    s.startTime = saved[(size_t) a].time;
                    s.endTime = saved[(size_t) b].time;
                    s.startValue = saved[(size_t) a].value;
                    s.endValue = saved[(size_t) b].value;
                    s.startAnchor = a;
                    s.endAnchor = b;
                    segments.push_back (std::move (s));
                }
        takeUndoStep (*sequence, id, opening);
        // An edited LFO is replaced: the old record goes before the new one comes, and its index
        // still holds because nothing has been added yet.
        if (existing >= 0)
            sequence->removePitchLfo (id, existing);
        sequence->addPitchLfo (id, rec);
        for (auto& s : segments)
        {
            // Done for each run, so that the overlap test sees the LFOs added just before.
            resyncFromSequence();
            const auto* note = findLfoEditNote (model.localNotes, id);
            if (note == nullptr)
                break;
            if (cpb > 0.0)
                s.cycles = lfoCyclesForBeats ((s.endTime - s.startTime) * note->lengthBeats, cpb, s.speedMode);
            s.generatedPoints = generatePitchLfoPoints (s, pitchCurveOver (saved));
            // The first run is the range that rec already covers, so it fails this test and is not
            // added twice.
            if (!overlapsAny (*note, s.startTime, s.endTime))
                sequence->addPitchLfo (id, s);
        }
        sequence->syncStackGroup (id);
        resyncFromSequence();
        // End points come first for all the other notes, then one resync, because buildLfosForNote
        // returns nothing for a curve of fewer than two points.
        for (const int other : others)
            if (const auto* n = findLfoEditNote (model.localNotes, other); n != nullptr && n->pitchPoints.size() < 2)
                sequence->normalisePitchEndpoints (other);
        resyncFromSequence();
        for (const int other : others)
        {
            if (const auto* n = findLfoEditNote (model.localNotes, other))
            {
                const NoteData copy = *n;
                applyLfoToNote (copy, rec, cpb);
            }
            sequence->syncStackGroup (other);
        }
        // Kept for repeatLastLfo, along with the matched speed, or 0 if there was none.
        state.lastLfo = { true, rec, cpb };
    }
    // Cleared last: buildLfosForNote reads the selected points to choose the ranges on the other
    // notes.
    state.selection.clear();
    mouse.selectedPoints.clear();
    mouse.selectedSegments.clear();
    resyncFromSequence();
    repaint();
}

// Follows the same order as applyLfoEdit, but turns each LFO it adds into plain pitch points.
void PianoRollEditor::bakeLfoEdit()
{
    const double cpb = getLfoEditCyclesPerBeat();
    auto& t = state.lfoEditTarget;
    const PitchLfo rec = editRecord (getLfoDialog(), t);
    resyncFromSequence();
    const int id = t.noteId;
    if (!rec.shapePoints.empty())
        if (const auto* note = findLfoEditNote (model.localNotes, id))
            rememberLastLfo (rec, note->lengthBeats);
    const OpeningState opening (t);
    const int existing = opening.existing;
    const auto others = std::move (t.otherNotes);
    closeLfoDialog();
    endEdit (t); // the extra ranges are not baked

    if (id >= 0)
    {
        takeUndoStep (*sequence, id, opening);
        if (existing >= 0)
            sequence->removePitchLfo (id, existing);
        sequence->addPitchLfo (id, rec);
        resyncFromSequence();
        // Takes the last LFO in the note's list as the one just added.
        if (const auto* note = findLfoEditNote (model.localNotes, id); note != nullptr && !note->pitchLfos.empty())
            sequence->bakePitchLfo (id, (int) note->pitchLfos.size() - 1);
        sequence->syncStackGroup (id);
        for (const int other : others)
        {
            resyncFromSequence();
            if (const auto* n = findLfoEditNote (model.localNotes, other); n != nullptr && n->pitchPoints.size() < 2)
                sequence->normalisePitchEndpoints (other);
            resyncFromSequence();
            const auto* n = findLfoEditNote (model.localNotes, other);
            if (n == nullptr)
                continue;
            const NoteData copy = *n;
            // Entries from this index on are the new ones, so LFOs the note already had are not
            // baked.
            const int before = (int) copy.pitchLfos.size();
            applyLfoToNote (copy, rec, cpb);
            resyncFromSequence();
            // Runs from the top down, so a record leaving the list does not shift those still to
            // come: with 2 before and 4 now, it bakes 3 and then 2.
            if (const auto* now = findLfoEditNote (model.localNotes, other))
                for (int i = (int) now->pitchLfos.size() - 1; i >= before; --i)
                    sequence->bakePitchLfo (other, i);
            sequence->syncStackGroup (other);
        }
        state.lastLfo = { true, rec, cpb };
    }
    state.selection.clear();
    mouse.selectedPoints.clear();
    mouse.selectedSegments.clear();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::deleteLfoEdit()
{
    auto& t = state.lfoEditTarget;
    notePass.overlays.lfoPreviewByNote.clear();
    if (t.noteId >= 0)
    {
        // The undo step is taken with the LFO's curve back in place, so undoing the deletion
        // brings the whole LFO back and not the emptied one.
        takeUndoStep (*sequence, t.noteId, OpeningState (t));
        if (t.existingIndex >= 0)
            sequence->removePitchLfo (t.noteId, t.existingIndex);
    }
    closeLfoDialog();
    endEdit (t);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelLfoEdit()
{
    // A lane edit keeps its own state and has its own cancel, so the pitch target is not touched
    // for it.
    if (state.laneLfoEdit.active)
        return cancelLaneLfo();
    auto& t = state.lfoEditTarget;
    notePass.overlays.lfoPreviewByNote.clear();
    // Copied because endEdit resets the target's id before the note's LFO points are rebuilt
    // below.
    const int id = t.noteId;
    if (id >= 0)
        restoreBeforeUndo (*sequence, id, OpeningState (t));
    closeLfoDialog();
    endEdit (t);
    if (id >= 0)
        rebuildNoteLfoPoints (id);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::rescaleLfoEditToNoteLength (int noteId, double newBeats)
{
    auto& t = state.lfoEditTarget;
    auto* d = getLfoDialog();
    if (d == nullptr || t.noteId != noteId || t.noteBeats <= 1.0e-9 || newBeats <= 1.0e-9)
        return;
    // Times are fractions of the note, so they shrink as it grows. From 4 to 8 beats r is 0.5, and
    // a point at 0.5 moves to 0.25, still 2 beats in. The guard above keeps lengths near zero out
    // of the division.
    const double r = t.noteBeats / newBeats;
    if (std::abs (r - 1.0) < 1.0e-12)
        return;
    // Becomes the reference for the next change, so repeated resizing scales from the last length
    // and not from the opening one.
    t.noteBeats = newBeats;
    for (auto* list : { &t.savedPoints, &t.basePoints })
        for (auto& p : *list)
        {
            // Only the horizontal parts scale; pitch values and vertical handle parts do not
            // depend on the length.
            p.time *= r;
            p.handleInX *= r;
            p.handleOutX *= r;
        }
    t.spanStart *= r;
    t.spanEnd *= r;
    d->setSpan (t.spanStart, t.startValue, t.spanEnd, t.endValue);
    d->noteBeats = newBeats;
    d->updateHzReadout (1.0);
    d->setBaseCurve (pitchCurveOver (t.basePoints));
}

void PianoRollEditor::repeatLastLfo()
{
    if (state.selection.empty() || !state.lastLfo.present)
        return;
    resyncFromSequence();
    // Taken before the end points are added, so one undo removes those and the LFOs together.
    sequence->pushUndoState();
    bool changed = false;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id) && n.pitchPoints.size() < 2)
        {
            sequence->normalisePitchEndpoints (n.id);
            changed = true;
        }
    // Resynced after the loop and not within it, because the loop walks localNotes itself.
    if (changed)
        resyncFromSequence();
    PitchLfo u = state.lastLfo.lfo;
    // Whole cycles, at least one: 2.5 becomes 3 and 0.3 becomes 1. A stored cycles-per-beat speed
    // above 0 overrides this count for each range.
    u.cycles = std::max (1.0, std::round (u.cycles));
    std::vector<int> ids;
    const auto notes = model.localNotes;
    for (const auto& n : notes)
        if (state.selection.isSelected (n.id))
        {
            applyLfoToNote (n, u, state.lastLfo.cyclesPerBeat);
            ids.push_back (n.id);
        }
    // Stack groups are synced in id order, after every selected note has been given its LFO.
    std::sort (ids.begin(), ids.end());
    for (const int id : ids)
        sequence->syncStackGroup (id);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::editPitchLfo (int noteId, int lfoIndex)
{
    resyncFromSequence();
    const auto* note = findLfoEditNote (model.localNotes, noteId);
    if (note == nullptr || lfoIndex < 0 || lfoIndex >= (int) note->pitchLfos.size() || note->pitchPoints.empty())
        return;
    // A copy, since opening the edit resyncs the notes and may empty this LFO's curve in the
    // model.
    const PitchLfo record = note->pitchLfos[(size_t) lfoIndex];
    const auto& pts = note->pitchPoints;
    int first = -1, last = -1;
    // Picks the points inside the LFO's ends, with a tolerance of 0.001. With points at 0, 0.25,
    // 0.5 and 1, an LFO over 0.2..0.6 gives points 1 to 2.
    for (int i = 0; i < (int) pts.size(); ++i)
    {
        if (first < 0 && pts[(size_t) i].time >= record.startTime - 0.001)
            first = i;
        if (pts[(size_t) i].time <= record.endTime + 0.001)
            last = i;
    }
    first = std::max (0, first);
    if (last < 0)
        last = (int) pts.size() - 1;
    state.lfoEditTarget.extraRanges.clear();
    // An LFO lying between two neighbouring points gives a last below first; the maximum makes
    // that a one-point range, which the opening accepts.
    openLfoOnPointRange (noteId, first, std::max (first, last));

    auto* d = getLfoDialog();
    auto& t = state.lfoEditTarget;
    // The opening can turn the range down, and then there is no edit to load the LFO into.
    if (d == nullptr || t.noteId != noteId)
        return;
    if (t.existingIndex != lfoIndex)
    {
        // The chosen points did not match the LFO's ends: it is still the one being edited, so its
        // curve leaves the model for the preview and comes back on Cancel like a matched one.
        if (t.existingIndex >= 0 && !t.existingCurve.empty())
            sequence->setPitchLfoCurve (noteId, t.existingIndex, t.existingCurve);
        t.existingIndex = lfoIndex;
        t.existingCurve = record.generatedPoints;
        sequence->setPitchLfoCurve (noteId, lfoIndex, {});
        // The opening found no match and may have gathered other selected notes as for a new LFO;
        // an existing one is edited on its own note.
        t.otherNotes.clear();
        d->multiNote = t.extraRanges.size() >= 2;
        d->noteCount = 1;
        d->editingExisting = true;
        d->deleteButton.setVisible (true);
        d->resized();
        showLfoEditOverlays();
    }
    d->loadLfo (record); // refreshes: the preview shows the loaded LFO
}
