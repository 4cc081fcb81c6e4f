// The lanes of the expression panel: velocity stems, and the pressure, slide and pan curves.
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/expression/ExpressionPaint.h"

#include "ui/NoteNames.h"
#include "ui/StyleFonts.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace quillotone
{
using namespace expression;

// Gives one stem per note, or one per slice for a chopped note, in the order of the note list. In
// release mode every stem carries the note's release velocity, slices included.
std::vector<VelocityStem> velocityStems (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes)
{
    std::vector<VelocityStem> stems;
    // Start beats that already have a stem, compared exactly: notes at 1.0 and 1.001 are two
    // starts and get a stem each.
    std::set<double> starts;
    const bool release = s.velocityLaneMode == 1;
    // The 5 px margin keeps stems just outside the visible range, so that a dot cut by the edge is
    // still drawn; the largest dot has a radius of 3 px.
    const float left = (float) v.keyColumnWidth - 5.0f, right = (float) v.width + 5.0f;
    for (const auto& n : notes)
    {
        const bool selected = s.selection.isSelected (n.id);
        const auto& cuts = n.chop.cutPositions;
        if (n.chopOn && cuts.size() >= 2)
        {
            // Neighbouring cuts bound a slice, so n cuts give n - 1 stems. Cuts at 0, 0.5 and 1
            // put stems at the note's start and its middle. Slices skip both the range test and
            // the chord test below.
            for (size_t i = 0; i + 1 < cuts.size(); ++i)
            {
                VelocityStem st { n.id, v.beatToX (n.startBeat + cuts[i] * n.lengthBeats), release ? n.releaseVelocity : n.velocity, selected, true };
                if (!release && !n.chop.velocityPoints.empty())
                {
                    // The curve is read at the middle of the slice, at 0.125 for cuts 0 and 0.25,
                    // and scales the note's velocity. A factor of 0.5 on velocity 100 gives 50; a
                    // factor of 0 gives 1, because the result is held within 1 to 127.
                    const double k = std::clamp (evaluateUnitCurve (n.chop.velocityPoints, (cuts[i] + cuts[i + 1]) * 0.5), 0.0, 1.0);
                    st.value = std::clamp ((int) std::lround (k * n.velocity), 1, 127);
                }
                stems.push_back (st);
            }
            continue;
        }
        const float x = v.beatToX (n.startBeat);
        if (x < left || x > right)
            continue;
        // Which note stands for a chord depends on list order: the first one seen takes the start,
        // and later ones are added only if selected. An unselected note followed by a selected one
        // at the same beat thus gives two stems.
        if (starts.count (n.startBeat) != 0 && !selected)
            continue; // a chord shows one stem unless its notes are selected
        starts.insert (n.startBeat);
        stems.push_back ({ n.id, x, release ? n.releaseVelocity : n.velocity, selected, false });
    }
    return stems;
}

void drawVelocityLane (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    drawLaneBackground (g, f, lane);
    const float kw = (float) f.view.keyColumnWidth;
    g.setFont (juraMediumFont (9.0f));
    for (int pc : { 25, 50, 75, 100 })
    {
        // Integer division turns the percentages into velocities 31, 63, 95 and 127.
        const float y = velocityToY (pc * 127 / 100, lane);
        g.setColour (juce::Colour (PianoColors::backgroundRaised()).withAlpha ((juce::uint8) 0x80));
        g.fillRect (juce::Rectangle<float> (kw, y, lane.getRight() - kw, 1.0f));
        g.setColour (juce::Colour (0xFF8A99ADu));
        g.drawText (juce::String (pc) + "%", juce::Rectangle<float> (2.0f, y - 6.0f, kw - 4.0f, 12.0f), juce::Justification::centredRight, false);
    }
    const int dragged = f.notePass != nullptr ? f.notePass->expression.velocityDragNoteId : -1;
    const auto noteColour = juce::Colour (f.colours.noteDefault), selectedColour = juce::Colour (0xFF38BDF8u);
    for (const auto& st : velocityStems (f.view, f.state, f.model.localNotes))
    {
        const float y = velocityToY (st.value, lane);
        const auto c = st.selected ? selectedColour : noteColour;
        g.setColour (st.slice && st.selected ? c.withAlpha ((juce::uint8) 0xD9) : c.withAlpha ((juce::uint8) 0xB2));
        g.fillRect (juce::Rectangle<float> (st.x - 0.5f, y, 1.0f, lane.getBottom() - y));
        // All slices of a note share its id, so dragging one enlarges the dots, and shows the
        // values, of all of them.
        const float r = st.noteId == dragged ? 3.0f : (st.slice ? 1.75f : 2.25f);
        g.setColour (c);
        g.fillEllipse (st.x - r, y - r, 2.0f * r, 2.0f * r);
        if (st.selected)
        {
            g.setColour (juce::Colour (f.colours.accent).withAlpha ((juce::uint8) 0xCC));
            g.drawEllipse (st.x - r, y - r, 2.0f * r, 2.0f * r, 1.0f);
        }
        if (st.selected || st.noteId == dragged)
        {
            g.setFont (juraMediumFont (10.0f));
            g.setColour (f.colours.lightTheme ? juce::Colour (17, 17, 17).withAlpha ((juce::uint8) 0xE6)
                                              : juce::Colour (249, 245, 241).withAlpha ((juce::uint8) 0xE6));
            g.drawText (juce::String (st.value), juce::Rectangle<float> (st.x - 15.0f, y - 16.0f, 30.0f, 12.0f), juce::Justification::centred, false);
        }
    }
}

namespace
{
// Any lane other than pressure and slide yields the pan points. The reference points into the
// note, so it holds only as long as the note itself.
const std::vector<PitchPoint>& lanePoints (const NoteData& n, int lane)
{
    return lane == pressure ? n.pressurePoints : (lane == slide ? n.slidePoints : n.panPoints);
}

// The lane's value at note time t: an expression LFO of the lane over t, else the lane's points.
double laneValueAt (const NoteData& n, int lane, double t)
{
    // An LFO numbers its lanes one below the panel: pressure is 1 here and 0 there. Both ends of
    // the span count as inside, and where LFOs overlap the first in the list wins.
    for (const auto& l : n.exprLfos)
        if (l.lane == lane - 1 && !l.generatedPoints.empty() && t >= l.startTime && t <= l.endTime)
            return evaluateUnitCurve (l.generatedPoints, t);
    return evaluateUnitCurve (lanePoints (n, lane), t);
}

void valueGrid (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    const float kw = (float) f.view.keyColumnWidth, h = lane.getHeight();
    // The taller the lane, the finer the lines: 320 px gives steps of 5 %, 200 px steps of 10 %
    // and 100 px steps of 25 %. With steps of 5 only every second line gets a label, which keeps
    // the text from crowding.
    const int step = h >= 300.0f ? 5 : (h >= 180.0f ? 10 : 25);
    g.setFont (juraMediumFont (9.0f));
    for (int pc = 0; pc <= 100; pc += step)
    {
        const float y = expressionValueToY (pc / 100.0, lane);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (juce::Rectangle<float> (kw, y, lane.getRight() - kw, 1.0f));
        if (pc % (step == 25 ? 25 : 10) == 0)
        {
            g.setColour (juce::Colour (0xFF8A99ADu));
            g.drawText (juce::String (pc) + "%", juce::Rectangle<float> (2.0f, y - 6.0f, kw - 4.0f, 12.0f), juce::Justification::centredRight, false);
        }
    }
    // The fractions are 6/11 and 1/11. They fit a scale on which the lane's height covers 1.1
    // value units with zero lying 0.1 above the bottom: (0.5 + 0.1) / 1.1 and 0.1 / 1.1. In a lane
    // of 220 px, zero is 20 px and the centre 120 px above the bottom. They must agree with
    // expressionValueToY(), or these lines part from the 0 % and 50 % grid lines.
    const float centre = lane.getBottom() - h * 0.54545456f, zero = lane.getBottom() - h * 0.09090909f;
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (juce::Rectangle<float> (kw, centre, lane.getRight() - kw, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillRect (juce::Rectangle<float> (kw, zero, lane.getRight() - kw, lane.getBottom() - zero));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (juce::Rectangle<float> (kw, zero, lane.getRight() - kw, 1.0f));
}

void timeGrid (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane, bool triplet)
{
    const auto& v = f.view;
    const float ppb = v.getPixelsPerBeat();
    const double bar = v.beatsPerBar();
    // The step grows as the view zooms out: at 120 px per beat or more a line falls every quarter
    // beat, from 60 every half, from 20 every beat, below that every bar. In triplet mode a
    // quarter becomes 1/3 of a beat and a half becomes 2/3.
    double step = ppb >= 120.0f ? 0.25 : (ppb >= 60.0f ? 0.5 : (ppb >= 20.0f ? 1.0 : bar));
    if (triplet)
        step = step <= 0.25 ? 1.0 / 3.0 : (step <= 0.5 ? 2.0 / 3.0 : 1.0);
    // Rounds the left edge down to a multiple of the step, so the lines stay tied to beat 0 while
    // the view scrolls. The first line can therefore land left of the key column, and the loop
    // skips it.
    const double first = std::max (0.0, std::floor (v.xToBeat ((float) v.keyColumnWidth) / step) * step);
    for (double b = first; ; b += step)
    {
        const float x = v.beatToX (b);
        // The loop's only exit: past the lane's right edge, or more than one step beyond the end
        // of the canvas.
        if (x > lane.getRight() || b > v.canvasLengthBeats + step)
            break;
        if (x < (float) v.keyColumnWidth)
            continue;
        const double inBar = std::fmod (b, bar);
        // Adding up thirds leaves small rounding errors, so a bar line may come out just below the
        // bar's length instead of at 0. Both sides are tested for that reason. Bars are drawn
        // strongest, whole beats weaker and the rest faintest.
        const float a = (inBar < 0.0001 || bar - inBar < 0.0001) ? 0.16f : (std::abs (b - std::round (b)) < 0.001 ? 0.09f : 0.04f);
        g.setColour (juce::Colours::white.withAlpha (a));
        g.fillRect (juce::Rectangle<float> (x, lane.getY(), 1.0f, lane.getHeight()));
    }
}
} // namespace

void drawLaneGrids (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    valueGrid (g, f, lane);
    timeGrid (g, f, lane, f.state.tripletGrid);
}

namespace
{
// The note's span in the lane: x of its start and its width in pixels.
struct Span
{
    float x0 = 0.0f, w = 0.0f;
    bool visible = false;
};
Span spanOf (const RollView& v, const NoteData& n, juce::Rectangle<float> lane)
{
    const float x0 = v.beatToX (n.startBeat), x1 = v.beatToX (n.startBeat + n.lengthBeats);
    // A visible span is at least 1 px wide and touches the lane. sampleCurve() divides by the
    // width and relies on this.
    return { x0, x1 - x0, x1 - x0 >= 1.0f && x1 >= lane.getX() && x0 <= lane.getRight() };
}

// The note's curve sampled at n + 1 points over its span (n = half its width, at least 2), only
// those the lane shows and one either side.
void sampleCurve (std::vector<juce::Point<float>>& out, const RollView& v, const NoteData& n, int laneIndex, Span s, juce::Rectangle<float> lane)
{
    out.clear();
    // One sample for about every 2 px: a note 400 px wide is divided into 200 steps. If the lane
    // shows its pixels 100 to 300, k runs from 49 to 151. The samples sit at fixed fractions of
    // the note, so scrolling doesn't move them along the curve. For a visible span at least one
    // sample always results.
    const int count = std::max (2, (int) (s.w * 0.5f));
    const int first = std::max (0, (int) std::floor ((lane.getX() - s.x0) / s.w * (float) count) - 1);
    const int last = std::min (count, (int) std::ceil ((lane.getRight() - s.x0) / s.w * (float) count) + 1);
    // A reference start of 0 or more sets where the curve's time begins. For a note at beat 2 with
    // length 4 and reference 1, the first sample reads the curve at (2 - 1) / 4 = 0.25, and
    // everything from beat 5 on reads it at 1.
    const double ref = n.referenceStartBeat >= 0.0 ? n.referenceStartBeat : n.startBeat;
    for (int k = first; k <= last; ++k)
    {
        const double beat = n.startBeat + n.lengthBeats * k / count;
        const double t = std::clamp ((beat - ref) / std::max (1.0e-9, n.lengthBeats), 0.0, 1.0);
        out.emplace_back (v.beatToX (beat), expressionValueToY (laneValueAt (n, laneIndex, t), lane));
    }
}

struct Fingerprint
{
    std::uint64_t h = 1469598103934665603ull;
    void add (std::uint64_t x) noexcept
    {
        h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 1099511628211ull;
    }
    void add (double d) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &d, sizeof bits);
        add (bits);
    }
    void add (float x) noexcept { add ((double) x); }
    // The cast through a signed 64-bit value picks the integer overload and gives negative
    // numbers, such as an id of -1, a well-defined bit pattern.
    void add (int x) noexcept { add ((std::uint64_t) (std::int64_t) x); }
    void add (const std::vector<PitchPoint>& pts) noexcept
    {
        // The count goes in first, so that points moving from one list to the next still change
        // the key even if the values follow in the same order.
        add ((std::uint64_t) pts.size());
        for (const auto& p : pts)
        {
            add (p.time);
            add (p.value);
            add (p.handleInX + 3.0 * p.handleInY);
            add (p.handleOutX + 3.0 * p.handleOutY);
        }
    }
};

struct FaintNote
{
    // Points into the model's note list, so a FaintNote is meant for the current paint only.
    const NoteData* note;
    Span span;
};

// The selected notes other than the current one that the lane shows; `any` tells whether there are
// such notes at all, shown or not.
std::vector<FaintNote> faintNotes (const RollFrame& f, juce::Rectangle<float> lane, bool& any)
{
    std::vector<FaintNote> out;
    const auto& sel = f.state.selection;
    any = false;
    if (sel.noteIds.empty())
        return out;
    out.reserve (sel.noteIds.size());
    for (const auto& n : f.model.localNotes)
        if (n.id != sel.primaryNoteId && sel.noteIds.count (n.id) != 0)
        {
            // Set before the visibility test: a selected note scrolled out of view still counts,
            // and drawExpressionLane() then doesn't ask the user to select one.
            any = true;
            if (const auto s = spanOf (f.view, n, lane); s.visible)
                out.push_back ({ &n, s });
        }
    return out;
}

// The faint notes' curves as one picture (see FaintCurveLayer): drawn again as kept while the notes,
// the view and the lane show the same.
void drawFaintCurves (juce::Graphics& g, const RollFrame& f, const std::vector<FaintNote>& notes, juce::Rectangle<float> lane, int laneIndex, juce::Colour colour)
{
    // The layer lives in the note pass and outlasts this paint. f.notePass is used unchecked;
    // drawExpressionLane() returns earlier when it is null.
    auto& layer = f.notePass->expression.faintCurves;
    const auto& v = f.view;
    const auto area = lane.toNearestInt().getIntersection (g.getClipBounds());
    Fingerprint key;
    key.add (laneIndex);
    key.add ((std::uint64_t) colour.getARGB());
    key.add (lane.getY());
    key.add (lane.getHeight());
    // The positions of beats 0 and 1 together capture both scroll and zoom, so a change in either
    // leads to a new picture.
    key.add (v.beatToX (0.0));
    key.add (v.beatToX (1.0));
    for (const auto& [n, span] : notes)
    {
        key.add (n->id);
        key.add (n->startBeat);
        key.add (n->lengthBeats);
        key.add (n->referenceStartBeat);
        key.add (lanePoints (*n, laneIndex));
        for (const auto& l : n->exprLfos)
            if (l.lane == laneIndex - 1)
            {
                key.add (l.startTime);
                key.add (l.endTime);
                key.add (l.generatedPoints);
            }
    }
    // Moves a hash of 0 to 1, so 0 is never stored as a key.
    if (key.h == 0)
        key.h = 1;
    // The area is compared apart from the key, since it also depends on the clip region: a repaint
    // with a different clip builds the picture anew even when the notes are unchanged.
    if (layer.key != key.h || layer.getArea() != area)
    {
        layer.begin (area);
        std::vector<juce::Point<float>> samples;
        for (const auto& [n, span] : notes)
        {
            sampleCurve (samples, v, *n, laneIndex, span, lane);
            layer.addCurve (samples);
        }
        // Both opacities are 40 % of the 0.12 and 0.8 that drawExpressionLane() uses for the
        // current note, which makes the others recede.
        layer.finish (colour, 0.12f * 0.4f, 0.8f * 0.4f);
        layer.key = key.h;
    }
    layer.draw (g);
}

// The expression LFOs of this lane on one note, dashed over their spans.
void drawLfoDashes (juce::Graphics& g, const NoteData& n, int laneIndex, Span s, juce::Rectangle<float> lane, juce::Colour colour)
{
    for (const auto& l : n.exprLfos)
    {
        const float a = s.x0 + s.w * (float) l.startTime, b = s.x0 + s.w * (float) l.endTime;
        // Spans below 2 px are left out, as are LFOs of other lanes and those without points.
        if (l.lane != laneIndex - 1 || l.generatedPoints.empty() || b - a < 2.0f)
            continue;
        juce::Path dash;
        // About one segment per 2 px, so a span of 30 px gets 15, and never fewer than 2. The
        // stroke that follows is turned into an outline of dashes 4 px long with gaps of 3 px,
        // which is why it is filled and not stroked.
        const int segs = std::max (2, (int) ((b - a) / 2.0f));
        for (int k = 0; k <= segs; ++k)
        {
            const double t = l.startTime + (l.endTime - l.startTime) * k / segs;
            const juce::Point<float> pt (s.x0 + s.w * (float) t, expressionValueToY (evaluateUnitCurve (l.generatedPoints, t), lane));
            k == 0 ? dash.startNewSubPath (pt) : dash.lineTo (pt);
        }
        juce::Path dashed;
        const float pattern[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, dash, pattern, 2);
        g.setColour (colour);
        g.fillPath (dashed);
    }
}
} // namespace

// Paints from back to front: background and grids, the other selected notes, the current note with
// its points, then the selection box and the hover ring on top. Without a note pass only the
// background and grids appear.
void drawExpressionLane (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    drawLaneBackground (g, f, lane);
    valueGrid (g, f, lane);
    timeGrid (g, f, lane, f.state.tripletGrid);
    if (f.notePass == nullptr)
        return;
    const auto& p = f.notePass->expression;
    const int laneIndex = p.lane;
    // The index is clamped to 0 to 3, so a higher lane number takes the colour of lane 3.
    const auto colour = juce::Colour (laneColours[(size_t) std::clamp (laneIndex, 0, 3)]);
    const auto& v = f.view;
    const int current = f.state.selection.primaryNoteId;
    bool any = false;
    const auto faint = faintNotes (f, lane, any);
    if (!faint.empty())
    {
        drawFaintCurves (g, f, faint, lane, laneIndex, colour);
        if (!f.state.lfoDisplayOff)
            for (const auto& [n, span] : faint)
                drawLfoDashes (g, *n, laneIndex, span, lane, colour);
    }
    std::vector<juce::Point<float>> samples;
    for (const auto& n : f.model.localNotes)
    {
        if (n.id != current)
            continue;
        any = true;
        const auto s = spanOf (v, n, lane);
        if (!s.visible)
            continue;
        const float x0 = s.x0, w = s.w;
        sampleCurve (samples, v, n, laneIndex, s, lane);
        juce::Path curve, area;
        curve.startNewSubPath (samples.front());
        area.startNewSubPath (samples.front().x, lane.getBottom());
        for (const auto& pt : samples)
        {
            // The first sample already started the curve. The area started below it on the lane's
            // bottom edge, so it needs a line to every sample, the first included.
            if (&pt != &samples.front())
                curve.lineTo (pt);
            area.lineTo (pt);
        }
        area.lineTo (samples.back().x, lane.getBottom());
        area.closeSubPath();
        g.setColour (colour.withAlpha (0.12f));
        g.fillPath (area);
        g.setColour (colour.withAlpha (0.8f));
        g.strokePath (curve, juce::PathStrokeType (1.5f));
        if (!f.state.lfoDisplayOff)
            drawLfoDashes (g, n, laneIndex, s, lane, colour);

        const auto& pts = lanePoints (n, laneIndex);
        // The selection stores point indices, which mean something only for the note they were
        // taken from.
        const bool ownSelection = p.lanePointSelectionNoteId == n.id;
        for (int i = 0; i < (int) pts.size(); ++i)
        {
            const auto& pt = pts[(size_t) i];
            const juce::Point<float> at (x0 + w * (float) pt.time, expressionValueToY (pt.value, lane));
            const bool selected = ownSelection && p.lanePointSelection.count (i) != 0;
            const bool dragged = p.pointDragging && p.pointDragNoteId == n.id && p.pointDragIndex == i;
            // During a handle drag the neighbours show their handles too: dragging at point 4
            // reveals those of 3, 4 and 5. A bend of segment 2 likewise reveals points 2 and 3.
            const bool nearHandleDrag = p.handleDragging && p.handleNoteId == n.id && std::abs (p.handlePointIndex - i) <= 1;
            const bool bentEnd = p.bendDragging && p.bendNoteId == n.id && (i == p.bendSegment || i == p.bendSegment + 1);
            if (pt.hasHandles() && (selected || dragged || nearHandleDrag || bentEnd))
                for (const bool in : { true, false })
                {
                    const double hx = in ? pt.handleInX : pt.handleOutX, hy = in ? pt.handleInY : pt.handleOutY;
                    if (hx == 0.0 && hy == 0.0)
                        continue;
                    // Handles are offsets from their point in note time and value, so x scales
                    // with the note's width and y with the lane's height over 1.1, upwards being
                    // negative. With a width of 200 and a height of 220, an offset of (0.1, 0.1)
                    // ends 20 px to the right and 20 px up.
                    const juce::Point<float> end (at.x + (float) hx * w, at.y - lane.getHeight() * (float) hy / 1.1f);
                    g.setColour (colour.withAlpha ((juce::uint8) 0x80));
                    if (pt.handlesBroken)
                    {
                        const float dashes[] = { 4.0f, 3.0f };
                        g.drawDashedLine ({ at, end }, dashes, 2, 1.0f);
                    }
                    else
                        g.drawLine ({ at, end }, 1.0f);
                    g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
                    g.fillPath (diamondPath (end, 3.8f));
                    g.setColour (juce::Colours::white.withAlpha (0.7f));
                    g.strokePath (diamondPath (end, 3.8f), juce::PathStrokeType (1.0f));
                }
            const float r = dragged ? 3.0f : 2.25f;
            g.setColour (selected ? juce::Colour (0xFFFBBF24u) : colour);
            g.fillEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r);
        }
        if (p.noteRangeActive && p.noteRangeNoteId == n.id)
        {
            // The range may have been drawn from right to left, so its ends are sorted first;
            // otherwise the width could be negative.
            const float a = x0 + w * (float) std::min (p.noteRangeStart, p.noteRangeEnd), b = x0 + w * (float) std::max (p.noteRangeStart, p.noteRangeEnd);
            g.setColour (juce::Colour (0x18FF3333u));
            g.fillRect (juce::Rectangle<float> (a, lane.getY(), b - a, lane.getHeight()));
            g.setColour (juce::Colour (0x66FF3333u));
            g.fillRect (juce::Rectangle<float> (a, lane.getY(), 1.0f, lane.getHeight()));
            g.fillRect (juce::Rectangle<float> (b - 1.0f, lane.getY(), 1.0f, lane.getHeight()));
        }
    }
    if (p.boxSelecting)
    {
        // Built from two opposite corners, which the constructor puts in order, so the drag may go
        // in any direction.
        const auto box = juce::Rectangle<float> (p.boxStart, p.boxEnd);
        g.setColour (juce::Colour (0x30FBBF24u));
        g.fillRect (box);
        g.setColour (juce::Colour (0x90FBBF24u));
        g.drawRect (box, 1.0f);
    }
    // Shown only when there is neither a current note nor another selected one in the model; notes
    // merely out of view don't bring it up.
    if (!any)
    {
        g.setFont (juraMediumFont (12.0f));
        g.setColour (juce::Colour (f.colours.lightTheme ? 0xFF555555u : 0xFFC5BEB0u).withAlpha ((juce::uint8) 0x80));
        g.drawText ("Select a note to edit expression", lane, juce::Justification::centred, false);
    }
    drawHoverPointRing (g, f, lane);
}

} // namespace quillotone
