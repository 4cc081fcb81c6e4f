/*
 * Draws an envelope of points over time 0 to 1 and lets the mouse edit it, with all editing done
 * directly on the shared points list. mouseDown decides what a press has caught and stores it in
 * selectedIndex and target; mouseDrag hands the movement to dragPoint or dragHandle, and mouseUp
 * ends the gesture. A left press on a point or handle also starts a hold, which the timer and the
 * drag both advance through checkHold. Edits finish in changed(), which repaints and tells the
 * listener. Painting and hit testing share toPixel and handleEnd, so what is drawn is also where
 * it can be grabbed.
 */
#include "pianoroll/dialogs/WaveformCanvas.h"

#include "model/CurveEvaluation.h"
#include "model/LfoShapes.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
    // The list has to stay in ascending time: rotatePhase searches it for the segment around its
    // cut, and dragPoint takes the entries beside a point as its limits in time.
    bool sortByTime (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; }

    // std::clamp requires its lower bound first, and minValue may be the larger of the two on an
    // upside-down scale, so the bounds are put in order here.
    double clampBetween (double v, double a, double b) { return std::clamp (v, std::min (a, b), std::max (a, b)); }

    void clearHandles (PitchPoint& p) { p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0; }
} // namespace

WaveformCanvas::WaveformCanvas() : curveColour (PianoColors::accent())
{
    // The clock is a replaceable function so that hold timing can be driven from outside; now()
    // falls back to the system counter if it is emptied.
    holdClock = [] { return juce::Time::getMillisecondCounter(); };
    setShape (lfoShapeSine());
}

juce::uint32 WaveformCanvas::now() const { return holdClock ? holdClock() : juce::Time::getMillisecondCounter(); }

// May be negative when minValue exceeds maxValue, which flips the vertical mapping in both
// directions alike.
double WaveformCanvas::range() const noexcept
{
    // A zero range would divide by zero in every mapping; it draws as a unit range instead.
    const double r = maxValue - minValue;
    return r != 0.0 && std::isfinite (r) ? r : 1.0;
}

// The listener runs synchronously and may itself replace the points, so callers that go on using
// selectedIndex afterwards have to check it again.
void WaveformCanvas::changed()
{
    repaint();
    if (onChange)
        onChange();
}

// The selection, the drag and the hold all refer to the old list by index, so they are dropped
// before the listener hears of the new shape.
void WaveformCanvas::setShape (std::vector<PitchPoint> shape)
{
    points = std::move (shape);
    selectedIndex = -1;
    dragging = false;
    target = Target::point;
    middleMadeHandles = pullingHandles = false;
    cancelHold();
    changed();
}

// Mirrors the shape in time. What arrived at a point now leaves it, so the handles swap sides and
// their time offsets change sign while the value offsets stay. A point at 0.25 with an out-handle
// of (0.1, 0.3) ends at 0.75 with an in-handle of (-0.1, 0.3).
void WaveformCanvas::reverseShape()
{
    for (auto& p : points)
    {
        // Copied first, because the assignments below overwrite both handles while still needing
        // their old values.
        const double inX = p.handleInX, inY = p.handleInY, outX = p.handleOutX, outY = p.handleOutY;
        p.time = 1.0 - p.time;
        p.handleInX = -outX;
        p.handleInY = outY;
        p.handleOutX = -inX;
        p.handleOutY = inY;
    }
    std::stable_sort (points.begin(), points.end(), sortByTime);
    selectedIndex = -1;
    changed();
}

