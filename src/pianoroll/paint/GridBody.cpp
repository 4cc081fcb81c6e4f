/*
 * Draws the roll's grid straight onto a graphics context and works out how strong and how dense
 * its lines are. gatherGridInputs collects theme, settings and predictor values into one struct.
 * paintGridBody then makes a Body from that struct and the frame, lets setUp turn the view into
 * pixel bounds and beat and row ranges, and runs the passes back to front. The passes share Body's
 * fields, so none may run before setUp. The free functions near the end hold the zoom rules:
 * getGridDivisions picks the density, and the fade functions decide how visible each kind of line
 * is at that zoom.
 */
#include "pianoroll/paint/GridBody.h"

#include "ui/StyleFonts.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/paint/RollColours.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
// Halves away from zero, as the line positions are specified.
double roundHalfAway (double v) noexcept { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

// One paint's working state. It is built from its four references alone, and the other fields keep
// their defaults until setUp fills them. The frame, inputs, view and graphics context are borrowed
// and must outlive it.
struct Body
{
    juce::Graphics& g;
    const RollFrame& f;
    const GridInputs& in;
    const RollView& v;
    float s = 1.0f; // device pixels per component pixel
    float width = 0.0f, height = 0.0f, kw = 0.0f, top = 0.0f, rh = 0.0f, ppb = 0.0f;
    float areaX = 0.0f, areaY = 0.0f, areaW = 0.0f, areaBottom = 0.0f, lineH = 0.0f;
    float clipTop = 0.0f, clipBottom = 0.0f;
    // Beats run from start up to but not including end in the sub-division and groove loops, while
    // rows run from firstRow to lastRow inclusive.
    int start = 0, end = 0, firstRow = 0, lastRow = 0;
    double bpb = 4.0;
    float aF = 0.0f;
    bool edo = false;

    // Moves a component coordinate onto a device pixel edge. At s = 1.5, 10.3 becomes 15.45 device
    // pixels, rounds to 15 and returns as 10.0.
    float snap (float value) const { return (float) (roundHalfAway ((double) s * value) / s); }
    float x (double beat) const { return v.beatToX (beat); }

    // A row's MIDI note and top y (rows past the folded table extrapolate a semitone a row).
    int rowNote (int r) const
    {
        // Unfolded rows count down from MIDI note 127 at row 0.
        if (!v.foldedRowsActive || v.foldedRows.empty())
            return 127 - r;
        const int n = (int) v.foldedRows.size();
        // Row -1 is one semitone above the first folded note, and row n is one below the last.
        // Callers may therefore step past the table, as rowLines does for its closing line,
        // without indexing outside it.
        if (r < 0)
            return v.foldedRows.front() - r;
        if (r >= n)
            return v.foldedRows.back() - (r - n) - 1;
        return v.foldedRows[(size_t) r];
    }
    float rowY (int r) const
    {
        if (!v.foldedRowsActive || v.foldedRows.empty())
            return rh * ((float) r - v.scrollY) + top;
        // Folded rows go through the view's own pitch mapping.
        return v.pitchToY ((double) rowNote (r));
    }
    bool rowVisible (float y) const
    {
        // A row counts when it touches both the widened clip and the note area, so one that is
        // partly scrolled off is still painted.
        return y + rh >= clipTop && y <= clipBottom && y + rh >= top && y <= areaBottom;
    }

    void setUp()
    {
        // Kept at 1 or more because snap and line divide by it and the line widths are multiples
        // of it.
        s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
        width = (float) v.width;
        height = (float) v.height;
        kw = (float) v.keyColumnWidth;
        top = (float) v.noteAreaTop;
        rh = v.getRowHeight();
        ppb = v.getPixelsPerBeat();
        const auto area = v.getNoteArea();
        areaX = area[0];
        areaY = area[1];
        areaW = area[2];
        areaBottom = area[1] + area[3];
        lineH = height - areaY;
        const auto clip = g.getClipBounds();
        // The clip is grown by four pixels at the top and bottom, so rows just outside the
        // repainted region are still drawn.
        clipTop = (float) clip.getY() - 4.0f;
        clipBottom = clipTop + (float) std::max (clip.getHeight() + 8, 0);
        start = (int) std::floor (v.scrollX);
        // The visible length is the canvas length divided by the zoom. With 64 beats, zoomX 4 and
        // scrollX 10.5 the right edge is beat 26.5, which truncates to 26 and becomes 27 after the
        // extra beat, so the partly shown beat is covered. It is then capped at the canvas end.
        end = std::min (v.canvasLengthBeats, (int) ((float) v.canvasLengthBeats / v.zoomX + v.scrollX) + 1);
        firstRow = std::max ((int) v.scrollY, 0);
        lastRow = std::min ((int) (128.0f / v.zoomY + v.scrollY) + 1, v.getRowCount() - 1);
        bpb = v.beatsPerBar();
        aF = gridAlphaFromOpacity (in.opacity);
        // Twelve divisions are the ordinary semitone rows, so they take the normal row shading, as
        // do values below 2.
        edo = v.edoDivisions >= 2 && v.edoDivisions != 12;
    }

    // Paints one band for each step of an equal division of the octave, in place of the semitone
    // rows. Step k lies at pitch 60 + k * 12 / divisions, so k = 0 is MIDI note 60, and with 19
    // divisions a step is about 0.63 semitones.
    void edoRows()
    {
        const int divisions = v.edoDivisions;
        const double step = 12.0 / divisions;
        const float stepH = rh * (float) step;
        // The scale root is a semitone class and is moved to the nearest step: root 7 in 19
        // divisions gives 133 / 12 = 11.08, so step 11. The double modulo keeps the result in
        // range.
        const int root = ((int) std::lround (f.state.scaleRoot * divisions / 12.0) % divisions + divisions) % divisions;
        const int kFrom = (int) std::floor ((v.yToPitch (height) - 60.0) / step) - 1;
        const int kTo = (int) std::ceil ((v.yToPitch (top) - 60.0) / step) + 1;
        const float ui = in.uiScale;
        for (int k = kFrom; k <= kTo; ++k)
        {
            const double p = 60.0 + k * step;
            if (p < -0.6 || p > 127.6)
                continue;
            // pitchToY gives the top of a semitone row, so half a row is added to reach the line
            // where that pitch is centred. Each band then reaches half a step above and below its
            // own pitch.
            const float upper = v.pitchToY (p + step / 2.0) + rh / 2.0f, lower = v.pitchToY (p - step / 2.0) + rh / 2.0f;
            if (lower < top || upper > height)
                continue;
            const int idx = ((k % divisions) + divisions) % divisions;
            // Steps above the root, from 0 to divisions - 1, whichever octave k is in.
            const int rel = ((idx - root) % divisions + divisions) % divisions;
            auto fill = shadeRowColour (*in.theme, idx % 2 == 0 ? 0 : 1, in.background);
            if (rel == 0)
                fill = fill.overlaidWith (in.accent.withAlpha (0.07f));
            g.setColour (fill);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (kw, upper, width, lower));
            if (upper >= top)
            {
                // The line sits on the band's upper edge. For the last step before the root that
                // edge is where the next octave begins, so it is drawn more than twice as strong
                // as the others.
                const float factor = (rel == divisions - 1 ? 1.1f : 0.5f) * in.opacity;
                const int alpha = std::min (255, (int) (in.gridColour.getAlpha() * factor));
                g.setColour (in.gridColour.withAlpha ((juce::uint8) std::max (0, alpha)));
                g.fillRect (juce::Rectangle<float> (areaX, upper, areaW, 1.0f));
            }
            // Labels need bands at least 9 scaled pixels high and turn stronger at 13. Below that
            // the text would not fit its band.
            if (stepH >= 9.0f * ui)
            {
                const auto text = juce::String (rel) + "\\" + juce::String (divisions) + "  " + edoNoteName (p, divisions);
                const auto colour = rel == 0 ? in.accent : juce::Colour (0xFF64748Bu);
                g.setColour (colour.withAlpha (stepH >= 13.0f * ui ? 0.85f : 0.55f));
                const auto font = sairaSemiBoldFont (std::max (7.5f, std::min (11.0f, stepH * 0.62f / ui)));
                g.setFont (font);
                const float centre = (upper + lower) * 0.5f;
                g.drawText (text, (int) (kw + 5.0f * ui), (int) (centre - stepH / 2.0f),
                            (int) std::ceil (font.getStringWidthFloat (text) + 6.0f * ui), (int) stepH,
                            juce::Justification::centredLeft, false);
            }
        }
    }

    // Gives the theme gradient's colour at t, where 0 is the top of the span and 1 the bottom. The
    // search takes the first stop at or past t, so the stops must be in ascending order. With
    // stops at 0.2 and 0.6, t = 0.3 lies a quarter of the way between them.
    juce::Colour gradientColourAt (float t) const
    {
        const auto stops = getThemeGradientStops (*in.theme);
        if (stops.size() < 2)
            return in.background;
        t = std::clamp (t, 0.0f, 1.0f);
        if (t <= stops.front().position)
            return juce::Colour (stops.front().colour);
        for (size_t i = 1; i < stops.size(); ++i)
            if (stops[i].position >= t)
            {
                // Two stops at the same position would otherwise divide by zero.
                const float span = std::max (stops[i].position - stops[i - 1].position, 1e-6f);
                return rollInterpolate (juce::Colour (stops[i - 1].colour), juce::Colour (stops[i].colour),
                                        (t - stops[i - 1].position) / span);
            }
        return juce::Colour (stops.back().colour);
    }

    void rowShading()
    {
        int group = 4;
        // The shading alternates in blocks of bars that double until a block is at least 96 pixels
        // wide, or 64 bars long. With 4 beats a bar at 2 pixels a beat, 4 bars are 32 pixels and 8
        // are 64, so it settles on 16 bars at 128 pixels.
        while ((double) group * bpb * ppb < 96.0 && group < 64)
            group *= 2;
        const double gb = group * bpb;
        const int gFrom = (int) std::floor (start / gb), gTo = (int) std::floor (end / gb);
        const bool flat = f.state.flatBackground;
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const float y = rowY (r);
            if (!rowVisible (y))
                continue;
            const int note = rowNote (r);
            const int pc = ((note % 12) + 12) % 12;
            const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
            juce::Colour gradientBase;
            if (in.themeGradient)
            {
                // With rollSpan 1 the gradient is tied to pitch, note 127 at the top colour and
                // note 0 at the bottom, and so scrolls with the rows. Otherwise it is fixed to the
                // view and the row's centre picks the colour.
                const float t = in.theme->rollSpan == 1 ? (127.0f - (float) note) / 127.0f
                                                        : (y + rh / 2.0f - top) / std::max (height - top, 1.0f);
                gradientBase = gradientColourAt (t);
            }
            for (int grp = gFrom; grp <= gTo; ++grp)
            {
                const bool odd = grp % 2 != 0;
                juce::Colour c;
                // Shade slots: 0 and 1 are white and black key rows in even blocks, 2 and 3 the
                // same in odd blocks. A flat background drops the black key difference but keeps
                // the alternating blocks.
                if (!in.themeGradient)
                    c = shadeRowColour (*in.theme, flat ? (odd ? 2 : 0) : (odd ? (black ? 3 : 2) : (black ? 1 : 0)), in.background);
                else
                    c = shadeRowColour (*in.theme, (odd ? 2 : 0) + (!flat && black ? 1 : 0), gradientBase);
                // Neighbouring blocks work out their shared edge from the same beat, so both round
                // to the same device pixel and no seam shows between them.
                const float x0 = snap (std::max (kw, x (grp * gb))), x1 = snap (std::min (width, x ((grp + 1) * gb)));
                const float y0 = snap (y), y1 = snap (y + rh);
                if (x1 <= x0 || y1 <= y0)
                    continue;
                g.setColour (c);
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x0, y0, x1, y1));
            }
        }
    }

    void scaleWash()
    {
        const float w = in.scaleWashBrightness;
        // The wash is left out for folded rows and for equal divisions other than 12, whose bands
        // do not match the semitone rows looped over here.
        if (!f.state.scaleHighlight || edo || v.foldedRowsActive || w <= 0.001f)
            return;
        // Moves a channel about 26% of the way to white: 100 becomes 255 - 114 = 141. This sets
        // the root rows apart from the other scale rows, which use the plain accent.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) * 0.7407407f)); };
        const auto a = in.accent;
        const juce::Colour rootColour = juce::Colour (lift (a.getRed()), lift (a.getGreen()), lift (a.getBlue()))
                                            .withAlpha (std::min (w * 0.115f, 0.45f));
        const juce::Colour scaleColour = a.withAlpha (std::min (w * 0.04f, 0.3f));
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const float y = rowY (r);
            const int note = rowNote (r);
            if (!rowVisible (y) || !f.state.isPitchInScale (note))
                continue;
            g.setColour ((note % 12 + 12) % 12 == f.state.scaleRoot ? rootColour : scaleColour);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (kw, y, width, y + rh));
        }
    }

    void predictorTint()
    {
        if (in.predictorNotePitch < 0)
            return;
        // Indexed by semitones above the current note, octaves ignored. With the current note at
        // 60, a row at 67 has index 7 and weight 0.90, giving a wash alpha of 0.135 and an edge
        // stripe alpha of 0.45.
        static constexpr float weights[12] = { 1.0f, 0.10f, 0.35f, 0.65f, 0.70f, 0.80f, 0.08f, 0.90f, 0.40f, 0.50f, 0.30f, 0.15f };
        const int notePc = in.predictorNotePitch % 12;
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const float y = rowY (r);
            const int note = rowNote (r);
            if (!rowVisible (y) || (f.state.scaleHighlight && !f.state.isPitchInScale (note)))
                continue;
            const float w = weights[(((note % 12) - notePc) % 12 + 12) % 12];
            g.setColour (in.predictorColour.withAlpha (w * 0.15f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (kw, y, width, y + rh));
            g.setColour (in.predictorColour.withAlpha (w * 0.5f));
            g.fillRect (juce::Rectangle<float> (kw, y, 3.0f, rh));
        }
    }

    void rowLines()
    {
        // Equal division bands have already drawn their own separators in edoRows.
        if (!f.state.gridLinesOn || edo || areaW <= 0.0f)
            return;
        g.setColour (in.gridColour.withMultipliedAlpha (aF * in.gridRowPct));
        // Runs one row past the last so that its lower edge gets a line too.
        for (int r = firstRow; r <= lastRow + 1; ++r)
        {
            const float y = rowY (r);
            if (y >= top && y <= height)
                g.fillRect (juce::Rectangle<float> (areaX, (float) (int) y, areaW, 1.0f));
        }
    }

    // A vertical line `device` device pixels wide centred on the pixel holding x.
    void line (float xPos, int device, float from, float length)
    {
        // Centres the line on the middle of the component pixel, then rounds its left edge to a
        // device pixel so it stays sharp. For x = 100.7, s = 2 and device = 3, 100.5 * 2 - 1.5 =
        // 199.5 rounds to 200, so the line starts at 100.0 and is 1.5 wide.
        const float left = (float) (roundHalfAway ((std::floor (xPos) + 0.5) * s - device / 2.0) / s);
        g.fillRect (juce::Rectangle<float> (left, from, (float) device / s, length));
    }

    void barAndBeatLines (int divisions)
    {
        if (!f.state.gridLinesOn)
            return;
        const float gd = in.gridDetail * ppb;
        const float barFade = gridBarFade (gd), beatFade = gridBeatFade (gd);
        const auto c = in.gridColour;
        // Pushes the colour away from the background: a fifth darker on a light theme, a fifth of
        // the way to white on a dark one.
        const auto push = [&] (juce::uint8 ch) {
            return (juce::uint8) (in.lightTheme ? (int) (ch * 0.8f) : 255 - (int) ((255 - ch) * 0.8f));
        };
        const auto strong = juce::Colour (push (c.getRed()), push (c.getGreen()), push (c.getBlue()), c.getAlpha())
                                .withMultipliedAlpha (std::min (aF * 1.1f, 1.0f));
        // Widths are whole device pixels, and the added 0.25 rounds up only from a fraction of
        // 0.75. At s = 1.5 the three widths are 3, 2 and 1.
        const int strongW = std::max ((int) std::floor (2.0f * s + 0.25f), 1), barW = std::max ((int) std::floor (1.5f * s + 0.25f), 1);
        const int beatW = std::max ((int) std::floor (s + 0.25f), 1);
        const int bFrom = (int) std::floor (start / bpb), bTo = (int) std::floor (end / bpb);
        for (int b = bFrom; b <= bTo; ++b)
        {
            const float xb = x (b * bpb);
            if (xb >= kw && xb <= width)
            {
                // Every fourth bar counted from beat 0 skips the fade, so some bar lines remain
                // when zoomed far out.
                if (((b % 4) + 4) % 4 == 0)
                {
                    g.setColour (strong);
                    line (xb, strongW, areaY, lineH);
                }
                else if (barFade > 0.01f)
                {
                    g.setColour (c.withMultipliedAlpha (barFade * aF));
                    line (xb, barW, areaY, lineH);
                }
            }
            if (divisions > 0 && beatFade > 0.01f && v.numerator > 1)
            {
                g.setColour (c.withMultipliedAlpha (aF * in.gridBeatPct * beatFade));
                for (int k = 1; k < v.numerator; ++k)
                {
                    // Positions are in quarter note beats, so in 6/8 the beat lines are 0.5 apart.
                    // k starts at 1 because the bar line already marks the first beat.
                    const float xk = x (b * bpb + k * 4.0 / v.denominator);
                    if (xk >= kw && xk <= width)
                        line (xk, beatW, areaY, lineH);
                }
            }
        }
    }

    void subdivisionLines (int divisions)
    {
        if (!f.state.gridLinesOn)
            return;
        const bool trip = f.state.tripletGrid;
        const float gd = in.gridDetail * ppb;
        const bool explicitDivision = f.state.gridDivisionChoice >= 1;
        // Goes from the coarsest level to the finest and stops at the first that is finer than the
        // chosen density or has lines under 4 pixels apart. With divisions 8 and 30 pixels a beat,
        // halves and quarters are drawn, but eighths at 3.75 pixels are not.
        for (int i = 0; gridLevelDivisor (i, trip) > 0; ++i)
        {
            const int d = gridLevelDivisor (i, trip);
            if (divisions < d || ppb / (float) d < 4.0f)
                break;
            const float fade = gridLevelFade (i, gd, trip, in.gridAppear[(size_t) std::min (i, 4)], explicitDivision && divisions == d);
            const float alpha = aF * in.gridSubPct[(size_t) std::min (i, 4)] * fade;
            if (alpha < 0.004f)
                continue;
            const auto levelColour = in.gridColour.withMultipliedAlpha (alpha);
            // With a groove running, the lines on its cells stay; those between cells soften, and
            // while the Groove dialog is open the moved odd cells show in the accent.
            const auto onCellAccent = in.accent.withAlpha (
                std::clamp ((float) levelColour.getAlpha() / 255.0f * 3.0f + 0.25f, 0.35f, 0.9f));
            const auto offCell = levelColour.withMultipliedAlpha (0.45f);
            const auto& groove = f.state.grooveSettings;
            const bool grooveActive = groove.isActive();
            const double cell = 1.0 / std::max (groove.division, 1);
            for (int beat = start; beat < end; ++beat)
                for (int j = 1; j < d; ++j)
                {
                    if (i > 0 && j % 2 == 0)
                        continue; // the coarser levels drew it
                    const double p = beat + (double) j / d;
                    const float xj = v.groovedBeatToX (p, groove);
                    if (xj < kw || xj > width)
                        continue;
                    auto colour = levelColour;
                    if (grooveActive)
                    {
                        const double nearest = std::round (p / cell);
                        // Distance to the nearest groove cell edge, in cells, with a small
                        // tolerance for rounding. With a division of 4, beat 2.25 is edge 9, odd
                        // and so one the groove may move, while 2.125 falls at 8.5, between edges,
                        // and is softened.
                        const double off = std::abs (p / cell - nearest);
                        if (f.state.grooveDialogOpen && off < 1e-6 && ((std::int64_t) nearest) % 2 != 0
                            && std::abs (applyGrooveToBeat (p, groove) - p) > 1e-9)
                            colour = onCellAccent;
                        else if (off >= 1e-6)
                            colour = offCell;
                    }
                    g.setColour (colour);
                    line (xj, 1, areaY, height - areaY);
                }
        }
    }

    // The moved odd cells of a running groove, each a thin accent line at its grooved place.
    void grooveLines()
    {
        const auto& groove = f.state.grooveSettings;
        if (!f.state.gridLinesOn || !groove.isActive())
            return;
        const bool dialog = f.state.grooveDialogOpen;
        const float w = dialog ? 1.4f : 1.1f;
        g.setColour (in.accent.withAlpha (std::clamp ((dialog ? 0.55f : 0.3f) * in.opacity, 0.0f, 1.0f)));
        const double cell = 1.0 / std::max (groove.division, 1);
        // Odd cells are looked at and those the groove leaves in place are skipped. The bound sits
        // just above 1 so that a division of 1, whose first odd cell is the next beat, still
        // passes.
        for (int beat = start; beat < end; ++beat)
            for (int j = 1; j * cell < 1.000000001; j += 2)
            {
                const double p = beat + j * cell;
                if (std::abs (applyGrooveToBeat (p, groove) - p) < 1e-9)
                    continue;
                const float xp = v.groovedBeatToX (p, groove);
                if (xp >= kw && xp <= width)
                    g.fillRect (juce::Rectangle<float> (xp - w / 2.0f, areaY, w, lineH));
            }
    }

    void dottedLines()
    {
        const int n = f.state.gridDivisionChoice;
        if (!f.state.gridLinesOn || !f.state.dottedGrid || n <= 0)
            return;
        const double step = 1.5 / std::pow (2.0, n - 1);
        g.setColour (in.accent.withAlpha (std::max (in.opacity * 0.5f, 0.3f)));
        for (double bar = std::floor (start / bpb) * bpb; bar < end; bar += bpb)
            for (double p = bar + step; p < bar + bpb - 1e-6; p += step)
            {
                const float xp = x (applyGrooveToBeat (p, f.state.grooveSettings));
                if (xp >= kw && xp <= width)
                    g.fillRect (juce::Rectangle<float> (std::round (xp) - 0.5f, areaY, 1.0f, height - areaY));
            }
    }

    void preStartShade()
    {
        // startBar counts from 1: bar 3 in 4/4 shades the first 8 beats, and bar 1 shades nothing.
        const double len = bpb * (f.state.startBar - 1.0);
        const float from = std::max (kw, x (0.0));
        if (len > 0.0 && x (len) > from)
        {
            g.setColour (juce::Colour (0x50000000u));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (from, top, x (len), top + lineH));
        }
    }
};
} // namespace

