/*
 * Draws the columns of a synth browser and turns clicks on their rows into callbacks. A panel
 * copies its entries into its list, sizes that list for the scrolling viewport and paints the
 * header around it. Row geometry is worked out afresh from the current interface scale for both
 * painting and mouse handling, so nothing but the "?" circles is remembered between the two. Those
 * circles exist only once a paint has placed them, because their position depends on the measured
 * width of the name.
 */
#include "mixer/TierPanel.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace quillotone
{
    SynthListBox::~SynthListBox() = default;

    // Inverts rowBounds, so the 2 px margin and the 2 px gap must match there. At scale 1 with 28
    // px rows the step is 30: y = 31 gives row 0 and y = 32 gives row 1. The gap below a row
    // counts as part of that row.
    int SynthListBox::rowAt (float y) const
    {
        const float step = rowHeight * currentUiScaleFactor() + 2.0f;
        // Tested before the division, since the cast rounds towards zero and would turn a small
        // negative result into row 0.
        if (y < 2.0f)
            return -1;
        const int row = (int) ((y - 2.0f) / step);
        return juce::isPositiveAndBelow (row, rows.size()) ? row : -1;
    }

    // Does not check the row against the list; the result is in the list's own coordinates, before
    // scrolling.
    juce::Rectangle<float> SynthListBox::rowBounds (int row) const
    {
        const float h = rowHeight * currentUiScaleFactor();
        return {0.0f, 2.0f + (float) row * (h + 2.0f), (float) getWidth(), h};
    }

    // Looks for phrases in the lower-cased text, and the first group that matches decides. Blue
    // marks an effect, red a lack of support, green a working setup, amber a text with none of the
    // phrases, and slate an empty text.
    juce::Colour SynthListBox::statusColour (const juce::String& guideText)
    {
        if (guideText.isEmpty())
            return juce::Colour (0xFF64748Bu);
        const auto t = guideText.toLowerCase();
        if (t.contains ("effect plugin"))
            return juce::Colour (0xFF38BDF8u);
        // Must come before the green test: "No MPE presets" contains both "no mpe" and "mpe
        // presets", and this order makes it red.
        if (t.contains ("no mpe") || t.contains ("not supported") || t.contains ("basic midi only") || t.contains ("crash"))
            return juce::Colour (0xFFEF4444u);
        if (t.contains ("ready") || t.contains ("out of the box") || t.contains ("mpe presets"))
            return juce::Colour (0xFF22C55Eu);
        return juce::Colour (0xFFF59E0Bu);
    }

    juce::String SynthListBox::builtInCaption (const juce::String& name)
    {
        // This match is case-sensitive, while the one for "Synth" below is not.
        if (!name.contains ("Quillotone"))
            return {};
        return name.containsIgnoreCase ("Synth") ? "BASIC SYNTH, SAMPLER, .SF2 LOADER" : "WORK IN PROGRESS";
    }

    juce::String SynthListBox::fallbackGuide (const juce::String& name)
    {
        return name + " may or may not be MPE compatible.\nPlease refer to " + name + "'s documentation for MPE setup instructions.";
    }

    void SynthListBox::paint (juce::Graphics& g)
    {
        const float s = currentUiScaleFactor();
        const float w = (float) getWidth();
        const float d = 18.0f * s;
        // Starts empty at each paint so that circles of rows since removed or moved cannot take
        // clicks.
        helpIconBounds.clear();
        const auto nameFont = juraSemiBoldFont (nameFontSize);
        const auto clip = g.getClipBounds().toFloat();
        for (int i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows.getReference (i);
            const auto r = rowBounds (i);
            const float y = r.getY(), h = r.getHeight();
            if (y > clip.getBottom() || r.getBottom() < clip.getY())
                continue; // off the viewport: neither painted nor clickable
            const bool hovered = i == hoveredRow;
            if (hovered)
            {
                g.setColour (juce::Colour (0xFF0F1722u));
                g.fillRoundedRectangle (2.0f, y, w - 4.0f, h, 3.0f);
                g.setColour (accentColour.withAlpha (0.35f));
                // Half a pixel inwards keeps the 1 px outline inside the filled shape.
                g.drawRoundedRectangle (juce::Rectangle<float> (2.0f, y, w - 4.0f, h).reduced (0.5f), 3.0f, 1.0f);
            }
            else if (i > 0)
            {
                // The separator lies in the gap above the row, so the first row has none and a
                // hovered row shows its outline instead.
                g.setColour (juce::Colour (0xFF141B26u));
                g.fillRect (10.0f, y - 1.0f, w - 20.0f, 1.0f);
            }
            g.setColour (accentColour.withAlpha (hovered ? 0.95f : 0.3f));
            // The accent bar is centred vertically: 0.28 of the height above it, 0.44 for the bar
            // and 0.28 below.
            g.fillRoundedRectangle (5.0f, y + 0.28f * h, 2.0f, 0.44f * h, 1.0f);

            g.setColour (juce::Colour (0xFFE2E8F0u));
            g.setFont (nameFont);
            g.drawFittedText (row.name, juce::Rectangle<float> (14.0f, y, w - 18.0f, h).toNearestInt(),
                              juce::Justification::centredLeft, 1);
            const float nameEnd = 14.0f + nameFont.getStringWidthFloat (row.name);
            // The circle follows the name by 6 px, or the badge when there is one; at scale 1 the
            // badge moves it to 4 + 26 + 6 = 36 px after the name.
            float iconX = nameEnd + 6.0f;
            if (row.format == 1)
            {
                const juce::Rectangle<float> badge (nameEnd + 4.0f, y + (h - 14.0f * s) * 0.5f, 26.0f * s, 14.0f * s);
                g.setColour (juce::Colour (0xFF6366F1u).withAlpha (0.2f));
                g.fillRoundedRectangle (badge, 3.0f);
                g.setColour (juce::Colour (0xFF818CF8u));
                g.setFont (juraSemiBoldFont (8.0f));
                g.drawText ("AU", badge, juce::Justification::centred, false);
                iconX = badge.getRight() + 6.0f;
            }
            const auto status = statusColour (row.guideText);
            const juce::Rectangle<float> icon (iconX, y + (h - d) * 0.5f, d, d);
            g.setColour (status.withAlpha (hovered ? 0.7f : 0.25f));
            g.fillEllipse (icon);
            g.setColour (status.withAlpha (hovered ? 1.0f : 0.6f));
            g.drawEllipse (icon, 1.0f);
            g.setColour (juce::Colours::white.withAlpha (hovered ? 1.0f : 0.7f));
            g.setFont (juraSemiBoldFont (12.0f));
            g.drawText ("?", icon, juce::Justification::centred, false);
            helpIconBounds[i] = icon;

            const auto caption = builtInCaption (row.name);
            if (caption.isNotEmpty())
            {
                const float x = nameEnd + 6.0f + d + 6.0f * s;
                g.setColour (juce::Colour (caption.startsWith ("BASIC") ? 0xFF94A3B8u : 0xFFF59E0Bu));
                g.setFont (juraSemiBoldFont (9.0f));
                g.drawText (caption, juce::Rectangle<float> (x, y, juce::jmax (10.0f, w - x - 8.0f), h),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    // Repaints only when the hovered row changes, but sets the cursor and tooltip at every move.
    void SynthListBox::mouseMove (const juce::MouseEvent& e)
    {
        const int row = rowAt ((float) e.y);
        if (row != hoveredRow)
        {
            hoveredRow = row;
            repaint();
        }
        setMouseCursor (row >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        if (row >= 0 && rows.getReference (row).guideText.isNotEmpty())
            setTooltip ("MPE Guide: " + formatGuideSteps (rows.getReference (row).guideText)
                        + "\n\nRight-click: move this synth to another column");
        else
            setTooltip ({});
    }

    void SynthListBox::mouseExit (const juce::MouseEvent&)
    {
        if (hoveredRow >= 0)
        {
            hoveredRow = -1;
            repaint();
        }
        setTooltip ({});
    }

    // Works out the row from the release position rather than from hoveredRow. The right click is
    // handled first, so it opens the row's menu callback even over the "?" circle; then comes the
    // circle, and whatever is left selects the synth.
    void SynthListBox::mouseUp (const juce::MouseEvent& e)
    {
        const int row = rowAt ((float) e.y);
        if (row < 0)
            return;
        const auto entry = rows[row]; // the callbacks may change the rows
        if (e.mods.isPopupMenu())
        {
            if (onRightClick)
                onRightClick (entry);
            return;
        }
        // The 4 px margin makes a small circle easier to hit: 18 px across becomes 26 px at scale
        // 1. Using find avoids adding an empty rectangle for a row that was not painted.
        if (const auto it = helpIconBounds.find (row); it != helpIconBounds.end() && it->second.expanded (4.0f).contains (e.position))
        {
            const auto text = entry.guideText.isNotEmpty() ? entry.guideText : fallbackGuide (entry.name);
            if (onHelp)
                onHelp (entry.name, text);
            return;
        }
        if (onSelect)
            onSelect (entry.file);
    }

    //==============================================================================================
    TierPanel::TierPanel()
    {
        // The false leaves ownership with the panel; the list is a member and must not be deleted
        // by the viewport.
        viewport.setViewedComponent (&list, false);
        viewport.setScrollBarsShown (true, false);
        viewport.setScrollBarThickness (6);
        addAndMakeVisible (viewport);
        applyScrollBarColours();
    }

    TierPanel::~TierPanel() { viewport.setViewedComponent (nullptr, false); }

    // Called from every paint so that a theme change shows at the next one, and returns early
    // while the accent is unchanged. The flag forces the first call through even if the accent
    // equals the initial 0.
    void TierPanel::applyScrollBarColours()
    {
        const auto accent = PianoColors::accent();
        if (coloursApplied && accent == appliedAccent)
            return;
        auto& bar = viewport.getVerticalScrollBar();
        bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (accent).withAlpha ((juce::uint8) 0xA6));
        bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
        bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        appliedAccent = accent;
        coloursApplied = true;
    }

    // Needs a call to resized because the list's height depends on the number of rows; the panel
    // itself repaints for the count in its header.
    void TierPanel::setEntries (const PluginScanner::Entries& entries)
    {
        list.rows = entries;
        list.accentColour = accentColour;
        // A hover index past the end of the new rows is dropped, while one still in range stays
        // until the mouse moves.
        if (!juce::isPositiveAndBelow (list.hoveredRow, entries.size()))
            list.hoveredRow = -1;
        resized();
        list.repaint();
        repaint();
    }

    void TierPanel::paint (juce::Graphics& g)
    {
        applyScrollBarColours();
        const float s = currentUiScaleFactor();
        const float w = (float) getWidth();
        const float header = 26.0f * s;
        // The height is held at zero or more, so a panel shorter than its header gives an empty
        // body.
        const juce::Rectangle<float> body (0.0f, header, w, juce::jmax (0.0f, (float) getHeight() - header));
        g.setColour (juce::Colour (0xFF070B12u));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (juce::Colour (0xFF1F2937u));
        g.drawRoundedRectangle (body.reduced (0.5f), 4.0f, 1.0f);

        const float line = 24.0f * s;
        const auto headerFont = sairaSemiBoldFont (12.5f);
        g.setFont (headerFont);
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x8C));
        const float markWidth = headerFont.getStringWidthFloat ("// ");
        g.drawText ("//", juce::Rectangle<float> (0.0f, 0.0f, markWidth + 2.0f, line), juce::Justification::centredLeft, false);
        const float titleX = markWidth + 4.0f;
        const float titleWidth = headerFont.getStringWidthFloat (title);
        g.setColour (accentColour);
        g.drawText (title, juce::Rectangle<float> (titleX, 0.0f, titleWidth + 4.0f, line), juce::Justification::centredLeft, false);
        if (subtitle.isNotEmpty())
        {
            const float x = titleX + titleWidth + 4.0f;
            g.setColour (juce::Colour (0xFFEF4444u));
            g.setFont (juraMediumFont (10.0f));
            // Keeps 60 scaled pixels at the right free for the count badge; a longer warning is
            // cut with an ellipsis.
            g.drawText (subtitle, juce::Rectangle<float> (x, 0.0f, juce::jmax (0.0f, w - 60.0f * s - x), line),
                        juce::Justification::centredLeft, true);
        }

        const auto countText = juce::String (list.rows.size());
        const auto countFont = sairaSemiBoldFont (9.5f);
        // The badge widens with the digits of the count and grows leftwards from its fixed right
        // edge.
        const float bw = countFont.getStringWidthFloat (countText) + 12.0f * s, bh = 15.0f * s;
        const juce::Rectangle<float> badge (w - 2.0f - bw, (line - bh) * 0.5f, bw, bh);
        g.setColour (juce::Colour (0xFF0B1018u));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (juce::Colour (0xFF1F2937u));
        g.drawRoundedRectangle (badge.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colour (0xFF94A3B8u));
        g.setFont (countFont);
        g.drawText (countText, badge, juce::Justification::centred, false);
    }

    // Also run by setEntries, so it must give the right result when only the rows have changed.
    void TierPanel::resized()
    {
        const float s = currentUiScaleFactor();
        const int top = (int) (28.0f * s);
        viewport.setBounds (0, top, getWidth(), juce::jmax (0, getHeight() - top));
        const int step = (int) (list.rowHeight * s + 2.0f);
        // The 8 px taken off the width leave room for the 6 px scroll bar. At scale 1, three rows
        // give 3 * 30 + 4 = 94 px, and the last row ends at 90.
        list.setSize (juce::jmax (0, getWidth() - 8), juce::jmax (20, step * list.rows.size() + 4));
    }
} // namespace quillotone
