/*
 * Paints the brush tool's floating panel from top to bottom and, in the same pass, stores the
 * rectangle of each control in the mouse state, so the areas to click match what was last painted.
 * The settings are only read here, and hover comes from the pointer position kept in that same
 * mouse state. Rows are cut one after another from a shrinking body rectangle, so the order of the
 * statements is the layout. The functions in brushpanel hold the parts that need no frame: where
 * the panel sits and how a swatch looks.
 */
#include "pianoroll/panels/BrushPanel.h"

#include "ui/StyleFonts.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/NoteRender.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace brushpanel
    {
        // The offset moves the panel from its place at the top right, and the result is then held
        // inside the roll. The offset itself is not corrected here, so one dragged past a border
        // remains larger than the shift it causes.
        juce::Rectangle<float> placement (int rollWidth, int rollHeight, float gridTop, float uiScale, juce::Point<float> offset)
        {
            // Sizes do not shrink below scale 1: at 0.5 the panel is still 236 px wide and 222 px
            // high.
            const float s = std::max (uiScale, 1.0f);
            const float w = 236.0f * s, h = 129.0f * s + 93.0f;
            float x = (float) rollWidth - 236.0f * s - 52.0f * s + offset.x;
            float y = gridTop + 6.0f + offset.y;
            // In a 1000 px roll at scale 1 this gives 712, exactly the starting x, so the panel
            // can only go left. The outer max keeps the bound at 0 in a roll narrower than the
            // panel, since std::clamp needs its low bound not above its high one.
            const float maxX = std::max (std::max ((float) rollWidth - std::ceil (52.0f * uiScale), 1.0f) - w, 0.0f);
            x = std::clamp (x, 0.0f, maxX);
            // Only the top 60 px must stay above the roll's bottom: the panel may hang out below,
            // but its header can still be reached to drag it back. The max with gridTop keeps the
            // clamp's bounds in order in a very low roll.
            y = std::clamp (y, gridTop, std::max ((float) rollHeight - 60.0f, gridTop));
            return {x, y, w, h};
        }

        // Brightness is the largest of the three channels, not perceived lightness, so a pure blue
        // counts as fully bright and gets black text.
        juce::Colour contrastTextColour (juce::Colour c)
        {
            return c.getBrightness() > 0.55f ? juce::Colours::black : juce::Colours::white;
        }

        // Equal top and bottom colours give a flat swatch. The dark line just inside the border
        // keeps the white outline visible on pale fills, and selection takes precedence over
        // hover.
        void drawColourSwatch (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, bool selected,
                               bool hovered)
        {
            g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (juce::Colour (0x66000000u));
            g.drawRoundedRectangle (r.reduced (1.5f), 2.0f, 1.0f);
            if (selected)
            {
                g.setColour (juce::Colours::white);
                g.drawRoundedRectangle (r, 3.0f, 1.5f);
            }
            else
            {
                g.setColour (juce::Colour (hovered ? 0x90FFFFFFu : 0x40FFFFFFu));
                g.drawRoundedRectangle (r, 3.0f, 1.0f);
            }
        }
    } // namespace brushpanel

    namespace
    {
        // Leaves its font and colour set on g, so a shape drawn after it must set its own colour
        // first. Text too long for r ends in an ellipsis.
        void text (juce::Graphics& g, const juce::String& t, juce::Rectangle<float> r, float height, juce::Colour c,
                   juce::Justification j = juce::Justification::centredLeft, bool bold = false)
        {
            g.setFont (bold ? juraSemiBoldFont (height) : juraMediumFont (height));
            g.setColour (c);
            g.drawText (t, r, j, true);
        }
    } // namespace

    void drawBrushPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr)
            return;
        auto& m = *f.mouse;
        // Cleared before the checks below, so a change of tool or an open modal leaves no
        // clickable rectangles behind. It also lets the list of recent slots start again on each
        // paint.
        m.brushPanel = {};
        if (f.state.currentTool != 4 || f.panels == nullptr || f.panels->anyModalOpen())
            return;

        const auto& settings = AppSettings::instance();
        const float s = std::max (f.uiScale, 1.0f);
        const auto a = f.view.getNoteArea();
        // Worked out anew on each paint, so a roll made smaller pulls the panel back into view.
        const auto panel = brushpanel::placement (f.view.width, f.view.height, a[1], f.uiScale, m.brushPanelOffset);
        const juce::Colour accent (f.colours.accent);
        const juce::Colour muted (0xFF94A3B8u);
        auto& out = m.brushPanel;
        out.panel = panel;

        // Background and the header's grip.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220u), panel.getX(), panel.getY(), juce::Colour (0xF2060A12u),
                                                 panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 8.0f);
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);
        // 18 px at any scale; the body below is trimmed by the same amount, and the two must
        // change together or the first row slides under the grip.
        out.header = panel.withHeight (18.0f);
        g.setColour (juce::Colour (0x59FFFFFFu));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                g.fillEllipse (juce::Rectangle<float> (2.5f, 2.5f).withCentre ({out.header.getCentreX() + (float) (i - 1) * 5.0f,
                                                                               out.header.getCentreY() + (j == 0 ? -2.5f : 2.5f)}));

        auto body = panel.reduced (10.0f * s, 0.0f).withTrimmedTop (18.0f);
        // Hands out the next h pixels and shortens body by them. A call whose result is dropped is
        // a gap, so moving or removing one shifts everything below it.
        const auto row = [&] (float h) { return body.removeFromTop (h); };
        text (g, "BRUSH", row (20.0f * s), 12.0f, juce::Colours::white, juce::Justification::centredLeft, true);

        // Simplify: label, value, slider and its two ends.
        auto simplifyRow = row (20.0f * s);
        const float simplify = settings.brushSimplify;
        // removeFromLeft also narrows simplifyRow, which is why the label comes first: the value
        // then gets the remaining 40 percent.
        text (g, "Simplify", simplifyRow.removeFromLeft (simplifyRow.getWidth() * 0.6f), 11.0f, juce::Colours::white);
        text (g, juce::String (simplify, 2), simplifyRow, 11.0f, muted, juce::Justification::centredRight);
        // The area to grab is the full 18 px row, while the bar drawn in its middle is only 6 px
        // high.
        out.simplifySlider = row (18.0f);
        const auto bar = out.simplifySlider.withSizeKeepingCentre (out.simplifySlider.getWidth(), 6.0f);
        g.setColour (juce::Colour (0xFF1B2130u));
        g.fillRoundedRectangle (bar, 3.0f);
        // Maps the setting's 0.05 to 1 onto the bar: 0.05 gives 0, 0.24 gives 0.2 and 1 gives 1.
        // Values outside that range stop at the ends.
        const float fraction = std::clamp ((simplify - 0.05f) / 0.95f, 0.0f, 1.0f);
        // At least 6 px, the width its two 3 px corners need. The knob sits on the right end of
        // this, so at the minimum its centre is 6 px in, not on the bar's edge.
        const auto filled = bar.withWidth (std::max (6.0f, bar.getWidth() * fraction));
        g.setColour (accent.withAlpha ((juce::uint8) 0xBF));
        g.fillRoundedRectangle (filled, 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xEB));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({filled.getRight(), bar.getCentreY()}));
        auto ends = row (14.0f * s);
        text (g, "Detail", ends.removeFromLeft (ends.getWidth() * 0.5f), 9.0f, muted);
        text (g, "Smooth", ends, 9.0f, muted, juce::Justification::centredRight);
        row (4.0f);

        // Snap start to grid.
        out.snapToggle = row (20.0f * s);
        // First cuts the row to its leftmost 13 px, then centres the box in height. The toggle's
        // own rectangle stays the whole row, so the label belongs to it too.
        const auto box = out.snapToggle.withWidth (13.0f).withSizeKeepingCentre (13.0f, 13.0f);
        if (settings.brushSnapStart2)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x47));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (accent);
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
            juce::Path tick;
            tick.startNewSubPath (box.getX() + 3.0f, box.getCentreY());
            tick.lineTo (box.getX() + 5.5f, box.getBottom() - 3.5f);
            tick.lineTo (box.getRight() - 3.0f, box.getY() + 3.5f);
            g.strokePath (tick, juce::PathStrokeType (1.6f));
        }
        else
        {
            g.setColour (juce::Colour (0x14FFFFFFu));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (juce::Colour (0xFF475569u));
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
        }
        text (g, "Snap start to grid", out.snapToggle.withTrimmedLeft (20.0f), 11.0f, juce::Colours::white);
        row (4.0f);

        // Colour: automatic and custom.
        text (g, "Colour", row (15.0f * s), 11.0f, muted);
        auto buttons = row (20.0f * s);
        const juce::Colour highlight (f.noteStyle != nullptr ? f.noteStyle->highlight : juce::Colour (f.colours.accent));
        const juce::Colour noteColour (f.noteStyle != nullptr ? f.noteStyle->noteColour : juce::Colour (f.colours.noteDefault));
        // Two equal halves around a 6 px gap: a 216 px row gives 105, 6 and 105.
        out.clearColour = buttons.removeFromLeft (buttons.getWidth() * 0.5f - 3.0f);
        buttons.removeFromLeft (6.0f);
        out.colourButton = buttons;
        const auto pointer = m.pointerAt;
        const auto swatch = [&g, pointer] (juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, bool selected)
        { brushpanel::drawColourSwatch (g, r, top, bottom, selected, r.contains (pointer)); };
        // A brushColour of 0 means automatic, shown as the notes' own gradient. The label lies
        // across the middle of it, so its contrast is judged against the even mix of both colours.
        swatch (out.clearColour, highlight, noteColour, settings.brushColour == 0);
        text (g, "Auto", out.clearColour, 10.0f, brushpanel::contrastTextColour (highlight.interpolatedWith (noteColour, 0.5f)),
              juce::Justification::centred);
        const auto& recent = settings.brushRecentColours;
        // While the brush is automatic this button previews a colour to go back to: the first
        // recent one, or the note colour when there is none.
        const juce::Colour custom (settings.brushColour != 0 ? settings.brushColour
                                   : !recent.isEmpty()      ? recent.getFirst()
                                                            : noteColour.getARGB());
        swatch (out.colourButton, custom, custom, settings.brushColour != 0);
        text (g, juce::String::fromUTF8 ("\xe2\x80\xa6"), out.colourButton, 10.0f, brushpanel::contrastTextColour (custom),
              juce::Justification::centred);
        row (4.0f);

        // Recent colours: six slots.
        text (g, "Recent", row (14.0f * s), 10.0f, muted);
        auto slots = row (20.0f * s);
        // Square slots, limited by the row's height or by a sixth of the width left after five
        // gaps: 20 px at scale 1, where the width would allow 31.
        const float side = std::min (slots.getHeight(), (slots.getWidth() - 5.0f * 6.0f) / 6.0f);
        for (int i = 0; i < 6; ++i)
        {
            const juce::Rectangle<float> r (slots.getX() + (float) i * (side + 6.0f), slots.getY(), side, side);
            // An unused slot still gets an entry, an empty rectangle that contains no point, so an
            // index in this list is also the index in the recent colours.
            out.recentColours.push_back (i < recent.size() ? r : juce::Rectangle<float>());
            if (i < recent.size())
                swatch (r, juce::Colour (recent[i]), juce::Colour (recent[i]), recent[i] == settings.brushColour);
            else
            {
                g.setColour (juce::Colour (0x14FFFFFFu));
                g.fillRoundedRectangle (r, 3.0f);
                g.setColour (juce::Colour (0x28FFFFFFu));
                g.drawRoundedRectangle (r, 3.0f, 1.0f);
            }
        }
        row (5.0f);
        g.setColour (juce::Colour (0x1AFFFFFFu));
        g.fillRect (row (1.0f));
        row (3.0f);
        text (g, "Hold Shift or Right-click: lock pitch", row (13.0f), 10.0f, muted);
        text (g, "Ctrl+drag: box select", row (13.0f), 10.0f, muted);
    }
} // namespace quillotone
