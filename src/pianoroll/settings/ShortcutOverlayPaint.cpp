// The shortcut overlay's card: the list face (header, search box, tabs, rows, scroll bar, footer)
// and the customisation face (key slots per tool, modifier rows, Reset Defaults and Done).

#include "pianoroll/settings/ShortcutOverlay.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "settings/ToolCatalog.h"

#include <algorithm>

namespace quillotone
{
    namespace
    {
        using juce::Colour;
        using juce::Rectangle;

        // Divides each colour channel by 1 + amount and keeps the alpha: 0 leaves the colour as it
        // is, 1 turns a channel of 200 into 100. The cast drops the fraction, and an amount of 0
        // or more keeps the results within a byte.
        Colour darkened (Colour c, float amount)
        {
            const float k = 1.0f / (1.0f + amount);
            return Colour::fromRGBA ((juce::uint8)(c.getRed() * k), (juce::uint8)(c.getGreen() * k),
                                     (juce::uint8)(c.getBlue() * k), c.getAlpha());
        }

        // Draws nothing by itself: it sets the gradient that the next fill call uses, so that fill
        // has to come before another setColour. The gradient runs from the top to the bottom of r,
        // which should therefore be the bounds of the shape being filled.
        void fillVertical (juce::Graphics& g, Rectangle<float> r, Colour top, Colour bottom)
        {
            g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        }

        void chamferedButton (juce::Graphics& g, Rectangle<float> r, float s, float radius, float cut, Colour top,
                              Colour bottom, Colour outline, Colour text, const juce::String& caption, const juce::Font& font)
        {
            // The radius, the cut and the outline width are unscaled sizes multiplied by s here,
            // while r arrives already scaled and the font is used as given.
            const auto path = chamferedPanelPath (r, radius * s, cut * s);
            fillVertical (g, r, top, bottom);
            g.fillPath (path);
            g.setColour (outline);
            g.strokePath (path, juce::PathStrokeType (0.8f * s));
            g.setColour (text);
            g.setFont (font);
            g.drawText (caption, r, juce::Justification::centred, false);
        }

        // The list's scroll bar at the card's right edge; keeps the scroll inside the content and
        // records the track, the thumb and the largest scroll for the pointer.
        void drawOverlayScrollBar (juce::Graphics& g, Rectangle<float> area, float contentHeight, ShortcutsOverlayState& st, float s)
        {
            const float visible = area.getHeight();
            st.maxScroll = std::max (0.0f, contentHeight - visible);
            // Clamped before any row is placed, because the callers subtract st.scroll from their
            // row positions right after this call. When a search shortens the list, an old scroll
            // may lie past the end: with 1600 of content in a view of 400 the limit is 1200, so
            // 1500 becomes 1200.
            st.scroll = std::clamp (st.scroll, 0.0f, st.maxScroll);
            st.scrollTrack = st.scrollThumb = {};
            // Content that fits leaves both rectangles empty, so there is no bar to draw or press.
            // The return also protects the division below: past this point the content is taller
            // than the view, and maxScroll is above zero.
            if (contentHeight <= visible || visible <= 0.0f)
                return;
            const auto track = Rectangle<float> (area.getRight() - 6.0f * s, area.getY(), 4.0f * s, visible);
            g.setColour (Colour (0x14FFFFFF));
            g.fillRoundedRectangle (track, 2.0f * s);
            // The thumb takes the same share of the track as the view takes of the content, but at
            // least 18 scaled pixels so it can still be grabbed. With a view of 400 over 1600 it
            // is 100 high and has 300 to travel; a scroll of 600 out of 1200 puts it 150 below the
            // top of the track.
            const float thumbH = std::max (18.0f * s, visible * visible / contentHeight);
            const float thumbY = track.getY() + (visible - thumbH) * (st.scroll / st.maxScroll);
            st.scrollTrack = track;
            st.scrollThumb = track.withY (thumbY).withHeight (thumbH);
            g.setColour (Colour (st.shortcutsThumbHovered ? 0xA6FFFFFF : 0x66FFFFFF));
            g.fillRoundedRectangle (st.scrollThumb, 2.0f * s);
        }

