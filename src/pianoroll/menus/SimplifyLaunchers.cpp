// The point-budget simplify dialog on an expression lane of the selected notes or on the active CC
// lane, over the shared preview-and-commit pattern: the points are kept at opening, each budget
// change writes the reduced points, Apply pushes the one step from the points as they were, Cancel
// puts them back exactly.
#include "pianoroll/PianoRollEditor.h"
#include "model/LfoRebuild.h"

#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/SimplifyDialog.h"
#include "settings/AppSettings.h"
#include "transforms/Simplify.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
// Lane 1 is pressure, 2 is slide and any other number falls through to pan, so callers must pass 1
// to 3; openExpressionSimplify turns other kinds away.
void setLane (NoteSequence& sequence, int id, int lane, std::vector<PitchPoint> points)
{
    if (lane == 1)
        sequence.setPressurePoints (id, std::move (points));
    else if (lane == 2)
        sequence.setSlidePoints (id, std::move (points));
    else
        sequence.setPanPoints (id, std::move (points));
}

// The lane numbers used here start at 1, while expressionLane counts from 0.
const std::vector<PitchPoint>& laneOf (const NoteData& n, int lane)
{
    return n.expressionLane (lane - 1);
}

// Finds the first point within 1e-9 of the time, or -1. Times identify points here because indexes
// change when a lane is reduced.
int pointAt (const std::vector<PitchPoint>& points, double time)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (std::abs (points[i].time - time) <= 1e-9)
            return (int) i;
    return -1;
}

// The reduced CC lane with the kept LFO records still on it: an anchor point the reduction dropped
// goes back in (an LFO would otherwise lose its range), and every record is anchored again by time.
void writeReducedCcLane (NoteSequence& sequence, const DialogOriginals& kept, std::vector<PitchPoint> reduced, bool bare)
{
    // Works on a copy: the kept records must stay as they were for the next budget change and for
    // Cancel.
    auto lfos = kept.ccSimplifyLfos;
    const auto& original = kept.ccSimplify;
    const auto valid = [&original] (int i) { return i >= 0 && i < (int) original.size(); };
    // The result can exceed the budget. With original times 0, 1, 2, 3, 4 and an LFO from index 1
    // to 3, a reduction to 0 and 4 gets 1 and 3 back and ends with four points.
    for (const auto& lfo : lfos)
        for (const int anchor : { lfo.startAnchor, lfo.endAnchor })
            if (valid (anchor) && pointAt (reduced, original[(size_t) anchor].time) < 0)
            {
                auto p = original[(size_t) anchor];
                // A point put back comes from the originals and still has its handles, so they are
                // cleared to match the reduced points around it.
                if (bare)
                    p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
                // Inserting at the lower bound keeps the points in time order, which the next
                // search depends on.
                const auto at = std::lower_bound (reduced.begin(), reduced.end(), p.time, [] (const PitchPoint& q, double t) { return q.time < t; });
                reduced.insert (at, p);
            }
    // A second pass, because each insertion shifts the indexes after it. In the example above the
    // anchors 1 and 3 become 1 and 2. An anchor that was out of range becomes -1.
    for (auto& lfo : lfos)
    {
        lfo.startAnchor = valid (lfo.startAnchor) ? pointAt (reduced, original[(size_t) lfo.startAnchor].time) : -1;
        lfo.endAnchor = valid (lfo.endAnchor) ? pointAt (reduced, original[(size_t) lfo.endAnchor].time) : -1;
    }
    sequence.editCCLane (kept.ccSimplifyLaneId, [&] (CCAutomationLane& lane)
    {
        lane.points = std::move (reduced);
        lane.lfos = std::move (lfos);
        // Runs once the points and the re-anchored records are both in place, within the same lane
        // edit.
        rebuildCcLaneLfos (lane);
    });
}
} // namespace

// Null when the slot is empty or holds some other kind of component.
SimplifyDialog* PianoRollEditor::getSimplifyDialog() const noexcept
{
    return dynamic_cast<SimplifyDialog*> (plumbing.dialogs.simplify.get());
}