// Moves the shape later by a fraction of a cycle, wrapping what passes the end round to the start.
// The curve is cut at 1 - frac: the part after the cut comes first, then the part before it, with
// the old ends meeting at frac. For 0.25 the cut is 0.75, so a point at 0.9 goes to 0.15 and one
// at 0.5 to 0.75.
void WaveformCanvas::rotatePhase (double cycles)
{
    const int n = (int) points.size();
    if (n < 2 || !std::isfinite (cycles))
        return;
    // floor rounds downwards, so negative shifts wrap too: -0.25 becomes 0.75. A whole number of
    // cycles leaves nothing to do and returns without calling the listener.
    const double frac = cycles - std::floor (cycles);
    if (frac < 1.0e-9)
        return;
    const double cut = 1.0 - frac;
    auto list = points;
    // A point already sitting at the cut is reused, since splitting there would create a second
    // point at practically the same time.
    int k = -1;
    for (int i = 0; i < n && k < 0; ++i)
        if (std::abs (list[(size_t) i].time - cut) <= 1.0e-6)
            k = i;
    if (k < 0)
    {
        int seg = -1;
        for (int i = 0; i + 1 < n && seg < 0; ++i)
            if (list[(size_t) i].time < cut && cut < list[(size_t) i + 1].time)
                seg = i;
        // No segment spans the cut, for instance when the points do not reach that far; the shape
        // is left untouched.
        if (seg < 0)
            return;
        auto& a = list[(size_t) seg];
        auto& b = list[(size_t) seg + 1];
        PitchPoint cutPoint;
        cutPoint.time = cut;
        // Without handles on either side the segment is a straight line, and plain interpolation
        // gives the value at the cut.
        if (a.handleOutX == 0.0 && a.handleOutY == 0.0 && b.handleInX == 0.0 && b.handleInY == 0.0)
            cutPoint.value = a.value + (b.value - a.value) * (cut - a.time) / (b.time - a.time);
        else
        {
            using P = juce::Point<double>;
            // The end points and control points are copied as absolute positions, so the handles
            // of a and b can be rewritten further down without disturbing the calculation.
            const P p0 { a.time, a.value }, p3 { b.time, b.value };
            const P p1 = p0 + P { a.handleOutX, a.handleOutY }, p2 = p3 + P { b.handleInX, b.handleInY };
            const auto xAt = [&] (double u) {
                const double m = 1.0 - u;
                return m * m * m * p0.x + 3.0 * m * m * u * p1.x + 3.0 * m * u * u * p2.x + u * u * u * p3.x;
            };
            // Finds the curve parameter whose time is the cut. The segment starts before the cut
            // and ends after it, so a crossing lies between lo and hi at the start, and each
            // halving keeps one bracketed. After 48 halvings the bracket is about 2^-48 wide.
            double lo = 0.0, hi = 1.0;
            for (int step = 0; step < 48; ++step)
            {
                const double mid = 0.5 * (lo + hi);
                (xAt (mid) < cut ? lo : hi) = mid;
            }
            // De Casteljau's construction at u splits the cubic into two cubics that together
            // trace the same curve. The intermediate points become the new control points, which
            // are stored as offsets from the point they belong to; the facing handles of a and b
            // shrink to match.
            const double u = 0.5 * (lo + hi);
            const auto lerp = [u] (P from, P to) { return from + (to - from) * u; };
            const P p01 = lerp (p0, p1), p12 = lerp (p1, p2), p23 = lerp (p2, p3);
            const P left = lerp (p01, p12), right = lerp (p12, p23), at = lerp (left, right);
            cutPoint.time = cut; // the bisection lands within rounding of it; the cut is exact
            cutPoint.value = at.y;
            cutPoint.handleInX = left.x - at.x;
            cutPoint.handleInY = left.y - at.y;
            cutPoint.handleOutX = right.x - at.x;
            cutPoint.handleOutY = right.y - at.y;
            a.handleOutX = p01.x - p0.x;
            a.handleOutY = p01.y - p0.y;
            b.handleInX = p23.x - p3.x;
            b.handleInY = p23.y - p3.y;
        }
        // Inserting can move the elements, so the references a and b must not be used from here
        // on.
        list.insert (list.begin() + seg + 1, cutPoint);
        k = seg + 1;
    }
    const int m = (int) list.size();
    const auto& kp = list[(size_t) k];
    std::vector<PitchPoint> out;
    out.reserve ((size_t) m + 2);
    // The point at the cut becomes both ends of the result: the start takes its value and outgoing
    // handle, and the end below takes the same value with the incoming handle. The curve therefore
    // still joins up across the wrap.
    PitchPoint first;
    first.time = 0.0;
    first.value = kp.value;
    first.handleOutX = kp.handleOutX;
    first.handleOutY = kp.handleOutY;
    first.handlesBroken = kp.handlesBroken;
    out.push_back (first);
    // Stops before the last point, because that one is merged with the first into the seam.
    for (int i = k + 1; i <= m - 2; ++i)
    {
        auto p = list[(size_t) i];
        p.time -= cut;
        out.push_back (p);
    }
    // The old end and old start now share one time and become a single point. Differing values are
    // averaged, so ends at 0.2 and 0.6 meet at 0.4, while the handles keep the curve's direction
    // on either side.
    PitchPoint seam;
    seam.time = frac;
    seam.value = (list.back().value + list.front().value) / 2.0;
    seam.handleInX = list.back().handleInX;
    seam.handleInY = list.back().handleInY;
    seam.handleOutX = list.front().handleOutX;
    seam.handleOutY = list.front().handleOutY;
    seam.handlesBroken = list.front().handlesBroken;
    out.push_back (seam);
    // Starts at 1, as the old first point is already in the seam, and stops before k, which
    // supplies the two new ends.
    for (int i = 1; i <= k - 1; ++i)
    {
        auto p = list[(size_t) i];
        p.time += frac;
        out.push_back (p);
    }
    PitchPoint last;
    last.time = 1.0;
    last.value = kp.value;
    last.handleInX = kp.handleInX;
    last.handleInY = kp.handleInY;
    last.handlesBroken = kp.handlesBroken;
    out.push_back (last);
    points = std::move (out);
    selectedIndex = -1;
    changed();
}

