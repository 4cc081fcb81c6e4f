/*
 * Reverses a note's contents in time and mirrors its pitch, in place. Each curve goes through one
 * point-list mirror, which also returns where every point ended up. That old-to-new map is what
 * keeps LFO and chop anchors on their points, so the lanes are mirrored before anything that
 * refers to them by index. Pitch inversion leaves times and order alone and so needs no map.
 */
#include "model/NoteMirror.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillotone
{

std::vector<int> mirrorPointsInTime (std::vector<PitchPoint>& points)
{
    const size_t n = points.size();
    for (auto& p : points)
    {
        // With times 0, 0.25 and 1 the mirrored times are 1, 0.75 and 0; after the sort the map is
        // {2, 1, 0}, so an anchor on old point 0 now belongs on point 2.
        p.time = 1.0 - p.time;
        const double inX = p.handleInX, inY = p.handleInY;
        p.handleInX = -p.handleOutX;
        p.handleInY = p.handleOutY;
        p.handleOutX = -inX;
        p.handleOutY = inY;
    }
    // Points of equal time keep their order, so a second mirror gives the list back.
    std::vector<size_t> order (n);
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return points[a].time < points[b].time; });
    std::vector<PitchPoint> sorted;
    sorted.reserve (n);
    std::vector<int> map (n, -1);
    for (size_t i = 0; i < n; ++i)
    {
        map[order[i]] = (int) i;
        sorted.push_back (points[order[i]]);
    }
    points = std::move (sorted);
    return map;
}

namespace
{
// An index outside the list gives -1, so an anchor of -1 stays -1 through the mirror.
int mapped (const std::vector<int>& map, int index) { return index >= 0 && index < (int) map.size() ? map[(size_t) index] : -1; }

template <typename Lfo>
void reverseLfoRange (Lfo& l, const std::vector<int>& map)
{
    // The old start is kept because the next line overwrites it: a range of 0.2..0.5 becomes
    // 0.5..0.8.
    const double t0 = l.startTime;
    l.startTime = 1.0 - l.endTime;
    l.endTime = 1.0 - t0;
    std::swap (l.startValue, l.endValue);
    const int a0 = l.startAnchor;
    l.startAnchor = mapped (map, l.endAnchor);
    l.endAnchor = mapped (map, a0);
    // The maps of the LFO's own lists are dropped, since the anchors index the lane's points and
    // not these.
    mirrorPointsInTime (l.shapePoints);
    mirrorPointsInTime (l.depthPoints);
    mirrorPointsInTime (l.speedPoints);
    mirrorPointsInTime (l.generatedPoints);
}
} // namespace

void reverseNoteInsides (NoteData& n)
{
    const auto pitchMap = mirrorPointsInTime (n.pitchPoints);
    const std::vector<int> laneMaps[3] = { mirrorPointsInTime (n.pressurePoints), mirrorPointsInTime (n.slidePoints),
                                          mirrorPointsInTime (n.panPoints) };
    for (auto& l : n.pitchLfos)
    {
        reverseLfoRange (l, pitchMap);
        // Mode 0 locks the start and 1 the end, so they trade places; 2 locks both ends and stays.
        if (l.speedMode == 0 || l.speedMode == 1)
            l.speedMode = 1 - l.speedMode;
    }
    // The lane number picks the map in the order pressure, slide, pan; one outside 0..2 is clamped
    // to the nearest.
    for (auto& l : n.exprLfos)
        reverseLfoRange (l, laneMaps[std::clamp (l.lane, 0, 2)]);
    if (n.chopOn)
    {
        auto& c = n.chop;
        const double rs = c.rangeStart;
        c.rangeStart = 1.0 - c.rangeEnd;
        c.rangeEnd = 1.0 - rs;
        // The range's anchors point at pitch points, which moved: they follow them and swap ends,
        // so the next re-anchoring keeps the range where it is.
        const int a0 = c.rangeStartAnchor;
        c.rangeStartAnchor = mapped (pitchMap, c.rangeEndAnchor);
        c.rangeEndAnchor = mapped (pitchMap, a0);
        for (auto& v : c.cutPositions)
            v = 1.0 - v;
        // Mirroring turns an ascending list into a descending one, so the cuts are put back in
        // order.
        std::sort (c.cutPositions.begin(), c.cutPositions.end());
        for (auto& r : c.sliceRanges)
            r = { 1.0 - r.end, 1.0 - r.start };
        std::stable_sort (c.sliceRanges.begin(), c.sliceRanges.end(),
                          [] (const ChopSettings::SliceRange& a, const ChopSettings::SliceRange& b) { return a.start < b.start; });
        mirrorPointsInTime (c.speedPoints);
        mirrorPointsInTime (c.velocityPoints);
        mirrorPointsInTime (c.gapPoints);
    }
}

void invertNotePitch (NoteData& n, double sum)
{
    // With sum 120.5 and note 60, x is 60.5, the number rounds to 61 and the offset is -0.5. A
    // point at +2 sounded at 62 and becomes -2.5, sounding at 58.5, which is 120.5 - 62. When the
    // clamp cuts the number, the offset takes up the whole difference in the same way.
    const double x = sum - n.noteNumber;
    const int number = std::clamp ((int) std::lround (x), 0, 127);
    const double offset = x - number;
    const auto flip = [offset] (PitchPoint& p)
    {
        p.value = offset - p.value;
        p.handleInY = -p.handleInY;
        p.handleOutY = -p.handleOutY;
    };
    for (auto& p : n.pitchPoints)
        flip (p);
    for (auto& l : n.pitchLfos)
    {
        l.startValue = offset - l.startValue;
        l.endValue = offset - l.endValue;
        for (auto& p : l.generatedPoints)
            flip (p);
    }
    n.noteNumber = number;
}

} // namespace quillotone