// Both openers cancel an open dialog before they fill the kept originals, because cancelling
// clears them. A new caller must keep that order.
void PianoRollEditor::showSimplifyDialog (std::unique_ptr<SimplifyDialog> dialog, int budget)
{
    if (plumbing.dialogs.simplify != nullptr)
        cancelSimplifyDialog();
    auto* d = dialog.get();
    d->removeBeziers = state.lastSimplifyRemoveBeziers;
    d->roundToSemitone = state.lastSimplifyRoundToSemitone;
    // The budget ends between 2 and the dialog's maximum: 100 with a maximum of 64 gives 64.
    d->budget = std::clamp (budget >= 2 ? budget : 2, 2, std::max (2, d->maximumBudget));
    d->onBudgetChanged = [this] (int b) { applySimplifyBudget (b); };
    d->onApply = [this] { applySimplifyDialog(); };
    d->onCancel = [this] { cancelSimplifyDialog(); };
    const float scale = uiScaleFactor (AppSettings::instance());
    const auto size = juce::Rectangle<int> ((int) ((float) SimplifyDialog::baseWidth * scale), (int) ((float) SimplifyDialog::baseHeight * scale));
    const int x = std::max (0, (getWidth() - size.getWidth()) / 2);
    // Centred at 72% of the roll's height, then kept inside it. For a dialog 200 high, a roll of
    // 1000 gives y = 620 and a roll of 300 gives 100 instead of 116. A roll shorter than the
    // dialog gives 0.
    const int y = std::clamp ((int) std::nearbyint (0.72f * (float) getHeight()) - size.getHeight() / 2, 0,
                              std::max (getHeight() - size.getHeight(), 0));
    d->setBounds (size.withPosition (x, y));
    plumbing.dialogs.simplify = std::move (dialog);
    addAndMakeVisible (*d);
    // Shows the first preview. The dialog must already be in its slot, since the switches are read
    // from there.
    applySimplifyBudget (d->budget);
}

void PianoRollEditor::openExpressionSimplify()
{
    const auto& lanes = keys.lanes;
    const int lane = lanes.showsNoteLane() ? lanes.shownKind : 0;
    if (lane < 1 || lane > 3)
        return;
    // An open panel puts its curves back first, so the new one keeps the curves from before it.
    if (plumbing.dialogs.simplify != nullptr)
        cancelSimplifyDialog();
    auto& kept = state.dialogOriginals;
    std::map<int, std::vector<PitchPoint>> candidates;
    int points = 0, largest = 0;
    // The primary note counts even when it isn't selected. Lanes with fewer than three points are
    // left out.
    for (const auto& n : model.localNotes)
        if ((state.selection.isSelected (n.id) || n.id == state.selection.primaryNoteId) && laneOf (n, lane).size() >= 3)
        {
            candidates[n.id] = laneOf (n, lane);
            points += (int) laneOf (n, lane).size();
            largest = std::max (largest, (int) laneOf (n, lane).size());
        }
    if (candidates.empty())
        return;
    kept.laneSimplify = std::move (candidates);
    kept.laneSimplifyLane = lane;
    auto dialog = std::make_unique<SimplifyDialog>();
    // The budget applies to each note separately, so the limit follows the longest lane and not
    // the total. Lanes of 10 and 40 points give a maximum of 40 and a point count of 50.
    dialog->maximumBudget = std::clamp (largest, 2, 64);
    dialog->noteCount = (int) kept.laneSimplify.size();
    dialog->pointCount = points;
    showSimplifyDialog (std::move (dialog), defaultSimplifyBudget (largest, state.lastSimplifyBudget));
}

void PianoRollEditor::openCCLaneSimplify()
{
    const auto& lanes = keys.lanes;
    if (!lanes.showsCCLane())
        return;
    if (plumbing.dialogs.simplify != nullptr)
        cancelSimplifyDialog();
    // Read after the cancel above, so these are the lane's own points and not a preview's.
    const auto lane = sequence->findCCLane (lanes.shownCCLane);
    if (!lane || lane->points.size() < 3)
        return;
    auto& kept = state.dialogOriginals;
    // Points and LFO records are kept together because the records' anchors are indexes into these
    // points.
    kept.ccSimplify = lane->points;
    kept.ccSimplifyLfos = lane->lfos;
    kept.ccSimplifyLaneId = lanes.shownCCLane;
    const int count = (int) lane->points.size();
    auto dialog = std::make_unique<SimplifyDialog>();
    dialog->maximumBudget = std::clamp (count, 2, 64);
    dialog->noteCount = 1;
    dialog->pointCount = count;
    showSimplifyDialog (std::move (dialog), defaultSimplifyBudget (count, state.lastSimplifyBudget));
}

