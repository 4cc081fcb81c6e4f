// The synth panel's paint pass, in design units: switcher, gear, the four sections with their
// pictures and knobs, the modulation section, the footer, the highlight overlay and the tooltip.
// Every value comes from the one parameter copy of this paint or the voices' read-outs.
#include "instrumentpanels/BuiltInPanels.h"

#include "instrumentpanels/FilterResponse.h"
#include "instrumentpanels/SynthPanelControls.h"
#include "instruments/synth/BuiltInSynth.h"
#include "ui/DirectPixels.h"
#include "ui/NoteNames.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

using namespace synthpanel;

namespace
{
    const char* gripIcon = "M12 2v20 M2 12h20 M5 9l-3 3 3 3 M9 5l3-3 3 3 M15 19l-3 3-3-3 M19 9l3 3-3 3";
    const char* gearIcon =
        "M12.22 2h-.44a2 2 0 0 0-2 2v.18a2 2 0 0 1-1 1.73l-.43.25a2 2 0 0 1-2 0l-.15-.08a2 2 0 0 0-2.73.73l-.22.38a2 2 0 0 0 "
        ".73 2.73l.15.1a2 2 0 0 1 1 1.72v.51a2 2 0 0 1-1 1.74l-.15.09a2 2 0 0 0-.73 2.73l.22.38a2 2 0 0 0 2.73.73l.15-.08a2 "
        "2 0 0 1 2 0l.43.25a2 2 0 0 1 1 1.73V20a2 2 0 0 0 2 2h.44a2 2 0 0 0 2-2v-.18a2 2 0 0 1 1-1.73l.43-.25a2 2 0 0 1 2 "
        "0l.15.08a2 2 0 0 0 2.73-.73l.22-.39a2 2 0 0 0-.73-2.73l-.15-.08a2 2 0 0 1-1-1.74v-.5a2 2 0 0 1 1-1.74l.15-.09a2 2 0 "
        "0 0 .73-2.73l-.22-.38a2 2 0 0 0-2.73-.73l-.15.08a2 2 0 0 1-2 0l-.43-.25a2 2 0 0 1-1-1.73V4a2 2 0 0 0-2-2z M15 12a3 3 "
        "0 1 1-6 0 3 3 0 0 1 6 0";

    juce::Font heading (float h) { return makePanelFont (sairaSemiBoldFont (h)); }
    juce::Font body (float h) { return makePanelFont (juraMediumFont (h)); }
    juce::Font label (float h) { return makePanelFont (juraSemiBoldFont (h)); }

    // Truncates instead of rounding, so a text box starts on a whole design unit: 8.9 becomes 8.
    juce::Rectangle<int> intBox (float x, float y, float w, float h) { return {(int) x, (int) y, (int) w, (int) h}; }

    // The software renderer sizes a shape's edge table by the clip, not by the shape: under the
    // whole panel's clip every dot and arc pays for every row of the panel. The clip is cut to
    // the area around the shapes drawn while this lives (with room for their soft edges), which
    // leaves their pixels as they were.
    class DrawNear
    {
    public:
        // The initialiser saves the graphics state before the body narrows the clip, and
        // destroying the object restores it. A colour or font set while it lives is lost with it,
        // so set those beforehand if later drawing needs them.
        DrawNear (juce::Graphics& g, juce::Rectangle<float> area) : saved (g)
        {
            // The integer container rounds outwards, so a fractional edge is not cut off.
            g.reduceClipRegion (area.expanded (2.0f).getSmallestIntegerContainer());
        }

    private:
        juce::Graphics::ScopedSaveState saved;
    };

