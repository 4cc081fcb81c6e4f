/*
 * Turns a note's pitch curve into pixels: its outline, its Bezier handles and the arrowhead at its
 * end. Curve times are fractions of the note's length and values are offsets from its exact pitch.
 * ownBendOffsetAt supplies the curve to both getNoteShapePath and endHandleFor, while
 * sharedBendOffsetAt first picks one note among those covering a beat. endHandleFor computes the
 * boxes that drawEndHandle then paints, so it has to run first and return true.
 */
#include "pianoroll/paint/CurveHandles.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/paint/DrawingPrimitives.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

void drawPitchHandles (juce::Graphics& g, const RollView& v, const RollState& s, const PointSet* selected, const NoteData& n,
                       bool force)
{
    if (n.pitchPoints.empty())
        return;
    const auto isSelectedPoint = [&] (int i) { return selected != nullptr && selected->count ({ n.id, i }) > 0; };
    // Without force, at least one of this note's points must be selected; hovering alone is not
    // enough. With force, the loop below still asks each point to be selected or on the hovered
    // segment.
    if (!force)
    {
        bool any = false;
        for (int i = 0; i < (int) n.pitchPoints.size() && !any; ++i)
            any = isSelectedPoint (i);
        if (!any)
            return;
    }
    // An LFO being shaped on the note owns its curve: the point handles would only be in the way.
    if (s.selectedLfoNote == n.id || s.lfoDragNote == n.id)
        return;
    const int tool = s.currentTool;
    if (tool != 0 && tool != 1 && tool != 4 && tool != 5)
        return;

    const float x = v.beatToX (n.startBeat), w = v.getPixelsPerBeat() * (float) n.lengthBeats, rowH = v.getRowHeight();
    const double exact = n.exactPitch();
    const float centreY = v.pitchToY (exact) + rowH / 2.0f;
    // The index test matters because a segment also shows its right-hand point: an index of -1
    // would otherwise light up point 0 through the + 1 below.
    const bool hoveredHere = s.hoveredPointNote == n.id && s.hoveredPointIndex >= 0;
    const bool draggedHere = s.pointDragActive && s.selection.primaryNoteId == n.id;
    for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
    {
        const auto& p = n.pitchPoints[(size_t) i];
        if (!p.hasHandles())
            continue;
        // Hovered index i stands for the segment from point i to i + 1, so 2 shows points 2 and 3.
        // The drag test below uses the same pair and hides even selected points.
        const bool shown = isSelectedPoint (i) || (hoveredHere && (i == s.hoveredPointIndex || i == s.hoveredPointIndex + 1));
        if (!shown || (draggedHere && (i == s.draggedPointIndex || i == s.draggedPointIndex + 1)))
            continue;
        const juce::Point<float> at (x + w * (float) p.time, centreY + v.pitchSpanToPixels (exact, p.value));
        const auto handle = [&] (double hx, double hy) {
            if (hx == 0.0 && hy == 0.0)
                return;
            // hx is a fraction of the note's length and hy counts rows upwards, hence the minus:
            // on a note 200 pixels wide with 20 pixel rows, (0.1, 1) ends 20 pixels right of the
            // point and 20 above it.
            const juce::Point<float> end (at.x + w * (float) hx, at.y - rowH * (float) hy);
            drawStyledLine (g, at, end, juce::Colour (0xFFF97316u).withAlpha ((juce::uint8) 0x99), 1.0f, p.handlesBroken, 1.0f);
            drawDiamondMarker (g, end, 5.2f, juce::Colour (0xFFF97316u), 0.8f, 1.0f);
        };
        handle (p.handleInX, p.handleInY);
        handle (p.handleOutX, p.handleOutY);
    }
}

double ownBendOffsetAt (const NoteData& n, double beat)
{
    // A length this close to zero would blow up the division below, so such a note counts as
    // unbent.
    if (n.lengthBeats < 0.0001)
        return 0.0;
    // A reference start of zero or more replaces the note's own start as the origin of the curve.
    // From start 4 with length 2, beat 5 gives u = 0.5, and beats outside the note hold the value
    // at the nearer end.
    const double s = n.referenceStartBeat >= 0.0 ? n.referenceStartBeat : n.startBeat;
    const double u = std::clamp ((beat - s) / n.lengthBeats, 0.0, 1.0);
    // The first span in list order that covers u wins, with both ends included, so two spans
    // meeting at u resolve to the earlier entry. An LFO without generated points falls through to
    // the note's points.
    for (const auto& l : n.pitchLfos)
        if (l.startTime <= u && u <= l.endTime && !l.generatedPoints.empty())
            return evaluatePitchPoints (l.generatedPoints, u);
    return evaluatePitchPoints (n.pitchPoints, u);
}

double sharedBendOffsetAt (const NoteSequence::NoteList& notes, double beat)
{
    const NoteData* winner = nullptr;
    for (const auto& n : notes)
    {
        // Both ends count as covered, so at beat 4 a note from 0 to 4 and one from 4 to 8 both
        // compete; if both have pitch points, the later start takes it.
        if (n.ghosted || beat < n.startBeat || beat > n.endBeat())
            continue;
        if (winner == nullptr)
        {
            winner = &n;
            continue;
        }
        const bool curve = !n.pitchPoints.empty(), winnerCurve = !winner->pitchPoints.empty();
        // Having pitch points outranks start and id, so a later plain note does not cancel the
        // bend of an earlier curved one.
        if (curve != winnerCurve)
        {
            if (curve)
                winner = &n;
            continue;
        }
        if (n.startBeat > winner->startBeat || (n.startBeat == winner->startBeat && n.id > winner->id))
            winner = &n;
    }
    return winner != nullptr ? winner->pitchOffsetAt (beat) : 0.0;
}

