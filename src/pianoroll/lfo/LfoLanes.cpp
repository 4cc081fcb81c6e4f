#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLanes.h"

#include <algorithm>
#include <optional>

using namespace quillotone;

double quillotone::laneToDialogValue (double u) { return u * 12.0 - 6.0; }
double quillotone::dialogToLaneValue (double v) { return std::clamp ((v + 6.0) / 12.0, 0.0, 1.0); }

PitchPoint quillotone::dialogPointToLane (const PitchPoint& p, bool ccLane, double rangeStart, double rangeEnd)
{
    PitchPoint q = p;
    q.value = dialogToLaneValue (p.value);
    q.handleInY = p.handleInY / 12.0;
    q.handleOutY = p.handleOutY / 12.0;
    if (ccLane)
    {
        const double span = rangeEnd - rangeStart;
        q.time = rangeStart + p.time * span;
        q.handleInX = p.handleInX * span;
        q.handleOutX = p.handleOutX * span;
    }
    q.autoEndPoint = false;
    return q;
}

namespace
{
    const NoteData* findNoteIn (const NoteSequence::NoteList& notes, int id)
    {
        for (const auto& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    }

    const std::vector<PitchPoint>* lanePoints (const NoteData& n, int lane)
    {
        return lane == 1 ? &n.pressurePoints : lane == 2 ? &n.slidePoints : &n.panPoints;
    }

    void writeLane (NoteSequence& seq, int noteId, int lane, std::vector<PitchPoint> points)
    {
        if (lane == 1)
            seq.setPressurePoints (noteId, std::move (points));
        else if (lane == 2)
            seq.setSlidePoints (noteId, std::move (points));
        else
            seq.setPanPoints (noteId, std::move (points));
    }

    // The lane's points replaced as they are: the records on the lane are left alone (the sequence's
    // point setter would re-anchor them and drop those whose anchors a preview replaced).
    void writeCcPoints (NoteSequence& seq, int laneId, std::vector<PitchPoint> points)
    {
        seq.editCCLane (laneId, [&points] (CCAutomationLane& lane) { lane.points = std::move (points); });
    }

    std::optional<CCAutomationLane> findCc (NoteSequence& seq, int laneId)
    {
        for (auto& l : seq.getCCLanes())
            if (l.id == laneId)
                return l;
        return std::nullopt;
    }

    // The dialog's LFO in its own pitch domain, its curve generated over the dialog's base curve and
    // turned into lane points.
    std::vector<PitchPoint> laneCurve (const LFODialog& d, const LaneLfoEdit& e)
    {
        PitchLfo l = d.currentLfo();
        l.startTime = e.isCcLane ? 0.0 : e.rangeStart;
        l.endTime = e.isCcLane ? 1.0 : e.rangeEnd;
        l.startValue = laneToDialogValue (e.rangeStartValue);
        l.endValue = laneToDialogValue (e.rangeEndValue);
        l.startAnchor = l.endAnchor = -1;
        l.speedMode = 0;
        std::vector<PitchPoint> out;
        for (const auto& p : generatePitchLfoPoints (l, d.baseCurve))
            out.push_back (dialogPointToLane (p, e.isCcLane, e.rangeStart, e.rangeEnd));
        return out;
    }
    // A lane edit over points first..last, the lane's points saved for Cancel.
    LaneLfoEdit startLaneEdit (const std::vector<PitchPoint>& pts, int first, int last)
    {
        LaneLfoEdit e;
        e.active = true;
        e.firstPoint = first;
        e.lastPoint = last;
        e.savedPoints = pts;
        e.rangeStart = pts[(size_t) first].time;
        e.rangeEnd = pts[(size_t) last].time;
        e.rangeStartValue = pts[(size_t) first].value;
        e.rangeEndValue = pts[(size_t) last].value;
        e.previewPointCount = 2;
        return e;
    }
} // namespace

void PianoRollEditor::openLfoOnExpressionLane (int noteId, int lane, int first, int last)
{
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    resyncFromSequence();
    const auto* note = findNoteIn (model.localNotes, noteId);
    if (note == nullptr)
        return;
    const auto& pts = *lanePoints (*note, lane);
    if (!(0 <= first && first < last && last < (int) pts.size()))
        return;
    const double tFirst = pts[(size_t) first].time, uFirst = pts[(size_t) first].value;
    const double tLast = pts[(size_t) last].time, uLast = pts[(size_t) last].value;

    auto dialog = std::make_unique<LFODialog>();
    auto* d = dialog.get();
    d->hideSpeedAnchor();
    d->noteBeats = note->lengthBeats;
    d->setBaseCurve ([copy = pts] (double x) { return laneToDialogValue (evaluateUnitCurve (copy, x)); });
    d->setSpan (tFirst, laneToDialogValue (uFirst), tLast, laneToDialogValue (uLast));
    auto& e = state.laneLfoEdit;
    e = startLaneEdit (pts, first, last);
    e.noteId = noteId;
    e.lane = lane;

    showLaneLfoDialog (std::move (dialog));
}

void PianoRollEditor::openLfoOnCcLane (int ccLaneId, int first, int last)
{
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    const auto lane = findCc (*sequence, ccLaneId);
    if (!lane)
        return;
    const auto& pts = lane->points;
    if (!(0 <= first && first < last && last < (int) pts.size()))
        return;
    const double tFirst = pts[(size_t) first].time, uFirst = pts[(size_t) first].value;
    const double tLast = pts[(size_t) last].time, uLast = pts[(size_t) last].value;
    if (tLast - tFirst < 0.01 - 1.0e-12)
        return;

    auto dialog = std::make_unique<LFODialog>();
    auto* d = dialog.get();
    d->hideSpeedAnchor();
    d->noteBeats = tLast - tFirst;
    d->setBaseCurve ([copy = pts, tFirst, tLast] (double x)
                     { return laneToDialogValue (evaluateUnitCurve (copy, tFirst + (tLast - tFirst) * std::clamp (x, 0.0, 1.0))); });
    d->setSpan (0.0, laneToDialogValue (uFirst), 1.0, laneToDialogValue (uLast));
    auto& e = state.laneLfoEdit;
    e = startLaneEdit (pts, first, last);
    e.isCcLane = true;
    e.ccLaneId = ccLaneId;

    showLaneLfoDialog (std::move (dialog));
}

void PianoRollEditor::showLaneLfoDialog (std::unique_ptr<LFODialog> dialog)
{
    auto* d = dialog.get();
    d->updateHzReadout (1.0);
    if (processor != nullptr)
    {
        d->tempoBpm = getTempoForTransforms();
        d->updateHzReadout (1.0);
    }
    juce::Component::SafePointer<LFODialog> self (d);
    // A dialog waiting for its deletion can outlive the roll: nothing may reach a roll that is gone.
    juce::Component::SafePointer<PianoRollEditor> owner (this);
    const auto ours = [owner, self] { return self != nullptr && owner != nullptr && owner->getLfoDialog() == self.getComponent(); };
    d->onPreview = [this, ours] (std::vector<PitchPoint> g) { if (ours()) previewLaneLfo (std::move (g)); };
    d->onApply = [this, ours] { if (ours()) applyLaneLfo(); };
    d->onCancel = [this, ours] { if (ours()) cancelLaneLfo(); };
    d->onStatus = [owner] (const juce::String& text)
    {
        if (owner != nullptr)
            owner->showStatusMessage (text, 3000);
    };
    plumbing.dialogs.lfoGenerator = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (false);
    placeLfoDialog (*d);
    d->updateRateLabels();
    repaint();
}

void PianoRollEditor::previewLaneLfo (std::vector<PitchPoint> g)
{
    auto& e = state.laneLfoEdit;
    const auto& saved = e.savedPoints;
    if (!e.active || !(0 <= e.firstPoint && e.firstPoint < e.lastPoint && e.lastPoint < (int) saved.size()))
        return;
    std::vector<PitchPoint> p (saved.begin(), saved.begin() + e.firstPoint);
    if (g.size() < 2)
    {
        p.push_back (saved[(size_t) e.firstPoint]);
        p.push_back (saved[(size_t) e.lastPoint]);
    }
    else
        for (const auto& q : g)
            p.push_back (dialogPointToLane (q, e.isCcLane, e.rangeStart, e.rangeEnd));
    p.insert (p.end(), saved.begin() + e.lastPoint + 1, saved.end());
    e.previewPointCount = std::max (2, (int) g.size());
    if (e.isCcLane)
    {
        writeCcPoints (*sequence, e.ccLaneId, std::move (p));
    }
    else
        writeLane (*sequence, e.noteId, e.lane, std::move (p));
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::applyLaneLfo()
{
    auto& e = state.laneLfoEdit;
    const auto* d = getLfoDialog();
    const LaneLfoEdit kept = e;
    if (kept.isCcLane && !findCc (*sequence, kept.ccLaneId))
        return; // the dialog stays open; its Cancel closes it
    e.active = false;
    const auto curve = d != nullptr ? laneCurve (*d, kept) : std::vector<PitchPoint> {};
    const PitchLfo settings = d != nullptr ? d->currentLfo() : PitchLfo {};
    if (kept.isCcLane)
    {
        writeCcPoints (*sequence, kept.ccLaneId, kept.savedPoints);
        sequence->pushUndoState();
        CCLaneLfo r;
        r.startTime = kept.rangeStart;
        r.endTime = kept.rangeEnd;
        r.startValue = kept.rangeStartValue;
        r.endValue = kept.rangeEndValue;
        r.startAnchor = kept.firstPoint;
        r.endAnchor = kept.lastPoint;
        r.cycles = settings.cycles;
        r.depth = settings.depth;
        r.tied = settings.tied;
        r.perpendicular = settings.perpendicular;
        r.shapePoints = settings.shapePoints;
        r.depthPoints = settings.depthPoints;
        r.speedPoints = settings.speedPoints;
        r.generatedPoints = curve;
        // Appended beside the lane's other records, which stay as they are.
        sequence->editCCLane (kept.ccLaneId, [&r] (CCAutomationLane& lane) { lane.lfos.push_back (r); });
    }
    else
    {
        writeLane (*sequence, kept.noteId, kept.lane, kept.savedPoints);
        sequence->pushUndoState();
        ExprLfo r;
        r.lane = kept.lane == 1 ? 0 : kept.lane == 2 ? 1 : 2;
        r.startTime = kept.rangeStart;
        r.endTime = kept.rangeEnd;
        r.startValue = kept.rangeStartValue;
        r.endValue = kept.rangeEndValue;
        r.startAnchor = kept.firstPoint;
        r.endAnchor = kept.lastPoint;
        r.cycles = settings.cycles;
        r.depth = settings.depth;
        r.tied = settings.tied;
        r.perpendicular = settings.perpendicular;
        r.shapePoints = settings.shapePoints;
        r.depthPoints = settings.depthPoints;
        r.speedPoints = settings.speedPoints;
        r.generatedPoints = curve;
        sequence->addExprLfo (kept.noteId, r);
        sequence->syncStackGroup (kept.noteId);
    }
    closeLfoDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelLaneLfo()
{
    auto& e = state.laneLfoEdit;
    const LaneLfoEdit kept = e;
    e.active = false;
    if (kept.isCcLane)
    {
        writeCcPoints (*sequence, kept.ccLaneId, kept.savedPoints);
    }
    else if (kept.noteId >= 0)
        writeLane (*sequence, kept.noteId, kept.lane, kept.savedPoints);
    closeLfoDialog();
    resyncFromSequence();
    repaint();
}
