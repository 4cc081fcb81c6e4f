/*
 * Draws the live pitch-painting overlay and answers the presses made on it. drawPerformOverlay
 * lays out the pill, gear and panel and stores their rectangles in PerformOverlayState; press and
 * dragDetail then hit-test against those, so they see the layout of the last paint. Choices go
 * straight to AppSettings and come back to the painter through PerformOverlayView. A slider drag
 * runs press, dragDetail, release: the first two change the value in memory and release saves it.
 */
#include "pianoroll/paint/PerformOverlay.h"

#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace performoverlay
    {
        // Recording is tested first, so its text wins whether or not the transport plays.
        juce::String hintText (bool recording, bool playing)
        {
            return recording ? "REC - Painting pitch at playhead"
                   : playing ? "Click+drag to paint pitch at the playhead"
                             : "Press Space, then click+drag to paint pitch live";
        }

        // Mode 0 and numbers outside the three modes share the default text, so the result is
        // never null. The numbering has to match the segment order in the painter's names array.
        const char* modeDescription (int mode)
        {
            switch (mode)
            {
                case 1: return "Plain shape-preserving reduction (Douglas-Peucker)";
                case 2: return "Ships every raw stroke sample";
                default: return "Keeps holds flat, vibrato peaks and on-beat landmarks";
            }
        }

        // The tests run in a fixed order: gear, closed panel, outside the panel, then the
        // controls. The gear lies outside the panel, so testing it later would make a gear press
        // count as an outside press, which closes the panel without taking the press.
        bool press (PerformOverlayState& st, juce::Point<float> p, AppSettings& settings)
        {
            if (!st.gear.isEmpty() && st.gear.contains (p))
            {
                st.panelOpen = !st.panelOpen;
                return true;
            }
            if (!st.panelOpen)
                return false;
            // The panel has no rectangle until it has been painted open, so a press between
            // opening and the next paint is treated as an outside press.
            if (st.panel.isEmpty() || !st.panel.contains (p))
            {
                st.panelOpen = false; // and the press goes on: it may start a recording
                return false;
            }
            // The index of the hit segment is the mode number itself, so st.modes must be filled
            // in mode order.
            for (int i = 0; i < 3; ++i)
                if (st.modes[(size_t) i].contains (p))
                {
                    settings.setRecordSimplifyMode (i);
                    return true;
                }
            if (st.lfoCapture.contains (p))
            {
                settings.setRecordCaptureLfos (!settings.recordCaptureLFOs);
                return true;
            }
            // The grab area is larger than the track: 2 px wider at both ends and 4 px above and
            // below, so a 16 px high track answers over 24 px. The emptiness test comes before the
            // growth because an empty rectangle, once expanded, would contain points near the
            // origin.
            for (int i = 0; i < 2; ++i)
                if (!st.sliderTrack (i).isEmpty() && st.sliderTrack (i).expanded (2.0f, 4.0f).contains (p))
                {
                    st.activeSlider = i;
                    // The value jumps to the pressed position at once, so a plain click on the
                    // track sets it without any drag. activeSlider must be set first, since
                    // dragDetail returns early without it.
                    dragDetail (st, p.x, settings);
                    break;
                }
            // Presses on the panel's blank parts and labels are taken too, so they can't start a
            // recording underneath.
            return true;
        }

        void dragDetail (PerformOverlayState& st, float x, AppSettings& settings)
        {
            // With no slider held the call does nothing, so it can be made for any pointer move.
            if (st.activeSlider < 0)
                return;
            const auto& t = st.sliderTrack (st.activeSlider);
            // Maps the pointer to a share of the track: 77 px into a 154 px track gives 0.5, and
            // positions beyond the ends give 0 or 1. The width floor of 1 avoids dividing by zero
            // when the track is empty.
            const float value = std::clamp ((x - t.getX()) / std::max (t.getWidth(), 1.0f), 0.0f, 1.0f);
            if (st.activeSlider == 1)
                settings.setRecordSimplifyStrengthExpr (value, false);
            else
                settings.setRecordSimplifyStrength (value, false);
        }

        void release (PerformOverlayState& st, AppSettings& settings)
        {
            // The save depends on a held slider, so releasing after a press elsewhere writes
            // nothing. The index is cleared afterwards, which also makes a second release
            // harmless.
            if (st.activeSlider >= 0)
                settings.save();
            st.activeSlider = -1;
        }
    } // namespace performoverlay

    namespace
    {
        using R = juce::Rectangle<float>;
        const juce::Colour red (0xFFEF4444u);

        // Draws one segment of a joined row. The first and last flags choose which corners are
        // round, so neighbours meet with square edges.
        void segmentedButton (juce::Graphics& g, R r, const juce::String& label, bool selected, bool first, bool last, juce::Colour accent)
        {
            juce::Path p;
            // The four flags are top left, top right, bottom left and bottom right, so first
            // rounds both left corners and last both right ones.
            p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.0f, 3.0f, first, last, first, last);
            // Darkens the accent by scaling red, green and blue and leaves its alpha alone, so the
            // gradient and outline follow whatever accent is passed in.
            const auto scaled = [&accent] (float k)
            {
                return juce::Colour::fromFloatRGBA (accent.getFloatRed() * k, accent.getFloatGreen() * k, accent.getFloatBlue() * k,
                                                    accent.getFloatAlpha());
            };
            if (selected)
                g.setGradientFill (juce::ColourGradient (scaled (0.909f), 0.0f, r.getY(), scaled (0.714f), 0.0f, r.getBottom(), false));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xF0040810u), 0.0f, r.getY(), juce::Colour (0xE0080C14u), 0.0f,
                                                         r.getBottom(), false));
            g.fillPath (p);
            g.setColour (selected ? scaled (0.667f) : juce::Colour (0xFF475569u));
            g.strokePath (p, juce::PathStrokeType (1.0f));
            g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
            g.setFont (juraSemiBoldFont (11.0f));
            g.drawText (label, r, juce::Justification::centred, true);
        }
    } // namespace

    void drawPerformOverlay (juce::Graphics& g, PerformOverlayState& st, const PerformOverlayView& v)
    {
        // One row more than the pitch slider alone needs: the expression lanes' strength.
        constexpr float panelHeight = 162.0f;
        // The hit rectangles are emptied before anything is drawn, so a control that this paint
        // skips can't be pressed at its old place. panelOpen and activeSlider are left as they
        // are: they are the user's state and must outlive a repaint in the middle of a drag.
        st.pill = st.gear = {};
        st.panel = st.detailTrack = st.expressionTrack = st.lfoCapture = {};
        st.modes = {};
        const auto& a = v.noteArea;
        // pitchToY gives the top of a row, so half a row is added to run the stroke through row
        // centres.
        const float halfRow = v.rowHeight * 0.5f;
        const juce::Colour accent = v.accent;

        // The stroke recorded so far and its band.
        if (v.samples != nullptr && v.samples->size() >= 2 && v.beatToX && v.pitchToY)
        {
            // From here on there are at least two samples and both mapping functions are set;
            // calling an empty std::function would throw.
            const auto& samples = *v.samples;
            juce::Path line;
            line.startNewSubPath (v.beatToX (samples.front().beat), v.pitchToY (samples.front().pitch) + halfRow);
            double low = samples.front().pitch, high = low;
            for (size_t i = 1; i < samples.size(); ++i)
            {
                line.lineTo (v.beatToX (samples[i].beat), v.pitchToY (samples[i].pitch) + halfRow);
                low = std::min (low, samples[i].pitch);
                high = std::max (high, samples[i].pitch);
            }
            const bool live = v.recording && v.playing;
            // The stroke's tail reaches from the last sample to the playhead at the pointer's
            // current pitch. This end isn't a sample, so it doesn't affect low and high.
            if (live)
                line.lineTo (v.beatToX (v.playheadBeat), v.pitchToY (v.pointerPitch) + halfRow);
            g.setColour (red.withAlpha (0.8f));
            g.strokePath (line, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            // The band covers one row, the one nearest the middle of the stroke's range: from 60.2
            // to 63.1 the middle is 61.65, so row 62 is used.
            const int row = (int) std::lround ((low + high) * 0.5);
            const float x0 = v.beatToX (samples.front().beat);
            // While recording the band grows with the playhead; afterwards it ends at the last
            // sample.
            const float x1 = v.beatToX (v.recording ? v.playheadBeat : samples.back().beat);
            // This also skips a negative width, which appears when the playhead stands before the
            // first sample.
            if (x1 - x0 > 1.0f)
            {
                g.setColour (red.withAlpha (0.12f));
                g.fillRoundedRectangle (R (x0, v.pitchToY (row), x1 - x0, v.rowHeight), 2.0f);
            }
        }

        // The hint pill and the gear beside it.
        const auto hint = performoverlay::hintText (v.recording, v.playing);
        const auto font = juraSemiBoldFont (11.0f);
        const float textW = (float) font.getStringWidth (hint);
        // The text gets 20 px of padding, plus 14 px for the red dot while recording. The gear is
        // placed from the pill's right edge, so it shifts whenever the hint changes width.
        const float pillW = textW + 20.0f + (v.recording ? 14.0f : 0.0f);
        st.pill = R (a[0] + (a[2] - pillW) * 0.5f, a[1] + 6.0f, pillW, 22.0f);
        const juce::Colour pillFill (v.recording ? 0xDD7F1D1Du : 0xDD0F172Au);
        g.setColour (pillFill);
        g.fillRoundedRectangle (st.pill, 5.0f);
        g.setColour (v.recording ? red.withAlpha (0.7f) : juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (st.pill, 5.0f, 1.0f);
        if (v.recording)
        {
            g.setColour (red);
            // The 8 px dot spans 6 to 14 px from the pill's left edge, which is why the text area
            // below starts at 18 px.
            g.fillEllipse (R (8.0f, 8.0f).withCentre ({ st.pill.getX() + 6.0f + 4.0f, st.pill.getCentreY() }));
        }
        g.setFont (font);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.drawText (hint, st.pill.withTrimmedLeft (v.recording ? 18.0f : 4.0f), juce::Justification::centred, false);

        st.gear = R (st.pill.getRight() + 6.0f, st.pill.getY(), 22.0f, 22.0f);
        g.setColour (st.panelOpen ? accent.withAlpha (0.25f) : pillFill);
        g.fillRoundedRectangle (st.gear, 5.0f);
        g.setColour (st.panelOpen ? accent : juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (st.gear, 5.0f, 1.0f);
        {
            // The gear's icon is three lines with knobs, drawn in the 12 px square left inside the
            // 22 px button.
            const auto inner = st.gear.reduced (5.0f);
            const float ys[] { 0.15f, 0.5f, 0.85f }, knobs[] { 0.7f, 0.3f, 0.55f };
            g.setColour (juce::Colour (0xFFCBD5E1u));
            for (int i = 0; i < 3; ++i)
            {
                const float y = inner.getY() + inner.getHeight() * ys[i];
                g.fillRect (R (inner.getX(), y - 0.6f, inner.getWidth(), 1.2f));
                g.fillEllipse (R (3.5f, 3.5f).withCentre ({ inner.getX() + inner.getWidth() * knobs[i], y }));
            }
        }

        // The pitch at the pointer.
        if (v.pointer.y >= a[1] && v.pointer.x >= a[0] && v.pointer.x < a[0] + a[2] && v.pointer.y < a[1] + a[3] && v.pitchToY)
        {
            // The highlighted row is the nearest one: 60.4 marks row 60 and 60.6 marks row 61. The
            // label keeps the text supplied by the view.
            const int row = (int) std::lround (v.pointerPitch);
            const juce::Colour tone = v.recording ? red : accent;
            g.setColour (tone.withAlpha (0.10f));
            g.fillRect (R (a[0], v.pitchToY (row), a[2], v.rowHeight));
            const auto labelFont = juraSemiBoldFont (12.0f);
            // The box starts 18 px right of the pointer and its bottom edge is level with it,
            // which keeps the stroke's current end visible.
            const R box (v.pointer.x + 18.0f, v.pointer.y - 10.0f - 10.0f, (float) labelFont.getStringWidth (v.pointerLabel) + 14.0f, 20.0f);
            g.setColour (juce::Colour (v.recording ? 0xDD3B0A0Au : 0xDD0A0F1Au));
            g.fillRoundedRectangle (box, 5.0f);
            g.setColour (tone);
            g.drawRoundedRectangle (box, 5.0f, 1.0f);
            g.setFont (labelFont);
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.drawText (v.pointerLabel, box, juce::Justification::centred, false);
        }

        // This return must stay after the gear is drawn, since the gear is the way to open the
        // panel. The panel's rectangles remain empty from the reset above.
        if (!st.panelOpen)
            return;
        const float keys = a[0];
        // The panel lines up with the gear's right edge but keeps 4 px from the keys and from the
        // roll's right side. With keys 60 wide and a roll of 1000, px stays within 64 to 696. In a
        // narrow roll the upper limit would drop below the lower one, which std::clamp does not
        // allow, so it is raised to match.
        const float px = std::clamp (st.gear.getRight() - 300.0f, keys + 4.0f, std::max ((float) v.rollWidth - 304.0f, keys + 4.0f));
        st.panel = R (px, st.gear.getBottom() + 6.0f, 300.0f, panelHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220u), 0.0f, st.panel.getY(), juce::Colour (0xF2060A12u), 0.0f,
                                                 st.panel.getBottom(), false));
        g.fillRoundedRectangle (st.panel, 6.0f);
        g.setColour (juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (st.panel, 6.0f, 1.0f);

        const float x = st.panel.getX() + 14.0f;
        // The rows step y down from here by 24, 32, 17, 24 and 24 px. With the 10 px start and the
        // last 20 px row they end at 151 of the panel's 162 px, so a further row needs a larger
        // panelHeight.
        float y = st.panel.getY() + 10.0f;
        const juce::Colour quiet (0xFF7C8AA0u);
        g.setFont (juraSemiBoldFont (12.0f));
        g.setColour (juce::Colours::white);
        g.drawText ("Reduction", R (x, y, 272.0f, 16.0f), juce::Justification::centredLeft, false);
        g.setFont (juraMediumFont (10.0f));
        g.setColour (quiet);
        g.drawText ("shared with MPE recording", R (x, y, 272.0f, 16.0f), juce::Justification::centredRight, false);
        y += 24.0f;
        static const char* names[] { "Musical", "Geometric", "Off" };
        // The usable width is 272 px: the 300 px panel less a 14 px margin on both sides.
        const float segW = 272.0f / 3.0f;
        for (int i = 0; i < 3; ++i)
        {
            st.modes[(size_t) i] = R (x + (float) i * segW, y, segW, 26.0f);
            segmentedButton (g, st.modes[(size_t) i], names[i], v.mode == i, i == 0, i == 2, accent);
        }
        y += 32.0f;
        g.setFont (juraMediumFont (10.0f));
        g.setColour (quiet);
        g.drawText (performoverlay::modeDescription (v.mode), R (x, y, 272.0f, 14.0f), juce::Justification::centredLeft, true);
        y += 17.0f;
        const bool off = v.mode == 2;
        // Mode 2 keeps the raw samples, so the sliders are dimmed to show that strength has no
        // bearing there.
        const float dim = off ? 0.4f : 1.0f;
        // Draws one slider row and stores its track for the presses through the reference. It also
        // moves the shared y down by 24 px, so the order of the calls decides the order of the
        // rows.
        const auto slider = [&] (R& track, const char* label, float value)
        {
            g.setFont (juraSemiBoldFont (11.0f));
            g.setColour (juce::Colours::white.withMultipliedAlpha (dim));
            g.drawText (label, R (x, y, 80.0f, 16.0f), juce::Justification::centredLeft, false);
            track = R (x + 80.0f, y, 154.0f, 16.0f);
            const auto bar = track.withSizeKeepingCentre (154.0f, 5.0f);
            g.setColour (juce::Colour (0x33FFFFFFu));
            g.fillRoundedRectangle (bar, 2.5f);
            // The fill is at least 5 px, the bar's own height, so its round ends keep their shape
            // at zero. A value of 0.75 fills 115.5 of the 154 px, the same scale dragDetail uses,
            // so the knob sits under the pointer.
            const float fill = std::max (5.0f, std::clamp (value, 0.0f, 1.0f) * 154.0f);
            g.setColour (accent.withAlpha (off ? 0.2f : 0.5f));
            g.fillRoundedRectangle (bar.withWidth (fill), 2.5f);
            g.setColour (juce::Colours::white.withMultipliedAlpha (dim));
            g.fillEllipse (R (10.0f, 10.0f).withCentre ({ bar.getX() + fill, bar.getCentreY() }));
            g.setFont (juraMediumFont (10.0f));
            g.setColour (juce::Colour (0xFFCBD5E1u).withMultipliedAlpha (dim));
            g.drawText (juce::String (juce::roundToInt (value * 100.0f)) + "%", R (track.getRight() + 6.0f, y, 40.0f, 16.0f),
                        juce::Justification::centredLeft, false);
            y += 24.0f;
        };
        slider (st.detailTrack, "Pitch detail", v.strength);
        slider (st.expressionTrack, "Expression", v.strengthExpr);
        // The stored rectangle is the whole row, so a press on the label or the note toggles the
        // setting just as one on the switch does.
        st.lfoCapture = R (x, y, 272.0f, 20.0f);
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colours::white);
        g.drawText ("LFO Capture", st.lfoCapture, juce::Justification::centredLeft, false);
        g.setFont (juraMediumFont (10.0f));
        g.setColour (juce::Colour (0xFF64748Bu));
        g.drawText ("vibrato becomes a real LFO", st.lfoCapture.withTrimmedLeft (84.0f), juce::Justification::centredLeft, false);
        const R sw (st.lfoCapture.getRight() - 32.0f, st.lfoCapture.getCentreY() - 8.0f, 32.0f, 16.0f);
        // The cast picks the byte version of withAlpha, where 0x66 is 102 of 255, or 40 percent;
        // the float version expects 0 to 1.
        g.setColour (v.captureLfos ? accent.withAlpha ((juce::uint8) 0x66) : juce::Colour (0x33FFFFFFu));
        g.fillRoundedRectangle (sw, 8.0f);
        g.setColour (v.captureLfos ? accent : juce::Colour (0xFF64748Bu));
        // The 14 px knob is centred 8 px from the switch's end, leaving a 1 px rim in the 16 px
        // high track.
        g.fillEllipse (R (14.0f, 14.0f).withCentre ({ v.captureLfos ? sw.getRight() - 8.0f : sw.getX() + 8.0f, sw.getCentreY() }));
    }
} // namespace quillotone
