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

#include <cmath>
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

    std::optional<SessionMap> mapSession (const LfoEditTarget& t, const NoteSequence::NoteList& notes)
    {
        if (t.noteId < 0 || t.lane != 0 || t.firstPoint < 0 || t.lastPoint <= t.firstPoint)
            return std::nullopt;
        const auto* note = findLfoEditNote (notes, t.noteId);
        const int m = (int) t.savedPoints.size();
        if (note == nullptr || t.lastPoint >= m || (int) note->pitchPoints.size() < m)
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
    auto& t = state.lfoEditTarget;
    auto* d = getLfoDialog();
    if (d == nullptr || state.laneLfoEdit.active)
        return;
    const auto map = mapSession (t, model.localNotes);
    if (!map)
        return;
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
    range.spanStart = t.spanStart;
    range.spanEnd = t.spanEnd;
    ++notePass.overlays.revision;
}

void PianoRollEditor::previewLfoSessionPoints()
{
    auto& t = state.lfoEditTarget;
    auto* d = getLfoDialog();
    if (d == nullptr || state.laneLfoEdit.active)
        return;
    const auto map = mapSession (t, model.localNotes);
    if (!map)
        return;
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
    if (!std::exchange (t.baseDirty, false))
        return;
    d->setBaseCurve (pitchCurveOver (t.basePoints));
    d->setSpan (t.spanStart, t.startValue, t.spanEnd, t.endValue);
}

void PianoRollEditor::rebuildNoteLfoPoints (int noteId)
{
    resyncFromSequence();
    syncLfoSessionBase (true);
    const auto* link = getLfoDialogLink();
    const int skip = link != nullptr && link->isOpenOn (noteId) ? state.lfoEditTarget.existingIndex : -1;
    quillotone::rebuildNoteLfoPoints (*sequence, noteId, skip);
    resyncFromSequence();
}

void quillotone::rebuildNoteLfoPoints (RollContext& ctx, int noteId)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        return roll->rebuildNoteLfoPoints (noteId);
    quillotone::rebuildNoteLfoPoints (ctx.sequence, noteId);
    ctx.resync();
}
