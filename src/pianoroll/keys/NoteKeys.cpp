/*
 * Runs the roll's keyboard commands on the notes and pitch points: selection, clipboard, nudging,
 * transposing, undo and zoom to fit. An edit first works out its targets from the pointer's point
 * selection, the selected notes or the primary note, reading the roll's own list in localNotes. It
 * then pushes an undo state, writes to the sequence inside a Batch, and resyncs so that localNotes
 * matches the sequence again. Checks that can refuse a command come before the undo push, so a
 * refusal leaves the history as it was. Note pointers taken from localNotes are used up before the
 * resync that ends the command, and commands that insert notes select the new ones.
 */
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/RollFocus.h"

#include "model/NoteSequence.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/ViewScroll.h"
#include "pianoroll/core/ViewZoom.h"
#include "pianoroll/paint/NavBar.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/tuning/TuningSnap.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillotone
{
namespace
{
    // Many edits, one published snapshot.
    struct Batch
    {
        explicit Batch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
        // Ending in the destructor covers early exits too. The inner blocks that hold a Batch
        // close it before the LFO rebuild, the resync and the repaint that follow.
        ~Batch() { sequence.endBatch(); }
        NoteSequence& sequence;
    };

    // After the batch of a point edit: the LFOs of every note whose points it changed follow.
    template <typename ByNote> void rebuildLfosOf (KeyTarget& t, const ByNote& byNote)
    {
        // The keys of byNote are note ids, whatever the mapped value is. Each note is looked up
        // again because the edit may have changed it; a note that is gone or has no LFO is
        // skipped.
        for (const auto& entry : byNote)
            if (const auto n = t.roll.sequence.findNote (entry.first); n && !n->pitchLfos.empty())
                rebuildNoteLfoPoints (t.roll, entry.first);
    }

    // Moved or transposed notes onto the tuning in force, inside the edit's batch so the player
    // never sounds them moved but untuned.
    void snapToTuning (KeyTarget& t, const std::set<int>& ids)
    {
        // When the roll's component is not a PianoRollEditor the cast gives null and the notes
        // stay where the edit put them.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
            applyTuningSnapToNotes (*roll, ids);
    }

    // Gives a pointer into localNotes, or null for an id that is not there. The pointer must not
    // be kept across a resync, which renews the list.
    const NoteData* findLocal (const KeyTarget& t, int id)
    {
        for (const auto& n : t.roll.model.localNotes)
            if (n.id == id)
                return &n;
        return nullptr;
    }

    // The selected notes plus the current note, by id.
    std::set<int> selectedAndCurrent (const KeyTarget& t)
    {
        // The primary note can be set while noteIds is empty, so commands that should also act on
        // a merely current note start from this set. A primary id below 0 means there is none.
        auto ids = t.roll.state.selection.noteIds;
        if (t.roll.state.selection.primaryNoteId >= 0)
            ids.insert (t.roll.state.selection.primaryNoteId);
        return ids;
    }

    // The point selection lives in two places, the pointer state and the roll state. They are
    // cleared together so that no index is left pointing into a note that was edited or removed.
    void clearPointSelection (KeyTarget& t)
    {
        t.mouse.selectedPoints.clear();
        t.mouse.selectedSegments.clear();
        t.roll.state.selectedPointNote = -1;
        t.roll.state.selectedPointIndex = -1;
    }

    // Makes freshly inserted notes the whole selection, the first inserted one being primary. The
    // old point selection goes because it refers to the source notes.
    void selectInserted (KeyTarget& t, const std::vector<int>& ids)
    {
        auto& sel = t.roll.state.selection;
        sel.clear();
        for (int id : ids)
            sel.noteIds.insert (id);
        sel.primaryNoteId = ids.empty() ? -1 : ids.front();
        clearPointSelection (t);
    }

    // The beat that becomes 0 in the clipboard. A ruler range wins over the notes, so the gap
    // before the first note is kept: with a range from 4 to 8, a note at 5 is stored at 1 and,
    // pasted at 16, lands at 17. Without a range the earliest note gives the origin.
    double copyOrigin (const KeyTarget& t, const std::vector<const NoteData*>& notes)
    {
        const auto& range = t.roll.state.rulerRange;
        if (range.active && range.end > range.start)
            return range.start;
        double origin = notes.empty() ? 0.0 : notes.front()->startBeat;
        for (const auto* n : notes)
            origin = std::min (origin, n->startBeat);
        return origin;
    }

    // The pointers follow the order of localNotes and are good until the next resync. The primary
    // note counts here only if it is in noteIds as well.
    std::vector<const NoteData*> selectedNotes (const KeyTarget& t)
    {
        std::vector<const NoteData*> out;
        for (const auto& n : t.roll.model.localNotes)
            if (t.roll.state.selection.noteIds.count (n.id) != 0)
                out.push_back (&n);
        return out;
    }

    // Gathers selected point indices per note: the points and both ends of every segment.
    std::map<int, std::set<int>> gatheredPoints (const KeyTarget& t)
    {
        // Sets make a point shared by two segments count once: segments 1 and 2 give the points 1,
        // 2 and 3, so point 2 is not moved twice. The end index + 1 is not checked against the
        // note here; callers check indices before they read a point.
        std::map<int, std::set<int>> out;
        for (const auto& [id, index] : t.mouse.selectedPoints)
            out[id].insert (index);
        for (const auto& [id, index] : t.mouse.selectedSegments)
        {
            out[id].insert (index);
            out[id].insert (index + 1);
        }
        return out;
    }

    // Pushes the undo state itself, so callers must not push another one. All the ids go in one
    // step.
    void removeNotes (KeyTarget& t, const std::set<int>& ids)
    {
        auto& sequence = t.roll.sequence;
        sequence.pushUndoState();
        Batch batch (sequence);
        for (int id : ids)
            sequence.removeNote (id);
    }
} // namespace

void selectAllNotes (KeyTarget& t)
{
    // The roll's copy of the notes first: a sketch opened a moment ago may not have reached it yet
    // (its tick brings it), and Ctrl+A then chose nothing.
    t.roll.resync();
    auto& sel = t.roll.state.selection;
    if (t.roll.state.currentTool == 1) // Point tool: the points of the selected notes, or of all
    {
        clearPointSelection (t);
        // Decided once, before the loop: with no note selected, the points of every local note are
        // taken.
        const bool none = sel.noteIds.empty();
        for (const auto& n : t.roll.model.localNotes)
            if (none || sel.noteIds.count (n.id) != 0)
                for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
                    t.mouse.selectedPoints.insert ({ n.id, i });
        // Chosen as a group, as a box of points would be.
        t.mouse.gestures.pointsFromBox = t.mouse.selectedPoints;
        t.roll.repaint();
        return;
    }
    clearPointSelection (t);
    sel.noteIds.clear();
    // Ghosted notes are left out of the selected ids.
    for (const auto& n : t.roll.model.localNotes)
        if (!n.ghosted)
            sel.noteIds.insert (n.id);
    sel.primaryNoteId = t.roll.model.localNotes.empty() ? -1 : t.roll.model.localNotes.front().id;
    t.roll.state.selectionFrame = true;
    t.roll.repaint();
}

// Drops the ruler range as well, so a later copy takes its origin from the notes and a duplicate
// takes its span from them.
void deselectAllNotes (KeyTarget& t)
{
    t.roll.state.selection.clear();
    clearPointSelection (t);
    t.roll.state.rulerRange = {};
    t.roll.state.selectionFrame = false;
    t.roll.repaint();
}

// Picks one target in a fixed order: selected points if the Point tool is on, then the selected
// notes, then the primary note alone. With the Point tool on and no point selected, the key
// therefore removes notes.
void deleteSelection (KeyTarget& t)
{
    auto& sequence = t.roll.sequence;
    auto& sel = t.roll.state.selection;
    if (!t.mouse.selectedPoints.empty() && t.roll.state.currentTool == 1)
    {
        // Grouped by note with the indices in ascending order, which the backward walk below
        // depends on.
        std::map<int, std::set<int>> byNote;
        for (const auto& [id, index] : t.mouse.selectedPoints)
            byNote[id].insert (index);
        sequence.pushUndoState();
        {
            Batch batch (sequence);
            // Points go from the highest index down, since deleting one shifts those after it. For
            // indices 1 and 3, point 3 goes first and point 1 is still at 1; the other way round,
            // the old point 3 would have moved to 2.
            for (const auto& [id, indices] : byNote)
                for (auto it = indices.rbegin(); it != indices.rend(); ++it)
                    sequence.deletePitchPoint (id, *it);
        }
        // Runs after the Batch has closed and before the selection is cleared; byNote is a copy of
        // its own and still names the notes.
        rebuildLfosOf (t, byNote);
        clearPointSelection (t);
    }
    else if (!sel.noteIds.empty())
    {
        removeNotes (t, sel.noteIds);
        sel.clear();
        clearPointSelection (t);
    }
    else if (sel.primaryNoteId >= 0)
    {
        removeNotes (t, { sel.primaryNoteId });
        sel.clear();
        clearPointSelection (t);
    }
    t.roll.resync();
    t.roll.repaint();
}

// Stores whole notes, ids included, with starts relative to the origin. The id lets a linked paste
// find its source later. With no selected note the clipboard ends up empty.
void copyNotes (KeyTarget& t)
{
    t.keys.clipboard.clear();
    const auto notes = selectedNotes (t);
    const double origin = copyOrigin (t, notes);
    for (const auto* n : notes)
    {
        auto copy = *n;
        copy.startBeat -= origin;
        t.keys.clipboard.push_back (std::move (copy));
    }
}

void cutNotes (KeyTarget& t)
{
    // Without this check copyNotes would empty the clipboard when there is nothing to cut.
    if (!t.hasNoteSelection())
        return;
    copyNotes (t);
    // The copy has to be taken first, since it reads the notes through the selection that is
    // cleared below.
    removeNotes (t, t.roll.state.selection.noteIds);
    t.roll.state.selection.clear();
    clearPointSelection (t);
    t.roll.resync();
    t.roll.repaint();
}

// Inserts the clipboard at the play marker and selects the result. The clipboard itself is not
// changed, so the same notes can be pasted again. Returns false, with no undo step, when it is
// empty.
bool pasteNotes (KeyTarget& t, bool linked)
{
    if (t.keys.clipboard.empty())
        return false;
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    const double at = t.roll.state.playMarkerBeat;
    t.roll.state.selection.clear();
    std::vector<int> inserted;
    {
        Batch batch (sequence);
        for (const auto& clip : t.keys.clipboard)
        {
            auto copy = clip;
            copy.startBeat += at;
            // The stored group number belongs to the source, so a plain copy starts with none.
            copy.stackGroup = 0;
            if (linked)
            {
                // The copy joins its source's group (the source gets one first); a source that is
                // gone gives a plain copy.
                if (sequence.findNote (clip.id).has_value())
                    copy.stackGroup = sequence.ensureStackGroup (clip.id);
            }
            inserted.push_back (sequence.insertNote (std::move (copy)));
        }
    }
    selectInserted (t, inserted);
    t.roll.resync();
    t.roll.repaint();
    return true;
}

// Puts copies directly after the selection, or directly before it. The shift is the ruler range's
// length if there is one, else the distance from the earliest start to the latest end: notes at 4
// to 6 and 5 to 8 span 4 beats, so their copies start at 8 and 9, or at 0 and 1 with before.
bool duplicateSelection (KeyTarget& t, bool before)
{
    const auto notes = selectedNotes (t);
    if (notes.empty())
        return false;
    double first = notes.front()->startBeat, last = notes.front()->startBeat + notes.front()->lengthBeats;
    for (const auto* n : notes)
    {
        first = std::min (first, n->startBeat);
        last = std::max (last, n->startBeat + n->lengthBeats);
    }
    const auto& range = t.roll.state.rulerRange;
    double span = range.active && range.end > range.start ? range.end - range.start : last - first;
    if (before)
    {
        // Refused as a whole, so the copies keep their spacing instead of being pushed against
        // beat 0. The small tolerance lets a copy land on 0 despite rounding.
        if (first - span < -1e-9)
        {
            t.mouse.hint = "No room before the song start for a copy";
            return false;
        }
        span = -span;
    }
    // Copied by value before any insert, so the loop below can change and move them without
    // touching localNotes.
    std::vector<NoteData> copies;
    for (const auto* n : notes)
        copies.push_back (*n);
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    std::vector<int> inserted;
    {
        Batch batch (sequence);
        for (auto& c : copies)
        {
            c.startBeat += span;
            c.stackGroup = 0;
            inserted.push_back (sequence.insertNote (std::move (c)));
        }
    }
    selectInserted (t, inserted);
    t.roll.resync();
    t.roll.repaint();
    return true;
}

// Moves selected points if there are any, otherwise the selected and current notes. Notes that
// would start before beat 0 refuse the move, while points are clamped instead.
bool nudgeSelection (KeyTarget& t, double delta)
{
    if (std::abs (delta) < 1e-9)
        return false;
    auto& sequence = t.roll.sequence;
    const auto points = gatheredPoints (t);
    // Brings localNotes up to date before the note pointers are taken; done later, it would
    // invalidate them.
    t.roll.resync();
    if (points.empty())
    {
        const auto ids = selectedAndCurrent (t);
        std::vector<const NoteData*> notes;
        for (int id : ids)
            if (const auto* n = findLocal (t, id))
                notes.push_back (n);
        if (notes.empty())
            return false;
        // Every note is checked before the undo push, so one that would pass beat 0 stops all of
        // them and their spacing holds.
        for (const auto* n : notes)
            if (n->startBeat + delta < 0.0)
                return false;
        sequence.pushUndoState();
        {
            Batch batch (sequence);
            for (const auto* n : notes)
            {
                sequence.resizeNote (n->id, n->startBeat + delta, n->lengthBeats);
                sequence.syncStackGroup (n->id);
            }
            snapToTuning (t, ids);
        }
        t.roll.resync();
        t.roll.repaint();
        return true;
    }

    sequence.pushUndoState();
    {
        Batch batch (sequence);
        for (const auto& [id, indices] : points)
        {
            const auto* note = findLocal (t, id);
            if (note == nullptr || note->pitchPoints.size() < 2)
                continue;
            const double s = note->startBeat, len = note->lengthBeats;
            const int count = (int) note->pitchPoints.size();
            const bool firstIn = indices.count (0) != 0, lastIn = indices.count (count - 1) != 0;
            std::vector<NoteSequence::PitchPointMove> moves;
            // With both end points selected the whole note moves at its old length. Point times
            // are fractions of that length, so all its points travel along and no point has to be
            // written.
            if (firstIn && lastIn)
            {
                sequence.resizeNote (id, std::max (0.0, s + delta), len);
            }
            else if (firstIn || lastIn)
            {
                // Moving one end point resizes the note while its other edge stays. With start 4,
                // length 2 and delta 0.5, a selected first point gives start 4.5 and length 1.5; a
                // selected last point gives start 4 and length 2.5.
                const double newStart = firstIn ? std::max (0.0, s + delta) : s;
                const double newEnd = firstIn ? s + len : std::max (s + NoteData::kMinLengthBeats, s + len + delta);
                const double newLen = std::max (NoteData::kMinLengthBeats, newEnd - newStart);
                sequence.resizeNote (id, newStart, newLen);
                // Keep every point where it was in time, the moved ones shifted by delta.
                for (int i = 0; i < count; ++i)
                {
                    const auto& p = note->pitchPoints[(size_t) i];
                    // Fractions are turned into beats with the old start and length, then back
                    // with the new ones. In the first case above, an unselected point at time 0.5
                    // sits at beat 5 and becomes (5 - 4.5) / 1.5, about 0.33. Points that would
                    // fall outside the shortened note are clamped to its edge.
                    double abs = s + len * p.time + (indices.count (i) != 0 ? delta : 0.0);
                    double tt = juce::jlimit (0.0, 1.0, (abs - newStart) / newLen);
                    // The moved end is pinned to exactly 0 or 1. When the new length was raised to
                    // the minimum, the shifted last point would otherwise fall short of the note's
                    // end.
                    if (firstIn && i == 0)
                        tt = 0.0;
                    if (lastIn && i == count - 1)
                        tt = 1.0;
                    moves.push_back ({ p.value, tt, i });
                }
            }
            else
            {
                // Inner points leave the note's edges alone, so delta in beats only needs dividing
                // by the length. The floor avoids a division by zero.
                const double l = len > 1e-9 ? len : 1e-9;
                for (int i : indices)
                    if (i >= 0 && i < count)
                    {
                        const auto& p = note->pitchPoints[(size_t) i];
                        moves.push_back ({ p.value, juce::jlimit (0.0, 1.0, p.time + delta / l), i });
                    }
            }
            if (!moves.empty())
                sequence.movePitchPoints (id, moves);
            sequence.syncStackGroup (id);
        }
    }
    // Done once the new lengths and points are all written, as the rebuild looks the notes up in
    // the sequence.
    rebuildLfosOf (t, points);
    t.roll.resync();
    t.roll.repaint();
    return true;
}

void leftRightKey (KeyTarget& t, bool left, const juce::ModifierKeys& mods)
{
    const bool anything = !selectedAndCurrent (t).empty() || t.hasPointSelection();
    if (anything)
    {
        // The plain step is one grid division; Shift makes it a full beat whatever the grid, and
        // Ctrl a quarter of the division. With 4 divisions per beat these are 0.25, 1 and 0.0625.
        // Shift wins when both are held.
        double step = t.gridStepBeats();
        if (mods.isShiftDown())
            step = 1.0;
        else if (mods.isCtrlDown())
            step *= 0.25;
        nudgeSelection (t, left ? -step : step);
        return;
    }
    // With nothing selected the arrows scroll instead, and Ctrl has no scrolling of its own.
    if (mods.isCtrlDown())
        return;
    auto& view = t.roll.view;
    // Beats are counted in quarter notes here, so a denominator of 8 scrolls by 0.5. Shift scrolls
    // by a bar.
    const double beat = 4.0 / std::max (1, view.denominator);
    const double step = mods.isShiftDown() ? view.beatsPerBar() : beat;
    view.scrollX = view.clampHorizontalScroll (view.scrollX + (float) (left ? -step : step), maxScrollX (view));
    t.roll.repaint();
}

// Raises or lowers the selected points by the view's pitch step, by an octave with Ctrl or by a
// tenth of a semitone with Alt. Ctrl wins over Alt. Returns false when no point is selected.
bool movePointValues (KeyTarget& t, int direction, const juce::ModifierKeys& mods)
{
    const auto points = gatheredPoints (t);
    if (points.empty())
        return false;
    double step = t.roll.view.getPitchStepSemitones();
    if (mods.isCtrlDown())
        step = 12.0;
    else if (mods.isAltDown())
        step = 0.1;
    step *= direction;
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    {
        Batch batch (sequence);
        for (const auto& [id, indices] : points)
        {
            const auto note = sequence.findNote (id);
            if (!note)
                continue;
            for (int i : indices)
                if (i >= 0 && i < (int) note->pitchPoints.size())
                    sequence.setPitchPointValue (id, i, note->pitchPoints[(size_t) i].value + step);
            sequence.syncStackGroup (id);
        }
    }
    rebuildLfosOf (t, points);
    t.roll.resync();
    t.roll.repaint();
    return true;
}

// Works in two passes: new pitches are first planned in moves, then written. A note that would
// leave 0 to 127 thus stops the command before the undo push. With no note selected or current it
// takes all notes, unless points are selected, in which case it does nothing.
bool transposeNotes (KeyTarget& t, int direction, bool ctrl, bool shift)
{
    auto ids = selectedAndCurrent (t);
    if (ids.empty() && t.hasPointSelection())
        return false;
    if (ids.empty())
        for (const auto& n : t.roll.model.localNotes)
            ids.insert (n.id);
    const auto& view = t.roll.view;
    const bool edo = view.isEdoMode();
    const double edoStep = view.getPitchStepSemitones();
    struct Move
    {
        int id;
        double start;
        int note;
        double micro;
    };
    std::vector<Move> moves;
    for (int id : ids)
    {
        const auto* n = findLocal (t, id);
        if (n == nullptr)
            continue;
        double pitch = n->noteNumber + n->microPitch;
        // Ctrl means an octave, except that Ctrl+Shift in EDO mode falls through to a single EDO
        // step.
        if (ctrl && !(shift && edo))
            pitch += 12.0 * direction;
        else if (edo)
            pitch += edoStep * direction;
        else
        {
            pitch += direction;
            // Under scale lock the step goes on in the same direction until it lands in the scale.
            if (t.roll.state.scaleLockActive())
                while (pitch >= 0.0 && pitch <= 127.0 && !t.roll.state.isPitchInScale ((int) std::lround (pitch)))
                    pitch += direction;
        }
        const int number = (int) std::lround (pitch);
        if (number < 0 || number > 127)
            return false; // one note out of range refuses the whole change
        // In EDO mode the pitch is split anew into the nearest key and a remainder: 60 plus a step
        // of 0.5 gives 60.5, stored as key 61 with micro -0.5. Otherwise the note keeps its own
        // micro pitch.
        moves.push_back ({ id, n->startBeat, number, edo ? pitch - number : n->microPitch });
    }
    if (moves.empty())
        return false;
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    {
        Batch batch (sequence);
        for (const auto& m : moves)
        {
            sequence.moveNote (m.id, m.note, m.start);
            if (edo)
                sequence.setMicroPitch (m.id, m.micro);
        }
        std::set<int> moved;
        for (const auto& m : moves)
            moved.insert (m.id);
        snapToTuning (t, moved);
    }
    t.roll.resync();
    t.roll.repaint();
    auditionTransposedNotes (t);
    return true;
}

bool transposedCopies (KeyTarget& t, int direction)
{
    const auto ids = selectedAndCurrent (t);
    if (ids.empty())
        return false;
    const auto now = t.roll.hooks.clocks.millisecondCounter();
    // The result of the last press is compared with the present selection, so choosing other notes
    // starts a new set of copies. The time is renewed on each successful press.
    const bool repeat = !t.keys.transposedSet.empty() && t.keys.transposedSet == ids
                        && RollClocks::elapsedMs (now, t.keys.transposedAtMs) < 1500;
    const auto& view = t.roll.view;
    const double step = view.isEdoMode() ? view.getPitchStepSemitones() * direction : (double) direction;
    std::vector<NoteData> notes;
    for (int id : ids)
        if (const auto* n = findLocal (t, id))
        {
            // Range is checked for all notes before the undo push, using the same sum as the edit
            // below, so the write loop needs no check.
            const double pitch = n->noteNumber + n->microPitch + step;
            if (std::lround (pitch) < 0 || std::lround (pitch) > 127)
                return false;
            notes.push_back (*n);
        }
    if (notes.empty())
        return false;
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    std::vector<int> result;
    {
        Batch batch (sequence);
        for (auto& n : notes)
        {
            const double pitch = n.noteNumber + n.microPitch + step;
            const int number = (int) std::lround (pitch);
            const double micro = view.isEdoMode() ? pitch - number : n.microPitch;
            if (repeat)
            {
                sequence.moveNote (n.id, number, n.startBeat);
                sequence.setMicroPitch (n.id, micro);
                result.push_back (n.id);
            }
            else
            {
                n.noteNumber = number;
                n.microPitch = micro;
                n.stackGroup = 0;
                result.push_back (sequence.insertNote (n));
            }
        }
    }
    selectInserted (t, result);
    // The ids are kept for the repeat test; on a repeat they are the same ids as before.
    t.keys.transposedSet = std::set<int> (result.begin(), result.end());
    t.keys.transposedAtMs = now;
    t.roll.resync();
    t.roll.repaint();
    return true;
}

// Plain arrows scroll, and modifiers edit. Ctrl+Shift is tested before the point selection, so it
// makes copies of notes even while points are selected; Shift or Ctrl alone goes to the points
// first. Alt alone acts only on points.
void upDownKey (KeyTarget& t, bool up, const juce::ModifierKeys& mods)
{
    const int direction = up ? 1 : -1;
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();
    if (!shift && !ctrl && !alt)
    {
        // A plain arrow does not scroll while recording runs with the playhead being followed.
        if (t.roll.state.followPlayhead != 0 && t.roll.processor != nullptr && t.roll.sequence.getNoteCount() >= 0
            && t.roll.state.recordingRuns)
            return;
        const bool playing = t.roll.state.externalPlayheadActive || readTransport (t.roll.processor).playing;
        scrollRowsBy (t.roll.view, up ? -1.0f : 1.0f, isFollowingPlayback (t.roll.state, playing));
        t.roll.repaint();
        return;
    }
    if (ctrl && shift)
    {
        if (!selectedAndCurrent (t).empty())
            transposedCopies (t, direction);
        else
            transposeNotes (t, direction, true, true);
        return;
    }
    if (t.hasPointSelection())
    {
        movePointValues (t, direction, mods);
        return;
    }
    if (shift || ctrl)
        transposeNotes (t, direction, ctrl, shift);
}

bool moveCurveStartsIntoNoteNumbers (KeyTarget& t)
{
    auto ids = t.roll.state.selection.noteIds;
    if (ids.empty() && t.roll.state.selection.primaryNoteId >= 0)
        ids.insert (t.roll.state.selection.primaryNoteId);
    if (ids.empty())
        return false;
    // No undo step when no note would move: the key then leaves the history as it was.
    const bool any = std::any_of (ids.begin(), ids.end(), [&t] (int id)
    {
        const auto* n = findLocal (t, id);
        return n != nullptr && curveStartRebaseSteps (*n) != 0;
    });
    if (!any)
        return false;
    auto& sequence = t.roll.sequence;
    sequence.pushUndoState();
    bool changed = false;
    {
        Batch batch (sequence);
        // The call stands left of the || so that it runs for every note; the other way round, the
        // first success would skip the rest.
        for (int id : ids)
            changed = sequence.rebasePitchOnCurveStart (id) || changed;
    }
    if (changed)
    {
        t.roll.resync();
        t.roll.repaint();
    }
    return changed;
}

// Drops ids of notes that are no longer in localNotes, so it has to run after a resync. Points are
// judged by their note alone; their indices are not checked.
void pruneSelection (KeyTarget& t)
{
    auto& sel = t.roll.state.selection;
    auto exists = [&t] (int id) { return findLocal (t, id) != nullptr; };
    if (sel.primaryNoteId >= 0 && !exists (sel.primaryNoteId))
        sel.primaryNoteId = -1;
    for (auto it = sel.noteIds.begin(); it != sel.noteIds.end();)
        it = exists (*it) ? std::next (it) : sel.noteIds.erase (it);
    // A lost primary note is replaced by the lowest selected id, since the set is ordered.
    if (sel.primaryNoteId < 0 && !sel.noteIds.empty())
        sel.primaryNoteId = *sel.noteIds.begin();
    auto dropGone = [&exists] (std::set<std::pair<int, int>>& set)
    {
        for (auto it = set.begin(); it != set.end();)
            it = exists (it->first) ? std::next (it) : set.erase (it);
    };
    dropGone (t.mouse.selectedPoints);
    dropGone (t.mouse.selectedSegments);
}

bool undoOrRedo (KeyTarget& t, bool redo)
{
    // An open tool window takes the key first (it steps its own settings or makes the key wait).
    if (t.keys.undoInToolWindow && t.keys.undoInToolWindow (redo))
        return true;
    auto& sequence = t.roll.sequence;
    if (redo ? !sequence.canRedo() : !sequence.canUndo())
        return false;
    if (redo)
        sequence.redo();
    else
        sequence.undo();
    // The step brings back its groove too: the grid and the header follow it.
    if (t.keys.reloadGroove)
        t.keys.reloadGroove();
    // The resync must come before the pruning, which would otherwise compare the selection with
    // the notes as they were before the step.
    t.roll.resync();
    pruneSelection (t);
    t.roll.repaint();
    return true;
}

// Fits the selected notes, or all notes when none is selected, with a beat of room on each side
// and two rows above and below. An empty roll leaves the view alone.
void zoomToFit (KeyTarget& t)
{
    const auto& notes = t.roll.model.localNotes;
    if (notes.empty())
        return;
    const auto& sel = t.roll.state.selection.noteIds;
    // Start values that any note replaces. If no note matched the selection, first stays above
    // last and the test after the loop returns.
    double first = 1e300, last = -1e300;
    int low = 127, high = 0;
    for (const auto& n : notes)
    {
        if (!sel.empty() && sel.count (n.id) == 0)
            continue;
        first = std::min (first, n.startBeat);
        last = std::max (last, n.startBeat + n.lengthBeats);
        // Starting at 0 keeps the note's own row in the range even if its curve lies wholly above
        // or below. On note 60, curve values from -1.2 to 2.5 cover rows 58 to 63.
        double lo = 0.0, hi = 0.0;
        for (const auto& p : n.pitchPoints)
        {
            lo = std::min (lo, p.value);
            hi = std::max (hi, p.value);
        }
        low = std::min (low, juce::jlimit (0, 127, n.noteNumber + (int) std::floor (lo)));
        high = std::max (high, juce::jlimit (0, 127, n.noteNumber + (int) std::ceil (hi)));
    }
    if (!(first < last) || low > high)
        return;
    auto& view = t.roll.view;
    const float gridWidth = (float) std::max (1, view.width - view.keyColumnWidth);
    const double pitchSpan = high - low;
    // For example, notes from beat 4 to 12 on a 800 pixel grid give 800 / 10 = 80 pixels per beat.
    // On a canvas of 100 beats zoomX becomes 80 * 100 / 800 = 10, so 10 beats show, from 3 to 13,
    // if no limit applies.
    const float ppb = juce::jlimit (1.0f, gridWidth, gridWidth / (float) (last - first + 2.0));
    // The roll keeps zoom as a factor over its canvas: pixels per beat = width / (canvas / zoomX).
    view.zoomX = juce::jlimit (1.0f, view.getMaxZoomX(), ppb * (float) view.canvasLengthBeats / gridWidth);
    // A span of 12 semitones covers 13 rows; the other 4 of the 17 are the margin, half of it
    // placed above by the scroll below.
    view.zoomY = juce::jlimit (1.0f, 42.0f, (float) (128.0 / (pitchSpan + 5.0)));
    view.scrollX = (float) std::max (0.0, first - 1.0);
    view.scrollY = view.clampVerticalScroll ((float) view.pitchToRowPosition (high) - 2.0f);
    t.roll.repaint();
}

} // namespace quillotone
