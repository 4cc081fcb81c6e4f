// The mixer panel's painting: body and title, the learn row, the MIDI GEN and GEN rows, the strips,
// the master fader and the two-bar output meter, all from the rectangles of the last layout.
#include "mixer/FxMixerPanel.h"

#include "hosting/SynthHost.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace
{
    using C = juce::Colour;
    // Angles in radians, clockwise from twelve o'clock: -135 degrees to +135 degrees, a span of
    // 270. A value of 0.5 gives an angle of 0, straight up.
    constexpr float arcStart = -2.356f, arcSpan = 4.712f;

    // The floor is also the lowest reading shown: a silent gain reads -24.0 dB on the generator
    // knob and -60.0 dB on a strip.
    float gainDb (float gain, float floorDb) { return gain > 0.0f ? std::max (20.0f * std::log10 (gain), floorDb) : floorDb; }

    void drawCross (juce::Graphics& g, juce::Point<float> c, float arm, float width)
    {
        g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, width);
        g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, width);
    }

    void text (juce::Graphics& g, const juce::String& t, const juce::Font& f, juce::uint32 colour, juce::Rectangle<float> r,
               juce::Justification j)
    {
        g.setFont (f);
        g.setColour (C (colour));
        // The last argument lets a text that is too long end in an ellipsis rather than be cut
        // off.
        g.drawText (t, r, j, true);
    }

    // A rotary knob from seven to five o'clock: background arc, value arc, pointer.
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> r, float value, float line, C valueColour, C pointerColour,
                   float pointerWidth, float s)
    {
        const float radius = r.getWidth() * 0.5f;
        const auto c = r.getCentre();
        juce::Path back;
        back.addCentredArc (c.x, c.y, radius, radius, 0.0f, arcStart, -arcStart, true);
        g.setColour (C (0xFF223044u));
        g.strokePath (back, juce::PathStrokeType (line));
        // The value is expected in 0 to 1 and is not clamped here. For example, 0.75 gives about
        // 1.18 radians, 67.5 degrees right of the top.
        const float angle = arcStart + arcSpan * value;
        if (value > 0.0f)
        {
            juce::Path arc;
            arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, arcStart, angle, true);
            g.setColour (valueColour);
            g.strokePath (arc, juce::PathStrokeType (line));
        }
        // The pointer stops 3 scaled pixels short of the arc, and on a tiny knob its length stops
        // at zero instead of turning negative and pointing the other way.
        const float len = std::max (0.0f, radius - 3.0f * s);
        g.setColour (pointerColour);
        // Sine goes with x and negated cosine with y, because the angle is measured from the top
        // and y grows downwards.
        g.drawLine (c.x, c.y, c.x + len * std::sin (angle), c.y - len * std::cos (angle), pointerWidth);
    }

    juce::String sourceName (QuillotoneAudioProcessor& processor)
    {
        // A hosted plug-in's name takes precedence over the built-in instrument. An empty result
        // makes the GEN row show its "Add a synth..." prompt.
        const auto hosted = processor.getSynthHost().getPluginName();
        if (hosted.isNotEmpty())
            return hosted;
        switch (processor.getRequestedInstrumentKind())
        {
            case quillotone::instrumentKindSynth: return "Synth";
            case quillotone::instrumentKindSampler: return "Sampler";
            case quillotone::instrumentKindSoundFont: return "SF Loader";
            case quillotone::instrumentKindDrumKit: return "Kit";
            default: return {};
        }
    }
} // namespace

