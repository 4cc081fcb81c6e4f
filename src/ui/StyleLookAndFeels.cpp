/*
 * Guards font lookup for the whole process and paints link toggles and tooltips. Once installed as
 * the default, the guarded look-and-feel asks the framework for a typeface first and puts an
 * embedded one in place of a null answer. For tooltips, getTooltipBounds and drawTooltip run
 * separately, yet both sort lines with lineKind, format them with formatTipLine and add the same
 * scaled paddings and gaps, so the box computed by the first fits what the second paints. A margin
 * or gap changed in one has to change in the other.
 */
#include "ui/StyleLookAndFeels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

juce::Typeface::Ptr SafeFontLookAndFeel::orEmbedded (juce::Typeface::Ptr candidate)
{
    return candidate != nullptr ? candidate : juraMediumTypeface();
}

juce::Typeface::Ptr SafeFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework's own rule: the default face or default sans name for the default sans font,
    // else the font's own face.
    return orEmbedded (juce::LookAndFeel_V4::getTypefaceForFont (font));
}

SafeFontLookAndFeel& safeFontLookAndFeel()
{
    // Built on the first call and kept until the process exits. The framework stores just a
    // pointer to the default look-and-feel, so the object has to outlive the windows that use it.
    static SafeFontLookAndFeel instance;
    return instance;
}

bool installSafeFontLookAndFeel()
{
    auto& lnf = safeFontLookAndFeel();
    // Comparing addresses keeps a repeated call from sending the change through every window
    // again.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lnf)
        return false;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    auto& desktop = juce::Desktop::getInstance();
    // Counts down so that a window removed while it handles the change does not make the loop skip
    // another; an index past the end yields null, hence the check.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i))
            c->sendLookAndFeelChange();
    return true;
}

