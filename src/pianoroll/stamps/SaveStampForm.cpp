/*
 * Computes the form's rectangles, draws them and maps a point back to one of them, keeping no
 * state between calls. layout() works down from the panel's top and lets the chips flow over rows,
 * so what follows them depends on the tags. paint() and hitTest() take that result as given. A
 * change of roll size, library tags or pending tags therefore needs a fresh layout() before either
 * is called, or the drawing and the presses stop matching the data.
 */
#include "pianoroll/stamps/SaveStampForm.h"

#include "pianoroll/stamps/StampCapture.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::saveform
{
namespace
{
    // content is the panel's width less a 20 pixel margin on each side: 320 - 40 = 280.
    constexpr float panelWidth = 320.0f, panelHeight = 370.0f, content = 280.0f;

    // The fonts must be the ones paint() uses for the same state, or the text no longer fits its
    // chip. The 12 pixels leave 6 on either side of the centred text.
    float chipWidth (const juce::String& text, bool selected)
    {
        return (selected ? juraSemiBoldFont (9.0f) : juraMediumFont (9.0f)).getStringWidthFloat (text) + 12.0f;
    }

    // Shared by layout(), which measures it, and paint(), which draws it.
    const juce::String addText ("+ Add");
} // namespace

Layout layout (float rollWidth, float rollHeight, const juce::StringArray& libraryTags, const juce::StringArray& pendingTags)
{
    Layout l;
    l.roll = { 0.0f, 0.0f, rollWidth, rollHeight };
    // A roll 800 wide puts the panel's left edge L at 400 - 160 = 240 and the content's left edge
    // X at 260.
    const float L = rollWidth / 2.0f - panelWidth / 2.0f, P = rollHeight / 2.0f - panelHeight / 2.0f, X = L + 20.0f;
    l.panel = { L, P, panelWidth, panelHeight };
    l.title = { X, P + 16.0f, content, 18.0f };
    l.miniature = { X, P + 44.0f, content, 60.0f };
    l.nameLabel = { X, P + 112.0f, content, 14.0f };
    l.nameField = { X, P + 128.0f, content, 24.0f };
    l.tagsLabel = { X, P + 160.0f, content, 14.0f };

    float cx = X, rowTop = P + 176.0f;
    // Hands out the next chip rectangle from left to right, 4 pixels apart, and advances cx and
    // rowTop. Call order is thus screen order.
    const auto place = [&] (float w)
    {
        // The first test keeps a chip wider than the content on the row it starts, where wrapping
        // would only leave an empty row above it. Widths of 100, 100 and 90 start at 0, 104 and
        // 208 from X; the third would end at 298, past 280, so it opens the next row.
        if (cx > X && cx + w > X + content)
        {
            cx = X;
            rowTop += 20.0f;
        }
        const juce::Rectangle<float> r (cx, rowTop, w, 18.0f);
        cx += w + 4.0f;
        return r;
    };
    for (const auto& tag : libraryTags)
    {
        // A pending tag missing from the library gets no chip and shows only in the "Selected:"
        // line.
        const bool selected = pendingTags.contains (tag, true);
        l.chips.push_back ({ place (chipWidth (tag, selected)), tag, selected });
    }
    l.addChip = place (chipWidth (addText, false));

    // rowTop is now the row holding "+ Add", the last one: its 18 pixels of height plus a gap of
    // 8.
    float summaryTop = rowTop + 26.0f;
    if (!pendingTags.isEmpty())
    {
        // Without pending tags this rectangle stays empty and the summary moves up 16 pixels into
        // its place.
        l.selectedLine = { X, rowTop + 26.0f, content, 12.0f };
        summaryTop = l.selectedLine.getY() + 16.0f;
    }
    l.summary = { X, summaryTop, content, 14.0f };
    l.noteLine1 = { X, summaryTop + 18.0f, content, 11.0f };
    l.noteLine2 = { X, summaryTop + 30.0f, content, 11.0f };
    // The message and the buttons hang from the panel's top, not from the chips, so added rows
    // don't move them.
    l.error = { X, P + 292.0f, content, 26.0f };
    l.cancel = { X, P + 324.0f, 136.0f, 30.0f };
    l.save = { X + 144.0f, P + 324.0f, 136.0f, 30.0f };
    return l;
}

juce::String summaryText (const Stamp& s)
{
    return juce::String (s.noteCount) + " notes | " + juce::String (s.lengthBeats, 1) + " beats | " + juce::String (s.pitchSpan) + "st span";
}

// Draws back to front: the dimmed roll, the panel, then its contents. pending may be null, which
// leaves out the miniature and the summary.
void paint (juce::Graphics& g, const Layout& l, const PaintInputs& in, juce::Colour accent)
{
    g.setColour (juce::Colour (0x99000000));
    g.fillRect (l.roll);
    const auto r = l.panel;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), r.getX(), r.getY(), juce::Colour (0xF2060A12), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xFF334155));
    // Inset by half the stroke's width, since a stroke is centred on its path; the 1 pixel border
    // then stays within the panel.
    g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (r.getX(), r.getY(), r.getWidth(), 1.0f);

    // Text too long for its area ends in an ellipsis. The call leaves its font and colour set on
    // g, so the shapes drawn after it set their own colour first.
    const auto text = [&] (const juce::String& t, juce::Rectangle<float> area, const juce::Font& f, juce::Colour c,
                           juce::Justification j = juce::Justification::centredLeft)
    {
        g.setFont (f);
        g.setColour (c);
        g.drawText (t, area, j, true);
    };
    text ("Save as Pattern", l.title, juraSemiBoldFont (16.0f), juce::Colours::white);

    if (in.pending != nullptr)
    {
        auto& stamp = *in.pending;
        // Rendered here on demand, at the slot's size of 280 by 60, which is why PaintInputs holds
        // a non-const stamp.
        if (stamp.thumbnailDirty)
            renderStampThumbnail (stamp, (int) l.miniature.getWidth(), (int) l.miniature.getHeight());
        // Without a valid image the slot stays bare, with neither background nor border.
        if (stamp.thumbnail.isValid())
        {
            g.setColour (juce::Colour (0xFF0D1117));
            g.fillRoundedRectangle (l.miniature, 3.0f);
            g.drawImage (stamp.thumbnail, l.miniature, juce::RectanglePlacement::stretchToFit);
            g.setColour (juce::Colour (0xFF252530));
            g.drawRoundedRectangle (l.miniature, 3.0f, 0.5f);
        }
    }

    const juce::Colour label (0xFF94A3B8);
    text ("Name", l.nameLabel, juraMediumFont (10.0f), label);
    if (!in.nameEditorShown)
    {
        g.setColour (juce::Colour (0xFF0D1117));
        g.fillRoundedRectangle (l.nameField, 4.0f);
        g.setColour (juce::Colour (0xFF252530));
        g.drawRoundedRectangle (l.nameField, 4.0f, 0.5f);
    }
    text ("Tags", l.tagsLabel, juraMediumFont (10.0f), label);

    for (const auto& c : l.chips)
    {
        g.setColour (c.selected ? accent.withAlpha (0.25f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (c.bounds, 3.0f);
        g.setColour (c.selected ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (c.bounds, 3.0f, c.selected ? 1.0f : 0.5f);
        text (c.tag, c.bounds, c.selected ? juraSemiBoldFont (9.0f) : juraMediumFont (9.0f), c.selected ? accent : label,
              juce::Justification::centred);
    }
    g.setColour (juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (l.addChip, 3.0f);
    g.setColour (accent.withAlpha (0.5f));
    g.drawRoundedRectangle (l.addChip, 3.0f, 0.5f);
    text (addText, l.addChip, juraMediumFont (9.0f), accent.withAlpha (0.7f), juce::Justification::centred);

    // Must be the tags given to layout(), which sizes selectedLine only when there are some.
    if (!in.pendingTags.isEmpty())
        text ("Selected: " + in.pendingTags.joinIntoString (", "), l.selectedLine, juraMediumFont (9.0f), accent.withAlpha (0.6f));
    if (in.pending != nullptr)
        text (summaryText (*in.pending), l.summary, juraMediumFont (9.5f), label.withAlpha (0.6f));
    text ("> Pitch curves, MPE (Pressure/Slide/Pan) & velocity saved", l.noteLine1, juraMediumFont (8.5f), accent.withAlpha (0.45f));
    text ("Tip: Bake LFOs | Chops | Ramps before saving to preserve them", l.noteLine2, juraMediumFont (8.5f), label.withAlpha (0.4f));

    if (in.errorText.isNotEmpty())
    {
        g.setFont (juraMediumFont (9.5f));
        g.setColour (juce::Colour (0xFFF87171));
        // Wraps to two lines at most; the minimum scale of 1.0 keeps the letters from being
        // squeezed to fit.
        g.drawFittedText (in.errorText, l.error.getSmallestIntegerContainer(), juce::Justification::centredLeft, 2, 1.0f);
    }

    g.setColour (juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (l.cancel, 3.0f);
    g.setColour (juce::Colour (0xFF252530));
    g.drawRoundedRectangle (l.cancel, 3.0f, 0.5f);
    text ("Cancel", l.cancel, juraMediumFont (12.0f), label, juce::Justification::centred);
    g.setColour (accent.withAlpha (0.25f));
    g.fillRoundedRectangle (l.save, 3.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (l.save, 3.0f, 1.5f);
    text ("Save", l.save, juraSemiBoldFont (12.0f), accent.brighter (0.3f), juce::Justification::centred);
}

// chipIndex is written only for Press::chip and otherwise keeps the caller's value. It indexes
// l.chips, which follows the order of the library's tags.
Press hitTest (const Layout& l, juce::Point<float> p, int* chipIndex)
{
    // Tested first, so nothing beyond the panel's edge counts as a control.
    if (!l.panel.contains (p))
        return Press::outside;
    if (l.nameField.contains (p))
        return Press::nameField;
    for (size_t i = 0; i < l.chips.size(); ++i)
        if (l.chips[i].bounds.contains (p))
        {
            if (chipIndex != nullptr)
                *chipIndex = (int) i;
            return Press::chip;
        }
    if (l.addChip.contains (p))
        return Press::add;
    if (l.cancel.contains (p))
        return Press::cancel;
    if (l.save.contains (p))
        return Press::save;
    // Labels, margins and the gaps between chips end up here, which lets the caller tell them from
    // a press outside the panel.
    return Press::inside;
}
} // namespace quillotone::saveform
