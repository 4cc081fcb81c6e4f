/*
 * Turns a note's pitch LFOs into roll pixels and tests a pointer position against them. The
 * anchors build on each other: the peak of the generated curve gives the span, the span places the
 * depth line, and the line carries the speed stem, the depth points and their handles. Hit tests
 * read those same anchors, so what is drawn and what can be grabbed stay together. The free
 * functions below work without the geometry: label text, cycle ticks for the speed panel, runs of
 * selected points, and whether an LFO counts as emphasised or shown. Pixel y grows downwards, so a
 * higher pitch has a smaller y.
 */
#include "pianoroll/lfo/LfoOverlay.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{

// Finds the generated point with the smallest y, then lifts the result 18 px above it. A bad index
// or an LFO with no generated points gives nullopt, which spanAnchor and all that builds on it
// pass on.
std::optional<juce::Point<float>> LfoGeometry::peakAnchor (const NoteData& n, int i) const
{
    if (i < 0 || i >= (int) n.pitchLfos.size() || n.pitchLfos[(size_t) i].generatedPoints.empty())
        return std::nullopt;
    const auto& l = n.pitchLfos[(size_t) i];
    const float x = noteX (n), w = noteW (n);
    juce::Point<float> best { 0.0f, 1.0e9f };
    for (const auto& p : l.generatedPoints)
    {
        const float y = yOf (n, p.value);
        if (y < best.y)
            best = { x + w * (float) p.time, y };
    }
    const float kw = (float) view.keyColumnWidth;
    // A peak scrolled behind the key column is moved to 16 px right of it, but only while the LFO
    // still reaches past 24 px. With a 60 px column, a peak at x 40 and an end at 200 give 76; an
    // end at 80 leaves the peak at 40.
    if (best.x < kw + 16.0f && x + w * (float) l.endTime > kw + 24.0f)
        best.x = kw + 16.0f;
    return juce::Point<float> (best.x, best.y - 18.0f);
}

std::optional<LfoGeometry::Span> LfoGeometry::spanAnchor (const NoteData& n, int i) const
{
    const auto peak = peakAnchor (n, i);
    if (!peak)
        return std::nullopt;
    const auto& l = n.pitchLfos[(size_t) i];
    Span s;
    s.x0 = noteX (n) + noteW (n) * (float) l.startTime;
    s.x1 = noteX (n) + noteW (n) * (float) l.endTime;
    // A top recorded in the overlay for this note and index wins. The fallback is the peak anchor,
    // already 18 px above the curve, less half the line's thickness; a negative lineWidth means
    // the default width.
    if (const auto it = overlay.regionTops.find ({ n.id, i }); it != overlay.regionTops.end())
        s.y = it->second;
    else
    {
        const float lw = n.lineWidth < 0.0f ? defaultLineWidth : n.lineWidth;
        s.y = peak->y - view.getRowHeight() * lw * 0.5f;
    }
    return s;
}

std::vector<juce::Point<float>> LfoGeometry::depthLine (const NoteData& n, int i) const
{
    std::vector<juce::Point<float>> out;
    const auto span = spanAnchor (n, i);
    if (!span)
        return out;
    const auto& l = n.pitchLfos[(size_t) i];
    // Without depth points the line is flat along the span's top, and two points are enough for
    // depthLineY to interpolate.
    if (l.depthPoints.empty())
        return { { span->x0, span->y }, { span->x1, span->y } };
    out.reserve (49);
    float highest = 1.0e9f;
    // 49 samples, both ends included. u runs 0..1 over the LFO for the envelope, while t is the
    // matching time within the note for the pitch curve the depth is added to.
    for (int k = 0; k <= 48; ++k)
    {
        const double u = k / 48.0, t = l.startTime + (l.endTime - l.startTime) * u;
        const double d = std::clamp (evaluateEnvelopeCurve (l.depthPoints, u), 0.0, 1.0);
        const float y = yOf (n, evaluatePitchPoints (n.pitchPoints, t) + l.depth * d);
        out.push_back ({ noteX (n) + noteW (n) * (float) t, y });
        highest = std::min (highest, y);
    }
    // Raised so that its highest sample touches the span anchor when it lies below it.
    if (highest > span->y)
        for (auto& p : out)
            p.y -= highest - span->y;
    return out;
}