        // Lays the face out by cutting bands off its own copy of content, first from the top, then
        // the footer from the bottom; the list gets the remainder. The order of the cuts is the
        // layout, so moving a block moves its band. Rectangles the pointer code needs are stored
        // in st as they are drawn.
        void drawListFace (juce::Graphics& g, Rectangle<float> content, ShortcutsOverlayState& st, const ToolCatalog& catalog,
                           float s, Colour accent)
        {
            // Header.
            auto header = content.removeFromTop (26.0f * s);
            // Stored before the hint text cuts 200 scaled pixels off the right of header, so the
            // card can be gripped along the whole title band.
            st.moveGrip = header;
            g.setColour (juce::Colours::white);
            g.setFont (sairaSemiBoldFont (15.0f));
            g.drawText ("QUILLOTONE SHORTCUTS", header, juce::Justification::centredLeft, false);
            g.setColour (Colour (0xFF64748B));
            g.setFont (juraMediumFont (11.0f));
            g.drawText ("? closes  |  type to search", header.removeFromRight (200.0f * s), juce::Justification::centredRight, false);
            content.removeFromTop (8.0f * s);

            // Search box.
            auto search = content.removeFromTop (30.0f * s);
            g.setColour (Colour (0xFF080C14));
            g.fillRoundedRectangle (search, 6.0f * s);
            g.setColour (st.search.isNotEmpty() ? accent : Colour (0x22FFFFFF));
            g.drawRoundedRectangle (search, 6.0f * s, 1.0f * s);
            // The magnifier is a circle with a short diagonal handle. At a scale of 1 the circle
            // spans 10 to 19 from the box's left edge and the handle ends at 22.5, which is why
            // the text starts at 28.
            const auto glass = Rectangle<float> (search.getX() + 10.0f * s, search.getCentreY() - 6.0f * s, 9.0f * s, 9.0f * s);
            g.setColour (Colour (0xFF64748B));
            g.drawEllipse (glass, 1.4f * s);
            g.drawLine (glass.getRight() - 1.0f * s, glass.getBottom() - 1.0f * s, glass.getRight() + 3.5f * s,
                        glass.getBottom() + 3.5f * s, 1.4f * s);
            g.setFont (juraMediumFont (13.0f));
            g.setColour (st.search.isNotEmpty() ? juce::Colours::white : Colour (0xFF64748B));
            g.drawText (st.search.isNotEmpty() ? st.search : juce::String ("Search shortcuts..."),
                        search.withTrimmedLeft (28.0f * s).withTrimmedRight (8.0f * s), juce::Justification::centredLeft, true);
            content.removeFromTop (8.0f * s);

            // Tabs.
            auto tabs = content.removeFromTop (24.0f * s);
            // Eight equal shares, one per caption, each trimmed by 2 scaled pixels on both sides.
            // A content width of 740 at scale 1 gives shares of 92.5 and tabs of 88.5. The trimmed
            // rectangle is the one stored, so the gaps lie outside the tabs.
            const float tabW = tabs.getWidth() / 8.0f;
            for (int i = 0; i < 8; ++i)
            {
                const auto r = Rectangle<float> (tabs.getX() + i * tabW, tabs.getY(), tabW, tabs.getHeight()).reduced (2.0f * s, 0.0f);
                st.tabRects[(size_t)i] = r;
                const bool on = st.tab == i;
                if (on)
                    fillVertical (g, r, darkened (accent, 0.1f), darkened (accent, 0.45f));
                else
                    fillVertical (g, r, Colour (0xE0101625), Colour (0xF0080C14));
                g.fillRoundedRectangle (r, 4.0f * s);
                g.setColour (on ? darkened (accent, 0.55f) : Colour (0xFF3B475A));
                g.drawRoundedRectangle (r, 4.0f * s, 1.0f * s);
                g.setColour (on ? juce::Colours::white : Colour (0xFF9FB0C6));
                g.setFont (sairaSemiBoldFont (9.0f));
                g.drawText (shortcutTabCaptions()[(size_t)i], r, juce::Justification::centred, false);
            }
            content.removeFromTop (8.0f * s);

            // Filtered before the footer and the column captions are drawn, since both depend on
            // the result: the footer counts the rows that pass the tab and the search, and the key
            // column is measured from them.
            const auto rows = filterShortcutRows (buildShortcutRows (catalog), st.tab, st.search);
            st.shownRows = (int)rows.size();

            // Footer first, so the list takes what is left.
            auto footer = content.removeFromBottom (34.0f * s);
            content.removeFromBottom (8.0f * s);
            g.setColour (Colour (0xFF64748B));
            g.setFont (juraMediumFont (12.0f));
            g.drawText (juce::String (rows.size()) + " commands", footer, juce::Justification::centredLeft, false);
            // Buttons are cut from the right end inwards, so CLOSE is outermost and CUSTOMIZE
            // SHORTCUTS sits 8 scaled pixels to its left. Trimming 3 above and below makes them 28
            // high in the band of 34.
            st.closeButton = footer.removeFromRight (90.0f * s).reduced (0.0f, 3.0f * s);
            footer.removeFromRight (8.0f * s);
            st.customiseButton = footer.removeFromRight (180.0f * s).reduced (0.0f, 3.0f * s);
            chamferedButton (g, st.customiseButton, s, 3.0f, 6.0f, Colour (0xFF1C2534), Colour (0xFF101724), Colour (0xFF475569),
                             Colour (0xFFE2E8F0), "CUSTOMIZE SHORTCUTS", sairaSemiBoldFont (11.0f));
            chamferedButton (g, st.closeButton, s, 3.0f, 6.0f, darkened (accent, 0.1f), darkened (accent, 0.4f),
                             darkened (accent, 0.5f), juce::Colours::white, "CLOSE", sairaSemiBoldFont (11.0f));

            // Column captions.
            const auto keyFont = sairaSemiBoldFont (11.0f);
            // The key column fits the widest key text shown plus 18 scaled pixels of padding, kept
            // between 60 and 220, so it can change with the tab or the search. At scale 1 a widest
            // text of 90 gives 108, and one of 230 stops at 220; text too long for its box is
            // shortened with an ellipsis.
            float keyWidth = 60.0f * s;
            for (const auto& r : rows)
                keyWidth = std::max (keyWidth, (float)keyFont.getStringWidth (r.keys) + 18.0f * s);
            keyWidth = std::min (keyWidth, 220.0f * s);
            auto captions = content.removeFromTop (20.0f * s);
            st.listHeader = captions; // the rows start below it, for the pointer code
            g.setColour (Colour (0xFF0B111C));
            g.fillRect (captions);
            g.setColour (Colour (0x22FFFFFF));
            g.fillRect (captions.withTop (captions.getBottom() - 1.0f));
            g.setColour (Colour (0xFF8A98AD));
            g.setFont (sairaSemiBoldFont (9.0f));
            g.drawText ("SHORTCUT", captions.withWidth (keyWidth).withTrimmedLeft (6.0f * s), juce::Justification::centredLeft, false);
            g.drawText ("ACTION", captions.withTrimmedLeft (keyWidth + 12.0f * s), juce::Justification::centredLeft, false);

            // Rows.
            const auto list = content;
            const float rowH = 32.0f * s;
            drawOverlayScrollBar (g, list, rowH * (float)rows.size(), st, s);
            g.saveState();
            // Rows at either end may be only partly in view, and without the clip they would paint
            // over the captions and the footer. The loop skips rows with continue rather than
            // returning, so the matching restoreState is reached.
            g.reduceClipRegion (list.toNearestInt());
            for (size_t i = 0; i < rows.size(); ++i)
            {
                // Rows slide up by the scroll: with rows 32 high and a scroll of 50, the row with
                // index 2 starts 64 - 50 = 14 below the top of the list. The width is 10 scaled
                // pixels short to keep clear of the scroll bar, which starts 6 from the right
                // edge.
                const auto r = Rectangle<float> (list.getX(), list.getY() + (float)i * rowH - st.scroll, list.getWidth() - 10.0f * s, rowH);
                if (r.getBottom() < list.getY() || r.getY() > list.getBottom())
                    continue;
                // The stripe follows the row's index in the list, not its place on screen, so the
                // stripes move with their rows while scrolling.
                if (i % 2 == 1)
                {
                    fillVertical (g, r, Colour (0xFF1C2534), Colour (0xFF101724));
                    g.fillRect (r);
                }
                const auto box = Rectangle<float> (r.getX() + 6.0f * s, r.getY() + 5.0f * s, keyWidth - 6.0f * s, rowH - 10.0f * s);
                g.setColour (Colour (0xFF3B475A));
                g.drawRoundedRectangle (box, 4.0f * s, 1.0f * s);
                g.setColour (Colour (0xFFE2E8F0));
                g.setFont (keyFont);
                g.drawText (rows[i].keys, box, juce::Justification::centred, true);
                g.setColour (Colour (0xFFB6C2D4));
                g.setFont (juraMediumFont (13.0f));
                g.drawText (rows[i].action, r.withTrimmedLeft (keyWidth + 12.0f * s), juce::Justification::centredLeft, true);
            }
            g.restoreState();
        }

