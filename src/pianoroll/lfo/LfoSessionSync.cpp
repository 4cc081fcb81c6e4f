// An open LFO edit on a note's pitch points kept in step with edits of the note's other points:
// the preview stands in the note between the range's first and last point, so each note point is
// mapped back to the base curve the dialog draws over, and what was edited there becomes the base.

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoEditing.h"
#include "pianoroll/lfo/LfoPresses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace quillotone;

namespace
{
    bool samePoint (const PitchPoint& a, const PitchPoint& b, double tolerance)
    {
        return std::abs (a.time - b.time) <= tolerance && std::abs (a.value - b.value) <= tolerance;
    }

    // The note's points against the edit's base: the preview put d = n - m points in place of the
    // range's inner ones. A point the last preview wrote as it stands is the edit's own and is left
    // out, so the untied preview's wave-carrying ends are never taken for the base's.
    struct SessionMap
    {
        const std::vector<PitchPoint>* note = nullptr;
        const std::vector<PitchPoint>* written = nullptr;
        int first = -1, last = -1, m = 0, d = 0;

        // The base index of note point i, -1 for a preview point or one past the base.
        int baseIndex (int i) const
        {
            const int j = i <= first ? i : i < last + d ? -1 : i - d;
            return j < m ? j : -1;
        }

        bool isOwnPreview (int i) const
        {
            return written != nullptr && samePoint ((*note)[(size_t) i], (*written)[(size_t) i], 1.0e-12)
                   && (*note)[(size_t) i].handlesBroken == (*written)[(size_t) i].handlesBroken;
        }
    };

    // A point inserted into or deleted from the note since the edit last saw it (the note holds one
    // point more or fewer than the curve the last preview wrote, or than the base before any
    // preview), found where the note first differs from that curve. An inserted point joins the
    // base where its time puts it, the range keeping its own two points; a deleted one leaves the
    // base unless it was the preview's. The last preview's record follows, an inserted point's slot
    // matching nothing so that the point reads as an edit. A deleted end of the range is not followed.
    void followPointCountChange (LfoEditTarget& t, const std::vector<PitchPoint>& note)
    {
        auto& written = t.writtenPoints;
        const auto& seen = written.empty() ? t.savedPoints : written;
        const bool inserted = note.size() == seen.size() + 1;
        if (!inserted && note.size() + 1 != seen.size())
            return;
        const size_t shorter = std::min (note.size(), seen.size());
        int k = 0;
        while (k < (int) shorter && samePoint (note[(size_t) k], seen[(size_t) k], 1.0e-12))
            ++k;
        auto& base = t.savedPoints;
        const int d = (int) seen.size() - (int) base.size(); // the preview's points in place of the inner ones
        // An inserted point at the range's first index went in before it; a deleted one there was it.
        const bool beforeRange = inserted ? k <= t.firstPoint : k < t.firstPoint, afterRange = k > t.lastPoint + d,
                   inRange = k > t.firstPoint && k < t.lastPoint + d;
        if (inserted)
        {
            int at = beforeRange ? k : afterRange ? k - d : t.firstPoint + 1;
            if (!beforeRange && !afterRange)
                while (at < t.lastPoint && base[(size_t) at].time <= note[(size_t) k].time)
                    ++at;
            base.insert (base.begin() + at, note[(size_t) k]);
            t.firstPoint += at <= t.firstPoint ? 1 : 0;
            t.lastPoint += at <= t.lastPoint ? 1 : 0;
            PitchPoint none;
            none.time = none.value = std::numeric_limits<double>::quiet_NaN();
            if (!written.empty())
                written.insert (written.begin() + k, none);
        }
        else
        {
            if (!beforeRange && !afterRange && !inRange)
                return;
            if (beforeRange || afterRange)
                base.erase (base.begin() + (beforeRange ? k : k - d));
            t.firstPoint -= beforeRange ? 1 : 0;
            t.lastPoint -= beforeRange ? 1 : 0;
            if (!written.empty())
                written.erase (written.begin() + k);
        }
        t.baseDirty = true;
    }