// Interpolates between the samples of depthLine and holds the end values outside them. It rebuilds
// the whole line on each call, so loops over x are better served by one depthLine call. The 0
// returned for an empty line is no position: callers check spanAnchor first.
float LfoGeometry::depthLineY (const NoteData& n, int i, float x) const
{
    const auto line = depthLine (n, i);
    if (line.empty())
        return 0.0f;
    if (x <= line.front().x)
        return line.front().y;
    for (size_t k = 1; k < line.size(); ++k)
        if (x <= line[k].x)
        {
            // Two samples at nearly the same x would divide by about zero; the left one's y is
            // used then.
            const float dx = line[k].x - line[k - 1].x;
            const float f = dx > 1.0e-6f ? (x - line[k - 1].x) / dx : 0.0f;
            return line[k - 1].y + (line[k].y - line[k - 1].y) * f;
        }
    return line.back().y;
}

std::optional<LfoGeometry::Stem> LfoGeometry::stemAnchor (const NoteData& n, int i) const
{
    const auto span = spanAnchor (n, i);
    const float lo = (float) view.keyColumnWidth + 16.0f, hi = (float) view.width - 16.0f;
    // The stem exists only while the whole span lies inside the view with 16 px to spare on both
    // sides.
    if (!span || span->x0 < lo || span->x1 > hi)
        return std::nullopt;
    Stem s;
    s.x = std::clamp ((span->x0 + span->x1) * 0.5f, lo, hi);
    s.bottom = depthLineY (n, i, s.x);
    s.top = s.bottom - 30.0f;
    // An open speed panel pushes the stem down. With the panel's bottom at 100 and the line at
    // 120, top would be 90, so it becomes min(104, 112) = 104 and bottom max(130, 120) = 130,
    // which keeps a stem of at least 26 px.
    if (openSpeedPanel != nullptr && !openSpeedPanel->isEmpty() && s.top < openSpeedPanel->getBottom() + 4.0f)
    {
        s.top = std::min (openSpeedPanel->getBottom() + 4.0f, s.bottom - 8.0f);
        s.bottom = std::max (s.top + 26.0f, s.bottom);
    }
    return s;
}

std::optional<juce::Point<float>> LfoGeometry::depthPointPosition (const NoteData& n, int i, int k) const
{
    if (i < 0 || i >= (int) n.pitchLfos.size())
        return std::nullopt;
    const auto& l = n.pitchLfos[(size_t) i];
    if (k < 0 || k >= (int) l.depthPoints.size() || !spanAnchor (n, i))
        return std::nullopt;
    // A depth point's time is a fraction of the LFO's span, not of the note. Its y is read off the
    // depth line, so it includes any raise the line got.
    const float x = noteX (n) + noteW (n) * (float) (l.startTime + (l.endTime - l.startTime) * l.depthPoints[(size_t) k].time);
    return juce::Point<float> (x, depthLineY (n, i, x));
}

std::optional<juce::Point<float>> LfoGeometry::depthHandlePosition (const NoteData& n, int i, int k, int side) const
{
    const auto pos = depthPointPosition (n, i, k);
    const auto span = spanAnchor (n, i);
    if (!pos || !span)
        return std::nullopt;
    const auto& l = n.pitchLfos[(size_t) i];
    const auto& pt = l.depthPoints[(size_t) k];
    const double hx = side < 0 ? pt.handleInX : pt.handleOutX, hy = side < 0 ? pt.handleInY : pt.handleOutY;
    // Handle offsets are relative: x to the span's width, y to the LFO's depth in rows. The y part
    // is subtracted because up is negative.
    return juce::Point<float> (pos->x + (float) hx * (span->x1 - span->x0), pos->y - view.getRowHeight() * (float) (l.depth * hy));
}

bool LfoGeometry::lineHit (const NoteData& n, int i, float x, float y) const
{
    // Below 8 pixels per beat the line takes no hits; speedHandleHit and bodyHit share this limit.
    const auto span = view.getPixelsPerBeat() >= 8.0f ? spanAnchor (n, i) : std::nullopt;
    return span && x >= span->x0 - 4.0f && x <= span->x1 + 4.0f && std::abs (y - depthLineY (n, i, x)) <= 7.0f;
}