// Leaves a margin of 5% of the height above and below the value range, so points at the limits can
// still be seen and grabbed. At a height of 200, minValue lies at 190 and maxValue at 10.
juce::Point<float> WaveformCanvas::toPixel (double t, double v) const noexcept
{
    const double w = getWidth(), h = getHeight();
    return { (float) (w * t), (float) (h - 0.9 * h * (v - minValue) / range() - 0.05 * h) };
}

double WaveformCanvas::timeAt (float x) const noexcept { return getWidth() > 0 ? x / (double) getWidth() : 0.0; }

// The inverse of toPixel's vertical mapping; the two have to change together or points will jump
// when grabbed. Positions inside the margins give values outside the range, so callers clamp the
// result.
double WaveformCanvas::valueAt (float y) const noexcept
{
    const double h = std::max (1, getHeight());
    return minValue + range() * (0.95 * h - y) / (0.9 * h);
}

// The pixel position of a handle's tip, with side 1 for the outgoing handle and any other for the
// incoming one. Handles are offsets from their point in time and value, so they scale by the width
// and by the pixels per value unit; the minus sign is there because pixel y grows downwards.
juce::Point<float> WaveformCanvas::handleEnd (int index, int side) const noexcept
{
    if (index < 0 || index >= (int) points.size())
        return {};
    const auto& p = points[(size_t) index];
    const auto at = toPixel (p.time, p.value);
    const double perValue = 0.9 * getHeight() / range();
    const double hx = side > 0 ? p.handleOutX : p.handleInX, hy = side > 0 ? p.handleOutY : p.handleInY;
    return { (float) (at.x + getWidth() * hx), (float) (at.y - perValue * hy) };
}

//==================================================================================================
void WaveformCanvas::paintGrid (juce::Graphics& g, float s) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const int cols = gridColumns;
    for (int i = 1; i <= cols - 1; ++i)
    {
        const int half = std::max (1, cols / 2), quarter = cols / 4;
        const float alpha = i == half ? 0.14f : (quarter >= 1 && i % quarter == 0) ? 0.10f : (i % 2 ? 0.035f : 0.06f);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect ((float) (int) (i * w / cols), 0.0f, 1.0f, h);
    }
    const int rows = std::max (1, gridRows);
    for (int i = 1; i <= rows - 1; ++i)
    {
        const int quarter = rows / 4;
        // Quarter rows are marked from 8 rows upwards; below that quarter is at most 1 and every
        // row would count as one.
        const float alpha = i == rows / 2 ? 0.14f : (quarter >= 2 && i % quarter == 0) ? 0.10f : (i % 2 ? 0.04f : 0.06f);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (0.0f, (float) (int) toPixel (0.0, minValue + i * (maxValue - minValue) / rows).y, w, 1.0f);
    }
    const float dashes[] = { 3.0f * s, 4.0f * s };
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    for (const double v : { maxValue, minValue })
    {
        const float y = toPixel (0.0, v).y;
        g.drawDashedLine ({ 0.0f, y, w, y }, dashes, 2, 1.0f);
    }
}