    // The open pitch-point edit against the roll's copy of its note, after following a point
    // inserted or deleted meanwhile; none while no LFO dialog is open, a lane edit runs, or the edit's range
    // does not fit the note.
    std::optional<SessionMap> openSession (PianoRollEditor& roll)
    {
        auto& t = roll.getState().lfoEditTarget;
        if (roll.getLfoDialog() == nullptr || roll.getState().laneLfoEdit.active)
            return std::nullopt;
        if (t.noteId < 0 || t.lane != 0 || t.firstPoint < 0 || t.lastPoint <= t.firstPoint)
            return std::nullopt;
        const auto* note = findLfoEditNote (roll.getLocalNotes(), t.noteId);
        if (note == nullptr || t.lastPoint >= (int) t.savedPoints.size())
            return std::nullopt;
        followPointCountChange (t, note->pitchPoints);
        const int m = (int) t.savedPoints.size();
        if ((int) note->pitchPoints.size() < m)
            return std::nullopt;
        SessionMap s;
        s.note = &note->pitchPoints;
        s.written = t.writtenPoints.size() == note->pitchPoints.size() ? &t.writtenPoints : nullptr;
        s.first = t.firstPoint;
        s.last = t.lastPoint;
        s.m = m;
        s.d = (int) note->pitchPoints.size() - m;
        return s;
    }

} // namespace

void PianoRollEditor::syncLfoSessionBase (bool pushToDialog)
{
    const auto map = openSession (*this);
    if (!map)
        return;
    auto& t = state.lfoEditTarget;
    auto* d = getLfoDialog();
    auto& base = t.savedPoints;
    const auto& points = *map->note;
    bool changed = false;
    for (int i = 0; i < (int) points.size(); ++i)
    {
        const int j = map->baseIndex (i);
        if (j < 0 || map->isOwnPreview (i))
            continue;
        const auto& p = points[(size_t) i];
        auto& b = base[(size_t) j];
        if (j != map->first && j != map->last)
        {
            changed = changed || !samePoint (p, b, 1.0e-9);
            b = p;
            continue;
        }
        // The range's ends keep their own handles (the preview ties them to the wave).
        if (std::abs (p.time - b.time) > 1.0e-9)
        {
            b.time = p.time;
            changed = true;
        }
        const bool previewedEnd = j == map->last && std::abs (p.value - t.autoEndValue) <= 1.0e-6;
        if (!previewedEnd && std::abs (p.value - b.value) > 1.0e-9)
        {
            b.value = p.value;
            b.autoEndPoint = false;
            changed = true;
        }
    }
    t.spanStart = base[(size_t) map->first].time;
    t.spanEnd = base[(size_t) map->last].time;
    t.startValue = base[(size_t) map->first].value;
    t.endValue = base[(size_t) map->last].value;
    t.basePoints = base;
    if (!pushToDialog)
    {
        t.baseDirty = t.baseDirty || changed;
        return;
    }
    // Nothing new for the dialog: it already draws this base and range.
    if (!changed && !t.baseDirty)
        return;
    t.baseDirty = false;
    d->setBaseCurve (pitchCurveOver (t.basePoints));
    d->setSpan (t.spanStart, t.startValue, t.spanEnd, t.endValue); // refreshes: the preview follows
    auto& range = notePass.overlays.lfoPointRange;
    range.savedPoints = base;
    range.first = t.firstPoint;
    range.last = t.lastPoint;
    range.spanStart = t.spanStart;
    range.spanEnd = t.spanEnd;
    ++notePass.overlays.revision;
}

void PianoRollEditor::previewLfoSessionPoints()
{
    const auto map = openSession (*this);
    if (!map)
        return;
    auto& t = state.lfoEditTarget;
    const auto& points = *map->note;
    for (int i = 0; i < (int) points.size(); ++i)
    {
        const int j = map->baseIndex (i);
        if (j < 0 || map->isOwnPreview (i))
            continue;
        const auto& p = points[(size_t) i];
        const auto& b = t.savedPoints[(size_t) j];
        const bool valueMoved = std::abs (p.value - b.value) > 1.0e-6
                                && (j != map->last || std::abs (p.value - t.autoEndValue) >= 1.0e-6);
        if (std::abs (p.time - b.time) > 1.0e-6 || valueMoved)
            return syncLfoSessionBase (true);
    }
    if (t.baseDirty)
        syncLfoSessionBase (true); // hands the pending change over
}

void PianoRollEditor::rebuildNoteLfoPoints (int noteId)
{
    resyncFromSequence();
    syncLfoSessionBase (true);
    quillotone::rebuildNoteLfoPoints (*sequence, noteId, quillotone::lfoIndexLeftToDialog (*this, noteId));
    resyncFromSequence();
}

int quillotone::lfoIndexLeftToDialog (PianoRollEditor& roll, int noteId)
{
    const auto* link = roll.getLfoDialogLink();
    return link != nullptr && link->isOpenOn (noteId) ? roll.getState().lfoEditTarget.existingIndex : -1;
}

void quillotone::rebuildNoteLfoPoints (RollContext& ctx, int noteId)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        return roll->rebuildNoteLfoPoints (noteId);
    quillotone::rebuildNoteLfoPoints (ctx.sequence, noteId);
    ctx.resync();
}