float gridBarFade (float gd) noexcept { return gd < 5.0f ? 0.0f : (gd < 10.0f ? (gd - 5.0f) / 5.0f : 1.0f); }

float gridBeatFade (float gd) noexcept { return gd < 14.0f ? 0.0f : (gd < 24.0f ? (gd - 14.0f) / 10.0f : 1.0f); }

// The 0 past the last level is what ends the loop in subdivisionLines.
int gridLevelDivisor (int level, bool triplet) noexcept
{
    static constexpr int straight[5] = { 2, 4, 8, 16, 32 }, thirds[4] = { 3, 6, 12, 24 };
    if (level < 0)
        return 0;
    return triplet ? (level < 4 ? thirds[level] : 0) : (level < 5 ? straight[level] : 0);
}

float gridLevelFade (int level, float gd, bool triplet, float appear, bool explicitEqual) noexcept
{
    if (explicitEqual)
        return 1.0f;
    static constexpr float tripletFactor[4] = { 1.4285714f, 1.3846154f, 1.4545455f, 1.44f };
    const float t = (triplet ? tripletFactor[std::clamp (level, 0, 3)] : 1.0f) * appear;
    // A level enters at 0.3 when gd reaches its threshold t and is full at twice that; at 1.5 t it
    // is 0.65. The triplet factors match those in getGridDivisions, so a level chosen
    // automatically starts at the faint end.
    return t > 0.0f ? std::clamp ((gd - t) * 0.7f / t + 0.3f, 0.3f, 1.0f) : 1.0f;
}

