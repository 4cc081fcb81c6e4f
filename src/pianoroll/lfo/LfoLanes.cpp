/*
 * Runs the LFO dialog on a note's expression lane or on a CC lane, from opening to apply or
 * cancel. Opening saves the lane's points in state.laneLfoEdit and gives the dialog a base curve
 * in its own value range. Each preview rebuilds the lane from those saved points, while
 * syncLaneLfoEditFromLane takes over changes made to the lane in the meantime. Apply and cancel
 * both put the saved points back first; apply then pushes an undo step and adds an LFO record
 * holding the curve. Note lanes are read from the roll's local copy of the notes, so a write to
 * the sequence must be followed by resyncFromSequence before they are read again.
 */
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
// A dialog value of 3 gives 0.75, and 9 is held at 1. laneToDialogValue does not clamp, so only
// this direction limits.
double quillotone::dialogToLaneValue (double v) { return std::clamp ((v + 6.0) / 12.0, 0.0, 1.0); }

PitchPoint quillotone::dialogPointToLane (const PitchPoint& p, bool ccLane, double rangeStart, double rangeEnd)
{
    PitchPoint q = p;
    q.value = dialogToLaneValue (p.value);
    // Handles are offsets from their point, so they are scaled but not shifted. A height of 6
    // becomes 0.5, whereas a value of 6 becomes 1.
    q.handleInY = p.handleInY / 12.0;
    q.handleOutY = p.handleOutY / 12.0;
    if (ccLane)
    {
        const double span = rangeEnd - rangeStart;
        // For a range of beats 4..8, a dialog time of 0.25 lands on beat 5 and a handle width of
        // 0.25 becomes 1 beat. On a note lane the dialog already works in the lane's own times, so
        // they pass through.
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

    // Lane 1 is pressure, 2 is slide, and other numbers mean pan, as in writeLane. The pointer
    // leads into the note itself, so it must not be kept across a resync of the local notes.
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

    // Returns a copy of the lane, so points read from it stay as they were when the sequence is
    // edited later.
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
        // On a CC lane the curve is made over 0..1 and dialogPointToLane stretches it to the
        // range; on a note lane it is made directly over the range. The two must agree, or the
        // range would be applied twice or not at all.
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
    // The re-edited record back at its place in the list: the index it went in at, -1 when the
    // note or lane is gone.
    int putBackExprRecord (NoteSequence& seq, const LaneLfoEdit& e)
    {
        int at = -1;
        seq.editNote (e.noteId, [&] (NoteData& n) {
            // The list may have become shorter since the record was taken out: index 5 in a list
            // of 3 goes in at 3, the end.
            at = std::clamp (e.editedIndex, 0, (int) n.exprLfos.size());
            n.exprLfos.insert (n.exprLfos.begin() + at, e.editedExpr);
        });
        return at;
    }

    int putBackCcRecord (NoteSequence& seq, const LaneLfoEdit& e)
    {
        int at = -1;
        seq.editCCLane (e.ccLaneId, [&] (CCAutomationLane& lane) {
            at = std::clamp (e.editedIndex, 0, (int) lane.lfos.size());
            lane.lfos.insert (lane.lfos.begin() + at, e.editedCc);
        });
        return at;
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
        // The count is that of an empty preview, just the two range ends. writtenPoints starts as
        // the lane's present points, so syncLaneLfoEditFromLane sees no change before the first
        // preview.
        e.previewPointCount = 2;
        e.writtenPoints = pts;
        return e;
    }
} // namespace

void PianoRollEditor::openLfoOnExpressionLane (int noteId, int lane, int first, int last)
{
    // An edit still open is cancelled before the notes are read, because cancelling writes its
    // saved points back to the sequence.
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    resyncFromSequence();
    const auto* note = findNoteIn (model.localNotes, noteId);
    if (note == nullptr)
        return;
    const auto& pts = *lanePoints (*note, lane);
    // The range needs two different points, both present in the lane; otherwise nothing opens.
    if (!(0 <= first && first < last && last < (int) pts.size()))
        return;
    const double tFirst = pts[(size_t) first].time, uFirst = pts[(size_t) first].value;
    const double tLast = pts[(size_t) last].time, uLast = pts[(size_t) last].value;

    auto dialog = std::make_unique<LFODialog>();
    auto* d = dialog.get();
    d->hideSpeedAnchor();
    d->noteBeats = note->lengthBeats;
    // The closure owns a copy of the points: previews overwrite the lane, and the base curve must
    // not follow them.
    d->setBaseCurve ([copy = pts] (double x) { return laneToDialogValue (evaluateUnitCurve (copy, x)); });
    d->setSpan (tFirst, laneToDialogValue (uFirst), tLast, laneToDialogValue (uLast));
    auto& e = state.laneLfoEdit;
    // The whole edit is replaced here, which also clears a former edit's ids and flags, so the
    // note and lane are set afterwards.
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
    // A CC range under 0.01 beats is not opened. The tiny allowance lets through a range of
    // exactly 0.01 whose difference comes out slightly smaller by rounding.
    if (tLast - tFirst < 0.01 - 1.0e-12)
        return;

    auto dialog = std::make_unique<LFODialog>();
    auto* d = dialog.get();
    d->hideSpeedAnchor();
    // The dialog's 0..1 covers only the range here, so its length in beats is the range's. For
    // beats 4..8 that is 4, and the base curve at x 0.25 is read at beat 5.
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

// A copy of the lane as it is now, nullopt when the lane or note is gone. CC lanes come from the
// sequence and note lanes from the local notes, so the latter are current only after a resync.
std::optional<std::vector<PitchPoint>> PianoRollEditor::currentLanePoints (const LaneLfoEdit& e)
{
    if (e.isCcLane)
    {
        if (const auto lane = sequence->findCCLane (e.ccLaneId))
            return lane->points;
        return std::nullopt;
    }
    if (const auto* note = findNoteIn (model.localNotes, e.noteId))
        return *lanePoints (*note, e.lane);
    return std::nullopt;
}

// Takes over the dialog, wires its callbacks and then shows it. The callbacks are set before the
// dialog is stored and placed, so they are ready for whatever it reports from then on.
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
    // The dialog must also be the one now open: a replaced dialog would otherwise write into the
    // edit of its successor, as both share state.laneLfoEdit. The callbacks below touch `this`
    // only after this check has found the roll alive.
    const auto ours = [owner, self] { return self != nullptr && owner != nullptr && owner->getLfoDialog() == self.getComponent(); };
    d->onPreview = [this, ours] (std::vector<PitchPoint> g) { if (ours()) previewLaneLfo (std::move (g)); };
    d->onApply = [this, ours] { if (ours()) applyLaneLfo(); };
    d->onCancel = [this, ours] { if (ours()) cancelLaneLfo(); };
    d->onStatus = [owner] (const juce::String& text)
    {
        if (owner != nullptr)
            owner->showStatusMessage (text, 3000);
    };
    // Bake and Delete have no meaning on a lane: neither is shown.
    d->bakeButton.setVisible (false);
    d->deleteButton.setVisible (false);
    d->resized(); // the dialog keeps its size when placed, so its row is laid out again here
    plumbing.dialogs.lfoGenerator = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (false);
    placeLfoDialog (*d);
    d->updateRateLabels();
    repaint();
}

// Builds the lane from the saved points rather than from its present ones, so successive previews
// replace each other and do not pile up. With 6 saved points, range 1..3 and a curve of 20 points,
// the lane gets 1 + 20 + 2 = 23.
void PianoRollEditor::previewLaneLfo (std::vector<PitchPoint> g)
{
    auto& e = state.laneLfoEdit;
    const auto& saved = e.savedPoints;
    if (!e.active || !(0 <= e.firstPoint && e.firstPoint < e.lastPoint && e.lastPoint < (int) saved.size()))
        return;
    std::vector<PitchPoint> p (saved.begin(), saved.begin() + e.firstPoint);
    // Fewer than two points make no curve; the range then shrinks to its two saved ends, without
    // the points between them.
    if (g.size() < 2)
    {
        p.push_back (saved[(size_t) e.firstPoint]);
        p.push_back (saved[(size_t) e.lastPoint]);
    }
    else
        for (const auto& q : g)
            p.push_back (dialogPointToLane (q, e.isCcLane, e.rangeStart, e.rangeEnd));
    p.insert (p.end(), saved.begin() + e.lastPoint + 1, saved.end());
    // This has to match the number of points just put in the range, as syncLaneLfoEditFromLane
    // uses it to find the range's end in the lane.
    e.previewPointCount = std::max (2, (int) g.size());
    if (e.isCcLane)
    {
        writeCcPoints (*sequence, e.ccLaneId, std::move (p));
    }
    else
        writeLane (*sequence, e.noteId, e.lane, std::move (p));
    // The resync comes before the read-back below, which takes a note lane from the local notes
    // and would otherwise see the points from before this preview.
    resyncFromSequence();
    // As the model keeps it (its setters may tidy what they are given).
    e.writtenPoints = currentLanePoints (e).value_or (std::vector<PitchPoint> {});
    repaint();
}

namespace
{
    // The range, the dialog's settings and the made curve: the same fields in a CC lane's and a
    // note lane's record.
    template <typename Record, typename Kept, typename Settings, typename Curve>
    void fillLaneLfoRecord (Record& r, const Kept& kept, const Settings& settings, const Curve& curve)
    {
        r.startTime = kept.rangeStart;
        r.endTime = kept.rangeEnd;
        r.startValue = kept.rangeStartValue;
        r.endValue = kept.rangeEndValue;
        // The anchors are indices into the saved points, so they fit the lane only because those
        // points are put back before the record is added.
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
    }
} // namespace

void PianoRollEditor::applyLaneLfo()
{
    auto& e = state.laneLfoEdit;
    const auto* d = getLfoDialog();
    // A copy, because the flags in the shared edit are cleared next while the code below still
    // needs editsRecord as it was.
    const LaneLfoEdit kept = e;
    if (kept.isCcLane && !findCc (*sequence, kept.ccLaneId))
        return; // the dialog stays open; its Cancel closes it
    e.active = false;
    e.editsRecord = false;
    // Curve and settings are read while the dialog still exists; closeLfoDialog comes last.
    const auto curve = d != nullptr ? laneCurve (*d, kept) : std::vector<PitchPoint> {};
    const PitchLfo settings = d != nullptr ? d->currentLfo() : PitchLfo {};
    if (kept.isCcLane)
    {
        // The saved points go back before the undo step is pushed, so that undo returns to the
        // lane as it was and not to a preview.
        writeCcPoints (*sequence, kept.ccLaneId, kept.savedPoints);
        // A re-edited record stands in the undo step as it was, then gives way to the new one.
        const int at = kept.editsRecord ? putBackCcRecord (*sequence, kept) : -1;
        sequence->pushUndoState();
        if (at >= 0)
            sequence->editCCLane (kept.ccLaneId, [at] (CCAutomationLane& lane) {
                if (at < (int) lane.lfos.size())
                    lane.lfos.erase (lane.lfos.begin() + at);
            });
        CCLaneLfo r;
        fillLaneLfoRecord (r, kept, settings, curve);
        // Appended beside the lane's other records, which stay as they are.
        sequence->editCCLane (kept.ccLaneId, [&r] (CCAutomationLane& lane) { lane.lfos.push_back (r); });
    }
    else
    {
        writeLane (*sequence, kept.noteId, kept.lane, kept.savedPoints);
        const int at = kept.editsRecord ? putBackExprRecord (*sequence, kept) : -1;
        sequence->pushUndoState();
        // Without a note to put the old record back on, at is -1 and there is nothing to take out
        // again.
        if (at >= 0)
            sequence->removeExprLfo (kept.noteId, at);
        ExprLfo r;
        // Records number the lanes differently from the edit: pressure 1 becomes 0, slide 2
        // becomes 1 and pan becomes 2.
        r.lane = kept.lane == 1 ? 0 : kept.lane == 2 ? 1 : 2;
        fillLaneLfoRecord (r, kept, settings, curve);
        sequence->addExprLfo (kept.noteId, r);
        sequence->syncStackGroup (kept.noteId);
    }
    auto& panel = notePass.expression;
    (kept.isCcLane ? panel.ccPointSelection : panel.lanePointSelection).clear();
    panel.hoverNoteId = panel.hoverPointIndex = -1;
    closeLfoDialog();
    resyncFromSequence();
    repaint();
}

// Restores the saved points, and the re-edited record if there was one, without pushing an undo
// step.
void PianoRollEditor::cancelLaneLfo()
{
    auto& e = state.laneLfoEdit;
    const LaneLfoEdit kept = e;
    e.active = false;
    e.editsRecord = false;
    if (kept.isCcLane)
    {
        writeCcPoints (*sequence, kept.ccLaneId, kept.savedPoints);
        // A re-edited record comes back as the last of the lane's list.
        if (kept.editsRecord)
            sequence->editCCLane (kept.ccLaneId, [&kept] (CCAutomationLane& lane) { lane.lfos.push_back (kept.editedCc); });
    }
    else if (kept.noteId >= 0)
    {
        writeLane (*sequence, kept.noteId, kept.lane, kept.savedPoints);
        if (kept.editsRecord)
            sequence->addExprLfo (kept.noteId, kept.editedExpr);
    }
    closeLfoDialog();
    resyncFromSequence();
    repaint();
}

// Takes over changes made to the lane while the dialog is open, such as a moved range end, so that
// later previews and cancel start from them. The saved points, the range and the dialog's span are
// all renewed; a lane that still equals writtenPoints holds only the edit's own output and is left
// as it is.
void PianoRollEditor::syncLaneLfoEditFromLane()
{
    auto& e = state.laneLfoEdit;
    auto* d = getLfoDialog();
    if (!e.active || d == nullptr)
        return;
    const auto* note = e.isCcLane ? nullptr : findNoteIn (model.localNotes, e.noteId);
    const auto current = currentLanePoints (e);
    if (!current || (!e.isCcLane && note == nullptr))
        return;
    const auto& now = *current;
    const double noteBeats = note != nullptr ? note->lengthBeats : 0.0;
    if (now == e.writtenPoints)
        return;

    // The lane holds the saved points before the range, the preview's points in its place, and the
    // saved points after it; a lane of another layout is not the edit's any more and is left alone.
    const int before = e.firstPoint, count = e.previewPointCount;
    // With 8 saved points, range 2..5 and a preview of 30, there are 2 before and 2 after, so the
    // lane must hold 34 points and the range's ends are at indices 2 and 31.
    const int after = (int) e.savedPoints.size() - e.lastPoint - 1;
    if (before < 0 || after < 0 || count < 2 || (int) now.size() != before + count + after)
        return;
    const auto& a = now[(size_t) before];
    const auto& b = now[(size_t) (before + count - 1)];
    // A range squeezed below the minimum is not adopted, and the edit keeps its former one.
    if (b.time - a.time < (e.isCcLane ? 0.01 : 1.0e-6))
        return;
    std::vector<PitchPoint> saved (now.begin(), now.begin() + before);
    // The ends take time and value from the lane but keep the handles of the saved points, since
    // the lane's handles there belong to the previewed curve.
    auto first = e.savedPoints[(size_t) e.firstPoint];
    first.time = a.time;
    first.value = a.value;
    saved.push_back (first);
    for (int i = e.firstPoint + 1; i < e.lastPoint; ++i)
        if (const auto& p = e.savedPoints[(size_t) i]; p.time > a.time && p.time < b.time)
            saved.push_back (p);
    auto last = e.savedPoints[(size_t) e.lastPoint];
    last.time = b.time;
    last.value = b.value;
    saved.push_back (last);
    // Taken before the points after the range are appended, so it is the index of the range's end.
    // firstPoint needs no change, as the number of points before the range is the same.
    const int lastIndex = (int) saved.size() - 1;
    saved.insert (saved.end(), now.end() - after, now.end());

    e.savedPoints = saved;
    e.lastPoint = lastIndex;
    e.rangeStart = a.time;
    e.rangeEnd = b.time;
    e.rangeStartValue = a.value;
    e.rangeEndValue = b.value;
    // Recording the present lane makes the next call return early until the lane changes again.
    e.writtenPoints = now;
    if (e.isCcLane)
    {
        const double t0 = a.time, t1 = b.time;
        d->noteBeats = t1 - t0;
        d->setBaseCurve ([copy = saved, t0, t1] (double x)
                         { return laneToDialogValue (evaluateUnitCurve (copy, t0 + (t1 - t0) * std::clamp (x, 0.0, 1.0))); });
        d->setSpan (0.0, laneToDialogValue (a.value), 1.0, laneToDialogValue (b.value));
        d->updateHzReadout (1.0); // the span's beats changed: so does its speed
    }
    else
    {
        d->noteBeats = noteBeats;
        d->setBaseCurve ([copy = saved] (double x) { return laneToDialogValue (evaluateUnitCurve (copy, x)); });
        d->setSpan (a.time, laneToDialogValue (a.value), b.time, laneToDialogValue (b.value));
    }
}