void WaveformCanvas::paintLabels (juce::Graphics& g, float s) const
{
    if (topLabel.isEmpty() && bottomLabel.isEmpty())
        return;
    const auto font = juraSemiBoldFont (9.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    const int fh = (int) std::ceil (font.getHeight());
    const int left = juce::roundToInt (5.0f * s), top = juce::roundToInt (3.0f * s), right = juce::roundToInt (4.0f * s);
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto widthOf = [&font] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)) + 2; };
    if (topLabel.isNotEmpty())
    {
        // The 26 is the link button's width of 14, its margin of 8 and the 4 by which its backing
        // extends to the left, as laid out in paintLinkButton.
        const int room = std::max (0, (int) (w - 26.0f * s) - right - left); // leaves the link button clear
        g.drawText (topLabel, left, top, std::min (widthOf (topLabel), room), fh, juce::Justification::centredLeft, true);
    }
    if (bottomLabel.isNotEmpty())
    {
        const int room = std::max (0, (int) w - right - left);
        g.drawText (bottomLabel, left, (int) (h - (float) top - (float) fh), std::min (widthOf (bottomLabel), room), fh,
                    juce::Justification::centredLeft, true);
    }
}

void WaveformCanvas::paintPoints (juce::Graphics& g, float s) const
{
    const int n = (int) points.size();
    const auto showsHandles = [&] (int i) {
        if (!validSelection() || !points[(size_t) i].hasHandles())
            return false;
        // The two ends are one joint of a cyclic shape: either selected shows both.
        const bool endSelected = selectedIndex == 0 || selectedIndex == n - 1;
        return i == selectedIndex || (endSelected && (i == 0 || i == n - 1));
    };
    for (int i = 0; i < n; ++i)
    {
        const auto& p = points[(size_t) i];
        const auto at = toPixel (p.time, p.value);
        if (showsHandles (i))
        {
            const float dashes[] = { 4.0f * s, 3.0f * s };
            const auto handleColour = juce::Colours::white.withAlpha ((juce::uint8) 0x80);
            for (const int side : { -1, 1 })
            {
                g.setColour (handleColour);
                const juce::Line<float> line (at, handleEnd (i, side));
                if (p.handlesBroken)
                    g.drawDashedLine (line, dashes, 2, 1.0f * s);
                else
                    g.drawLine (line, 1.0f * s);
            }
            // The markers come in a second pass, so that they cover the ends of both lines.
            for (const int side : { -1, 1 })
                drawDiamondMarker (g, handleEnd (i, side), 3.9f * s, handleColour, 0.85f, 1.0f * s);
        }
        const bool selected = i == selectedIndex;
        const float d = (selected ? 8.0f : 6.0f) * s;
        g.setColour (selected ? juce::Colours::white : juce::Colour (curveColour));
        g.drawEllipse (at.x - d / 2, at.y - d / 2, d, d, 1.6f * s);
        const float dot = 0.42f * d;
        g.fillEllipse (at.x - dot / 2, at.y - dot / 2, dot, dot);
    }
}

