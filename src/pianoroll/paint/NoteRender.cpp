/*
 * Draws one piano-roll note at a time into a juce::Graphics and supplies the label, colour and
 * chop helpers this needs. renderNote is the entry point: it culls sideways, swaps a chopped note
 * for slices on which it calls itself, then picks a ribbon, a width band or a flat body, followed
 * by the label, LFO base curves and handles. The painter is const and keeps its results elsewhere:
 * in the chop cache, in a flag reached through a pointer and in per-thread scratch vectors.
 * Drawing order matters throughout, since shadow, wash, body, tint and shading are stacked
 * translucent layers.
 */
#include "pianoroll/paint/NoteRender.h"

#include "ui/StyleFonts.h"
#include "model/ChopNotes.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/NoteDetail.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RibbonFill.h"
#include "pianoroll/paint/SoftwareCanvas.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace notedetail
{
    namespace
    {
        // Shared by all painters in the process. renderFlat reads both: the first allows the plain
        // fill for very short bodies, the second allows body and layers to be filled in one go.
        bool detailBySize = true;
    bool fillsInOne = true;
    }
    void setEnabled (bool on) noexcept { detailBySize = on; }
    bool enabled() noexcept { return detailBySize; }
    void setMergedFills (bool on) noexcept { fillsInOne = on; }
    bool mergedFills() noexcept { return fillsInOne; }
} // namespace notedetail

float perceivedBrightnessOf (juce::Colour c) noexcept
{
    // The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::String rollNoteName (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Dividing by 12.0 and flooring keeps negative notes in the right octave, where integer
    // division would round towards zero. Note 60 gives "C5"; note -1 gives octave -1 and index 11,
    // so "B-1".
    const int octave = (int) std::floor (note / 12.0);
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (octave);
}

