/*
 * Lays out the theme cards and answers presses on the design panel. drawThemesTab records a hit
 * zone for each card with the theme's index in it, and press reads that index back, so a press is
 * matched against the zones of an earlier paint. Both work on the shared ThemeRegistry: painting
 * reads its current theme and a card press sets it.
 */
#include "pianoroll/paint/DesignThemes.h"

#include "editor/styles/StyleFonts.h"
#include "pianoroll/paint/DesignPanelFrame.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designpanel
{
    namespace
    {
        // Runs parallel to the panel's scale segments: a press on the third one reports 125.
        constexpr int scalePercents[6] = {75, 100, 125, 150, 175, 200};
        constexpr int columns = 3;
        // A theme colour of 0 counts as not set and is replaced by a slate grey.
        juce::Colour orGrey (juce::uint32 c) { return juce::Colour (c != 0 ? c : 0xFF334155u); }
    } // namespace

    void drawThemesTab (juce::Graphics& g, const RollFrame& f, HitZones& zones, juce::Rectangle<float> viewport)
    {
        if (f.panels == nullptr || viewport.isEmpty())
            return;
        const float s = f.uiScale;
        const auto& registry = ThemeRegistry::instance();
        const float x0 = viewport.getX() + 20.0f * s, w = viewport.getWidth() - 40.0f * s;
        // The gaps between columns come off before the division: a width of 316 at scale 1 leaves
        // (316 - 16) / 3 = 100 per card.
        const float gap = 8.0f * s, cardW = (w - gap * (float) (columns - 1)) / (float) columns, cardH = 46.0f * s;
        float y = viewport.getY() + 8.0f * s;
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("Theme", juce::Rectangle<float> (x0, y, w, 16.0f * s), juce::Justification::centredLeft, true);
        y += 22.0f * s;
        // The saved state confines the clip to this function; the title above is drawn before it
        // applies.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (viewport.toNearestInt());
        const auto accentNow = juce::Colour (f.colours.accent);
        const int count = (int) registry.themes.size();
        for (int i = 0; i < count; ++i)
        {
            const auto& t = registry.themes[(size_t) i];
            // Cards fill row by row, so theme 4 lands in column 1 of row 1, counting from 0.
            const auto card = juce::Rectangle<float> (x0 + (float) (i % columns) * (cardW + gap), y + (float) (i / columns) * (cardH + gap),
                                                      cardW, cardH);
            // The zone is the whole card, even where the clip cuts its picture off, which is why
            // press checks the viewport before it looks at zones.
            zones.add (card, HitRegion::panel, themesIndex, -1, i);
            g.setColour (orGrey (t.background));
            g.fillRoundedRectangle (card, 4.0f * s);
            // The header, accent and note colours as a strip along the bottom.
            const auto strip = card.withTrimmedTop (cardH - 10.0f * s).reduced (6.0f * s, 2.0f * s);
            const juce::uint32 swatches[3] = {t.headerBg, t.accent, t.noteDefault};
            for (int k = 0; k < 3; ++k)
            {
                g.setColour (orGrey (swatches[k]));
                g.fillRect (strip.withWidth (strip.getWidth() / 3.0f).translated ((float) k * strip.getWidth() / 3.0f, 0.0f));
            }
            const bool active = i == registry.current;
            g.setColour (active ? accentNow : juce::Colour (0xFF334155u));
            g.drawRoundedRectangle (card.reduced (0.5f), 4.0f * s, active ? 2.0f : 1.0f);
            const bool light = isThemePerceivedLight (t);
            g.setColour (light ? juce::Colour (0xFF111111u) : juce::Colours::white);
            g.setFont (juraSemiBoldFont (11.0f));
            g.drawText (t.name, card.withTrimmedBottom (12.0f * s).reduced (8.0f * s, 0.0f), juce::Justification::centredLeft, true);
        }
        // Rounds up so that a partly filled last row counts: 7 themes need 3 rows. Dividing by the
        // scale stores the height unscaled, and the lower limit avoids dividing by zero.
        const int rows = (count + columns - 1) / columns;
        f.panels->designTabContentHeight[0] = (22.0f * s + 8.0f * s + (float) rows * (cardH + gap)) / std::max (s, 0.01f);
    }

    void press (const HitZones& zones, RollPanels& panels, juce::Point<float> p, const PressActions& actions)
    {
        const auto& d = panels.design;
        // Tested first, so everything after this can assume a press inside the panel. Tabs and
        // scale segments come next and work whichever tab is showing.
        if (d.close.contains (p) || !d.panel.contains (p))
        {
            panels.designModalOpen = false;
            return;
        }
        for (int tab = 0; tab < 4; ++tab)
            if (d.tabs[(size_t) tab].contains (p))
            {
                panels.designTab = tab;
                return;
            }
        for (int i = 0; i < 6; ++i)
            if (d.scaleSegments[(size_t) i].contains (p))
            {
                if (actions.chooseScale)
                    actions.chooseScale (scalePercents[i]);
                return;
            }
        // The cards belong to tab 0, so zones are not searched while another tab is showing.
        if (panels.designTab != 0 || !d.viewport.contains (p))
            return;
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == themesIndex && z.rect.contains (p))
            {
                // The theme is set before the callback runs, since the callback is there to
                // repaint in the new colours. Returning at the first match means one press chooses
                // one theme.
                ThemeRegistry::instance().setCurrent (z.sub);
                if (actions.themeChanged)
                    actions.themeChanged();
                return;
            }
    }
} // namespace quillotone::designpanel