float gridAlphaFromOpacity (float o) noexcept
{
    // The square root lifts faint settings and the plain value takes over above 0.49. An opacity
    // of 0.25 gives 0.35 * 1.55 = 0.54, and the result is full from about 0.65.
    return std::clamp (std::max (std::sqrt (std::max (o, 0.0f)) * 0.7f, o) * 1.55f, 0.0f, 1.0f);
}

int getGridDivisions (const RollView& v, int k, bool triplet, bool dotted, float gridDetail,
                      const std::array<float, 5>& t) noexcept
{
    // Dotted is tested first and so overrides triplet. Its lines lie 3 / 2^k beats apart, so 2^k
    // steps a beat put each of them on a grid step.
    if (dotted && k >= 1)
        return 1 << k;
    if (k == 0)
        return 0;
    if (k == 1)
        return 1;
    // Choice 3 gives 4 steps a beat, or 6 with triplets.
    if (k >= 2)
        return triplet ? 3 * (1 << (k - 2)) : 1 << (k - 1);
    const float p = v.getPixelsPerBeat() * gridDetail;
    if (!triplet)
    {
        // Tested from finest to coarsest, so the thresholds must ascend for each density to be
        // reachable. Results of 1 and 0 draw no sub-divisions; 1 keeps the beat lines, starting at
        // 14, where gridBeatFade also begins.
        if (p > t[4]) return 32;
        if (p > t[3]) return 16;
        if (p > t[2]) return 8;
        if (p > t[1]) return 4;
        if (p > t[0]) return 2;
        return p >= 14.0f ? 1 : 0;
    }
    if (p > 1.44f * t[3]) return 24;
    if (p > 1.4545455f * t[2]) return 12;
    if (p > 1.3846154f * t[1]) return 6;
    if (p > 1.4285715f * t[0]) return 3;
    return p >= 14.0f ? 1 : 0;
}