// Keeps the painter's result as an image and repaints it only when the key, the box or the device
// scale changes. The key must therefore name every state the painter reads, or an outdated picture
// stays on screen. The opaque rectangle is a promise by the caller that the painter covers it
// completely, since its alpha is thrown away.
void FxMixerPanel::drawCached (juce::Graphics& g, CachedLayer& layer, juce::Rectangle<float> area, juce::Rectangle<float> opaque,
                               const juce::String& key, const std::function<void (juce::Graphics&)>& painter) const
{
    const auto box = area.getSmallestIntegerContainer();
    if (box.isEmpty())
        return;
    // Drawn at the device's own scale so the copy is pixel for pixel.
    const float device = std::max (1.0f, std::abs (g.getInternalContext().getPhysicalPixelScaleFactor()));
    // The box and the scale are part of the key, so a resize or a move to a display with another
    // scale renders the image anew.
    const auto fullKey = key + "|" + juce::String (box.toString()) + "|" + juce::String (device);
    const auto middle = opaque.getSmallestIntegerContainer().getIntersection (box);
    if (layer.image.isNull() || layer.key != fullKey)
    {
        layer.image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) box.getWidth() * device),
                                   juce::roundToInt ((float) box.getHeight() * device), true);
        {
            juce::Graphics lg (layer.image);
            // The box's origin is moved to zero first and the result is then scaled. With a box at
            // (10, 20) and a device scale of 2, the point (15, 20) lands on pixel (10, 0).
            lg.addTransform (juce::AffineTransform::translation ((float) -box.getX(), (float) -box.getY()).scaled (device));
            painter (lg);
        }
        // Cleared first, so that a middle cut from the previous image cannot survive a change of
        // scale or size.
        layer.opaque = {};
        // The middle is cut out in image coordinates, hence the subtraction of the box's position.
        // This is done only at scale 1, where logical units and image pixels are the same; the
        // other scales are drawn whole below.
        if (device == 1.0f && !middle.isEmpty())
            layer.opaque = layer.image.getClippedImage (middle - box.getPosition()).convertedToFormat (juce::Image::RGB);
        layer.key = fullKey;
    }
    if (device != 1.0f)
    {
        // The image has more pixels than the box has units; drawing it into the box undoes the
        // factor, so it comes out at its intended size.
        g.drawImage (layer.image, box.toFloat());
        return;
    }
    if (layer.opaque.isNull())
    {
        g.drawImageAt (layer.image, box.getX(), box.getY());
        return;
    }
    // The edges blended, the middle (opaque by how it is painted) copied.
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The middle is kept out of the blended draw so that it is not painted twice. The saved
        // state must end before the copy below, which this clip would otherwise suppress.
        g.excludeClipRegion (middle);
        g.drawImageAt (layer.image, box.getX(), box.getY());
    }
    g.drawImageAt (layer.opaque, middle.getX(), middle.getY());
}

// The kept background goes down first and the parts that change often, such as knobs, names and
// levels, are painted over it on each call. Layout comes before everything, as the key and all the
// painting read its rectangles.
void FxMixerPanel::paint (juce::Graphics& g)
{
    layoutAreas();
    // The body and the strips' backgrounds change only with the size, the hover and the slots'
    // states: one kept picture of them, its opaque middle copied without blending.
    const int rows = getStripRowCount();
    juce::String key;
    // The accent colour belongs in the key because the strips' borders use it. Without it, a theme
    // change would leave the old colour in the kept picture.
    key << areas.scale << (hoverCode == hoverClose ? "h" : "n") << (int) PianoColors::accent() << "|" << rows;
    for (int i = 0; i < rows; ++i)
        key << "|" << stripBackgroundKey (i);
    // The body begins 2 scaled pixels in and its corners have a radius of 8, so an inset of 10
    // clears the rounded corners and the translucent rim. Rounding up keeps that true at
    // fractional scales: at 1.25 the inset is 13.
    const auto inner = getLocalBounds().reduced ((int) std::ceil (10.0f * areas.scale)).toFloat();
    drawCached (g, bodyLayer, getLocalBounds().toFloat(), inner, key,
                [this, rows] (juce::Graphics& lg)
                {
                    // The body has to come before the strips, whose translucent fills blend with
                    // it.
                    paintBody (lg);
                    for (int i = 0; i < rows; ++i)
                        paintStripBackground (lg, i);
                });
    paintGeneratorRows (g);
    for (int i = 0; i < getStripRowCount(); ++i)
        paintStrip (g, i);
    const float s = areas.scale, pad = areas.pad, W = (float) getWidth();
    g.setColour (C (0x22FFFFFFu));
    g.fillRect (pad, areas.masterTop, W - 2.0f * pad, 1.0f);
    paintMaster (g);
    g.setColour (C (0x22FFFFFFu));
    g.fillRect (pad, areas.learnRow.getBottom() + 6.0f * s, W - 2.0f * pad, 1.0f);
    paintLearnRow (g);
}