        // Shared by the tool key boxes and the modifier buttons. The slot knows nothing of
        // bindings: the caller's colours and caption carry the state. The caption is drawn without
        // an ellipsis, so it has to be short.
        void drawKeySlot (juce::Graphics& g, Rectangle<float> slot, float s, Colour fill, Colour text, const juce::String& caption)
        {
            g.setColour (fill);
            g.fillRoundedRectangle (slot, 5.0f * s);
            g.setColour (text);
            g.setFont (sairaSemiBoldFont (11.0f));
            g.drawText (caption, slot, juce::Justification::centred, false);
        }

        void drawCustomiseFace (juce::Graphics& g, Rectangle<float> card, Rectangle<float> content, ShortcutsOverlayState& st,
                                const ToolCatalog& catalog, float s, Colour accent)
        {
            // Drawn from the card rather than from content, so the strip reaches the card's edges.
            // Content begins 20 scaled pixels inside the card and the title band below takes 44,
            // so a height of 64 ends the strip exactly where the title band ends.
            auto strip = card.withHeight (64.0f * s);
            fillVertical (g, strip, Colour (0xF2141418), Colour (0xF2121216));
            g.fillRoundedRectangle (strip, 8.0f * s);
            auto text = content.removeFromTop (44.0f * s);
            // Stored while text still covers both title lines. The title then cuts away the upper
            // 22 scaled pixels, and the two remarks share the lower line, one aligned right and
            // one left.
            st.moveGrip = text;
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (18.0f));
            g.drawText ("Customize Shortcuts", text.removeFromTop (22.0f * s), juce::Justification::centredLeft, false);
            g.setColour (Colour (0xFF64748B));
            g.setFont (juraMediumFont (11.0f));
            g.drawText ("Click to rebind  |  RClick clear  |  Esc cancel", text, juce::Justification::centredRight, false);
            g.setColour (Colour (0xFFFBBF24));
            g.setFont (juraSemiBoldFont (12.0f));
            g.drawText ("Work in progress - rebinding may cause unexpected interactions", text, juce::Justification::centredLeft, false);
            content.removeFromTop (10.0f * s);

