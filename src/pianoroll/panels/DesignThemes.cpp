/*
 * Draws the THEMES tab: theme cards, the saved themes line, an optional name entry, the colour
 * slots and the editor for the selected slot. drawThemesTab moves one cursor from top to bottom
 * and records hit zones as it paints, so a block that appears or vanishes shifts the ones below it
 * together with their zones. Swatches and gradients are read from the registry's current theme,
 * while the selected slot, the selected stop and the colour being edited come from the slot editor
 * held in the panel's design state. The lookups next to it decide which cards appear, which saved
 * theme counts as loaded and which colour a slot shows.
 */
#include "pianoroll/panels/DesignThemes.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/settings/DesignEditing.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "settings/ThemeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designpanel
{
    namespace
    {
        // Indexed by slot, in the order the cells are laid out. slotColour goes from slot to theme
        // field through themeSlotTarget, so reordering these labels requires the same change in
        // that mapping.
        constexpr const char* slotLabels[themeSlotCount] = {"Roll", "Grid", "Lanes", "Notes", "Accent", "Acc 2", "On",
                                                            "Playhead", "Top Bar", "Toolbar", "Ruler", "Ruler Alt", "Button", "Nav"};

        // One pixel high at any scale. It does not touch the cursor; callers add the spacing
        // around it.
        void divider (juce::Graphics& g, float x, float y, float w)
        {
            g.setColour (juce::Colour (0xFF2C374Bu));
            g.fillRect (juce::Rectangle<float> (x, y, w, 1.0f));
        }

        // The gradient across r, top to bottom (vertical) or left to right.
        void fillStops (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<ColourStop>& stops, bool vertical)
        {
            // front() and back() below need at least one stop, so an empty list is painted black
            // and left there.
            if (stops.empty())
            {
                g.setColour (juce::Colours::black);
                g.fillRect (r);
                return;
            }
            // A single stop means a flat colour; its position plays no part.
            if (stops.size() == 1)
            {
                g.setColour (juce::Colour (stops.front().colour));
                g.fillRect (r);
                return;
            }
            // The first and last stops take the two ends of r, and their stored positions are not
            // read. The list must therefore be ordered by position.
            juce::ColourGradient grad (juce::Colour (stops.front().colour), r.getX(), r.getY(), juce::Colour (stops.back().colour),
                                       vertical ? r.getX() : r.getRight(), vertical ? r.getBottom() : r.getY(), false);
            // The stops between the ends go in at their own positions. The clamp keeps them off 0
            // and 1, because a colour added at 0 would replace the gradient's first colour.
            for (size_t i = 1; i + 1 < stops.size(); ++i)
                grad.addColour (std::clamp ((double) stops[i].position, 0.001, 0.999), juce::Colour (stops[i].colour));
            g.setGradientFill (grad);
            g.fillRect (r);
        }

        // Slot 0 has the roll gradient, and any other number returns the note gradient. Callers
        // have to check isGradientSlot before they use the result for a slot.
        std::vector<ColourStop> slotGradient (const ThemeColours& t, int slot)
        {
            return slot == 0 ? getThemeGradientStops (t) : themeNoteGradientStops (t);
        }

        // Paints a miniature of the theme in the upper 44 s of the card, made of background, two
        // notes, two grid lines and an accent bar, with the name in the rest. The colours come
        // from t itself, so a card shows its own theme whichever one is current.
        void drawCard (juce::Graphics& g, juce::Rectangle<float> card, const ThemeColours& t, bool active, float s)
        {
            const auto swatch = card.withHeight (44.0f * s);
            const auto accent = juce::Colour (themeAccent (t));
            // The glow is painted first so that the swatch covers its inner part and it shows
            // around the edge only.
            if (active)
            {
                juce::Path glow;
                glow.addRoundedRectangle (swatch, 5.0f);
                // The shadow radius is a whole number, rounded from the scale: 6 s at scale 1.25
                // is 7.5 and becomes 8.
                juce::DropShadow (accent.withAlpha (0.4f), (int) std::round (6.0f * s), {}).drawForPath (g, glow);
            }
            g.setColour (juce::Colour (themeBackground (t)));
            g.fillRoundedRectangle (swatch, 5.0f);
            const auto note = juce::Colour (themeNoteColour (t));
            g.setColour (note);
            g.fillRoundedRectangle ({swatch.getX() + 4.0f * s, swatch.getY() + 6.0f * s, 18.0f * s, 4.0f * s}, 1.5f);
            g.setColour (note.withAlpha (0.6f));
            g.fillRoundedRectangle ({swatch.getX() + 12.0f * s, swatch.getY() + 14.0f * s, 14.0f * s, 4.0f * s}, 1.5f);
            g.setColour (juce::Colour (t.gridLine));
            // Offsets from the swatch's top. They scale with s, but the lines stay one pixel
            // thick.
            for (float h : {22.0f, 30.0f})
                g.fillRect (juce::Rectangle<float> (swatch.getX() + 4.0f * s, swatch.getY() + h * s, swatch.getWidth() - 8.0f * s, 1.0f));
            g.setColour (accent);
            g.fillRoundedRectangle ({swatch.getX() + 4.0f * s, swatch.getBottom() - 8.0f * s, swatch.getWidth() - 8.0f * s, 3.0f * s}, 1.5f);
            if (active)
            {
                g.setColour (accent.withAlpha (0.9f));
                g.drawRoundedRectangle (swatch, 5.0f, 2.0f);
            }
            else
            {
                g.setColour (juce::Colour (0x30FFFFFFu));
                g.drawRoundedRectangle (swatch, 5.0f, 0.8f);
            }
            g.setFont (juraMediumFont (9.0f));
            g.setColour (active ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
            // The last argument allows an ellipsis, so a long name is shortened to the card's
            // width.
            g.drawText (t.name, card.withTrimmedTop (44.0f * s), juce::Justification::centredTop, true);
        }

        // Paints the box in dimmed colours when nothing is saved. When the current theme matches a
        // saved one, a strip of five of that theme's colours precedes the text.
        void drawSavedBox (juce::Graphics& g, juce::Rectangle<float> box, const ThemeRegistry& registry,
                           const std::vector<SavedTheme>& saved, float s)
        {
            const bool none = saved.empty();
            g.setColour (juce::Colour (0xFF141C2Au));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (juce::Colour (none ? 0xFF1E293Bu : 0xFF334155u));
            g.drawRoundedRectangle (box, 3.0f, 0.8f);
            // Running left edge of the content. Without a match the text starts here, at 6 s; with
            // one, the five 9.5 s steps and the 5 s gap push it to 58.5 s.
            float tx = box.getX() + 6.0f * s;
            const int matched = matchedSavedTheme (registry, saved);
            if (matched >= 0)
            {
                const auto& t = saved[(size_t) matched].theme;
                // The strip shows the colours stored in the saved theme, not those of the
                // registry's current one, which can differ because the match goes by name.
                for (auto c : {t.background, t.headerBg, t.accent, t.noteDefault, t.gridLine})
                {
                    g.setColour (juce::Colour (c));
                    g.fillRoundedRectangle ({tx, box.getCentreY() - 5.0f * s, 8.0f * s, 10.0f * s}, 1.5f);
                    tx += 9.5f * s;
                }
                tx += 5.0f * s;
            }
            g.setFont (juraMediumFont (9.5f));
            g.setColour (juce::Colour (none ? 0xFF475569u : 0xFFCBD5E1u));
            // The 14 s kept free on the right hold the arrow, which reaches from 12.5 s to 5.5 s
            // before the box's edge.
            g.drawText (savedThemesText (registry, saved), juce::Rectangle<float> (tx, box.getY(), box.getRight() - 14.0f * s - tx, box.getHeight()),
                        juce::Justification::centredLeft, true);
            const float cx = box.getRight() - 9.0f * s, cy = box.getCentreY();
            g.setColour (juce::Colour (none ? 0xFF475569u : 0xFF94A3B8u));
            // Two strokes meeting at the lower middle form the down arrow of a drop-down.
            g.drawLine (cx - 3.5f * s, cy - 1.75f * s, cx, cy + 1.75f * s, 1.2f);
            g.drawLine (cx, cy + 1.75f * s, cx + 3.5f * s, cy - 1.75f * s, 1.2f);
        }

        // The points are given on a 24 by 24 grid, then scaled and moved into a centred square of
        // 14/24 of r's height: a height of 26 gives a square of about 15.2.
        void drawPipette (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
        {
            juce::Path tip, bulb;
            tip.startNewSubPath (4.0f, 20.0f);
            tip.lineTo (14.0f, 10.0f);
            bulb.startNewSubPath (12.0f, 8.0f);
            bulb.lineTo (16.0f, 12.0f);
            bulb.startNewSubPath (14.0f, 6.0f);
            bulb.quadraticTo (18.0f, 2.0f, 21.0f, 5.0f);
            bulb.quadraticTo (22.0f, 7.0f, 18.0f, 10.0f);
            bulb.closeSubPath();
            const float size = r.getHeight() * 14.0f / 24.0f;
            const auto box = juce::Rectangle<float> (size, size).withCentre (r.getCentre());
            const auto t = juce::AffineTransform::scale (size / 24.0f).translated (box.getX(), box.getY());
            g.setColour (colour);
            g.strokePath (tip, juce::PathStrokeType (2.4f), t);
            g.strokePath (bulb, juce::PathStrokeType (1.6f), t);
        }
    } // namespace

    // Returns registry indices in display order, not positions on the screen. The tab stores them
    // as the sub value of the card zones, so a press leads to the right theme even though some
    // themes are left out.
    std::vector<int> visibleThemeCards (const ThemeRegistry& registry)
    {
        std::vector<int> out;
        // At most the first 24 registry entries are considered; the custom theme is handled apart
        // from this limit.
        const int count = std::min ((int) registry.themes.size(), 24);
        const int custom = ThemeRegistry::getCustomIndex();
        for (int i = 0; i < count; ++i)
        {
            // Skipped here and appended after the loop, which puts the custom theme last wherever
            // it stands in the registry and keeps it from being listed twice.
            if (i == custom)
                continue;
            const auto& name = registry.themes[(size_t) i].name;
            // These three stay hidden until one of them is current: with "Slate" selected its card
            // appears while "Ember" and "Neon" remain out.
            if ((name == "Ember" || name == "Slate" || name == "Neon") && i != registry.current)
                continue;
            out.push_back (i);
        }
        // The size check leaves the custom card out when the registry is too short to contain that
        // index.
        if ((int) registry.themes.size() > custom)
            out.push_back (custom);
        return out;
    }

    // Gives the index in saved of the theme loaded into the custom entry, or -1. The comparison is
    // by name alone, so changed colours do not break the match, and of two saved themes with the
    // same name the first one wins.
    int matchedSavedTheme (const ThemeRegistry& registry, const std::vector<SavedTheme>& saved)
    {
        // Both tests come before getCurrent is used: a current theme outside the custom entry
        // cannot match, and neither can an index beyond the end of the registry.
        if (registry.current != ThemeRegistry::getCustomIndex() || (int) registry.themes.size() <= registry.current)
            return -1;
        const auto& name = registry.getCurrent().name;
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i].theme.name == name)
                return (int) i;
        return -1;
    }

    // Picks the matched theme's name first, then the text for an empty list, then the count: "1
    // saved theme" but "3 saved themes".
    juce::String savedThemesText (const ThemeRegistry& registry, const std::vector<SavedTheme>& saved)
    {
        if (const int m = matchedSavedTheme (registry, saved); m >= 0)
            return saved[(size_t) m].theme.name;
        if (saved.empty())
            return "No saved themes yet";
        return juce::String ((int) saved.size()) + (saved.size() == 1 ? " saved theme" : " saved themes");
    }

    // A slot out of range gets the nearest end's label instead of reading outside the table.
    const char* slotLabel (int slot) { return slotLabels[std::clamp (slot, 0, themeSlotCount - 1)]; }

    // Gives the packed colour a slot's swatch shows. For the optional fields, 0 stands for not set
    // and a fallback is returned, so the swatch shows a colour even if the theme leaves that field
    // empty.
    juce::uint32 slotColour (const ThemeColours& t, int slot)
    {
        auto orElse = [] (juce::uint32 c, juce::uint32 fallback) { return c != 0 ? c : fallback; };
        // The cases are target numbers, not slot numbers; themeSlotTarget does the translation. A
        // target without a case yields 0, which is transparent black.
        switch (themeSlotTarget (slot))
        {
            case 0: return t.background;
            case 1: return t.headerBg;
            case 2: return t.accent;
            case 3: return t.accent2;
            case 4: return t.noteDefault;
            case 5: return t.gridLine;
            case 6: return t.playheadColor;
            case 7: return t.playColor;
            case 8: return orElse (t.buttonBg, themeButtonColour (t));
            case 10: return orElse (t.navBar, 0xFF080D18u);
            case 11: return orElse (t.laneBg, themePanelShade (t));
            case 12: return orElse (t.rulerBg, t.headerBg);
            case 13: return orElse (t.toolbarBg, t.background);
            case 14: return orElse (t.topBarBg, themeTopBarColour (t));
            default: return 0;
        }
    }

    // Colour at a position from 0 to 1 along the stops. It treats empty lists, single stops and
    // inner stops the way fillStops does, so a sampled colour agrees with the painted bar; a
    // change to one has to be made in the other.
    juce::Colour gradientColourAt (const std::vector<ColourStop>& stops, float position)
    {
        if (stops.empty())
            return juce::Colours::black;
        if (stops.size() == 1)
            return juce::Colour (stops.front().colour);
        // The gradient runs along a line of length 1. Sampling goes by proportion, so the length
        // itself has no effect.
        juce::ColourGradient grad (juce::Colour (stops.front().colour), 0.0f, 0.0f, juce::Colour (stops.back().colour), 1.0f, 0.0f, false);
        for (size_t i = 1; i + 1 < stops.size(); ++i)
            grad.addColour (std::clamp ((double) stops[i].position, 0.001, 0.999), juce::Colour (stops[i].colour));
        // Positions outside the range give the colour of the nearer end.
        return grad.getColourAtPosition (std::clamp ((double) position, 0.0, 1.0));
    }

    // Returns the y below the last block drawn. The height depends on the number of cards, an open
    // name entry, the kind of slot selected and whether there is an editor, so callers cannot
    // assume a fixed value.
    float drawThemesTab (juce::Graphics& g, const RollFrame& f, HitZones& zones, float x0, float y, float Wc)
    {
        auto& panels = *f.panels;
        auto& st = panels.designState;
        const float s = f.uiScale;
        auto& registry = ThemeRegistry::instance();
        const auto& theme = registry.getCurrent();
        const juce::Colour accent (f.colours.accent);
        RowCursor c {g, zones, x0, y, Wc, s, accent};

        // 1-3. The theme cards.
        sectionLabel (c, "THEMES");
        const auto cards = visibleThemeCards (registry);
        // Five cards to a row with four 6 s gaps: a width of 524 at scale 1 gives cards 100 wide.
        const float cardW = (Wc - 24.0f * s) / 5.0f, cardH = 60.0f * s;
        for (size_t i = 0; i < cards.size(); ++i)
        {
            // The 66 s row step is the 60 s card plus a 6 s gap. Card 7 lands in column 2 of row
            // 1, both counted from 0.
            const juce::Rectangle<float> card (x0 + (float) (i % 5) * (cardW + 6.0f * s), c.y + (float) (i / 5) * 66.0f * s, cardW, cardH);
            drawCard (g, card, registry.themes[(size_t) cards[i]], cards[i] == registry.current, s);
            // The zone carries the registry index from cards, not i, because hidden themes make
            // the two differ.
            c.record (card, themeCard, cards[i]);
        }
        // Rounds up to whole rows: 5 cards take 1 row, 11 take 3, and none take 0.
        const int rows = ((int) cards.size() + 4) / 5;
        c.y += (float) rows * 66.0f * s + 8.0f * s;
        divider (g, x0, c.y, Wc);
        c.y += 14.0f * s;

        // 4. Saved themes.
        const auto& saved = getSavedThemeList();
        {
            g.setFont (juraSemiBoldFont (13.0f));
            // getCurrentFont returns the font set on the line above, so that has to come first.
            // The measured width decides where the saved themes box starts.
            const float labelW = g.getCurrentFont().getStringWidthFloat ("SAVED THEMES") + 2.0f;
            g.setColour (accent);
            g.drawText ("SAVED THEMES", juce::Rectangle<float> (x0, c.y, labelW, 18.0f * s), juce::Justification::centredLeft, false);
            const juce::Rectangle<float> save (x0 + Wc - 54.0f * s, c.y - 1.0f, 54.0f * s, 18.0f * s);
            g.setColour (accent.withAlpha (0.2f));
            g.fillRoundedRectangle (save, 3.0f);
            g.setColour (accent);
            g.drawRoundedRectangle (save, 3.0f, 0.8f);
            g.setFont (juraSemiBoldFont (10.0f));
            g.drawText ("+ Save", save, juce::Justification::centred, false);
            c.record (save, saveTheme);
            const float bx = x0 + labelW + 8.0f * s;
            // Fills the space between the label and the Save button with 8 s on both sides, and is
            // at least 40 pixels wide even if less room is left.
            const juce::Rectangle<float> box (bx, c.y - 1.0f, std::max (40.0f, save.getX() - 8.0f * s - bx), 18.0f * s);
            drawSavedBox (g, box, registry, saved, s);
            c.record (box, savedThemesBox);
            c.y += 20.0f * s;
        }

        // 5. The name entry.
        if (st.nameEntry != nullptr && st.nameEntry->kind == NameEntry::theme)
        {
            const juce::Rectangle<float> row (x0, c.y, Wc, 22.0f * s);
            g.setColour (juce::Colour (0xFF1E293Bu));
            g.fillRoundedRectangle (row, 3.0f);
            g.setColour (accent);
            g.drawRoundedRectangle (row, 3.0f, 1.0f);
            g.setFont (juraMediumFont (11.0f));
            g.setColour (juce::Colours::white);
            // "My Theme" stands in while nothing has been typed, and the underscore serves as the
            // caret. Both exist in the drawn string only; the entry's text is not changed.
            g.drawText ((st.nameEntry->text.isEmpty() ? juce::String ("My Theme") : st.nameEntry->text) + "_", row.withTrimmedLeft (6.0f),
                        juce::Justification::centredLeft, true);
            const juce::Rectangle<float> ok (row.getRight() - 3.0f - 36.0f * s, row.getY() + 2.0f, 36.0f * s, 18.0f * s);
            g.setColour (accent.withAlpha (0.3f));
            g.fillRoundedRectangle (ok, 3.0f);
            g.setColour (accent);
            g.setFont (juraSemiBoldFont (10.0f));
            g.drawText ("OK", ok, juce::Justification::centred, false);
            // The OK button is the one zone of this row; the text area itself is not recorded.
            c.record (ok, nameOk);
            c.y += 26.0f * s;
        }

        // 6-7. The colour slots.
        c.y += 8.0f * s;
        divider (g, x0, c.y, Wc);
        c.y += 14.0f * s;
        sectionLabel (c, "CUSTOM COLORS");
        auto* slots = st.slots;
        // Loads the selected slot into the editor on the first paint that has one, and again if
        // the flag has been cleared in the meantime. It stands ahead of the reads of slot, target
        // and edited further down.
        if (slots != nullptr && !st.colourLoaded)
        {
            slots->selectSlot (slots->slot); // the editor always shows the selected slot
            st.colourLoaded = true;
        }
        // Without an editor the first slot counts as selected, so the cells and the editing row
        // can still be drawn.
        const int selected = slots != nullptr ? slots->slot : 0;
        {
            const float cellW = (Wc - 24.0f * s) / 7.0f, cellH = 24.0f * s;
            // Set before the loop because the label widths are measured with the current font.
            g.setFont (juraSemiBoldFont (9.0f));
            float widest = 0.0f;
            for (auto* label : slotLabels)
                widest = std::max (widest, g.getCurrentFont().getStringWidthFloat (label));
            // One swatch width for all cells, so that the labels line up. It is what the widest
            // label leaves, at most 40 % of the cell, at least 10 pixels, and rounded to whole
            // pixels. With a cell of 80 and a widest label of 45, the smaller of 32 and 80 - 45 -
            // 16.5 = 18.5 is taken and becomes 19.
            const float S = std::round (std::max (10.0f, std::min (0.4f * cellW, cellW - widest - 2.5f - 8.0f - 6.0f)));
            for (int i = 0; i < themeSlotCount; ++i)
            {
                const juce::Rectangle<float> cell (x0 + (float) (i % 7) * (cellW + 4.0f), c.y + (float) (i / 7) * (cellH + 4.0f), cellW, cellH);
                g.setColour (juce::Colour (0xFF0B0F18u));
                g.fillRoundedRectangle (cell, 3.0f);
                const auto inset = cell.reduced (2.5f);
                const auto swatch = inset.withWidth (S);
                // Slots that can hold a gradient show it top to bottom. With a single stop,
                // fillStops paints a flat swatch here too.
                if (isGradientSlot (i))
                    fillStops (g, swatch, slotGradient (theme, i), true);
                else
                {
                    g.setColour (juce::Colour (slotColour (theme, i)));
                    g.fillRect (swatch);
                }
                g.setColour (juce::Colour (0x40FFFFFFu));
                g.drawRect (swatch, 1.0f);
                const bool on = i == selected;
                g.setColour (on ? juce::Colours::white : juce::Colour (0x30FFFFFFu));
                g.drawRoundedRectangle (cell, 3.0f, on ? 1.5f : 0.7f);
                g.setFont (on ? juraSemiBoldFont (9.0f) : juraMediumFont (9.0f));
                g.setColour (on ? juce::Colours::white : juce::Colour (0xFFCBD5E1u));
                // The text starts after the 2.5 inset, the swatch and a gap of 8, the same amounts
                // that were subtracted when S was worked out.
                g.drawText (slotLabels[i], cell.withTrimmedLeft (2.5f + S + 8.0f), juce::Justification::centredLeft, true);
                c.record (cell, colourSlot, i);
            }
            // The step allows for two rows of seven cells. More than fourteen slots would need a
            // larger one, or the third row would run into the editing row.
            c.y += 2.0f * 24.0f * s + 4.0f * s + 10.0f * s;
        }

        // 8. The editing row.
        const bool gradientSlot = isGradientSlot (selected);
        // For a slot without gradients this holds the note gradient and means nothing; hasGradient
        // below keeps it from being used.
        const auto stops = slotGradient (theme, selected);
        // It takes two stops to count as a gradient. A gradient slot with fewer shows as "Solid",
        // without the bar and its handles.
        const bool hasGradient = gradientSlot && stops.size() >= 2;
        {
            const float rowH = 20.0f * s;
            g.setFont (juraSemiBoldFont (9.5f));
            g.setColour (juce::Colour (0xFF94A3B8u));
            g.drawText ("EDITING", juce::Rectangle<float> (x0, c.y, 56.0f * s, rowH), juce::Justification::centredLeft, false);
            g.setFont (juraSemiBoldFont (12.0f));
            g.setColour (juce::Colours::white);
            g.drawText (slotLabel (selected), juce::Rectangle<float> (x0 + 58.0f * s, c.y, 90.0f * s, rowH), juce::Justification::centredLeft, true);
            if (gradientSlot)
            {
                // The left button is the right one moved by its own width, so the two touch and
                // read as one switch.
                const juce::Rectangle<float> grad (x0 + Wc - 70.0f * s, c.y, 70.0f * s, rowH), solid = grad.translated (-70.0f * s, 0.0f);
                for (int k = 0; k < 2; ++k)
                {
                    const auto r = k == 0 ? solid : grad;
                    // k = 1 is the gradient button. Comparing that with hasGradient lights exactly
                    // one of the two.
                    const bool active = (k == 1) == hasGradient;
                    juce::Path shape;
                    // The four flags are top left, top right, bottom left and bottom right, so the
                    // buttons are rounded on their outer sides and square where they meet.
                    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.0f, 3.0f, k == 0, k == 1, k == 0, k == 1);
                    g.setColour (active ? accent.withAlpha (0.85f) : juce::Colour (0xFF0D1117u));
                    g.fillPath (shape);
                    g.setColour (juce::Colour (0xFF334155u));
                    g.strokePath (shape, juce::PathStrokeType (0.7f));
                    g.setFont (active ? juraSemiBoldFont (10.0f) : juraMediumFont (10.0f));
                    g.setColour (active ? ensureReadableTextColour (juce::Colours::white, accent) : juce::Colour (0xFF94A3B8u));
                    g.drawText (k == 0 ? "Solid" : "Gradient", r, juce::Justification::centred, false);
                    c.record (r, k == 0 ? solidButton : gradientButton);
                }
                // The span choice belongs to the roll background and is offered while that has a
                // gradient; rollSpan 0 is "View" and 1 is "Full range".
                if (selected == 0 && hasGradient)
                {
                    float cx = x0 + 150.0f * s;
                    for (int k = 0; k < 2; ++k)
                    {
                        const bool chosen = theme.rollSpan == k;
                        const auto font = chosen ? juraSemiBoldFont (10.0f) : juraMediumFont (10.0f);
                        const juce::String text = k == 0 ? "View" : "Full range";
                        // The chips are as wide as their text, measured in the font they are drawn
                        // with. The bold font of the chosen one can therefore move the second chip
                        // and its zone.
                        const float w = font.getStringWidthFloat (text) + 2.0f;
                        const juce::Rectangle<float> chip (cx, c.y, w, rowH);
                        g.setFont (font);
                        g.setColour (chosen ? accent : juce::Colour (0xFF7F8EA6u));
                        g.drawText (text, chip, juce::Justification::centredLeft, false);
                        // The underline uses the colour still set from the text.
                        if (chosen)
                            g.fillRect (juce::Rectangle<float> (cx, chip.getBottom() - 3.0f * s, w, 1.0f));
                        c.record (chip, k == 0 ? viewSpan : fullRangeSpan);
                        cx += w + 12.0f * s;
                    }
                }
            }
            c.y += 20.0f * s + 8.0f * s;
        }

        // 9. The gradient bar and its stop handles.
        const int code = slots != nullptr ? slots->target : -1;
        if (hasGradient)
        {
            const juce::Rectangle<float> bar (x0, c.y, Wc, 18.0f * s);
            {
                // fillStops paints a plain rectangle, so a clip gives the bar its round corners.
                // The saved state ends with this block, before the border and the handles, which
                // would otherwise be cut off at the bar's edge.
                juce::Graphics::ScopedSaveState clip (g);
                juce::Path round;
                round.addRoundedRectangle (bar, 3.0f);
                g.reduceClipRegion (round);
                fillStops (g, bar, stops, false);
            }
            g.setColour (juce::Colour (0xFF334155u));
            g.drawRoundedRectangle (bar, 3.0f, 0.8f);
            g.setFont (juraMediumFont (8.5f));
            g.setColour (juce::Colour (0xAAFFFFFFu));
            // The bar lies on its side: its left end is the top of the vertical gradient and its
            // right end the bottom.
            g.drawText ("top", bar.reduced (5.0f * s, 0.0f), juce::Justification::centredLeft, false);
            g.drawText ("bottom", bar.reduced (5.0f * s, 0.0f), juce::Justification::centredRight, false);
            c.record (bar, gradientBar);
            for (size_t i = 0; i < stops.size(); ++i)
            {
                // A stop at 0.25 on a bar 400 wide gets its handle 100 from the left edge. The tip
                // points up at the bar from one pixel below it.
                const float hx = x0 + Wc * stops[i].position, top = bar.getBottom() + 1.0f;
                juce::Path tri;
                tri.addTriangle (hx, top, hx - 6.0f * s, top + 9.0f * s, hx + 6.0f * s, top + 9.0f * s);
                g.setColour (juce::Colour (stops[i].colour));
                g.fillPath (tri);
                // slots is read only after code has matched gradientStopTarget. This relies on
                // that constant differing from the -1 used when there is no editor.
                const bool on = code == gradientStopTarget && slots->selectedStop == (int) i;
                g.setColour (on ? juce::Colours::white : juce::Colour (0xFF64748Bu));
                g.strokePath (tri, juce::PathStrokeType (on ? 1.6f : 0.8f));
                // The zone is the triangle's bounding box grown by 2 pixels, which makes the small
                // handle easier to hit. Its sub value is the stop's index in the list.
                c.record (tri.getBounds().expanded (2.0f), gradientHandle, (int) i);
            }
            // The bar's 18 s, the handles' 9 s and a 6 s gap before the hint.
            c.y += 18.0f * s + 9.0f * s + 6.0f * s;
            g.setFont (juraMediumFont (9.0f));
            g.setColour (juce::Colour (0xFF64748Bu));
            g.drawText ("Click the bar to add a stop - drag to move - right-click to remove.",
                        juce::Rectangle<float> (x0, c.y, Wc, 13.0f * s), juce::Justification::centredLeft, true);
            c.y += 13.0f * s + 6.0f * s;
        }

        // 10. The colour editor.
        if (slots != nullptr && code >= 0)
        {
            // The bars have a layout cursor of their own. It starts at c.y, and c.y takes over its
            // y once the three bars are done.
            ColourBarCursor bars {x0, c.y, s, Wc, 14.0f * s};
            juce::Rectangle<float> hue, sat, bri;
            // The draw calls fill in hue, sat and bri, so the zones can be recorded only after
            // them; before that the rectangles are empty.
            drawHueBar (g, bars, hue, slots->edited);
            drawSaturationBar (g, bars, sat, slots->edited);
            drawBrightnessBar (g, bars, bri, slots->edited);
            c.record (hue, hueSlider);
            c.record (sat, saturationSlider);
            c.record (bri, brightnessSlider);
            c.y = bars.y;
            // Built from the editor's HSV values with full opacity rather than read from the
            // theme, so swatch and hex text agree with the bars above.
            const auto colour = juce::Colour::fromHSV (slots->edited.hue, slots->edited.saturation, slots->edited.brightness, 1.0f);
            const juce::Rectangle<float> swatch (x0 + 16.0f * s, c.y, 26.0f * s, 26.0f * s);
            g.setColour (colour);
            g.fillRoundedRectangle (swatch, 2.0f);
            g.setColour (juce::Colour (0xFF475569u));
            g.drawRoundedRectangle (swatch, 2.0f, 0.6f);
            const juce::Rectangle<float> pipette (x0 + Wc - 24.0f * s, c.y, 24.0f * s, 26.0f * s);
            // Fills the space between swatch and pipette, with 4 s on the left and 6 s on the
            // right: a width of 400 at scale 1 puts it from 46 to 370. It needs both neighbours,
            // so they are laid out first.
            const juce::Rectangle<float> hex (swatch.getRight() + 4.0f * s, c.y, pipette.getX() - 6.0f * s - swatch.getRight() - 4.0f * s, 26.0f * s);
            g.setColour (juce::Colour (0xFF0D1117u));
            g.fillRoundedRectangle (hex, 2.0f);
            g.setColour (juce::Colour (0xFF334155u));
            g.drawRoundedRectangle (hex, 2.0f, 0.6f);
            g.setFont (juraSemiBoldFont (13.5f));
            g.setColour (juce::Colour (0xFFF1F5F9u));
            // Passing false leaves the alpha digits out, which makes the text six hex digits after
            // the "#".
            g.drawText ("#" + colour.toDisplayString (false), hex.reduced (6.0f * s, 0.0f), juce::Justification::centredLeft, false);
            c.record (hex, hexField);
            // While armed, the pipette's background, border and icon all switch to blue to show
            // that the mode is on.
            const bool armed = st.eyedropperArmed;
            g.setColour (juce::Colour (armed ? 0xFF1E3A5Fu : 0xFF0D1117u));
            g.fillRoundedRectangle (pipette, 2.0f);
            g.setColour (juce::Colour (armed ? 0xFF60A5FAu : 0xFF334155u));
            g.drawRoundedRectangle (pipette, 2.0f, 0.8f);
            drawPipette (g, pipette, juce::Colour (armed ? 0xFF60A5FAu : 0xFF94A3B8u));
            c.record (pipette, eyedropper);
            c.y += 26.0f * s + 4.0f * s;
        }
        return c.y;
    }
} // namespace quillotone::designpanel
