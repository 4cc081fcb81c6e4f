/*
 * Draws the note design panel and, in the same pass, records where each control landed.
 * drawColorPicker clears the rectangles in the state, lays out header, tabs and colour picker from
 * the top and the footer from the bottom, then draws the chosen tab scrolled and clipped in the
 * space between. The Painter's section methods take a top y and return the y where they ended,
 * which places the next section and gives the scroll range. A control that is not drawn keeps an
 * empty rectangle, so the recorded layout matches what is on screen. Colours, stops and records
 * are only read here; what this pass changes is the rectangles and the scroll values.
 */
#include "pianoroll/paint/NoteDesigner.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace designer
    {
        juce::Rectangle<float> panelBounds (int rollWidth, int rollHeight, float scale, juce::Point<float> offset)
        {
            const float w = std::round (420.0f * scale);
            // The height gives way to a low roll: at scale 1 a roll 400 high gets a panel of min
            // (380, 500) = 380. The width does not shrink.
            const float h = std::min ((float) rollHeight - 20.0f, std::round (500.0f * scale));
            const float margin = 4.0f * scale;
            // The offset moves the panel from the centre, and the clamp keeps it a margin inside
            // the roll. In a roll 1000 wide at scale 1, x starts at 290 and may range from 4 to
            // 576. The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp requires, when the roll is narrower than the panel.
            const float x = std::clamp (std::round (((float) rollWidth - w) * 0.5f + offset.x), margin,
                                        std::max ((float) rollWidth - w - margin, margin));
            const float y = std::clamp (std::round (((float) rollHeight - h) * 0.5f + offset.y), margin,
                                        std::max ((float) rollHeight - h - margin, margin));
            // A roll under 20 pixels high makes h negative, so it is returned as zero.
            return { x, y, w, std::max (h, 0.0f) };
        }

        // The stops the gradient editor shows: the note's own when it has any, else a copy of its
        // preset's. Since it is a copy, changing the result leaves the preset alone. Without an
        // anchor, or with a preset index outside the list, the result is empty and expressionTab
        // leaves the editor out.
        std::vector<ExprGradientStop> workingExprStops (const NoteData* anchor, const std::vector<GradientPreset>* presets)
        {
            if (anchor == nullptr)
                return {};
            if (!anchor->exprGradientStops.empty())
                return anchor->exprGradientStops;
            std::vector<ExprGradientStop> out;
            if (presets != nullptr && anchor->exprGradientMode >= 0 && anchor->exprGradientMode < (int) presets->size())
                for (const auto& s : (*presets)[(size_t) anchor->exprGradientMode].stops)
                    out.push_back ({ s.position, s.colour });
            return out;
        }

        juce::String formatPercent (float width)
        {
            const float percent = width * 100.0f;
            // Widths are fractions of a row: 0.085 reads "8.5%" and 0.25 reads "25%". The decimal
            // is kept below 10, where a whole percent would be a coarse step.
            return (percent < 10.0f ? juce::String (percent, 1) : juce::String (juce::roundToInt (percent))) + "%";
        }
    } // namespace designer

    namespace
    {
        using R = juce::Rectangle<float>;
        // ARGB values. The panel colours are slightly translucent, and panelTop also serves the
        // fades at the viewport's edges, so that scrolled content seems to sink into the panel.
        constexpr juce::uint32 panelTop = 0xF20E1220u, panelBottom = 0xF2060A12u, line = 0xFF334155u;

        // The drawing tools and sections for one paint. It holds references to the graphics
        // context, state and view, so it must not outlive the drawColorPicker call that makes it.
        // Sections write into d.rects with the same numbers they draw with; a change to a layout
        // sum therefore moves both the picture and the area that responds to the mouse.
        struct Painter
        {
            juce::Graphics& g;
            NoteDesignerState& d;
            const NoteDesignerView& v;
            float s;
            juce::Colour accent;

            // Layout numbers are written in unscaled units and pass through here. A size taken
            // from a finished rectangle or font is in pixels already and must not be scaled again.
            float px (float units) const { return units * s; }
            juce::Font semi (float pt) const { return juraSemiBoldFont (pt * s); }
            juce::Font medium (float pt) const { return juraMediumFont (pt * s); }
            // A row grows with its font but keeps a minimum. The font was made at the scaled size,
            // so only the padding and the minimum go through px.
            float rowFor (const juce::Font& f, float pad, float minimum) const { return std::max (f.getHeight() + px (pad), px (minimum)); }
            float small() const { return rowFor (medium (10.0f), 4.0f, 14.0f); }
            float r() const { return rowFor (semi (10.0f), 6.0f, 20.0f); }
            // Uses the pointer position stored in the state, in the same coordinates as the
            // recorded rectangles.
            bool hovered (R rect) const { return rect.contains (d.hover); }

            void text (const juce::String& t, R rect, const juce::Font& f, juce::Colour c,
                       juce::Justification j = juce::Justification::centredLeft) const
            {
                // Preset names and the lane button carry signs the faces lack (an arrow, a triangle).
                drawTextWithMarks (g, t, f, c, rect, j);
            }

            // Every button alike; segmented rows round only their outer ends.
            void button (R rect, const juce::String& label, bool active, const juce::Font& f, bool roundLeft = true,
                         bool roundRight = true) const
            {
                const float corner = px (3.0f);
                juce::Path p;
                // The four flags are top left, top right, bottom left and bottom right, which is
                // why each side is passed twice. In a row of three, the first button rounds only
                // its left side, the middle none and the last only its right, so the row reads as
                // one control.
                p.addRoundedRectangle (rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), corner, corner, roundLeft,
                                       roundRight, roundLeft, roundRight);
                // An active button ignores the pointer, since its accent fill already marks it
                // out.
                const bool hover = !active && hovered (rect);
                if (active)
                {
                    // The accent's channels are scaled down, less at the top than at the bottom,
                    // and its alpha is kept. A red of 0.8 becomes about 0.73 at the top and 0.57
                    // at the bottom, so the button is shaded in whatever accent the view supplies.
                    const auto top = juce::Colour::fromFloatRGBA (accent.getFloatRed() * 0.9090909f, accent.getFloatGreen() * 0.9090909f,
                                                                 accent.getFloatBlue() * 0.9090909f, accent.getFloatAlpha());
                    const auto bottom = juce::Colour::fromFloatRGBA (accent.getFloatRed() * 0.71428573f, accent.getFloatGreen() * 0.71428573f,
                                                                    accent.getFloatBlue() * 0.71428573f, accent.getFloatAlpha());
                    g.setGradientFill (juce::ColourGradient (top, rect.getX(), rect.getY(), bottom, rect.getX(), rect.getBottom(), false));
                }
                else
                    g.setGradientFill (juce::ColourGradient (juce::Colour (hover ? 0xE8141C28u : 0xE0080C14u), rect.getX(), rect.getY(),
                                                             juce::Colour (0xF0040810u), rect.getX(), rect.getBottom(), false));
                g.fillPath (p);
                g.setColour (active ? juce::Colour::fromFloatRGBA (accent.getFloatRed() * 0.6666667f, accent.getFloatGreen() * 0.6666667f,
                                                                   accent.getFloatBlue() * 0.6666667f, accent.getFloatAlpha())
                                    : juce::Colour (hover ? 0xFF5B6B82u : 0xFF475569u));
                // The stroke follows the scale but stays at 0.8 pixels or more; at scale 0.5 it
                // would otherwise be 0.4 and nearly vanish. The outlines further down use the same
                // kind of floor.
                g.strokePath (p, juce::PathStrokeType (std::max (0.8f * s, 0.8f)));
                text (label, rect, f, active ? juce::Colours::white : juce::Colour (hover ? 0xFFD0D8E0u : 0xFF94A3B8u),
                      juce::Justification::centred);
            }

            // A section label row; returns the advance.
            float label (const juce::String& t, R row) const
            {
                text (t, row, semi (12.0f), accent);
                // The advance includes the gap below the heading, so the caller adds the result to
                // y and nothing else.
                return row.getHeight() + px (6.0f);
            }
            float labelHeight() const { return rowFor (semi (12.0f), 5.0f, 18.0f); }

            void divider (float x, float y, float w) const
            {
                g.setColour (juce::Colour (line));
                // Below scale 1 the line would be thinner than a pixel, so one pixel is the least.
                g.fillRect (R (x, y, w, std::max (s, 1.0f)));
            }

            // Fills a rounded rectangle with a left to right gradient. The first and last stops
            // colour the two edges whatever their positions are, and only the stops between them
            // are placed by position. With a single stop, front and back are the same and the fill
            // is flat.
            void fillThrough (R rect, const std::vector<ColourStop>& stops, float corner) const
            {
                if (stops.empty())
                    return;
                juce::ColourGradient grad (juce::Colour (stops.front().colour), rect.getX(), 0.0f, juce::Colour (stops.back().colour),
                                           rect.getRight(), 0.0f, false);
                // Starting at 1 and stopping before the last index leaves out the end stops, which
                // the constructor has set. The clamp keeps inner stops strictly between the ends,
                // so a stop dragged to 0 or 1 doesn't compete with an end colour.
                for (size_t i = 1; i + 1 < stops.size(); ++i)
                    grad.addColour (std::clamp ((double) stops[i].position, 0.001, 0.999), juce::Colour (stops[i].colour));
                g.setGradientFill (grad);
                g.fillRoundedRectangle (rect, corner);
            }

            // ---- The picker area; returns the square's bottom ----
            float picker (float top, float x0, float c)
            {
                auto& out = d.rects;
                // At scale 1 the content width c is 420 - 36 = 384, so 0.4 * c is 153.6 and the
                // 140 units decide.
                const float side = std::min (px (140.0f), 0.4f * c);
                const R square (x0, top, side, side);
                out.square = square;
                // Saturation and brightness vary on different axes, which one linear gradient
                // can't show. The square is therefore built from columns 2 pixels wide, each with
                // a fixed saturation and a vertical gradient from full brightness to black: 70
                // columns for a side of 140. The last column is cut to what remains, so it doesn't
                // stick out of the square.
                for (float i = 0.0f; i < side; i += 2.0f)
                {
                    const float sat = i / side;
                    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (d.hue, sat, 1.0f, 1.0f), 0.0f, top,
                                                             juce::Colour::fromHSV (d.hue, sat, 0.0f, 1.0f), 0.0f, top + side, false));
                    g.fillRect (R (x0 + i, top, std::min (2.0f, side - i), side));
                }
                const float outlineW = std::max (0.8f * s, 0.8f);
                g.setColour (juce::Colour (line));
                g.drawRoundedRectangle (square, px (3.0f), outlineW);
                // Saturation runs to the right and brightness upwards, hence the inversion. With a
                // side of 140, saturation 0.25 and brightness 0.75 put the marker 35 pixels from
                // the left and 35 from the top. Code that turns a position in the square into a
                // colour has to invert this same mapping.
                const juce::Point<float> marker (x0 + side * d.saturation, top + side * (1.0f - d.brightness));
                const float ring = px (5.0f);
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                // A dark ring one pixel wider lies under the white one, so the marker shows on
                // bright and dark colours alike.
                g.drawEllipse (R (2.0f * (ring + 1.0f), 2.0f * (ring + 1.0f)).withCentre (marker), 1.0f);
                g.setColour (juce::Colours::white);
                g.drawEllipse (R (2.0f * ring, 2.0f * ring).withCentre (marker), std::max (1.5f * s, 1.5f));

                const R hueBar (square.getRight() + px (8.0f), top, px (16.0f), side);
                out.hueBar = hueBar;
                // Hue runs from 0 at the top towards 1 at the bottom in steps of 2 pixels. Both
                // ends are red, because hue wraps round.
                for (float i = 0.0f; i < side; i += 2.0f)
                {
                    g.setColour (juce::Colour::fromHSV (i / side, 1.0f, 1.0f, 1.0f));
                    g.fillRect (R (hueBar.getX(), top + i, hueBar.getWidth(), std::min (2.0f, side - i)));
                }
                g.setColour (juce::Colour (line));
                g.drawRoundedRectangle (hueBar, px (3.0f), outlineW);
                const float hy = top + side * d.hue;
                g.setColour (juce::Colours::black.withAlpha (0.6f));
                // The dark band is 3 units high and goes first; the thin white line on top of it
                // then stands out against any hue.
                g.fillRect (R (hueBar.getX() - px (2.0f), hy - px (1.5f), hueBar.getWidth() + px (4.0f), px (3.0f)));
                g.setColour (juce::Colours::white);
                g.fillRect (R (hueBar.getX() - px (2.0f), hy - std::max (s, 1.0f) * 0.5f, hueBar.getWidth() + px (4.0f), std::max (s, 1.0f)));

                // The right column: preview, hex label, solid / gradient, the gradient bar, quick swatches.
                const float rx = hueBar.getRight() + px (12.0f);
                // What the square, the hue bar and their gaps leave of c. At scale 1 that is 384 -
                // 140 - 8 - 16 - 12 = 208.
                const float rw = std::max (0.0f, x0 + c - rx);
                float y = top;
                const R preview (rx, y, rw, px (34.0f));
                // The brush uses a single colour, so its preview ignores the gradient setting and
                // passes colour A for both ends.
                const bool gradientShown = d.gradient && !d.brushMode;
                g.setGradientFill (juce::ColourGradient (d.colourA, 0.0f, preview.getY(), gradientShown ? d.colourB : d.colourA, 0.0f,
                                                         preview.getBottom(), false));
                g.fillRoundedRectangle (preview, px (3.0f));
                g.setColour (juce::Colour (0x40FFFFFFu));
                g.drawRoundedRectangle (preview.reduced (1.0f), px (3.0f), 1.0f);
                g.setColour (accent.withMultipliedAlpha (0.8f));
                g.drawRoundedRectangle (preview, px (3.0f), outlineW);
                y = preview.getBottom() + px (3.0f);
                // The hex text follows the end being edited, not the whole gradient. The alpha is
                // left out, giving six digits after the sign.
                const auto shown = d.useColourB ? d.colourB : d.colourA;
                text ("#" + shown.toDisplayString (false).toUpperCase(), R (rx, y, rw, small()), medium (10.0f), juce::Colour (0xFFCBD5E1u),
                      juce::Justification::centred);
                y += small();
                // In brush mode the solid, gradient and gradient bar rectangles stay empty from
                // the clear, so those controls can't be hit.
                if (!d.brushMode)
                {
                    y += px (2.0f);
                    const float bh = rowFor (semi (12.0f), 8.0f, 24.0f);
                    out.solid = R (rx, y, rw * 0.5f, bh);
                    out.gradient = R (rx + rw * 0.5f, y, rw * 0.5f, bh);
                    button (out.solid, "Solid", !d.gradient, semi (12.0f), true, false);
                    button (out.gradient, "Gradient", d.gradient, semi (12.0f), false, true);
                    y += bh;
                    if (d.gradient)
                    {
                        y += px (4.0f);
                        const R bar (rx, y, rw, 0.7f * bh);
                        out.gradientBar = bar;
                        const auto stops = designer::fullStops (d);
                        fillThrough (bar, stops, px (3.0f));
                        g.setColour (juce::Colour (line));
                        g.drawRoundedRectangle (bar, px (3.0f), outlineW);
                        // Translates the selection into an index in the full stop list, where
                        // colour A is first, colour B last and the inner stops lie between. Inner
                        // stop 0 is therefore entry 1. A selected inner stop takes precedence over
                        // useColourB.
                        const int edited = d.selectedInnerStop >= 0 ? d.selectedInnerStop + 1 : d.useColourB ? (int) stops.size() - 1 : 0;
                        const float markerTop = bar.getBottom() + px (1.0f);
                        for (size_t i = 0; i < stops.size(); ++i)
                        {
                            const float tipX = bar.getX() + rw * stops[i].position;
                            juce::Path tri;
                            tri.addTriangle (tipX, markerTop, tipX - px (5.0f), markerTop + px (8.0f), tipX + px (5.0f), markerTop + px (8.0f));
                            g.setColour (juce::Colour (stops[i].colour));
                            g.fillPath (tri);
                            const bool isEdited = (int) i == edited;
                            g.setColour (isEdited ? juce::Colours::white : juce::Colour (0xFF64748Bu));
                            g.strokePath (tri, juce::PathStrokeType (isEdited ? 1.5f : 0.8f));
                            // One entry per stop in list order, so the index of a hit marker is
                            // the index of its stop. The box is 2 pixels larger on each side than
                            // the small triangle, which makes it easier to catch.
                            out.designStops.push_back (tri.getBounds().expanded (2.0f));
                        }
                        y = markerTop + px (8.0f);
                    }
                }
                const float swatchH = px (18.0f);
                const float sy = y + px (4.0f);
                // The quick swatches appear only if they end above the square's bottom, since the
                // method returns that bottom and the next section starts from it. At scale 1 with
                // minimum row heights and the gradient bar shown, the column is 106.8 deep; adding
                // 4 and 18 gives 128.8, which fits in 140. With taller fonts the swatches may be
                // dropped, and their rectangles stay empty.
                if (sy + swatchH <= top + side)
                {
                    // Six swatches leave five gaps of 4 units, hence the 20. A width of 208 gives
                    // swatches of about 31.3.
                    const float sw = (rw - px (20.0f)) / 6.0f;
                    for (size_t i = 0; i < designer::colourPairs.size(); ++i)
                    {
                        const auto& pair = designer::colourPairs[i];
                        const R box (rx + (float) i * (sw + px (4.0f)), sy, sw, swatchH);
                        out.quick[i] = box;
                        g.setGradientFill (juce::ColourGradient (juce::Colour (pair.a), box.getX(), 0.0f, juce::Colour (pair.b), box.getRight(),
                                                                 0.0f, false));
                        g.fillRoundedRectangle (box, px (2.0f));
                        // Both ends must match, alpha included, for a pair to count as current.
                        const bool current = d.colourA.getARGB() == pair.a && d.colourB.getARGB() == pair.b;
                        g.setColour (current ? juce::Colours::white : juce::Colour (0x40FFFFFFu));
                        g.drawRoundedRectangle (box, px (2.0f), current ? std::max (1.5f * s, 1.5f) : 1.0f);
                    }
                }
                // The square's bottom, not the right column's, so the divider below stays put when
                // the gradient bar comes and goes.
                return square.getBottom();
            }

            // ---- Saved designs and gradients ----
            float savedList (float y, float x0, float c, bool gradients)
            {
                // One routine serves both lists, so they keep the same layout. The gradients flag
                // selects the records, the texts, the sizes and the set of rectangles to fill; the
                // other set stays empty.
                auto& out = d.rects;
                const float lh = labelHeight();
                const R labelRow (x0, y, c, lh);
                text (gradients ? "SAVED GRADIENTS" : "SAVED DESIGNS", labelRow, semi (12.0f), accent);
                const bool naming = gradients ? v.namingGradient : v.namingDesign;
                auto& save = gradients ? out.saveGradient : out.saveDesign;
                // Centred on the heading's height, as the button row and the label row are
                // measured from different fonts.
                save = R (x0 + c - px (64.0f), y + (lh - r()) * 0.5f, px (64.0f), r());
                button (save, "+ Save", naming, semi (10.0f));
                y += lh + px (6.0f);
                // A missing list counts as an empty one, which is what makes the dereferences in
                // the row loop valid.
                const int count = gradients ? (v.gradients != nullptr ? (int) v.gradients->size() : 0)
                                            : (v.designs != nullptr ? (int) v.designs->size() : 0);
                if (naming)
                {
                    const R field (x0, y, c, r() + px (4.0f));
                    g.setColour (juce::Colour (0xFF1E293Bu));
                    g.fillRoundedRectangle (field, px (3.0f));
                    g.setColour (accent);
                    g.drawRoundedRectangle (field, px (3.0f), std::max (0.8f * s, 0.8f));
                    // While nothing is typed, the field shows a name numbered one past the count:
                    // with two designs saved it reads "Design 3". The underscore added when
                    // drawing acts as a text cursor and is not part of the name.
                    const auto shownName = v.nameText.isNotEmpty() ? v.nameText
                                                                   : juce::String (gradients ? "Gradient " : "Design ") + juce::String (count + 1);
                    // The 52 units on the right keep the name clear of the OK button, which takes
                    // 44 plus an inset of 3 and so leaves 5 between them.
                    text (shownName + "_", field.withTrimmedLeft (px (6.0f)).withTrimmedRight (px (52.0f)), medium (11.0f), juce::Colours::white);
                    auto& ok = gradients ? out.okGradient : out.okDesign;
                    ok = R (field.getRight() - px (3.0f) - px (44.0f), field.getY() + px (2.0f), px (44.0f), field.getHeight() - px (4.0f));
                    button (ok, "OK", true, semi (10.0f));
                    y = field.getBottom() + px (6.0f);
                }
                // The hint would be pointless below an open name field, so it is left out while
                // naming. The row loop then runs zero times and the field's bottom is returned.
                if (count == 0 && !naming)
                {
                    text (gradients ? "No saved gradients yet" : "No saved designs yet", R (x0, y, c, small()), medium (10.0f),
                          juce::Colour (0xFF4A5568u), juce::Justification::centred);
                    return y + small();
                }
                const float rowH = gradients ? rowFor (medium (10.0f), 12.0f, 24.0f) : rowFor (semi (12.0f), 12.0f, 28.0f);
                const float gap = px (gradients ? 2.0f : 3.0f);
                auto& rows = gradients ? out.gradientRows : out.designRows;
                auto& deletes = gradients ? out.gradientDeletes : out.designDeletes;
                for (int i = 0; i < count; ++i)
                {
                    const R row (x0, y, c, rowH);
                    // A row and a delete box are added for each record, so index i in both lists
                    // is record i. This must hold even for rows out of sight, which is why nothing
                    // is skipped here.
                    rows.push_back (row);
                    bool current = false;
                    std::vector<ColourStop> stops;
                    juce::String name;
                    if (gradients)
                    {
                        const auto& rec = (*v.gradients)[(size_t) i];
                        for (const auto& st : rec.stops)
                            stops.push_back ({ st.position, st.colour });
                        name = rec.name;
                    }
                    else
                    {
                        const auto& rec = (*v.designs)[(size_t) i];
                        // A design without a gradient repeats colour A, so its swatch is one flat
                        // colour even if it has a different colour B stored.
                        stops = { { 0.0f, rec.colA }, { 1.0f, rec.gradient != 0 ? rec.colB : rec.colA } };
                        // Only designs can be marked as current; the flag stays false for
                        // gradients. Both stored colours are compared, whether or not the design
                        // uses the second.
                        current = rec.colA == d.colourA.getARGB() && rec.colB == d.colourB.getARGB();
                        name = rec.name;
                    }
                    const bool hover = hovered (row);
                    g.setColour (current ? accent.withAlpha (0.15f) : juce::Colour (hover ? 0xFF222A38u : 0xFF1A2030u));
                    g.fillRoundedRectangle (row, px (3.0f));
                    g.setColour (current ? accent.withAlpha (0.6f) : juce::Colour (hover ? 0xFF3D4A5Eu : 0xFF2A3345u));
                    g.drawRoundedRectangle (row, px (3.0f), std::max (0.8f * s, 0.8f));
                    // A gradient needs room to show its stops and gets 0.4 of the width, about 154
                    // pixels at scale 1. A design has at most two colours and makes do with 36
                    // units.
                    const R swatch = gradients ? R (row.getX() + px (4.0f), row.getY() + px (4.0f), 0.4f * c, rowH - px (8.0f))
                                               : R (row.getX() + px (4.0f), row.getY() + px (5.0f), px (36.0f), rowH - px (10.0f));
                    fillThrough (swatch, stops, px (2.0f));
                    const float del = px (gradients ? 16.0f : 18.0f);
                    const R deleteBox (row.getRight() - px (4.0f) - del, row.getCentreY() - del * 0.5f, del, del);
                    // The delete box lies inside its row, so a hit test has to try it before the
                    // row.
                    deletes.push_back (deleteBox);
                    // The 14 units are the gap of 10 after the swatch and 4 before the delete box.
                    // The max keeps a very narrow row from giving a negative width.
                    const R nameBox (swatch.getRight() + px (10.0f), row.getY(), std::max (0.0f, deleteBox.getX() - swatch.getRight() - px (14.0f)),
                                     rowH);
                    if (current)
                        text (name, nameBox, semi (12.0f), accent);
                    else
                        text (name, nameBox, medium (gradients ? 10.0f : 11.0f), juce::Colour (0xFFC0C8D8u));
                    g.setColour (juce::Colour (0xFFEF4444u).withAlpha ((juce::uint8) (hovered (deleteBox) ? 0x80 : 0x44)));
                    g.fillRoundedRectangle (deleteBox, px (3.0f));
                    text (juce::String::fromUTF8 ("\xc3\x97"), deleteBox, semi (12.0f), juce::Colour (0xFFEF4444u), juce::Justification::centred);
                    y += rowH + gap;
                }
                return y;
            }

            float colourTab (float y, float x0, float c)
            {
                auto& out = d.rects;
                // Three columns with two gaps of 4 units: (384 - 8) / 3 is about 125.3 at scale 1.
                const float cellW = (c - px (8.0f)) / 3.0f;
                const float cellH = rowFor (semi (12.0f), 16.0f, 34.0f);
                for (size_t i = 0; i < designer::colourPairs.size(); ++i)
                {
                    const auto& pair = designer::colourPairs[i];
                    // The remainder gives the column and the quotient the row: pair 4 lands in
                    // column 1 of row 1, the middle of the second row.
                    const R cell (x0 + (float) (i % 3) * (cellW + px (4.0f)), y + (float) (i / 3) * (cellH + px (4.0f)), cellW, cellH);
                    out.named[i] = cell;
                    const bool current = d.colourA.getARGB() == pair.a && d.colourB.getARGB() == pair.b;
                    const bool hover = hovered (cell);
                    g.setColour (current ? accent.withAlpha (0.2f) : juce::Colour (hover ? 0xFF222A38u : 0xFF1A2030u));
                    g.fillRoundedRectangle (cell, px (3.0f));
                    g.setColour (current ? accent : juce::Colour (hover ? 0xFF3D4A5Eu : 0xFF2A3345u));
                    g.drawRoundedRectangle (cell, px (3.0f), current ? std::max (1.2f * s, 1.2f) : std::max (0.8f * s, 0.8f));
                    const R strip (cell.getX() + px (3.0f), cell.getBottom() - px (2.0f) - px (6.0f), cell.getWidth() - px (6.0f), px (6.0f));
                    g.setGradientFill (juce::ColourGradient (juce::Colour (pair.a), strip.getX(), 0.0f, juce::Colour (pair.b), strip.getRight(),
                                                             0.0f, false));
                    g.fillRoundedRectangle (strip, px (2.0f));
                    // The name is centred in what lies above the colour strip, not in the whole
                    // cell.
                    const R nameBox = cell.withBottom (strip.getY());
                    if (current)
                        text (pair.name, nameBox, semi (12.0f), accent, juce::Justification::centred);
                    else
                        text (pair.name, nameBox, medium (11.0f), juce::Colour (0xFFB0B8C8u), juce::Justification::centred);
                }
                // Two rows with one gap, then 10 units before the saved designs. This is fixed, so
                // more than six colour pairs would run into the list below.
                y += 2.0f * cellH + px (4.0f) + px (10.0f);
                return savedList (y, x0, c, false);
            }

            float styleTab (float y, float x0, float c)
            {
                auto& out = d.rects;
                const auto* n = v.anchor;
                // A negative line width means that the note follows the global one. With no
                // anchor, -1 gives the same display.
                const float width = n != nullptr ? n->lineWidth : -1.0f;
                const bool global = width < 0.0f;
                const R labelRow (x0, y, c, labelHeight());
                text ("LINE THICKNESS", labelRow, semi (12.0f), accent);
                text (global ? juce::String ("Global") : designer::formatPercent (width), labelRow, medium (11.0f), juce::Colour (0xFFCBD5E1u),
                      juce::Justification::centredRight);
                y += labelRow.getHeight() + px (6.0f);

                const float shown = global ? v.globalWidth : width;
                // The slider covers widths 0.02 to 2.0, and the square root gives thin lines more
                // of the travel. Width 0.515 is 0.495 / 1.98 = 0.25 of the range and puts the knob
                // at 0.5. The way back from a knob position t is 0.02 + 1.98 * t * t; changing one
                // side alone would make the knob jump when dragged.
                const float t = std::sqrt (std::clamp ((shown - 0.02f) / 1.98f, 0.0f, 1.0f));
                const float knob = std::max (0.6f * medium (10.0f).getHeight(), px (7.0f));
                // The full content width at knob height responds to the mouse, while the visible
                // track is only a thin bar within it.
                out.thicknessHit = R (x0, y, c, 2.0f * knob + px (4.0f));
                const float trackH = std::max (px (4.0f), 4.0f);
                // The track is inset by the knob's radius at both ends, so the knob stays inside
                // the content width at 0 and at 1. Fractions along the slider are therefore
                // measured on the track, not on the hit area.
                out.thicknessTrack = R (x0 + knob, out.thicknessHit.getCentreY() - trackH * 0.5f, std::max (0.0f, c - 2.0f * knob), trackH);
                const auto& track = out.thicknessTrack;
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0E1220u), 0.0f, track.getY(), juce::Colour (0xFF1A2030u), 0.0f,
                                                         track.getBottom(), false));
                g.fillRoundedRectangle (track, trackH * 0.5f);
                const float kx = track.getX() + t * track.getWidth();
                g.setColour (accent);
                g.fillRoundedRectangle (track.withRight (kx), trackH * 0.5f);
                g.fillEllipse (R (2.0f * knob, 2.0f * knob).withCentre ({ kx, track.getCentreY() }));
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                g.drawEllipse (R (2.0f * knob, 2.0f * knob).withCentre ({ kx, track.getCentreY() }), std::max (s, 1.0f));
                y = out.thicknessHit.getBottom() + px (4.0f);

                out.thicknessMode = R (x0 + c - px (76.0f), y, px (76.0f), r() + px (2.0f));
                // Lit while the global width applies. The label names the present state, not what
                // a click would change it to.
                button (out.thicknessMode, global ? "Global" : "Custom", global, semi (10.0f));
                text (global ? "Follows the global note width." : "This note keeps its own width.",
                      R (x0, y, std::max (0.0f, c - px (84.0f)), out.thicknessMode.getHeight()), medium (10.0f), juce::Colour (0xFF64748Bu));
                y = out.thicknessMode.getBottom() + px (10.0f);
                divider (x0, y, c);
                y += px (10.0f);

                // True only with an anchor present, so the swatch loop below may use n without
                // another check.
                const bool pointOn = n != nullptr && n->pointColourOn;
                const R pointRow (x0, y, c, labelHeight());
                text ("POINT COLOUR", pointRow, semi (12.0f), accent);
                const float bh = r() + px (2.0f);
                out.pointCustom = R (x0 + c - px (58.0f), pointRow.getCentreY() - bh * 0.5f, px (58.0f), bh);
                // Auto is laid out from Custom, shifted left by its exact width, so the two halves
                // touch.
                out.pointAuto = out.pointCustom.translated (-px (58.0f), 0.0f);
                button (out.pointAuto, "Auto", !pointOn, semi (10.0f), true, false);
                button (out.pointCustom, "Custom", pointOn, semi (10.0f), false, true);
                y += pointRow.getHeight() + px (6.0f);
                // The early return leaves the swatch rectangles empty, so none can be hit while
                // the colour is automatic.
                if (!pointOn)
                {
                    text ("Pitch points use the selection colour.", R (x0, y, c, small()), medium (10.0f), juce::Colour (0xFF64748Bu));
                    return y + small();
                }
                // The row is divided for eight colours. At scale 1 a cell is 384 / 8 = 48 wide and
                // its swatch 46, with one unit free on each side.
                const float cell = c / 8.0f;
                for (size_t i = 0; i < designer::pointColours.size(); ++i)
                {
                    const R sw (x0 + (float) i * cell + px (1.0f), y, cell - px (2.0f), px (24.0f));
                    out.pointSwatches[i] = sw;
                    g.setColour (juce::Colour (designer::pointColours[i]));
                    g.fillRoundedRectangle (sw, px (3.0f));
                    if (n->pointColour == designer::pointColours[i])
                    {
                        g.setColour (juce::Colours::white);
                        g.drawRoundedRectangle (sw, px (3.0f), std::max (1.5f * s, 1.5f));
                    }
                }
                return y + px (24.0f);
            }

            float expressionTab (float y, float x0, float c)
            {
                auto& out = d.rects;
                const auto* n = v.anchor;
                // Mode 0 means off, and a missing anchor is shown the same way.
                const int source = n != nullptr ? n->exprColourMode : 0;
                const int gradientIndex = n != nullptr ? n->exprGradientMode : 0;
                const R labelRow (x0, y, c, labelHeight());
                text ("EXPRESSION COLOUR", labelRow, semi (12.0f), accent);
                const float bh = r() + px (2.0f);
                out.exprOn = R (x0 + c - px (44.0f), labelRow.getCentreY() - bh * 0.5f, px (44.0f), bh);
                out.exprOff = out.exprOn.translated (-px (44.0f), 0.0f);
                button (out.exprOff, "Off", source == 0, semi (10.0f), true, false);
                button (out.exprOn, "On", source != 0, semi (10.0f), false, true);
                y += labelRow.getHeight() + px (6.0f);
                // When off, the tab ends here: the presets, the editor and the saved gradients are
                // neither drawn nor given rectangles.
                if (source == 0)
                {
                    text ("Colour the note by an expression value instead of a fixed colour.", R (x0, y, c, small()), medium (10.0f),
                          juce::Colour (0xFF64748Bu));
                    return y + small();
                }
                // The names run parallel to designer::sourceCodes, so both must keep the same
                // order. A note whose mode has no code in that list lights none of the buttons.
                static const char* names[] = { "Vel", "Pitch", "Press", "Slide", "Pan", "CC" };
                const float sw = c / 6.0f;
                for (size_t i = 0; i < 6; ++i)
                {
                    out.sources[i] = R (x0 + (float) i * sw, y, sw, r() + px (4.0f));
                    button (out.sources[i], names[i], source == designer::sourceCodes[i], semi (10.0f), i == 0, i == 5);
                }
                y += r() + px (4.0f) + px (8.0f);
                // Mode 3 is pitch, the same number that noteExpressionValueAt tests. It alone
                // needs a range to map into 0..1, hence the extra rows.
                if (source == 3)
                {
                    const R row (x0, y, c, bh);
                    text ("Pitch mapping", row, medium (10.0f), juce::Colour (0xFF94A3B8u));
                    out.global = R (x0 + c - px (62.0f), y, px (62.0f), bh);
                    out.relative = out.global.translated (-px (62.0f), 0.0f);
                    button (out.relative, "Relative", !v.pitchGlobal, semi (10.0f), true, false);
                    button (out.global, "Global", v.pitchGlobal, semi (10.0f), false, true);
                    y += bh + px (6.0f);
                    if (v.pitchGlobal)
                    {
                        text ("Range", R (x0, y, c, bh), medium (10.0f), juce::Colour (0xFF94A3B8u));
                        // This row is laid out from the right edge leftwards: Hz, Note, then the
                        // high and low limits. Widening one button moves those to its left.
                        out.hz = R (x0 + c - px (34.0f), y, px (34.0f), bh);
                        out.note = out.hz.translated (-px (34.0f), 0.0f);
                        out.rangeHigh = R (out.note.getX() - px (6.0f) - px (66.0f), y, px (66.0f), bh);
                        out.rangeLow = R (out.rangeHigh.getX() - px (3.0f) - px (66.0f), y, px (66.0f), bh);
                        // Uses the view's own formatter when it supplies one, otherwise the number
                        // with one decimal.
                        const auto readout = [this] (double p) { return v.pitchText ? v.pitchText (p) : juce::String (p, 1); };
                        button (out.rangeLow, readout (v.pitchMin), false, semi (10.0f));
                        button (out.rangeHigh, readout (v.pitchMax), false, semi (10.0f));
                        button (out.note, "Note", !v.pitchHz, semi (10.0f), true, false);
                        button (out.hz, "Hz", v.pitchHz, semi (10.0f), false, true);
                        y += bh + px (6.0f);
                    }
                }
                // Mode 7 colours by a CC lane, so it needs one chosen.
                if (source == 7)
                {
                    // The starting text tells a roll without lanes from a note whose lane id
                    // matches none of them; a match replaces it.
                    juce::String laneName = v.ccLanes.empty() ? "(no lanes)" : "(none)";
                    for (const auto& lane : v.ccLanes)
                        if (n != nullptr && lane.first == n->exprCCLane)
                            laneName = lane.second;
                    out.ccLane = R (x0, y, c, bh);
                    button (out.ccLane, "CC Lane: " + laneName + "  " + juce::String::fromUTF8 ("\xe2\x96\xbe"), false, semi (10.0f));
                    y += bh + px (6.0f);
                }

                y += label ("GRADIENT PRESETS", R (x0, y, c, labelHeight()));
                if (v.presets != nullptr)
                {
                    // Four tiles with three gaps of 3 units: (384 - 9) / 4 = 93.75 at scale 1.
                    const float tw = (c - px (9.0f)) / 4.0f, th = r() + px (4.0f);
                    for (size_t i = 0; i < v.presets->size(); ++i)
                    {
                        const R tile (x0 + (float) (i % 4) * (tw + px (3.0f)), y + (float) (i / 4) * (th + px (3.0f)), tw, th);
                        // The tiles are added in preset order, so a tile's index is the value
                        // exprGradientMode would take.
                        out.presetTiles.push_back (tile);
                        std::vector<ColourStop> stops;
                        for (const auto& st : (*v.presets)[i].stops)
                            stops.push_back ({ st.position, st.colour });
                        fillThrough (tile, stops, px (3.0f));
                        const bool current = (int) i == gradientIndex;
                        g.setColour (current ? juce::Colours::white : juce::Colour (0x50FFFFFFu));
                        g.drawRoundedRectangle (tile, px (3.0f), current ? std::max (1.5f * s, 1.5f) : std::max (0.8f * s, 0.8f));
                        // The name is drawn twice, first in black one pixel down and to the right,
                        // so that it stays readable on bright gradients.
                        text ((*v.presets)[i].name, tile.translated (1.0f, 1.0f), semi (9.0f), juce::Colours::black.withAlpha (0.6f),
                              juce::Justification::centred);
                        text ((*v.presets)[i].name, tile, semi (9.0f), juce::Colours::white.withAlpha (0.95f), juce::Justification::centred);
                    }
                    // Adding 3 before dividing rounds up to whole rows: 8 presets make 2 rows and
                    // 9 make 3.
                    const int rows = ((int) v.presets->size() + 3) / 4;
                    y += (float) rows * (th + px (3.0f)) + px (6.0f);
                }

                const auto working = designer::workingExprStops (n, v.presets);
                // Without stops there is nothing to edit, so the bar, its markers and Reset are
                // left out and the saved gradients move up.
                if (!working.empty())
                {
                    const R row (x0, y, c, bh);
                    text ("Gradient editor", row, medium (10.0f), juce::Colour (0xFF94A3B8u));
                    out.reset = R (x0 + c - px (52.0f), y, px (52.0f), bh);
                    g.setColour (juce::Colour (0xFFEF4444u).withAlpha ((juce::uint8) (hovered (out.reset) ? 0x80 : 0x44)));
                    g.fillRoundedRectangle (out.reset, px (3.0f));
                    g.setColour (juce::Colour (0xFFEF4444u));
                    g.drawRoundedRectangle (out.reset, px (3.0f), std::max (0.8f * s, 0.8f));
                    text ("Reset", out.reset, semi (10.0f), juce::Colour (0xFFEF4444u), juce::Justification::centred);
                    y += bh + px (6.0f);
                    out.exprBar = R (x0, y, c, px (22.0f));
                    std::vector<ColourStop> stops;
                    for (const auto& st : working)
                        stops.push_back ({ st.position, st.colour });
                    fillThrough (out.exprBar, stops, px (3.0f));
                    g.setColour (juce::Colour (line));
                    g.drawRoundedRectangle (out.exprBar, px (3.0f), std::max (0.8f * s, 0.8f));
                    const float tip = out.exprBar.getBottom() + px (2.0f);
                    // The markers keep the order of the working list, because selectedExprStop is
                    // an index into it.
                    for (size_t i = 0; i < working.size(); ++i)
                    {
                        // The bar spans the content width exactly, so a stop at 0.25 has its tip a
                        // quarter of the way along: 96 pixels from x0 at scale 1.
                        const float tx = x0 + c * working[i].position;
                        juce::Path tri;
                        tri.addTriangle (tx, tip, tx - px (7.0f), tip + px (10.0f), tx + px (7.0f), tip + px (10.0f));
                        g.setColour (juce::Colour (working[i].colour));
                        g.fillPath (tri);
                        const bool selected = (int) i == d.selectedExprStop;
                        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF475569u));
                        g.strokePath (tri, juce::PathStrokeType (selected ? std::max (1.5f * s, 1.5f) : std::max (0.8f * s, 0.8f)));
                        out.exprStops.push_back (tri.getBounds().expanded (2.0f));
                    }
                    y = tip + px (10.0f) + px (4.0f);
                    g.setFont (medium (10.0f));
                    g.setColour (juce::Colour (0xFF64748Bu));
                    // A minimum scale of 1 on one line means the hint is cut short rather than
                    // squeezed when the panel is too narrow for it.
                    g.drawFittedText ("Click the bar to add a stop.  Right-click a stop to remove it.  Select a stop, then pick its colour above.",
                                      R (x0, y, c, small()).toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
                    y += small() + px (10.0f);
                }
                return savedList (y, x0, c, true);
            }
        };
    } // namespace

    void drawColorPicker (juce::Graphics& g, NoteDesignerState& d, DesignerScroll scroll, const NoteDesignerView& v)
    {
        // Must come first: the sections append to the row, tile and marker lists and skip controls
        // that don't apply. Without the clear, the lists would grow with each paint and hidden
        // controls would keep their old places.
        d.rects.clear();
        scroll.body = {};
        // A scale of zero or less falls back to 1, as it would collapse the whole layout.
        const float s = v.scale > 0.0f ? v.scale : 1.0f;
        Painter p { g, d, v, s, v.accent };
        const auto panel = designer::panelBounds (v.width, v.height, s, d.offset);
        auto& out = d.rects;
        out.panel = panel;
        const float lineW = std::max (s, 1.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (panelTop), 0.0f, panel.getY(), juce::Colour (panelBottom), 0.0f,
                                                 panel.getBottom(), false));
        g.fillRoundedRectangle (panel, p.px (5.0f));
        g.setColour (juce::Colour (line));
        g.drawRoundedRectangle (panel.reduced (lineW * 0.5f), p.px (5.0f), lineW);
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRect (R (panel.getX() + p.px (5.0f), panel.getY(), std::max (0.0f, panel.getWidth() - p.px (10.0f)), lineW));

        const float x0 = panel.getX() + p.px (18.0f);
        // The 36 units are the side margins of 18 on the left and right.
        const float c = panel.getWidth() - p.px (36.0f);
        float y = panel.getY() + p.px (16.0f);
        const float titleH = p.rowFor (p.semi (18.0f), 4.0f, 24.0f);
        const float buttonH = p.rowFor (p.semi (12.0f), 10.0f, 26.0f);
        if (!d.brushMode)
        {
            // The two default buttons belong to note designs, so brush mode leaves them out and
            // their rectangles empty.
            out.useDefault = R (x0 + c - p.px (92.0f), y + (titleH - buttonH) * 0.5f, p.px (92.0f), buttonH);
            out.setDefault = R (out.useDefault.getX() - p.px (6.0f) - p.px (106.0f), out.useDefault.getY(), p.px (106.0f), buttonH);
            p.button (out.useDefault, "Use Default", v.useDefault, p.semi (12.0f));
            p.button (out.setDefault, "Set as Default", false, p.semi (12.0f));
        }
        // The title gets the space left of the default buttons, but at least 40 pixels.
        const float titleRight = d.brushMode ? x0 + c : out.setDefault.getX() - p.px (8.0f);
        p.text (d.brushMode ? "Brush Colour" : "Note Design", R (x0, y, std::max (40.0f, titleRight - x0), titleH), p.semi (18.0f),
                juce::Colours::white);
        y += titleH;
        const float subH = p.rowFor (p.medium (11.0f), 2.0f, 14.0f);
        // The first condition that holds wins: using the default hides the message about a
        // selected stop.
        juce::String subtitle = d.brushMode                                ? "The colour of the notes the Brush paints"
                                : v.useDefault                             ? "Using the Default design. Edit anything below to make these notes custom."
                                : d.tab == 2 && d.selectedExprStop >= 0    ? "Editing the selected gradient stop's colour"
                                                                           : "Custom design for the selected notes";
        p.text (subtitle, R (x0, y, c, subH), p.medium (11.0f), v.accent);
        y += subH;
        // Runs the panel's full width and so also covers the default buttons; a hit test has to
        // try those first.
        out.header = R (panel.getX(), panel.getY(), panel.getWidth(), y + p.px (4.0f) - panel.getY());

        if (!d.brushMode)
        {
            y += p.px (8.0f);
            static const char* tabNames[] = { "Colour", "Style", "Expression" };
            for (int i = 0; i < 3; ++i)
            {
                // Each tab's x is computed from i * c / 3 rather than by adding up widths, so the
                // last one ends at the content edge.
                out.tabs[(size_t) i] = R (x0 + (float) i * c / 3.0f, y, c / 3.0f, buttonH);
                p.button (out.tabs[(size_t) i], tabNames[i], d.tab == i, p.semi (12.0f), i == 0, i == 2);
            }
            y += buttonH;
        }
        y += p.px (8.0f);
        const float pickerTop = y;
        // The picker sits above the scrolled area, so it stays in view while a swatch or stop
        // further down is chosen.
        const float squareBottom = p.picker (pickerTop, x0, c);

        const float dividerY = squareBottom + p.px (8.0f);
        p.divider (panel.getX(), dividerY, panel.getWidth());
        const float footerH = p.rowFor (p.semi (12.0f), 14.0f, 32.0f);
        // The footer is placed from the panel's bottom, and the viewport gets what remains. At
        // scale 1 with minimum row heights and a panel 500 high, the viewport starts 252 below the
        // panel's top and the footer 454 below it, leaving 454 - 8 - 252 = 194. On a low panel
        // this can reach zero, hence the max.
        const float footerTop = panel.getBottom() - p.px (14.0f) - footerH;
        const float viewTop = dividerY + p.px (8.0f);
        const R viewport (panel.getX(), viewTop, panel.getWidth(), std::max (0.0f, footerTop - p.px (8.0f) - viewTop));
        out.viewport = viewport;
        scroll.body = viewport;

        {
            // The clip is limited to this block, because the fades, the veil and the footer are
            // drawn afterwards without it.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (viewport.toNearestInt());
            // Scrolling moves the starting y upwards; the tabs themselves know nothing of it and
            // record their rectangles where they really are.
            const float contentTop = viewTop - scroll.scroll;
            const int tab = d.brushMode ? 0 : d.tab;
            const float end = tab == 0 ? p.colourTab (contentTop, x0, c) : tab == 1 ? p.styleTab (contentTop, x0, c)
                                                                                   : p.expressionTab (contentTop, x0, c);
            // A tab's height is known only once it has been drawn, so the limit is worked out
            // here. Adding the scroll back to end gives the unscrolled bottom: content 300 high in
            // a viewport of 194 can scroll by 106. The scroll is then clamped, as a change of tab
            // or a deleted row may have shortened the content.
            scroll.maxScroll = std::max (end + scroll.scroll - viewTop - viewport.getHeight(), 0.0f);
            scroll.scroll = std::clamp (scroll.scroll, 0.0f, scroll.maxScroll);
        }
        // Controls scrolled out of the viewport cannot be hit.
        const auto clip = [&viewport] (R& rect) { rect = rect.getIntersection (viewport); };
        // Named cells are cut to their visible part; one that is wholly outside becomes empty.
        for (auto* group : { &out.named })
            for (auto& rect : *group)
                clip (rect);
        for (auto* rect : { &out.saveDesign, &out.okDesign, &out.thicknessHit, &out.thicknessTrack, &out.thicknessMode, &out.pointAuto,
                            &out.pointCustom, &out.exprOff, &out.exprOn, &out.relative, &out.global, &out.rangeLow, &out.rangeHigh,
                            &out.note, &out.hz, &out.ccLane, &out.reset, &out.exprBar, &out.saveGradient, &out.okGradient })
            if (!rect->isEmpty())
            {
                // The track keeps its own width for the fraction; it only goes when scrolled away.
                if (!rect->intersects (viewport))
                    *rect = {};
            }
        for (auto& rect : out.pointSwatches)
            clip (rect);
        for (auto& rect : out.sources)
            clip (rect);
        // Entries out of view are emptied but not erased, so the remaining ones keep the index
        // that ties them to their record, preset or stop.
        for (auto* list : { &out.designRows, &out.designDeletes, &out.presetTiles, &out.exprStops, &out.gradientRows, &out.gradientDeletes })
            for (auto& rect : *list)
                clip (rect);

        const float fade = p.px (18.0f);
        // Each fade appears only when there is content hidden beyond that edge. The half pixel of
        // tolerance keeps rounding at either end of the range from showing one.
        if (scroll.scroll > 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (panelTop), 0.0f, viewport.getY(), juce::Colour (panelTop).withAlpha (0.0f), 0.0f,
                                                     viewport.getY() + fade, false));
            g.fillRect (viewport.withHeight (std::min (fade, viewport.getHeight())));
        }
        if (scroll.scroll < scroll.maxScroll - 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (panelTop).withAlpha (0.0f), 0.0f, viewport.getBottom() - fade,
                                                     juce::Colour (panelTop), 0.0f, viewport.getBottom(), false));
            g.fillRect (viewport.withTop (std::max (viewport.getY(), viewport.getBottom() - fade)));
        }

        // The veil dims the picker and the tab's contents and leaves the header, tabs and footer
        // clear. It is only paint: the rectangles below it remain filled in, which matches its
        // invitation to edit.
        if (v.useDefault && !d.brushMode)
        {
            const R veil (panel.getX() + 2.0f, pickerTop - p.px (3.0f), std::max (0.0f, panel.getWidth() - 4.0f),
                          std::max (0.0f, viewport.getBottom() - (pickerTop - p.px (3.0f))));
            g.setColour (juce::Colour (0xA80E1220u));
            g.fillRect (veil);
            const float mid = veil.getCentreY();
            p.text ("Using the Default design", R (veil.getX(), mid - p.px (18.0f), veil.getWidth(), p.px (18.0f)), p.semi (12.0f),
                    juce::Colour (0xFFCBD5E1u), juce::Justification::centred);
            p.text ("Edit anything here to give these notes a custom design.", R (veil.getX(), mid, veil.getWidth(), p.px (16.0f)),
                    p.medium (10.0f), juce::Colour (0xFF94A3B8u), juce::Justification::centred);
        }

        // Two equal buttons with a gap of 8 units: (384 - 8) / 2 = 188 each at scale 1.
        const float fw = (c - p.px (8.0f)) * 0.5f;
        out.cancel = R (x0, footerTop, fw, footerH);
        out.apply = R (x0 + fw + p.px (8.0f), footerTop, fw, footerH);
        p.button (out.cancel, "Cancel", false, p.semi (13.0f));
        // Drawn in the active style regardless of state, to mark it as the main choice.
        p.button (out.apply, "Apply", true, p.semi (13.0f));
    }
} // namespace quillotone