            // Keys and Modifiers tabs.
            auto tabRow = content.removeFromTop (28.0f * s);
            const float tabW = 160.0f * s, gap = 6.0f * s;
            // Centres the pair with its gap: the first tab starts one tab width and half a gap
            // left of the middle. At scale 1 with the middle at 400, the tabs run from 237 to 397
            // and from 403 to 563.
            const float x0 = tabRow.getCentreX() - tabW - gap / 2.0f;
            const char* captions[] = {"Keys", "Modifiers"};
            for (int i = 0; i < 2; ++i)
            {
                const auto r = Rectangle<float> (x0 + (float)i * (tabW + gap), tabRow.getY(), tabW, tabRow.getHeight());
                st.tabRects[(size_t)i] = {};
                st.customiseTabRects[(size_t)i] = r;
                const bool on = st.customiseTab == i;
                const auto path = chamferedPanelPath (r, 4.0f * s, 7.0f * s);
                if (on)
                    fillVertical (g, r, darkened (accent, 0.1f), darkened (accent, 0.4f));
                else
                    fillVertical (g, r, Colour (0xE0080C14), Colour (0xF0040810));
                g.fillPath (path);
                g.setColour (on ? juce::Colours::white.withAlpha (0.18f) : Colour (0x15FFFFFF));
                g.fillRect (r.withHeight (1.2f * s).reduced (7.0f * s, 0.0f));
                if (!on)
                {
                    g.setColour (Colour (0xFF475569));
                    g.strokePath (path, juce::PathStrokeType (0.8f * s));
                }
                g.setColour (on ? juce::Colours::white : Colour (0xFF94A3B8));
                g.setFont (juraSemiBoldFont (14.0f));
                g.drawText (captions[i], r, juce::Justification::centred, false);
            }
            content.removeFromTop (10.0f * s);