// Shows how far a hold has come. Nothing appears for the first 120 ms, so a plain click does not
// flash a ring; it then fills over 280 ms and closes at the 400 ms where checkHold fires. At 260
// ms it is half full.
void WaveformCanvas::paintHoldRing (juce::Graphics& g, float s) const
{
    if (hold.kind == HoldKind::none || !validSelection())
        return;
    float progress = 1.0f, alpha = 0.95f;
    if (hold.fired)
    {
        // A handle's break or join has already happened once its hold fires, so its ring goes
        // away. A point's ring stays full to show that dragging will now pull out handles.
        if (hold.kind == HoldKind::handle)
            return;
    }
    else
    {
        // The unsigned subtraction stays correct when the millisecond counter wraps round to zero.
        const double elapsed = (double) (juce::uint32) (now() - hold.start);
        if (elapsed < 120.0)
            return;
        progress = (float) std::clamp ((elapsed - 120.0) / 280.0, 0.0, 1.0);
        alpha = 0.75f;
    }
    const bool onHandle = hold.kind == HoldKind::handle;
    const auto& p = points[(size_t) selectedIndex];
    const auto centre = onHandle ? handleEnd (selectedIndex, hold.side) : toPixel (p.time, p.value);
    const float radius = onHandle ? 3.9f * s + 6.0f * s : 4.0f * s + 6.0f * s;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, progress * juce::MathConstants<float>::twoPi, true);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.strokePath (arc, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Also records the button's rectangle, which mouseDown uses for its hit test, so the button can be
// pressed once it has been painted.
void WaveformCanvas::paintLinkButton (juce::Graphics& g, float s)
{
    if (points.empty())
        return;
    const float w = (float) getWidth();
    linkButton = { w - 14.0f * s - 8.0f * s, 6.0f * s, 14.0f * s, 14.0f * s };
    const auto back = linkButton.expanded (4.0f * s);
    g.setColour (juce::Colour (0xC0080C14));
    g.fillRoundedRectangle (back, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (back, 3.0f * s, 0.8f * s);
    drawLinkIcon (g, linkButton, juce::Colour (tiedEndpoints ? 0xFF22C55E : 0x9994A3B8));
}

void WaveformCanvas::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (0xFF050508));
    paintGrid (g, s);
    paintLabels (g, s);
    const int n = (int) w;
    // With one pixel column or none, the division by n - 1 below would fail. One sample per
    // column, with both ends included, puts t = 0 on the first column and t = 1 on the last.
    if (n >= 2)
    {
        juce::Path curve;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / (double) (n - 1);
            const float y = toPixel (t, evaluateEnvelopeCurve (points, t)).y;
            if (i == 0)
                curve.startNewSubPath ((float) i, y);
            else
                curve.lineTo ((float) i, y);
        }
        g.setColour (juce::Colour (curveColour));
        g.strokePath (curve, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // While a handle is locked to an axis, a guide line through its point shows which one.
    if (dragging && target != Target::point && shownLock != Lock::none && validSelection())
    {
        const auto at = toPixel (points[(size_t) selectedIndex].time, points[(size_t) selectedIndex].value);
        g.setColour (juce::Colour (curveColour).withAlpha ((juce::uint8) 0x8C));
        if (shownLock == Lock::horizontal)
            g.fillRect (0.0f, at.y, w, 1.0f);
        else
            g.fillRect (at.x, 0.0f, 1.0f, h);
    }
    if (validSelection() && points[(size_t) selectedIndex].hasHandles())
    {
        const juce::String hint ("Handle: hold = break / join   double-click = remove   Shift = lock axis");
        const auto font = juraMediumFont (9.0f);
        const int top = juce::roundToInt (3.0f * s);
        const int tw = (int) std::ceil (font.getStringWidthFloat (hint)), fh = (int) std::ceil (font.getHeight());
        // The hint shares the bottom edge with the bottom label, so the label's width is set aside
        // and the hint is left out when both do not fit.
        const int reserve = bottomLabel.isNotEmpty()
                                ? juce::roundToInt (14.0f * s) + (int) std::ceil (juraSemiBoldFont (9.0f).getStringWidthFloat (bottomLabel))
                                : 0;
        if (2 * top + 2 + tw + reserve < (int) w)
        {
            g.setFont (font);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x52));
            g.drawText (hint, (int) w - 2 * top - (tw + 2), (int) h - top - fh, tw + 2, fh, juce::Justification::centredRight, false);
        }
    }
    paintPoints (g, s);
    paintHoldRing (g, s);
    g.setColour (juce::Colour (0xFF252530));
    g.drawRect (getLocalBounds(), 1);
    paintLinkButton (g, s);
}

//==================================================================================================
void WaveformCanvas::startHold (HoldKind kind, int side, juce::Point<float> position)
{
    hold = { kind, false, side, now(), position };
    // The short interval keeps the ring moving smoothly; the hold is judged by the clock and not
    // by counting ticks.
    startTimer (16);
}

// Ends the hold whether or not it has fired, and repaints if there was one so that its ring
// disappears.
void WaveformCanvas::cancelHold()
{
    stopTimer();
    const bool wasActive = hold.kind != HoldKind::none;
    hold.kind = HoldKind::none;
    hold.fired = false;
    hold.side = 0;
    if (wasActive)
        repaint();
}

