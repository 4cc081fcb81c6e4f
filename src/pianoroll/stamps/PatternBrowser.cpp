/*
 * Turns the pattern library and the browser's current search, tag filter, scroll and mouse into
 * rectangles, then paints them and tells which one a press lands on. Layout runs first and its
 * result is handed to both the painter and the hit test, so what is drawn and what reacts cannot
 * drift apart. Cards refer to patterns by their index in the store, so a layout is only good until
 * the store's list changes. Nothing is kept here between calls; the one lasting effect is the
 * miniature that painting stores in a pattern's record.
 */
#include "pianoroll/stamps/PatternBrowser.h"

#include "pianoroll/stamps/StampCapture.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::patternbrowser
{
namespace
{
    // Jura's height multiplier is 1, so a font at h x s is the painter's at scale s.
    juce::Font semiBold (float height, float s) { return juraSemiBoldFont (height).withHeight (height * s); }
    juce::Font medium (float height, float s) { return juraMediumFont (height).withHeight (height * s); }

    // Unscaled units. The step leaves a gap of 8 between rows, and the miniature's 72 leave room
    // for the name at 74 and the tags at 94 inside a card of 120.
    constexpr float cardHeight = 120.0f, cardStep = 128.0f, miniatureHeight = 72.0f;

    const juce::String hintText ("Right Click notes > Save as Pattern  |  Drop .qokstamp files into folder");
} // namespace

juce::Rectangle<float> areaInPanel (juce::Rectangle<float> panel, float s) noexcept
{
    // At scale 1 a panel 300 x 400 at the origin gives x 18, top 46 + 6 = 52, width 264 and height
    // 400 - 10 - 52 = 338. A panel too short for its margins gets height 0 instead of a negative
    // one.
    const float p = s > 1.2f ? 10.0f * s : 6.0f * s;
    const float top = panel.getY() + 46.0f * s + p;
    return { panel.getX() + 18.0f * s, top, panel.getWidth() - 36.0f * s, std::max (0.0f, panel.getBottom() - 10.0f * s - top) };
}

// The store pointer must be set, as it is read without a test. The order matters: the chip rows
// decide where the grid starts, that decides the visible height, and that limits the scroll.
Layout layout (const Inputs& in)
{
    Layout l;
    const float s = in.scale;
    const auto a = in.area;
    l.scale = s;
    l.area = a;
    l.mouse = in.mouse;
    const float x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    l.searchRow = { x, y, w, 24.0f * s };
    l.searchEditor = { x + 22.0f * s, y, std::max (0.0f, w - 26.0f * s), 24.0f * s };
    l.magnifier = { x + 9.0f * s, y + 7.0f * s, 10.0f * s, 10.0f * s };

    l.gridTop = y + 30.0f * s;
    const auto& store = *in.store;
    if (!store.tags.isEmpty())
    {
        float cx = x, rowTop = y + 30.0f * s;
        // A chip is measured in the font it will be painted with, so selecting one can widen it
        // and move the wrapping of those after it.
        const auto place = [&] (const juce::String& text, bool all, bool selected)
        {
            const float cw = (selected ? semiBold (12.0f, s) : medium (12.0f, s)).getStringWidthFloat (text) + 16.0f * s;
            // Wraps only when the row already holds a chip; one wider than the whole row stays
            // where it is instead of leaving an empty row above it.
            if (cx > x && cx + cw > x + w)
            {
                cx = x;
                rowTop += 27.0f * s;
            }
            l.chips.push_back ({ { cx, rowTop, cw, 24.0f * s }, text, all, selected });
            cx += cw + 5.0f * s;
        };
        place ("All", true, in.tagFilter.isEmpty());
        for (const auto& t : store.tags)
            place (t, false, in.tagFilter.isNotEmpty() && t.equalsIgnoreCase (in.tagFilter));
        l.gridTop = rowTop + 32.0f * s;
    }

    // The 58 units kept free hold the hint, which starts 53 above the bottom, and the buttons,
    // which start 36 above it. In a short area this goes below 0, which visibleGrid turns into an
    // empty grid.
    l.visibleHeight = y + h - l.gridTop - 58.0f * s;
    l.cardWidth = (w - 8.0f * s) / 2.0f;
    const auto shown = store.filterStampList (in.searchText, in.tagFilter);
    l.empty = shown.empty();
    const int n = (int) shown.size();
    // Rounds an odd count up to a full row: 5 patterns take 3 rows, 384 units high at scale 1.
    l.contentHeight = cardStep * s * (float) ((n + 1) / 2);
    // The inner max keeps the upper limit from falling below 0 when everything fits, as std::clamp
    // needs ordered limits.
    l.scroll = std::clamp (in.scroll, 0.0f, std::max (0.0f, l.contentHeight - l.visibleHeight));
    // Leaving here keeps the hint, thumb and button rectangles empty, which the hit test relies on
    // to ignore the buttons.
    if (l.empty)
        return l;

    const auto grid = l.visibleGrid();
    for (int i = 0; i < n; ++i)
    {
        Card c;
        c.stampIndex = shown[(size_t) i];
        c.selected = c.stampIndex == in.selectedStamp;
        // Cards fill row by row: index 3 is the right card of the second row. Cards scrolled out
        // of sight keep their bounds and are only marked as not visible.
        c.bounds = { x + (float) (i % 2) * (l.cardWidth + 8.0f * s), l.gridTop + (float) (i / 2) * cardStep * s - l.scroll, l.cardWidth,
                     cardHeight * s };
        c.visible = c.bounds.intersects (grid);
        l.cards.push_back (c);
    }
    if (l.visibleHeight < l.contentHeight && l.visibleHeight > 0.0f)
    {
        const float H = l.visibleHeight, C = l.contentHeight;
        // The thumb takes the same share of the track as the grid shows of the content. With 200
        // visible of 400 it is 100 high, and at the full scroll of 200 it moves by 100 and ends at
        // the grid's bottom. The condition above keeps C - H positive.
        const float th = std::max (20.0f * s, H * H / C);
        l.scrollThumb = { x + w - 3.0f * s, l.gridTop + (H - th) * l.scroll / (C - H), 3.0f * s, th };
    }
    l.hint = { x, y + h - 53.0f * s, w, 12.0f * s };
    // The two buttons and their gap of 6 take the middle 85% of the width, with 7.5% left free on
    // each side.
    const float b = (0.85f * w - 6.0f * s) / 2.0f, top = y + h - 36.0f * s;
    l.openFolder = { x + 0.075f * w, top, b, 28.0f * s };
    l.rescan = { l.openFolder.getRight() + 6.0f * s, top, b, 28.0f * s };
    return l;
}

void drawBrowserButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, float s, juce::Point<float> mouse,
                        juce::Colour accent)
{
    const bool hovered = r.contains (mouse);
    g.setColour (hovered ? accent.withAlpha ((juce::uint8) 0x2E) : juce::Colour (0xFF1E293B));
    g.fillRoundedRectangle (r, 4.0f * s);
    g.setColour (hovered ? accent : juce::Colour (0xFF475569));
    g.drawRoundedRectangle (r, 4.0f * s, 1.0f * s);
    g.setColour (hovered ? accent.brighter (0.3f) : juce::Colour (0xFFCBD5E1));
    g.setFont (semiBold (11.0f, s));
    g.drawText (label, r, juce::Justification::centred, true);
}

