/*
 * Paints the Camera Settings card over the dimmed roll and turns presses and drags on it into
 * settings changes. drawCameraPanel runs one layout twice, first without a Graphics to learn the
 * content's height, then at the card's final place to paint it and record a zone for each control.
 * controlRect, pressCamera, dragCamera and overCameraControl do no layout of their own: they look
 * the zones up, so they need the HitZones filled by a paint. pressCamera reports the grabbed
 * slider through its dragged argument, and that value is what dragCamera takes for the moves that
 * follow. Values live in AppSettings, which each paint reads again.
 */
#include "pianoroll/panels/MenuPanels.h"

#include "ui/StyleFonts.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone::menupanels
{
    namespace
    {
        // The glyphs are spelled as UTF-8 bytes and go through fromUTF8, so they do not depend on
        // the encoding of the source file or on how a plain char string is read.
        const juce::String crossGlyph = juce::String::fromUTF8 ("\xe2\x9c\x95");
        const juce::String tickGlyph = juce::String::fromUTF8 ("\xe2\x9c\x93");

        // Stores the panel in the zone's index and the control in its sub, the two fields that
        // controlRect and controlAt match on.
        void addZone (HitZones& zones, int index, juce::Rectangle<float> r, Control c)
        {
            zones.add (r, HitRegion::panel, index, -1, (int) c);
        }

        float textHeight (const juce::Font& f) { return f.getHeight(); }

        // The dimmed roll and the card (gradient, border, top line).
        void paintCard (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> card, float s)
        {
            // The alpha 0xCC is 204 of 255, so the fill is 80 percent opaque and the roll stays
            // faintly visible behind the card.
            g.setColour (juce::Colour (0xCC0A0F1A));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) f.view.width, (float) f.view.height));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, card.getY(), juce::Colour (0xF2060A12), 0.0f,
                                                     card.getBottom(), false));
            g.fillRoundedRectangle (card, 5.0f * s);
            g.setColour (juce::Colour (0xFF334155));
            g.drawRoundedRectangle (card, 5.0f * s, std::max (s, 1.0f));
            g.setColour (juce::Colour (0x12FFFFFF));
            // The highlight is inset by the corner radius at both ends, so it covers just the
            // straight part of the top edge and does not stick out past the rounded corners.
            g.fillRect (juce::Rectangle<float> (card.getX() + 5.0f * s, card.getY(), card.getWidth() - 10.0f * s, std::max (s, 1.0f)));
        }

        // Title and close button; returns the title row height.
        float paintTitle (juce::Graphics& g, HitZones& zones, int index, juce::Rectangle<float> card, float s, const juce::String& title)
        {
            const auto titleFont = juraSemiBoldFont (18.0f);
            const float th = std::max (textHeight (titleFont) + 4.0f * s, 24.0f * s);
            // th is already at least 24 * s, so c equals th and the button is a square exactly as
            // high as the title row.
            const float c = std::max (th, 24.0f * s);
            const auto close = juce::Rectangle<float> (card.getRight() - 22.0f * s - c, card.getY() + 18.0f * s + (th - c) / 2.0f, c, c);
            addZone (zones, index, close, closeButton);
            g.setColour (juce::Colour (0xFF64748B));
            drawTextWithMarks (g, crossGlyph, juraSemiBoldFont (16.0f), juce::Colour (0xFF64748B), close, juce::Justification::centred);
            const float x0 = card.getX() + 22.0f * s, cw = std::max (card.getWidth() - 44.0f * s, 40.0f);
            g.setColour (juce::Colours::white);
            g.setFont (titleFont);
            // The title ends 8 * s before the close button and is cut with an ellipsis if it is
            // longer. The lower bounds of 40 and 20 keep the widths positive on a very narrow
            // card.
            g.drawText (title, juce::Rectangle<float> (x0, card.getY() + 18.0f * s, std::max (cw - c - 8.0f * s, 20.0f), th),
                        juce::Justification::centredLeft, true);
            return th;
        }

        // The card's layout as a cursor: each method takes the top y of its block and returns the
        // y below it. The steps of y stand outside the tests of g, so the measuring and painting
        // passes give the same height; a step moved inside a test would make the card too short or
        // too tall. The sizes have no defaults and must all be set before content runs, and zones
        // must be set whenever g is.
        struct Camera
        {
            float s, x0, cw, hh, rh, sh, b, r;
            juce::Colour accent;
            juce::Graphics* g = nullptr; // null: measuring only
            HitZones* zones = nullptr;

            float header (float y, const juce::String& text, bool first)
            {
                // The first header goes without the gap, because the space below the title already
                // separates it.
                if (!first)
                    y += 12.0f * s;
                if (g != nullptr)
                {
                    g->setColour (accent);
                    g->setFont (juraSemiBoldFont (12.0f));
                    g->drawText (text, juce::Rectangle<float> (x0, y, cw, hh), juce::Justification::centredLeft, true);
                }
                return y + hh + 7.0f * s;
            }

            // A row of height rh with box and label, a gap of s, then a description line of height
            // sh.
            float toggle (float y, const juce::String& label, const juce::String& description, bool on)
            {
                if (g != nullptr)
                {
                    const auto box = juce::Rectangle<float> (x0, y + rh / 2.0f - b / 2.0f, b, b);
                    g->setColour (on ? accent : juce::Colour (0xFF334155));
                    g->fillRoundedRectangle (box, 2.5f * s);
                    g->setColour (juce::Colour (0x25FFFFFF));
                    g->drawRoundedRectangle (box, 2.5f * s, std::max (0.6f * s, 0.6f));
                    if (on)
                        drawTextWithMarks (*g, tickGlyph, juraSemiBoldFont (9.0f), juce::Colours::white, box, juce::Justification::centred);
                    g->setColour (juce::Colours::white);
                    g->setFont (juraSemiBoldFont (12.0f));
                    g->drawText (label, juce::Rectangle<float> (x0 + b + 9.0f * s, y, cw - b - 9.0f * s, rh), juce::Justification::centredLeft, true);
                    // The box and label row is pressable over the full width, the description is
                    // not. The zone is fixed to rightClickRow, so a second toggle would need its
                    // control passed in.
                    zones->add (juce::Rectangle<float> (x0, y, cw, rh), HitRegion::panel, cameraIndex, -1, rightClickRow);
                }
                y += rh + s;
                if (g != nullptr)
                {
                    g->setColour (juce::Colour (0xFF64748B));
                    g->setFont (juraMediumFont (10.0f));
                    g->drawText (description, juce::Rectangle<float> (x0 + b + 9.0f * s, y, cw - b - 9.0f * s, sh),
                                 juce::Justification::centredLeft, true);
                }
                return y + sh;
            }

            // Draws a label row, the bar with its thumb, and a row of end captions. v is expected
            // in 0 to 1 and is not clamped here; hit is the zone for pressing, track the one that
            // turns an x into a value.
            float slider (float y, const juce::String& label, const juce::String& valueText, float v, const char* left,
                          const char* right, Control hit, Control track)
            {
                if (g != nullptr)
                {
                    g->setColour (juce::Colours::white);
                    g->setFont (juraSemiBoldFont (12.0f));
                    g->drawText (label, juce::Rectangle<float> (x0, y, cw, rh), juce::Justification::centredLeft, true);
                    g->setFont (juraSemiBoldFont (11.0f));
                    g->drawText (valueText, juce::Rectangle<float> (x0, y, cw, rh), juce::Justification::centredRight, true);
                }
                y += rh + 2.0f * s;
                // The track is shorter than the row by one thumb radius at each end, so the thumb
                // stays inside the row at 0 and 1. With cw = 336 and r = 7, tw is 322 and v = 0.5
                // puts the thumb's centre at x0 + 7 + 161, the middle of the row.
                const float tw = std::max (cw - 2.0f * r, 1.0f);
                if (g != nullptr)
                {
                    // The pressable zone is larger than the track: the full row width, and 2 * s
                    // more above and below. A press beside the track's end still grabs the slider,
                    // and setSlider clamps it to 0 or 1.
                    zones->add (juce::Rectangle<float> (x0, y - 2.0f * s, cw, 2.0f * r + 4.0f * s), HitRegion::panel, cameraIndex, -1, hit);
                    zones->add (juce::Rectangle<float> (x0 + r, y, tw, 2.0f * r), HitRegion::panel, cameraIndex, -1, track);
                    const float barH = std::max (4.0f * s, 4.0f), cy = y + r;
                    const auto bar = juce::Rectangle<float> (x0 + r, cy - barH / 2.0f, tw, barH);
                    g->setGradientFill (juce::ColourGradient (juce::Colour (0xFF1A2030), 0.0f, bar.getY(), juce::Colour (0xFF0E1220), 0.0f,
                                                              bar.getBottom(), false));
                    g->fillRoundedRectangle (bar, barH / 2.0f);
                    // At v = 0 the filled part has no width and the gradient's two end points
                    // would coincide, so both are skipped.
                    if (v > 0.0f)
                    {
                        g->setGradientFill (juce::ColourGradient (accent.withMultipliedBrightness (5.0f / 6.0f), bar.getX(), 0.0f, accent,
                                                                  bar.getX() + tw * v, 0.0f, false));
                        g->fillRoundedRectangle (bar.withWidth (tw * v), barH / 2.0f);
                    }
                    const juce::Point<float> thumb (x0 + r + tw * v, cy);
                    g->setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x60));
                    // The shadow is drawn first and shifted down by at least one pixel; the thumb
                    // and its white dot then cover all but its lower edge.
                    g->fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (thumb.translated (0.0f, std::max (s, 1.0f))));
                    g->setColour (accent);
                    g->fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (thumb));
                    const float dot = std::max (2.0f * s, 2.0f);
                    g->setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
                    g->fillEllipse (juce::Rectangle<float> (2.0f * dot, 2.0f * dot).withCentre (thumb));
                }
                y += 2.0f * r + 2.0f * s;
                if (g != nullptr)
                {
                    g->setColour (juce::Colour (0xFF64748B));
                    g->setFont (juraMediumFont (10.0f));
                    g->drawText (left, juce::Rectangle<float> (x0, y, cw / 2.0f, sh), juce::Justification::centredLeft, true);
                    g->drawText (right, juce::Rectangle<float> (x0 + cw / 2.0f, y, cw / 2.0f, sh), juce::Justification::centredRight, true);
                }
                return y + sh;
            }

            // The content from its top; returns its bottom.
            float content (float y, const AppSettings& settings)
            {
                y = header (y, "FOLLOW", true);
                y = toggle (y, "Right-Click Follow", "Adds Follow Note to the right-click menu.", settings.getCameraRightClickFollow());
                y += 9.0f * s;
                const float smooth = settings.getCameraFollowSmoothing();
                // The cast drops the fraction, so 0.996 reads 99% and only a full 1.0 reads 100%.
                y = slider (y, "Follow Smoothness", juce::String ((int) (smooth * 100.0f)) + "%", smooth, "Instant", "Smooth",
                            smoothingHit, smoothingTrack);
                y = header (y, "CAMERA SHAKE", false);
                const float shake = settings.getCameraShake();
                // Off appears only at zero or below; a small amount such as 0.004 reads 0%.
                y = slider (y, "Amount", shake <= 0.0f ? juce::String ("Off") : juce::String ((int) (shake * 100.0f)) + "%", shake, "Off",
                            "Heavy", shakeHit, shakeTrack);
                y += 4.0f * s;
                if (g != nullptr)
                {
                    g->setColour (juce::Colour (0xFF64748B));
                    g->setFont (juraMediumFont (10.0f));
                    // The text may wrap to two lines, and the return below reserves 2 * sh for
                    // them whether or not it does.
                    g->drawFittedText ("Session only: starts at Off every time Quillotone opens. The Follow settings are saved.",
                                       juce::Rectangle<float> (x0, y, cw, 2.0f * sh).toNearestInt(), juce::Justification::topLeft, 2);
                }
                return y + 2.0f * sh;
            }
        };
    } // namespace

    // Returns the first zone recorded for the control, or an empty rectangle if the panel has
    // none.
    juce::Rectangle<float> controlRect (const HitZones& zones, int panelIndex, Control c)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == panelIndex && z.sub == (int) c)
                return z.rect;
        return {};
    }

    void drawCameraPanel (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const auto& settings = AppSettings::instance();
        const float s = f.uiScale;
        const float rollW = (float) f.view.width, rollH = (float) f.view.height;
        // Must stay the same formula as in paintTitle, which works out its own row height;
        // otherwise the content would start too high or too low under the title.
        const float th = std::max (textHeight (juraSemiBoldFont (18.0f)) + 4.0f * s, 24.0f * s);
        // The card leaves 16 * s free on each side, but is not narrowed below 240 by that and
        // never exceeds 380 * s. At s = 1, a roll 300 wide gives 268, one 1000 wide gives 380, and
        // one 200 wide gives 240, which overhangs by 20 on each side.
        const float W = std::min (std::max (rollW - 32.0f * s, 240.0f), 380.0f * s);

        Camera cam;
        cam.s = s;
        cam.cw = std::max (W - 44.0f * s, 40.0f);
        cam.hh = std::max (textHeight (juraSemiBoldFont (12.0f)) + 5.0f * s, 18.0f * s);
        cam.rh = std::max (textHeight (juraSemiBoldFont (12.0f)) + 4.0f * s, 16.0f * s);
        cam.sh = std::max (textHeight (juraMediumFont (10.0f)) + 4.0f * s, 14.0f * s);
        cam.b = std::max (0.85f * textHeight (juraSemiBoldFont (12.0f)), 13.0f * s);
        cam.r = std::max (0.6f * textHeight (juraMediumFont (10.0f)), 7.0f * s);
        cam.accent = juce::Colour (PianoColors::accent());
        cam.x0 = 0.0f;
        // Measuring pass: g is still null, so nothing is painted or recorded, and x0 = 0 does not
        // matter because it has no effect on the height.
        const float C = cam.content (0.0f, settings);
        // The 28 * s is the 18 above the title plus the 10 below it, matching the start of the
        // painting pass, and 16 * s is the bottom margin. At s = 1 with each row at its minimum
        // (hh 18, rh 16, sh 14, r 7, th 24), C is 230 and H is 298.
        const float H = C + th + 28.0f * s + 16.0f * s;
        // Rounding down puts the card's corner on a whole pixel: a roll 1001 wide with a 380 wide
        // card gives x = 310, not 310.5.
        const auto card = juce::Rectangle<float> (std::floor ((rollW - W) / 2.0f), std::floor ((rollH - H) / 2.0f), W, H);

        paintCard (g, f, card, s);
        // The card itself is a zone, so that a press between the controls counts as inside and
        // does not close the panel.
        addZone (zones, cameraIndex, card, body);
        paintTitle (g, zones, cameraIndex, card, s, "Camera Settings");
        cam.x0 = card.getX() + 22.0f * s;
        cam.g = &g;
        cam.zones = &zones;
        cam.content (card.getY() + 18.0f * s + th + 10.0f * s, settings);
    }

    namespace
    {
        // The topmost control of a panel under the point; body when only the card is; -1 outside.
        int controlAt (const HitZones& zones, int index, juce::Point<float> p)
        {
            int found = -1;
            for (const auto& z : zones.all())
            {
                if (z.region != HitRegion::panel || z.index != index || !z.rect.contains (p))
                    continue;
                // The body only lifts the result from -1 to 0 and never replaces a control already
                // found, so its place in the list does not matter. Among controls, the later zone
                // wins.
                if (z.sub == body)
                    found = std::max (found, 0);
                else if (z.sub != smoothingTrack && z.sub != shakeTrack)
                    found = z.sub;
            }
            return found;
        }

        // Maps x linearly onto the track and clamps it: with the track at 100 and 322 wide, x =
        // 261 gives 0.5, and x = 90 gives 0. The divisor is kept at 1 or more, so an empty track
        // cannot cause a division by zero.
        void setSlider (const HitZones& zones, float x, AppSettings& settings, int slider)
        {
            const auto track = controlRect (zones, cameraIndex, slider == smoothingHit ? smoothingTrack : shakeTrack);
            const float v = juce::jlimit (0.0f, 1.0f, (x - track.getX()) / std::max (track.getWidth(), 1.0f));
            if (slider == smoothingHit)
                settings.setCameraFollowSmoothing (v, false);
            else
                settings.setCameraPanelValue (v, false);
        }
    } // namespace

    // Relies on controls being numbered above body: both the bare card and a point outside give
    // false, the close button gives true.
    bool overCameraControl (const HitZones& zones, juce::Point<float> p) { return controlAt (zones, cameraIndex, p) > body; }

    Press pressCamera (const HitZones& zones, juce::Point<float> p, AppSettings& settings, int& dragged)
    {
        // Cleared first, so a press on anything but a slider leaves no drag running.
        dragged = -1;
        switch (controlAt (zones, cameraIndex, p))
        {
            // A press outside the card closes the panel just like the close button.
            case -1:
            case closeButton: return Press::close;
            case rightClickRow: settings.setCameraRightClickFollow (!settings.getCameraRightClickFollow()); return Press::changed;
            case smoothingHit:
            case shakeHit:
                dragged = controlAt (zones, cameraIndex, p);
                // The value jumps to the pressed position at once, without waiting for a move.
                setSlider (zones, p.x, settings, dragged);
                return Press::changed; // the release saves

            default: return Press::nothing;
        }
    }

    // Uses only x, so the drag goes on when the pointer leaves the bar or the card. Other slider
    // values, such as the -1 from pressCamera, are ignored.
    void dragCamera (const HitZones& zones, juce::Point<float> p, AppSettings& settings, int slider)
    {
        if (slider == smoothingHit || slider == shakeHit)
            setSlider (zones, p.x, settings, slider);
    }
} // namespace quillotone::menupanels
