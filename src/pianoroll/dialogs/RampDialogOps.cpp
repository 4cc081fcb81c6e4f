// The ramp dialog on the roll: its targets kept as they were, every live result written from them,
// Apply as one undo step, Cancel back exactly, the quick repeat, and the dialog's own undo history
// on the roll's undo keys.
#include "pianoroll/PianoRollEditor.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/RampDialog.h"
#include "pianoroll/keys/KeyDispatch.h"
#include "pianoroll/menus/RollMenus.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

using namespace quillotone;

namespace
{
// The ramp written into the model's note of the id (gone: skipped): the note's other lanes keep
// their absolute times through a resize; LFO anchors follow the new point list.
void writeRampedNote (NoteSequence& sequence, int id, const ramp::WrittenNote& w)
{
    if (!w.changed)
        return;
    if (w.resize)
        sequence.resizeNote (id, w.start, w.length);
    sequence.editNote (id, [&w] (NoteData& n)
    {
        const auto count = n.pitchPoints.size();
        n.pitchPoints = w.points;
        if (n.pitchPoints.size() != count)
            n.reanchorLfos();
        n.syncLfosToAnchors();
    });
}

ramp::WriteSettings settingsOf (const RampDialog& d)
{
    ramp::WriteSettings s;
    s.curve = d.getCurve();
    s.depth = d.getDepth();
    s.timeBeats = d.timeBeats;
    s.extendMidi = d.extendMidi;
    s.anchorEnd = d.anchorEnd;
    return s;
}

// Every kept target rebuilt from its state as kept, with the dialog's ramp; one publish.
void writeTargets (NoteSequence& sequence, const std::vector<NoteData>& originals, const RampDialog& d)
{
    const auto settings = settingsOf (d);
    ModelBatch batch (sequence);
    for (size_t i = 0; i < originals.size(); ++i)
    {
        const auto& o = originals[i];
        if (!sequence.findNote (o.id))
            continue;
        sequence.replaceNote (o.id, o);
        const double factor = d.randomDepth ? ramp::depthFactorForTarget ((int) i, d.seed) : 1.0;
        writeRampedNote (sequence, o.id, ramp::writeRamp (o.pitchPoints, o.startBeat, o.lengthBeats, settings, factor));
    }
}
} // namespace

RampDialog* PianoRollEditor::getRampDialog() const noexcept
{
    return dynamic_cast<RampDialog*> (plumbing.dialogs.ramp.get());
}

void PianoRollEditor::openRampDialog()
{
    if (state.selection.noteIds.empty())
        return showStatusMessage ("Select notes first", 4000);
    // A dialog already open gives its notes back first, so its unapplied preview does not become
    // the new dialog's starting point without an undo step.
    if (getRampDialog() != nullptr)
    {
        restoreNoteOriginals (*sequence, state.dialogOriginals.ramp);
        closeDialogSlot (*this, plumbing.dialogs.ramp);
    }
    resyncFromSequence();
    state.dialogOriginals.ramp.clear();
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            state.dialogOriginals.ramp.push_back (n);
    if (state.dialogOriginals.ramp.empty())
        return;

    auto dialog = std::make_unique<RampDialog>();
    auto* d = dialog.get();
    // The dialog starts where the sketch's ramp settings left off (the first preview still comes
    // from the depth slider's pending notification).
    d->getDepthSlider().setValue (viewValues.rampDepth, juce::sendNotificationAsync);
    d->timeBeats = viewValues.rampTime;
    d->getTimeSlider().setValue (d->timeBeats, juce::dontSendNotification);
    d->extendMidi = viewValues.rampExtend;
    d->anchorEnd = viewValues.rampToEnd;
    const auto& first = state.dialogOriginals.ramp.front();
    d->noteLength = first.lengthBeats;
    d->baseValue = evaluatePitchPoints (first.pitchPoints, 0.0);
    if (d->timeBeats > d->noteLength)
    {
        d->timeBeats = d->noteLength;
        d->getTimeSlider().setValue (d->timeBeats, juce::dontSendNotification);
    }
    d->updateTimeLabel();
    if (processor != nullptr)
    {
        d->bpm = getTempoForTransforms();
        d->updateTimeLabel();
    }
    d->onRampChanged = [this] (std::vector<PitchPoint> points) { applyRampToTargets (std::move (points)); };
    d->onApply = [this] { commitRamp(); };
    d->onCancel = [this] { cancelRamp(); };
    const float s = uiScaleFactor (AppSettings::instance());
    const int w = (int) (448 * s), h = (int) (450 * s);
    plumbing.dialogs.ramp = std::move (dialog);
    addAndMakeVisible (*d);
    d->setBounds (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - h - 70), w, h);
    d->toFront (false);
}

void PianoRollEditor::applyRampToTargets (std::vector<PitchPoint>)
{
    auto* d = getRampDialog();
    if (d == nullptr || state.dialogOriginals.ramp.empty())
        return;
    writeTargets (*sequence, state.dialogOriginals.ramp, *d);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::commitRamp()
{
    if (auto* d = getRampDialog())
    {
        state.lastRamp = settingsOf (*d);
        state.lastRampRandomDepth = d->randomDepth;
        viewValues.rampDepth = d->getDepth();
        viewValues.rampTime = d->timeBeats;
        viewValues.rampExtend = d->extendMidi;
        viewValues.rampToEnd = d->anchorEnd;
        {
            ModelBatch batch (*sequence);
            restoreNoteOriginals (*sequence, state.dialogOriginals.ramp);
            sequence->pushUndoState();
            writeTargets (*sequence, state.dialogOriginals.ramp, *d);
        }
    }
    state.dialogOriginals.ramp.clear();
    closeDialogSlot (*this, plumbing.dialogs.ramp);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelRamp()
{
    restoreNoteOriginals (*sequence, state.dialogOriginals.ramp);
    state.dialogOriginals.ramp.clear();
    closeDialogSlot (*this, plumbing.dialogs.ramp);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::repeatLastRamp()
{
    if (auto* d = getRampDialog(); d != nullptr && d->isVisible())
        return d->toFront (false);
    if (state.selection.noteIds.empty() && state.selection.primaryNoteId >= 0)
        state.selection.noteIds.insert (state.selection.primaryNoteId);
    if (state.selection.noteIds.empty())
        return;
    resyncFromSequence();
    auto settings = state.lastRamp;
    if (settings.curve.empty())
        settings.curve = ramp::defaultCurve();
    {
        ModelBatch batch (*sequence);
        sequence->pushUndoState();
        for (const auto& n : model.localNotes)
        {
            if (!state.selection.isSelected (n.id))
                continue;
            const double factor = state.lastRampRandomDepth ? ramp::depthFactor ((std::uint32_t) n.id * 0x9E3779B1u) : 1.0;
            writeRampedNote (*sequence, n.id, ramp::writeRamp (n.pitchPoints, n.startBeat, n.lengthBeats, settings, factor));
        }
    }
    resyncFromSequence();
    repaint();
}