// The store is not const because a dirty miniature is rendered into its record on the way.
void paint (juce::Graphics& g, const Layout& l, StampStore& store, juce::Colour accent)
{
    const float s = l.scale;
    const float x = l.area.getX(), w = l.area.getWidth();

    g.setColour (juce::Colour (0xFF0A0E15));
    g.fillRoundedRectangle (l.searchRow, 3.0f * s);
    g.setColour (juce::Colour (0xFF252530));
    g.drawRoundedRectangle (l.searchRow, 3.0f * s, 0.5f * s);
    {
        const auto m = l.magnifier;
        const float cx = m.getX() + 0.44f * m.getWidth(), cy = m.getY() + 0.44f * m.getHeight(), r = 0.33f * m.getWidth();
        juce::Path glass;
        glass.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        // The cosine of 45 degrees, so the handle starts on the lens's rim and not at its centre.
        const float k = r * 0.70710678f;
        glass.startNewSubPath (cx + k, cy + k);
        glass.lineTo (m.getRight(), m.getBottom());
        g.setColour (accent.withAlpha (0.45f));
        g.strokePath (glass, juce::PathStrokeType (1.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    for (const auto& c : l.chips)
    {
        g.setColour (c.selected ? accent.withAlpha (0.2f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (c.bounds, 3.0f * s);
        g.setColour (c.selected ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (c.bounds, 3.0f * s, c.selected ? 1.0f * s : 0.5f * s);
        g.setColour (c.selected ? accent.brighter (0.3f) : juce::Colour (0xFF94A3B8));
        g.setFont (c.selected ? semiBold (12.0f, s) : medium (12.0f, s));
        g.drawText (c.text, c.bounds, juce::Justification::centred, false);
    }

    if (l.empty)
    {
        g.setFont (medium (12.0f, s));
        g.setColour (juce::Colour (0xFF94A3B8).withAlpha ((juce::uint8) 0x99));
        g.drawText ("No patterns yet", juce::Rectangle<float> (x, l.gridTop + 20.0f * s, w, 20.0f * s), juce::Justification::centred, false);
        g.setFont (medium (10.0f, s));
        g.setColour (juce::Colour (0xFF94A3B8).withAlpha ((juce::uint8) 0x66));
        g.drawText ("Select notes > Right Click > Save as Pattern", juce::Rectangle<float> (x, l.gridTop + 42.0f * s, w, 16.0f * s),
                    juce::Justification::centred, false);
        return;
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        // Cuts cards that are partly scrolled out, which would otherwise paint over the chips or
        // the footer.
        g.reduceClipRegion (l.visibleGrid().getSmallestIntegerContainer());
        const float miniW = l.cardWidth - 6.0f * s, miniH = miniatureHeight * s - 4.0f * s;
        for (const auto& c : l.cards)
        {
            if (!c.visible || !store.isValidIndex (c.stampIndex))
                continue;
            auto& stamp = store.stamps[(size_t) c.stampIndex];
            const auto r = c.bounds;
            g.setColour (c.selected ? accent.withAlpha (0.12f) : juce::Colour (0xFF0A0E15));
            g.fillRoundedRectangle (r, 3.0f * s);
            g.setColour (c.selected ? accent.withAlpha (0.7f) : juce::Colour (0xFF252530).withAlpha (0.4f));
            g.drawRoundedRectangle (r, 3.0f * s, c.selected ? 1.5f * s : 0.5f * s);
            // Rendered once while clean; a new card size only scales the picture.
            if (stamp.thumbnailDirty || !stamp.thumbnail.isValid())
                renderStampThumbnail (stamp, std::max (1, juce::roundToInt (miniW)), std::max (1, juce::roundToInt (miniH)));
            if (stamp.thumbnail.isValid())
                g.drawImage (stamp.thumbnail, juce::Rectangle<float> (r.getX() + 3.0f * s, r.getY() + 2.0f * s, miniW, miniH),
                             juce::RectanglePlacement::stretchToFit);
            g.setFont (semiBold (14.0f, s));
            g.setColour (c.selected ? juce::Colours::white : juce::Colours::white.withAlpha (0.85f));
            g.drawText (stamp.name, juce::Rectangle<float> (r.getX() + 6.0f * s, r.getY() + 74.0f * s, l.cardWidth - 12.0f * s, 20.0f * s),
                        juce::Justification::centredLeft, true);
            if (!stamp.tags.isEmpty())
            {
                g.setFont (medium (11.0f, s));
                g.setColour (juce::Colour (0xFF94A3B8).withAlpha ((juce::uint8) 0xB2));
                g.drawText (stamp.tags.joinIntoString (", "),
                            juce::Rectangle<float> (r.getX() + 6.0f * s, r.getY() + 94.0f * s, l.cardWidth - 12.0f * s, 18.0f * s),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    if (!l.scrollThumb.isEmpty())
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
        g.fillRoundedRectangle (l.scrollThumb, 1.5f * s);
    }
    g.setFont (medium (10.0f, s));
    g.setColour (juce::Colour (0xFF94A3B8).withAlpha ((juce::uint8) 0x80));
    g.drawText (hintText, l.hint, juce::Justification::centred, true);
    drawBrowserButton (g, l.openFolder, "Open Folder", s, l.mouse, accent);
    drawBrowserButton (g, l.rescan, "Rescan", s, l.mouse, accent);
}

// The right edge of the area is outside it. The first match wins, from the search row down to the
// buttons.
Hit hitTest (const Layout& l, juce::Point<float> p)
{
    Hit hit;
    if (l.area.isEmpty() || p.x < l.area.getX() || p.x >= l.area.getRight())
        return hit;
    if (p.y >= l.searchRow.getY() && p.y < l.searchRow.getBottom())
        return hit.press = Press::search, hit;
    for (const auto& c : l.chips)
        if (c.bounds.contains (p))
        {
            hit.press = c.all ? Press::allChip : Press::tagChip;
            hit.tag = c.text;
            return hit;
        }
    // Cards scrolled out keep bounds that can lie under the chips or the footer; without this test
    // a press there could pick a card nobody sees.
    if (p.y >= l.gridTop && p.y < l.gridTop + std::max (0.0f, l.visibleHeight))
    {
        for (const auto& c : l.cards)
            if (c.bounds.contains (p))
            {
                hit.press = Press::card;
                hit.stampIndex = c.stampIndex;
                return hit;
            }
    }
    if (!l.openFolder.isEmpty() && l.openFolder.contains (p))
        return hit.press = Press::openFolder, hit;
    if (!l.rescan.isEmpty() && l.rescan.contains (p))
        return hit.press = Press::rescan, hit;
    return hit;
}
} // namespace quillotone::patternbrowser
