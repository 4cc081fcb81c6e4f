/*
 * Holds a tooltip's texts until their delay has run out, then measures them, finds a place for the
 * bubble and paints it. show stores the texts, the anchor and the due time in the tip;
 * drawHeaderTip compares that time with the frame's clock at each paint and records the outcome in
 * the visible flag. The painter and bubbleBounds both take their geometry from layoutOf, so equal
 * sizes and scale give the same box. Nothing measured is kept between calls.
 */
#include "pianoroll/paint/HeaderTipPaint.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::headertip
{
    namespace
    {
        struct Layout
        {
            juce::TextLayout body, hint;
            float W = 0.0f, H = 0.0f, titleLine = 0.0f, bodyBlock = 0.0f, hintBlock = 0.0f;
            juce::Rectangle<float> box;
        };

        // Splits the text into runs of marks and non-marks, each with its own font, so a single
        // mark between two words gives three runs. Empty text adds no run.
        juce::TextLayout wrapped (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
        {
            juce::AttributedString s;
            s.setWordWrap (juce::AttributedString::byWord);
            // Signs the faces lack come from the fallback face, run by run.
            int start = 0;
            const int n = text.length();
            while (start < n)
            {
                const bool mark = isFallbackMark (text[start]);
                int end = start + 1;
                while (end < n && isFallbackMark (text[end]) == mark)
                    ++end;
                s.append (text.substring (start, end), mark ? fallbackMarkFont (font) : font, colour);
                start = end;
            }
            juce::TextLayout layout;
            // The width is kept at 1 or more, and the huge height means that no line is dropped
            // for lack of room.
            layout.createLayout (s, std::max (1.0f, width), 1.0e7f);
            return layout;
        }

        // Width of the longest laid line, or 0 without lines, so an absent hint has no say in the
        // bubble's width.
        float laidWidth (const juce::TextLayout& l)
        {
            float w = 0.0f;
            for (int i = 0; i < l.getNumLines(); ++i)
                w = std::max (w, l.getLine (i).getLineBoundsX().getLength());
            return w;
        }

        Layout layoutOf (const HeaderTip& tip, float cw, float ch, float k)
        {
            Layout L;
            const auto titleFont = juraSemiBoldFont (12.0f), bodyFont = juraMediumFont (11.0f), hintFont = juraMediumFont (10.5f);
            const float p = 10.0f * k, m = 8.0f * k;
            const bool placed = tip.placement.getWidth() > 0.0f && tip.placement.getHeight() > 0.0f;
            // This is the widest the bubble may be; the texts wrap to it before an unplaced bubble
            // shrinks to its content.
            float W = placed ? tip.placement.getWidth() : std::min (cw - 20.0f, 300.0f * k);
            const float T = W - 2.0f * p;
            L.body = wrapped (tip.body, bodyFont, juce::Colour (0xFFCBD5E1u), T);
            if (tip.hint.isNotEmpty())
                L.hint = wrapped (tip.hint, hintFont, juce::Colour (0xFFEAB308u), T);
            L.titleLine = titleFont.getHeight() + 2.0f * k;
            L.bodyBlock = std::ceil (L.body.getHeight()) + 2.0f;
            // The 6k is the room around the divider, 3k above and 3k below, which drawHeaderTip
            // steps through again.
            L.hintBlock = tip.hint.isNotEmpty() ? std::ceil (L.hint.getHeight()) + 2.0f + 6.0f * k : 0.0f;
            const float H = 2.0f * m + L.titleLine + L.bodyBlock + L.hintBlock;
            if (!placed)
            {
                const float content = std::max ({laidWidth (L.body), laidWidth (L.hint), textWidthWithMarks (tip.title, titleFont)});
                // At k = 1 in a wide component, content of 200 gives 20 + 200 + 2 = 222, while 100
                // is raised to 170. The inner max keeps the upper limit from falling below the
                // lower one in a narrow component, which std::clamp requires.
                W = std::clamp (2.0f * p + content + 2.0f, 170.0f * k, std::max (W, 170.0f * k));
            }
            float x = tip.anchor.getRight() - W, y = tip.anchor.getY() - H - 8.0f * k;
            if (placed)
            {
                x = tip.placement.getX();
                y = tip.placement.getY();
                // A placed bubble that would run past the bottom moves above its placement.
                if (y + H > ch - 4.0f)
                    y = tip.placement.getY() - tip.placement.getHeight() - H;
            }
            x = std::clamp (x, 4.0f, std::max (cw - W - 4.0f, 4.0f));
            // No room at the top: the bubble goes below the anchor instead, a placed one included.
            if (y < 4.0f)
                y = tip.anchor.getBottom() + 8.0f * k;
            L.W = W;
            L.H = H;
            L.box = {x, y, W, H};
            return L;
        }
    } // namespace

    void show (HeaderTip& tip, const juce::String& title, const juce::String& body, const juce::String& hint, juce::Rectangle<float> anchor,
               double now, juce::Rectangle<float> placement)
    {
        // Only changed texts restart the wait, so calling this repeatedly with the same ones
        // doesn't postpone the bubble. now has to be on the same clock as the frame's hiResMs: a
        // change at 1000 shows from 1500.
        if (title != tip.title || body != tip.body || hint != tip.hint)
        {
            tip.title = title;
            tip.body = body;
            tip.hint = hint;
            tip.showAtMs = now + delayMs;
        }
        tip.anchor = anchor;
        tip.placement = placement;
    }

    // Tests the title alone, so the box is also given while the delay is still running.
    juce::Rectangle<float> bubbleBounds (const HeaderTip& tip, float cw, float ch, float k)
    {
        if (tip.title.isEmpty())
            return {};
        return layoutOf (tip, cw, ch, k).box;
    }

    void drawHeaderTip (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        auto& tip = f.panels->headerTip;
        if (tip.title.isEmpty() || f.hiResMs < tip.showAtMs)
        {
            tip.visible = false;
            return;
        }
        tip.visible = true;
        const float k = f.uiScale;
        const auto L = layoutOf (tip, (float) f.view.width, (float) f.view.height, k);
        const auto r = L.box;
        const float p = 10.0f * k, m = 8.0f * k, T = L.W - 2.0f * p;
        juce::Path shape;
        shape.addRectangle (r);
        juce::DropShadow (juce::Colour (0x80000000u), (int) std::max (8.0f * k, 4.0f), {0, (int) std::max (2.0f * k, 1.0f)}).drawForPath (g, shape);
        // Inset by half a pixel so that the 1-pixel outline, centred on its path, stays inside the
        // box.
        const juce::Rectangle<float> inner (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF80E1220u), r.getY(), juce::Colour (0xF8060A12u), r.getBottom()));
        g.fillRoundedRectangle (inner, 6.0f * k);
        g.setColour (juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (inner, 6.0f * k, 1.0f);
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRect (r.getX() + 6.0f * k, r.getY() + 1.0f, r.getWidth() - 12.0f * k, 1.0f);

        float y = r.getY() + m;
        const auto titleFont = juraSemiBoldFont (12.0f);
        const auto titleBox = juce::Rectangle<int> ((int) (r.getX() + p), (int) y, (int) T, (int) L.titleLine);
        // The title never wraps. One that fits is drawn with the fallback face for its marks; a
        // wider one takes the plain call, which can shorten it.
        if (textWidthWithMarks (tip.title, titleFont) > T)
        {
            g.setColour (juce::Colours::white);
            g.setFont (titleFont);
            g.drawText (tip.title, titleBox, juce::Justification::centredLeft, true); // cut with an ellipsis
        }
        else
            drawTextWithMarks (g, tip.title, titleFont, juce::Colours::white, titleBox.toFloat(), juce::Justification::centredLeft);
        y += L.titleLine;
        L.body.draw (g, {r.getX() + p, y, T, L.bodyBlock});
        if (tip.hint.isNotEmpty())
        {
            y += L.bodyBlock + 3.0f * k;
            g.setColour (juce::Colour (0xFF262630u));
            g.drawHorizontalLine ((int) y, r.getX() + p, r.getRight() - p);
            L.hint.draw (g, {r.getX() + p, y + 3.0f * k, T, L.hintBlock - 6.0f * k});
        }
    }
} // namespace quillotone::headertip
