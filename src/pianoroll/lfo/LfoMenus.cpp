// The menus of an LFO already on a note's pitch curve, on a note's expression lane or on a CC lane:
// Edit reopens the LFO Generator with the record loaded, Bake turns its curve into plain points of
// its lane, Delete removes it.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLanes.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/stamps/StampCapture.h"

#include <algorithm>
#include <optional>

using namespace quillotone;

namespace
{
    // JUCE reports 0 for a menu closed without a choice, so the ids start at 1. They must stay
    // consecutive with edit first and delete last, because showLfoMenu accepts a result by testing
    // that range.
    enum LfoMenuItem
    {
        editItem = 1,
        bakeItem = 2,
        deleteItem = 3
    };

    juce::PopupMenu lfoMenu (const juce::String& editText)
    {
        juce::PopupMenu menu;
        menu.addItem (editItem, editText);
        menu.addItem (bakeItem, "Bake LFO to Points");
        menu.addSeparator();
        menu.addItem (deleteItem, "Delete LFO");
        return menu;
    }

    // The lane's points with the span t0..t1 (kept clear by 0.0001 on each side) given to the curve.
    std::vector<PitchPoint> spliceCurve (const std::vector<PitchPoint>& lane, double t0, double t1, const std::vector<PitchPoint>& curve)
    {
        // Points before the span, then the curve, then points after it: the result stays in time
        // order without a sort, provided the lane and the curve are each in order and the curve
        // lies within t0..t1. With a span of 0.25 to 0.5, lane points at 0.24 and 0.51 stay, while
        // those at exactly 0.25 and 0.5 give way to the curve's own points.
        std::vector<PitchPoint> out;
        for (const auto& p : lane)
            if (p.time < t0 - 0.0001)
                out.push_back (p);
        out.insert (out.end(), curve.begin(), curve.end());
        for (const auto& p : lane)
            if (p.time > t1 + 0.0001)
                out.push_back (p);
        return out;
    }

    // A range of a lane for a record: its anchors when both are points of the lane, else the last
    // points at or before t0 and t1 (0 and the last point when none).
    std::pair<int, int> recordRange (const std::vector<PitchPoint>& pts, int a0, int a1, double t0, double t1)
    {
        // One anchor out of bounds is enough to discard both, so an index from the record is never
        // mixed with one found by time.
        const int count = (int) pts.size();
        if (a0 >= 0 && a1 >= 0 && a0 < count && a1 < count)
            return { a0, a1 };
        // The scan does not stop at a match, so the last one wins, which relies on points in time
        // order. With times 0, 0.25, 0.5 and 1, a record from 0.2495 to 0.6 gives { 1, 2 }: the
        // 0.001 tolerance lets 0.25 count as its start.
        int first = -1, last = -1;
        for (int i = 0; i < count; ++i)
        {
            if (pts[(size_t) i].time <= t0 + 0.001)
                first = i;
            if (pts[(size_t) i].time <= t1 + 0.001)
                last = i;
        }
        // An empty lane gives { 0, -1 }, so a caller that needs real points has to test for that
        // itself.
        return { std::max (0, first), last < 0 ? count - 1 : last };
    }

    // The pointer goes into the list passed in and is good only until that list is changed or
    // rebuilt. Copy what is needed before a resync.
    const NoteData* findIn (const NoteSequence::NoteList& notes, int id)
    {
        for (const auto& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    }

    // Lane 0 is pressure and 1 is slide; any other number gives pan, so the edit path clamps the
    // record's lane to 0..2 before asking. The reference belongs to the note.
    const std::vector<PitchPoint>& exprLanePoints (const NoteData& n, int type)
    {
        return type == 0 ? n.pressurePoints : type == 1 ? n.slidePoints : n.panPoints;
    }

    // A template, because note expression and CC records share these field names without sharing a
    // type. The caller chooses the times: an expression record passes its own, a CC record the
    // full 0..1. The start and end values are converted to the dialog's scale, while depth and the
    // three point lists are copied unchanged.
    template <typename Record>
    PitchLfo dialogRecord (const Record& r, double t0, double t1)
    {
        PitchLfo l;
        l.startTime = t0;
        l.endTime = t1;
        l.startValue = laneToDialogValue (r.startValue);
        l.endValue = laneToDialogValue (r.endValue);
        l.startAnchor = l.endAnchor = -1;
        l.cycles = r.cycles;
        l.depth = r.depth;
        l.tied = r.tied;
        l.perpendicular = r.perpendicular;
        l.speedMode = 0;
        l.shapePoints = r.shapePoints;
        l.depthPoints = r.depthPoints;
        l.speedPoints = r.speedPoints;
        return l;
    }
} // namespace

//==================================================================================================
namespace
{
    using Handler = void (PianoRollEditor::*) (int, int, int);

