// Tuning snap: drawn, moved and typed notes and dragged pitch points land on the tuning in force.
// A note's tuning lives in its pitch curve; its note number never changes. Each operation runs
// inside one batch, so the player never sounds a half-retuned chord; the callers push the undo
// step before the edit the snap follows, so both undo together.

#include "pianoroll/tuning/TuningSnap.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "transforms/Retune.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillotone
{
namespace
{
constexpr double writeTolerance = 0.0001;

// The % operator keeps the sign of v, so n is added before a second %: for v = -1 and n = 12 that
// gives -1, then 11, then 11. n must be positive.
int positiveModulo (long long v, int n) noexcept { return (int) (((v % n) + n) % n); }

// The root degree a tuning uses: a keyboard map's 1/1, none for a tuning counting from C, else the
// sounding root's class.
int ruledRoot (const TuningPreset& t, int r, int n) noexcept
{
    // Counts grid steps from note 60, rounded to the nearest: middle note 67 gives 7 with n = 12
    // and 11 (from 11.08) with n = 19. The result is not folded into one period and is negative
    // for a middle note well below 60; the callers' arithmetic allows for both.
    if (t.kbmMiddleNote >= 0)
        return (int) std::llround ((t.kbmMiddleNote - 60) / (12.0 / n));
    if (!t.rootDependent)
        return 0;
    return positiveModulo (r, n);
}
} // namespace

bool isFlatNote (const NoteData& n) noexcept
{
    for (const auto& p : n.pitchPoints)
        if (std::abs (p.value - n.pitchPoints.front().value) > 1e-6)
            return false;
    return true;
}

double nearestTuningStepCents (const std::vector<double>& steps, double c) noexcept
{
    // The periods on either side are searched too, because the nearest step may lie across the
    // boundary: with steps 0 to 1100 in hundreds, c = 1190 is 10 from the next period's 0 but 90
    // from 1100. Without steps, c comes back unchanged.
    const double periodStart = std::floor (c / 1200.0);
    double best = 1e18, found = c;
    for (double m = periodStart - 1.0; m <= periodStart + 1.0; m += 1.0)
        for (const double s : steps)
        {
            const double cand = m * 1200.0 + s;
            // A later candidate has to be closer by more than 1e-9, so rounding noise cannot
            // overturn a tie: c = 50 between 0 and 100 stays with 0.
            if (std::abs (cand - c) < best - 1e-9)
            {
                best = std::abs (cand - c);
                found = cand;
            }
        }
    return found;
}

bool snapNoteToEdoTuning (NoteSequence& sequence, int noteId, const EdoSnapRequest& r)
{
    // Null points and an empty set differ: null asks for the whole note, while an empty set names
    // nothing and ends here.
    if (r.tuning == nullptr || (r.points != nullptr && r.points->empty()))
        return false;
    const int n = r.divisions;
    if (n < 2)
        return false;
    const auto& tuning = *r.tuning;
    const auto steps = tuningStepCents (tuning, n);
    // One step for each degree of the grid is required, which keeps the steps[j] lookup below in
    // range for j from 0 to n - 1.
    if ((int) steps.size() != n)
        return false;
    const auto found = sequence.findNote (noteId);
    if (!found)
        return false;
    // A copy, so the loops below go on reading the times and values from before the first write to
    // the sequence.
    const NoteData note = *found;
    const PitchGrid grid {n, 60.0};
    const double step = 12.0 / n;
    const double refOff = tuningReferenceOffsetSemitones (tuning, r.referenceHz);
    // Pitch point values are semitone offsets from this base, so an absolute pitch p is written as
    // p - base.
    const double base = note.noteNumber + note.microPitch;
    static const std::vector<NoteData> none;
    const EdoRootContext rootContext {&tuning, r.rootOverride, grid, r.context != nullptr ? r.context : &none, &note, refOff};

    const bool flat = isFlatNote (note);
    if (r.points == nullptr && !flat)
        return false; // a bent note is retuned point by point only where points are named
    if (r.points == nullptr)
    {
        const int d = noteEdoDegree (note, steps, grid, tuning, refOff);
        int root = edoRootDegreeForBeat (rootContext, note.startBeat);
        // A negative answer means no root was found, and the note's own degree class stands in.
        // This has to come before ruledRoot, whose keyboard map result may be negative and still
        // be a real root.
        if (root < 0)
            root = positiveModulo (d, n);
        root = ruledRoot (tuning, root, n);
        const int k = d - root;
        // Splits the distance from the root into whole periods q and a step j within 0 to n - 1;
        // floor keeps j in range below the root. With n = 12, d = -1 and root 0, q is -1 and j is
        // 11. If steps[11] is 1088 cents the pitch is 60 - 12 + 10.88 = 58.88, so a note with base
        // 59 and no reference offset gets target -0.12.
        const int q = (int) std::floor ((double) k / n);
        const int j = k - q * n;
        const double target = step * root + 60.0 + 12.0 * q + steps[(size_t) j] / 100.0 + refOff - base;
        bool wrote = false;
        if (note.pitchPoints.empty())
        {
            // Times run from 0 to 1 across the note, so two equal points at the ends make a level
            // curve. A note already within tolerance is left without points.
            if (std::abs (target) > writeTolerance)
            {
                sequence.insertPitchPoint (noteId, 0.0, target);
                sequence.insertPitchPoint (noteId, 1.0, target);
                wrote = true;
            }
            return wrote;
        }
        for (int i = 0; i < (int) note.pitchPoints.size(); ++i)
            if (std::abs (note.pitchPoints[(size_t) i].value - target) > writeTolerance)
            {
                sequence.movePitchPoint (noteId, i, note.pitchPoints[(size_t) i].time, target);
                wrote = true;
            }
        return wrote;
    }

    bool wrote = false;
    for (int i = 0; i < (int) note.pitchPoints.size(); ++i)
    {
        if (r.points != nullptr && r.points->count (i) == 0)
            continue;
        const auto& point = note.pitchPoints[(size_t) i];
        const double p = base + point.value;
        // The root is looked up at the point's own beat, so one long bend can take different roots
        // before and after a chord change.
        const double beat = note.startBeat + note.lengthBeats * point.time;
        int root = edoRootDegreeForBeat (rootContext, beat);
        if (root < 0)
            root = positiveModulo (std::llround ((p - refOff - 60.0) / step), n);
        root = ruledRoot (tuning, root, n);
        const double rootPitch = step * root + 60.0;
        // The search is done in cents above the root, then turned back into an offset. For p =
        // 64.1, root 0, base 64 and no reference offset, cents is 410; a nearest step of 386 gives
        // 63.86 - 64 = -0.14.
        const double cents = (p - refOff - rootPitch) * 100.0;
        const double value = nearestTuningStepCents (steps, cents) / 100.0 + rootPitch + refOff - base;
        if (std::abs (value - point.value) > writeTolerance)
        {
            sequence.movePitchPoint (noteId, i, point.time, value);
            wrote = true;
        }
    }
    return wrote;
}

namespace
{
// Ends the batch on every way out of the scope, early returns included. Batches nest:
// applyTuningSnapToNotes and applyTuningSnapToNote hold one while applyTuningSnapInRange opens its
// own. The sequence is borrowed and must outlive the object.
struct ScopedBatch
{
    explicit ScopedBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
    ~ScopedBatch() { sequence.endBatch(); }
    NoteSequence& sequence;
};

// The pointer leads into the vector passed in, so it holds only while that vector is left alone;
// an unknown id gives null.
const NoteData* findIn (const std::vector<NoteData>& notes, int id) noexcept
{
    for (const auto& n : notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Snap is on, a tuning is loaded (the selected one loaded when none is) and it fits the grid.
bool ready (PianoRollEditor& roll)
{
    auto& state = roll.getState();
    if (!state.tuningSnapOn)
        return false;
    if (!state.hasActiveTuning)
    {
        roll.loadSelectedTuning();
        if (!state.hasActiveTuning)
            return false;
    }
    return isTuningSnapUsable (roll);
}

// Runs a snap and resyncs the roll when it wrote; an open LFO edit takes the moved points.
template <typename Snap> void resyncAfter (PianoRollEditor& roll, Snap&& snap)
{
    // The snap functions called here return nothing, so a changed sequence version is the sign
    // that something was written. Without a write the roll is neither resynced nor repainted.
    const auto before = roll.getSequence().getVersion();
    snap();
    if (roll.getSequence().getVersion() != before)
    {
        roll.resyncFromSequence();
        roll.previewLfoSessionPoints();
        roll.repaint();
    }
}
} // namespace

bool applyTuningToNote (PianoRollEditor& roll, NoteSequence& target, int noteId, const std::vector<NoteData>& context, int rootOverride,
                        const std::set<int>* points)
{
    const auto& state = roll.getState();
    const auto& view = roll.getView();
    if (!state.hasActiveTuning)
        return false;
    bool wrote = false;
    if (!view.isEdoMode())
        wrote = retuneNoteToTuning (target, noteId, state.activeTuning, context, state.tuningReferenceHz, rootOverride, points);
    else
    {
        EdoSnapRequest request;
        request.tuning = &state.activeTuning;
        request.divisions = view.edoDivisions;
        request.referenceHz = state.tuningReferenceHz;
        request.rootOverride = rootOverride;
        request.context = &context;
        request.points = points;
        wrote = snapNoteToEdoTuning (target, noteId, request);
    }
    // The note's LFOs follow its retuned points (the one an open LFO dialog edits is the dialog's;
    // the dialog takes the points on the roll's next sync).
    if (wrote)
        rebuildNoteLfoPoints (target, noteId, &target == &roll.getSequence() ? lfoIndexLeftToDialog (roll, noteId) : -1);
    return wrote;
}

bool isTuningSnapUsable (PianoRollEditor& roll)
{
    const auto& state = roll.getState();
    const auto& view = roll.getView();
    // A 19-step grid with a 12-step tuning gives false. The 12-key grid gives true even with no
    // tuning loaded, so callers check hasActiveTuning for themselves.
    return !view.isEdoMode() || (state.hasActiveTuning && tuningHasStepCount (state.activeTuning, view.edoDivisions));
}

void applyTuningSnapToNotes (PianoRollEditor& roll, const std::set<int>& ids)
{
    if (ids.empty() || !ready (roll))
        return;
    auto& sequence = roll.getSequence();
    // One snapshot serves the whole loop: the notes are retuned against the chord as it stood
    // before the first write, so the order of ids does not alter the roots they find. The range
    // starts out reversed; if none of the ids is in the snapshot it stays so, and
    // applyTuningSnapInRange returns at from >= to.
    const auto notes = sequence.getNotes();
    const int root = roll.tuningRootOverride();
    double from = 1e300, to = -1e300;
    ScopedBatch batch (sequence);
    for (const int id : ids)
    {
        applyTuningToNote (roll, sequence, id, notes, root);
        if (const auto* n = findIn (notes, id))
        {
            from = std::min (from, n->startBeat);
            to = std::max (to, n->startBeat + n->lengthBeats);
        }
    }
    applyTuningSnapInRange (roll, from, to, ids);
}

void applyTuningSnapToNote (PianoRollEditor& roll, int id)
{
    auto& state = roll.getState();
    if (!state.tuningSnapOn)
        return;
    auto& sequence = roll.getSequence();
    ScopedBatch batch (sequence);
    if (!state.hasActiveTuning)
    {
        // The first snap after loading retunes only the note.
        roll.loadSelectedTuning();
        if (state.hasActiveTuning && isTuningSnapUsable (roll))
            applyTuningToNote (roll, sequence, id, sequence.getNotes(), roll.tuningRootOverride());
        return;
    }
    if (!isTuningSnapUsable (roll))
        return;
    const auto notes = sequence.getNotes();
    applyTuningToNote (roll, sequence, id, notes, roll.tuningRootOverride());
    if (const auto* n = findIn (notes, id))
        applyTuningSnapInRange (roll, n->startBeat, n->startBeat + n->lengthBeats, {id});
}

void applyTuningSnapInRange (PianoRollEditor& roll, double from, double to, const std::set<int>& skip)
{
    const auto& state = roll.getState();
    if (!ready (roll) || from >= to || !state.activeTuning.rootDependent)
        return;
    if (state.tuningRootSource == 1 && state.scaleRoot >= 0)
        return; // a fixed root makes the neighbours independent
    auto& sequence = roll.getSequence();
    ScopedBatch batch (sequence);
    // The context follows every retune, as a fresh copy would.
    auto context = sequence.getNotes();
    std::vector<int> ids;
    // Touching ends do not overlap: for a range of 4 to 8, a note from 2 to 4 is left out and one
    // from 3 to 5 is taken. Bent notes keep their drawn curve.
    for (const auto& n : context)
        if (skip.count (n.id) == 0 && !(from >= n.startBeat + n.lengthBeats) && !(n.startBeat >= to) && isFlatNote (n))
            ids.push_back (n.id);
    for (const int id : ids)
        if (applyTuningToNote (roll, sequence, id, context, -1))
            if (const auto after = sequence.findNote (id))
                for (auto& n : context)
                    if (n.id == id)
                        n = *after;
}

void snapPitchPointsToTuning (PianoRollEditor& roll, const std::set<std::pair<int, int>>& pairs)
{
    if (pairs.empty() || !ready (roll))
        return;
    // Grouping by note hands a note's points over in one call, so its LFOs are rebuilt once for
    // them together. Pairs with a negative half, such as the -1 defaults of GestureSnap::point,
    // are dropped. Neighbouring notes are not retuned after a point snap.
    std::map<int, std::set<int>> byNote;
    for (const auto& [id, index] : pairs)
        if (id >= 0 && index >= 0)
            byNote[id].insert (index);
    if (byNote.empty())
        return;
    auto& sequence = roll.getSequence();
    const auto notes = sequence.getNotes();
    const int root = roll.tuningRootOverride();
    ScopedBatch batch (sequence);
    for (const auto& [id, indices] : byNote)
        applyTuningToNote (roll, sequence, id, notes, root, &indices);
}

void snapPitchPointAtTime (PianoRollEditor& roll, int id, double t)
{
    if (!roll.getState().tuningSnapOn)
        return;
    const auto note = roll.getSequence().findNote (id);
    if (!note)
        return;
    int best = -1;
    double nearest = 1e300;
    for (int i = 0; i < (int) note->pitchPoints.size(); ++i)
    {
        const double d = std::abs (note->pitchPoints[(size_t) i].time - t);
        // The strict comparison keeps the lower index when two points sit at equal distance from
        // t, as on a vertical step.
        if (d <= 1e-6 && d < nearest)
        {
            nearest = d;
            best = i;
        }
    }
    if (best >= 0)
        snapPitchPointsToTuning (roll, {{id, best}});
}

void snapDraggedPitchPoints (PianoRollEditor& roll)
{
    auto& mouse = roll.getMouse();
    const auto& g = mouse.gestures;
    if (g.lfoAnchorPointDrag)
        return; // a marker moves in time only
    const auto tool = (RollTool) roll.getState().currentTool;
    const auto count = mouse.selectedPoints.size();
    const bool multiPoint = g.pointBoxGrab.active;
    if ((tool == RollTool::pencil || tool == RollTool::point) && (count > 2 || (count == 2 && multiPoint)))
    {
        snapSelectedPitchPoints (roll);
        return;
    }
    snapPitchPointsToTuning (roll, {{roll.getState().selection.primaryNoteId, g.pointIndex}});
}

void snapSelectedPitchPoints (PianoRollEditor& roll)
{
    auto& mouse = roll.getMouse();
    // Works on a copy, so the selection itself is not widened. Segment i runs from point i to
    // point i + 1, and the set merges shared ends: segments 2 and 3 add points 2, 3 and 4.
    auto pairs = mouse.selectedPoints;
    for (const auto& [id, i] : mouse.selectedSegments)
    {
        pairs.insert ({id, i});
        pairs.insert ({id, i + 1});
    }
    snapPitchPointsToTuning (roll, pairs);
}

int getTuningRootAtBeat (PianoRollEditor& roll, double beat, int ignoreId, bool atEnd)
{
    const auto& state = roll.getState();
    if (!state.activeTuning.rootDependent)
        return 0;
    const int divisions = roll.getView().edoDivisions;
    // Grids below two divisions are counted as twelve steps.
    const PitchGrid grid {divisions >= 2 ? divisions : 12, 60.0};
    if (state.tuningRootSource == 1 && state.scaleRoot >= 0)
        return edoDegreeOfPitchClass (grid, state.scaleRoot);
    const auto notes = roll.getSequence().getNotes();
    for (const auto& n : notes)
    {
        if (n.id == ignoreId)
            continue;
        const double start = n.startBeat, end = n.startBeat + n.lengthBeats;
        // At the joint of two notes atEnd decides which one sounds: at beat 4 a note from 0 to 4
        // covers it with atEnd set, a note from 4 to 8 without. The 1e-9 margin absorbs rounding
        // in the beat sums.
        const bool covers = atEnd ? (start + 1e-9 < beat && beat <= end + 1e-9) : (start - 1e-9 <= beat && beat < end - 1e-9);
        if (covers)
            return edoRootDegreeAt (notes, beat, grid, -1, tuningReferenceOffsetSemitones (state.activeTuning, state.tuningReferenceHz),
                                    &state.activeTuning, atEnd);
    }
    return -1;
}

GestureSnap gestureSnapBeforeRelease (PianoRollEditor& roll)
{
    GestureSnap s;
    const auto& g = roll.getMouse().gestures;
    // Only a gesture that recorded its undo step changed anything: a click retunes nothing.
    if (g.undoPending || !roll.getState().tuningSnapOn)
        return s;
    // When a resize is active its snapshot is used in place of the move's; the keys of either are
    // the note ids.
    if (g.moveActive || g.resizeActive)
        for (const auto& entry : g.resizeActive ? g.resizeSnapshot : g.moveSnapshot)
            s.notes.insert (entry.first);
    if (g.newNoteActive)
        s.drawnNote = g.newNoteId;
    if (g.pointDragActive && !g.endPointMove.active)
        s.point = {roll.getState().selection.primaryNoteId, g.pointIndex};
    s.markerDrag = g.lfoAnchorPointDrag;
    return s;
}

void snapAfterRelease (PianoRollEditor& roll, const GestureSnap& s)
{
    // The three kinds of edit share one resync, so the roll is rebuilt at most once per release. A
    // default GestureSnap passes none of the tests and leaves the sequence as it is.
    resyncAfter (roll, [&]
    {
        if (!s.notes.empty())
            applyTuningSnapToNotes (roll, s.notes);
        if (s.drawnNote >= 0)
            applyTuningSnapToNote (roll, s.drawnNote);
        if (s.point.first >= 0 && s.point.second >= 0 && !s.markerDrag)
            snapPitchPointsToTuning (roll, {s.point});
    });
}

void snapAfterDragStep (PianoRollEditor& roll)
{
    const auto& g = roll.getMouse().gestures;
    // Runs for each drag step, so it waits until the gesture has its undo step; a snap before that
    // would change the curve ahead of the state undo goes back to.
    if (!g.pointDragActive || g.undoPending || g.endPointMove.active || !roll.getState().tuningSnapOn)
        return;
    resyncAfter (roll, [&] { snapDraggedPitchPoints (roll); });
}

void snapAfterPress (PianoRollEditor& roll)
{
    const auto& g = roll.getMouse().gestures;
    if (!g.newNoteActive || g.newNoteId < 0 || !roll.getState().tuningSnapOn)
        return;
    resyncAfter (roll, [&] { applyTuningSnapToNote (roll, g.newNoteId); });
}
} // namespace quillotone