bool LfoGeometry::speedHandleHit (const NoteData& n, int i, float x, float y) const
{
    const auto s = view.getPixelsPerBeat() >= 8.0f ? stemAnchor (n, i) : std::nullopt;
    return s && std::abs (x - s->x) <= 7.0f && y >= s->top - 5.0f && y <= s->bottom + 5.0f;
}

bool LfoGeometry::bodyHit (const NoteData& n, int i, float x, float y) const
{
    const auto span = view.getPixelsPerBeat() >= 8.0f ? spanAnchor (n, i) : std::nullopt;
    if (!span || x < span->x0 || x > span->x1)
        return false;
    // The body is the area between the depth line and its mirror image about the pitch curve. With
    // the curve at y 100 and the line at 80, the mirror is at 120 and hits run from 74 to 126.
    const float c = yOf (n, n.pitchOffsetAt (view.xToBeat (x))), line = depthLineY (n, i, x), mirror = 2.0f * c - line;
    return y >= std::min (line, mirror) - 6.0f && y <= std::max (line, mirror) + 6.0f;
}

bool LfoGeometry::depthBandHit (const NoteData& n, int i, float x, float y) const
{
    if (i < 0 || i >= (int) n.pitchLfos.size())
        return false;
    const auto& l = n.pitchLfos[(size_t) i];
    if (x < noteX (n) + noteW (n) * (float) l.startTime || x > noteX (n) + noteW (n) * (float) l.endTime)
        return false;
    // A flat band about the mean of the LFO's end values: unlike selectedBandHit it does not
    // follow the pitch curve, and it needs no generated points.
    const double m = (l.startValue + l.endValue) * 0.5;
    const float a = yOf (n, m + l.depth), b = yOf (n, m - l.depth);
    return y >= std::min (a, b) - 4.0f && y <= std::max (a, b) + 4.0f;
}

bool LfoGeometry::selectedBandHit (const NoteData& n, int i, float x, float y) const
{
    if (i < 0 || i >= (int) n.pitchLfos.size() || noteW (n) <= 1.0f)
        return false;
    const auto& l = n.pitchLfos[(size_t) i];
    float top = 1.0e9f, bottom = -1.0e9f;
    // The box spans the extremes of 17 samples along the pitch curve, each widened by the depth up
    // and down, so a bent curve gives a taller box.
    for (int k = 0; k <= 16; ++k)
    {
        const double c = evaluatePitchPoints (n.pitchPoints, l.startTime + (l.endTime - l.startTime) * k / 16.0);
        top = std::min (top, yOf (n, c + l.depth));
        bottom = std::max (bottom, yOf (n, c - l.depth));
    }
    const float x0 = noteX (n) + noteW (n) * (float) l.startTime, x1 = noteX (n) + noteW (n) * (float) l.endTime;
    return x >= x0 - 10.0f && x <= x1 + 10.0f && y >= top - 22.0f && y <= bottom + 22.0f;
}