    void showLfoMenu (PianoRollEditor& roll, const juce::String& editText, Handler handler, int id, int lfoIndex, float screenX, float screenY)
    {
        // The menu may be answered after this function has returned, when the editor could be
        // gone. The callback therefore holds a SafePointer, which turns null with the component,
        // and plain ids that the handler looks up again.
        juce::Component::SafePointer<PianoRollEditor> weak (&roll);
        menus::MenuCallback callback = [weak, handler, id, lfoIndex] (int result)
        {
            if (auto* r = weak.getComponent(); r != nullptr && result >= editItem && result <= deleteItem)
                (r->*handler) (id, lfoIndex, result);
        };
        auto menu = lfoMenu (editText);
        // A one-pixel target area in screen coordinates makes the menu open at the given point
        // instead of beside the whole editor.
        const auto at = juce::Rectangle<int> (juce::roundToInt (screenX), juce::roundToInt (screenY), 1, 1);
        const auto options = juce::PopupMenu::Options().withTargetComponent (&roll).withTargetScreenArea (at);
        quillotone::menus::present (roll.getMenus().presenter, menu, options, std::move (callback));
    }
} // namespace

void PianoRollEditor::showPitchLfoMenu (int noteId, int lfoIndex, float screenX, float screenY)
{
    showLfoMenu (*this, "Edit LFO", &PianoRollEditor::applyPitchLfoMenu, noteId, lfoIndex, screenX, screenY);
}

void PianoRollEditor::showExpressionLfoMenu (int noteId, int lfoIndex, float screenX, float screenY)
{
    showLfoMenu (*this, "Edit LFO", &PianoRollEditor::applyExpressionLfoMenu, noteId, lfoIndex, screenX, screenY);
}

// The first id is a CC lane's here, not a note's; showLfoMenu passes it on untouched, so the
// handler given must be the one that reads it as a lane id.
void PianoRollEditor::showCcLaneLfoMenu (int ccLaneId, int lfoIndex, float screenX, float screenY)
{
    showLfoMenu (*this, "Edit LFO...", &PianoRollEditor::applyCcLaneLfoMenu, ccLaneId, lfoIndex, screenX, screenY);
}

//==================================================================================================
void PianoRollEditor::applyPitchLfoMenu (int noteId, int lfoIndex, int result)
{
    // Delete and bake push the undo state before touching the sequence, so that it holds the LFO,
    // then share the resync and repaint at the end. Edit returns early and skips both.
    switch (result)
    {
        case deleteItem:
            sequence->pushUndoState();
            sequence->removePitchLfo (noteId, lfoIndex);
            break;
        case bakeItem:
            sequence->pushUndoState();
            sequence->bakePitchLfo (noteId, lfoIndex);
            break;
        case editItem: editPitchLfo (noteId, lfoIndex); return;
        default: return;
    }
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::applyExpressionLfoMenu (int noteId, int lfoIndex, int result)
{
    // Delete and bake finish at once. Edit takes the record out of the note, opens the dialog on
    // the range it covered and loads the record there, or puts it back when no dialog opened.
    if (result == deleteItem)
    {
        sequence->pushUndoState();
        sequence->removeExprLfo (noteId, lfoIndex);
        resyncFromSequence();
        repaint();
        return;
    }
    if (result == bakeItem)
        return bakeExpressionLfo (noteId, lfoIndex);
    if (result != editItem)
        return;

    // An edit still open goes first, so the record's index and the lane are read as they stand.
    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    // Cancelling an edit can change the sequence, so the local notes are refreshed before the
    // index is checked against them.
    resyncFromSequence();
    const auto* note = findIn (model.localNotes, noteId);
    if (note == nullptr || lfoIndex < 0 || lfoIndex >= (int) note->exprLfos.size())
        return;
    // Copied by value, as are the points below: the removal and resync that follow would leave a
    // reference into the note dangling.
    const ExprLfo record = note->exprLfos[(size_t) lfoIndex];
    const int type = std::clamp (record.lane, 0, 2);
    const auto pts = exprLanePoints (*note, type);
    if (pts.empty())
        return;
    const auto [first, last] = recordRange (pts, record.startAnchor, record.endAnchor, record.startTime, record.endTime);

    sequence->removeExprLfo (noteId, lfoIndex);
    resyncFromSequence();
    // This call counts lanes from 1, so pressure, slide and pan go in as 1, 2 and 3.
    openLfoOnExpressionLane (noteId, type + 1, first, last);
    auto* d = getLfoDialog();
    auto& e = state.laneLfoEdit;
    // Success is read from the state left behind: there must be a dialog and an active lane edit
    // for this very note, not for a CC lane.
    if (d == nullptr || !e.active || e.isCcLane || e.noteId != noteId)
    {
        // Nothing opened on that range: the record stays where it was.
        sequence->editNote (noteId, [&] (NoteData& n) {
            // The index is capped at the list's size, which also covers the last place: taking
            // number 2 out of three leaves two, and inserting at 2 appends it again.
            n.exprLfos.insert (n.exprLfos.begin() + std::min (lfoIndex, (int) n.exprLfos.size()), record);
        });
        resyncFromSequence();
        return;
    }
    // The sequence no longer holds the record, so the edit state keeps it together with its old
    // place in the list.
    e.editsRecord = true;
    e.editedIndex = lfoIndex;
    e.editedExpr = record;
    d->loadLfo (dialogRecord (record, record.startTime, record.endTime));
}

void PianoRollEditor::applyCcLaneLfoMenu (int ccLaneId, int lfoIndex, int result)
{
    // The same flow as for expression lanes, except that the record is reached through editCCLane,
    // with the index checked inside the callback.
    if (result == deleteItem)
    {
        sequence->pushUndoState();
        sequence->editCCLane (ccLaneId, [lfoIndex] (CCAutomationLane& lane) {
            if (lfoIndex >= 0 && lfoIndex < (int) lane.lfos.size())
                lane.lfos.erase (lane.lfos.begin() + lfoIndex);
        });
        resyncFromSequence();
        repaint();
        return;
    }
    if (result == bakeItem)
        return bakeCcLaneLfo (ccLaneId, lfoIndex);
    if (result != editItem)
        return;

    if (plumbing.dialogs.lfoGenerator != nullptr)
        cancelLfoEdit();
    // Stays empty when the callback finds no such LFO, and that is the signal to stop before a
    // dialog is opened.
    std::optional<CCLaneLfo> record;
    std::pair<int, int> range;
    sequence->editCCLane (ccLaneId, [&] (CCAutomationLane& lane) {
        if (lfoIndex < 0 || lfoIndex >= (int) lane.lfos.size())
            return;
        // A copy, so it outlives the erase two steps on and can be put back or loaded later.
        record = lane.lfos[(size_t) lfoIndex];
        range = recordRange (lane.points, record->startAnchor, record->endAnchor, record->startTime, record->endTime);
        lane.lfos.erase (lane.lfos.begin() + lfoIndex);
    });
    if (!record)
        return;
    resyncFromSequence();
    openLfoOnCcLane (ccLaneId, range.first, range.second);
    auto* d = getLfoDialog();
    auto& e = state.laneLfoEdit;
    if (d == nullptr || !e.active || !e.isCcLane || e.ccLaneId != ccLaneId)
    {
        sequence->editCCLane (ccLaneId, [&] (CCAutomationLane& lane) {
            lane.lfos.insert (lane.lfos.begin() + std::min (lfoIndex, (int) lane.lfos.size()), *record);
        });
        resyncFromSequence();
        return;
    }
    e.editsRecord = true;
    e.editedIndex = lfoIndex;
    e.editedCc = *record;
    // The lane range was already given when the dialog was opened, so the record is loaded over
    // the full 0..1 instead of its own times.
    d->loadLfo (dialogRecord (*record, 0.0, 1.0));
}

//==================================================================================================
void PianoRollEditor::bakeExpressionLfo (int noteId, int lfoIndex)
{
    resyncFromSequence();
    const auto* note = findIn (model.localNotes, noteId);
    if (note == nullptr || lfoIndex < 0 || lfoIndex >= (int) note->exprLfos.size())
        return;
    const ExprLfo record = note->exprLfos[(size_t) lfoIndex];
    // A copy of the lane, since the bake rewrites it and it is then moved into the setter.
    auto pts = exprLanePoints (*note, std::clamp (record.lane, 0, 2));
    // Even an LFO without a curve leaves as an undo step of its own.
    sequence->pushUndoState();
    if (record.generatedPoints.empty())
    {
        sequence->removeExprLfo (noteId, lfoIndex);
    }
    else
    {
        // The record goes before the lane changes, so the lane's setter has nothing of it to re-anchor.
        sequence->removeExprLfo (noteId, lfoIndex);
        // The points are changed in place from a list holding just this record. The setter chosen
        // next must belong to the lane they were read from.
        bakeExprLfosIntoLane (pts, { record }, record.lane);
        if (record.lane == 0)
            sequence->setPressurePoints (noteId, std::move (pts));
        else if (record.lane == 1)
            sequence->setSlidePoints (noteId, std::move (pts));
        else
            sequence->setPanPoints (noteId, std::move (pts));
    }
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::bakeCcLaneLfo (int ccLaneId, int lfoIndex)
{
    // Looked up before the undo state is pushed, so a lane or index that does not exist leaves no
    // empty undo step.
    std::optional<CCLaneLfo> record;
    for (const auto& lane : sequence->getCCLanes())
        if (lane.id == ccLaneId && lfoIndex >= 0 && lfoIndex < (int) lane.lfos.size())
            record = lane.lfos[(size_t) lfoIndex];
    if (!record)
        return;
    // Even an LFO without a curve leaves as an undo step of its own.
    sequence->pushUndoState();
    sequence->editCCLane (ccLaneId, [&record, lfoIndex] (CCAutomationLane& lane) {
        // The lane is reached afresh here, so its size is tested again; negative indexes were
        // ruled out by the lookup above.
        if (lfoIndex >= (int) lane.lfos.size())
            return;
        // Without a generated curve the lane's points stay as they are and just the LFO goes.
        if (!record->generatedPoints.empty())
            lane.points = spliceCurve (lane.points, record->startTime, record->endTime, record->generatedPoints);
        lane.lfos.erase (lane.lfos.begin() + lfoIndex);
    });
    resyncFromSequence();
    repaint();
}