void FxMixerPanel::paintBody (juce::Graphics& g) const
{
    const float s = areas.scale, W = (float) getWidth();
    const auto b = getLocalBounds().toFloat();
    // The rim is translucent and lies outside the filled body, which is why the outer edge of the
    // picture has to be blended.
    g.setColour (C (0x58000000u));
    g.drawRoundedRectangle (b.reduced (1.2f * s), 8.6f * s, 2.4f * s);
    const auto body = b.reduced (2.0f * s);
    g.setGradientFill (juce::ColourGradient::vertical (C (0xFF161D2Bu), body.getY(), C (0xFF0A0E18u), body.getBottom()));
    g.fillRoundedRectangle (body, 8.0f * s);
    g.setColour (C (0xFF334155u));
    g.drawRoundedRectangle (b.reduced (2.5f * s), 8.0f * s, 1.0f);
    g.setColour (C (0x14FFFFFFu));
    g.fillRect (10.0f * s, 2.0f * s, W - 20.0f * s, 1.0f);
    g.setColour (C (0x50000000u));
    g.fillRect (3.0f * s, 30.0f * s - 1.0f, W - 6.0f * s, 1.0f);

    text (g, "Mixer", juraSemiBoldFont (13.0f), 0xFFE2E8F0u, {14.0f * s, 1.0f, 100.0f * s, (float) (int) (30.0f * s) - 2.0f},
          juce::Justification::centredLeft);
    // This hover is the one pointer state in the body itself, and the "h" or "n" in paint()'s key
    // stands for it. Another state painted here would need its own entry there.
    const bool hot = hoverCode == hoverClose;
    if (hot)
    {
        g.setColour (C (0xFFD92626u).withAlpha (0.85f));
        g.fillRoundedRectangle (areas.close, 4.0f * s);
    }
    g.setColour (C (hot ? 0xFFFFFFFFu : 0xFF94A3B8u));
    drawCross (g, areas.close.getCentre(), 4.0f * s, 1.4f);
}

