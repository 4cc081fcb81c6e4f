/*
 * Lays out and paints the design panel, and records where its parts landed so that later presses
 * and hovers test the same rectangles. Geometry is worked out in one place, without a Graphics,
 * from the roll's size, the interface scale, the user's offset and the content heights measured by
 * earlier paints. The paint then draws the frame, lets the shown tab draw itself inside a clipped
 * viewport, and measures how far that content reached. That measurement goes back into the panel
 * record, so a changed tab height takes effect on the following frame, which the paint asks for
 * itself.
 */
#include "pianoroll/panels/DesignPanelFrame.h"

#include "ui/StyleFonts.h"
#include "pianoroll/panels/DesignTabs.h"
#include "pianoroll/panels/DesignThemes.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designpanel
{
    namespace
    {
        // Position i, from the left, holds tab number shownOrder[i]: the third place shows tab 3
        // (GRID) and the fourth tab 2 (OPTIONS). Rectangles and labels stay indexed by tab number,
        // so only the placing of the tabs uses this table.
        constexpr int shownOrder[4] = {0, 1, 3, 2}; // tab numbers left to right
        // Left to right in the footer. The count of six is repeated in the segment array and the
        // loops over it, so they must change together.
        constexpr int scalePercents[6] = {75, 100, 125, 150, 175, 200};

        // Height of the tab row: 22 s, or more when the label font needs it, so that 4 s stays
        // free above and below the text.
        float rowHeight (float s) { return std::max (22.0f * s, sairaSemiBoldFont (10.5f).getHeight() + 8.0f * s); }

        // Divides red, green and blue by 1 + by and keeps the alpha: by = 0.4 leaves 1 / 1.4,
        // about 71 % of each channel. A zero by changes nothing, and no positive value reaches
        // full black.
        juce::Colour darkened (juce::Colour c, float by)
        {
            const float k = 1.0f / (1.0f + by);
            return juce::Colour::fromFloatRGBA (c.getFloatRed() * k, c.getFloatGreen() * k, c.getFloatBlue() * k, c.getFloatAlpha());
        }
    } // namespace

    // An out-of-range number gets the nearest tab's label instead of reading past the table.
    const char* tabLabel (int tab)
    {
        static const char* labels[4] = {"THEMES", "LAYOUT", "OPTIONS", "GRID"};
        return labels[std::clamp (tab, 0, 3)];
    }

    // Pure arithmetic: the same arguments give the same rectangles. Content heights come in
    // unscaled and are multiplied by s here. For example, with s = 1, a 22 px tab row and content
    // of 300, the wanted height is 300 + 78 + 52 = 430, and the viewport gets 430 - 126 = 304,
    // enough to show the content without scrolling.
    Layout layoutFor (float rw, float rh, float s, juce::Point<float> offset, const std::array<float, 4>& contentHeights, int shownTab)
    {
        const float W = 480.0f * s, T = rowHeight (s);
        // Everything above the content: a 4 s gap, the 44 s header, the tab row and 8 s below it.
        // The 8 s and 44 s added to it further down are the bottom gap and the footer.
        const float chrome = 4.0f * s + 44.0f * s + T + 8.0f * s;
        const float h0 = s * contentHeights[0] + chrome + 8.0f * s + 44.0f * s;
        // The top edge is centred from the THEMES height whichever tab is shown, so changing tabs
        // moves only the bottom edge. In a roll 800 high at s = 1, with THEMES wanting 730, the
        // smallest of 580, 680 and 730 is 580, and the top lands at 400 - 290 = 110.
        const float top = std::max (12.0f * s, rh / 2.0f - std::min ({580.0f * s, 0.85f * rh, h0}) / 2.0f) + offset.y;
        // Keeps the header, by which the panel is dragged, inside the roll vertically. The inner
        // max keeps the upper bound from falling below the lower one in a very low roll, which
        // std::clamp does not allow.
        const float y = std::clamp (top, 4.0f * s, std::max (4.0f * s, rh - 44.0f * s));
        // The panel may hang over either side as long as 60 s of its width remains in the roll: at
        // s = 1 the centre can go down to 60 - 240 = -180, which puts the right edge at 60.
        const float centre = std::clamp (rw / 2.0f + offset.x, 60.0f * s - W / 2.0f, std::max (60.0f * s - W / 2.0f, rw - 60.0f * s + W / 2.0f));
        const float x = centre - W / 2.0f;
        // Room left down to 92.5 % of the roll's height, but at least the header, tab row and
        // footer, so those parts keep their space even when the viewport shrinks to nothing.
        const float maxH = std::max (44.0f * s + T + 44.0f * s, 0.925f * rh - y);
        const float wanted = s * contentHeights[(size_t) std::clamp (shownTab, 0, 3)] + chrome + 8.0f * s + 44.0f * s;
        // Short tabs still get 200 s of height. The lower bound gives way to maxH when less room
        // is left, which keeps the clamp's bounds in order.
        const float H = std::clamp (wanted, std::min (200.0f * s, maxH), maxH);

        Layout l;
        l.panel = {x, y, W, H};
        l.header = {x, y, W, 44.0f * s};
        l.close = {x + W - 36.0f * s, y + 9.0f * s, 26.0f * s, 26.0f * s};
        const float cx = x + 20.0f * s, wc = W - 40.0f * s;
        const float tabsTop = y + 48.0f * s, tabW = (wc - 9.0f * s) / 4.0f;
        // Four equal tabs with three gaps of 3 s fill the content width exactly: at s = 1, (440 -
        // 9) / 4 = 107.75 each.
        for (int i = 0; i < 4; ++i)
            l.tabs[(size_t) shownOrder[i]] = {cx + (float) i * (tabW + 3.0f * s), tabsTop, tabW, T};
        const float viewTop = tabsTop + T + 8.0f * s, viewBottom = y + H - 44.0f * s - 4.0f * s;
        l.viewport = {x, viewTop, W, std::max (0.0f, viewBottom - viewTop)};
        const float segTop = y + H - 34.0f * s, segW = 42.0f * s;
        // Placed back from the content's right edge, so the last segment ends flush with it and
        // the first starts 252 s before it.
        for (int i = 0; i < 6; ++i)
            l.scaleSegments[(size_t) i] = {cx + wc - (float) (6 - i) * segW, segTop, segW, 24.0f * s};
        return l;
    }

    void clearDesignRects (const RollFrame& f)
    {
        if (f.panels != nullptr)
            f.panels->design = {};
    }

    // Paints back to front and must run after the roll's own content, which it covers. Layout uses
    // the heights stored by earlier paints, since the current content is measured only once it has
    // been drawn.
    void drawDesignModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        if (f.panels == nullptr)
            return;
        auto& p = *f.panels;
        // Reset before the open check, so a closed panel leaves no rectangles from its last open
        // paint behind.
        p.design = {};
        if (!p.designModalOpen)
            return;
        const float s = f.uiScale;
        const auto l = layoutFor ((float) f.view.width, (float) f.view.height, s, p.designPanelOffset, p.designTabContentHeight, p.designTab);
        auto& out = p.design;
        out.panel = l.panel;
        out.header = l.header;
        out.close = l.close;
        out.viewport = l.viewport;
        out.tabs = l.tabs;
        out.scaleSegments = l.scaleSegments;

        const auto r = l.panel;
        // 1. Background, outline and the top highlight.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF2141418u), r.getX(), r.getY(), juce::Colour (0xF20A0A0Eu), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colour (0xFF334155u));
        // Half a pixel inward, so the one pixel stroke stays within the panel's bounds.
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRect (juce::Rectangle<float> (r.getX() + 4.0f, r.getY() + 1.0f, r.getWidth() - 8.0f, 1.0f));

        // 2-3. Title and close button.
        const float cx = r.getX() + 20.0f * s, wc = r.getWidth() - 40.0f * s;
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (20.0f));
        g.drawText ("Design", juce::Rectangle<float> (cx, r.getY(), wc, 44.0f * s), juce::Justification::centredLeft, true);
        drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x2715), juraSemiBoldFont (14.0f), juce::Colour (0x99FFFFFFu),
                           l.close, juce::Justification::centred);

        // 4. Tabs: the active one open into the content below, a line along the rest.
        const juce::Colour line (0xFF2C374Bu);
        const auto& active = l.tabs[(size_t) std::clamp (p.designTab, 0, 3)];
        g.setFont (sairaSemiBoldFont (10.5f));
        for (int tab = 0; tab < 4; ++tab)
        {
            const auto t = l.tabs[(size_t) tab];
            if (tab == p.designTab)
            {
                juce::Path shape;
                shape.addRoundedRectangle (t.getX(), t.getY(), t.getWidth(), t.getHeight(), 5.0f * s, 5.0f * s, true, true, false, false);
                g.setColour (juce::Colour (0xFF10141Fu));
                g.fillPath (shape);
                g.setColour (line);
                g.strokePath (shape, juce::PathStrokeType (1.0f));
                g.setColour (juce::Colours::white);
            }
            else
            {
                // The hover point starts at (-1, -1), above any tab, so none lights up before the
                // pointer has moved.
                const bool hovered = t.contains (p.designState.hoverPoint);
                g.setColour (juce::Colour (hovered ? 0xFF141A28u : 0xFF0B0E17u));
                g.fillRoundedRectangle (t, 5.0f * s);
                g.setColour (juce::Colour (hovered ? 0xFF3B4A63u : 0xFF212A3Au));
                g.drawRoundedRectangle (t, 5.0f * s, 0.8f);
                g.setColour (juce::Colour (hovered ? 0xFFC7D2E2u : 0xFF7F8EA6u));
            }
            g.drawText (tabLabel (tab), t, juce::Justification::centred, true);
        }
        g.setColour (line);
        const float lineY = active.getBottom();
        // The line stops at the active tab's left edge and resumes at its right edge. With the
        // leftmost or rightmost tab active, one of the two pieces has no length.
        g.drawLine (cx, lineY, active.getX(), lineY, 1.0f);
        g.drawLine (active.getRight(), lineY, cx + wc, lineY, 1.0f);

        // 5-6. The shown tab's content, clipped to the viewport and scrolled; its measured height
        // sizes the panel on the next paint and bounds the scroll.
        auto& st = p.designState;
        {
            // The clip ends with this block, so the scroll bar and footer below are drawn
            // unclipped.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (l.viewport.toNearestInt());
            // A wheel turn past the end is bounded by the last measured content before it shows.
            if (st.contentHeight > 0.0f)
                st.scroll = std::clamp (st.scroll, 0.0f, std::max (0.0f, st.contentHeight - l.viewport.getHeight()));
            const float top = l.viewport.getY() - st.scroll;
            float end = top;
            switch (std::clamp (p.designTab, 0, 3))
            {
                case 0: end = drawThemesTab (g, f, zones, cx, top, wc); break;
                case 1: end = drawLayoutTab (g, f, zones, cx, top, wc); break;
                case 2: end = drawOptionsTab (g, f, zones, cx, top, wc); break;
                default: end = drawGridTab (g, f, zones, cx, top, wc); break;
            }
            // Each tab returns the y where its content ended. Adding the scroll back makes the
            // height independent of it: viewport top 100 and scroll 50 start the content at 50,
            // and an end at 650 gives 600.
            st.contentHeight = end + st.scroll - l.viewport.getY();
            auto& stored = p.designTabContentHeight[(size_t) std::clamp (p.designTab, 0, 3)];
            // Stored without the interface scale, because layoutFor multiplies by s again: 600 px
            // at s = 1.5 is kept as 400. The floor on s avoids dividing by zero.
            const float unscaled = st.contentHeight / std::max (s, 0.01f);
            // The one unit tolerance keeps rounding differences between paints from requesting
            // frames without end.
            if (std::abs (unscaled - stored) > 1.0f)
            {
                stored = unscaled;
                if (f.wantsAnotherFrame != nullptr)
                    *f.wantsAnotherFrame = true;
            }
            // Clamped again with the fresh height, as a tab that just got shorter may leave the
            // scroll past its end. The thumb below relies on this to stay on its track.
            st.scroll = std::clamp (st.scroll, 0.0f, std::max (0.0f, st.contentHeight - l.viewport.getHeight()));
        }

        // Scroll bar, only while the content is taller than the viewport.
        const float vh = l.viewport.getHeight();
        // The half pixel margin also keeps the divisor contentHeight - vh in the thumb's position
        // above zero.
        if (st.contentHeight > vh + 0.5f && vh > 0.0f)
        {
            const juce::Rectangle<float> track (r.getX() + r.getWidth() - 6.0f * s, l.viewport.getY(), 3.0f * s, vh);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x15));
            g.fillRoundedRectangle (track, 1.5f);
            // The thumb is to the track as the viewport is to the content: 300 of 600 gives 150,
            // and a scroll of 150 out of 300 puts it 75 below the track's top. The 20 s minimum
            // keeps it visible for long content.
            const float thumbH = std::max (vh * vh / st.contentHeight, 20.0f * s);
            const float thumbY = l.viewport.getY() + st.scroll / (st.contentHeight - vh) * (vh - thumbH);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
            g.fillRoundedRectangle (track.withY (thumbY).withHeight (thumbH), 1.5f);
        }

        // 7. Footer: the "UI Scale" segments, the active one at the interface scale of now.
        const float footY = r.getBottom() - 44.0f * s;
        g.setColour (juce::Colour (0xFF2A3446u));
        g.fillRect (juce::Rectangle<float> (r.getX(), footY, r.getWidth(), s));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("UI Scale", juce::Rectangle<float> (cx, r.getBottom() - 34.0f * s, wc / 2.0f, 24.0f * s), juce::Justification::centredLeft, true);
        // Rounded so that float error in s cannot miss a match: 1.25 becomes 125. A scale outside
        // the six values, such as 1.1, leaves every segment inactive.
        const int percent = (int) std::lround (s * 100.0f);
        const juce::Colour accent (f.colours.accent);
        const auto group = l.scaleSegments.front().getUnion (l.scaleSegments.back());
        g.setColour (juce::Colour (0x40000000u));
        g.fillRoundedRectangle (group.translated (0.0f, 2.0f), 2.5f);
        for (int i = 0; i < 6; ++i)
        {
            const auto seg = l.scaleSegments[(size_t) i];
            juce::Path shape;
            // Only the group's outer corners are rounded: the left pair on the first segment, the
            // right pair on the last.
            shape.addRoundedRectangle (seg.getX(), seg.getY(), seg.getWidth(), seg.getHeight(), 2.5f, 2.5f, i == 0, i == 5, i == 0, i == 5);
            const bool on = scalePercents[i] == percent;
            if (on)
                g.setGradientFill (juce::ColourGradient (darkened (accent, 0.1f), seg.getX(), seg.getY(), darkened (accent, 0.4f), seg.getX(), seg.getBottom(), false));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14u), seg.getX(), seg.getY(), juce::Colour (0xF0040810u), seg.getX(), seg.getBottom(), false));
            g.fillPath (shape);
            g.setColour (on ? darkened (accent, 0.5f) : juce::Colour (0xFF475569u));
            g.strokePath (shape, juce::PathStrokeType (on ? 1.0f : 0.8f));
            g.setColour (on ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
            g.setFont (on ? juraSemiBoldFont (11.0f) : juraMediumFont (11.0f));
            g.drawText (juce::String (scalePercents[i]) + "%", seg, juce::Justification::centred, true);
            // Separators go on the left edge of each segment but the first, after its fill and
            // border so that they are not painted over.
            if (i > 0)
            {
                g.setColour (juce::Colour (0x80000000u));
                g.drawVerticalLine ((int) seg.getX(), seg.getY(), seg.getBottom());
            }
        }
    }
} // namespace quillotone::designpanel