    // The Graphics calls the panel draws its shapes with, each under a clip cut to the shape.
    namespace shapes
    {
        void fillPath (juce::Graphics& g, const juce::Path& path)
        {
            const DrawNear near (g, path.getBounds());
            g.fillPath (path);
        }
        // A mitred corner reaches at most a few widths beyond the line.
        void strokePath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type)
        {
            const DrawNear near (g, path.getBounds().expanded (3.0f * type.getStrokeThickness()));
            g.strokePath (path, type);
        }
        void fillEllipse (juce::Graphics& g, float x, float y, float w, float h)
        {
            const DrawNear near (g, {x, y, w, h});
            g.fillEllipse (x, y, w, h);
        }
        void drawEllipse (juce::Graphics& g, float x, float y, float w, float h, float thickness)
        {
            // The stroke is centred on the outline, so half its thickness falls outside the given
            // box and the clip has to grow with it.
            const DrawNear near (g, juce::Rectangle<float> (x, y, w, h).expanded (thickness));
            g.drawEllipse (x, y, w, h, thickness);
        }
        void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> r, float corner)
        {
            const DrawNear near (g, r);
            g.fillRoundedRectangle (r, corner);
        }
        void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness)
        {
            const DrawNear near (g, r.expanded (thickness));
            g.drawRoundedRectangle (r, corner, thickness);
        }
        void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness)
        {
            // The rectangle between the two ends has no height for a level line; expanding it by
            // the thickness gives the clip an area to draw in.
            const DrawNear near (g, juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (thickness));
            g.drawLine (line, thickness);
        }
    } // namespace shapes

    // Angles run clockwise from twelve o'clock, as in JUCE's arcs: 0 gives the point straight
    // above the centre, a quarter turn the point to its right. Handles and dots placed with this
    // therefore land on the arcs strokeArc draws.
    juce::Point<float> onCircle (float cx, float cy, float angle, float r)
    {
        return {cx + std::sin (angle) * r, cy - std::cos (angle) * r};
    }

    // The rounded caps reach half the width beyond both angles, so an arc of almost no length
    // still shows as a dot.
    void strokeArc (juce::Graphics& g, float cx, float cy, float r, float from, float to, float width)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        shapes::strokePath (g, arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawSubLabel (juce::Graphics& g, const juce::String& text, float x, float cy)
    {
        g.setColour (juce::Colour (0xFF5B6C84u));
        g.setFont (heading (8.0f));
        g.drawText (text, intBox (x, (float) ((int) cy + 2), 160.0f, 10.0f), juce::Justification::centredLeft, true);
    }

    // A white core of radius 2 under a coloured ring of radius 2.6, so a voice's dot stands out on
    // a line of its own colour.
    void dot (juce::Graphics& g, juce::Point<float> c, juce::Colour ring)
    {
        g.setColour (juce::Colours::white);
        shapes::fillEllipse (g, c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
        g.setColour (ring);
        shapes::drawEllipse (g, c.x - 2.6f, c.y - 2.6f, 5.2f, 5.2f, 1.0f);
    }
} // namespace

//==================================================================================================
void BuiltInSynthPanel::paintBackdrop (juce::Graphics& g)
{
    // The kept faces belong to the synth's sections; without a synth the base class's backdrop is
    // all there is to paint.
    if (synth == nullptr)
    {
        BuiltInInstrumentPanel::paintBackdrop (g);
        return;
    }
    // The faces are drawn once per size and pixel scale, then copied pixel for pixel.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Sizes in physical pixels: a component 960 wide at a pixel scale of 1.5 needs a picture 1440
    // wide.
    const int pw = juce::roundToInt ((float) getWidth() * pixelScale), ph = juce::roundToInt ((float) getHeight() * pixelScale);
    const float uiScale = currentUiScaleFactor();
    // The component size is compared as well as the pixel size, because different pairs can give
    // the same pixels: 1000 units at scale 1 and 500 units at scale 2 are both 1000 pixels wide.
    // The interface scale is a further key, so a change of it redraws the faces at an unchanged
    // size.
    if (!faces.isValid() || faces.getWidth() != pw || faces.getHeight() != ph || facesSize != juce::Point<int> (getWidth(), getHeight())
        || facesUiScale != uiScale)
        renderFaces (pw, ph, uiScale);
    // Equal sizes mean one unit is one pixel, so the picture can be copied without resampling.
    if (pw == getWidth() && ph == getHeight())
    {
        // Millions of pixels a paint: copied row for row from a picture in the target's format
        // (an ARGB target gets the faces' colours with full alpha, as the renderer would give).
        if (quillotone::pixels::directTargetFormat (g) == juce::Image::ARGB)
        {
            // Converted at the first ARGB paint and then kept. renderFaces clears this copy, so it
            // cannot outlast the faces it was made from.
            if (!facesArgb.isValid())
                facesArgb = faces.convertedToFormat (juce::Image::ARGB);
            quillotone::pixels::drawOpaqueImageAt (g, facesArgb, 0, 0);
        }
        else
            quillotone::pixels::drawOpaqueImageAt (g, faces, 0, 0);
        return;
    }
    // Shrinks the picture by the inverse of the pixel scale. The context's own scale then enlarges
    // it again, which puts its pixels back on physical ones.
    g.drawImageTransformed (faces, juce::AffineTransform::scale ((float) getWidth() / (float) pw, (float) getHeight() / (float) ph), false);
}

// Draws the fixed parts of the panel into the kept picture by running the same section painters as
// a live paint, switched to the faces layer. The size and scale stored here are what paintBackdrop
// compares next time.
void BuiltInSynthPanel::renderFaces (int pw, int ph, float uiScale)
{
    // At least one pixel each way, so a component without area still yields a valid image.
    faces = juce::Image (juce::Image::RGB, std::max (pw, 1), std::max (ph, 1), true);
    // Drops the ARGB copy of the previous faces; paintBackdrop makes a new one when it needs it.
    facesArgb = {};
    facesSize = {getWidth(), getHeight()};
    facesUiScale = uiScale;
    juce::Graphics fg (faces);
    // Maps component units to picture pixels. The base backdrop is drawn under this transform
    // alone, as it works in component units.
    fg.addTransform (juce::AffineTransform::scale ((float) faces.getWidth() / (float) getWidth(), (float) faces.getHeight() / (float) getHeight()));
    BuiltInInstrumentPanel::paintBackdrop (fg);
    // Adds design units on top of the component mapping, so this has to come after the base
    // backdrop and before the sections.
    fg.addTransform (juce::AffineTransform::scale (getDesignScale()).translated (getDesignOffset()));
    // The faces read nothing of the synth: a default copy stands in for the values.
    const auto none = std::make_unique<SynthParams>();
    // The painters ask drawingFaces() which half to draw. The layer has to go back to live
    // afterwards, or the next paintContent would draw faces in place of values.
    layer = Layer::faces;
    paintSections (fg, *none);
    layer = Layer::live;
}

void BuiltInSynthPanel::paintContent (juce::Graphics& g)
{
    // One copy for the whole paint, so a knob, its picture and its rings agree even if a parameter
    // changes meanwhile.
    const SynthParams p = synth->getParams();
    knobCount = 0;
    // Refilled by drawKnob during this paint. The handles hold route indexes, so old ones must not
    // remain after the routes change.
    ringHandles.clear();

    paintSwitcher (g);
    paintGear (g);
    paintRoutingButton (g);
    // Has to run before the overlay: it records the knob centres and grip positions that
    // paintModulationOverlay draws rings and the cable from.
    paintSections (g, p);
    paintFooter (g, p);
    paintModulationOverlay (g, p);
    // Last, so that the box lies over everything else.
    paintTooltip (g);
}

// Runs in both layers. The order of the sections is part of the knob numbering: drawKnob numbers
// knobs as they are drawn, and 6 + 4 + 5 + 4 + 4 + 1 gives the 24 ids of SynthControlId. Moving a
// section or adding a knob in between shifts the ids of those after it.
void BuiltInSynthPanel::paintSections (juce::Graphics& g, const SynthParams& p)
{
    // Starts the numbering again, since both the faces pass and the live pass register their
    // knobs.
    knobCount = 0;
    drawSection (g, "OSCILLATOR", {8.0f, 44.0f, 469.0f, 264.0f}, juce::Colour (0xFF22C55Eu), p,
                 [this, &p] (juce::Graphics& gg, float y, float w) { return paintOscillatorSection (gg, p, y, w); });
    drawSection (g, "UNISON", {483.0f, 44.0f, 469.0f, 264.0f}, juce::Colour (0xFF22D3EEu), p,
                 [this, &p] (juce::Graphics& gg, float y, float w) { return paintUnisonSection (gg, p, y, w); });
    drawSection (g, "ENVELOPE", {8.0f, 314.0f, 469.0f, 264.0f}, juce::Colour (0xFFFBBF24u), p,
                 [this, &p] (juce::Graphics& gg, float y, float w) { return paintEnvelopeSection (gg, p, y, w); });
    drawSection (g, "FILTER", {483.0f, 314.0f, 469.0f, 264.0f}, juce::Colour (0xFF38BDF8u), p,
                 [this, &p] (juce::Graphics& gg, float y, float w) { return paintFilterSection (gg, p, y, w); });
    drawSection (g, "MODULATION", {8.0f, 584.0f, 944.0f, 150.0f}, juce::Colour (0xFFA78BFAu), p,
                 [this, &p] (juce::Graphics& gg, float y, float w) { return paintModulationSection (gg, p, y, w); });
}

void BuiltInSynthPanel::paintGear (juce::Graphics& g)
{
    const auto r = settingsButtonBounds();
    // The button stays lit while its menu is open, even when the mouse has left it for the menu.
    const bool hot = patchMenuOpen || r.contains (mousePos);
    g.setColour (juce::Colour (hot ? 0x2EFFFFFFu : 0x10FFFFFFu));
    shapes::fillRoundedRectangle (g, r, 6.0f);
    g.setColour (juce::Colour (0x24FFFFFFu));
    shapes::drawRoundedRectangle (g, {924.5f, 10.5f, 21.0f, 21.0f}, 6.0f, 1.0f);
    // The icon is not drawn through the shapes helpers, so it gets its own narrowed clip.
    const DrawNear near (g, r);
    drawSvgIcon (g, gearIcon, r.reduced (4.5f), hot ? juce::Colours::white : juce::Colour (0xFF8FA0B5u), 1.8f);
}

void BuiltInSynthPanel::paintRoutingButton (juce::Graphics& g)
{
    const auto area = routingDesignBounds();
    g.setColour (juce::Colour (midiOutputOn ? 0x2E22C55Eu : 0x10FFFFFFu));
    shapes::fillRoundedRectangle (g, area, 6.0f);
    g.setColour (juce::Colour (midiOutputOn ? 0xD922C55Eu : 0x24FFFFFFu));
    shapes::drawRoundedRectangle (g, area.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (midiOutputOn ? juce::Colours::white : juce::Colour (0xFF8FA0B5u));
    g.setFont (heading (10.5f));
    g.drawText (midiOutputOn ? "MIDI OUT on" : "MIDI OUT off", area, juce::Justification::centred, true);
}

// Draws a section's frame and title in the faces layer and calls content in both layers. content
// gets a top 28 units below the section's own and returns the height it used. It runs before this
// method returns, so the callers' lambdas may capture the parameters by reference.
void BuiltInSynthPanel::drawSection (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> b, juce::Colour accent,
                                     const SynthParams& p, const SectionPainter& content)
{
    // A box with practically no height falls back to 184 units.
    if (b.getHeight() <= 1.0f)
        b.setHeight (184.0f);
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // The half-unit inset centres the one-unit line on whole units, which keeps it sharp at scale
    // 1.
    const auto outline = [&] (float height) {
        g.setColour (juce::Colour (0xFF242F47u));
        shapes::drawRoundedRectangle (g, {x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (height, 0.0f)}, 8.0f, 1.0f);
    };
    const auto titleFont = heading (11.5f);
    if (drawingFaces())
    {
        {
            // Rows of 4 units are finer than the gentle gradient's colour steps.
            juce::Graphics::ScopedSaveState clip (g);
            juce::Path body;
            body.addRoundedRectangle (b, 8.0f);
            // Keeps the square gradient rows inside the rounded corners. The enclosing scope ends
            // this clip before the outline, whose edge would otherwise be trimmed.
            g.reduceClipRegion (body);
            fillVerticalGradient (g, b, juce::Colour (0xFF0D1322u), juce::Colour (0xFF0A0E18u), 4.0f);
        }
        outline (h - 1.0f);
        g.setColour (accent);
        shapes::fillRoundedRectangle (g, {x + 12.0f, y + 7.0f, 3.0f, 10.0f}, 1.5f);
        g.setColour (juce::Colour (0xFFA8B8CEu));
        g.setFont (titleFont);
        g.drawText (title, juce::Rectangle<int> ((int) (x + 22.0f), (int) y + 2, (int) w - 30, 20), juce::Justification::centredLeft, true);
    }
    // The check box follows filterOn, so it belongs to the live layer although the title beside it
    // is a face.
    if (title == "FILTER" && !drawingFaces())
    {
        // Placed 10 units after the measured title, so it moves with the font. The title font here
        // has to be the one the faces layer used.
        const float px = x + 22.0f + titleFont.getStringWidthFloat (title) + 10.0f, py = y + 4.5f;
        const juce::Rectangle<float> pill (px, py, 13.0f, 13.0f);
        g.setColour (juce::Colour (p.filterOn ? 0xFF22C55Eu : 0xFF2D3A4Fu));
        shapes::fillRoundedRectangle (g, pill, 2.5f);
        g.setColour (juce::Colour (0xFF475569u));
        shapes::drawRoundedRectangle (g, pill, 2.5f, 1.0f);
        if (p.filterOn)
        {
            juce::Path tick;
            tick.startNewSubPath (px + 2.5f, py + 6.5f);
            tick.lineTo (px + 5.2f, py + 10.0f);
            tick.lineTo (px + 10.5f, py + 2.5f);
            g.setColour (juce::Colours::white);
            shapes::strokePath (g, tick, juce::PathStrokeType (1.5f));
        }
        // The area for the mouse is 4 units larger than the box on all sides: 13 + 2 * 4 = 21.
        filterToggleBounds = {px - 4.0f, py - 4.0f, 21.0f, 21.0f};
    }
    // The returned height is used just for the second outline. The oscillator returns 230, so 230
    // + 34 - 1 = 263 equals the first outline's 264 - 1. A content height that differs would draw
    // a second frame at another size.
    const float used = content (g, y + 28.0f, w);
    // The outline again, over the content. No value drawn inside a section reaches its frame, so
    // the second outline goes into the kept faces too rather than being stroked every paint.
    if (drawingFaces())
        outline (used + 34.0f - 1.0f);
}

void BuiltInSynthPanel::drawDisplayBox (juce::Graphics& g, juce::Rectangle<float> d)
{
    // Callers invoke this in both layers; in a live paint the box is already in the copied faces.
    if (!drawingFaces())
        return;
    g.setColour (juce::Colour (0xFF0A0F1Au));
    shapes::fillRoundedRectangle (g, d, 6.0f);
    g.setColour (juce::Colour (0xFF27324Au));
    shapes::drawRoundedRectangle (g, {d.getX() + 0.5f, d.getY() + 0.5f, d.getWidth() - 1.0f, d.getHeight() - 1.0f}, 6.0f, 1.0f);
}

void BuiltInSynthPanel::drawKnobRow (juce::Graphics& g, const SynthParams& p, int first, int count, float x, float w, float spacing,
                                     float top)
{
    // Centres the row: the oscillator's six knobs at a spacing of 66 span 330 of 469 units, so the
    // first stands at 8 + 139 / 2 = 77.5.
    const float x0 = x + (w - spacing * (float) (count - 1)) / 2.0f;
    for (int i = 0; i < count; ++i)
    {
        const int k = first + i;
        // drawKnob returns before it uses caption, text or position in this layer, so blanks will
        // do and the synth is not read.
        if (drawingFaces())
        {
            drawKnob (g, p, x0 + spacing * (float) i, top, {}, {}, 0.0);
            continue;
        }
        const double v = knobValue (k, *synth, p);
        drawKnob (g, p, x0 + spacing * (float) i, top, knobCaption (k), knobText (k, v), knobPosition (k, v));
    }
}

//==================================================================================================
float BuiltInSynthPanel::paintOscillatorSection (juce::Graphics& g, const SynthParams& p, float cy, float w)
{
    // The painter receives a top and a width but no left edge, so this repeats the x given in
    // paintSections and has to change with it.
    const float x = 8.0f;
    const juce::Rectangle<float> d (x + 14.0f, cy, w - 28.0f, 146.0f);
    drawDisplayBox (g, d);
    if (!drawingFaces())
        paintWaveAndPhase (g, p, d);

    // drawKnob reads this member for the value arc and the hot text, so it has to be set before
    // the row is drawn.
    knobColour = juce::Colour (0xFF22C55Eu);
    const float top = cy + 158.0f;
    drawKnobRow (g, p, knobWave, 6, x, w, std::min ((w - 20.0f) / 6.0f, 66.0f), top);
    // The height from cy to the end of the knob row, 158 + 72 = 230, which drawSection turns into
    // the outline.
    return top + 72.0f - cy;
}

void BuiltInSynthPanel::paintWaveAndPhase (juce::Graphics& g, const SynthParams& p, juce::Rectangle<float> d)
{
    // The 3-unit margin on each side is shared by the wave and the phase marker, so the same
    // fraction of a cycle falls at the same x in both.
    const float mid = d.getY() + d.getHeight() / 2.0f, span = d.getWidth() - 6.0f;
    // Without a table the wave is left out; the zero line and the phase marker are still drawn.
    if (const auto* table = synth->getSelectedTable (0))
    {
        juce::Path wave;
        const int n = (int) span;
        for (int i = 0; i < n; ++i)
        {
            // One point per design unit across the cycle: the box is 441 wide, so 435 points read
            // positions from 0 up to just below 1.
            const float s = table->readLevel ((double) i / span, 3);
            // A sample of 1 rises 0.36 of the height, about 52 units in a box of 146, which leaves
            // room for the marker and the phase text.
            const juce::Point<float> pt (d.getX() + 3.0f + (float) i, mid - d.getHeight() * 0.36f * s);
            if (i == 0)
                wave.startNewSubPath (pt);
            else
                wave.lineTo (pt);
        }
        g.setColour (juce::Colour (0xFF44DD66u));
        shapes::strokePath (g, wave, juce::PathStrokeType (2.0f));
        // A second, wider and faint stroke of the same path gives the line its glow.
        g.setColour (juce::Colour (0xFF22C55Eu).withAlpha (0.12f));
        shapes::strokePath (g, wave, juce::PathStrokeType (5.0f));
    }
    g.setColour (juce::Colour (0x20FFFFFFu));
    g.fillRect (d.getX() + 3.0f, (float) (int) mid, d.getWidth() - 6.0f, 1.0f);
    const double phase = p.startPhase;
    // Phase 0 lies on the first wave point and 0.5 in the middle of the box.
    const float px = d.getX() + 3.0f + span * (float) phase;
    g.setColour (juce::Colour (0xB2FBBF24u));
    g.fillRect ((float) (int) px, d.getY() + 3.0f, 1.0f, d.getHeight() - 6.0f);
    juce::Path marker;
    marker.addTriangle (px - 3.0f, d.getY() + 2.0f, px + 3.0f, d.getY() + 2.0f, px, d.getY() + 7.0f);
    g.setColour (juce::Colour (0xFFFBBF24u));
    shapes::fillPath (g, marker);
    const auto phaseText = knobText (knobPhase, phase);
    const auto font = body (7.0f);
    // At least 28 units wide, so the text box keeps its size for short values and grows for longer
    // ones.
    const float bw = std::max (font.getStringWidthFloat (phaseText) + 4.0f, 28.0f);
    g.setColour (juce::Colour (0x99FBBF24u));
    g.setFont (font);
    g.drawText (phaseText, intBox (px - bw / 2.0f, d.getY() + d.getHeight() - 12.0f, bw, 10.0f), juce::Justification::centred, true);
}

float BuiltInSynthPanel::paintUnisonSection (juce::Graphics& g, const SynthParams& p, float cy, float w)
{
    const float x = 483.0f;
    const juce::Rectangle<float> d (x + 14.0f, cy, w - 28.0f, 146.0f);
    drawDisplayBox (g, d);
    const auto cyan = juce::Colour (0xFF22D3EEu);
    if (drawingFaces())
    {
        g.setColour (juce::Colour (0x18FFFFFFu));
        // The centre line depends on no value, so it is kept with the faces; the bars are drawn
        // over it in the live layer.
        g.fillRect ((float) (int) (d.getX() + d.getWidth() / 2.0f), d.getY() + 2.0f, 1.0f, d.getHeight() - 4.0f);
    }
    else
        paintUnisonPicture (g, p, d);

    knobColour = cyan;
    const float top = cy + 158.0f;
    drawKnobRow (g, p, knobVoices, 4, x, w, std::min ((w - 20.0f) / 4.0f, 70.0f), top);
    return top + 72.0f - cy;
}

// Shows the first oscillator's unison twice: bars whose x is the detuning and whose height is the
// gain, and a row of small dots at the top for the stereo positions.
void BuiltInSynthPanel::paintUnisonPicture (juce::Graphics& g, const SynthParams& p, juce::Rectangle<float> d)
{
    const auto& a = p.osc[0];
    const int n = a.unisonCount;
    const double detune = a.detune, blend = a.blend, width = a.width;
    // Heights are relative to the louder of the two gains, so the taller group fills the picture.
    // The floor of 0.05 keeps the division defined if both gains are 0.
    const double gc = unisonCentreGain (blend), gs = unisonSideGain (blend), gmax = std::max ({gc, gs, 0.05});
    const auto cyan = juce::Colour (0xFF22D3EEu);
    for (int i = 0; i < n; ++i)
    {
        const double u = unisonOffset (i, n);
        const bool centre = isCentreVoice (i, n);
        // At 100 cents an offset of 1 lies 0.45 of the box width right of the centre, about 198 of
        // 441 units; at 50 cents it lies half as far.
        const float bx = d.getX() + d.getWidth() / 2.0f + (float) (u * detune / 100.0) * d.getWidth() * 0.45f;
        // Never lower than 4 units, so a voice with no gain still shows where it is tuned.
        const float bh = std::max ((d.getHeight() - 18.0f) * (float) ((centre ? gc : gs) / gmax), 4.0f);
        const float bt = d.getY() + d.getHeight() - 7.0f - bh;
        g.setColour (cyan.withAlpha ((juce::uint8) (centre ? 0xFF : 0xB2)));
        shapes::fillRoundedRectangle (g, {bx - 1.5f, bt, 3.0f, bh}, 1.5f);
        shapes::fillEllipse (g, bx - 3.0f, bt - 3.5f, 6.0f, 6.0f);
    }
    g.setColour (cyan.withAlpha ((juce::uint8) 0x59));
    for (int i = 0; i < n; ++i)
    {
        // A single voice sits in the middle. Otherwise width scales the offsets around 0.5: with
        // width 0 the dots coincide, with width 1 an offset of -1 reaches the left end and -0.5
        // gives 0.25.
        const double pos = n < 2 ? 0.5 : unisonOffset (i, n) * 0.5 * width + 0.5;
        shapes::fillEllipse (g, (d.getWidth() - 20.0f) * (float) pos + d.getX() + 10.0f - 1.5f, d.getY() + 7.0f - 1.5f, 3.0f, 3.0f);
    }
    g.setColour (juce::Colour (0xFF5B6C84u));
    g.setFont (heading (8.0f));
    // The cast drops the fraction, so 12.7 cents reads 12ct.
    const juce::String cents = juce::String ((int) detune) + "ct";
    g.drawText ("-" + cents, juce::Rectangle<int> ((int) d.getX() + 2, (int) (d.getY() + d.getHeight() - 12.0f), 40, 10),
                juce::Justification::centredLeft, true);
    g.drawText ("+" + cents, juce::Rectangle<int> ((int) (d.getX() + d.getWidth() - 42.0f), (int) (d.getY() + d.getHeight() - 12.0f), 40, 10),
                juce::Justification::centredRight, true);
}

float BuiltInSynthPanel::paintEnvelopeSection (juce::Graphics& g, const SynthParams& p, float cy, float w)
{
    const float x = 8.0f;
    const juce::Rectangle<float> d (x + 14.0f, cy, w - 28.0f, 146.0f);
    drawDisplayBox (g, d);
    if (!drawingFaces())
        drawEnvelopePicture (g, p, d.reduced (3.0f));
    knobColour = juce::Colour (0xFFFBBF24u);
    const float top = cy + 158.0f;
    drawKnobRow (g, p, knobAttack, 5, x, w, std::min ((w - 20.0f) / 5.0f, 62.0f), top);
    return top + 72.0f - cy;
}

// Draws the envelope, the handle for the release curve, the live dot and the segment letters. It
// also records the release segment and the handle position in design units, which other parts of
// the panel can compare with the mouse.
void BuiltInSynthPanel::drawEnvelopePicture (juce::Graphics& g, const SynthParams& p, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const double S = juce::jlimit (0.0, 1.0, p.sustain), c = p.releaseCurve;
    const auto e = envelopeWidths (p.attack, p.hold, p.decay, p.release, w);
    const float bottom = y + h, top = y + 2.0f, L = h - 4.0f;
    // Running sums of the widths: each name is the x at which that segment starts, and xE is the
    // end of the release.
    const float xH = x + e.attack, xD = xH + e.hold, xS = xD + e.decay, xR = xS + e.sustain, xE = xR + e.release;
    const auto level = [&] (double v) { return bottom - L * (float) v; };

    juce::Path outline;
    outline.startNewSubPath (x, bottom);
    outline.lineTo (xH, top);
    outline.lineTo (xD, top);
    // Starts at 1 because the point at the top of the decay is already in the path.
    for (int i = 1; i <= 16; ++i)
    {
        const double t = i / 16.0;
        // The drop to the sustain level shrinks by exp(-6.907755), about 0.001, over the segment.
        // With S = 0.5 the level is about 0.516 halfway and 0.5005 at the end, so the line to the
        // sustain joins without a visible step.
        outline.lineTo (xD + (float) t * e.decay, level (S + (1.0 - S) * std::exp (-6.907755 * t)));
    }
    outline.lineTo (xR, level (S));
    for (int i = 1; i <= 16; ++i)
    {
        const double t = i / 16.0;
        // A curve of 1 gives a straight fall. With 2 the level is a quarter of the sustain at half
        // time, so higher values fall faster at first.
        outline.lineTo (xR + (float) t * e.release, level (S * std::pow (1.0 - t, c)));
    }
    // A copy is closed along the bottom for the fill; the outline itself stays open so that its
    // stroke draws no base line.
    auto fill = outline;
    fill.lineTo (xE, bottom);
    fill.lineTo (x, bottom);
    fill.closeSubPath();
    g.setColour (juce::Colour (0x1AF59E0Bu));
    shapes::fillPath (g, fill);
    g.setColour (juce::Colour (0xCCFBBF24u));
    shapes::strokePath (g, outline, juce::PathStrokeType (1.8f));

    releaseSegmentBounds = {xR, top, e.release, bottom - top};
    // With so little sustain the release has no height to drag. The handle is parked far off the
    // panel, where no distance test from a mouse on the panel can reach it.
    if (S <= 0.02)
        releaseHandlePos = {-100.0f, -100.0f};
    else
    {
        // The point of the release curve at half time: with S = 0.8 and a curve of 2 it is at 0.25
        // * 0.8 = 0.2. The formula has to match the one that draws the curve, or the handle leaves
        // the line.
        releaseHandlePos = {xR + e.release / 2.0f, bottom - (float) (std::pow (0.5, c) * S) * L};
        // Stays lit during a drag even when the mouse gets further than 9 units from the handle.
        const bool hot = draggingReleaseCurve || releaseHandlePos.getDistanceFrom (mousePos) < 9.0f;
        const auto diamond = diamondPath (releaseHandlePos, 5.2f);
        g.setColour (juce::Colour (0xFF0D1322u));
        shapes::fillPath (g, diamond);
        g.setColour (juce::Colour (0xFFFBBF24u).withAlpha ((juce::uint8) (hot ? 0xFF : 0xCC)));
        shapes::strokePath (g, diamond, juce::PathStrokeType (1.5f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hot ? 0xFF : 0xBF)));
        shapes::fillEllipse (g, releaseHandlePos.x - 1.5f, releaseHandlePos.y - 1.5f, 3.0f, 3.0f);
    }

    // The live stage follows the highest sounding voice, else the mono voice.
    const int stage = synth->currentEnvelopeStage();
    // Stage 0 draws no dot.
    if (stage != 0)
    {
        const SynthVoice* voice = nullptr;
        // Counts down and stops at the first active voice, so the highest index wins.
        for (int v = BuiltInSynth::numVoices - 1; v >= 0 && voice == nullptr; --v)
            if (synth->getVoice (v).isActive())
                voice = &synth->getVoice (v);
        if (voice == nullptr && synth->getPreviewVoice().isActive())
            voice = &synth->getPreviewVoice();
        // Without an active voice the level is 0 and the dot lies on the bottom line.
        const double v = voice != nullptr ? voice->getAmpLevel() : 0.0;
        float dx = x;
        switch (stage)
        {
            // The attack is drawn as a straight line, so the level also gives the time: at 0.4 the
            // dot is 40 % along the segment.
            case SynthVoice::envAttack: dx = x + (float) v * e.attack; break;
            // Hold and sustain have no progress to show here, so the dot rests in the middle of
            // the segment.
            case SynthVoice::envHold: dx = xH + e.hold / 2.0f; break;
            case SynthVoice::envDecay:
                // Solves the drawn decay for time, so the dot sits on the curve. With S = 0.5 and
                // a level of 0.55 it is ln(0.5 / 0.05) / 6.907755, a third of the way. The floors
                // of 0.0001 keep the logarithm and the division defined when the level reaches the
                // sustain or the sustain is 1.
                dx = xD + e.decay * (float) juce::jlimit (0.0, 1.0, std::log (std::max (1.0 - S, 0.0001) / std::max (v - S, 0.0001)) / 6.907755);
                break;
            case SynthVoice::envSustain: dx = xS + e.sustain / 2.0f; break;
            case SynthVoice::envRelease:
            {
                // A voice in its fast fade keeps the dot at the start of the release, whatever its
                // level.
                const double progress = voice != nullptr && !voice->isFastFading() ? voice->getReleaseProgress() : 0.0;
                dx = xR + e.release * (float) juce::jlimit (0.0, 1.0, progress);
                break;
            }
            default: break;
        }
        dx = juce::jlimit (x, x + w, dx);
        const float dy = bottom - (float) v * L;
        g.setColour (juce::Colour (0xFFFBBF24u));
        shapes::fillEllipse (g, dx - 3.0f, dy - 3.0f, 6.0f, 6.0f);
        g.setColour (juce::Colour (0x4CF59E0Bu));
        shapes::fillEllipse (g, dx - 6.0f, dy - 6.0f, 12.0f, 12.0f);
    }

    const auto font = heading (7.5f);
    g.setFont (font);
    g.setColour (juce::Colour (0xFF5B6C84u));
    const auto letter = [&] (const char* t, float left, float width) {
        // Each letter is centred under its own segment, so the box takes the segment's width.
        g.drawText (t, juce::Rectangle<int> ((int) left, (int) (bottom + 1.0f), (int) width, 10), juce::Justification::centred, true);
    };
    letter ("A", x, e.attack);
    if (holdLetterShown (p.hold, e.hold, font.getStringWidthFloat ("H")))
        letter ("H", xH, e.hold);
    letter ("D", xD, e.decay);
    letter ("S", xS, e.sustain);
    letter ("R", xR, e.release);
}

float BuiltInSynthPanel::paintFilterSection (juce::Graphics& g, const SynthParams& p, float cy, float w)
{
    const float x = 483.0f;
    // 30 units lower than the other sections' displays, which makes room for the type switch
    // beneath it.
    const juce::Rectangle<float> d (x + 14.0f, cy, w - 28.0f, 116.0f);
    drawDisplayBox (g, d);
    if (!drawingFaces())
        drawFilterResponse (g, synth, p, d.reduced (3.0f));

    // With a section 469 wide the switch takes its full 124 units and is centred at the same place
    // in both layers.
    const float sw = std::min (w - 20.0f, 124.0f), sx = x + (w - sw) / 2.0f, sy = d.getBottom() + 12.0f;
    if (drawingFaces())
    {
        g.setColour (juce::Colour (0xFF0A0F1Au));
        shapes::fillRoundedRectangle (g, {sx, sy, sw, 20.0f}, 6.0f);
        g.setColour (juce::Colour (0xFF2C3750u));
        shapes::drawRoundedRectangle (g, {sx + 0.5f, sy + 0.5f, sw - 1.0f, 19.0f}, 6.0f, 1.0f);
        // The arrows are not in the label face: they come from the fallback face at its height.
        g.setColour (juce::Colour (0xFF8FA0B5u));
        g.setFont (fallbackMarkFont (label (11.0f)));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x80")), juce::Rectangle<int> ((int) sx, (int) sy, 20, 20), juce::Justification::centred, false);
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6")), juce::Rectangle<int> ((int) (sx + sw - 20.0f), (int) sy, 20, 20),
                    juce::Justification::centred, false);
    }
    else
    {
        // Recorded for mouseMove; the faces draw the frame at this same rectangle.
        filterTypeBounds = {sx, sy, sw, 20.0f};
        g.setColour (juce::Colour (0xFFE2E8F0u));
        g.setFont (heading (11.0f));
        // The name leaves 20 units free at each end for the arrows that are in the faces.
        g.drawText (filterTypeName ((int) p.filterType), juce::Rectangle<int> ((int) (sx + 20.0f), (int) sy, (int) (sw - 40.0f), 20),
                    juce::Justification::centred, true);
    }

    knobColour = juce::Colour (0xFF38BDF8u);
    // The switch ends at 116 + 12 + 20 = 148, and 8 more make 156, so 158 wins and these knobs
    // line up with the ENVELOPE row. A taller switch would push the knobs down instead of
    // overlapping them.
    const float top = std::max (cy + 158.0f, sy + 20.0f + 8.0f);
    const float centre = x + w / 2.0f;
    const float offsets[] = {-31.0f, -93.0f, 31.0f, 93.0f}; // CUTOFF, RES, DRIVE, MIX
    // Drawn in id order, not from left to right: CUTOFF comes first so that it gets index 15,
    // although RES stands to its left.
    for (int i = 0; i < 4; ++i)
    {
        const int k = knobCutoff + i;
        const double v = drawingFaces() ? 0.0 : knobValue (k, *synth, p);
        drawKnob (g, p, centre + offsets[i], top, knobCaption (k), drawingFaces() ? juce::String() : knobText (k, v), knobPosition (k, v));
    }
    return top + 72.0f - cy;
}

