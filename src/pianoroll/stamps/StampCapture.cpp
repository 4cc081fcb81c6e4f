/*
 * Turns notes into a self-contained stamp and draws its picture. Capture makes times and pitches
 * relative, writes generated LFO curves into the point lists, and finishes with updateStampBounds.
 * The renderer scales by the length and span found there, so the bounds must be up to date before
 * a stamp is drawn.
 */
#include "pianoroll/stamps/StampCapture.h"

#include "model/CurveEvaluation.h"
#include "model/PointOrder.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillotone
{
namespace
{
// The points before t0 and after t1 (a hair's breadth kept clear), with the generated ones between.
void replaceSpan (std::vector<PitchPoint>& points, double t0, double t1, const std::vector<PitchPoint>& generated)
{
    std::vector<PitchPoint> out;
    out.reserve (points.size() + generated.size());
    // With a span of 0.4 to 0.6, points at 0.2 and 0.8 stay and one at 0.5 goes. Points within
    // 0.0001 outside an edge go too, so none crowds the generated curve's ends.
    for (const auto& p : points)
        if (p.time < t0 - 0.0001)
            out.push_back (p);
    out.insert (out.end(), generated.begin(), generated.end());
    for (const auto& p : points)
        if (p.time > t1 + 0.0001)
            out.push_back (p);
    points = std::move (out);
}

void sortByTime (std::vector<PitchPoint>& points)
{
    sortPointsByTime (points);
}
} // namespace

void updateStampBounds (Stamp& s)
{
    s.noteCount = (int) s.notes.size();
    double length = 0.0;
    int lo = INT_MAX, hi = INT_MIN;
    for (const auto& n : s.notes)
    {
        // The latest end, not the sum: notes from 0 to 1 and from 0.5 to 2 give 2.
        length = std::max (length, n.time + n.length);
        lo = std::min (lo, n.pitch);
        hi = std::max (hi, n.pitch);
    }
    s.lengthBeats = length;
    // Without notes `lo` and `hi` still hold their extreme start values, whose difference would
    // overflow an int.
    s.pitchSpan = s.notes.empty() ? 0 : hi - lo;
    s.boundsValid = true;
    if (!s.notes.empty())
        s.thumbnailDirty = true;
}

void bakeExprLfosIntoLane (std::vector<PitchPoint>& lanePoints, const std::vector<ExprLfo>& lfos, int lane)
{
    // Taken in list order, so where two LFOs overlap the later one replaces the earlier one's
    // points.
    for (const auto& l : lfos)
        if (l.lane == lane && !l.generatedPoints.empty())
            replaceSpan (lanePoints, l.startTime, l.endTime, l.generatedPoints);
    sortByTime (lanePoints);
}

Stamp captureStampFromNotes (const std::vector<NoteData>& notes)
{
    Stamp s;
    if (notes.empty())
        return s;
    double earliest = notes.front().startBeat;
    int lowest = notes.front().noteNumber;
    for (const auto& n : notes)
    {
        earliest = std::min (earliest, n.startBeat);
        lowest = std::min (lowest, n.noteNumber);
    }
    // Notes at beats 8 and 9.5 with pitches 60 and 67 become times 0 and 1.5 with pitches 0 and 7.
    // The stamp keeps no LFOs, only the points they produced.
    for (const auto& n : notes)
    {
        StampNote sn;
        sn.time = n.startBeat - earliest;
        sn.pitch = n.noteNumber - lowest;
        sn.microPitch = n.microPitch;
        sn.length = n.lengthBeats;
        sn.velocity = n.velocity;
        sn.pitchPoints = n.pitchPoints;
        for (const auto& l : n.pitchLfos)
            if (!l.generatedPoints.empty())
                replaceSpan (sn.pitchPoints, l.startTime, l.endTime, l.generatedPoints);
        sortByTime (sn.pitchPoints);
        sn.pressurePoints = n.pressurePoints;
        sn.slidePoints = n.slidePoints;
        sn.panPoints = n.panPoints;
        bakeExprLfosIntoLane (sn.pressurePoints, n.exprLfos, 0);
        bakeExprLfosIntoLane (sn.slidePoints, n.exprLfos, 1);
        bakeExprLfosIntoLane (sn.panPoints, n.exprLfos, 2);
        s.notes.push_back (std::move (sn));
    }
    s.id = juce::String (juce::Time::currentTimeMillis());
    updateStampBounds (s);
    return s;
}

void renderStampThumbnail (Stamp& s, int w, int h, juce::Colour accent)
{
    if (s.notes.empty())
    {
        s.thumbnail = {};
        s.boundsValid = false;
        return;
    }
    // Created without clearing its pixels, so the opaque fill below has to cover the whole
    // picture.
    s.thumbnail = juce::Image (juce::Image::ARGB, std::max (1, w), std::max (1, h), false);
    s.thumbnailDirty = false;
    juce::Graphics g (s.thumbnail);
    g.fillAll (juce::Colour (0xFF0D1117u));

    const double length = s.lengthBeats < 0.01 ? 1.0 : s.lengthBeats;
    // Starts from the note span, where the lowest note is 0. Curves can bend beyond it on either
    // side, so they are sampled below to widen the range.
    double lo = 0.0, hi = (double) s.pitchSpan;
    for (const auto& n : s.notes)
    {
        if (n.pitchPoints.empty())
        {
            lo = std::min (lo, (double) n.pitch);
            hi = std::max (hi, (double) n.pitch);
            continue;
        }
        for (int i = 0; i <= 20; ++i)
        {
            const double p = n.pitch + evaluatePitchPoints (n.pitchPoints, i / 20.0);
            lo = std::min (lo, p);
            hi = std::max (hi, p);
        }
    }
    // One more than the distance, so each pitch has a row: 0 to 7 gives 8 rows, and a single pitch
    // gives 1 instead of a division by zero.
    const double range = std::max (hi - lo + 1.0, 1.0);
    const float innerW = (float) (w - 6), innerH = (float) (h - 6);
    const float r = std::max (innerH / (float) (range + 1.0), 2.0f);
    // Pitches grow upwards while y grows downwards. At height 60, with 8 rows and `lo` at 0, pitch
    // 0 lands at 3 + 54 - 3.375 = 53.625, the middle of the bottom row.
    const auto yOf = [&] (double p) { return 3.0f + innerH - (float) ((p - lo + 0.5) / range) * innerH; };
    // Moves a channel a sixth of the way to 255: 105 becomes 130 and 255 stays.
    const auto lighter = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - c) * 0.8333333); };
    const auto outline = juce::Colour (lighter (accent.getRed()), lighter (accent.getGreen()), lighter (accent.getBlue()), accent.getAlpha());

    for (const auto& n : s.notes)
    {
        const float width = std::max ((float) (n.length / length) * innerW, 2.0f);
        const float x0 = (float) (n.time / length) * innerW;
        if (n.pitchPoints.empty())
        {
            const juce::Rectangle<float> bar (3.0f + x0, yOf (n.pitch) - r / 2.0f, width, r);
            g.setColour (accent);
            g.fillRoundedRectangle (bar, 1.5f);
            g.setColour (outline);
            g.drawRoundedRectangle (bar, 1.5f, 0.5f);
            continue;
        }
        // About one step every two pixels, but at least 8, so a short note still shows its curve:
        // a width of 40 gives 20 steps.
        const int steps = std::max ((int) (width / 2.0f), 8);
        juce::Path band;
        const auto at = [&] (int i) {
            const double t = (double) i / steps;
            return juce::Point<float> (3.0f + x0 + (float) t * width, yOf (n.pitch + evaluatePitchPoints (n.pitchPoints, t)));
        };
        for (int i = 0; i <= steps; ++i)
        {
            const auto p = at (i).translated (0.0f, -r / 2.0f);
            if (i == 0)
                band.startNewSubPath (p);
            else
                band.lineTo (p);
        }
        // Back along the lower edge from right to left, so that both edges form one closed outline
        // without crossing.
        for (int i = steps; i >= 0; --i)
            band.lineTo (at (i).translated (0.0f, r / 2.0f));
        band.closeSubPath();
        g.setColour (accent);
        g.fillPath (band);
        g.setColour (outline);
        g.strokePath (band, juce::PathStrokeType (0.5f));
    }
}

void renderStampThumbnail (Stamp& s, int w, int h)
{
    renderStampThumbnail (s, w, h, juce::Colour (PianoColors::accent()));
}

} // namespace quillotone