// Painted afresh on each call rather than kept, since the activity light, the gain and the status
// line can change without a change in the hover or the layout.
void FxMixerPanel::paintGeneratorRows (juce::Graphics& g) const
{
    const float s = areas.scale, pad = areas.pad, W = (float) getWidth();
    const C accent (PianoColors::accent());
    auto& gen = processor.getMidiGenerator();
    const bool loaded = gen.generator != nullptr;
    const bool bypassed = gen.bypassed.load();
    // Playback mode 1 is treated as trigger mode: the row then loses its accent border and carries
    // the "bypassed" note, whatever the BYP button says.
    const bool triggerMode = processor.getPlaybackMode() == 1;

    // MIDI GEN row.
    const auto row = areas.midiGenRow;
    g.setColour (C (0x40000000u));
    g.fillRoundedRectangle (row, 5.0f * s);
    g.setColour (!loaded || bypassed || triggerMode ? C (0xFF2A3648u) : accent.withAlpha (0.55f));
    g.drawRoundedRectangle (row.reduced (0.5f), 5.0f * s, 1.0f);
    text (g, "MIDI GEN", juraSemiBoldFont (9.0f), accent.getARGB(), {row.getX() + 8.0f * s, row.getY(), 52.0f * s, row.getHeight()},
          juce::Justification::centredLeft);
    if (!loaded)
        text (g, "Add MIDI generator (chords/arps)...", juraMediumFont (10.5f), 0xFF94A3B8u,
              {row.getX() + 66.0f * s, row.getY(), row.getWidth() - 76.0f * s, row.getHeight()}, juce::Justification::centredLeft);
    else
    {
        const auto stamp = gen.lastActivityTime.load();
        // The light stays on for 399 ms after the last activity, and a stamp of 0 means there has
        // been none. With a stamp of 10000 it is lit at 10399 and dark at 10400.
        const bool lit = stamp != 0 && clock() - stamp <= 399;
        g.setColour (lit ? accent : C (0xFF39404Du));
        g.fillEllipse (juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre ({row.getX() + 66.0f * s, row.getCentreY()}));
        const auto byp = areas.bypassButton;
        // The name starts 76 scaled pixels into the row, and the 82 taken off its width make it
        // end 6 before the BYP button.
        text (g, gen.name, juraSemiBoldFont (11.0f), bypassed ? 0xFF64748Bu : 0xFFE2E8F0u,
              {row.getX() + 76.0f * s, row.getY(), byp.getX() - row.getX() - 82.0f * s, row.getHeight()},
              juce::Justification::centredLeft);
        if (triggerMode)
            text (g, "trigger mode: bypassed", juraMediumFont (8.5f), 0xFFF59E0Bu,
                  {byp.getX() - 118.0f * s, row.getY(), 112.0f * s, row.getHeight()}, juce::Justification::centredRight);
        g.setColour (bypassed ? C (0xFFF59E0Bu).withAlpha (0.3f) : C (0xFF1A2235u));
        g.fillRoundedRectangle (byp, 4.0f * s);
        g.setColour (C (bypassed ? 0xFFF59E0Bu : 0xFF334155u));
        g.drawRoundedRectangle (byp, 4.0f * s, 0.8f);
        text (g, "BYP", juraSemiBoldFont (8.5f), 0xFFE2E8F0u, byp, juce::Justification::centred);
        g.setColour (C (0xFF94A3B8u));
        drawCross (g, areas.generatorRemove.getCentre(), 3.5f * s, 1.2f);
    }

    // GEN row: the sound source and the generator gain knob.
    const auto gen2 = areas.genRow;
    g.setColour (C (0x40000000u));
    g.fillRoundedRectangle (gen2, 5.0f * s);
    g.setColour (C (0xFF2A3648u));
    g.drawRoundedRectangle (gen2.reduced (0.5f), 5.0f * s, 1.0f);
    text (g, "GEN", juraSemiBoldFont (9.0f), accent.getARGB(), {gen2.getX() + 8.0f * s, gen2.getY(), 30.0f * s, gen2.getHeight()},
          juce::Justification::centredLeft);
    const auto name = sourceName (processor);
    const bool hot = hoverCode == hoverSource;
    const auto src = areas.source;
    // An empty name turns into a dimmer prompt, and the hover brightens either form.
    text (g, name.isEmpty() ? juce::String ("Add a synth...") : name, juraSemiBoldFont (11.0f),
          name.isEmpty() ? (hot ? 0xFFCBD5E1u : 0xFF94A3B8u) : (hot ? 0xFFFFFFFFu : 0xFFE2E8F0u),
          {src.getX() + 34.0f * s, src.getY(), src.getWidth() - 38.0f * s, src.getHeight()}, juce::Justification::centredLeft);

    const float gain = processor.getFxChain().generatorGain.load();
    const float db = gainDb (gain, -24.0f);
    // The knob's position and the printed level use the same floor of -24 dB, which is also where
    // the drag in mouseDrag stops.
    drawKnob (g, areas.generatorKnob, faderPosition (gain, -24.0f), 2.2f * s, accent.withAlpha (0.95f), C (0xFFFFFFFFu), 1.5f * s, s);
    text (g, juce::String (db, 1) + " dB", juraMediumFont (7.5f), dragMode == dragGeneratorGain ? 0xFFFFFFFFu : 0xFF8A99ADu,
          {areas.generatorKnob.getX() - 46.0f * s, gen2.getY(), 42.0f * s, gen2.getHeight()}, juce::Justification::centredRight);

    // The status line shares the "FX CHAIN" line.
    const float y = gen2.getBottom() + 6.0f * s;
    // The message is just skipped once statusShowMs has passed; it disappears from the screen at
    // the first repaint after that. It is aligned right because "FX CHAIN" takes the left of the
    // same line.
    if (statusText.isNotEmpty() && clock() - statusTime < statusShowMs)
        text (g, statusText, juraMediumFont (8.5f), 0xFFF59E0Bu, {pad, y, W - 2.0f * pad, 12.0f * s}, juce::Justification::centredRight);
    text (g, "FX CHAIN", juraSemiBoldFont (10.0f), accent.getARGB(), {pad, y, 100.0f * s, 12.0f * s}, juce::Justification::centredLeft);
}