//==================================================================================================
void BuiltInSynthPanel::drawKnob (juce::Graphics& g, const SynthParams& p, float cx, float top, const juce::String& caption,
                                  const juce::String& text, double position)
{
    const float cy = top + 26.0f;
    // Registers the centre for mouseMove and the overlay. The index is the order of drawing and
    // has to equal the knob's id, as knobTargetFor and activeKnob are used with it below.
    if (knobCount < maxKnobs)
        knobCentres[(size_t) knobCount++] = {cx, cy};
    const int index = knobCount - 1;
    // A knob being dragged is the one lit knob, even when the mouse passes over others. The radius
    // of 26 is the one mouseMove uses, so highlight and tooltip agree.
    const bool hot = !drawingFaces() && (activeKnob == index || (activeKnob < 0 && mousePos.getDistanceFrom ({cx, cy}) < 26.0f));

    // The resting face and its track are in the faces layer; a hot knob's face is drawn over it.
    if (drawingFaces() || hot)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xFF232C3Eu : 0xFF1B2232u), cx, cy - 24.0f,
                                                 juce::Colour (hot ? 0xFF141B2Au : 0xFF111726u), cx, cy + 24.0f, false));
        shapes::fillEllipse (g, cx - 19.5f, cy - 19.5f, 39.0f, 39.0f);
        g.setColour (juce::Colour (hot ? 0xFF46546Eu : 0xFF2C3750u));
        shapes::drawEllipse (g, cx - 19.5f, cy - 19.5f, 39.0f, 39.0f, 1.0f);
    }
    if (drawingFaces())
    {
        g.setColour (juce::Colour (0xFF10151Fu));
        strokeArc (g, cx, cy, 22.5f, arcStart, arcEnd, 2.6f);
        // Arc, rings, pointer and text depend on values, so they are left to the live pass.
        return;
    }

    // Position 0.5 gives 3.927 + 2.356 = 6.283, a full turn, which is twelve o'clock. A negative
    // position puts the pointer at the start of the travel.
    const float a = position >= 0.0 ? knobAngle (position) : arcStart;
    // At the very start no arc is drawn, since its rounded caps would leave a coloured dot.
    if (a - arcStart > 0.001f)
    {
        g.setColour (knobColour.withAlpha (hot ? 1.0f : 0.85f));
        strokeArc (g, cx, cy, 22.5f, arcStart, a, 2.6f);
    }

    const int target = knobTargetFor (index);
    if (target >= 0)
    {
        // A source being dragged takes precedence over the one under the mouse, as in
        // paintModulationOverlay.
        const int highlighted = modDragSource >= 0 ? modDragSource : hoveredSource;
        int ring = 0;
        // Takes the first three routes to this knob in route order. Further routes get no ring,
        // and so no handle to drag.
        for (int j = 0; j < p.routeCount && ring < maxRingsPerKnob; ++j)
        {
            const auto& r = p.routes[j];
            if (r.target != target)
                continue;
            // Radii of 28, 31.4 and 34.8, outside the value arc at 22.5. The count goes up here,
            // after the target test, so routes to other knobs leave no gap.
            const float rr = ringRadius (ring++);
            const auto arc = ringArc (a, r.amount, r.bipolar, target);
            const auto colour = modSourceColour (r.source);
            float alpha = r.on ? 0.85f : 0.18f, width = r.on ? 2.2f : 1.2f;
            // While a source is highlighted this replaces the on and off styling, so even a route
            // that is off shows at full strength if it belongs to that source.
            if (highlighted >= 0)
            {
                alpha = r.source == highlighted ? 1.0f : 0.22f;
                width = r.source == highlighted ? 3.0f : 1.6f;
            }
            // Marks the knob's own value on the ring, so both directions of a bipolar route can be
            // read from it.
            if (r.bipolar)
            {
                const auto own = onCircle (cx, cy, a, rr);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
                shapes::fillEllipse (g, own.x - 1.5f, own.y - 1.5f, 3.0f, 3.0f);
            }
            g.setColour (colour.withAlpha (alpha));
            strokeArc (g, cx, cy, rr, arc.from, arc.to, width);

            const auto handle = onCircle (cx, cy, arc.handle, rr);
            // A dragged handle stays lit when the mouse runs ahead of it; j is compared because
            // the drag is remembered by route index.
            const bool handleHot = handle.getDistanceFrom (mousePos) < 8.0f || draggedRingRoute == j;
            const float hr = handleHot ? 5.5f : 4.5f;
            g.setColour (juce::Colour (0xFF0D1322u));
            shapes::fillEllipse (g, handle.x - hr, handle.y - hr, 2.0f * hr, 2.0f * hr);
            g.setColour (colour.withAlpha (handleHot ? 1.0f : alpha));
            shapes::drawEllipse (g, handle.x - hr, handle.y - hr, 2.0f * hr, 2.0f * hr, 1.6f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (handleHot ? 0xFF : 0xCC)));
            shapes::fillEllipse (g, handle.x - 1.5f, handle.y - 1.5f, 3.0f, 3.0f);
            // Keeps the position with the route index and source. The entry holds until the next
            // paint clears the list.
            ringHandles.push_back ({handle, j, r.source});

            double values[16];
            const int n = getSynthDisplayValues (*synth, p, r.source, values);
            for (int i = 0; i < n; ++i)
            {
                // A bipolar route maps 0..1 to -1..1: a source at 0.25 becomes -0.5 and moves the
                // dot back by half the span.
                const double v = r.bipolar ? 2.0 * values[i] - 1.0 : values[i];
                // Limited to the knob's travel, so a deep modulation gathers its dots at the end
                // instead of entering the gap at the bottom.
                dot (g, onCircle (cx, cy, juce::jlimit (arcStart, arcEnd, a + (float) v * arc.span), rr), colour);
            }
        }
    }

    g.setColour (hot ? juce::Colours::white : juce::Colour (0xFFDFE7F2u));
    // Drawn after the rings and the value arc; it shows the set value, not the modulated one.
    shapes::drawLine (g, {onCircle (cx, cy, a, 14.5f), onCircle (cx, cy, a, 20.5f)}, 1.7f);

    // Caption and value share this box: at rest it names the knob, and under the mouse or in a
    // drag it shows the value.
    const juce::Rectangle<int> box ((int) (cx - 36.0f), (int) (cy + 27.0f), 72, 14);
    if (hot)
    {
        g.setColour (knobColour);
        g.setFont (label (10.0f));
        g.drawFittedText (text, box, juce::Justification::centred, 1, 0.7f);
    }
    else
    {
        g.setColour (juce::Colour (0xFF8496ADu));
        g.setFont (heading (9.0f));
        g.drawFittedText (caption, box, juce::Justification::centred, 1, 0.7f);
    }
}