// Fires a hold once it is 400 ms old. Both the timer and mouseDrag call this, so a late tick does
// not lose a hold; the fired flag keeps it from acting twice.
void WaveformCanvas::checkHold()
{
    if (hold.kind == HoldKind::none || hold.fired || (juce::uint32) (now() - hold.start) < 400)
        return;
    if (!validSelection())
        return cancelHold();
    hold.fired = true;
    stopTimer();
    if (hold.kind == HoldKind::point)
        return repaint(); // the ring shows full; the drag now pulls out handles
    auto& p = points[(size_t) selectedIndex];
    const bool joining = p.handlesBroken;
    p.handlesBroken = !p.handlesBroken;
    // Breaking leaves both handles where they are. Joining makes the other handle the mirror image
    // of the one being held: an out-handle held at (0.1, 0.2) gives an in-handle of (-0.1, -0.2).
    if (joining)
    {
        if (hold.side > 0)
            p.handleInX = -p.handleOutX, p.handleInY = -p.handleOutY;
        else
            p.handleOutX = -p.handleInX, p.handleOutY = -p.handleInY;
    }
    changed();
}

void WaveformCanvas::timerCallback()
{
    checkHold();
    if (isHoldPending())
        repaint();
}

//==================================================================================================
void WaveformCanvas::mouseDown (const juce::MouseEvent& e)
{
    const float s = currentUiScaleFactor();
    const auto mouse = e.getPosition().toFloat();
    const bool left = e.mods.isLeftButtonDown();
    cancelHold();
    pullingHandles = false;
    shownLock = Lock::none;
    const int n = (int) points.size();
    const auto distanceTo = [&] (int i) { return toPixel (points[(size_t) i].time, points[(size_t) i].value).getDistanceFrom (mouse); };

    if (e.mods.isMiddleButtonDown() || (left && e.mods.isAltDown()))
    {
        int hit = -1;
        for (int i = 0; i < n && hit < 0; ++i)
            if (distanceTo (i) <= 10.0f * s)
                hit = i;
        if (hit < 0)
            return;
        selectedIndex = hit;
        target = Target::outHandle;
        dragging = true;
        // Set even when the point already had handles. If the press ends without a drag, mouseUp
        // clears them, so a middle click removes existing handles and leaves a plain point plain.
        middleMadeHandles = true;
        handleMoved = false;
        axisDecided = false;
        dragStart = mouse;
        auto& p = points[(size_t) hit];
        // A tiny level pair gives the drag something to work on; it is too short to alter the
        // curve visibly.
        if (!p.hasHandles())
        {
            p.handleOutX = 0.001;
            p.handleOutY = 0.0;
            p.handleInX = -0.001;
            p.handleInY = 0.0;
        }
        return repaint();
    }

    if (e.mods.isRightButtonDown() && n >= 3)
    {
        // The loop leaves out the first and last points, so the two ends cannot be deleted.
        for (int i = n - 2; i >= 1; --i)
            if (distanceTo (i) <= 12.0f * s)
            {
                points.erase (points.begin() + i);
                selectedIndex = -1;
                dragging = false;
                return changed();
            }
        return;
    }

    // Checked before the points, so a handle lying over a point can still be caught. Handles of
    // unselected points are not tested.
    if (validSelection() && points[(size_t) selectedIndex].hasHandles())
        for (const int side : { 1, -1 })
            if (handleEnd (selectedIndex, side).getDistanceFrom (mouse) <= 8.0f * s)
            {
                target = side > 0 ? Target::outHandle : Target::inHandle;
                dragging = true;
                axisDecided = false;
                dragStart = mouse;
                if (left)
                    startHold (HoldKind::handle, side, mouse);
                return;
            }

    // The rectangle is empty until the first paint.
    if (left && !linkButton.isEmpty() && linkButton.contains (mouse))
    {
        tiedEndpoints = !tiedEndpoints;
        // Tying brings the end to the start's value at once; untying leaves both values as they
        // are.
        if (tiedEndpoints && n >= 2)
            points.back().value = points.front().value;
        return changed();
    }

    target = Target::point;
    for (int i = n - 1; i >= 0; --i)
        if (distanceTo (i) <= 10.0f * s)
        {
            selectedIndex = i;
            dragging = true;
            if (left)
                startHold (HoldKind::point, 0, mouse);
            return repaint();
        }

    if (!left)
        return;
    // Keeps a new point off the very ends, whose times 0 and 1 belong to the first and last
    // points.
    const double t = std::clamp (timeAt (mouse.x), 0.01, 0.99);
    PitchPoint added;
    added.time = t;
    added.value = clampBetween (valueAt (mouse.y), minValue, maxValue);
    points.push_back (added);
    std::stable_sort (points.begin(), points.end(), sortByTime);
    // Sorting moves the new point away from the back of the list, so its index is looked up again
    // by time. No hold is started, and the same press can go on dragging the point straight away.
    selectedIndex = -1;
    for (int i = 0; i < (int) points.size() && selectedIndex < 0; ++i)
        if (std::abs (points[(size_t) i].time - t) <= 0.001)
            selectedIndex = i;
    dragging = true;
    changed();
}