            // Footer.
            auto footer = content.removeFromBottom (36.0f * s);
            content.removeFromBottom (8.0f * s);
            // Asked once per paint for the whole catalogue and shown on both tabs, so a clash
            // among the modifiers is visible even while the Keys tab is open.
            const bool conflicts = catalog.hasModifierConflicts();
            st.doneButton = footer.removeFromRight (110.0f * s).reduced (0.0f, 3.0f * s);
            footer.removeFromRight (8.0f * s);
            st.resetButton = footer.removeFromRight (150.0f * s).reduced (0.0f, 3.0f * s);
            chamferedButton (g, st.resetButton, s, 3.0f, 6.0f, Colour (0xFF5F1A1A), Colour (0xFF3F0D0D),
                             Colour (0xFFEF4444).withAlpha (0.4f), Colour (0xFFFCA5A5), "Reset Defaults", juraSemiBoldFont (14.0f));
            // During a conflict Done is only drawn dimmed; its rectangle is already stored, so the
            // press code still sees presses on it and has to decide what they do. The red line
            // takes the place of st.status, which stays hidden until the conflict is resolved.
            if (conflicts)
            {
                chamferedButton (g, st.doneButton, s, 3.0f, 6.0f, Colour (0xE0101820), Colour (0xF0040810), Colour (0xFF475569),
                                 Colour (0xFF94A3B8), "Done", juraSemiBoldFont (14.0f));
                g.setColour (Colour (0xFFEF4444));
                g.setFont (juraSemiBoldFont (12.0f));
                g.drawText ("Resolve modifier conflicts to continue", footer, juce::Justification::centredLeft, true);
            }
            else
            {
                chamferedButton (g, st.doneButton, s, 3.0f, 6.0f, darkened (accent, 0.1f), darkened (accent, 0.4f),
                                 darkened (accent, 0.5f), juce::Colours::white, "Done", juraSemiBoldFont (14.0f));
                if (st.status.isNotEmpty())
                {
                    g.setColour (Colour (0xFFFBBF24));
                    g.setFont (juraMediumFont (12.0f));
                    g.drawText (st.status, footer, juce::Justification::centredLeft, true);
                }
            }