void FxMixerPanel::paintLearnRow (juce::Graphics& g) const
{
    const float s = areas.scale, pad = areas.pad, W = (float) getWidth();
    const C accent (PianoColors::accent());
    auto* learn = getControl (learnControl);
    // The button can be absent or sit in another component. Its bounds are in its parent's
    // coordinates, so they fit this painting only while the panel is that parent.
    if (pulse && learn != nullptr && learn->getParentComponent() == this)
    {
        const float p = pulse();
        // A negative pulse means no ring at all. Otherwise it sets the strength, the outer ring at
        // 40 percent of the inner: 0.5 gives opacities of 0.5 and 0.2.
        if (p >= 0.0f)
        {
            const auto b = learn->getBounds().toFloat();
            g.setColour (C (0xFF22C55Eu).withAlpha (juce::jlimit (0.0f, 1.0f, p)));
            g.drawRoundedRectangle (b.expanded (3.0f * s), 6.0f * s, 2.5f * s);
            g.setColour (C (0xFF22C55Eu).withAlpha (juce::jlimit (0.0f, 1.0f, 0.4f * p)));
            g.drawRoundedRectangle (b.expanded (6.0f * s), 8.0f * s, 1.5f * s);
        }
    }
    text (g, "AUTOMATION", juraSemiBoldFont (10.0f), accent.getARGB(), {pad, areas.learnLabelTop, 120.0f * s, 12.0f * s},
          juce::Justification::centredLeft);
    text (g, "DAW params -> synth", juraMediumFont (8.5f), 0xFF8A99ADu, {pad, areas.learnLabelTop, W - 2.0f * pad, 12.0f * s},
          juce::Justification::centredRight);
    auto* list = getControl (slotListControl);
    // Three cases share this row: the list lives elsewhere, and the text says where; it is here
    // but hidden, and the text asks for a synth; or it is visible and fills the row, so nothing is
    // written.
    if (list == nullptr || list->getParentComponent() != this)
        text (g, "On the Synth tab's left edge while a synth is open", juraMediumFont (10.0f), 0xFF8A99ADu, areas.learnRow,
              juce::Justification::centredLeft);
    else if (!list->isVisible())
        text (g, "Load a synth to map its parameters", juraMediumFont (10.0f), 0xFF8A99ADu, areas.learnRow,
              juce::Justification::centredLeft);
}

// Two letters sum up all that paintStripBackground reads from a slot: "e" empty, "b" bypassed or
// "o" on, then "l" lit or "d" not. A bypassed strip under the pointer gives "bl". A new state used
// in that method must be added here too.
juce::String FxMixerPanel::stripBackgroundKey (int i) const
{
    const auto& slot = processor.getFxChain().getSlot (i);
    const bool hovered = hoverCode == hoverStrip && hoverSlot == i;
    const bool dragged = dragMode == dragStrip && dragSlot == i;
    return juce::String (slot.plugin == nullptr ? "e" : slot.bypass.load() ? "b" : "o") + (hovered || dragged ? "l" : "d");
}

// Runs only when the kept picture is renewed, so values that change during a drag, such as the
// gain and the mix, belong in paintStrip instead.
void FxMixerPanel::paintStripBackground (juce::Graphics& g, int i) const
{
    const auto k = (size_t) i;
    const float s = areas.scale;
    const C accent (PianoColors::accent());
    const auto r = areas.strip[k];
    const bool hovered = hoverCode == hoverStrip && hoverSlot == i;
    const bool dragged = dragMode == dragStrip && dragSlot == i;
    const auto& slot = processor.getFxChain().getSlot (i);

    if (slot.plugin == nullptr)
    {
        juce::Path outline;
        outline.addRoundedRectangle (r.reduced (0.5f), 5.0f * s);
        juce::Path dashed;
        const float dashes[] = {4.0f * s, 3.0f * s};
        // The dashes are 4 scaled pixels long with gaps of 3. The stroke is turned into a filled
        // shape, which is why it is painted with fillPath.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (hovered ? accent.withAlpha ((juce::uint8) 0x8C) : C (0x20FFFFFFu));
        g.fillPath (dashed);
        // Moves a channel about 23 percent of the way to white: 0 becomes 58 and 255 stays 255, so
        // the result cannot overflow.
        auto lighter = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.7692308f); };
        const C hotText (lighter (accent.getRed()), lighter (accent.getGreen()), lighter (accent.getBlue()));
        g.setFont (juraMediumFont (11.0f));
        g.setColour (hovered ? hotText : C (0xFF64748Bu));
        g.drawText ("+ Add effect", r, juce::Justification::centred, true);
        return;
    }

    const bool bypassed = slot.bypass.load();
    // A strip being dragged stays lit even when the pointer is not over it.
    const bool lit = hovered || dragged;
    g.setGradientFill (juce::ColourGradient::vertical (C (lit ? 0xE81A2233u : 0xE0111726u), r.getY(), C (0xF00A0E18u), r.getBottom()));
    g.fillRoundedRectangle (r, 5.0f * s);
    g.setColour (bypassed ? C (0xFF475569u) : accent.withAlpha (lit ? 0.9f : 0.5f));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f * s, 1.0f);
    g.setColour (C (bypassed ? 0xFF475569u : 0xFF22C55Eu));
    // The dot lies inside the left 18 scaled pixels, the part of the strip where a press toggles
    // the bypass.
    g.fillEllipse (juce::Rectangle<float> (8.0f * s, 8.0f * s).withCentre ({r.getX() + 7.0f * s, r.getCentreY() - 4.0f * s}));
}