GridInputs gatherGridInputs (const RollFrame& f)
{
    const auto& registry = ThemeRegistry::instance();
    const auto& settings = AppSettings::instance();
    GridInputs in;
    // A pointer to the registry's theme, not a copy, so the inputs should not be kept beyond a
    // change of theme.
    in.theme = &registry.getCurrent();
    in.themeIndex = registry.current;
    in.opacity = f.colours.gridOpacity;
    if (const auto it = settings.themeGridTone.find (in.theme->name); it != settings.themeGridTone.end())
        in.tone = it->second;
    in.background = juce::Colour (f.colours.background);
    in.accent = juce::Colour (f.colours.accent);
    in.gridColour = tintTowardsWhiteOrBlack (in.tone, juce::Colour (f.colours.gridLine));
    in.lightTheme = PianoColors::isLight();
    in.themeGradient = hasThemeGradient (*in.theme);
    in.scaleWashBrightness = settings.scaleWashBrightness;
    in.gridDetail = settings.gridDetail;
    in.gridBeatPct = settings.gridBeatPct;
    in.gridRowPct = settings.gridRowPct;
    in.gridSubPct = settings.gridSubPct;
    in.gridAppear = settings.gridAppear;
    in.uiScale = f.uiScale;
    const int current = f.state.selection.primaryNoteId;
    if (f.state.scalePredictor && current >= 0)
        for (const auto& n : f.model.localNotes)
            if (n.id == current)
            {
                // The clamp keeps the pitch clear of the -1 that means no prediction. If no note
                // has the selected id, that -1 stays and predictorTint does nothing.
                in.predictorNotePitch = std::clamp (n.noteNumber, 0, 127);
                in.predictorColour = n.customColours ? juce::Colour (n.colourA) : in.accent;
                break;
            }
    return in;
}

void paintGridBody (juce::Graphics& g, const RollFrame& f, const GridInputs& in)
{
    if (in.theme == nullptr)
        return;
    Body body { g, f, in, f.view };
    body.setUp();
    // A view with no room beside the keys or below the top, or with no row height or beat width,
    // has nothing to draw.
    if (body.width <= body.kw || body.height <= body.top || body.rh <= 0.0f || body.ppb <= 0.0f)
        return;
    const int divisions = getGridDivisions (f.view, f.state.gridDivisionChoice, f.state.tripletGrid, f.state.dottedGrid,
                                            in.gridDetail, in.gridAppear);
    // The row fills go first because they cover the whole area, and everything after is laid over
    // them.
    if (body.edo)
        body.edoRows();
    else
        body.rowShading();
    body.scaleWash();
    body.predictorTint();
    body.rowLines();
    body.barAndBeatLines (divisions);
    body.subdivisionLines (divisions);
    body.dottedLines();
    body.grooveLines();
    body.preStartShade();
}

} // namespace quillotone
