/*
 * Paints a panel of five sliders, a lock button and a clear button for a reference image, and
 * turns presses and drags on it into changes of that image. Painting has to come first:
 * drawImageOverlayPanel stores the controls' rectangles in the image's panelRects, and press and
 * drag test the pointer against those instead of working out a layout. press notes the slider it
 * hit in draggedSlider, which drag then follows. Slider numbers 0 to 4 mean the same in
 * setFromSlider, sliderValueText and the paint calls, so reordering them touches all three.
 */
#include "pianoroll/paint/ImagePanel.h"

#include "pianoroll/paint/RollFrame.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone::imagepanel
{
    namespace
    {
        // A value that isn't finite becomes 0, since NaN would pass through the limits.
        float clamp01 (float t) { return juce::jlimit (0.0f, 1.0f, std::isfinite (t) ? t : 0.0f); }

        // The slider's value for a position t along its track.
        void setFromSlider (ReferenceImage& ref, int slider, float t, int canvasLengthBeats)
        {
            // Maps the track to scales from 0.1 to 10, so the middle gives 5.05 and no slider
            // position yields a zero scale. drawImageOverlayPanel applies the inverse, (scale -
            // 0.1) / 9.9, to place the knob; change both together.
            const float scaled = 0.1f + 9.9f * t;
            switch (slider)
            {
                case 0: ref.opacity = t; break;
                // At least one beat is assumed, as in the span the painter divides by. With 64
                // beats, t = 0.25 puts the anchor at beat 16.
                case 1: ref.anchorBeat = (double) t * (double) juce::jmax (1, canvasLengthBeats); break;
                // Covers pitches -20 to 147, so the middle is 63.5. The painter undoes it with
                // (pitch + 20) / 167.
                case 2: ref.anchorPitch = -20.0 + 167.0 * (double) t; break;
                case 3:
                    ref.scaleX = scaled;
                    // While the aspect is locked, either scale slider writes both scales, which
                    // keeps them equal.
                    if (ref.aspectLocked)
                        ref.scaleY = scaled;
                    break;
                case 4:
                    ref.scaleY = scaled;
                    if (ref.aspectLocked)
                        ref.scaleX = scaled;
                    break;
                default: break;
            }
        }

        // A pointer beyond either end of the track gives 0 or 1. For a track from 100 with width
        // 138, x = 169 gives 0.5. The minimum width of 1 avoids a division by zero.
        float sliderT (const juce::Rectangle<float>& r, float x) { return clamp01 ((x - r.getX()) / juce::jmax (1.0f, r.getWidth())); }
    } // namespace

    juce::String sliderValueText (const ReferenceImage& ref, int row)
    {
        switch (row)
        {
            // The cast cuts off the fraction, so 0.999 reads 99%; the pitch below is cut the same
            // way, 63.5 reading 63.
            case 0: return juce::String ((int) (clamp01 (ref.opacity) * 100.0f)) + "%";
            case 1: return juce::String (ref.anchorBeat, 1) + "b";
            case 2: return juce::String ((int) ref.anchorPitch);
            case 3: return juce::String (ref.scaleX, 2) + "x";
            case 4: return juce::String (ref.scaleY, 2) + "x";
            default: return {};
        }
    }

    // Draws one row and reports through hit where it can be grabbed. The text comes from the
    // caller and isn't limited, so a value outside the slider's range still reads true while its
    // knob rests at the end.
    void drawImagePanelSlider (juce::Graphics& g, const SliderMetrics& m, float y, const juce::String& label, float t, juce::Colour fill,
                               juce::Rectangle<float>& hit, const juce::String& valueText)
    {
        const float k = m.k;
        t = clamp01 (t);
        g.setFont (juraMediumFont (8.0f * k));
        g.setColour (juce::Colour (m.lightTheme ? 0xFF555555u : 0xFFB0BEC5u));
        const juce::Rectangle<int> box ((int) m.contentX, (int) y, (int) m.contentWidth, (int) m.labelHeight);
        g.drawText (label, box, juce::Justification::centredLeft, true);
        g.drawText (valueText, box, juce::Justification::centredRight, true);
        const float ty = y + m.trackOffset;
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.fillRoundedRectangle (m.contentX, ty, m.contentWidth, 6.0f * k, 3.0f * k);
        g.setColour (fill);
        g.fillRoundedRectangle (m.contentX, ty, t * m.contentWidth, 6.0f * k, 3.0f * k);
        g.setColour (juce::Colour (m.lightTheme ? 0xFF111111u : 0xFFF1F5F9u));
        g.fillEllipse (m.contentX + t * m.contentWidth - 4.0f * k, ty - k, 8.0f * k, 8.0f * k);
        // The grab area reaches 4k above and below the 6k track, but is exactly as wide, because
        // sliderT takes its left edge and width as the track's.
        hit = {m.contentX, ty - 4.0f * k, m.contentWidth, 14.0f * k};
    }

    void drawImageOverlayPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.referenceImage == nullptr)
            return;
        const auto& ref = *f.referenceImage;
        auto& rects = ref.panelRects;
        // Cleared before the check for a hidden image, so that a panel no longer painted leaves no
        // rectangles for press or drag to hit.
        rects.clearAll();
        if (!ref.isShown())
            return;

        const float k = f.uiScale;
        const auto area = f.view.getNoteArea();
        const float noteRight = area[0] + area[2];
        const float w = 150.0f * k, h = 210.0f * k;
        const float x = noteRight - w - 8.0f * k;
        const bool scanShown = f.scanPanelBounds != nullptr && f.scanPanelBounds->getWidth() > 0.0f && f.scanPanelBounds->getHeight() > 0.0f;
        // Sits 8k under the scan panel when that one has a size, else centred on the note area's
        // height: 105k is half of the panel's 210k. An area from 40 with height 600 gives y = 235
        // at k = 1.
        const float y = scanShown ? f.scanPanelBounds->getBottom() + 8.0f * k : area[1] + area[3] * 0.5f - 105.0f * k;
        const juce::Rectangle<float> panel (x, y, w, h);

        g.setColour (juce::Colour (0xDD0A1520u));
        g.fillRoundedRectangle (panel, 6.0f * k);
        g.setColour (juce::Colour (0x44FFFFFFu));
        g.drawRoundedRectangle (panel, 6.0f * k, 1.0f);

        const auto titleFont = juraSemiBoldFont (9.0f * k);
        g.setFont (titleFont);
        g.setColour (juce::Colour (0xFFA78BFAu));
        g.drawText ("IMAGE", juce::Rectangle<int> ((int) (x + 6.0f * k), (int) (y + 4.0f * k), (int) (w - 12.0f * k),
                                                   (int) juce::jmax (titleFont.getHeight() + 2.0f * k, 12.0f * k)),
                    juce::Justification::centredLeft, true);

        SliderMetrics m;
        m.k = k;
        m.contentX = x + 6.0f * k;
        m.contentWidth = w - 12.0f * k;
        m.labelHeight = juce::jmax (juraMediumFont (8.0f * k).getHeight() + 2.0f * k, 12.0f * k);
        // The track starts below the label even when the font is taller than the usual row; both
        // metrics are shared by the five rows.
        m.trackOffset = juce::jmax (m.labelHeight + k, 13.0f * k);
        m.lightTheme = f.colours.lightTheme;
        const float base = y + 20.0f * k;
        const float spanBeats = (float) juce::jmax (1, f.view.canvasLengthBeats);
        drawImagePanelSlider (g, m, base, "Opacity", ref.opacity, juce::Colour (0xFFA78BFAu), rects.sliders[0],
                              sliderValueText (ref, 0));
        drawImagePanelSlider (g, m, base + 26.0f * k, "Position X", (float) ref.anchorBeat / spanBeats, juce::Colour (0xFF38BDF8u),
                              rects.sliders[1], sliderValueText (ref, 1));
        drawImagePanelSlider (g, m, base + 52.0f * k, "Position Y", (float) (ref.anchorPitch + 20.0) / 167.0f, juce::Colour (0xFF38BDF8u),
                              rects.sliders[2], sliderValueText (ref, 2));
        drawImagePanelSlider (g, m, base + 78.0f * k, "Scale W", (ref.scaleX - 0.1f) / 9.9f, juce::Colour (0xFF22C55Eu), rects.sliders[3],
                              sliderValueText (ref, 3));
        // This row leaves a gap after Scale W for the lock button, which lies between the two
        // scales it ties together: the button starts at 100k and this row at 126k.
        drawImagePanelSlider (g, m, base + 130.0f * k - 4.0f * k, "Scale H", (ref.scaleY - 0.1f) / 9.9f, juce::Colour (0xFF22C55Eu),
                              rects.sliders[4], sliderValueText (ref, 4));

        const auto lockFont = juraSemiBoldFont (7.5f * k);
        const float lockH = juce::jmax (lockFont.getHeight() + 2.0f * k, 14.0f * k);
        const juce::Rectangle<float> lock (m.contentX + m.contentWidth * 0.5f - 20.0f * k, base + 104.0f * k - 4.0f * k, 40.0f * k, lockH);
        g.setColour (juce::Colour (ref.aspectLocked ? 0x66A78BFAu : 0x33FFFFFFu));
        g.fillRoundedRectangle (lock, 3.0f * k);
        g.setColour (juce::Colour (ref.aspectLocked ? 0xFFA78BFAu : 0xFF64748Bu));
        g.drawRoundedRectangle (lock, 3.0f * k, 0.5f * k);
        const bool darkBackground = juce::Colour (f.colours.background).getBrightness() <= 0.5f;
        g.setFont (lockFont);
        g.setColour (juce::Colour (darkBackground ? 0xE6F1F5F9u : 0xE6111111u));
        g.drawText (ref.aspectLocked ? "Locked" : "Free", lock, juce::Justification::centred, true);
        rects.lock = lock;

        const auto clearFont = juraSemiBoldFont (8.0f * k);
        const float clearH = juce::jmax (clearFont.getHeight() + 4.0f * k, 16.0f * k);
        const juce::Rectangle<float> clear (m.contentX, panel.getBottom() - clearH - 6.0f * k, m.contentWidth, clearH);
        g.setColour (juce::Colour (0x33FF6666u));
        g.fillRoundedRectangle (clear, 3.0f * k);
        g.setColour (juce::Colour (0xFFFF6666u));
        g.drawRoundedRectangle (clear, 3.0f * k, 0.5f * k);
        g.setFont (clearFont);
        g.setColour (juce::Colour (0xFFFF9999u));
        g.drawText ("Clear Image", clear, juce::Justification::centred, true);
        rects.clear = clear;
        rects.panel = panel;
    }

    // Returns true for any press inside the painted panel, whether or not it hits a control, and
    // false outside it or when no panel is painted.
    bool press (ReferenceImage& ref, juce::Point<float> p, int canvasLengthBeats)
    {
        auto& rects = ref.panelRects;
        if (rects.panel.isEmpty() || !rects.panel.contains (p))
            return false;
        // Forgets the previous slider first, so a press on a button or on bare panel can't leave
        // drag moving it.
        ref.draggedSlider = -1;
        for (int i = 0; i < (int) rects.sliders.size(); ++i)
        {
            // Sliders are tested before the buttons, so a point that a grab area shares with the
            // lock button goes to the slider. The value jumps to the pointer at once, without
            // waiting for a drag.
            const auto& r = rects.sliders[(size_t) i];
            if (!r.isEmpty() && r.contains (p))
            {
                ref.draggedSlider = i;
                setFromSlider (ref, i, sliderT (r, p.x), canvasLengthBeats);
                return true;
            }
        }
        if (!rects.lock.isEmpty() && rects.lock.contains (p))
        {
            ref.aspectLocked = !ref.aspectLocked;
            // Locking makes the height follow the width: scales 2 and 3 both become 2. Unlocking
            // changes neither.
            if (ref.aspectLocked)
                ref.scaleY = ref.scaleX;
            return true;
        }
        if (!rects.clear.isEmpty() && rects.clear.contains (p))
        {
            ref.release();
            return true;
        }
        // Bare panel: the press is still reported as taken.
        return true;
    }

    // Follows the slider noted by press. Only x counts, so the pointer may stray above or below
    // the track and the value still moves. Returns false and changes nothing when no slider is
    // held or its rectangle is empty.
    bool drag (ReferenceImage& ref, float x, int canvasLengthBeats)
    {
        const int i = ref.draggedSlider;
        if (i < 0 || i >= (int) ref.panelRects.sliders.size() || ref.panelRects.sliders[(size_t) i].isEmpty())
            return false;
        setFromSlider (ref, i, sliderT (ref.panelRects.sliders[(size_t) i], x), canvasLengthBeats);
        return true;
    }
} // namespace quillotone::imagepanel