juce::String lfoDepthLabelText (double depth, bool cents)
{
    const juce::String pm (juce::CharPointer_UTF8 ("\xc2\xb1"));
    if (cents)
        return pm + juce::String (depth * 100.0, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
    return pm + juce::String (depth, 2) + " st";
}

// Returns the positions, as fractions of the LFO, at which another cycle completes. They are
// rounded up to steps of 1/96, and a position repeats when several cycles end within one step.
std::vector<double> lfoSpeedPanelTicks (const PitchLfo& l)
{
    std::vector<double> ticks;
    const auto& ep = l.speedPoints;
    const auto speed = [&] (double u) { return ep.empty() ? 1.0 : std::clamp (evaluateEnvelopeCurve (ep, u), 0.01, 4.0); };
    const int R = std::max (1, lfoSpeedCurveResolution (ep));
    double mean = 0.0;
    // Mean speed from the midpoints of R equal slices; modes 1 and 2 need it before the ticks are
    // counted.
    for (int j = 0; j < R; ++j)
        mean += speed ((j + 0.5) / R);
    mean /= R;
    if (mean < 0.001)
        return ticks;
    double c = l.cycles, phase = 0.0;
    const int mode = std::max (0, l.speedMode);
    // Mode 2 rescales so that the total stays at l.cycles: 4 cycles at mean 0.5 run as 8, and 8 *
    // 0.5 = 4. Mode 1 keeps the rate and shifts the start so that the end falls on a whole cycle:
    // 4 cycles at mean 0.9 make 3.6, so the phase is 0.4.
    if (mode == 2)
        c = l.cycles / mean;
    else if (mode == 1)
    {
        phase = std::ceil (l.cycles * mean - 0.000001) - l.cycles * mean;
        if (phase < 0.000001 || phase > 0.999999)
            phase = 0.0;
    }
    double a = 0.0;
    int next = (int) std::floor (phase) + 1;
    for (int k = 1; k <= 96; ++k)
    {
        a += speed ((k - 0.5) / 96.0) / 96.0;
        // The small tolerance keeps a cycle that ends exactly on a step from slipping to the next
        // through rounding; the bound on next caps the list at 512 ticks.
        while (next - 0.000001 <= c * a + phase && next < 513)
        {
            ticks.push_back (k / 96.0);
            ++next;
        }
    }
    return ticks;
}

std::vector<std::pair<int, int>> selectedPointRuns (const std::set<std::pair<int, int>>& points, int noteId)
{
    std::vector<std::pair<int, int>> runs;
    // The set is ordered by note and then point, so one note's points are adjacent and ascending.
    // Runs end one past their last point: 3, 4, 5, 8 give 3..6 and 8..9.
    for (auto it = points.lower_bound ({ noteId, std::numeric_limits<int>::min() }); it != points.end() && it->first == noteId; ++it)
    {
        if (!runs.empty() && runs.back().second == it->second)
            runs.back().second = it->second + 1;
        else
            runs.push_back ({ it->second, it->second + 1 });
    }
    return runs;
}

bool isLfoEmphasised (const RollState& s, const LfoOverlayState& o, const std::set<std::pair<int, int>>* points, const NoteData& n, int i)
{
    if ((s.selectedLfoNote == n.id && s.selectedLfoIndex == i) || (o.hoveredLfoNote == n.id && o.hoveredLfoIndex == i)
        || (o.draggedNote == n.id && o.draggedIndex == i))
        return true;
    if (points == nullptr || i < 0 || i >= (int) n.pitchLfos.size())
        return false;
    const auto& l = n.pitchLfos[(size_t) i];
    if (l.startAnchor < 0 || l.endAnchor < l.startAnchor)
        return false;
    // Selected points emphasise the LFO only when each one from the start anchor to the end anchor
    // is among them.
    for (int k = l.startAnchor; k <= l.endAnchor; ++k)
        if (points->count ({ n.id, k }) == 0)
            return false;
    return true;
}

bool isLfoShown (const RollState& s, const LfoOverlayState& o, const std::set<std::pair<int, int>>& segments, const NoteData& n, int i)
{
    if ((s.selectedLfoNote == n.id && s.selectedLfoIndex == i) || (o.hoveredLfoNote == n.id && o.hoveredLfoIndex == i))
        return true;
    if (segments.empty() || i < 0 || i >= (int) n.pitchLfos.size())
        return false;
    const auto& l = n.pitchLfos[(size_t) i];
    int first = -1, last = -1; // anchor segments first..last-1
    if (l.startAnchor >= 0 && l.startAnchor < l.endAnchor)
        first = l.startAnchor, last = l.endAnchor;
    else if (n.pitchPoints.size() >= 2)
        for (int k = 0; k + 1 < (int) n.pitchPoints.size(); ++k)
            if (n.pitchPoints[(size_t) k + 1].time > l.startTime + 1e-9 && n.pitchPoints[(size_t) k].time < l.endTime - 1e-9)
            {
                if (first < 0)
                    first = k;
                last = k + 1;
            }
    // Segment k joins points k and k + 1, so one selected segment is enough. With no segment
    // found, first is -1 and the loop does not run.
    for (int k = first; k >= 0 && k < last; ++k)
        if (segments.count ({ n.id, k }) != 0)
            return true;
    return false;
}

} // namespace quillotone
