/*
 * Edits the pitch curve, expression lanes and LFO records of a note found by id, with the
 * sequence's mutex held. LFO and chop anchors are indices into the point lists, so an edit that
 * inserts, deletes or reorders pitch points has to renumber them before the change is published.
 * Pitch edits that move points then call syncLfosToAnchors, after any renumbering. The pressure,
 * slide and pan functions are thin wrappers over one set of lane functions, and the small LFO
 * setters go through editPitchLfo. The mutex is not recursive, so a function that holds it must
 * not call another that locks.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Point and LFO edits of one note: the pitch curve, the pressure, slide and pan lanes, and the LFO
// records laid over them. Every edit keeps the LFO and chop anchors on the points they name.

namespace
{
    using Lock = std::lock_guard<std::mutex>;

    constexpr int kPitchLane = -1; // lanes 0..2 are pressure, slide and pan
    constexpr double kNeighbourGap = 0.001;
    constexpr double kBakeMargin = 0.0001;

    // Any number other than 0 and 1 counts as pan, so lanes 2 and 7 compare equal. The pitch
    // lane's -1 would also come out as pan, so callers must not pass it here.
    int laneNumber (int lane) noexcept
    {
        return lane == 0 || lane == 1 ? lane : 2;
    }

    std::vector<PitchPoint>& listOf (NoteData& note, int lane) noexcept
    {
        return lane == kPitchLane ? note.pitchPoints : note.expressionLane (lane);
    }

    const std::vector<PitchPoint>& listOf (const NoteData& note, int lane) noexcept
    {
        return lane == kPitchLane ? note.pitchPoints : note.expressionLane (lane);
    }

    bool& editedFlag (NoteData& note, int lane) noexcept
    {
        switch (laneNumber (lane))
        {
            case 0:
                return note.pressureEdited;
            case 1:
                return note.slideEdited;
            default:
                return note.panEdited;
        }
    }

    bool validIndex (const std::vector<PitchPoint>& points, int index) noexcept
    {
        return index >= 0 && index < static_cast<int> (points.size());
    }

    double clampTo (double v, double lo, double hi) noexcept
    {
        // Written as a negated comparison so that NaN gives the lower bound instead of passing
        // through.
        if (!(v > lo))
            return lo;
        return v < hi ? v : hi;
    }

    // Moves points without touching anchors, so callers must deal with those themselves when the
    // order or count can change. For the pitch curve with anchors in place,
    // sortPitchPointsKeepingAnchors does both.
    void stableSortByTime (std::vector<PitchPoint>& points)
    {
        std::stable_sort (points.begin(), points.end(),
                          [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    }

    // Re-sorts the pitch curve by time (equal times keep their order) and carries the LFO and chop
    // anchors to the new positions. Returns the map from old to new index.
    std::vector<int> sortPitchPointsKeepingAnchors (NoteData& note)
    {
        auto& points = note.pitchPoints;
        // order[k] is the old index of the point that ends up at k, and oldToNew is its inverse.
        // Times 0.5, 0.9, 0.1 give order 2, 0, 1 and oldToNew 1, 2, 0: the old first point is now
        // second.
        std::vector<int> order (points.size());
        std::iota (order.begin(), order.end(), 0);
        std::stable_sort (
            order.begin(), order.end(),
            [&points] (int a, int b)
            { return points[static_cast<std::size_t> (a)].time < points[static_cast<std::size_t> (b)].time; });

        std::vector<PitchPoint> sorted;
        sorted.reserve (points.size());
        std::vector<int> oldToNew (points.size());
        for (std::size_t k = 0; k < order.size(); ++k)
        {
            sorted.push_back (points[static_cast<std::size_t> (order[k])]);
            oldToNew[static_cast<std::size_t> (order[k])] = static_cast<int> (k);
        }
        points = std::move (sorted);
        // The anchors must be remapped together with the reordering, since an old index would now
        // name a different point.
        note.remapAnchorIndices (oldToNew);
        return oldToNew;
    }

    // Where a dragged point may go between its neighbours.
    double timeBetweenNeighbours (const std::vector<PitchPoint>& points, int index, double requested)
    {
        const std::size_t i = static_cast<std::size_t> (index);
        // With neighbours at 0.2 and 0.5 the point may lie from 0.201 to 0.499. A first point may
        // go down to 0 and a last one up to 1.
        const double lower = i > 0 ? points[i - 1].time + kNeighbourGap : 0.0;
        const double upper = i + 1 < points.size() ? points[i + 1].time - kNeighbourGap : 1.0;
        if (!(requested >= lower)) // NaN goes to the lower bound too
            return lower;
        return std::min (requested, upper);
    }

    bool anchorsReferTo (const NoteData& note, int index) noexcept
    {
        for (const auto& lfo : note.pitchLfos)
            if (lfo.startAnchor == index || lfo.endAnchor == index)
                return true;
        // Chop anchors count only while chop is on; leftover values in a chop that is off protect
        // no point.
        return note.chopOn && (note.chop.rangeStartAnchor == index || note.chop.rangeEndAnchor == index);
    }

    // Makes room in the anchors for a point just inserted at index. Anchors at or after it go up
    // by one, so after an insertion at 2, anchor 2 becomes 3 and 1 stays. An unset anchor of -1 is
    // below any valid index and is left alone.
    void shiftAnchorsFrom (NoteData& note, int index)
    {
        for (auto& lfo : note.pitchLfos)
        {
            if (lfo.startAnchor >= index)
                ++lfo.startAnchor;
            if (lfo.endAnchor >= index)
                ++lfo.endAnchor;
        }
        if (note.chopOn)
        {
            if (note.chop.rangeStartAnchor >= index)
                ++note.chop.rangeStartAnchor;
            if (note.chop.rangeEndAnchor >= index)
                ++note.chop.rangeEndAnchor;
        }
    }

    template <typename Lfo> bool overlaps (const Lfo& a, const Lfo& b) noexcept
    {
        // Spans that only touch do not overlap: 0 to 0.5 and 0.5 to 1 can stand side by side.
        return b.endTime > a.startTime && a.endTime > b.startTime;
    }
} // namespace

// ---- Lookups ----

std::vector<PitchPoint>* NoteSequence::pointListLocked (int id, int lane, int index, NoteData** owner)
{
    // The caller must hold the mutex. The index is checked before notes.edit is called, so a
    // failed lookup does not ask for an editable note. `owner` is written only on success.
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        if (notes[i].id != id)
            continue;
        if (validIndex (listOf (notes[i], lane), index))
        {
            NoteData& n = notes.edit (i);
            if (owner != nullptr)
                *owner = &n;
            return &listOf (n, lane);
        }
    }
    return nullptr;
}

// The caller must hold the mutex. The pointer is into the note's pitchLfos, so erasing or adding
// an LFO there can invalidate it.
PitchLfo* NoteSequence::pitchLfoLocked (int id, int lfoIndex, NoteData** owner)
{
    NoteData* n = findNoteLocked (id);
    if (n == nullptr || lfoIndex < 0 || lfoIndex >= static_cast<int> (n->pitchLfos.size()))
        return nullptr;
    if (owner != nullptr)
        *owner = n;
    return &n->pitchLfos[static_cast<std::size_t> (lfoIndex)];
}

// Runs fn on the LFO under the lock and publishes once; a missing note or LFO means fn is not run
// and nothing is published. fn must not call a NoteSequence function that locks.
template <typename Fn> void NoteSequence::editPitchLfo (int id, int lfoIndex, Fn&& fn)
{
    Lock lock (mutex);
    if (PitchLfo* lfo = pitchLfoLocked (id, lfoIndex, nullptr))
    {
        fn (*lfo);
        publishNotes();
    }
}

// ---- Pitch points ----

void NoteSequence::setPitchPoints (int id, std::vector<PitchPoint> points)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    // Taken before the move below, which replaces the old list. With an equal count the anchors
    // keep their indices; with a different count those indices may name other points or none, so
    // the LFOs are anchored afresh before their times are synced.
    const bool countChanged = points.size() != n->pitchPoints.size();
    n->pitchPoints = std::move (points);
    stableSortByTime (n->pitchPoints);
    if (countChanged)
        n->reanchorLfos();
    n->syncLfosToAnchors();
    publishNotes();
}

int NoteSequence::insertPitchPoint (int id, double time, double value)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return -1;

    auto& points = n->pitchPoints;
    std::size_t index = 0;
    // Stops at the first point that is not earlier, so a new point goes in front of those with the
    // same time. Inserting at 0.5 into 0, 0.5, 1 returns 1, and the old middle point becomes 2.
    while (index < points.size() && points[index].time < time)
        ++index;

    PitchPoint p;
    p.time = time;
    p.value = value;
    points.insert (points.begin() + static_cast<std::ptrdiff_t> (index), p);
    // Inserting in order needs no sort, only this shift of the anchors from the new index on.
    shiftAnchorsFrom (*n, static_cast<int> (index));
    publishNotes();
    return static_cast<int> (index);
}

// Gives the curve a point near time 0 and one near time 1. The steps run in order: add a start,
// drop automatic end points that no longer close the curve, then add an end if one is needed.
// Nothing is published when the curve already has both.
void NoteSequence::normalisePitchEndpoints (int id)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;

    auto& points = n->pitchPoints;
    bool changed = false;

    if (points.empty() || points.front().time > 0.01)
    {
        // The new point has time 0 and value 0, not the value of the former first point. All set
        // anchors move up by one.
        points.insert (points.begin(), PitchPoint{});
        shiftAnchorsFrom (*n, 0);
        changed = true;
    }

    // At least two points are required, so the look at the one before the last is valid and the
    // list is not emptied.
    while (points.size() >= 2 && points.back().autoEndPoint)
    {
        const int last = static_cast<int> (points.size()) - 1;
        // An automatic end point at 1.0 stays if the point before it is at 0.8, but is dropped if
        // that point is also at 1.0, being less than 0.0001 later.
        const bool atTheEnd =
            points.back().time >= 0.99 && points.back().time >= points[points.size() - 2].time + 0.0001;
        // A point that an LFO or chop anchor names is kept even when it is out of place, because
        // removing it would leave the anchor without its point.
        if (atTheEnd || anchorsReferTo (*n, last))
            break;
        points.pop_back();
        changed = true;
    }

    if (points.empty() || points.back().time <= 0.99)
    {
        double holdValue = 0.0;
        // Automatic points are passed over, so the curve holds the value of the last ordinary
        // point. If there is none, it holds 0.
        for (auto it = points.rbegin(); it != points.rend(); ++it)
        {
            if (!it->autoEndPoint)
            {
                holdValue = it->value;
                break;
            }
        }
        PitchPoint end;
        end.time = 1.0;
        end.value = holdValue;
        end.autoEndPoint = true;
        points.push_back (end);
        changed = true;
    }

    if (!changed)
        return;
    sortPitchPointsKeepingAnchors (*n);
    publishNotes();
}

// Lets the point pass its neighbours and returns its index afterwards, which the caller needs to
// go on dragging the same point. In 0, 0.3, 0.6, 1, moving index 1 to 0.8 returns 2. Returns -1
// when the note or point is not found.
int NoteSequence::movePitchPoint (int id, int index, double time, double value)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    auto* points = pointListLocked (id, kPitchLane, index, &n);
    if (points == nullptr)
        return -1;

    const std::size_t i = static_cast<std::size_t> (index);
    auto& p = (*points)[i];
    p.time = clampTo (time, 0.0, 1.0);
    p.value = value;

    int newIndex = index;
    const bool beforeLeft = i > 0 && p.time < (*points)[i - 1].time;
    const bool afterRight = i + 1 < points->size() && p.time > (*points)[i + 1].time;
    // Sorting is needed only when a neighbour was strictly passed; at equal times the order
    // stands. The sort replaces the list's storage, so `p` must not be used after it.
    if (beforeLeft || afterRight)
        newIndex = sortPitchPointsKeepingAnchors (*n)[i];

    n->fixAutoEndPoints();
    n->syncLfosToAnchors();
    publishNotes();
    return newIndex;
}

void NoteSequence::movePitchPointInPlace (int id, int index, double time, double value)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    auto* points = pointListLocked (id, kPitchLane, index, &n);
    if (points == nullptr)
        return;

    auto& p = (*points)[static_cast<std::size_t> (index)];
    // Staying between the neighbours keeps the order, so the index and the anchors remain valid
    // without a sort.
    p.time = timeBetweenNeighbours (*points, index, time);
    p.value = value;
    n->fixAutoEndPoints();
    n->syncLfosToAnchors();
    publishNotes();
}

void NoteSequence::movePitchPoints (int id, const std::vector<PitchPointMove>& moves)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;

    auto& points = n->pitchPoints;
    // Indices in `moves` refer to the order before this call. Marking all dragged points first
    // lets a group move as one, since its members do not block each other. Out-of-range indices
    // are ignored.
    std::vector<bool> dragged (points.size(), false);
    for (const auto& m : moves)
        if (validIndex (points, m.index))
            dragged[static_cast<std::size_t> (m.index)] = true;

    // Each dragged point stays between the nearest points that are not dragged with it.
    for (const auto& m : moves)
    {
        if (!validIndex (points, m.index))
            continue;
        const std::size_t i = static_cast<std::size_t> (m.index);

        // In 0, 0.3, 0.5, 0.8, dragging the middle two lets each go from 0.001 to 0.799. The
        // limits come only from points that are not moved here, so the order of the moves does not
        // affect them.
        double lower = 0.0;
        for (std::size_t j = i; j-- > 0;)
        {
            if (!dragged[j])
            {
                lower = points[j].time + kNeighbourGap;
                break;
            }
        }
        double upper = 1.0;
        for (std::size_t j = i + 1; j < points.size(); ++j)
        {
            // Automatic end points do not limit the drag, so a point may be taken past them, up to
            // 1.
            if (!dragged[j] && !points[j].autoEndPoint)
            {
                upper = points[j].time - kNeighbourGap;
                break;
            }
        }

        // The negated comparison sends a NaN time to the lower bound.
        points[i].time = !(m.time >= lower) ? lower : std::min (m.time, upper);
        points[i].value = m.value;
    }

    // Done only after the loop, because sorting earlier would make the remaining move indices name
    // other points. Dragged points may have passed one another.
    sortPitchPointsKeepingAnchors (*n);
    n->fixAutoEndPoints();
    n->syncLfosToAnchors();
    publishNotes();
}

// The steps depend on their order: the point is erased, the note's new bounds are worked out from
// what remains, the anchors are renumbered, and only then are the curve times remapped to the new
// bounds.
void NoteSequence::deletePitchPoint (int id, int index)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    auto* found = pointListLocked (id, kPitchLane, index, &n);
    if (found == nullptr)
        return;

    auto& points = *found;
    const int count = static_cast<int> (points.size());
    points.erase (points.begin() + index);

    // Deleting an end of the curve that lies inside the note trims the note to what remains.
    const double L = n->lengthBeats;
    double offset = 0.0, scale = 1.0;
    if (!points.empty() && L > 0.0)
    {
        // Points remain here, so there were at least two and the last and first cases cannot both
        // apply.
        if (index == count - 1)
        {
            const double t = points.back().time;
            if (t > 1e-6 && t < 1.0)
            {
                // In a 4-beat note whose new last point is at 0.5, the length becomes 2 and the
                // scale 2, which brings that point to the end. The scale is taken from the length
                // actually set, so it also fits when the minimum length applies.
                const double newLength = std::max (L * t, NoteData::kMinLengthBeats);
                n->lengthBeats = newLength;
                scale = L / newLength;
            }
        }
        else if (index == 0)
        {
            const double t = points.front().time;
            if (t > 1e-6 && 1.0 - t > 1e-6)
            {
                // Moving the start by the part cut off keeps the remaining points on their beats.
                // In a 4-beat note at beat 8 whose new first point is at 0.25, the start becomes
                // 9, the length 3, the offset 0.25 and the scale 4/3.
                n->startBeat += L * t;
                const double newLength = std::max (L * (1.0 - t), NoteData::kMinLengthBeats);
                n->lengthBeats = newLength;
                offset = t;
                scale = L / newLength;
            }
        }
    }

    // An LFO drawn on the deleted point goes with it; later anchors move down.
    for (std::size_t k = n->pitchLfos.size(); k-- > 0;)
    {
        // Walking from the back means an erased LFO does not shift the ones still to be visited.
        auto& lfo = n->pitchLfos[k];
        if (lfo.startAnchor == index || lfo.endAnchor == index)
        {
            n->pitchLfos.erase (n->pitchLfos.begin() + static_cast<std::ptrdiff_t> (k));
            continue;
        }
        if (lfo.startAnchor > index)
            --lfo.startAnchor;
        if (lfo.endAnchor > index)
            --lfo.endAnchor;
    }

    if (n->chopOn)
    {
        auto& chop = n->chop;
        // The two ends differ on purpose of the comparison: an end anchor on the deleted point
        // steps back to the one before, while a start anchor keeps its index and so names the
        // point after. A range of 1 to 3 becomes 1 to 2 whether point 1 or point 3 is deleted.
        if (chop.rangeEndAnchor >= index)
            --chop.rangeEndAnchor;
        if (chop.rangeStartAnchor > index)
            --chop.rangeStartAnchor;
        // The range has closed up, as when 2 to 3 loses point 3 and becomes 2 to 2, so chop is
        // switched off and its anchors unset. Anchors that were already negative do not cause
        // this.
        if (chop.rangeStartAnchor >= 0 && chop.rangeEndAnchor >= 0 && chop.rangeEndAnchor <= chop.rangeStartAnchor)
        {
            n->chopOn = false;
            chop.rangeStartAnchor = -1;
            chop.rangeEndAnchor = -1;
        }
    }

    n->remapCurveTimes (offset, scale);
    n->fixAutoEndPoints();
    publishNotes();
}

void NoteSequence::setPitchPointValue (int id, int index, double value)
{
    Lock lock (mutex);
    if (auto* points = pointListLocked (id, kPitchLane, index, nullptr))
    {
        auto& p = (*points)[static_cast<std::size_t> (index)];
        p.value = value;
        // A value set by hand makes this an ordinary point, so normalisePitchEndpoints will not
        // drop it and can take its value for a new end.
        p.autoEndPoint = false;
        publishNotes();
    }
}

void NoteSequence::setPitchPointHandles (int id, int index, double inX, double inY, double outX, double outY)
{
    Lock lock (mutex);
    if (auto* points = pointListLocked (id, kPitchLane, index, nullptr))
    {
        auto& p = (*points)[static_cast<std::size_t> (index)];
        p.handleInX = inX;
        p.handleInY = inY;
        p.handleOutX = outX;
        p.handleOutY = outY;
        publishNotes();
    }
}

void NoteSequence::setPitchPointHandle (int id, int index, bool inHandle, double x, double y)
{
    Lock lock (mutex);
    if (auto* points = pointListLocked (id, kPitchLane, index, nullptr))
    {
        auto& p = (*points)[static_cast<std::size_t> (index)];
        (inHandle ? p.handleInX : p.handleOutX) = x;
        (inHandle ? p.handleInY : p.handleOutY) = y;
        publishNotes();
    }
}

// Takes no lock here, because both calls lock the mutex themselves.
void NoteSequence::resetPitchPointHandles (int id, int index)
{
    setPitchPointHandles (id, index, 0.0, 0.0, 0.0, 0.0);
    setPitchPointBroken (id, index, false);
}

void NoteSequence::setPitchPointBroken (int id, int index, bool broken)
{
    if (index < 0)
        return;
    Lock lock (mutex);
    if (auto* points = pointListLocked (id, kPitchLane, index, nullptr))
        (*points)[static_cast<std::size_t> (index)].handlesBroken = broken;
}

void NoteSequence::offsetPitchPoints (int id, double semitones)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    // Handles are offsets from their points, so the curve moves up or down with its shape kept.
    // Times do not change, so neither sorting nor anchor work is needed.
    for (auto& p : n->pitchPoints)
        p.value += semitones;
    publishNotes();
}

// ---- Expression lanes ----

void NoteSequence::setLanePoints (int id, int lane, std::vector<PitchPoint> points)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    // Values are stored as given; addLanePoint and moveLanePoint are the ones that limit them to
    // 0..1.
    stableSortByTime (points);
    listOf (*n, lane) = std::move (points);
    editedFlag (*n, lane) = true;
    publishNotes();
}

void NoteSequence::addLanePoint (int id, int lane, double time, double value)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    PitchPoint p;
    p.time = time;
    p.value = clampTo (value, 0.0, 1.0);
    auto& points = listOf (*n, lane);
    // Appending and then sorting stably puts the new point after existing ones with the same time.
    // Anchors are not renumbered here; shiftExprLfoAnchors does that as a separate call.
    points.push_back (p);
    stableSortByTime (points);
    editedFlag (*n, lane) = true;
    publishNotes();
}

void NoteSequence::moveLanePoint (int id, int lane, int index, double time, double value)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    auto* points = pointListLocked (id, lane, index, &n);
    if (points == nullptr)
        return;
    auto& p = (*points)[static_cast<std::size_t> (index)];
    // The point cannot pass its neighbours, so its index and the lane's anchors still hold.
    p.time = timeBetweenNeighbours (*points, index, time);
    p.value = clampTo (value, 0.0, 1.0);
    editedFlag (*n, lane) = true;
    publishNotes();
}

void NoteSequence::deleteLanePoint (int id, int lane, int index)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    auto* points = pointListLocked (id, lane, index, &n);
    if (points == nullptr)
        return;
    points->erase (points->begin() + index);
    editedFlag (*n, lane) = true;

    // Expression LFOs of all three lanes share one list, so those of other lanes are skipped:
    // their anchors count points in a different list. An LFO anchored on the deleted point is
    // removed with it.
    for (std::size_t k = n->exprLfos.size(); k-- > 0;)
    {
        auto& lfo = n->exprLfos[k];
        if (laneNumber (lfo.lane) != laneNumber (lane))
            continue;
        if (lfo.startAnchor == index || lfo.endAnchor == index)
        {
            n->exprLfos.erase (n->exprLfos.begin() + static_cast<std::ptrdiff_t> (k));
            continue;
        }
        if (lfo.startAnchor > index)
            --lfo.startAnchor;
        if (lfo.endAnchor > index)
            --lfo.endAnchor;
    }
    publishNotes();
}

void NoteSequence::setPressurePoints (int id, std::vector<PitchPoint> points)
{
    setLanePoints (id, 0, std::move (points));
}
void NoteSequence::setSlidePoints (int id, std::vector<PitchPoint> points)
{
    setLanePoints (id, 1, std::move (points));
}
void NoteSequence::setPanPoints (int id, std::vector<PitchPoint> points)
{
    setLanePoints (id, 2, std::move (points));
}
void NoteSequence::addPressurePoint (int id, double time, double value)
{
    addLanePoint (id, 0, time, value);
}
void NoteSequence::addSlidePoint (int id, double time, double value)
{
    addLanePoint (id, 1, time, value);
}
void NoteSequence::addPanPoint (int id, double time, double value)
{
    addLanePoint (id, 2, time, value);
}

void NoteSequence::movePressurePoint (int id, int index, double time, double value)
{
    moveLanePoint (id, 0, index, time, value);
}

void NoteSequence::moveSlidePoint (int id, int index, double time, double value)
{
    moveLanePoint (id, 1, index, time, value);
}

void NoteSequence::movePanPoint (int id, int index, double time, double value)
{
    moveLanePoint (id, 2, index, time, value);
}

void NoteSequence::deletePressurePoint (int id, int index)
{
    deleteLanePoint (id, 0, index);
}
void NoteSequence::deleteSlidePoint (int id, int index)
{
    deleteLanePoint (id, 1, index);
}
void NoteSequence::deletePanPoint (int id, int index)
{
    deleteLanePoint (id, 2, index);
}

// Renumbers one lane's LFO anchors for a point inserted at index: with index 2, anchors 1 and 3
// become 1 and 4. The points themselves are not touched, so it must be called once for each
// insertion. Publishes only if an anchor moved.
void NoteSequence::shiftExprLfoAnchors (int id, int lane, int index)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    bool changed = false;
    for (auto& lfo : n->exprLfos)
    {
        if (laneNumber (lfo.lane) != laneNumber (lane))
            continue;
        if (lfo.startAnchor >= index)
        {
            ++lfo.startAnchor;
            changed = true;
        }
        if (lfo.endAnchor >= index)
        {
            ++lfo.endAnchor;
            changed = true;
        }
    }
    if (changed)
        publishNotes();
}

// ---- LFO records ----

void NoteSequence::addPitchLfo (int id, PitchLfo lfo)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    // The new LFO replaces those it overlaps, which keeps it from sharing any stretch of the note
    // with another. This must come before the push, or the new record would be compared with
    // itself. Indices held for the note's other LFOs may change.
    std::erase_if (n->pitchLfos, [&lfo] (const PitchLfo& old) { return overlaps (lfo, old); });
    n->pitchLfos.push_back (std::move (lfo));
    publishNotes();
}

void NoteSequence::addExprLfo (int id, ExprLfo lfo)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    // Only LFOs on the same lane compete; one on pressure can cover the same time as one on slide.
    std::erase_if (n->exprLfos, [&lfo] (const ExprLfo& old)
                   { return laneNumber (old.lane) == laneNumber (lfo.lane) && overlaps (lfo, old); });
    n->exprLfos.push_back (std::move (lfo));
    publishNotes();
}

// Writes the LFO's generated curve into the pitch points and removes the LFO. Without a generated
// curve the points stay as they are and only the record goes.
void NoteSequence::bakePitchLfo (int id, int lfoIndex)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    PitchLfo* lfo = pitchLfoLocked (id, lfoIndex, &n);
    if (lfo == nullptr)
        return;

    if (!lfo->generatedPoints.empty())
    {
        std::vector<PitchPoint> baked;
        baked.reserve (n->pitchPoints.size() + lfo->generatedPoints.size());
        // Points inside the span, or within 0.0001 of its ends, give way to the generated ones.
        // For a span of 0.25 to 0.5, those before 0.2499 and after 0.5001 are kept, which avoids
        // doubled points at the joins.
        for (const auto& p : n->pitchPoints)
            if (p.time < lfo->startTime - kBakeMargin)
                baked.push_back (p);
        baked.insert (baked.end(), lfo->generatedPoints.begin(), lfo->generatedPoints.end());
        for (const auto& p : n->pitchPoints)
            if (p.time > lfo->endTime + kBakeMargin)
                baked.push_back (p);
        stableSortByTime (baked);
        n->pitchPoints = std::move (baked);
    }

    // Must be read before the erase, after which `lfo` no longer points to this record.
    const bool hadCurve = !lfo->generatedPoints.empty();
    n->pitchLfos.erase (n->pitchLfos.begin() + lfoIndex);
    if (hadCurve)
    {
        // The point list was replaced, so the remaining LFOs need new anchors before their times
        // are synced to them.
        n->reanchorLfos();
        n->syncLfosToAnchors();
    }
    publishNotes();
}

void NoteSequence::removePitchLfo (int id, int lfoIndex)
{
    Lock lock (mutex);
    NoteData* n = nullptr;
    if (pitchLfoLocked (id, lfoIndex, &n) == nullptr)
        return;
    n->pitchLfos.erase (n->pitchLfos.begin() + lfoIndex);
    publishNotes();
}

void NoteSequence::removeExprLfo (int id, int lfoIndex)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr || lfoIndex < 0 || lfoIndex >= static_cast<int> (n->exprLfos.size()))
        return;
    n->exprLfos.erase (n->exprLfos.begin() + lfoIndex);
    publishNotes();
}

void NoteSequence::setPitchLfoCurve (int id, int lfoIndex, std::vector<PitchPoint> points)
{
    // Capturing by reference is fine because editPitchLfo runs the function before it returns, and
    // at most once, so the list can be moved out.
    editPitchLfo (id, lfoIndex, [&] (PitchLfo& lfo) { lfo.generatedPoints = std::move (points); });
}

void NoteSequence::setPitchLfoCycles (int id, int lfoIndex, double cycles)
{
    // Changes only the number; generatedPoints keeps the old curve until setPitchLfoCurve replaces
    // it. The same holds for the depth, shape, speed and mode setters below.
    editPitchLfo (id, lfoIndex, [=] (PitchLfo& lfo) { lfo.cycles = cycles; });
}

void NoteSequence::setPitchLfoDepth (int id, int lfoIndex, double depth)
{
    editPitchLfo (id, lfoIndex, [=] (PitchLfo& lfo) { lfo.depth = depth; });
}

void NoteSequence::setPitchLfoShapePoints (int id, int lfoIndex, std::vector<PitchPoint> points)
{
    editPitchLfo (id, lfoIndex, [&] (PitchLfo& lfo) { lfo.shapePoints = std::move (points); });
}

void NoteSequence::setPitchLfoDepthPoints (int id, int lfoIndex, std::vector<PitchPoint> points)
{
    editPitchLfo (id, lfoIndex, [&] (PitchLfo& lfo) { lfo.depthPoints = std::move (points); });
}

void NoteSequence::setPitchLfoSpeedPoints (int id, int lfoIndex, std::vector<PitchPoint> points)
{
    editPitchLfo (id, lfoIndex, [&] (PitchLfo& lfo) { lfo.speedPoints = std::move (points); });
}

void NoteSequence::setPitchLfoSpeedMode (int id, int lfoIndex, int mode)
{
    // Out-of-range modes are pulled to the nearest valid one: 5 becomes 2 and -1 becomes 0.
    editPitchLfo (id, lfoIndex, [=] (PitchLfo& lfo) { lfo.speedMode = std::clamp (mode, 0, 2); });
}

void NoteSequence::clearChop (int id)
{
    Lock lock (mutex);
    NoteData* n = findNoteLocked (id);
    if (n == nullptr)
        return;
    n->chopOn = false;
    // Resetting the settings as well as the switch leaves no old range anchors behind for a later
    // chop to pick up.
    n->chop = ChopSettings{};
    publishNotes();
}
