// The scan panel under a resting pointer: which control it is over, the cursor, the status line's
// hint and the delayed card with the control's title, body and tip.
#include "pianoroll/scan/RollExtraction.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollSettings.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        // Shown in the status line while the pointer is on the panel but over nothing that has a
        // title.
        constexpr const char* noControlHint = "Scan  |  Right-click: hide settings or lock the panel";

        struct CardLayout
        {
            juce::Font title, body;
            float pad = 8.0f, width = 0.0f;
            juce::TextLayout bodyLayout {}, tipLayout {};
            float height = 0.0f;
        };

        // Wraps the body and the tip to the padded width and adds up the height the card needs. At
        // s = 1 that is 8 + 4 + 4 + 8 = 24 plus the three text heights; paintPanelCard removes the
        // same parts in the same order, so a change here needs its match there.
        CardLayout layoutCard (const hover::HoverHint& h, float width, float s)
        {
            CardLayout c {juraSemiBoldFont (12.0f * s), juraMediumFont (11.0f * s)};
            c.pad = 8.0f * s;
            c.width = width;
            // Keeps the wrapping width positive when the card is narrower than its padding.
            const float inner = std::max (10.0f, width - 2.0f * c.pad);
            juce::AttributedString body;
            body.append (h.text2, c.body, juce::Colour (0xFFD1D5DBu));
            body.setWordWrap (juce::AttributedString::byWord);
            c.bodyLayout.createLayout (body, inner);
            juce::AttributedString tip;
            tip.append (h.text3, c.body, juce::Colour (0xFF93C5FDu));
            tip.setWordWrap (juce::AttributedString::byWord);
            c.tipLayout.createLayout (tip, inner);
            c.height = c.pad + c.title.getHeight() + 4.0f * s + c.bodyLayout.getHeight() + 4.0f * s + c.tipLayout.getHeight() + c.pad;
            return c;
        }
    } // namespace

    // Returns true while the pointer is over the open panel, and false after dropping the hover
    // state. nowMs must come from the same clock as the time given to paintPanelCard.
    bool RollExtraction::panelHover (juce::Point<float> p, double nowMs)
    {
        if (!scanPanel.isShown() || scanPanel.collapsed || !scanPanel.bounds.contains (p))
        {
            clearPanelHover();
            return false;
        }
        const auto hint = scanPanel.hintAt (panelScene(), p);
        roll.setMouseCursor (hint.clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        auto& status = roll.getMouse().hint;
        if (hint.title.isNotEmpty())
        {
            // Must come before the delay is worked out below, which reads card.showAtMs.
            hover::setHoverHint (card, hint.rect, hint.title, hint.body, hint.tip, nowMs, [this] { clearPanelHover(); });
            const float ui = readRollSettings().uiScale;
            const auto& b = scanPanel.bounds;
            // Starts 6 scaled units under the panel and takes its width; paintPanelCard reads only
            // the position and width from it.
            cardArea = {b.getX(), b.getBottom() + 6.0f * ui, b.getWidth(), b.getHeight() + 6.0f * ui};
            hoverStatus = hint.title + "  |  " + hint.body;
            // The card shows once its delay is over, whether or not the pointer moves again.
            const auto delay = (int) std::ceil (card.showAtMs - nowMs);
            if (delay > 0)
            {
                cardRepaint.repaint = [this] { roll.repaint(); };
                // The 10 ms on top make the repaint fall after showAtMs: with 399.2 ms left the
                // delay is 400 and the timer 410. A repaint that came early would find the card
                // not yet due and draw nothing.
                cardRepaint.startTimer (delay + 10);
            }
        }
        else
            hoverStatus = noControlHint; // the card stays until the pointer leaves its anchor
        status = hoverStatus;
        roll.repaint();
        return true;
    }

    void RollExtraction::clearPanelHover()
    {
        // Read before the card is reset, since the repaint at the end depends on it.
        const bool hadCard = card.shown();
        card = {};
        if (hoverStatus.isNotEmpty())
        {
            auto& status = roll.getMouse().hint;
            // Clears the status line only if it still holds the panel's own text, so a message
            // written by something else in between survives.
            if (status == hoverStatus)
                status = {};
            hoverStatus = {};
        }
        // Repaints just the area the card covered, with 2 pixels to spare for its soft edges. It
        // has to run before cardPainted is emptied.
        if (hadCard && !cardPainted.isEmpty())
            roll.repaint (cardPainted.getSmallestIntegerContainer().expanded (2));
        cardPainted = {};
    }

    void RollExtraction::paintPanelCard (juce::Graphics& g, double nowMs)
    {
        // Emptied first, so that every early return leaves no stale area for clearPanelHover to
        // repaint.
        cardPainted = {};
        if (!card.shown() || nowMs < card.showAtMs || !scanPanel.isShown() || scanPanel.collapsed)
            return;
        const float s = readRollSettings().uiScale;
        const float width = std::min (cardArea.getWidth(), 300.0f * s);
        auto c = layoutCard (card, width, s);
        juce::Rectangle<float> box (cardArea.getX(), cardArea.getY(), width, c.height);
        // Below the panel when it fits on the roll, else above it.
        if (box.getBottom() > (float) roll.getHeight())
            box.setY (scanPanel.bounds.getY() - 6.0f * s - c.height);
        // Keeps the top of the card on the roll. With the panel at y = 50, s = 1 and a card 80
        // high, the place above would be 50 - 6 - 80 = -36, so it moves to 0 and overlaps the
        // panel.
        box.setY (std::max (0.0f, box.getY()));
        g.setColour (juce::Colour (0xF0111827u));
        g.fillRoundedRectangle (box, 5.0f * s);
        g.setColour (juce::Colour (0xFF4B5563u));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f * s, 1.0f);
        auto inner = box.reduced (c.pad);
        g.setColour (juce::Colours::white);
        g.setFont (c.title);
        g.drawText (card.text1, inner.removeFromTop (c.title.getHeight()), juce::Justification::centredLeft, true);
        inner.removeFromTop (4.0f * s);
        c.bodyLayout.draw (g, inner.removeFromTop (c.bodyLayout.getHeight()));
        inner.removeFromTop (4.0f * s);
        c.tipLayout.draw (g, inner.removeFromTop (c.tipLayout.getHeight()));
        cardPainted = box;
    }
} // namespace quillotone::scan
