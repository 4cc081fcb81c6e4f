/*
 * Paints the preferences panel over the roll and turns mouse input into changes of settings,
 * metronome volume and scroll. A paint runs the content pass twice, first to measure the rows and
 * then to draw them and record their rectangles as hit zones. The mouse functions lay nothing out
 * themselves: they look up the zones of the last paint, so a control must have been painted before
 * it can be pressed. The scroll offset, the active slider and the thumb drag live in the roll
 * panels' preferences state, shared by painting and input. A press starts a slider or thumb drag,
 * drags move it on, and the release ends it and saves the settings.
 */
#include "model/ProgramVersion.h"
#include "pianoroll/panels/PreferencesPanel.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "pianoroll/core/RollHooks.h"
#include "pianoroll/panels/PreferencesRows.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone::prefs
{
    namespace
    {
        const juce::String crossGlyph = juce::String::fromUTF8 ("\xe2\x9c\x95");
        // The scale row builds its segments from this table and a press picks from it by segment
        // number, so the order here is the order on screen. The loop that finds the current scale
        // and the clamp in the press both count on six entries.
        constexpr int scalePercents[6] = {75, 100, 125, 150, 175, 200};

        // Multiplies red, green and blue by k, capped at 1, and keeps alpha. The callers pass
        // factors below 1 to get darker shades of the accent, such as 5/6 at the dark end of a
        // slider's fill.
        juce::Colour scaled (juce::Colour c, float k)
        {
            return juce::Colour::fromFloatRGBA (std::min (1.0f, c.getFloatRed() * k), std::min (1.0f, c.getFloatGreen() * k),
                                                std::min (1.0f, c.getFloatBlue() * k), c.getFloatAlpha());
        }

        // The sizes one paint shares, from the interface scale.
        struct Sizes
        {
            // In order: the scale, then the heights of the title, section header, row label, text
            // line, footer, segment and tab, then the check box side, the knob radius and the line
            // width.
            float s, th, hh, rh, lh, fh, sh, tbh, b, r, lw;
            explicit Sizes (float scale) : s (scale)
            {
                auto h = [] (juce::Font f) { return f.getHeight(); };
                // Each height is the font's own height plus scaled padding, with a scaled minimum
                // below it. At scale 2 the title is at least 48 high, however small the font
                // reports itself.
                th = std::max (h (juraSemiBoldFont (21.0f)) + 4.0f * s, 24.0f * s);
                hh = std::max (h (juraSemiBoldFont (13.5f)) + 5.0f * s, 18.0f * s);
                rh = std::max (h (juraSemiBoldFont (14.0f)) + 4.0f * s, 16.0f * s);
                lh = std::max (h (juraMediumFont (12.0f)) + 4.0f * s, 14.0f * s);
                fh = std::max (h (juraMediumFont (10.0f)) + 3.0f * s, 12.0f * s);
                sh = std::max (h (juraSemiBoldFont (13.0f)) + 12.0f * s, 26.0f * s);
                tbh = std::max (h (juraSemiBoldFont (14.0f)) + 8.0f * s, 22.0f * s);
                b = std::max (0.85f * h (juraSemiBoldFont (14.0f)), 13.0f * s);
                r = std::max (0.6f * h (juraSemiBoldFont (12.0f)), 7.0f * s);
                // Lines never get thinner than one unit: scale 0.75 gives 1, scale 1.5 gives 1.5.
                lw = std::max (s, 1.0f);
            }
        };

        // One content pass: lays the rows of the tab on show from a start y; draws and records
        // them unless measuring.
        struct Content
        {
            // The sizes and the environment are held by reference, so a Content must not outlive
            // the paint that made them.
            const Sizes& z;
            const Environment& env;
            juce::Colour accent;
            float x0, cw;
            juce::Graphics* g = nullptr; // null: measuring
            // Must be set whenever g is set, because recording a rectangle tests g alone before it
            // uses the zones.
            HitZones* zones = nullptr;
            juce::Rectangle<float> viewport {};
            juce::Point<float> mouse {};
            bool firstHeader = true;

            bool drawing() const { return g != nullptr; }
            // Measuring records nothing, so a rectangle enters the zones once per paint and at its
            // scrolled position.
            void record (juce::Rectangle<float> r, int sub) const
            {
                if (drawing())
                    zones->add (r, HitRegion::panel, panelIndex, -1, sub);
            }
            void text (const juce::String& t, juce::Font f, juce::Colour c, juce::Rectangle<float> area,
                       juce::Justification j = juce::Justification::centredLeft) const
            {
                if (drawing())
                    drawTextWithMarks (*g, t, f, c, area, j);
            }

            // The gap above a header is left out for the first one of a pass. The flag changes
            // here, so a pass has to reset it before its first row, or measuring and drawing would
            // differ by that gap.
            float header (float y, const juce::String& title)
            {
                if (!firstHeader)
                    y += 12.0f * z.s;
                firstHeader = false;
                text (title, juraSemiBoldFont (13.5f), accent, {x0, y, cw, z.hh});
                return y + z.hh + 7.0f * z.s;
            }

            // Breaks the text at spaces into lines no wider than w and returns the y below the
            // last one. Three lines move y down by three line heights, and an empty text takes no
            // height. The wrapping runs while measuring too, since the panel's height depends on
            // the number of lines.
            float description (float y, const juce::String& t, float x, float w)
            {
                if (t.isEmpty())
                    return y;
                const auto font = juraMediumFont (12.0f);
                juce::StringArray lines;
                juce::String line;
                for (auto word : juce::StringArray::fromTokens (t, " ", ""))
                {
                    const auto wider = line.isEmpty() ? word : line + " " + word;
                    // A line is closed only when it already holds a word. A single word wider than
                    // w therefore gets a line of its own, uncut, and no empty line is put before
                    // it.
                    if (line.isNotEmpty() && textWidthWithMarks (wider, font) > w)
                    {
                        lines.add (line);
                        line = word;
                    }
                    else
                        line = wider;
                }
                if (line.isNotEmpty())
                    lines.add (line);
                for (const auto& l : lines)
                {
                    text (l, font, juce::Colour (0xFF94A3B8), {x, y, w, z.lh});
                    y += z.lh;
                }
                return y;
            }

            // Centred on the given y at the left edge of the content column. It records no zone;
            // the row does that, so that the title can be pressed as well.
            void checkBox (float centreY, bool on, juce::Colour colour) const
            {
                if (!drawing())
                    return;
                const auto box = juce::Rectangle<float> (x0, centreY - z.b / 2.0f, z.b, z.b);
                g->setColour (on ? colour : juce::Colour (0xFF334155));
                g->fillRoundedRectangle (box, 2.5f * z.s);
                g->setColour (juce::Colour (0x25FFFFFF));
                g->drawRoundedRectangle (box, 2.5f * z.s, std::max (0.6f * z.s, 0.6f));
                if (!on)
                    return;
                juce::Path tick;
                tick.startNewSubPath (box.getX() + 0.22f * z.b, box.getY() + 0.52f * z.b);
                tick.lineTo (box.getX() + 0.42f * z.b, box.getY() + 0.72f * z.b);
                tick.lineTo (box.getX() + 0.78f * z.b, box.getY() + 0.30f * z.b);
                const float R = colour.getFloatRed(), G = colour.getFloatGreen(), B = colour.getFloatBlue();
                // Weighted brightness of the fill, from 0 to 1, decides the tick's colour. Pure
                // green gives about 0.83 and gets the dark tick; pure blue gives about 0.26 and
                // gets the white one.
                const bool light = std::sqrt (0.241f * R * R + 0.691f * G * G + 0.068f * B * B) > 0.6f;
                g->setColour (light ? juce::Colour (0xFF0F172A) : juce::Colours::white);
                g->strokePath (tick, juce::PathStrokeType (std::max (0.14f * z.b, 1.6f), juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));
            }

            // The first and last flags round the left and right corners, so that neighbours in a
            // group meet with straight edges. With both set, as for the chips, the segment stands
            // alone with four round corners.
            void segment (juce::Rectangle<float> r, bool selected, bool first, bool last, const juce::String& label, juce::Font font) const
            {
                if (!drawing())
                    return;
                const float c = 2.5f * z.s;
                juce::Path shape;
                shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), c, c, first, last, first, last);
                if (selected)
                    g->setGradientFill (juce::ColourGradient (scaled (accent, 1.0f / 1.1f), 0.0f, r.getY(), scaled (accent, 1.0f / 1.4f), 0.0f,
                                                              r.getBottom(), false));
                else
                    g->setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14), 0.0f, r.getY(), juce::Colour (0xF0040810), 0.0f,
                                                              r.getBottom(), false));
                g->fillPath (shape);
                g->setColour (selected ? scaled (accent, 2.0f / 3.0f) : juce::Colour (0xFF475569));
                g->strokePath (shape, juce::PathStrokeType (std::max (0.8f * z.s, 0.8f)));
                drawTextWithMarks (*g, label, font, selected ? juce::Colours::white : juce::Colour (0xFF94A3B8), r, juce::Justification::centred);
            }

            // n segments from x, each w wide; records row parts 0..n-1.
            void group (int row, const Row& def, float x, float y, float w, int selected, juce::Font on, juce::Font off) const
            {
                // The labels set the number of segments. A selected value that matches no index,
                // such as -1, leaves them all unlit.
                const int n = def.labels.size();
                if (drawing())
                {
                    g->setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
                    g->fillRoundedRectangle (juce::Rectangle<float> (x, y + std::max (2.0f * z.s, 1.0f), w * (float) n, z.sh),
                                             std::max (3.0f * z.s, 1.0f));
                }
                for (int i = 0; i < n; ++i)
                {
                    const auto r = juce::Rectangle<float> (x + (float) i * w, y, w, z.sh);
                    // The part number recorded here is the option number that the row's choose
                    // callback later receives.
                    record (r, rowSub (row, i));
                    segment (r, i == selected, i == 0, i == n - 1, def.labels[i], i == selected ? on : off);
                    // The divider lies on the left edge of each segment but the first. It is
                    // painted after its segment, which would otherwise cover it.
                    if (i > 0 && drawing())
                    {
                        g->setColour (juce::Colours::black.withAlpha (0.5f));
                        g->fillRect (juce::Rectangle<float> (r.getX(), y + 2.0f * z.s, 1.0f, z.sh - 4.0f * z.s));
                    }
                }
            }

            // Draws a slider at position p and records two zones for it. The track is inset by the
            // knob's radius at both ends, so the knob stays within the width: with width 200 and
            // radius 10 the track is 180 wide, and p = 0.5 puts the knob 100 from the left.
            void sliderBar (int index, float x, float width, float top, float p) const
            {
                const float r = z.r, tw = std::max (width - 2.0f * r, 1.0f), cy = top + r;
                // The press zone covers the full width and a little above and below, so the ends
                // of the knob can be grabbed too.
                record ({x, top - 2.0f * z.s, width, 2.0f * r + 4.0f * z.s}, sliderHitFirst + index);
                // The track's exact span is recorded apart from the press zone, because turning a
                // pointer position into a value needs the same left edge and width that placed the
                // knob.
                record ({x + r, top, tw, 2.0f * r}, sliderTrackFirst + index);
                if (!drawing())
                    return;
                p = std::clamp (p, 0.0f, 1.0f);
                const float barH = std::max (4.0f * z.s, 4.0f);
                const auto bar = juce::Rectangle<float> (x + r, cy - barH / 2.0f, tw, barH);
                g->setGradientFill (juce::ColourGradient (juce::Colour (0xFF0E1220), 0.0f, bar.getY(), juce::Colour (0xFF1A2030), 0.0f,
                                                          bar.getBottom(), false));
                g->fillRoundedRectangle (bar, barH / 2.0f);
                // At position 0 the filled part has no width, so it is left out.
                if (p > 0.0f)
                {
                    g->setGradientFill (juce::ColourGradient (scaled (accent, 5.0f / 6.0f), bar.getX(), 0.0f, accent, bar.getX() + p * tw, 0.0f,
                                                              false));
                    g->fillRoundedRectangle (bar.withWidth (p * tw), barH / 2.0f);
                }
                const juce::Point<float> knob (x + r + p * tw, cy);
                g->setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x60));
                g->fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (knob.translated (0.0f, std::max (z.s, 1.0f))));
                // Moves a channel about 13 percent of the way to 255: 0 becomes 33 and 255 stays
                // 255. This gives the knob a lighter top than the plain accent.
                auto lighter = [this] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.86956525f); };
                const auto top2 = juce::Colour (lighter (accent.getRed()), lighter (accent.getGreen()), lighter (accent.getBlue()));
                g->setGradientFill (juce::ColourGradient (top2, 0.0f, knob.y - r, scaled (accent, 5.0f / 6.0f), 0.0f, knob.y + r, false));
                g->fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (knob));
                const float dot = std::max (2.0f * z.s, 2.0f);
                g->setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
                g->fillEllipse (juce::Rectangle<float> (2.0f * dot, 2.0f * dot).withCentre (knob));
            }

            // Lays out one row from y and returns the y where the next one starts. The same code
            // measures and draws, so the two passes agree on the heights; text, record and the
            // drawing helpers do nothing while measuring. The index is the row's place in its
            // tab's table and goes into the recorded zones.
            float row (int index, const Row& def, float y)
            {
                const float s = z.s;
                // At size 13 lit and unlit segments share the semi-bold font. At other sizes the
                // unlit ones use the medium weight.
                const auto segOn = def.segmentFont == 13.0f ? juraSemiBoldFont (13.0f) : juraSemiBoldFont (def.segmentFont);
                const auto segOff = def.segmentFont == 13.0f ? juraSemiBoldFont (13.0f) : juraMediumFont (def.segmentFont);
                // A title computed from the environment takes precedence over the fixed one.
                const auto title = def.titleText ? def.titleText (env) : def.title;
                switch (def.kind)
                {
                    case RowKind::header: return header (y, title);
                    case RowKind::gap: return y + 9.0f * s;
                    // A gap has no slider, so its slider field picks the size instead: 1 gives one
                    // unit, other values give three.
                    case RowKind::smallGap: return y + (def.slider == 1 ? 1.0f : 3.0f) * s;
                    case RowKind::label:
                        text (title, juraSemiBoldFont (14.0f), juce::Colours::white, {x0, y, cw, z.rh});
                        return y + z.rh + s;
                    case RowKind::description: return description (y, def.text (env), x0, cw);
                    case RowKind::check:
                    {
                        const bool on = def.value (env) != 0;
                        const auto colour = def.colour != 0 ? juce::Colour (def.colour) : accent;
                        // The zone spans the whole column at the height of the title line, so a
                        // press on the title or beside it switches the box. The description below
                        // is not part of it.
                        record ({x0, y, cw, z.rh}, rowSub (index, 0));
                        checkBox (y + z.rh / 2.0f, on, colour);
                        // Title and description start to the right of the box and keep at least 10
                        // of width in a narrow panel.
                        const float tx = x0 + z.b + 9.0f * s, tw = std::max (cw - z.b - 9.0f * s, 10.0f);
                        const auto titleFont = juraSemiBoldFont (14.0f);
                        text (title, titleFont, juce::Colours::white, {tx, y, tw, z.rh});
                        if (def.suffix)
                        {
                            // The suffix follows the measured end of the title, 6.3 further right
                            // at scale 1.
                            const float after = textWidthWithMarks (title, titleFont) + 0.7f * 9.0f * s;
                            text (def.suffix (env), juraMediumFont (11.0f), juce::Colour (0xFF94A3B8),
                                  {tx + after, y, std::max (tw - after, 10.0f), z.rh});
                        }
                        y += z.rh + s;
                        return description (y, def.text ? def.text (env) : juce::String(), tx, tw);
                    }
                    case RowKind::rightClick:
                    {
                        // Each of the two buttons takes at most 32 percent of the column. At scale
                        // 1 a column of 528 gives the full 118, and one of 300 gives 96.
                        const float sw = std::min (118.0f * s, 0.32f * cw), rr = std::max (z.rh, z.sh);
                        text (title, juraSemiBoldFont (14.0f), juce::Colours::white, {x0, y, cw - 2.0f * sw, rr});
                        const int mode = def.value (env);
                        for (int i = 0; i < 2; ++i)
                        {
                            // The buttons are placed from the right edge. In a column of 528 with
                            // buttons 118 wide, they start at 292 and 410.
                            const auto r = juce::Rectangle<float> (x0 + cw - (float) (2 - i) * sw, y + (rr - z.sh) / 2.0f, sw, z.sh);
                            record (r, rowSub (index, i));
                            segment (r, mode == i, i == 0, i == 1, def.labels[i], juraSemiBoldFont (13.0f));
                        }
                        y += rr + s;
                        return description (y, def.text (env), x0, cw);
                    }
                    case RowKind::slider:
                    {
                        y += 12.0f * s;
                        const float v = sliderValue (def.slider);
                        text (title, juraSemiBoldFont (13.5f), accent, {x0, y, cw, z.hh});
                        text (juce::String (v, def.decimals) + "x", juraSemiBoldFont (12.5f), juce::Colours::white, {x0, y, cw, z.hh},
                              juce::Justification::centredRight);
                        y += z.hh + 7.0f * s;
                        // The number above shows the value itself, while the bar needs its place
                        // from 0 to 1, which is not proportional to the value for the sliders with
                        // a doubling scale.
                        sliderBar (def.slider, x0, cw, y, sliderPosition (def.slider, env));
                        y += 2.0f * z.r + 2.0f * s;
                        const float w = std::max (40.0f * s, 24.0f);
                        text ("Slow", juraMediumFont (12.0f), juce::Colour (0xFF64748B), {x0, y, w, z.lh});
                        text ("Fast", juraMediumFont (12.0f), juce::Colour (0xFF64748B), {x0 + cw - w, y, w, z.lh},
                              juce::Justification::centredRight);
                        return y + z.lh;
                    }
                    case RowKind::buttons:
                    {
                        text (title, juraMediumFont (12.0f), juce::Colour (0xFF94A3B8), {x0, y, cw, z.lh});
                        y += z.lh + s;
                        // Widths are rounded down to whole units, which can leave a few free at
                        // the right: five labels in 528 take 105 each, 525 in all. The segments
                        // kind below keeps the fraction and fills the column.
                        group (index, def, x0, y, std::floor (cw / (float) def.labels.size()), def.value (env), segOn, segOff);
                        return y + z.sh + 9.0f * s;
                    }
                    case RowKind::segments:
                        group (index, def, x0, y, cw / (float) def.labels.size(), def.value (env), segOn, segOff);
                        return y + z.sh;
                    case RowKind::choice:
                    {
                        // The label takes 32 percent of the column, up to 130 at scale 1, and the
                        // group shares what is left: 130 and 398 for a column of 528.
                        const float lw3 = std::floor (std::min (0.32f * cw, 130.0f * s));
                        text (title, juraMediumFont (13.0f), juce::Colour (0xFFCBD5E1), {x0, y, lw3, z.sh});
                        group (index, def, x0 + lw3, y, std::floor ((cw - lw3) / (float) def.labels.size()), def.value (env),
                               juraSemiBoldFont (12.5f), juraMediumFont (12.5f));
                        return y + z.sh;
                    }
                    case RowKind::uiScale:
                    {
                        // This temporary row supplies the labels alone. The zones still carry the
                        // index of the real row, and the press recognises its kind and turns the
                        // part number into a percentage.
                        Row seg;
                        for (int p : scalePercents)
                            seg.labels.add (juce::String (p) + "%");
                        const int current = uiScalePercent (env.settings);
                        // A current scale that is not in the table leaves no segment lit.
                        int selected = -1;
                        for (int i = 0; i < 6; ++i)
                            if (scalePercents[i] == current)
                                selected = i;
                        group (index, seg, x0, y, std::floor (std::min (cw / 6.0f, 56.0f * s)), selected, juraSemiBoldFont (13.0f),
                               juraSemiBoldFont (13.0f));
                        return y + z.sh;
                    }
                    case RowKind::chips:
                    {
                        // Bit i of the value lights chip i, so a value of 5 lights the first and
                        // third chips.
                        const int mask = def.value (env);
                        float x = x0;
                        int hovered = -1;
                        for (int i = 0; i < def.labels.size(); ++i)
                        {
                            const bool lit = ((mask >> i) & 1) != 0;
                            const float w = std::ceil (textWidthWithMarks (def.labels[i], juraMediumFont (12.5f)) + 24.0f * s);
                            // A chip that would pass the right edge starts a new line. One already
                            // at the left edge stays there even when it is too wide, since a new
                            // line would give it no more room.
                            if (x > x0 && x + w > x0 + cw)
                            {
                                x = x0;
                                y += z.sh + 6.0f * s;
                            }
                            const auto r = juce::Rectangle<float> (x, y, w, z.sh);
                            record (r, rowSub (index, i));
                            segment (r, lit, true, true, def.labels[i], lit ? juraSemiBoldFont (12.5f) : juraMediumFont (12.5f));
                            // The pointer must also be inside the viewport, so a chip scrolled
                            // behind the tabs does not react. The viewport is still empty while
                            // measuring, so the height is measured with the standing hint and the
                            // panel does not change size under the pointer.
                            if (r.contains (mouse) && viewport.contains (mouse))
                                hovered = i;
                            x += w + 6.0f * s;
                        }
                        y += 4.0f * s + z.sh;
                        // The help text is read at the chip's index, so the helps need an entry
                        // for each label.
                        return description (y, hovered >= 0 ? def.helps[hovered] : juce::String ("Lit = plays a preview. Hover one for what it covers."),
                                            x0, cw);
                    }
                    case RowKind::telemetry:
                    {
                        // This row has two parts: 0 is the box with its title, 1 is the link in
                        // the text below.
                        record ({x0, y, cw, z.rh}, rowSub (index, 0));
                        checkBox (y + z.rh / 2.0f, def.value (env) != 0, accent);
                        const float tx = x0 + z.b + 9.0f * s, tw = std::max (cw - z.b - 9.0f * s, 10.0f);
                        text (title, juraSemiBoldFont (14.0f), juce::Colours::white, {tx, y, tw, z.rh});
                        y += z.rh + s;
                        const auto font = juraMediumFont (12.0f);
                        text ("Optional: random app ID, version, OS, and DAW name.", font, juce::Colour (0xFF94A3B8), {tx, y, tw, z.lh});
                        y += z.lh;
                        const juce::String lead ("No license or music data. ");
                        text (lead, font, juce::Colour (0xFF94A3B8), {tx, y, tw, z.lh});
                        // With no page address in the settings, the words stand in its place and
                        // the link is drawn and recorded all the same.
                        const auto address = env.settings.privacyPageUrl.isNotEmpty() ? env.settings.privacyPageUrl : juce::String ("privacy page");
                        const float lx = tx + textWidthWithMarks (lead, font), lwid = textWidthWithMarks (address, font);
                        // The zone starts where the measured lead text ends and is as wide as the
                        // link text, so the sentence before it does not react.
                        record ({lx, y, lwid, z.lh}, rowSub (index, 1));
                        text (address, font, accent, {lx, y, lwid + 2.0f, z.lh});
                        if (drawing())
                        {
                            g->setColour (accent);
                            g->fillRect (juce::Rectangle<float> (lx, y + z.lh / 2.0f + 0.4f * font.getHeight(), lwid, 1.0f));
                        }
                        return y + z.lh;
                    }
                    case RowKind::volume:
                    {
                        const float lw3 = std::floor (std::min (0.32f * cw, 130.0f * s));
                        text (title, juraMediumFont (13.0f), juce::Colour (0xFFCBD5E1), {x0, y, lw3, z.sh});
                        // Room for the number is measured on a fixed text. The bar therefore keeps
                        // its length while the number changes under a drag.
                        const float vw = std::ceil (textWidthWithMarks ("150%", juraSemiBoldFont (12.5f)) + 8.0f * s);
                        sliderBar (3, x0 + lw3, cw - lw3 - vw, y + (z.sh - 2.0f * z.r) / 2.0f, sliderPosition (3, env));
                        // A volume of 1.0 reads as 100%, and 0.754 is rounded to 75%.
                        text (juce::String (juce::roundToInt (sliderValue (3) * 100.0f)) + "%", juraSemiBoldFont (12.5f), juce::Colours::white,
                              {x0 + cw - vw, y, vw, z.sh}, juce::Justification::centredRight);
                        return y + 3.0f * s + z.sh;
                    }
                    case RowKind::link:
                    {
                        const auto font = juraMediumFont (11.0f);
                        // The pressable area follows the text, not the full column, and is cut at
                        // the column's width when the title is long.
                        const auto r = juce::Rectangle<float> (x0, y, std::min (textWidthWithMarks (title, font) + 4.0f, cw), z.lh);
                        record (r, rowSub (index, 0));
                        text (title, font, accent, r);
                        return y + z.lh;
                    }
                }
                return y;
            }

            // Values as shown to the user. Index 3 is the metronome's volume, which comes from the
            // processor and not from the settings; without a processor it reads as 1.
            float sliderValue (int index) const
            {
                switch (index)
                {
                    case 0: return env.settings.trackpadScrollSpeed;
                    case 1: return env.settings.mouseWheelSpeed;
                    case 2: return env.settings.middleDragZoomSpeed;
                    default: return env.processor != nullptr ? env.processor->getMetronome().getVolume() : 1.0f;
                }
            }

            // Closes a pass with a thin line and the version text, and counts towards the measured
            // height like the rows. The plug-in format is added when there is a processor.
            float footer (float y)
            {
                y += 12.0f * z.s;
                if (drawing())
                {
                    g->setColour (juce::Colour (0x18FFFFFF));
                    g->fillRect (juce::Rectangle<float> (x0, y, cw, z.lw));
                }
                y += z.lw + 9.0f * z.s;
                juce::String line = "Quillotone v" + juce::String (quillotone::programVersion);
                if (env.processor != nullptr)
                {
                    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
                    switch (env.processor->wrapperType)
                    {
                        case juce::AudioProcessor::wrapperType_Standalone: line << dot << "Standalone"; break;
                        case juce::AudioProcessor::wrapperType_VST3: line << dot << "VST3"; break;
                        case juce::AudioProcessor::wrapperType_AudioUnit: line << dot << "AU"; break;
                        case juce::AudioProcessor::wrapperType_AAX: line << dot << "AAX"; break;
                        // An undefined wrapper type is shown as CLAP. A type with no case here
                        // leaves the version alone.
                        case juce::AudioProcessor::wrapperType_Undefined: line << dot << "CLAP"; break;
                        default: break;
                    }
                }
                text (line, juraMediumFont (10.0f), juce::Colour (0xFF475569), {x0, y, cw, z.fh});
                return y + z.fh;
            }

            // Runs the rows of the shown tab and the footer from top, and returns their total
            // height, which does not depend on top. That lets one call measure from 0 and the next
            // draw from a scrolled position.
            float pass (float top)
            {
                // The same Content is passed twice, and the first pass has already cleared this
                // flag.
                firstHeader = true;
                float y = top;
                const auto& rows = rowsOf (shownTab (env.settings));
                // Hidden rows take no height but still count in i. The press looks the row up in
                // the full table, so skipping them in the numbering would make a press act on a
                // different row.
                for (int i = 0; i < (int) rows.size(); ++i)
                    if (!rows[(size_t) i].shown || rows[(size_t) i].shown (env))
                        y = row (i, rows[(size_t) i], y);
                return footer (y) - top;
            }
        };

        // Finds the zone under a point. The last match wins, so a zone added later lies on top of
        // an earlier one, as the scroll thumb does on its track. The panel's body counts only when
        // nothing else matches, and null means the point is outside the panel. The result points
        // into the zones and must not be kept past a change to them.
        const HitZone* zoneAt (const HitZones& zones, juce::Point<float> p, juce::Rectangle<float> viewport)
        {
            const HitZone* found = nullptr;
            for (const auto& z : zones.all())
            {
                if (z.region != HitRegion::panel || z.index != panelIndex || z.sub == viewportArea || !z.rect.contains (p))
                    continue;
                if (z.sub >= sliderHitFirst && z.sub != scrollTrack && z.sub != scrollThumb && !viewport.contains (p))
                    continue; // rows scrolled out of the viewport cannot be pressed
                if (z.sub >= sliderTrackFirst && z.sub < rowFirst)
                    continue; // tracks are read, not pressed
                if (found == nullptr || z.sub != body)
                    found = &z;
            }
            return found;
        }

        // Sets the processor, the plug-in flag and the window hooks, and leaves the other
        // callbacks at their defaults. It serves painting; the mouse functions are given an
        // environment by their caller.
        Environment environmentOf (const RollFrame& f)
        {
            Environment env {AppSettings::instance()};
            env.processor = f.processor;
            env.plugin = f.isPlugin;
            // The Fullscreen row shows only where the editor offers the switch.
            if (f.hooks != nullptr)
            {
                env.toggleFullscreen = f.hooks->onToggleFullscreen;
                env.isFullscreen = f.hooks->isFullscreenQuery;
                env.isSizeLocked = f.hooks->isSizeLocked;
            }
            return env;
        }
    } // namespace

    // Gives the rectangle of one control as last painted. An empty one means the control was not
    // drawn, for instance a slider of another tab, and callers rely on that.
    juce::Rectangle<float> controlRect (const HitZones& zones, int sub)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == panelIndex && z.sub == sub)
                return z.rect;
        return {};
    }

    void drawPreferencesPanel (juce::Graphics& g, const RollFrame& f, HitZones& zones) { draw (g, f, zones, environmentOf (f)); }

    // Measures the content, fits the panel into the roll, then paints the frame, the tabs, the
    // content and the scroll bar in that order. It also updates the scroll state, whose limit the
    // wheel and thumb functions use until the next paint.
    void draw (juce::Graphics& g, const RollFrame& f, HitZones& zones, const Environment& env)
    {
        if (f.panels == nullptr)
            return;
        auto& st = f.panels->preferencesScroll;
        const Sizes z (f.uiScale);
        const float s = z.s, RW = (float) f.view.width, RH = (float) f.view.height;
        const auto accent = juce::Colour (PianoColors::accent());

        // The panel keeps 16 free on both sides at scale 1 and grows no wider than 580. A roll
        // 1000 wide gives 580 starting at x 210, and one 500 wide gives 468 starting at 16.
        const float W = std::min (std::max (RW - 32.0f * s, 240.0f), 580.0f * s);
        const float x = std::floor ((RW - W) / 2.0f);
        Content content {z, env, accent, x + 26.0f * s, std::max (W - 52.0f * s, 40.0f)};
        content.mouse = st.mouse;
        const float HH = 18.0f * s + z.th + 8.0f * s + z.tbh + 8.0f * s;
        // No graphics context is set yet, so this pass only measures the content's height.
        const float C = content.pass (0.0f);
        // High enough for the content but limited by the roll. At scale 1, with a head of 80,
        // content of 900 and a roll of 600, the panel is 568 high, the viewport 472 and the scroll
        // limit 428. Content of 300 would give a panel of 396 with nothing to scroll.
        const float H = std::min (std::max (RH - 32.0f * s, 160.0f * s), C + HH + 16.0f * s);
        const float y = std::floor ((RH - H) / 2.0f);
        const auto panel = juce::Rectangle<float> (x, y, W, H);
        const float V = std::max (H - HH - 16.0f * s, 0.0f);
        const auto viewport = juce::Rectangle<float> (x, y + HH, W, V);
        st.maxScroll = std::max (C - V, 0.0f);
        // Another tab, a hidden row or a taller window can lower the limit, so the kept offset is
        // brought back into range before it places any row.
        st.offset = std::clamp (st.offset, 0.0f, st.maxScroll);

        auto add = [&zones] (juce::Rectangle<float> r, int sub) { zones.add (r, HitRegion::panel, panelIndex, -1, sub); };

        // Dim, body, top light.
        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, RW, RH));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, y, juce::Colour (0xF2060A12), 0.0f, y + H, false));
        g.fillRoundedRectangle (panel, 5.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (panel.reduced (z.lw / 2.0f), 5.0f * s, z.lw);
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillRect (juce::Rectangle<float> (x + 5.0f * s, y, W - 10.0f * s, z.lw));
        // The body makes a press on an empty part of the panel count as inside. Without it such a
        // press would find no zone and close the panel.
        add (panel, body);

        // Title and close.
        const float c = std::max (z.th, 24.0f * s);
        // A square as high as the title, or at least 24 at scale 1, ending at the content column's
        // right edge and centred on the title's height.
        const auto close = juce::Rectangle<float> (x + W - 26.0f * s - c, y + 18.0f * s + (z.th - c) / 2.0f, c, c);
        add (close, closeButton);
        drawTextWithMarks (g, "User Preferences", juraSemiBoldFont (21.0f), juce::Colours::white,
                           {content.x0, y + 18.0f * s, std::max (content.cw - c - 8.0f * s, 20.0f), z.th}, juce::Justification::centredLeft);
        drawTextWithMarks (g, crossGlyph, juraSemiBoldFont (16.0f), close.contains (st.mouse) ? juce::Colours::white : juce::Colour (0xFF64748B),
                           close, juce::Justification::centred);

        // Tabs.
        const float ty = y + 18.0f * s + z.th + 8.0f * s, tw = (content.cw - 15.0f * s) / 6.0f;
        const int shown = shownTab (env.settings);
        g.setColour (juce::Colour (0xFF2A3446));
        g.fillRect (juce::Rectangle<float> (x, ty + z.tbh - 0.5f * s, W, s));
        for (int i = 0; i < tabCount; ++i)
        {
            // The tabs share the column with gaps of 3 between them. At scale 1 a column of 528
            // gives tabs 85.5 wide that start 88.5 apart, and the sixth ends at the column's right
            // edge.
            const auto r = juce::Rectangle<float> (content.x0 + (float) i * (tw + 3.0f * s), ty, tw, z.tbh);
            add (r, tabFirst + i);
            const bool on = i == shown, hovered = !on && r.contains (st.mouse);
            const auto inner = r.withTrimmedLeft (0.75f * s).withTrimmedRight (0.75f * s).withTrimmedTop (0.75f * s);
            const float cr = std::min ({5.0f * s, inner.getWidth() / 2.0f, inner.getHeight() / 2.0f});
            juce::Path shape;
            shape.addRoundedRectangle (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), cr, cr, true, true, false, false);
            g.setColour (on ? juce::Colour (0xFF0D1120) : hovered ? juce::Colour (0xFF141A2A) : juce::Colour (0xFF0A0D16));
            g.fillPath (shape);
            g.setColour (on ? accent.withAlpha ((juce::uint8) 140) : hovered ? juce::Colour (0xFF3B4A63) : juce::Colour (0xFF222B3C));
            g.strokePath (shape, juce::PathStrokeType (on ? 1.4f * s : 0.8f * s));
            if (on)
            {
                g.setColour (juce::Colour (0xFF0D1120));
                // Covers the rule and the outline under the shown tab, so that the tab opens into
                // the content. The rule was painted before the tabs for this reason.
                g.fillRect (juce::Rectangle<float> (r.getX() + s, ty + z.tbh - 2.0f * s, tw - 2.0f * s, 3.0f * s));
            }
            drawTextWithMarks (g, tabLabel (i), sairaSemiBoldFont (14.5f),
                               on ? juce::Colours::white : hovered ? juce::Colour (0xFFC7D2E2) : juce::Colour (0xFF7F8EA6), r,
                               juce::Justification::centred);
        }

        // Content, clipped to the viewport.
        {
            // The clip ends with this block, so the scroll bar and the fades after it are not cut.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (viewport.toNearestInt());
            // Setting the context and the zones turns the second pass into the drawing one.
            content.g = &g;
            content.zones = &zones;
            content.viewport = viewport;
            // The rows start above the viewport by the scroll offset. Those scrolled out of sight
            // are still recorded, which is why zone lookups also test the viewport.
            content.pass (viewport.getY() - st.offset);
        }

        // Scroll bar and fades.
        if (st.maxScroll > 0.0f && V > 0.0f)
        {
            const float bw = std::max (3.0f * s, 3.0f), bx = x + W - 13.0f * s - bw / 2.0f;
            // The thumb's share of the track is the visible share of the content, but at least 20
            // at scale 1. A viewport of 472 over content of 900 gives about 248.
            const float tH = std::max (V / C * V, 20.0f * s);
            // The thumb travels the track's height less its own, so at the largest offset its
            // lower end meets the viewport's.
            const float thumbTop = viewport.getY() + (st.offset / st.maxScroll) * (V - tH);
            // The recorded track is wider than the painted bar by 5 on each side at scale 1, which
            // makes the thin bar easier to hit.
            const auto track = juce::Rectangle<float> (bx - 5.0f * s, viewport.getY(), bw + 10.0f * s, V);
            const auto thumb = juce::Rectangle<float> (bx, thumbTop, bw, tH);
            // The track goes in before the thumb, because the later zone wins where they overlap.
            add (track, scrollTrack);
            add (thumb, scrollThumb);
            g.setColour (juce::Colour (0x15FFFFFF));
            g.fillRoundedRectangle (track.withX (bx).withWidth (bw), bw / 2.0f);
            g.setColour (accent.withAlpha (st.draggingThumb ? 0.85f : 0.55f));
            g.fillRoundedRectangle (thumb, bw / 2.0f);
            const float fd = std::min (V / 4.0f, 14.0f * s);
            // A fade shows at an edge only while more than half a unit of content is hidden beyond
            // it.
            if (st.offset < st.maxScroll - 0.5f)
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (0x00060A12), 0.0f, viewport.getBottom() - fd, juce::Colour (0xE0060A12), 0.0f,
                                                         viewport.getBottom(), false));
                g.fillRect (juce::Rectangle<float> (x + z.lw, viewport.getBottom() - fd, W - 2.0f * z.lw, fd));
            }
            if (st.offset > 0.5f)
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xE00E1220), 0.0f, viewport.getY(), juce::Colour (0x000E1220), 0.0f,
                                                         viewport.getY() + fd, false));
                g.fillRect (juce::Rectangle<float> (x + z.lw, viewport.getY(), W - 2.0f * z.lw, fd));
            }
        }
        else
            st.draggingThumb = false;
        add (viewport, viewportArea); // read back by the presses: rows count only inside it
    }

    namespace
    {
        juce::Rectangle<float> viewportOf (const HitZones& zones) { return controlRect (zones, viewportArea); }

        // Turns the pointer into an offset so that the grabbed point of the thumb stays under it.
        // With a track of 400, a thumb of 100 and a limit of 600, moving the pointer by 30 scrolls
        // by 60. The lower bound of 1 avoids a division by zero when the thumb fills the track.
        void scrollThumbTo (const HitZones& zones, RollPanels::PreferencesScroll& st, float mouseY)
        {
            const auto track = controlRect (zones, scrollTrack);
            const float tH = controlRect (zones, scrollThumb).getHeight();
            st.offset = std::clamp ((mouseY - st.thumbGrab - track.getY()) / std::max (track.getHeight() - tH, 1.0f) * st.maxScroll, 0.0f,
                                    st.maxScroll);
        }

        // Sets the active slider from the pointer's place along its track: a track from 100 to 300
        // and a pointer at 150 give 0.25. Positions beyond the ends are clamped by setSliderValue.
        void sliderFollows (const HitZones& zones, RollPanels::PreferencesScroll& st, float x, Environment& env)
        {
            const auto track = controlRect (zones, sliderTrackFirst + st.activeSlider);
            // A slider missing from the last paint has no track to measure against, so its value
            // stays.
            if (track.isEmpty())
                return;
            setSliderValue (st.activeSlider, (x - track.getX()) / std::max (track.getWidth(), 1.0f), env);
        }
    } // namespace

    // Neither the body nor the scroll thumb counts as clickable here, although a press takes both.
    // The scroll track beside the thumb does count.
    bool isClickable (const HitZones& zones, juce::Point<float> p)
    {
        const auto* z = zoneAt (zones, p, viewportOf (zones));
        return z != nullptr && z->sub != body && z->sub != scrollThumb;
    }

    // Handles one press and returns whether the panel stays open. It is false outside the panel,
    // on the close button and for the row that opens the shortcuts; a press on an empty part
    // changes nothing and returns true.
    bool press (const HitZones& zones, RollPanels& panels, juce::Point<float> p, Environment& env)
    {
        auto& st = panels.preferencesScroll;
        st.mouse = p;
        const auto viewport = viewportOf (zones);
        const auto* hit = zoneAt (zones, p, viewport);
        const int sub = hit != nullptr ? hit->sub : -1;
        if (sub == -1 || sub == closeButton)
        {
            panels.preferencesOpen = false;
            // The next opening starts at the top of the tab.
            st.offset = 0.0f;
            panels.resetPreferencesPanelState();
            return false;
        }
        if ((sub == scrollTrack || sub == scrollThumb) && st.maxScroll > 0.0f)
        {
            const auto track = controlRect (zones, scrollTrack);
            auto thumb = controlRect (zones, scrollThumb);
            const float tH = thumb.getHeight();
            // A press on the track beside the thumb first centres the thumb on the pointer, then
            // goes on as a drag. With a track of 400 from y 0 and a thumb of 100, a press at 250
            // puts the thumb's top at 200 and scrolls to two thirds of the limit.
            if (!thumb.contains (p))
            {
                st.offset = std::clamp ((p.y - tH / 2.0f - track.getY()) / std::max (track.getHeight() - tH, 1.0f) * st.maxScroll, 0.0f,
                                        st.maxScroll);
                // The zones still hold the thumb's old place until the next paint, so this copy is
                // moved by hand. The grab distance below would otherwise be taken from the old
                // place and the first drag would jump.
                thumb.setY (track.getY() + st.offset / st.maxScroll * (track.getHeight() - tH));
            }
            st.thumbGrab = std::clamp (p.y - thumb.getY(), 0.0f, tH);
            st.draggingThumb = true;
            return true;
        }
        if (sub >= tabFirst && sub < tabFirst + tabCount)
        {
            env.settings.setPrefsTab (sub - tabFirst);
            // Tabs differ in length, so an offset from one means nothing in the next.
            st.offset = 0.0f;
            return true;
        }
        if (sub >= sliderHitFirst && sub < sliderHitFirst + 4)
        {
            // The slider stays active until the release. Its value jumps to the pointer at once,
            // before any drag.
            st.activeSlider = sub - sliderHitFirst;
            sliderFollows (zones, st, p.x, env);
            return true;
        }
        if (sub >= rowFirst)
        {
            const auto& rows = rowsOf (shownTab (env.settings));
            // Quotient and remainder give the row and its part, so a part number must stay below
            // partsPerRow or it would read as the next row.
            const int row = (sub - rowFirst) / partsPerRow, part = (sub - rowFirst) % partsPerRow;
            if (row < (int) rows.size())
            {
                const auto& def = rows[(size_t) row];
                if (def.kind == RowKind::uiScale)
                    chooseUiScale (env, scalePercents[std::clamp (part, 0, 5)]);
                else if (def.choose)
                {
                    // The row is known by its kind and its title text, so renaming it in the row
                    // table without changing this line would leave the panel open over the
                    // shortcuts list.
                    const bool closes = def.kind == RowKind::buttons && def.title == "Shortcuts";
                    if (closes)
                    {
                        panels.preferencesOpen = false; // the shortcuts list takes over; the scroll stays
                        panels.resetPreferencesPanelState();
                    }
                    // Called after the panel's state has been reset, so the reset cannot undo what
                    // the callback opens.
                    def.choose (env, part);
                    return !closes;
                }
            }
        }
        return true;
    }

    // A held thumb comes before an active slider. With neither, only the pointer position changes,
    // which the next paint uses for hovering.
    void drag (const HitZones& zones, RollPanels& panels, juce::Point<float> p, Environment& env)
    {
        auto& st = panels.preferencesScroll;
        st.mouse = p;
        if (st.draggingThumb)
            scrollThumbTo (zones, st, p.y);
        else if (st.activeSlider >= 0)
            sliderFollows (zones, st, p.x, env);
    }

    // An active slider also follows plain moves; the scroll thumb moves in drag alone.
    void move (const HitZones& zones, RollPanels& panels, juce::Point<float> p, Environment& env)
    {
        auto& st = panels.preferencesScroll;
        st.mouse = p;
        if (st.activeSlider >= 0)
            sliderFollows (zones, st, p.x, env);
    }

    void release (RollPanels& panels, Environment& env)
    {
        auto& st = panels.preferencesScroll;
        // Dragging changes the values in memory, and they are saved once here, at the end of the
        // gesture. The test has to come before the slider is cleared.
        if (st.activeSlider >= 0)
            env.settings.save();
        st.activeSlider = -1;
        st.draggingThumb = false;
    }

    // Scrolls by 60 units at scale 1 for a delta of 1, and a positive delta moves towards the top.
    // It returns false for a delta too small to count, but true at either end even when the offset
    // cannot move.
    bool wheel (RollPanels& panels, float deltaY, float uiScale)
    {
        auto& st = panels.preferencesScroll;
        if (std::abs (deltaY) <= 0.001f)
            return false;
        st.offset = std::clamp (st.offset - deltaY * 60.0f * uiScale, 0.0f, st.maxScroll);
        return true;
    }

    // Turns a position from 0 to 1 into the slider's value and stores it. Each formula has its
    // inverse in sliderPosition, and the two must change together or the knob would leave the
    // pointer.
    void setSliderValue (int index, float t, Environment& env)
    {
        t = std::clamp (t, 0.0f, 1.0f);
        auto& s = env.settings;
        // Within 0.02 of the middle the value becomes exactly 1, which would be hard to hit by
        // hand. At 0.51 the doubling scale would give about 1.03, and this makes it 1.
        auto snapped = [t] (float v) { return std::abs (t - 0.5f) < 0.02f ? 1.0f : v; };
        switch (index)
        {
            // Linear from 1 to 5 with no snapping, as 1 lies at the left end here: a position of
            // 0.25 gives 2.
            case 0: s.trackpadScrollSpeed = std::clamp (1.0f + 4.0f * t, 1.0f, 5.0f); break;
            // Equal steps multiply the speed equally: 0 gives 0.25, 0.5 gives 1, 0.75 gives 2 and
            // 1 gives 4.
            case 1: s.mouseWheelSpeed = std::clamp (snapped (std::pow (2.0f, 4.0f * t - 2.0f)), 0.25f, 4.0f); break;
            case 2: s.middleDragZoomSpeed = std::clamp (snapped (std::pow (2.0f, 4.0f * t - 2.0f)), 0.25f, 4.0f); break;
            case 3:
                // Silence at the left end, 1 in the middle and 2 at the right. Without a processor
                // the slider has nothing to set and its knob rests in the middle.
                if (env.processor != nullptr)
                    env.processor->getMetronome().setVolume (snapped (2.0f * t));
                break;
            default: break;
        }
    }

    float sliderPosition (int index, const Environment& env)
    {
        const auto& s = env.settings;
        switch (index)
        {
            case 0: return std::clamp ((s.trackpadScrollSpeed - 1.0f) / 4.0f, 0.0f, 1.0f);
            // A speed of 2 gives (1 + 2) / 4 = 0.75. A speed of 0 has a logarithm of minus
            // infinity, which the clamp turns into the left end.
            case 1: return std::clamp ((std::log2 (s.mouseWheelSpeed) + 2.0f) / 4.0f, 0.0f, 1.0f);
            case 2: return std::clamp ((std::log2 (s.middleDragZoomSpeed) + 2.0f) / 4.0f, 0.0f, 1.0f);
            default: return std::clamp ((env.processor != nullptr ? env.processor->getMetronome().getVolume() : 1.0f) / 2.0f, 0.0f, 1.0f);
        }
    }
} // namespace quillotone::prefs