// The small handle from which a modulation source is dragged; the caller decides when it is lit.
void BuiltInSynthPanel::drawGrip (juce::Graphics& g, juce::Rectangle<float> grip, bool lit, juce::Colour litFill)
{
    g.setColour (lit ? litFill : juce::Colour (0x12FFFFFFu));
    shapes::fillRoundedRectangle (g, grip, 3.5f);
    const DrawNear near (g, grip);
    drawSvgIcon (g, gripIcon, grip.reduced (2.0f), lit ? juce::Colours::white : juce::Colour (0xFF8496ADu), 2.4f);
}

// Lays out the macros, the four response cards and the glide knob. The macros come first and the
// glide last, to match their ids. The live pass also stores the grip and card rectangles that the
// mouse code and the overlay use.
float BuiltInSynthPanel::paintModulationSection (juce::Graphics& g, const SynthParams& p, float cy, float)
{
    const float x0 = 8.0f;
    const bool faceLayer = drawingFaces();
    if (faceLayer)
        drawSubLabel (g, "MACROS", x0 + 44.0f - 26.0f, cy);
    knobColour = juce::Colour (0xFFEC4899u);
    for (int m = 0; m < 4; ++m)
    {
        // The macro knobs stand at x = 52, 114, 176 and 238.
        const float kx = x0 + 44.0f + 62.0f * (float) m;
        const int k = knobMacro1 + m;
        const double v = faceLayer ? 0.0 : knobValue (k, *synth, p);
        // The macro's value is passed directly as the position, without knobPosition.
        drawKnob (g, p, kx, cy + 34.0f, knobCaption (k), faceLayer ? juce::String() : knobText (k, v), v);
        if (faceLayer)
            continue;
        macroGrips[(size_t) m] = {kx + 26.0f, cy + 34.0f + 52.0f, 12.0f, 12.0f};
        // Macro sources are numbered 0 to 3, so m can be compared with the dragged source. The
        // grip lights 3 units before the mouse reaches it.
        const bool lit = macroGrips[(size_t) m].expanded (3.0f).contains (mousePos) || modDragSource == m;
        drawGrip (g, macroGrips[(size_t) m], lit, juce::Colour (0x59EC4899u));
    }
    // The separators stay in the live layer: they lie over the last macro's grip and rings.
    if (!faceLayer)
    {
        g.setColour (juce::Colour (0x14FFFFFFu));
        g.fillRect (273.0f, cy + 4.0f, 1.0f, 106.0f);
    }

    // Describes one card. bounds and grip point at members of the panel, which the live pass fills
    // in; a null grip means that no modulation can be dragged from the card.
    struct Card
    {
        const char* title;
        float x;
        juce::Colour colour;
        juce::Rectangle<float>* bounds;
        juce::Rectangle<float>* grip;
        juce::String target;
        int mode; // 0 pressure, 1 slide, 2 pan, 3 velocity
    };
    const Card cards[] = {
        {"PRESSURE", 304.0f, juce::Colour (0xFFF97316u), &pressureCardBounds, &pressureGrip, "-> CUTOFF", 0},
        {"SLIDE", 420.0f, juce::Colour (0xFF8B5CF6u), &slideCardBounds, &slideGrip, "-> CUTOFF", 1},
        {"PAN", 536.0f, juce::Colour (0xFF22D3EEu), &panCardBounds, nullptr, "-> VOICE PAN", 2},
        {"VELOCITY", 652.0f, juce::Colour (0xFFEAB308u), &velocityCardBounds, &velocityGrip, velocityTargetText (p), 3},
    };
    for (const auto& c : cards)
    {
        // The curve and the voices' dots both go through this function, so a dot lies on the curve
        // at its own input value.
        const auto response = [&c, &p] (double t) {
            switch (c.mode)
            {
                case 0: return expressionResponse (t, p.pressureToCutoff, p.pressureCurve);
                case 1: return expressionResponse (t, p.slideToCutoff, p.slideCurve);
                case 2: return panResponse (t, p.pan);
                default: return velocityResponse (t, p.velocityAmount, p.velocityCurve);
            }
        };
        const juce::Rectangle<float> r (c.x, cy + 16.0f, 100.0f, 96.0f);
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const auto titleFont = heading (9.0f);
        // Measured in both layers: the faces size the title box with it and the live pass puts the
        // grip 7 units behind the title.
        const float tw = titleFont.getStringWidthFloat (c.title);
        if (faceLayer)
        {
            // The card and its title.
            g.setColour (juce::Colour (0xFF0A0F1Au));
            shapes::fillRoundedRectangle (g, r, 6.0f);
            g.setColour (juce::Colour (0x0DFFFFFFu));
            g.fillRect (x + 3.0f, (float) (int) (y + h / 2.0f), w - 6.0f, 1.0f);
            g.fillRect ((float) (int) (x + w / 2.0f), y + 3.0f, 1.0f, h - 6.0f);
            g.setColour (juce::Colour (0xFF27324Au));
            shapes::drawRoundedRectangle (g, {x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 6.0f, 1.0f);
            g.setColour (c.colour.withAlpha ((juce::uint8) 0xE6));
            g.setFont (titleFont);
            g.drawText (c.title, juce::Rectangle<int> ((int) x, (int) cy + 2, (int) tw + 2, 12), juce::Justification::centredLeft, true);
            continue;
        }
        *c.bounds = r;
        // Its response curve.
        const auto at = [&] (double t, double f) {
            // Leaves a margin of 6 units for the handles and turns y round, so a response of 1 is
            // at the top.
            return juce::Point<float> (x + 6.0f + (w - 12.0f) * (float) t, y + 6.0f + (h - 12.0f) * (float) (1.0 - f));
        };
        juce::Path curve;
        for (int i = 0; i <= 24; ++i)
        {
            const double t = i / 24.0;
            if (i == 0)
                curve.startNewSubPath (at (t, response (t)));
            else
                curve.lineTo (at (t, response (t)));
        }
        g.setColour (c.colour.withAlpha ((juce::uint8) 0xEB));
        shapes::strokePath (g, curve, juce::PathStrokeType (2.2f));
        // Its handles.
        const auto midHandle = [&] (juce::Point<float> pt) {
            const auto diamond = diamondPath (pt, 5.2f);
            g.setColour (juce::Colour (0xFF0D1322u));
            shapes::fillPath (g, diamond);
            g.setColour (c.colour);
            shapes::strokePath (g, diamond, juce::PathStrokeType (1.6f));
            g.setColour (juce::Colours::white);
            shapes::fillEllipse (g, pt.x - 1.5f, pt.y - 1.5f, 3.0f, 3.0f);
        };
        const auto endHandle = [&] (juce::Point<float> pt) {
            g.setColour (juce::Colour (0xFF0D1322u));
            shapes::fillEllipse (g, pt.x - 5.5f, pt.y - 5.5f, 11.0f, 11.0f);
            g.setColour (c.colour);
            shapes::drawEllipse (g, pt.x - 5.5f, pt.y - 5.5f, 11.0f, 11.0f, 1.6f);
            g.setColour (juce::Colours::white);
            shapes::fillEllipse (g, pt.x - 1.5f, pt.y - 1.5f, 3.0f, 3.0f);
        };
        if (c.mode == 0 || c.mode == 1)
        {
            const double amount = c.mode == 0 ? p.pressureToCutoff : p.slideToCutoff;
            const double curveExp = c.mode == 0 ? p.pressureCurve : p.slideCurve;
            // The curve's own value at x = 0.55: with a curve of 1 and an amount of 0.8 it is
            // 0.44. The handle shows the bend, while the one at the right end shows the amount.
            midHandle (at (0.55, std::pow (0.55, curveExp) * amount));
            endHandle (at (1.0, amount));
        }
        else if (c.mode == 3)
        {
            // Velocity works from the top down, so its amount is read at the left end: 0.3 leaves
            // a response of 0.7 at velocity 0.
            endHandle (at (0.0, 1.0 - p.velocityAmount));
            // With a curve of 1 and an amount of 0.5 this is 1 - 0.45 * 0.5 = 0.775.
            midHandle (at (0.55, 1.0 - (1.0 - std::pow (0.55, p.velocityCurve)) * p.velocityAmount));
        }
        else
            endHandle (at (0.5, (juce::jlimit (-1.0, 1.0, p.pan) + 1.0) / 2.0));
        // The sounding voices.
        double values[16];
        // Stays 0 when nothing sounds, and then no dots are drawn and the array is not read.
        int n = 0;
        if (c.mode == 0 || c.mode == 1)
            n = getSynthDisplayValues (*synth, p, c.mode == 0 ? modSrcPressure : modSrcSlide, values);
        else
        {
            // The test of n keeps the writes inside the 16 values, however many voices sound. Pan
            // takes the voice's x, velocity its note velocity.
            const auto take = [&] (const SynthVoice& v) {
                if (v.isActive() && n < 16)
                    values[n++] = c.mode == 2 ? v.getX() : (double) v.getVelocity();
            };
            for (int v = 0; v < BuiltInSynth::numVoices; ++v)
                take (synth->getVoice (v));
            // The mono voice comes last, after the numbered ones.
            take (synth->getPreviewVoice());
        }
        for (int i = 0; i < n; ++i)
            dot (g, at (values[i], response (values[i])), c.colour);
        // The grip beside the title and the target line.
        if (c.grip != nullptr)
        {
            *c.grip = {x + tw + 7.0f, cy + 1.0f, 12.0f, 12.0f};
            // Lit by the mouse alone, unlike the macro grips, which stay lit during their own
            // drag.
            drawGrip (g, *c.grip, c.grip->expanded (3.0f).contains (mousePos), juce::Colour (0x30FFFFFFu));
        }
        g.setColour (juce::Colour (0xFF546078u));
        g.setFont (heading (7.5f));
        g.drawText (c.target, juce::Rectangle<float> (x + 6.0f, y + 4.0f, std::max (w - 12.0f, 0.0f), std::max (h - 8.0f, 0.0f)).toNearestInt(),
                    juce::Justification::bottomRight, true);
    }
    const float gx = 856.0f;
    if (!faceLayer)
    {
        g.setColour (juce::Colour (0x14FFFFFFu));
        // Drawn live like the separator beside the macros, and one unit wide.
        g.fillRect (764.0f, cy + 4.0f, 1.0f, 106.0f);
    }
    else
        drawSubLabel (g, "PORTA", gx - 26.0f, cy);
    knobColour = juce::Colour (0xFF8496ADu);
    const double glide = faceLayer ? 0.0 : knobValue (knobGlide, *synth, p);
    drawKnob (g, p, gx, cy + 34.0f, knobCaption (knobGlide), faceLayer ? juce::String() : knobText (knobGlide, glide),
              knobPosition (knobGlide, glide));
    // The section is 150 high and drawSection adds 34, so the second outline falls on the first.
    return 150.0f - 34.0f;
}

//==================================================================================================
void BuiltInSynthPanel::paintFooter (juce::Graphics& g, const SynthParams&)
{
    g.setColour (juce::Colour (0xFF54627Au));
    g.setFont (heading (8.5f));
    // The per-note (MPE member) bend range: what the notes of this synth bend by.
    g.drawText ("Pitch bend: +/-" + juce::String (juce::roundToInt (synth->getMemberBendRange()))
                    + "st  |  Drag knobs  |  Fully MPE compatible",
                juce::Rectangle<int> (0, 738, 960, 18), juce::Justification::centred, true);
}

// Draws what depends on several sections at once: rings around the knobs a source modulates and,
// in a drag, the possible targets and the cable. It needs the centres and grips recorded earlier
// in the same paint.
void BuiltInSynthPanel::paintModulationOverlay (juce::Graphics& g, const SynthParams& p)
{
    const int hs = modDragSource >= 0 ? modDragSource : hoveredSource;
    const auto ringAround = [&] (juce::Point<float> c, float width, juce::Colour colour) {
        g.setColour (colour);
        shapes::drawEllipse (g, c.x - 29.0f, c.y - 29.0f, 58.0f, 58.0f, width);
    };
    // Marks the knobs this source already reaches. A route that is switched off counts too, as
    // r.on is not tested here.
    if (hs >= 0)
        for (int j = 0; j < p.routeCount; ++j)
            if (p.routes[j].source == hs)
                for (int k = 0; k < knobCount; ++k)
                    if (knobTargetFor (k) == p.routes[j].target)
                        ringAround (knobCentres[(size_t) k], 1.6f, modSourceColour (hs).withAlpha (0.55f));
    if (modDragSource < 0)
        return;
    const auto c = modSourceColour (modDragSource);
    // Knobs without a modulation target get no ring, which shows where a drop has no effect.
    for (int k = 0; k < knobCount; ++k)
        if (knobTargetFor (k) >= 0)
        {
            // Within 30 units, just beyond the ring's own radius of 29, the knob under the cable's
            // end is drawn stronger.
            const bool near = knobCentres[(size_t) k].getDistanceFrom (modDragPos) < 30.0f;
            ringAround (knobCentres[(size_t) k], near ? 2.4f : 1.2f, c.withAlpha (near ? 0.95f : 0.28f));
        }
    // Sources 0 to 3 index the macro grips directly; pressure and slide are tested by name, and
    // what remains starts at the velocity grip.
    const auto grip = modDragSource <= 3               ? macroGrips[(size_t) modDragSource]
                      : modDragSource == modSrcPressure ? pressureGrip
                      : modDragSource == modSrcSlide    ? slideGrip
                                                        : velocityGrip;
    const auto from = grip.getCentre();
    juce::Path cable;
    cable.startNewSubPath (from);
    // The control point lies halfway across and 24 units above the higher end, so the cable arches
    // upwards whichever end is higher.
    cable.quadraticTo ((modDragPos.x + grip.getX()) / 2.0f, std::min (modDragPos.y, grip.getY()) - 24.0f, modDragPos.x, modDragPos.y);
    g.setColour (c.withAlpha (0.9f));
    shapes::strokePath (g, cable, juce::PathStrokeType (2.0f));
    g.setColour (c);
    shapes::fillEllipse (g, modDragPos.x - 3.5f, modDragPos.y - 3.5f, 7.0f, 7.0f);
}

void BuiltInSynthPanel::paintTooltip (juce::Graphics& g)
{
    // Cleared first, so the early returns leave no old rectangle behind.
    tooltipBounds = {};
    // No tooltip without a control under the mouse, nor while a knob is being dragged.
    if (hoverControlId < 0 || activeKnob >= 0)
        return;
    const auto tip = tooltipFor (hoverControlId);
    // The delay is checked at paint time, so the tooltip appears with the first paint after it has
    // passed.
    if (!tip.exists() || millisecondCounter() - hoverStartMs < tooltipDelayMs)
        return;
    const auto font = body (10.5f);
    // 212 is the text width inside the box: 232 less 10 at each side. Longer text gets two lines,
    // into which drawFittedText squeezes it.
    const int lines = font.getStringWidthFloat (tip.text) > 212.0f ? 2 : 1;
    const float bh = (float) (lines * 13 + 24 + 8);
    // 724 is 960 - 232 - 4, so the box keeps 4 units from the right edge of the panel.
    const float bx = juce::jlimit (4.0f, 724.0f, mousePos.x + 14.0f);
    // Sits above the mouse where it can. With the mouse at y = 30 a one-line box would start at
    // -25 and is moved down to 4.
    float by = mousePos.y - bh - 10.0f;
    if (by < 4.0f)
        by = 4.0f;
    else if (by > 756.0f - bh - 4.0f)
        by = 756.0f - bh - 4.0f;
    tooltipBounds = {bx, by, 232.0f, bh};
    g.setColour (juce::Colour (0xF20D1322u));
    shapes::fillRoundedRectangle (g, tooltipBounds, 6.0f);
    g.setColour (juce::Colour (0xFF334155u));
    shapes::drawRoundedRectangle (g, {bx + 0.5f, by + 0.5f, 231.0f, std::max (bh - 1.0f, 0.0f)}, 6.0f, 1.0f);
    g.setColour (juce::Colour (0xFFC4D0E2u));
    g.setFont (heading (10.5f));
    g.drawText (tip.title, juce::Rectangle<int> ((int) bx + 10, (int) by + 5, 212, 13), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF9FB0C8u));
    g.setFont (font);
    g.drawFittedText (tip.text, juce::Rectangle<int> ((int) bx + 10, (int) by + 20, 212, 13 * lines), juce::Justification::topLeft, lines, 0.9f);
}