namespace VoiceStyle
{
    void LinkLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool)
    {
        // Linked in green, idle in slate (stronger under the mouse).
        const auto colour = b.getToggleState() ? juce::Colour (highlighted ? 0xFF4ED07Eu : 0xFF22C55Eu)
                                               : juce::Colour (0xFF94A3B8u).withAlpha ((juce::uint8)(highlighted ? 217 : 115));
        // One pixel is left free on each side. The clamp turns a button narrower than 2 px into an
        // empty area instead of a negative one.
        drawLinkIcon (g, {1.0f, 1.0f, std::max (0.0f, (float)b.getWidth() - 2.0f), std::max (0.0f, (float)b.getHeight() - 2.0f)}, colour);
    }

    TipLnF::LineKind TipLnF::lineKind (const juce::String& line)
    {
        if (line.startsWithIgnoreCase ("TIP:"))
            return LineKind::tip;
        const int colon = line.indexOfChar (':');
        // "Drag: moves" has its colon at 4 and becomes a key line; a sentence whose first colon is
        // at 20 stays a title, and so does "TIPS: more", through the last test.
        if (colon >= 0 && colon <= 13 && !line.startsWithIgnoreCase ("TIP"))
            return LineKind::key;
        return LineKind::title;
    }

    juce::AttributedString TipLnF::formatTipLine (const juce::String& line, LineKind kind)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        // For key and tip lines lineKind has already found a colon. With -1 the key case would put
        // the whole line into its second run.
        const int colon = line.indexOfChar (':');
        switch (kind)
        {
            case LineKind::title:
                text.append (line, juraSemiBoldFont (12.0f), juce::Colours::white);
                break;
            case LineKind::key:
                // The colon stays with the key, and the value is trimmed behind one fixed space,
                // so "Drag:   moves" reads "Drag: moves".
                text.append (line.substring (0, colon + 1) + " ", juraMediumFont (11.0f), juce::Colour (0xFF7C8AA0));
                text.append (line.substring (colon + 1).trim(), juraMediumFont (11.0f), juce::Colour (0xFFCBD5E1));
                break;
            case LineKind::tip:
                text.append (line.substring (colon + 1).trim(), juraMediumFont (11.0f), juce::Colour (0xFFEAB308));
                break;
        }
        return text;
    }

    int TipLnF::laidOutHeight (const juce::String& line, float width)
    {
        juce::TextLayout layout;
        layout.createLayout (formatTipLine (line, lineKind (line)), width);
        // Rounded up, so a fractional text height is not cut off by the whole-pixel box.
        return (int) std::ceil (layout.getHeight());
    }

    namespace
    {
        juce::StringArray tipLines (const juce::String& text)
        {
            juce::StringArray lines;
            lines.addLines (text);
            return lines;
        }
    } // namespace

    juce::Rectangle<int> TipLnF::getTooltipBounds (const juce::String& tipText, juce::Point<int> pos,
                                                   juce::Rectangle<int> parent)
    {
        const float s = currentUiScaleFactor();
        const auto lines = tipLines (tipText);
        int widest = 0;
        for (const auto& line : lines)
        {
            const auto font = lineKind (line) == LineKind::title ? juraSemiBoldFont (12.0f) : juraMediumFont (11.0f);
            widest = std::max (widest, (int) font.getStringWidthFloat (line) + juce::roundToInt (22.0f * s));
        }
        const int lo = juce::roundToInt (170.0f * s);
        // At scale 1.0 the width runs from 170 to 340: a parent 250 wide lowers the top to 230,
        // one 100 wide would give 80 and is raised to 170. std::clamp needs lo <= hi, which the
        // outer max guarantees.
        const int hi = std::max (lo, std::min (juce::roundToInt (340.0f * s), parent.getWidth() - 20));
        const int w = std::clamp (widest, lo, hi);
        // A box 230 wide at scale 1.0 leaves 230 - 20 - 2 = 208 for text.
        const float textWidth = (float) std::max (40, w - 2 * juce::roundToInt (10.0f * s) - 2);
        int h = 2 * juce::roundToInt (8.0f * s);
        for (const auto& line : lines)
        {
            if (line.trim().isEmpty())
                continue;
            const bool tip = lineKind (line) == LineKind::tip;
            // A tip line takes room above and below its rule: at scale 1.0, 6 px plus the text
            // plus a gap of 8, against the text plus 3 for other lines.
            if (tip)
                h += 2 * juce::roundToInt (3.0f * s);
            h += laidOutHeight (line, textWidth);
            h += juce::roundToInt ((tip ? 8.0f : 3.0f) * s);
        }
        // The box goes to the side of the pointer facing the parent's centre: a pointer in the
        // right half gets it on the left.
        int y = pos.y > parent.getCentreY() ? pos.y - h - 6 : pos.y + 18;
        int x = pos.x > parent.getCentreX() ? pos.x - w - 10 : pos.x + 14;
        // The inner max keeps the upper limit from falling under the lower one when the box is
        // larger than the parent; it is then pinned to the left or top edge.
        x = std::clamp (x, parent.getX(), parent.getX() + std::max (0, parent.getWidth() - w));
        y = std::clamp (y, parent.getY(), parent.getY() + std::max (0, parent.getHeight() - h));
        return { x, y, std::min (w, parent.getWidth()), std::min (h, parent.getHeight()) };
    }

    void TipLnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        const float s = currentUiScaleFactor();
        // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it sharp.
        const juce::Rectangle<float> box (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
        g.setGradientFill ({ juce::Colour (0xFF15151D), 0.0f, 0.0f, juce::Colour (0xFF0A0A11), 0.0f, (float) height, false });
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (0xFF3A3A48));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
        const int pad = juce::roundToInt (10.0f * s);
        int y = juce::roundToInt (8.0f * s);
        for (const auto& line : tipLines (text))
        {
            if (line.trim().isEmpty())
                continue;
            const auto kind = lineKind (line);
            if (kind == LineKind::tip)
            {
                if (pad < width - pad)
                {
                    g.setColour (juce::Colour (0xFF262630));
                    g.fillRect (pad, y + juce::roundToInt (3.0f * s), width - 2 * pad, 1);
                }
                // Advances even when the rule was too narrow to draw, because getTooltipBounds
                // counted this height.
                y += 2 * juce::roundToInt (3.0f * s);
            }
            const auto formatted = formatTipLine (line, kind);
            juce::TextLayout measured;
            measured.createLayout (formatted, (float) std::max (40, width - 2 * pad - 2));
            const int lineHeight = (int) std::ceil (measured.getHeight());
            const int gap = juce::roundToInt ((kind == LineKind::tip ? 8.0f : 3.0f) * s);
            juce::TextLayout drawn;
            drawn.createLayout (formatted, (float) (width - 2 * pad - 2));
            drawn.draw (g, juce::Rectangle<int> (pad, y, width - 2 * pad - 2, lineHeight + gap).toFloat());
            y += lineHeight + gap;
        }
    }
} // namespace VoiceStyle