// Needs a valid selectedIndex, which mouseDrag checks. The value is kept in range, and the time
// between the neighbouring points, so dragging does not reorder the list.
void WaveformCanvas::dragPoint (juce::Point<int> mouse, bool snap)
{
    const int last = (int) points.size() - 1;
    auto& p = points[(size_t) selectedIndex];
    double t = timeAt ((float) mouse.x);
    double v = clampBetween (valueAt ((float) mouse.y), minValue, maxValue);
    // Snapping goes to the nearest grid line. With values 0 to 1 in 4 rows, 0.6 goes to 0.5; with
    // 16 columns, a time of 0.3 goes to 0.3125.
    if (snap)
    {
        const double step = (maxValue - minValue) / std::max (1, gridRows);
        if (step != 0.0)
            v = clampBetween (minValue + std::round ((v - minValue) / step) * step, minValue, maxValue);
        const int cols = std::max (1, gridColumns);
        t = std::clamp (std::round (t * cols) / cols, 0.0, 1.0);
    }
    if (selectedIndex == 0 || selectedIndex == last)
    {
        p.value = v; // the ends keep their times
        if (tiedEndpoints && last > 0)
            points[(size_t) (selectedIndex == 0 ? last : 0)].value = v;
        return;
    }
    // Both neighbours exist, as the ends have returned above. The limits apply after snapping, so
    // the order of the points wins over the grid. If the neighbours are less than 0.01 apart, hi
    // falls below lo, and the max keeps the clamp's bounds valid.
    const double lo = points[(size_t) selectedIndex - 1].time + 0.005, hi = points[(size_t) selectedIndex + 1].time - 0.005;
    p.time = std::clamp (t, lo, std::max (lo, hi));
    p.value = v;
}

// Turns the mouse position into an offset from the point, in time and value units, and then
// straightens, limits and mirrors it. It works from the absolute position, so rounding does not
// build up during a long drag.
void WaveformCanvas::dragHandle (juce::Point<int> mouse, bool shift, bool alt)
{
    const float s = currentUiScaleFactor();
    auto& p = points[(size_t) selectedIndex];
    const auto at = toPixel (p.time, p.value);
    const double w = std::max (1, getWidth()), perValue = 0.9 * std::max (1, getHeight()) / range();
    double dx = (mouse.x - at.x) / w, dy = -(mouse.y - at.y) / perValue;
    const bool outward = target == Target::outHandle || pullingHandles;
    // An upright handle keeps a tiny time offset towards its own side of the point instead of
    // dropping to zero.
    const double upright = outward ? 0.001 : -0.001;
    if (!shift)
    {
        // The magnet: near either axis the handle straightens.
        axisDecided = false;
        shownLock = Lock::none;
        const double adx = std::abs (mouse.x - at.x), ady = std::abs (mouse.y - at.y), m = 6.0 * s;
        // The tolerance is 6 scaled pixels or 6% of the distance along the axis, whichever is
        // larger: at scale 1, a handle 200 pixels out levels within 12. Close to the point both
        // axes may qualify, and the horizontal one wins.
        if (ady < std::max (0.06 * adx, m))
            dy = 0.0, shownLock = Lock::horizontal;
        else if (adx < std::max (0.06 * ady, m))
            dx = upright, shownLock = Lock::vertical;
    }
    else
    {
        if (!axisDecided)
        {
            // With Shift the axis is chosen once the mouse is more than 4 scaled pixels from where
            // the drag began, and then stays until Shift is released. A tie goes to horizontal.
            const float mx = std::abs ((float) mouse.x - dragStart.x), my = std::abs ((float) mouse.y - dragStart.y);
            if (mx > 4.0f * s || my > 4.0f * s)
                axisDecided = true, axisHorizontal = my <= mx;
        }
        if (!axisDecided)
            shownLock = Lock::none;
        else if (axisHorizontal)
            dy = 0.0, shownLock = Lock::horizontal;
        else
            dx = upright, shownLock = Lock::vertical;
    }
    if (pullingHandles)
    {
        p.handlesBroken = false;
        // Turning both offsets round keeps the tangent line the same, so pulling to the left works
        // too: a pull to (-0.1, 0.2) gives an out-handle of (0.1, -0.2), and the in-handle follows
        // the mouse.
        if (dx < 0.0)
            dx = -dx, dy = -dy; // the out-handle always points right
        p.handleOutX = std::clamp (dx, 0.0, 0.25);
        p.handleOutY = dy;
        p.handleInX = -p.handleOutX;
        p.handleInY = -dy;
    }
    else
    {
        // Alt splits the pair, and it stays split after Alt is released. A drag begun by a middle
        // or Alt press is exempt, because there Alt may just be the key that started it.
        if (alt && !middleMadeHandles)
            p.handlesBroken = true;
        if (target == Target::outHandle)
        {
            // Clamped to its own side of the point and to a quarter of the time axis. The mirrored
            // handle is taken from the clamped time, so a joined pair stays symmetrical.
            p.handleOutX = std::clamp (dx, 0.0, 0.25);
            p.handleOutY = dy;
            if (!p.handlesBroken)
                p.handleInX = -p.handleOutX, p.handleInY = -p.handleOutY;
        }
        else
        {
            p.handleInX = std::clamp (dx, -0.25, 0.0);
            p.handleInY = dy;
            if (!p.handlesBroken)
                p.handleOutX = -p.handleInX, p.handleOutY = -p.handleInY;
        }
    }
    handleMoved = true;
}

void WaveformCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging || !validSelection())
        return;
    if (hold.kind != HoldKind::none)
    {
        checkHold();
        if (hold.kind != HoldKind::none)
        {
            // Small movements are swallowed while a hold exists, so an unsteady hand can still
            // complete it. Moving further ends the hold: before it fires the drag goes on as
            // usual, and after a fired point hold it pulls out handles.
            if (e.position.getDistanceFrom (hold.position) < 3.0f * currentUiScaleFactor())
                return;
            const bool pull = hold.fired && hold.kind == HoldKind::point;
            const auto heldAt = hold.position;
            cancelHold();
            if (pull)
            {
                pullingHandles = true;
                dragStart = heldAt;
                target = Target::outHandle;
                axisDecided = false;
            }
        }
        // checkHold may have called the listener, which can replace the points.
        if (!validSelection())
            return;
    }
    if (target == Target::point)
        dragPoint (e.getPosition(), e.mods.isShiftDown());
    else
        dragHandle (e.getPosition(), e.mods.isShiftDown(), e.mods.isAltDown());
    changed();
    if (onPointMoved && validSelection())
    {
        const auto& p = points[(size_t) selectedIndex];
        onPointMoved (selectedIndex, p.time, p.value);
    }
}

// The selection outlives the gesture, so that the point's handles stay visible and the next press
// can catch them.
void WaveformCanvas::mouseUp (const juce::MouseEvent&)
{
    cancelHold();
    pullingHandles = false;
    if (middleMadeHandles && !handleMoved && validSelection())
    {
        clearHandles (points[(size_t) selectedIndex]);
        changed();
    }
    dragging = false;
    target = Target::point;
    middleMadeHandles = false;
    axisDecided = false;
    if (shownLock != Lock::none)
    {
        shownLock = Lock::none;
        repaint();
    }
}

void WaveformCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!validSelection())
        return;
    cancelHold();
    auto& p = points[(size_t) selectedIndex];
    const int side = target == Target::outHandle ? 1 : -1;
    if (target != Target::point && !middleMadeHandles && !pullingHandles && p.hasHandles()
        && handleEnd (selectedIndex, side).getDistanceFrom (e.position) <= 8.0f * currentUiScaleFactor())
    {
        p.handlesBroken = true;
        if (side > 0)
            p.handleOutX = p.handleOutY = 0.0;
        else
            p.handleInX = p.handleInY = 0.0;
        dragging = false;
        return changed();
    }
    // Toggles the selected point between a corner and a smooth point. New handles are level and
    // reach 0.08 of the time axis to either side, which flattens the curve where it passes through
    // the point.
    if (p.hasHandles())
        clearHandles (p);
    else
    {
        p.handleInX = -0.08;
        p.handleInY = 0.0;
        p.handleOutX = 0.08;
        p.handleOutY = 0.0;
    }
    changed();
}

} // namespace quillotone