void PianoRollEditor::simplifyShownExpressionLane()
{
    // A closed panel counts as kind 0. Kinds 0 and 4 lie outside the 1 to 3 that
    // openExpressionSimplify accepts.
    const int shown = keys.lanes.panelOpen ? keys.lanes.shownKind : 0;
    if (shown != 0 && shown != 4)
        openExpressionSimplify();
}

// Starts from the kept originals each time, never from the last preview, so raising the budget
// again brings points back. Pushes no undo step; that is left to Apply.
void PianoRollEditor::writeSimplifiedPoints (int budget)
{
    auto* d = getSimplifyDialog();
    // The switches act on the kept points: handles dropped, values rounded to semitones.
    const bool bare = d == nullptr || d->removeBeziers;
    const bool round = d != nullptr && d->roundToSemitone;
    auto& kept = state.dialogOriginals;
    ModelBatch batch (*sequence);
    // A lane id of 0 or more marks a CC session; -1 means the kept curves are expression lanes.
    if (kept.ccSimplifyLaneId >= 0)
    {
        if (budget < (int) kept.ccSimplify.size())
            writeReducedCcLane (*sequence, kept, reducePointsToBudget (kept.ccSimplify, budget, bare, round), bare);
        else
            sequence->editCCLane (kept.ccSimplifyLaneId, [&kept] (CCAutomationLane& lane)
            {
                lane.points = kept.ccSimplify;
                lane.lfos = kept.ccSimplifyLfos;
            });
        return;
    }
    for (const auto& [id, points] : kept.laneSimplify)
        setLane (*sequence, id, kept.laneSimplifyLane,
                 reducePointsToBudget (points, std::min ((int) points.size(), budget), bare, round));
}

// Remembers the budget and switches as it previews, so they are the starting values of the next
// dialog even after Cancel.
void PianoRollEditor::applySimplifyBudget (int budget)
{
    state.lastSimplifyBudget = budget;
    if (auto* d = getSimplifyDialog())
    {
        d->budget = budget; // what Apply keeps is what the dialog shows
        state.lastSimplifyRemoveBeziers = d->removeBeziers;
        state.lastSimplifyRoundToSemitone = d->roundToSemitone;
    }
    writeSimplifiedPoints (budget);
    resyncFromSequence();
    model.resyncCCLanes (*sequence);
    repaint();
}

namespace
{
// After forget there is no lane id and no kept curve, so a further call changes nothing.
void restoreSimplified (NoteSequence& sequence, DialogOriginals& kept)
{
    ModelBatch batch (sequence);
    // The lane's points and LFO records exactly as they were.
    if (kept.ccSimplifyLaneId >= 0)
        sequence.editCCLane (kept.ccSimplifyLaneId, [&kept] (CCAutomationLane& lane)
        {
            lane.points = kept.ccSimplify;
            lane.lfos = kept.ccSimplifyLfos;
        });
    for (const auto& [id, points] : kept.laneSimplify)
        setLane (sequence, id, kept.laneSimplifyLane, points);
}

void forget (DialogOriginals& kept)
{
    kept.laneSimplify.clear();
    kept.laneSimplifyLane = 0;
    kept.ccSimplify.clear();
    kept.ccSimplifyLfos.clear();
    // If this id stayed set, the next expression session would write to the old CC lane, as
    // writeSimplifiedPoints tests it first.
    kept.ccSimplifyLaneId = -1;
}
} // namespace

void PianoRollEditor::applySimplifyDialog()
{
    auto* d = getSimplifyDialog();
    auto& kept = state.dialogOriginals;
    if (d != nullptr)
    {
        ModelBatch batch (*sequence);
        // The originals go back before the undo state is taken, so undo returns to the curves from
        // before the dialog and not to the last preview. The reduction is then written again from
        // the same kept points.
        restoreSimplified (*sequence, kept);
        sequence->pushUndoState();
        writeSimplifiedPoints (d->budget);
    }
    // Only now may the originals go: both the restore and the final write read them.
    forget (kept);
    closeSimplifyDialog();
    resyncFromSequence();
    model.resyncCCLanes (*sequence);
    repaint();
}

// Takes the preview back without an undo step, as the previews never pushed one.
void PianoRollEditor::cancelSimplifyDialog()
{
    auto& kept = state.dialogOriginals;
    restoreSimplified (*sequence, kept);
    forget (kept);
    closeSimplifyDialog();
    resyncFromSequence();
    model.resyncCCLanes (*sequence);
    repaint();
}