//==================================================================================================
void BuiltInSynthPanel::mouseMove (const juce::MouseEvent& e)
{
    // Stored in design units, the same units as the centres and rectangles recorded while
    // painting, so they compare directly at any panel size.
    mousePos = toDesign (e.position);
    // The control under the mouse, for the delayed tooltip.
    int id = -1;
    // The index of a knob is its control id, so k can be used as it is. The first knob within
    // reach ends the search.
    for (int k = 0; k < knobCount && id < 0; ++k)
        if (knobCentres[(size_t) k].getDistanceFrom (mousePos) < 26.0f)
            id = k;
    const std::pair<const juce::Rectangle<float>*, int> areas[] = {{&filterToggleBounds, filterToggleId}, {&filterTypeBounds, filterTypeId},
                                                                    {&velocityCardBounds, velocityCardId}, {&pressureCardBounds, pressureCardId},
                                                                    {&slideCardBounds, slideCardId},       {&panCardBounds, panCardId}};
    // Knobs take precedence, as an area is tested only while no id has been found.
    for (const auto& [area, areaId] : areas)
        if (id < 0 && area->contains (mousePos))
            id = areaId;
    // The clock restarts when the control changes, not with each movement, so a mouse wandering
    // inside one knob still brings up its tooltip.
    if (id != hoverControlId)
    {
        hoverControlId = id;
        hoverStartMs = millisecondCounter();
    }
    // The hot states are worked out from mousePos during painting, so a move needs a repaint even
    // if the control stays the same.
    repaint();
}