// Draws the live parts of an occupied strip over its kept background: name or dragged value, grip,
// mix knob, gain bar and remove cross.
void FxMixerPanel::paintStrip (juce::Graphics& g, int i) const
{
    const auto k = (size_t) i;
    const float s = areas.scale;
    const C accent (PianoColors::accent());
    const auto r = areas.strip[k];
    const bool hovered = hoverCode == hoverStrip && hoverSlot == i;
    const bool dragged = dragMode == dragStrip && dragSlot == i;
    const auto& slot = processor.getFxChain().getSlot (i);

    if (slot.plugin == nullptr)
        return; // all of an empty strip is in its background

    const bool bypassed = slot.bypass.load();
    const bool lit = hovered || dragged;
    const auto mix = areas.mixKnob[k];
    // Clamped so that a mix outside 0 to 1 cannot turn the knob beyond its arc.
    const float mixValue = juce::jlimit (0.0f, 1.0f, slot.mix.load());
    const float gain = slot.gain.load();
    const float db = gainDb (gain, -60.0f);
    juce::String name = slot.name;
    juce::uint32 nameColour = bypassed ? 0xFF7C8A9Cu : 0xFFFFFFFFu;
    // Only a drag of this strip's mix or gain replaces the name; a reordering drag keeps it. A mix
    // of 0.5 reads "50%" and a gain of 0.355 reads "-9.0 dB".
    if (dragSlot == i && (dragMode == dragMix || dragMode == dragGain))
    {
        // The dragged value stands in for the name.
        name = dragMode == dragMix ? juce::String (juce::roundToInt (mixValue * 100.0f)) + "%" : juce::String (db, 1) + " dB";
        nameColour = accent.getARGB();
    }
    // The name ends 30 scaled pixels before the knob, clear of the grip bars that start at 24.
    text (g, name, juraSemiBoldFont (11.0f), nameColour, {r.getX() + 20.0f * s, r.getY(), mix.getX() - r.getX() - 50.0f * s, r.getHeight()},
          juce::Justification::centredLeft);

    g.setColour (lit ? accent.withAlpha (0.95f) : C (0xFF94A3B8u).withAlpha (0.45f));
    // Three bars, at 4 scaled pixels above, on and below the strip's centre line, mark the grip
    // that mouseDown recognises.
    for (int bar = -1; bar <= 1; ++bar)
        g.fillRoundedRectangle (mix.getX() - 24.0f * s, r.getCentreY() + (float) bar * 4.0f * s - 0.75f * s, 14.0f * s, 1.5f * s, 0.75f * s);

    const C pointer (bypassed ? 0xFF7C8A9Cu : 0xFFFFFFFFu);
    drawKnob (g, mix, mixValue, 2.4f * s, (bypassed ? C (0xFF64748Bu) : accent).withAlpha (0.95f), pointer, 1.6f * s, s);
    g.setColour (pointer);
    g.fillEllipse (juce::Rectangle<float> (3.2f * s, 3.2f * s).withCentre (mix.getCentre()));
    text (g, "MIX", juraMediumFont (6.8f), 0xFF64748Bu, {mix.getX() - 4.0f * s, mix.getBottom() + s, mix.getWidth() + 8.0f * s, 8.0f * s},
          juce::Justification::centred);

    const auto bar = areas.gainBar[k];
    g.setColour (C (0xFF060A12u));
    g.fillRoundedRectangle (bar, 2.0f * s);
    const float t = faderPosition (gain, -60.0f);
    // The 0 dB mark sits at 0.8 of the inner width, which agrees with setGainFromX: 30 * 0.8 - 24
    // = 0. If the range changes there, this factor has to change with it.
    const float u = bar.getX() + 1.0f + 0.8f * (bar.getWidth() - 2.0f);
    const float p = bar.getX() + 1.0f + t * (bar.getWidth() - 2.0f);
    // The fill runs from the 0 dB mark to the current position, left for a cut and right for a
    // boost. The minimum width of 1.5 keeps it visible at unity, where both ends meet.
    const float from = std::min (u, p), width = std::max (1.5f, std::abs (p - u));
    // Amber marks a boost. The threshold lies slightly above zero, so a gain of exactly 1 stays
    // grey.
    g.setColour ((db >= 0.05f ? C (0xFFF59E0Bu) : C (0xFF7C8A9Cu)).withAlpha ((juce::uint8) 0xD9));
    g.fillRect (from, bar.getY() + 1.0f, width, bar.getHeight() - 2.0f);
    g.setColour (C (0x80FFFFFFu));
    g.fillRect (u, bar.getY(), 1.0f, bar.getHeight());
    text (g, "GAIN", juraMediumFont (6.8f), 0xFF64748Bu, {bar.getX(), bar.getBottom() + s, bar.getWidth(), 8.0f * s},
          juce::Justification::centred);

    // The hover code tells only which strip the pointer is over, so the cross asks for the
    // position itself. isMouseOver() rules out a position left over the cross when the pointer is
    // not on the panel.
    const bool overRemove = areas.remove[k].contains (getMouseXYRelative().toFloat()) && isMouseOver();
    g.setColour (C (overRemove ? 0xFFEF4444u : 0xFF64748Bu));
    drawCross (g, areas.remove[k].getCentre(), 3.5f * s, 1.3f);
}

