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
void setLane (NoteSequence& sequence, int id, int lane, std::vector<PitchPoint> points)
{
    if (lane == 1)
        sequence.setPressurePoints (id, std::move (points));
    else if (lane == 2)
        sequence.setSlidePoints (id, std::move (points));
    else
        sequence.setPanPoints (id, std::move (points));
}

const std::vector<PitchPoint>& laneOf (const NoteData& n, int lane)
{
    return n.expressionLane (lane - 1);
}
} // namespace

SimplifyDialog* PianoRollEditor::getSimplifyDialog() const noexcept
{
    return dynamic_cast<SimplifyDialog*> (plumbing.dialogs.simplify.get());
}

void PianoRollEditor::showSimplifyDialog (std::unique_ptr<SimplifyDialog> dialog, int budget)
{
    if (plumbing.dialogs.simplify != nullptr)
        cancelSimplifyDialog();
    auto* d = dialog.get();
    d->removeBeziers = state.lastSimplifyRemoveBeziers;
    d->roundToSemitone = state.lastSimplifyRoundToSemitone;
    d->budget = std::clamp (budget >= 2 ? budget : 2, 2, std::max (2, d->maximumBudget));
    d->onBudgetChanged = [this] (int b) { applySimplifyBudget (b); };
    d->onApply = [this] { applySimplifyDialog(); };
    d->onCancel = [this] { cancelSimplifyDialog(); };
    const float scale = uiScaleFactor (AppSettings::instance());
    const auto size = juce::Rectangle<int> ((int) ((float) SimplifyDialog::baseWidth * scale), (int) ((float) SimplifyDialog::baseHeight * scale));
    const int x = std::max (0, (getWidth() - size.getWidth()) / 2);
    const int y = std::clamp ((int) std::nearbyint (0.72f * (float) getHeight()) - size.getHeight() / 2, 0,
                              std::max (getHeight() - size.getHeight(), 0));
    d->setBounds (size.withPosition (x, y));
    plumbing.dialogs.simplify = std::move (dialog);
    addAndMakeVisible (*d);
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
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id) && laneOf (n, lane).size() >= 3)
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
    const auto lane = sequence->findCCLane (lanes.shownCCLane);
    if (!lane || lane->points.size() < 3)
        return;
    auto& kept = state.dialogOriginals;
    kept.ccSimplify = lane->points;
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
    const int shown = keys.lanes.panelOpen ? keys.lanes.shownKind : 0;
    if (shown != 0 && shown != 4)
        openExpressionSimplify();
}

void PianoRollEditor::writeSimplifiedPoints (int budget)
{
    auto* d = getSimplifyDialog();
    // The switches act on the kept points: handles dropped, values rounded to semitones.
    const bool bare = d == nullptr || d->removeBeziers;
    const bool round = d != nullptr && d->roundToSemitone;
    auto& kept = state.dialogOriginals;
    ModelBatch batch (*sequence);
    if (kept.ccSimplifyLaneId >= 0)
    {
        const auto reduced = budget < (int) kept.ccSimplify.size() ? reducePointsToBudget (kept.ccSimplify, budget, bare, round)
                                                                   : kept.ccSimplify;
        sequence->setCCLanePoints (kept.ccSimplifyLaneId, reduced);
        rebuildCcLaneLfoPoints (*sequence, kept.ccSimplifyLaneId);
        return;
    }
    for (const auto& [id, points] : kept.laneSimplify)
        setLane (*sequence, id, kept.laneSimplifyLane,
                 reducePointsToBudget (points, std::min ((int) points.size(), budget), bare, round));
}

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
void restoreSimplified (NoteSequence& sequence, DialogOriginals& kept)
{
    ModelBatch batch (sequence);
    if (kept.ccSimplifyLaneId >= 0)
    {
        sequence.setCCLanePoints (kept.ccSimplifyLaneId, kept.ccSimplify);
        rebuildCcLaneLfoPoints (sequence, kept.ccSimplifyLaneId);
    }
    for (const auto& [id, points] : kept.laneSimplify)
        setLane (sequence, id, kept.laneSimplifyLane, points);
}

void forget (DialogOriginals& kept)
{
    kept.laneSimplify.clear();
    kept.laneSimplifyLane = 0;
    kept.ccSimplify.clear();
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
        restoreSimplified (*sequence, kept);
        sequence->pushUndoState();
        writeSimplifiedPoints (d->budget);
    }
    forget (kept);
    closeSimplifyDialog();
    resyncFromSequence();
    model.resyncCCLanes (*sequence);
    repaint();
}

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