juce::String pitchLabelText (const NoteData& note, double offset, const RollView& view)
{
    double cents = 0.0;
    juce::String name;
    if (view.isEdoMode())
    {
        // This branch adds microPitch itself, so the offset here is only what comes on top of the
        // note's exact pitch.
        const double p = note.noteNumber + note.microPitch + offset;
        cents = (p - snapPitchToEdoStep (p, view.edoDivisions)) * 100.0;
        name = edoNoteName (p, view.edoDivisions);
    }
    else
    {
        // microPitch is not added here: a caller that wants it shown passes it in the offset, as
        // renderLabel does.
        const double p = note.noteNumber + offset;
        // Halves round away from zero, so a pitch of 60.5 is named after note 61 with -50 cents,
        // not after note 60 with +50.
        const int n = (int) std::lround (p);
        cents = (p - n) * 100.0;
        name = rollNoteName (n);
    }
    // Less than half a cent counts as on pitch, which keeps floating-point residue from adding a
    // suffix.
    if (std::abs (cents) < 0.5)
        return name;
    // Only the plus sign is written out; a negative number brings its own minus.
    return name + (cents > 0.0 ? " +" : " ") + juce::String (juce::roundToInt (cents)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
}

int ribbonStepCount (float cw) noexcept
{
    // The count does not rise steadily with width: 19 px gives 6, 20 px gives 3, 99 px gives 16
    // and 100 px gives 25. Do not assume that a wider curve has more samples.
    if (cw < 20.0f)
        return std::max (4, (int) (cw / 3.0f));
    if (cw < 100.0f)
        return (int) (cw / 6.0f);
    return (int) (cw * 0.25f);
}

namespace
{
// Builds a free-standing note for a stretch of n, given as fractions of its length. It starts from
// a fresh NoteData, so a field not copied here keeps its default in the slice; a new field that
// affects drawing must be added. LFOs are not copied: the pitch offset read from n is written into
// the part's own points instead.
NoteData partOf (const NoteData& n, double fromFraction, double toFraction, double lengthFraction, bool sampleCurve, double lfoRate)
{
    NoteData p;
    p.noteNumber = n.noteNumber;
    p.microPitch = n.microPitch;
    p.velocity = n.velocity;
    // The shared id makes selection and dialog checks treat a slice as the note it came from.
    p.id = n.id;
    p.ghosted = n.ghosted;
    p.opacity = n.opacity;
    p.customColours = n.customColours;
    p.colourA = n.colourA;
    p.colourB = n.colourB;
    p.colourStops = n.colourStops;
    p.pointColourOn = n.pointColourOn;
    p.pointColour = n.pointColour;
    p.lineWidth = n.lineWidth;
    p.exprColourMode = n.exprColourMode;
    p.exprGradientMode = n.exprGradientMode;
    p.exprGradientStops = n.exprGradientStops;
    p.exprCCLane = n.exprCCLane;
    // renderNote calls itself on each slice, so a slice with chop still on would look up the same
    // cache entry and recurse without end.
    p.chopOn = false;
    p.startBeat = n.startBeat + n.lengthBeats * fromFraction;
    p.lengthBeats = n.lengthBeats * lengthFraction;
    if (!n.pitchPoints.empty() || !n.pitchLfos.empty())
    {
        const double span = toFraction - fromFraction;
        if (sampleCurve)
        {
            // A span of 0.5 takes 64 steps and a span of 0.1 takes the minimum of 16. A fast LFO
            // needs about 16 steps a cycle: at 40 cycles per note length, a span of 0.5 takes 320.
            // The cap of 1024 bounds the cost of extreme rates.
            int count = std::max (16, (int) (span * 128.0));
            if (lfoRate > 0.0)
                count = std::min (std::max (count, (int) std::ceil (lfoRate * span * 16.0)), 1024);
            for (int i = 0; i <= count; ++i)
            {
                PitchPoint pt;
                // Point times run from 0 to 1 within the part, while the value is read at the
                // matching fraction of the whole note.
                pt.time = (double) i / count;
                pt.value = n.pitchOffsetAtFraction (fromFraction + pt.time * span);
                p.pitchPoints.push_back (pt);
            }
        }
        else
        {
            // Without curve sampling the part is a straight line between the pitch offsets at its
            // two ends.
            PitchPoint a, b;
            a.time = 0.0;
            a.value = n.pitchOffsetAtFraction (fromFraction);
            b.time = 1.0;
            b.value = n.pitchOffsetAtFraction (toFraction);
            p.pitchPoints = { a, b };
        }
    }
    return p;
}
} // namespace

std::vector<NoteData> computeChopSlices (const NoteData& n)
{
    // The rate is that of the fastest LFO with generated points, in cycles per whole note length:
    // 8 cycles between 0.25 and 0.75 make 16. The floor of 1e-6 prevents a division by zero for an
    // LFO of no length.
    const auto& c = n.chop;
    const double rs = c.rangeStart, re = c.rangeEnd, rw = re - rs;
    double rate = 0.0;
    for (const auto& l : n.pitchLfos)
        if (!l.generatedPoints.empty())
            rate = std::max (rate, l.cycles / std::max (1e-6, l.endTime - l.startTime));

    std::vector<std::pair<double, double>> pairs;
    if (c.mode < 1 || c.sliceRanges.empty())
    {
        // Each cut pairs with the next, so four cuts make three slices. Writing i + 1 on the left
        // matters: size() is unsigned, and size() - 1 would wrap round on an empty list.
        for (size_t i = 0; i + 1 < c.cutPositions.size(); ++i)
            pairs.emplace_back (c.cutPositions[i], c.cutPositions[i + 1]);
    }
    else
        for (const auto& s : c.sliceRanges)
            pairs.emplace_back (s.start, s.end);

    std::vector<NoteData> parts;
    if (pairs.empty())
        return parts;
    if (rs > 0.001)
        parts.push_back (partOf (n, 0.0, rs, rs, true, rate));
    for (const auto& [p, q] : pairs)
    {
        // Pairs are fractions of the chop range, not of the note. With a range of 0.2 to 0.8, the
        // pair 0.5 to 1.0 becomes 0.5 to 0.8 of the note. A gap of 0.2 then shortens it to 0.24,
        // taken off the end, so the slice shows 0.5 to 0.74.
        const double a = rs + rw * p, b = rs + rw * q;
        const double mid = rw > 0.001 ? (p + q) / 2.0 : 0.5;
        const double gap = effectiveChopGap (c, mid);
        const double fraction = (b - a) * (1.0 - gap);
        // A slice under a thousandth of the note is left out, for instance when its gap takes up
        // the whole slice. The result can therefore be empty even though there were pairs.
        if (fraction < 0.001)
            continue;
        auto part = partOf (n, a, a + fraction, fraction, c.followCurve, rate);
        // The curve scales the note's velocity at the middle of the slice: velocity 100 with a
        // curve value of 0.5 gives 50. A value of 0 still gives 1, because the result is held
        // within 1 to 127.
        if (!c.velocityPoints.empty())
            part.velocity = std::clamp ((int) std::lround (std::clamp (evaluateUnitCurve (c.velocityPoints, mid), 0.0, 1.0) * n.velocity), 1, 127);
        parts.push_back (std::move (part));
    }
    if (re < 0.999)
        parts.push_back (partOf (n, re, 1.0, 1.0 - re, true, rate));
    return parts;
}

float NotePainter::noteAlpha (const NoteData& n) const
{
    // A negative result means "do not draw", and renderNote stops on it. An opacity of zero
    // returns 0 instead and goes on through the drawing steps.
    if (n.ghosted && style.hideGhostsDuringPlayback && playing)
        return -1.0f;
    float a = (n.ghosted ? 0.3f : 1.0f) * std::clamp (n.opacity, 0.0f, 1.0f);
    // Over a loaded scan the notes not being worked on step back so the spectrum shows through.
    if (style.scanGhostDimming && !n.ghosted && !state.selection.isSelected (n.id))
        a *= 0.45f;
    return a;
}

juce::FillType NotePainter::bodyFill (const NoteData& n, juce::Rectangle<float> r, float a, bool selected) const
{
    // Expression colours win over the selection, so a selected note keeps its gradient and has to
    // show its selection by other means.
    if (n.exprColourMode != 0)
    {
        auto gradient = makeNoteExpressionGradient (n, r, style.expression);
        gradient.multiplyOpacity (a);
        return gradient;
    }
    if (selected)
    {
        const auto s = n.customColours ? juce::Colour (n.colourA).interpolatedWith (juce::Colours::white, 0.35f) : style.selectedFill;
        return s.withMultipliedAlpha (a);
    }
    juce::Colour top = style.highlight, bottom = style.base;
    const std::vector<ColourStop>* stops = &style.themeStops;
    if (n.customColours)
    {
        top = juce::Colour (n.colourA);
        bottom = juce::Colour (n.colourB);
        stops = &n.colourStops;
        // Two equal colours with nothing between them need no gradient, so a plain colour is
        // returned.
        if (top == bottom && stops->empty())
            return top.withMultipliedAlpha (a);
    }
    juce::ColourGradient gradient (top.withMultipliedAlpha (a), r.getX(), r.getY(), bottom.withMultipliedAlpha (a), r.getX(),
                                   r.getBottom(), false);
    // The opacity is passed along because the two end colours already include it; interior stops
    // without it would stand out on a faded note.
    addInteriorGradientStops (gradient, *stops, a);
    return gradient;
}

void NotePainter::setBodyFill (juce::Graphics& g, const NoteData& n, juce::Rectangle<float> r, float a, bool selected) const
{
    g.setFillType (bodyFill (n, r, a, selected));
}

void NotePainter::renderNote (juce::Graphics& g, const NoteData& n, bool selected) const
{
    // 1. Horizontal culling.
    const float x = view.beatToX (n.startBeat), w = view.getPixelsPerBeat() * (float) n.lengthBeats;
    const auto area = view.getNoteArea();
    // A note that just touches an edge is still drawn. Only the horizontal extent is tested here.
    if (x + w < area[0] || x > area[0] + area[2])
        return;

    // 2. Chopped notes draw as their slices.
    if (n.chopOn && chopCache != nullptr)
    {
        if (chopCache->version != modelVersion || chopCache->pixelsPerBeat != view.getPixelsPerBeat())
        {
            // Version and zoom are stored once for the whole cache, so a change in either drops
            // the slices of all notes, not just this one.
            chopCache->entries.clear();
            chopCache->version = modelVersion;
            chopCache->pixelsPerBeat = view.getPixelsPerBeat();
        }
        auto& entry = chopCache->entries[n.id];
        if (!entry.valid)
        {
            entry.slices = computeChopSlices (n);
            // An empty result is not marked valid. The note then falls through to be drawn whole,
            // and its slices are computed again at the next paint.
            entry.valid = !entry.slices.empty();
        }
        if (entry.valid)
        {
            for (const auto& part : entry.slices)
                renderNote (g, part, selected);
            // The slices hold sampled points, so this call passes the note itself, with the points
            // the user edits, after its slices are down.
            drawPitchHandles (g, view, state, selectedPoints, n, selected);
            return;
        }
    }

    // 3, 4. Geometry and opacity.
    const float rowH = view.getRowHeight();
    const float y = view.pitchToY (n.exactPitch());
    const float a = noteAlpha (n);
    if (a < 0.0f)
        return;

    // Pitch points decide first. Without them the width band is tried, and its false return means
    // nothing was drawn, so the flat body takes over.
    if (!n.pitchPoints.empty())
        renderRibbon (g, n, selected, x, w, y, rowH, a);
    else if (!renderExpressionShape (g, n, selected, x, w, y, rowH, a))
        renderFlat (g, n, selected, x, w, y, rowH, a);

    if (!style.cleanUi)
        renderLabel (g, n, x, w, y, rowH);
    if (selectedLfoDrawnWhilePlaying != nullptr)
    {
        if (!playing)
            *selectedLfoDrawnWhilePlaying = false;
        else if (state.selectedLfoNote >= 0 && state.selectedLfoNote == n.id)
            *selectedLfoDrawnWhilePlaying = true;
    }
    if (!playing && !n.pitchLfos.empty())
        renderLfoBaseCurves (g, n, x, w, y + rowH * 0.5f);
    if (!lfoDialogEdits (n))
        drawPitchHandles (g, view, state, selectedPoints, n, selected);
}

void NotePainter::fillShadowedBody (juce::Graphics& g, const NoteData& n, const juce::Path& shape, juce::Rectangle<float> fillBox,
                                    float a, bool selected) const
{
    fillShadowAndWash (g, n, shape, a, selected);
    setBodyFill (g, n, fillBox, a, selected);
    g.fillPath (shape);
}

void NotePainter::fillShadowAndWash (juce::Graphics& g, const NoteData& n, const juce::Path& shape, float a, bool selected) const
{
    // The names bind in the order RibbonUnderlay declares its members. Shadow and wash are both
    // colours, so swapping them there would still compile but exchange the two here.
    const auto [shadow, offset, wash] = underlayOf (n, a, selected);
    softwarecanvas::fillShadow (g, shape, shadow, offset);
    if (!wash.isTransparent())
    {
        g.setColour (wash);
        // A false return hands the fill to the Graphics, which already holds the wash colour.
        if (!softwarecanvas::fillPath (g, shape))
            g.fillPath (shape);
    }
}

RibbonUnderlay NotePainter::underlayOf (const NoteData& n, float a, bool selected) const
{
    RibbonUnderlay u;
    u.shadow = juce::Colours::black.withAlpha (a * 0.22f);
    u.offset = 2.5f;
    // An unselected note leaves the wash at its default, and fillShadowAndWash skips a transparent
    // one.
    if (selected)
    {
        const auto sel = n.customColours ? juce::Colour (n.colourA).interpolatedWith (juce::Colours::white, 0.35f) : style.selectedFill;
        u.wash = sel.withMultipliedAlpha (a * 0.2f);
    }
    return u;
}

bool NotePainter::lfoDialogEdits (const NoteData& n) const noexcept
{
    // The null test comes first, so a true result also tells callers that overlays may be
    // dereferenced.
    return overlays != nullptr && overlays->lfoDialogOpen && overlays->lfoDialogNoteId == n.id;
}

// A flat note with a width source is drawn as a band whose thickness follows that lane.
bool NotePainter::renderExpressionShape (juce::Graphics& g, const NoteData& n, bool selected, float x, float w, float y,
                                         float rowH, float a) const
{
    const int source = style.assignWidthSource;
    if (w <= 8.0f || !hasWidthSource (n, source))
        return false;
    // At full value the band is taller than its row: a row of 28 px gives 36 px, and about 0.56 px
    // at zero. Sampling gets denser with row height: that row doubles the base rate, so a 300 px
    // note takes 200 steps, under its limit of 240.
    const float maxT = (rowH - 4.0f) * 1.5f, minT = rowH * 0.02f, zoom = std::max (1.0f, rowH / 14.0f);
    const int count = std::clamp ((int) (zoom * w / 3.0f), 8, std::clamp ((int) (w * 0.8f), 200, 600));
    // Reused from note to note so that many notes allocate nothing (one set a painting thread).
    static thread_local std::vector<float> values, smoothed, kernel;
    values.resize ((size_t) count + 1);
    for (int i = 0; i <= count; ++i)
        values[(size_t) i] = (float) widthSourceValueAt (n, source, n.startBeat + n.lengthBeats * i / count);

    // The smoothing radius, in samples, grows as samples crowd together: 1.5 px apart gives 6.
    // Tall rows set a minimum as well, 4 at 100 px, because steps show more when enlarged.
    const float spacing = w / (float) count;
    int r = 0;
    if (spacing < 10.0f)
        r = std::clamp ((int) (10.0f / spacing), 1, 6);
    if (rowH > 30.0f)
        r = std::max (r, std::clamp ((int) (rowH / 25.0f), 1, 4));
    if (r >= 1)
    {
        // Gaussian weights with a deviation of r, cut off at r samples either side. They do not
        // add up to 1, hence the division by their sum below.
        kernel.resize ((size_t) (2 * r + 1));
        float sum = 0.0f;
        for (int j = -r; j <= r; ++j)
            sum += kernel[(size_t) (j + r)] = std::exp (-0.5f * (float) (j * j) / (float) (r * r));
        smoothed.resize (values.size());
        for (int i = 0; i <= count; ++i)
        {
            float v = 0.0f;
            // Indices past either end repeat the end sample, so the band keeps its width there
            // instead of tapering.
            for (int j = -r; j <= r; ++j)
                v += kernel[(size_t) (j + r)] * values[(size_t) std::clamp (i + j, 0, count)];
            smoothed[(size_t) i] = v / sum;
        }
        // From here values holds the smoothed lane. Swapping keeps both buffers' storage for the
        // next note.
        std::swap (values, smoothed);
    }

    const float centreY = y + rowH * 0.5f;
    const auto pointAt = [&] (int i, bool top) {
        const float half = ((maxT - minT) * values[(size_t) i] + minT) * 0.5f;
        return juce::Point<float> (x + w * (float) i / (float) count, top ? centreY - half : centreY + half);
    };
    juce::Path shape;
    shape.preallocateSpace ((count + 2) * 10);
    // One edge, smoothed through the midpoints of its points when it has more than two segments.
    const auto edge = [&] (bool top) {
        // The lower edge is walked from right to left, so that both edges join into one closed
        // outline.
        const auto at = [&] (int k) { return pointAt (top ? k : count - k, top); };
        if (count > 2)
        {
            // Samples act as control points and the curve passes through the midpoints between
            // them, where neighbouring pieces share a tangent. Straight pieces at both ends reach
            // the first and last sample.
            shape.lineTo ((at (0) + at (1)) * 0.5f);
            for (int k = 1; k < count; ++k)
                shape.quadraticTo (at (k), (at (k) + at (k + 1)) * 0.5f);
            shape.lineTo (at (count));
        }
        else
            for (int k = 0; k <= count; ++k)
                shape.lineTo (at (k));
    };
    shape.startNewSubPath (pointAt (0, true));
    edge (true);
    shape.lineTo (pointAt (count, false));
    edge (false);
    shape.closeSubPath();

    // Each fill's edge table is as tall as the clip: cut it to the shape and its shadow.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (shapeAndShadowBox (shape.getBounds()));
    fillShadowedBody (g, n, shape, shape.getBounds(), a, selected);
    if (!style.tint.isTransparent())
    {
        g.setColour (style.tint.withMultipliedAlpha (a * 0.28f));
        g.fillPath (shape);
    }
    return true;
}

void NotePainter::renderFlat (juce::Graphics& g, const NoteData& n, bool selected, float x, float w, float y, float rowH,
                              float a) const
{
    auto body = juce::Rectangle<float> (x, y + 2.0f, w, rowH - 4.0f);
    if (view.isEdoMode())
    {
        // The body may be no taller than one pitch step less 2 px, centred in the row: a step of
        // 0.5 semitones in a 20 px row gives 8 px instead of 16. A step larger than the row
        // changes nothing.
        const float h = std::max (2.0f, (float) view.getPitchStepSemitones() * rowH - 2.0f);
        if (body.getHeight() > h)
            body = { x, y + rowH * 0.5f - h * 0.5f, w, h };
    }
    constexpr float corner = 3.0f;
    // Each fill's edge table is as tall as the clip: cut it to the body and its deepest shadow.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (shapeAndShadowBox (body, 4.0f));
    // The height is compared in physical pixels, so a high-density display keeps the detail at
    // smaller logical sizes.
    if (notedetail::enabled() && body.getHeight() * g.getInternalContext().getPhysicalPixelScaleFactor() < notedetail::flatBodyPixels)
    {
        // Too short on screen for its shadows, outline and shading: the body fill alone.
        setBodyFill (g, n, body, a, selected);
        g.fillRect (body);
        if (!style.tint.isTransparent())
        {
            g.setColour (style.tint.withMultipliedAlpha (a * 0.28f));
            g.fillRect (body);
        }
        return;
    }
    const float r = std::min ({ 3.0f, body.getWidth() / 2.0f, body.getHeight() / 2.0f });
    const bool light = style.lightTheme;
    const int m = style.noteShading;
    const float d = style.shadingDepth;
    const bool shaded = r >= 0.75f && body.getWidth() > 2.0f;
    // The rectangles over the body after its fill, in draw order: tint, side lines, bands.
    FlatLayer layers[8];
    // The array holds at most seven entries: one tint, two side lines and four bands. Enlarge it
    // before adding layers.
    int layerCount = 0;
    if (!style.tint.isTransparent())
        layers[layerCount++] = { body, style.tint.withMultipliedAlpha (a * 0.28f) };
    // beforeSides and beforeBands mark where each group starts, so the separate fills further down
    // can find their layers again.
    const int beforeSides = layerCount;
    if (shaded && m != 2 && body.getWidth() > 4.0f)
    {
        float y1 = body.getY() + r, y2 = body.getBottom() - r;
        // Between the corners of a short body there is hardly any straight side, so the lines
        // reach into the arcs, to where the arc is half a pixel in. With r = 3 and a height of 7,
        // e is about 1.66 and the line grows from 1 px to about 4.3 px.
        if (y2 - y1 < 2.0f)
        {
            const float e = std::sqrt (std::max (0.0f, r * r - (r - 0.5f) * (r - 0.5f)));
            y1 = body.getY() + r - e;
            y2 = body.getBottom() - r + e;
        }
        if (y2 > y1)
        {
            const auto c = juce::Colours::black.withAlpha (a * (light ? 0.14f : 0.34f));
            layers[layerCount++] = { juce::Rectangle<float> (body.getX(), y1, 1.0f, y2 - y1), c };
            layers[layerCount++] = { juce::Rectangle<float> (body.getRight() - 1.0f, y1, 1.0f, y2 - y1), c };
        }
    }
    const int beforeBands = layerCount;
    if (shaded && d >= 0.01f)
    {
        const float s = scaledLineWidth (rowH, style.defaultLineWidthFraction);
        // A band hugging the top or bottom of the rounded body.
        const auto band = [&] (bool top, float thickness, juce::Colour c) {
            // A band may cover at most the straight part between the corners, 10 px for a 16 px
            // body with r = 3. When corners take up the whole height, the limit is 34 % of the
            // body instead. Anything thinner than 0.3 px is dropped.
            const float t = std::min (body.getHeight() - 2.0f * r < 0.5f ? body.getHeight() * 0.34f : body.getHeight() - 2.0f * r, thickness);
            if (t >= 0.3f)
                layers[layerCount++] = { top ? body.withHeight (t) : body.withTop (body.getBottom() - t), c };
        };
        if (m == 1 || m == 2)
        {
            band (true, s * 0.42f * d, juce::Colours::white.withAlpha (a * 0.2f));
            band (false, s * 0.3f * d, juce::Colours::black.withAlpha (a * (light ? 0.14f : 0.22f)));
            band (true, 1.0f, juce::Colours::white.withAlpha (a * 0.1f));
            band (false, 1.0f, juce::Colours::white.withAlpha (a * 0.1f));
        }
        else if (m == 3)
        {
            band (true, s * 0.6f * d, juce::Colours::white.withAlpha (a * 0.24f));
            band (false, s * 0.45f * d, juce::Colours::black.withAlpha (a * (light ? 0.16f : 0.26f)));
        }
        else
        {
            // Depth below 1 fades these bands and depth above 1 thickens them: 0.5 gives a 1 px
            // top band at half strength, 2 gives 2 px at full strength.
            band (true, std::max (1.0f, d), juce::Colours::white.withAlpha (a * 0.3f * std::min (1.0f, d)));
            band (false, std::max (1.0f, d) * 1.5f, juce::Colours::black.withAlpha (a * (light ? 0.16f : 0.28f) * std::min (1.0f, d)));
        }
    }

    juce::Path shape;
    shape.addRoundedRectangle (body, corner);
    if (!selected)
    {
        g.setColour (juce::Colours::black.withAlpha (a * 0.18f));
        g.fillRoundedRectangle (body.translated (2.5f, 2.5f), corner);
        g.setColour (juce::Colours::black.withAlpha (a * 0.08f));
        g.fillRoundedRectangle (body.translated (4.0f, 4.0f), corner);
        // The ring of the outlined shading lies between the side lines and the bands, and a
        // stroke is no rectangle: those looks keep their separate fills.
        if (notedetail::mergedFills() && m != 2 && fillFlatBodyInOne (g, shape, bodyFill (n, body, a, false), layers, layerCount))
            return;
        // Reached when the combined fill is switched off, ruled out by the shading mode, or
        // returns false. The same layers then follow one by one in the same order.
        setBodyFill (g, n, body, a, false);
        g.fillPath (shape);
    }
    else
    {
        const auto s = n.customColours ? juce::Colour (n.colourA).interpolatedWith (juce::Colours::white, 0.35f) : style.selectedFill;
        g.setColour (juce::Colours::black.withAlpha (a * 0.14f));
        g.fillRoundedRectangle (body.translated (1.0f, 1.2f), corner);
        // Only the fill follows the expression colours; the outline below still comes from s,
        // which is how such a note shows that it is selected.
        if (n.exprColourMode != 0)
            setBodyFill (g, n, body, a, true);
        else
            g.setColour (s.withMultipliedAlpha (a));
        g.fillPath (shape);
        g.setColour (rollDarker (s, style.lightTheme ? 0.55f : 0.45f).withMultipliedAlpha (a));
        // Insetting by half the stroke width keeps the 1.5 px outline inside the body.
        g.drawRoundedRectangle (body.reduced (0.75f), 2.4f, 1.5f);
    }
    if (beforeSides > 0)
    {
        // The tint is the first layer if there is one. It is filled through the rounded shape, as
        // its rectangle would colour the corners.
        g.setColour (layers[0].colour);
        g.fillPath (shape);
    }

    // 9. Shading.
    if (!shaded)
        return;
    if (m == 2)
    {
        juce::Path ring;
        ring.addRoundedRectangle (body, r);
        ring.addRoundedRectangle (body.reduced (1.0f), std::max (0.5f, r - 1.0f));
        // With even-odd winding the inner rectangle cuts a hole in the outer one, leaving a ring
        // one pixel wide.
        ring.setUsingNonZeroWinding (false);
        g.setColour (juce::Colours::black.withAlpha (a * (light ? 0.12f : 0.28f)));
        g.fillPath (ring);
    }
    else if (beforeBands > beforeSides)
    {
        // Both side lines in one batch.
        juce::RectangleList<float> sides;
        // Side lines are added as a pair with one colour or not at all, so the second index is
        // valid whenever the first is.
        sides.addWithoutMerging (layers[beforeSides].area);
        sides.addWithoutMerging (layers[beforeSides + 1].area);
        g.setColour (layers[beforeSides].colour);
        g.fillRectList (sides);
    }
    if (layerCount == beforeBands)
        return;
    // The bands, each cut to the rounded body.
    juce::Graphics::ScopedSaveState bandClip (g);
    // The bands are plain rectangles and would spill over the rounded corners without this clip.
    g.reduceClipRegion (shape);
    for (int l = beforeBands; l < layerCount; ++l)
    {
        g.setColour (layers[l].colour);
        g.fillRect (layers[l].area);
    }
}

void NotePainter::renderLabel (juce::Graphics& g, const NoteData& n, float x, float w, float y, float rowH) const
{
    const float scale = style.uiScale;
    const float fontH = std::min (13.0f, (rowH - 2.0f) / scale);
    // At a scale of 1 the label disappears once the row is under 9 px high.
    if (scale * fontH < 7.0f)
        return;
    juce::Colour c = style.noteColourAt (n, 0.0);
    // The text contrasts with the note's colour at its left end: nearly white on a dark note, very
    // dark on a bright one, with a trace of the hue kept.
    c = perceivedBrightnessOf (c) < 0.5f ? c.withSaturation (std::min (c.getSaturation(), 0.18f)).withBrightness (0.97f)
                                         : c.withBrightness (std::min (c.getBrightness(), 0.22f));
    c = c.withMultipliedAlpha (n.ghosted ? 0.5f : 0.85f);
    // A note that starts behind the key column has its label pushed right, so the name stays
    // readable while scrolling.
    const float textX = std::max (x + 8.0f, (float) view.keyColumnWidth + 2.0f);
    // The label must end before the first pitch point, where the ribbon may leave the row. For a
    // 200 px note with that point at 0.5, the text stops 96 px in.
    const double t0 = n.pitchPoints.empty() ? 1.0 : n.pitchPoints.front().time;
    const float right = std::min (x + w * (float) t0 - 4.0f, x + w - 2.0f);
    const float room = right - textX;
    if (room <= scale * 18.0f)
        return;
    g.setFont (sairaBoldFont (fontH));
    g.setColour (c);
    const auto text = view.isEdoMode() ? edoNoteName (n.exactPitch(), view.edoDivisions) : pitchLabelText (n, n.microPitch, view);
    g.drawText (text, juce::Rectangle<int> ((int) textX, (int) (y + 1.0f), (int) room, (int) (rowH - 2.0f)),
                juce::Justification::centredLeft, false);
}

void NotePainter::renderLfoBaseCurves (juce::Graphics& g, const NoteData& n, float x, float w, float centreY) const
{
    // The cast selects the 0 to 255 overload, where 0x4C is about 30 %; the float overload expects
    // 0 to 1.
    const juce::Colour base = (n.customColours ? juce::Colour (n.colourA) : style.noteColour).withAlpha ((juce::uint8) 0x4C);
    for (size_t index = 0; index < n.pitchLfos.size(); ++index)
    {
        const auto& l = n.pitchLfos[index];
        // The LFO being edited in the dialog is skipped; the note's other LFOs keep their base
        // curves.
        if (lfoDialogEdits (n) && overlays->lfoDialogLfoIndex == (int) index)
            continue;
        const float x0 = x + w * (float) l.startTime, x1 = x + w * (float) l.endTime;
        if (x1 < -50.0f || x0 > (float) view.width + 50.0f)
            continue;
        // One segment for about every two pixels, and at least two for a very short LFO.
        const int count = std::max (2, (int) ((x1 - x0) * 0.5f));
        juce::Path p;
        for (int i = 0; i <= count; ++i)
        {
            const double t = l.startTime + (l.endTime - l.startTime) * i / count;
            const float px = x0 + (x1 - x0) * (float) i / (float) count;
            // Only the pitch points are evaluated, without any LFO, so the line shows the curve
            // the LFO swings around.
            const float py = centreY + view.pitchSpanToPixels (n.exactPitch(), evaluatePitchPoints (n.pitchPoints, t));
            if (i == 0)
                p.startNewSubPath (px, py);
            else
                p.lineTo (px, py);
        }
        g.setColour (base);
        g.strokePath (p, juce::PathStrokeType (1.5f));
    }
}

} // namespace quillotone
