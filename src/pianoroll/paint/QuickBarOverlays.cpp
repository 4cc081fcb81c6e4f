/*
 * Lays out and paints the small controls over the note area from the current frame. The layout
 * functions only compute rectangles from sizes and scale; the quick-bar and swap-card passes copy
 * those rectangles into the frame's panels, so a press tests the places last painted. Each pass
 * therefore settles its stored rectangles before it returns early, whether by filling them or by
 * emptying them. The record card is split into a measuring and a painting function that must agree
 * on fonts and margins, and the offset pill is display only and stores nothing.
 */
#include "pianoroll/paint/QuickBarOverlays.h"

#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/panels/StatesPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::quickcolumn
{
    namespace
    {
        juce::Colour iconColour (const RollFrame& f) { return juce::Colour (f.colours.lightTheme ? 0xFF334155u : 0xFFCBD5E1u); }

        // The outline is inset by half a pixel so that its 1 px stroke falls just inside r; the
        // 1.5 px highlighted stroke reaches a quarter pixel beyond it.
        void buttonBase (juce::Graphics& g, juce::Rectangle<float> r, float s, bool highlighted, bool light)
        {
            g.setColour (juce::Colour (light ? 0xF0F1F5F9u : 0xE00A1020u));
            g.fillRoundedRectangle (r, 5.0f * s);
            g.setColour (highlighted ? juce::Colour (0xFF22D3EEu) : juce::Colour (light ? 0x55334155u : 0x44FFFFFFu));
            g.drawRoundedRectangle (r.reduced (0.5f), 5.0f * s, highlighted ? 1.5f : 1.0f);
        }

        // Two rounded links across each other.
        void chainIcon (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float s)
        {
            // For a 24 px button at scale 1 the inner square is 14 px and a link about 8.7 by 5.3
            // px. The first hangs from the top left, the second from the bottom right, so they
            // overlap by about 3.4 px across and 0.9 px down, which makes them read as joined.
            const auto inner = r.reduced (5.0f * s);
            const float lw = inner.getWidth() * 0.62f, lh = inner.getHeight() * 0.38f;
            juce::Path a, b;
            a.addRoundedRectangle (inner.getX(), inner.getY() + lh * 0.4f, lw, lh, lh * 0.5f);
            b.addRoundedRectangle (inner.getRight() - lw, inner.getBottom() - lh * 1.4f, lw, lh, lh * 0.5f);
            g.setColour (c);
            g.strokePath (a, juce::PathStrokeType (1.5f * s));
            g.strokePath (b, juce::PathStrokeType (1.5f * s));
        }

        // Divides the colour channels by 1 + amount and keeps the alpha: 0.4 gives a factor of
        // about 0.714, so a channel of 197 becomes 140 (the fraction is cut off). An amount of 0
        // changes nothing.
        juce::Colour darker (juce::Colour c, float amount)
        {
            const float k = 1.0f / (1.0f + amount);
            return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k), c.getAlpha());
        }
    } // namespace

    Column layoutColumn (float right, float top, float s, bool plugin)
    {
        // At scale 1 a button is 24 px with a 4 px gap, its right edge 8 px inside the note area.
        // With top at 100 the slots start at 100, 128, 156 and 184 in a plug-in; in the standalone
        // program help takes 156 and the link rectangle keeps its empty default, which no press
        // can hit.
        const float b = 24.0f * s, step = b + 4.0f * s, x = right - b - 8.0f * s;
        Column c;
        c.exportSlot = { x, top, b, b };
        c.states = { x, top + step, b, b };
        if (plugin)
        {
            c.link = { x, top + 2.0f * step, b, b };
            c.help = { x, top + 3.0f * step, b, b };
        }
        else
            c.help = { x, top + 2.0f * step, b, b };
        return c;
    }

    void drawQuickBarButtons (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const float s = f.uiScale;
        const auto area = overlays::noteAreaOf (f.view);
        // The export slot is neither painted nor stored by this pass; it holds the first place, so
        // the buttons here start one step below the column's top.
        const auto column = layoutColumn (area.getRight(), getQuickBarTopY (f.view, f.state, s, f.isPlugin), s, f.isPlugin);
        auto& p = *f.panels;
        // Stored even while the help overlay hides them, so the presses keep their places.
        p.quickStates = column.states;
        p.quickLink = column.link;
        p.quickHelp = column.help;
        // Emptied on every pass, so no rectangle from earlier can stay behind in it.
        p.quickRetired = {};
        if (p.helpOverlayOpen)
            return;
        const bool light = f.colours.lightTheme;
        const auto icon = iconColour (f);

        statespanel::drawStatesButton (g, column.states, p.statesPanelOpen, s);

        if (f.isPlugin)
        {
            buttonBase (g, column.link, s, p.linkPanelOpen, light);
            chainIcon (g, column.link, p.linkPanelOpen ? juce::Colour (PianoColors::playColour()) : icon, s);
            // The badge appears only when there is at least one other instance; a count of 0
            // leaves the button bare.
            if (const int others = countOtherInstances (f.processor); others > 0)
            {
                auto accent = juce::Colour (f.colours.accent);
                // The number is white, so on the light theme a bright accent gives way to a dark
                // slate to keep it legible. An accent whose strongest channel is 238 has a
                // brightness of about 0.93 and is replaced; on the dark theme the accent stays as
                // it is.
                if (light && accent.getBrightness() > 0.7f)
                    accent = juce::Colour (0xFF1B2432u);
                // Centred on the button's corner, the badge sticks out 7 px (scaled) to the right,
                // within the column's 8 px margin. It also rises 7 px across the 4 px gap, over
                // the corner of the states button, so it has to be painted after that one.
                const auto badge = juce::Rectangle<float> (14.0f * s, 14.0f * s).withCentre (column.link.getTopRight());
                g.setColour (accent);
                g.fillEllipse (badge);
                g.setColour (juce::Colours::white);
                g.setFont (juraSemiBoldFont (9.0f));
                g.drawText (juce::String (others), badge, juce::Justification::centred, false);
            }
        }

        // Never highlighted: while the help overlay is open this pass has already returned.
        buttonBase (g, column.help, s, false, light);
        g.setColour (icon);
        g.setFont (sairaSemiBoldFont (14.0f));
        g.drawText ("?", column.help, juce::Justification::centred, false);
    }

    // The sizes are plain pixels, not scaled with the interface. In a 1000 by 600 roll the swap
    // card lies at (290, 180); confirm starts at (568, 366), 22 px from the card's right and 18 px
    // from its bottom, and cancel at x 436, 12 px to its left. A roll smaller than the card cuts
    // it off evenly on opposite sides.
    SwapCard layoutSwapCard (float w, float h, bool restore)
    {
        SwapCard c;
        c.card = juce::Rectangle<float> (420.0f, restore ? 190.0f : 240.0f).withCentre ({ w * 0.5f, h * 0.5f });
        c.confirm = { c.card.getRight() - 22.0f - 120.0f, c.card.getBottom() - 18.0f - 36.0f, 120.0f, 36.0f };
        c.cancel = c.confirm.translated (-12.0f - 120.0f, 0.0f);
        return c;
    }

    // The owner's name matters only for a swap; restoring ignores it.
    juce::String swapTitle (bool restore, const juce::String& owner)
    {
        return restore ? juce::String ("Restore Your Synth") : "Swap to " + owner + "'s Synth";
    }

    void drawSynthSwapCard (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        auto& p = *f.panels;
        if (!p.synthSwapOpen)
        {
            // A closed card must leave no rectangles, or presses could still land on its invisible
            // buttons.
            p.synthSwapCard = p.synthSwapConfirm = p.synthSwapCancel = {};
            return;
        }
        const bool restore = p.synthSwapRestore;
        g.setColour (juce::Colour (0xCC000000u));
        // Dims whatever has been painted so far, so anything painted after this call stays bright.
        g.fillAll();
        const auto layout = layoutSwapCard ((float) f.view.width, (float) f.view.height, restore);
        p.synthSwapCard = layout.card;
        p.synthSwapConfirm = layout.confirm;
        p.synthSwapCancel = layout.cancel;
        const auto card = layout.card;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF141418u), card.getTopLeft(), juce::Colour (0xFF0A0A0Eu),
                                                 card.getBottomRight(), false));
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (card, 6.0f, 1.0f);
        // One tint marks the mode throughout: the strip along the top, the word SYNTH in the note
        // and the confirm button.
        const auto tint = restore ? juce::Colour (PianoColors::accent2()) : juce::Colour (0xFF22C55Eu);
        g.setColour (tint.withAlpha (0.3f));
        // 418 px is the card's 420 less its 1 px border on both sides; the title's 376 px is 420
        // less two margins of 22. Both must follow if the card's width in layoutSwapCard changes.
        g.fillRect (card.getX() + 1.0f, card.getY() + 1.0f, 418.0f, 2.0f);

        const juce::Rectangle<float> title (card.getX() + 22.0f, card.getY() + 22.0f, 376.0f, 24.0f);
        g.setColour (juce::Colour (0xFFF1F5F9u));
        g.setFont (juraSemiBoldFont (16.0f));
        g.drawText (swapTitle (restore, p.synthSwapOwner), title, juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xFF1E293Bu));
        g.fillRect (title.getX(), title.getBottom() + 8.0f, 376.0f, 1.0f);

        auto line = [&] (const juce::String& text, const juce::Font& font, juce::uint32 colour, float y, float height)
        {
            g.setFont (font);
            g.setColour (juce::Colour (colour));
            g.drawText (text, juce::Rectangle<float> (title.getX(), y, 376.0f, height), juce::Justification::centredLeft, true);
        };
        // The body starts 88 px below the card's top. When restoring, its two lines end at 128 px
        // and the buttons begin at 136, which is what the 190 px height allows for; the warning
        // and the note need the taller card.
        const float bodyTop = title.getY() + 66.0f;
        if (!restore)
        {
            line ("This will replace your current synth with theirs.", juraMediumFont (13.0f), 0xFFCBD5E1u, bodyTop, 18.0f);
            const juce::Rectangle<float> warning (title.getX(), bodyTop + 26.0f, 376.0f, 30.0f);
            const auto amber = juce::Colour (0xFFF59E0Bu);
            g.setColour (amber.withAlpha (0.15f));
            g.fillRoundedRectangle (warning, 4.0f);
            g.setColour (amber.withAlpha (0.35f));
            g.drawRoundedRectangle (warning, 4.0f, 1.0f);
            drawTextWithMarks (g, juce::String::fromUTF8 ("\xe2\x9a\xa0  Automation & parameter mappings may change"), juraSemiBoldFont (11.0f),
                               juce::Colour (0xFFFBBF24u), warning.withTrimmedLeft (10.0f).withWidth (356.0f), juce::Justification::centredLeft);
            // An attributed string lets one word inside the sentence have its own weight and tint
            // while the text still wraps as a whole.
            juce::AttributedString note;
            note.append ("You can restore your original synth at any time by\nclicking the same ", juraMediumFont (12.0f), juce::Colour (0xFF94A3B8u));
            note.append ("SYNTH", juraSemiBoldFont (12.0f), tint);
            note.append (" button again.", juraMediumFont (12.0f), juce::Colour (0xFF94A3B8u));
            note.setJustification (juce::Justification::centredLeft);
            note.draw (g, juce::Rectangle<float> (title.getX(), warning.getY() + 40.0f, 376.0f, 36.0f));
        }
        else
        {
            line ("Your original synth and all its settings will be restored.", juraMediumFont (13.0f), 0xFFCBD5E1u, bodyTop, 18.0f);
            line ("Parameter mappings will revert to their saved state.", juraMediumFont (12.0f), 0xFF64748Bu, bodyTop + 24.0f, 16.0f);
        }

        const auto cancelPath = chamferedPanelPath (layout.cancel, 3.0f, 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0101820u), 0.0f, layout.cancel.getY(), juce::Colour (0xF0040810u), 0.0f,
                                                 layout.cancel.getBottom(), false));
        g.fillPath (cancelPath);
        g.setColour (juce::Colour (0xFF475569u));
        g.strokePath (cancelPath, juce::PathStrokeType (0.8f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juraSemiBoldFont (13.0f));
        g.drawText ("Cancel", layout.cancel, juce::Justification::centred, false);

        const auto confirmPath = chamferedPanelPath (layout.confirm, 3.0f, 6.0f);
        g.setGradientFill (juce::ColourGradient (darker (tint, 0.1f), 0.0f, layout.confirm.getY(), darker (tint, 0.4f), 0.0f,
                                                 layout.confirm.getBottom(), false));
        g.fillPath (confirmPath);
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        // A thin highlight on the button's top edge, 109 of its 120 px, kept short of both
        // corners. It goes over the fill and under the outline, so the stroke stays unbroken.
        g.fillRect (layout.confirm.getX() + 4.0f, layout.confirm.getY(), layout.confirm.getWidth() - 11.0f, 1.2f);
        g.setColour (darker (tint, 0.5f));
        g.strokePath (confirmPath, juce::PathStrokeType (0.8f));
        g.setColour (juce::Colours::white);
        // Uses the font set for Cancel; a font change between the two labels would alter this one.
        g.drawText (restore ? "Restore" : "Swap Synth", layout.confirm, juce::Justification::centred, false);
    }

    juce::Rectangle<float> recArmCardBounds (float rollWidth, float noteAreaTop, float s, bool ccPanelOpen)
    {
        // These must be the same words and fonts paintRecArmCard draws, or the labels could run
        // into each other.
        const float labels = juraSemiBoldFont (10.0f).getStringWidthFloat ("REC ARMED")
                             + juraMediumFont (10.0f).getStringWidthFloat (ccPanelOpen ? "close" : "settings");
        // Room for the dot (26), the right margin (10) and a gap between the labels (8), but at
        // least 186, all scaled. At scale 1, labels of 120 px need 164 and get 186; labels of 150
        // px get 194. The right edge is fixed, so extra width grows to the left.
        const float width = std::max (labels + 26.0f * s + 10.0f * s + 8.0f * s, 186.0f * s);
        return { rollWidth - 52.0f * s - width, noteAreaTop, width, 26.0f * s };
    }

    void paintRecArmCard (juce::Graphics& g, juce::Rectangle<float> card, float s, bool ccPanelOpen, double nowMs)
    {
        g.setColour (juce::Colour (0xE8140A0Cu));
        g.fillRoundedRectangle (card, 13.0f * s);
        const auto red = juce::Colour (0xFFEF4444u);
        g.setColour (red.withAlpha (0.85f));
        g.drawRoundedRectangle (card, 13.0f * s, 1.0f);
        // Swings between 0.44 and 1.0, so it is always a valid alpha, with a period of about 1.76
        // seconds. It depends on the given time alone, so the dot moves only as the card is
        // repainted.
        const float pulse = 0.72f + 0.28f * (float) std::sin (nowMs / 280.0);
        const auto dot = juce::Rectangle<float> (9.0f * s, 9.0f * s).withCentre ({ card.getX() + 13.0f * s, card.getCentreY() });
        g.setColour (red.withAlpha (pulse));
        g.fillEllipse (dot);
        // Both labels share this rectangle, one at each end; its margins match those in
        // recArmCardBounds.
        const auto text = card.withTrimmedLeft (26.0f * s).withTrimmedRight (10.0f * s);
        g.setColour (red);
        g.setFont (juraSemiBoldFont (10.0f));
        g.drawText ("REC ARMED", text, juce::Justification::centredLeft, false);
        g.setColour (juce::Colour (0xFF94A3B8u));
        g.setFont (juraMediumFont (10.0f));
        g.drawText (ccPanelOpen ? "close" : "settings", text, juce::Justification::centredRight, false);
    }

    juce::String playbackOffsetText (int ms)
    {
        if (ms == 0)
            return {};
        // The sign is written separately, so the number is printed without its own: -12 gives the
        // minus sign followed by 12.
        return juce::String ("PLAYBACK ") + (ms > 0 ? juce::String ("+") : juce::String::fromUTF8 ("\xe2\x88\x92"))
               + juce::String (std::abs (ms)) + " ms";
    }

    void drawPlaybackOffsetPill (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.processor == nullptr)
            return;
        const auto text = playbackOffsetText (f.processor->getSketchSettings().playOffsetMs);
        // An offset of 0 gives no text, and so no pill.
        if (text.isEmpty())
            return;
        const float s = f.uiScale;
        const auto font = sairaSemiBoldFont (10.0f);
        // The width follows the measured text with 7 px (scaled) on either side, so the font
        // measured here has to be the one drawn below.
        const juce::Rectangle<float> pill ((float) f.view.keyColumnWidth + 8.0f * s, (float) f.view.noteAreaTop + 6.0f * s,
                                           font.getStringWidthFloat (text) + 14.0f * s, 18.0f * s);
        g.setColour (juce::Colour (0xE0070A10u));
        g.fillRoundedRectangle (pill, 9.0f * s);
        const auto amber = juce::Colour (0xFFF59E0Bu);
        g.setColour (amber);
        g.drawRoundedRectangle (pill, 9.0f * s, 1.0f);
        g.setFont (font);
        g.drawText (text, pill, juce::Justification::centred, false);
    }
} // namespace quillotone::quickcolumn