            // This face has no column captions, but the bottom of listHeader still marks where the
            // list starts. A band of zero height at the top of content keeps that meaning. Both
            // rectangles are taken before the Modifiers tab cuts its hint line off content.
            st.listHeader = content.withHeight (0.0f);
            st.listArea = content;
            g.saveState();
            g.reduceClipRegion (content.toNearestInt());
            int i = 0;
            if (st.customiseTab == 0)
            {
                const float rowH = 38.0f * s;
                drawOverlayScrollBar (g, content, rowH * (float) catalog.tools.size(), st, s);
                for (const auto& [id, tool] : catalog.tools)
                {
                    const auto r = Rectangle<float> (content.getX(), content.getY() + (float)i * rowH - st.scroll, content.getWidth(), rowH);
                    // A capture belongs to one tool and to one of its two slots. The whole row is
                    // highlighted here, in place of its stripe; captureAlternate picks the slot
                    // further down.
                    const bool captured = st.captureArmed && st.captureToolId == id;
                    if (captured)
                    {
                        g.setColour (Colour (0xFF1E3A5F));
                        g.fillRect (r);
                    }
                    else if (i % 2 == 1)
                    {
                        g.setColour (Colour (0x0CFFFFFF));
                        g.fillRect (r);
                    }
                    // Counted before the visibility test: the tools are walked by id, so i is the
                    // only row position. Were it advanced after the continue, a skipped row would
                    // leave its successors one place too high.
                    ++i;
                    if (r.getBottom() < content.getY() || r.getY() > content.getBottom())
                        continue;
                    g.setColour (juce::Colours::white);
                    g.setFont (juraMediumFont (13.0f));
                    g.drawText (tool.name, r.withTrimmedLeft (12.0f * s), juce::Justification::centredLeft, true);
                    const bool isDefault = catalog.isToolKeyDefault (id);
                    // One answer for the tool colours both of its boxes: slate while its keys are
                    // the defaults, blue once they are changed.
                    const Colour bound = isDefault ? Colour (0xFF334155) : Colour (0xFF2563EB);
                    // The two key boxes are 60 wide with a gap of 10 and end 20 short of the row's
                    // right edge, clear of the scroll bar. At scale 1 with that edge at 740 they
                    // span 590 to 650 and 660 to 720.
                    const auto first = Rectangle<float> (r.getRight() - 150.0f * s, r.getCentreY() - 12.0f * s, 60.0f * s, 24.0f * s);
                    const auto second = first.translated (70.0f * s, 0.0f);
                    // Cut to the list area, so the part of a row scrolled under the tabs or the
                    // footer takes no press there. A box wholly outside becomes empty, and rows
                    // skipped above are not stored at all, so positions in keyRows need not match
                    // positions in the catalogue; toolId identifies the row.
                    st.keyRows.push_back ({id, r.getIntersection (content), first.getIntersection (content), second.getIntersection (content)});
                    auto upper = [] (int c) { return juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)c)); };
                    // The capture is tested first, so the slot waiting for a key shows dots
                    // whatever it holds now. A key of 0 means unbound: a missing primary key is
                    // flagged in red as none, while a missing alternate is just an offer to add
                    // one.
                    if (captured && !st.captureAlternate)
                        drawKeySlot (g, first, s, accent, juce::Colours::white, "...");
                    else if (tool.key == 0)
                        drawKeySlot (g, first, s, Colour (0x40EF4444), Colour (0xFFEF4444), "none");
                    else
                        drawKeySlot (g, first, s, bound, juce::Colours::white, upper (tool.key));
                    if (captured && st.captureAlternate)
                        drawKeySlot (g, second, s, accent, juce::Colours::white, "...");
                    else if (tool.altKey == 0)
                        drawKeySlot (g, second, s, Colour (0x20FFFFFF), Colour (0xFF64748B), "+");
                    else
                        drawKeySlot (g, second, s, bound, juce::Colours::white, upper (tool.altKey));
                }
            }
            else
            {
                // Taken off content before the scroll bar is drawn, so the view height, the
                // largest scroll and the first row's position are all worked out from the space
                // below this line.
                auto line = content.removeFromTop (22.0f * s);
                g.setFont (juraMediumFont (12.0f));
                g.setColour (juce::Colours::white);
                g.drawText ("Click modifier to cycle: ", line.withTrimmedLeft (12.0f * s), juce::Justification::centredLeft, false);
                g.setColour (Colour (0xFF94A3B8));
                // One sentence drawn in two colours: the second part starts where the first ends,
                // found by measuring the same words in the same font. The literal and the font
                // have to match those of the first part, or the pieces drift apart.
                g.drawText ("Ctrl / Alt / Shift", line.withTrimmedLeft (12.0f * s + (float)juraMediumFont (12.0f).getStringWidth ("Click modifier to cycle: ")),
                            juce::Justification::centredLeft, false);
                const float rowH = 44.0f * s;
                drawOverlayScrollBar (g, content, rowH * (float) catalog.modifierBindings.size(), st, s);
                for (const auto& [id, binding] : catalog.modifierBindings)
                {
                    const auto r = Rectangle<float> (content.getX(), content.getY() + (float)i * rowH - st.scroll, content.getWidth(), rowH);
                    const bool clash = catalog.modifierConflicts (id);
                    // A clash outranks the stripe: the row turns red whether its index is odd or
                    // even, and the note below the name tells which action it collides with
                    // instead of showing the usual hint.
                    if (clash || i % 2 == 1)
                    {
                        g.setColour (clash ? Colour (0x30EF4444) : Colour (0x0CFFFFFF));
                        g.fillRect (r);
                    }
                    ++i;
                    g.setColour (juce::Colours::white);
                    g.setFont (juraMediumFont (13.0f));
                    // The name sits at the bottom of the upper part and the note at the top of the
                    // lower one, so they meet at a shared line. In a row of 44 at scale 1 that
                    // line is 22 + 4 = 26 down, leaving 18 for the note.
                    g.drawText (binding.name, r.withTrimmedLeft (12.0f * s).withHeight (rowH / 2.0f + 4.0f * s), juce::Justification::bottomLeft, true);
                    juce::String note = binding.hint;
                    if (clash)
                        note = "Conflicts with " + catalog.getConflictingActionLabel (id);
                    g.setColour (clash ? Colour (0xFFEF4444) : Colour (0xFF64748B));
                    g.setFont (juraMediumFont (11.0f));
                    g.drawText (note, r.withTrimmedLeft (12.0f * s).withTrimmedTop (rowH / 2.0f + 4.0f * s), juce::Justification::topLeft, true);
                    const auto box = Rectangle<float> (r.getRight() - 100.0f * s, r.getCentreY() - 12.0f * s, 80.0f * s, 24.0f * s);
                    st.modifierRows.push_back ({id, r, box});
                    drawKeySlot (g, box, s, catalog.isModifierDefault (id) ? Colour (0xFF334155) : Colour (0xFF2563EB),
                                 juce::Colours::white, getBindingModifierLabel (binding));
                }
            }
            g.restoreState();
        }
    } // namespace

    void drawShortcutOverlay (juce::Graphics& g, juce::Rectangle<float> roll, ShortcutsOverlayState& st,
                              const ToolCatalog& catalog, float s, juce::Colour accent)
    {
        // Cleared before anything is drawn, because each face stores only its own controls and the
        // return below stores none. Rectangles left from the other face would otherwise still
        // answer presses. The two row lists are appended to while painting, so without the clear
        // they would grow with each paint.
        st.tabRects = {};
        st.customiseButton = st.closeButton = st.resetButton = st.doneButton = st.listHeader = st.card = st.listArea = {};
        st.moveGrip = st.scrollTrack = st.scrollThumb = {};
        st.customiseTabRects = {};
        st.keyRows.clear();
        st.modifierRows.clear();
        g.setColour (Colour (0xCC000000));
        g.fillRect (roll);
        // The card wants 780 by 720 scaled pixels but leaves at least 40 unscaled pixels of the
        // roll free in each direction: a roll 600 wide allows 560. A roll of 40 or less in either
        // direction gets the dimming alone, and st.card stays empty.
        const float w = std::min (780.0f * s, roll.getWidth() - 40.0f), h = std::min (720.0f * s, roll.getHeight() - 40.0f);
        if (w <= 0.0f || h <= 0.0f)
            return;
        // A moved card stays whole inside the roll; the offset kept is the one shown.
        const auto centred = Rectangle<float> (w, h).withCentre (roll.getCentre());
        // The limits are the free space on each side of the centred card: 780 in a roll of 1000
        // leaves 110, so x stays within -110 and 110. std::clamp needs its lower limit not above
        // the upper one, which holds because the card was sized smaller than the roll.
        st.offset = { std::clamp (st.offset.x, roll.getX() - centred.getX(), roll.getRight() - centred.getRight()),
                      std::clamp (st.offset.y, roll.getY() - centred.getY(), roll.getBottom() - centred.getBottom()) };
        const auto card = centred + st.offset;
        st.card = card;
        const float corner = 8.0f * s;
        g.setColour (Colour (0x55000000));
        g.fillRoundedRectangle (card.translated (0.0f, 3.0f * s), corner);
        fillVertical (g, card, Colour (0xF4141C2C), Colour (0xF40B111C));
        g.fillRoundedRectangle (card, corner);
        g.setColour (Colour (0x2AFFFFFF));
        g.drawRoundedRectangle (card, corner, s);
        g.setColour (Colour (0x12FFFFFF));
        // A highlight one pixel high, just under the top edge; it is inset by the corner radius so
        // it stays off the rounded corners.
        g.fillRect (card.reduced (corner, 0.0f).withHeight (1.0f).translated (0.0f, 1.0f));

        const auto content = card.reduced (20.0f * s);
        // Only the face drawn here fills in its controls, so after this paint the pointer code
        // finds the other face's own buttons and rows empty.
        if (st.editMode)
            drawCustomiseFace (g, card, content, st, catalog, s, accent);
        else
            drawListFace (g, content, st, catalog, s, accent);
    }
} // namespace quillotone