juce::Path getNoteShapePath (const RollView& v, const NoteData& n, float defaultFraction)
{
    const float x = v.beatToX (n.startBeat), w = v.getPixelsPerBeat() * (float) n.lengthBeats, rowH = v.getRowHeight();
    const float y = v.pitchToY (n.exactPitch());
    juce::Path shape;
    if (n.pitchPoints.empty() && n.pitchLfos.empty())
    {
        shape.addRoundedRectangle (x, y, w, rowH, std::min (rowH * 0.3f, 3.0f));
        return shape;
    }
    // One segment for about every 3 pixels, held between 4 and 400: a note 150 pixels wide gets
    // 50, and very long notes stay bounded.
    const int count = std::clamp ((int) (w / 3.0f), 4, 400);
    juce::Path line;
    for (int i = 0; i <= count; ++i)
    {
        const double beat = n.startBeat + n.lengthBeats * i / count;
        const double value = ownBendOffsetAt (n, beat);
        // With folded rows a semitone need not equal one row, so the offset is the difference of
        // two mapped pitches. Otherwise it is a plain product: +2 at 20 pixel rows gives -40,
        // which is up.
        const float dy = v.foldedRowsActive ? v.pitchToY (n.exactPitch() + value) - y : (float) -value * rowH;
        const juce::Point<float> p (x + w * (float) i / (float) count, y + rowH * 0.5f + dy);
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    // A negative line width means the note has none of its own. The width is a fraction of the row
    // height, with a floor of 1.5 pixels so that thin rows keep a visible line.
    const float f = n.lineWidth >= 0.0f ? n.lineWidth : defaultFraction;
    juce::PathStrokeType (std::max (1.5f, f * rowH), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (shape, line);
    return shape;
}

bool endHandleFor (const RollView& v, const NoteData& n, bool active, EndHandle& out)
{
    // An LFO counts as a curve once it has generated points. When this returns false, out is left
    // untouched.
    const bool lfoCurve = std::any_of (n.pitchLfos.begin(), n.pitchLfos.end(), [] (const PitchLfo& l) { return !l.generatedPoints.empty(); });
    if (n.pitchPoints.empty() && !lfoCurve)
        return false;
    const float rowH = v.getRowHeight(), x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * v.getPixelsPerBeat();
    const float s = std::min (rowH + 2.0f, 24.0f);
    double value = 0.0;
    // A note bent by LFOs alone keeps value 0, which puts its handle level with the unbent pitch.
    if (!n.pitchPoints.empty() && n.lengthBeats >= 0.0001)
        value = ownBendOffsetAt (n, n.endBeat());
    const double base = n.exactPitch();
    const float hx = x + w + 12.0f;
    const float hy = v.pitchToY (base) + rowH / 2.0f + v.pitchSpanToPixels (base, value) - s / 2.0f;
    // The margin brings the pressable height to at least 28 pixels: a 12 pixel box gets 8 on each
    // side, and a 24 pixel one gets the minimum of 4. To the left it adds just 1 pixel, towards
    // the note's end.
    const float g = std::max ((28.0f - s) / 2.0f, 4.0f);
    out.hitArea = { hx - 1.0f, hy - g, s + g + 1.0f, s + 2.0f * g };
    out.box = { hx, hy, s, s };
    if (active)
    {
        // Growing by a tenth about the same centre changes the drawn box alone; hitArea stays as
        // it was, so hovering does not alter what a press hits.
        const float grown = 1.1f * s;
        out.box = { hx - (grown - s) / 2.0f, hy - (grown - s) / 2.0f, grown, grown };
    }
    return true;
}

void drawEndHandle (juce::Graphics& g, const EndHandle& h, juce::Colour c, bool active)
{
    const float a = active ? 1.0f : 0.45f;
    if (active)
    {
        // Moves a channel two sevenths of the way to white, so 115 becomes 155. The edge colour
        // below is taken after this and brightens with it.
        const auto lift = [] (juce::uint8 ch) { return (juce::uint8) (255 - (int) ((255 - ch) * 0.71428573f)); };
        c = juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()));
    }
    const juce::Colour e ((juce::uint8) (c.getRed() * 2 / 3), (juce::uint8) (c.getGreen() * 2 / 3), (juce::uint8) (c.getBlue() * 2 / 3));
    // The arrow is laid out on a 32 unit square, so a 24 pixel box gives u = 0.75 and a grown box
    // enlarges the arrow with it.
    const float u = h.box.getWidth() / 32.0f, hx = h.box.getX(), hy = h.box.getY();
    juce::Path arrow;
    arrow.startNewSubPath (hx + 11.0f * u, hy + 5.0f * u);
    arrow.lineTo (hx + 21.0f * u, hy + 15.0f * u);
    arrow.lineTo (hx + 11.0f * u, hy + 26.0f * u);
    arrow.lineTo (hx + 16.0f * u, hy + 15.0f * u);
    arrow.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.35f * a));
    g.fillPath (arrow, juce::AffineTransform::translation (1.0f, 1.5f));
    g.setColour (c.withAlpha (a));
    g.fillPath (arrow);
    g.setColour (e.withAlpha (a));
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.25f * a));
    g.fillPath (arrow, juce::AffineTransform::translation (-0.5f, -0.8f));
    // This second fill covers most of the white highlight and leaves it as a thin rim at the upper
    // left. At the inactive alpha the layers beneath still show through, so the order of these
    // passes affects the look.
    g.setColour (c.withAlpha (a));
    g.fillPath (arrow);
    g.setColour (e.withAlpha (0.7f * a));
    g.strokePath (arrow, juce::PathStrokeType (0.8f));
}

} // namespace quillotone