void FxMixerPanel::paintMaster (juce::Graphics& g) const
{
    const float s = areas.scale, pad = areas.pad, M = areas.masterTop;
    const C accent (PianoColors::accent());
    text (g, "MASTER", juraSemiBoldFont (9.0f), accent.getARGB(), {pad, M + 12.0f * s, 60.0f * s, 22.0f * s},
          juce::Justification::centredLeft);

    const auto f = areas.fader;
    g.setColour (C (hoverCode == hoverMaster ? 0xE81A2233u : 0xE0111726u));
    g.fillRoundedRectangle (f, 4.0f * s);
    g.setColour (C (0xFF475569u));
    g.drawRoundedRectangle (f, 4.0f * s, 0.8f);
    const float inner = f.getWidth() - 4.0f;
    // Maps -24 to 6 dB onto the inner width, the same range the master drag allows, and holds
    // values outside it at the ends. With an inner width of 150, 0 dB lies 120 pixels along.
    auto xAt = [&] (float db) { return f.getX() + 2.0f + juce::jlimit (0.0f, 1.0f, (db + 24.0f) / 30.0f) * inner; };
    g.setColour (C (0x28FFFFFFu));
    for (float db : {-24.0f, -18.0f, -12.0f, -6.0f, 6.0f})
        g.fillRect (xAt (db), f.getY() + 2.0f, 1.0f, f.getHeight() - 4.0f);
    // Unity gets its own brighter and taller line, which is why 0 is left out of the ticks above.
    g.setColour (C (0x60FFFFFFu));
    g.fillRect (xAt (0.0f), f.getY() + 1.0f, 1.0f, f.getHeight() - 2.0f);
    const float gain = processor.getFxChain().masterGain.load();
    // The floor of -60 applies to the printed number. A gain of -40 dB therefore reads as such
    // while its marker rests at the left end of the fader.
    const float db = gainDb (gain, -60.0f);
    const float vx = xAt (db);
    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    // At least one pixel wide, so the fill does not vanish or turn negative at the bottom of the
    // range.
    g.fillRoundedRectangle (f.getX() + 2.0f, f.getY() + 2.0f, std::max (1.0f, vx - f.getX() - 2.0f), f.getHeight() - 4.0f, 3.0f * s);
    g.setColour (accent);
    g.fillRect (vx - 1.0f, f.getY() + 1.0f, 2.0f, f.getHeight() - 2.0f);
    // Negative numbers bring their own sign, so only zero and above get a plus: unity reads "+0.0
    // dB".
    text (g, (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB", juraSemiBoldFont (10.0f), 0xFFFFFFFFu, f,
          juce::Justification::centred);

    // The two-bar output meter with its clip box and scale.
    const auto m = areas.meter;
    g.setColour (C (0xFF060A12u));
    g.fillRoundedRectangle (m, 3.0f * s);
    // The 5 pixels taken off are the margins: 1.5 above, 2 between the bars and 1.5 below. A meter
    // 25 high gets two bars of 10.
    const float barH = (m.getHeight() - 5.0f) / 2.0f;
    // The right end is reserved for the clip box, 12 scaled pixels wide.
    const float barW = m.getWidth() - 12.0f * s - 2.0f;
    paintLevelMeter (g, {m.getX() + 1.0f, m.getY() + 1.5f, barW, barH}, meterLevel[0], peakHold[0]);
    paintLevelMeter (g, {m.getX() + 1.0f, m.getY() + 3.5f + barH, barW, barH}, meterLevel[1], peakHold[1]);
    // The decibels are turned back into a gain and sent through meterPosition, as the levels are,
    // so ticks and labels stay aligned with the bars whatever that mapping is.
    auto tickX = [&] (float db) { return m.getX() + 1.0f + meterPosition (std::pow (10.0f, db / 20.0f)) * barW; };
    g.setColour (C (0x30FFFFFFu));
    for (float db : {-24.0f, -12.0f, -6.0f, 0.0f})
        g.fillRect (tickX (db), m.getY() + 1.5f, 1.0f, m.getHeight() - 3.0f);
    // The light stays red after the level has dropped, until clipLatched is cleared, as a press on
    // the meter does.
    g.setColour (C (clipLatched ? 0xFFEF4444u : 0xFF1A2230u));
    g.fillRoundedRectangle (m.getX() + m.getWidth() - 12.0f * s + 1.0f, m.getY() + 1.5f, 12.0f * s - 2.0f, m.getHeight() - 3.0f, 2.0f * s);
    g.setColour (C (0xFF334155u));
    g.drawRoundedRectangle (m.reduced (0.5f), 3.0f * s, 0.8f);
    const std::pair<float, const char*> labels[] = {{-24.0f, "-24"}, {-12.0f, "-12"}, {-6.0f, "-6"}, {0.0f, "0"}};
    // Each label is centred on its tick; the centre's y of 0 is a placeholder that withY replaces
    // with a line just below the meter.
    for (const auto& [db, label] : labels)
        text (g, label, juraSemiBoldFont (8.0f), 0xFF8A9BB2u,
              juce::Rectangle<float> (20.0f * s, 10.0f * s).withCentre ({tickX (db), 0.0f}).withY (m.getBottom() + 4.0f * s),
              juce::Justification::centred);
}

void FxMixerPanel::paintLevelMeter (juce::Graphics& g, juce::Rectangle<float> bar, float level, float hold) const
{
    // The colour zones below are fractions of the bar, so the level is first turned from a gain
    // into a position.
    const float t = meterPosition (level);
    struct Segment
    {
        float from, to;
        juce::uint32 colour;
    };
    // Each zone ends at its own limit or at the level, whichever comes first. At t = 0.8 green is
    // full, amber runs from 0.727 to 0.8, and red would end before it starts.
    const Segment segments[] = {{0.0f, std::min (t, 0.72727275f), 0xFF22C55Eu},
                                {0.72727275f, std::min (t, 0.90909094f), 0xFFF59E0Bu},
                                {0.90909094f, t, 0xFFEF4444u}};
    for (const auto& seg : segments)
        if (seg.to > seg.from)
        {
            g.setColour (C (seg.colour).withAlpha ((juce::uint8) 0xEB));
            g.fillRect (bar.getX() + seg.from * bar.getWidth(), bar.getY(), (seg.to - seg.from) * bar.getWidth(), bar.getHeight());
        }
    // Below 0.001, which is -60 dB, no peak mark is drawn, so a silent meter has no line at its
    // left edge.
    if (hold > 0.001f)
    {
        g.setColour (C (0xFFFFFFFFu).withAlpha ((juce::uint8) 0xBF));
        g.fillRect (bar.getX() + meterPosition (hold) * bar.getWidth(), bar.getY(), 1.0f, bar.getHeight());
    }
}
