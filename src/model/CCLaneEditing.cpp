/*
 * Edits the automation lanes of a note sequence and keeps each lane's LFOs attached to their curve
 * points. Lanes, points and LFOs are shared state behind one mutex, which the operations hold
 * while they touch them and while they publish. An LFO names its two anchor points by index, so
 * inserting, deleting or merging points must also correct those indices. A drag spans several
 * calls: the caller gets point references from a range search or a duplication, then passes the
 * same list to each shift with the previous and new offsets.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

// CC automation lane operations of the sequence. Every change publishes the lanes at once with a new
// CC version, so the play engine sees an edit on its next block.

namespace
{
    using Lock = std::lock_guard<std::mutex>;

    constexpr double kSameTime = 1e-6;
    // A hundred times finer than the nudge between a duplicate and its original, so the lookup by
    // time in shiftCCPoints can tell the two apart.
    constexpr double kDragMatch = 1e-9;
    constexpr double kDuplicateNudge = 1e-7; // keeps a duplicate after its original when sorted

    double clampUnit (double v) noexcept
    {
        // The negated test also catches NaN, which fails every comparison, and turns it into 0.
        if (!(v > 0.0))
            return 0.0;
        return v < 1.0 ? v : 1.0;
    }

    double notBelowZero (double t) noexcept
    {
        return t > 0.0 ? t : 0.0;
    }

    bool validIndex (const std::vector<AutomationPoint>& points, int index) noexcept
    {
        return index >= 0 && index < static_cast<int> (points.size());
    }

    void stableSortByTime (std::vector<AutomationPoint>& points)
    {
        std::stable_sort (points.begin(), points.end(),
                          [] (const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
    }

    int firstPointNear (const std::vector<AutomationPoint>& points, double time, double reach)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::abs (points[i].time - time) <= reach)
                return static_cast<int> (i);
        return -1;
    }
} // namespace

// Takes no lock itself. The caller must hold the mutex and may use the returned pointer only while
// it still does.
CCAutomationLane* NoteSequence::findCCLaneLocked (int laneId) noexcept
{
    for (auto& lane : ccLanes)
        if (lane.id == laneId)
            return &lane;
    return nullptr;
}

int NoteSequence::addCCLane (int ccNumber, const std::string& name, int colourIndex)
{
    Lock lock (mutex);
    CCAutomationLane lane;
    lane.id = nextCCLaneId++;
    lane.ccNumber = ccNumber;
    lane.name = name;
    lane.channel = 1;
    lane.defaultValue = 0.5;
    lane.auxIndex = -1;
    lane.colour = ccLaneColour (colourIndex >= 0 ? colourIndex : static_cast<int> (ccLanes.size()));
    ccLanes.push_back (std::move (lane));
    publishCCLanesWithNewVersion();
    return ccLanes.back().id;
}

void NoteSequence::removeCCLane (int laneId)
{
    Lock lock (mutex);
    const auto removed = std::erase_if (ccLanes, [laneId] (const CCAutomationLane& l) { return l.id == laneId; });
    if (removed > 0)
        publishCCLanesWithNewVersion();
}

// Returns a copy made under the lock, so the caller can read it without holding the mutex.
std::optional<CCAutomationLane> NoteSequence::findCCLane (int laneId)
{
    Lock lock (mutex);
    if (const CCAutomationLane* lane = findCCLaneLocked (laneId))
        return *lane;
    return std::nullopt;
}

void NoteSequence::renameCCLane (int laneId, const std::string& name)
{
    Lock lock (mutex);
    if (CCAutomationLane* lane = findCCLaneLocked (laneId))
    {
        lane->name = name;
        publishCCLanesWithNewVersion();
    }
}

// Stores the curve in the order and with the values given, and looks every LFO anchor up again. An
// anchor at index 2 and time 1.5 becomes index 4 if the first new point within 1e-6 of 1.5 is
// there.
void NoteSequence::setCCLanePoints (int laneId, std::vector<AutomationPoint> points)
{
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return;

    // Each LFO follows its anchor points by time into the new curve, or goes when one is gone.
    const auto& old = lane->points;
    // Runs backwards so that an erase moves only LFOs already handled. It must finish before the
    // new points are moved in, since old refers to the lane's current list.
    for (std::size_t k = lane->lfos.size(); k-- > 0;)
    {
        auto& lfo = lane->lfos[k];
        const int i0 = validIndex (old, lfo.startAnchor)
                           ? firstPointNear (points, old[static_cast<std::size_t> (lfo.startAnchor)].time, kSameTime)
                           : -1;
        const int i1 = validIndex (old, lfo.endAnchor)
                           ? firstPointNear (points, old[static_cast<std::size_t> (lfo.endAnchor)].time, kSameTime)
                           : -1;
        if (i0 >= 0 && i1 >= 0)
        {
            lfo.startAnchor = i0;
            lfo.endAnchor = i1;
        }
        else
        {
            lane->lfos.erase (lane->lfos.begin() + static_cast<std::ptrdiff_t> (k));
        }
    }
    lane->points = std::move (points);
    publishCCLanesWithNewVersion();
}

// Merges recorded points and raises each anchor by the number of recorded points earlier than it.
// With points at 0 and 2, an anchor on index 1 and recordings at 0.5, 1 and 2, two are earlier, so
// the anchor becomes 3. This relies on the lane being in time order beforehand.
void NoteSequence::addCCPoints (int laneId, const std::vector<AutomationPoint>& recorded)
{
    if (recorded.empty())
        return;
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return;

    const bool hadPoints = !lane->points.empty();
    // Anchored times, taken before the merge re-sorts the list.
    std::vector<double> startTimes, endTimes;
    if (hadPoints)
    {
        for (const auto& lfo : lane->lfos)
        {
            // NaN marks an anchor that names no point, which follow then leaves alone. Pushing it
            // anyway keeps both lists parallel to the LFO list.
            startTimes.push_back (validIndex (lane->points, lfo.startAnchor)
                                      ? lane->points[static_cast<std::size_t> (lfo.startAnchor)].time
                                      : std::nan (""));
            endTimes.push_back (validIndex (lane->points, lfo.endAnchor)
                                    ? lane->points[static_cast<std::size_t> (lfo.endAnchor)].time
                                    : std::nan (""));
        }
    }

    // Recorded points go in last, so the stable sort puts them behind existing points of equal
    // time. That is why follow counts only strictly earlier ones.
    lane->points.insert (lane->points.end(), recorded.begin(), recorded.end());
    stableSortByTime (lane->points);

    if (hadPoints)
    {
        const int lastIndex = static_cast<int> (lane->points.size()) - 1;
        const auto follow = [&] (int& anchor, double anchoredTime)
        {
            if (std::isnan (anchoredTime))
                return;
            const auto earlier =
                std::count_if (recorded.begin(), recorded.end(),
                               [anchoredTime] (const AutomationPoint& p) { return p.time < anchoredTime; });
            anchor = std::min (anchor + static_cast<int> (earlier), lastIndex);
        };
        for (std::size_t k = 0; k < lane->lfos.size(); ++k)
        {
            follow (lane->lfos[k].startAnchor, startTimes[k]);
            follow (lane->lfos[k].endAnchor, endTimes[k]);
        }
    }
    publishCCLanesWithNewVersion();
}

void NoteSequence::insertCCPoint (int laneId, double time, double value)
{
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return;

    std::size_t index = 0;
    while (index < lane->points.size() && lane->points[index].time < time)
        ++index;
    AutomationPoint p;
    p.time = time;
    p.value = clampUnit (value);
    lane->points.insert (lane->points.begin() + static_cast<std::ptrdiff_t> (index), p);

    const int inserted = static_cast<int> (index);
    // The new point sits in front of any point at the same time, and everything from there on
    // moved up by one. Inserting at index 1 turns anchor 1 into 2 and leaves 0 alone.
    for (auto& lfo : lane->lfos)
    {
        if (lfo.startAnchor >= inserted)
            ++lfo.startAnchor;
        if (lfo.endAnchor >= inserted)
            ++lfo.endAnchor;
    }
    publishCCLanesWithNewVersion();
}

// Changes the point in place without sorting, so its index and the LFO anchors keep naming the
// same points. An unknown lane or index publishes nothing.
void NoteSequence::setCCPoint (int laneId, int index, double time, double value)
{
    Lock lock (mutex);
    for (auto& lane : ccLanes)
    {
        if (lane.id != laneId || !validIndex (lane.points, index))
            continue;
        auto& p = lane.points[static_cast<std::size_t> (index)];
        p.time = time;
        p.value = clampUnit (value);
        publishCCLanesWithNewVersion();
        return;
    }
}

void NoteSequence::deleteCCPoint (int laneId, int index)
{
    Lock lock (mutex);
    for (auto& lane : ccLanes)
    {
        if (lane.id != laneId || !validIndex (lane.points, index))
            continue;
        lane.points.erase (lane.points.begin() + index);
        // An LFO that loses an anchor goes, and higher anchors drop by one. After the erase, lfo
        // no longer refers to the removed entry, hence the continue.
        for (std::size_t k = lane.lfos.size(); k-- > 0;)
        {
            auto& lfo = lane.lfos[k];
            if (lfo.startAnchor == index || lfo.endAnchor == index)
            {
                lane.lfos.erase (lane.lfos.begin() + static_cast<std::ptrdiff_t> (k));
                continue;
            }
            if (lfo.startAnchor > index)
                --lfo.startAnchor;
            if (lfo.endAnchor > index)
                --lfo.endAnchor;
        }
        publishCCLanesWithNewVersion();
        return;
    }
}

// Both ends are included, and t0 above t1 finds nothing. The indices hold only until the points
// change; the stored time lets shiftCCPoints find a point after that.
std::vector<NoteSequence::CCPointRef> NoteSequence::findCCPointsInRange (int laneId, double t0, double t1)
{
    Lock lock (mutex);
    std::vector<CCPointRef> found;
    if (const CCAutomationLane* lane = findCCLaneLocked (laneId))
        for (std::size_t i = 0; i < lane->points.size(); ++i)
            if (t0 <= lane->points[i].time && lane->points[i].time <= t1)
                found.push_back ({static_cast<int> (i), lane->points[i].time});
    return found;
}

// Applies one step of a drag. Points are found by their time at the previous offset, because
// earlier steps may have re-sorted the list, and are placed from their start time, so rounding
// errors don't add up. A point from 1 with offsets 0.5 and then 0.75 is looked up at 1.5 and set
// to 1.75.
void NoteSequence::shiftCCPoints (int laneId, const std::vector<CCPointRef>& dragStart, double previousOffset,
                                  double newOffset)
{
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return;

    for (const auto& entry : dragStart)
    {
        const int i = firstPointNear (lane->points, entry.time + previousOffset, kDragMatch);
        if (i >= 0)
            lane->points[static_cast<std::size_t> (i)].time = notBelowZero (entry.time + newOffset);
    }
    stableSortByTime (lane->points);

    const double delta = newOffset - previousOffset;
    if (std::abs (delta) > 1e-12)
    {
        const auto isDragged = [&dragStart] (int anchor)
        {
            return anchor >= 0 && std::any_of (dragStart.begin(), dragStart.end(),
                                               [anchor] (const CCPointRef& e) { return e.index == anchor; });
        };

        for (auto& lfo : lane->lfos)
        {
            // One flag for both anchors, so the generated points shift once even when both ends
            // are dragged.
            bool moved = false;
            if (isDragged (lfo.startAnchor))
            {
                lfo.startTime = notBelowZero (lfo.startTime + delta);
                moved = true;
            }
            if (isDragged (lfo.endAnchor))
            {
                lfo.endTime = notBelowZero (lfo.endTime + delta);
                moved = true;
            }
            if (moved)
                for (auto& g : lfo.generatedPoints)
                    g.time = notBelowZero (g.time + delta);
        }
    }
    publishCCLanesWithNewVersion();
}

// Appends the copies unsorted, so existing indices and anchors stay valid. The nth copy is moved n
// times 1e-7 later: points at 1 and 2 give copies at 1.0000001 and 2.0000002.
std::vector<NoteSequence::CCPointRef> NoteSequence::duplicateCCPointsInRange (int laneId, double t0, double t1)
{
    Lock lock (mutex);
    std::vector<CCPointRef> copies;
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return copies;

    // Fixed before the first copy is added, or the loop would reach the copies too.
    const std::size_t original = lane->points.size();
    for (std::size_t i = 0; i < original; ++i)
    {
        AutomationPoint copy = lane->points[i];
        if (!(t0 <= copy.time && copy.time <= t1))
            continue;
        copy.time += static_cast<double> (copies.size() + 1) * kDuplicateNudge;
        lane->points.push_back (copy);
        copies.push_back ({static_cast<int> (lane->points.size()) - 1, copy.time});
    }
    if (!copies.empty())
        publishCCLanesWithNewVersion();
    return copies;
}

void NoteSequence::addCCLaneLfo (int laneId, CCLaneLfo lfo)
{
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr)
        return;
    // The new LFO replaces those it overlaps. Touching ends don't count: an old one over 0 to 2
    // survives a new one over 2 to 4.
    std::erase_if (lane->lfos, [&lfo] (const CCLaneLfo& old)
                   { return lfo.endTime > old.startTime && old.endTime > lfo.startTime; });
    lane->lfos.push_back (std::move (lfo));
    publishCCLanesWithNewVersion();
}

void NoteSequence::removeCCLaneLfo (int laneId, int lfoIndex)
{
    Lock lock (mutex);
    CCAutomationLane* lane = findCCLaneLocked (laneId);
    if (lane == nullptr || lfoIndex < 0 || lfoIndex >= static_cast<int> (lane->lfos.size()))
        return;
    lane->lfos.erase (lane->lfos.begin() + lfoIndex);
    publishCCLanesWithNewVersion();
}
