/*
 * Lets a theme be edited through a short row of colour slots and holds the colour arithmetic this
 * needs. Selecting a slot sets the target, either a numbered theme colour or one stop of a
 * gradient, and loads its colour into the editor. Picked colours then go to that target, so
 * selectSlot has to run before applyPickedColour. Edits are written to the custom theme, which
 * first receives a copy of the current one if another theme is active.
 */
#include "pianoroll/settings/ThemeSlotEditor.h"

#include <algorithm>

namespace quillotone
{
    namespace
    {
        // Indexed by slot, giving the target number that colourForTarget switches on. Slot 2, for
        // example, maps to 11, the lane background. Targets 9 and 15 have no slot.
        constexpr int slotTargets[themeSlotCount] = {0, 5, 11, 4, 2, 3, 7, 6, 14, 13, 1, 12, 8, 10};
    }

    bool isGradientSlot (int slot)
    {
        // Slot 0 is the background and slot 3 the note colour.
        return slot == 0 || slot == 3;
    }

    int themeSlotTarget (int slot)
    {
        return slotTargets[std::clamp (slot, 0, themeSlotCount - 1)];
    }

    std::optional<juce::uint32> parseThemeHexColour (const juce::String& text)
    {
        // Six digits are read as RGB and made opaque, while eight carry their alpha in front:
        // "#1A2B3C" gives 0xFF1A2B3C, and "801A2B3C" keeps alpha 0x80. Any other length, or a
        // character that is not a hex digit, gives no value.
        auto t = text.trim().removeCharacters ("#");
        if (t.startsWithIgnoreCase ("0x"))
            t = t.substring (2);
        if ((t.length() != 6 && t.length() != 8) || !t.containsOnly ("0123456789abcdefABCDEF"))
            return std::nullopt;
        auto value = (juce::uint32)t.getHexValue64();
        if (t.length() == 6)
            value |= 0xFF000000u;
        return value;
    }

    juce::uint32 shadedThemeBackground (const ThemeColours& theme)
    {
        constexpr double k = 50.0 / 59.0;
        const auto bg = theme.background;
        // A brightness of exactly 0.5 takes the lighten branch.
        return argbBrightness (bg) > 0.5f ? darkenArgb (bg, k) : lightenArgb (bg, k);
    }

    float gridOpacityFromSlider (float slider)
    {
        const float s = std::clamp (slider, 0.0f, 1.0f);
        // Squaring gives finer control at the low end: 0 gives 0.02, 0.5 gives 0.515 and 1 gives
        // 2. The result never reaches zero.
        return 0.02f + 1.98f * s * s;
    }

    EditedHsb hsbOfColour (juce::uint32 argb)
    {
        const int r = (int)((argb >> 16) & 0xFF), g = (int)((argb >> 8) & 0xFF), b = (int)(argb & 0xFF);
        const int hi = std::max ({r, g, b}), lo = std::min ({r, g, b});
        EditedHsb e;
        e.brightness = (float)hi / 255.0f;
        // Black would divide by zero, so its saturation is set to 0, and any colour without
        // saturation gets hue 0. For 0xFFC86464 the brightness is 200 / 255 and the saturation 100
        // / 200. Alpha plays no part.
        e.saturation = hi > 0 ? (float)(hi - lo) / (float)hi : 0.0f;
        e.hue = e.saturation > 0.0f ? juce::Colour (argb).getHue() : 0.0f;
        return e;
    }

    juce::uint32 ThemeSlotEditor::colourForTarget (int t) const
    {
        const auto& th = registry.getCurrent();
        // Zero in these theme fields means not set, and the fallback is shown instead.
        auto orElse = [] (juce::uint32 c, juce::uint32 fallback) { return c != 0 ? c : fallback; };
        switch (t)
        {
            case 0: return th.background;
            case 1: return th.headerBg;
            case 2: return th.accent;
            case 3: return th.accent2;
            case 4: return th.noteDefault;
            case 5: return th.gridLine;
            case 6: return th.playheadColor;
            case 7: return th.playColor;
            case 8: return orElse (th.buttonBg, themeButtonColour (th));
            case 9: return th.noteTop;
            case 10: return orElse (th.navBar, 0xFF080D18u);
            case 11: return orElse (th.laneBg, themePanelShade (th));
            case 12: return orElse (th.rulerBg, th.headerBg);
            case 13: return orElse (th.toolbarBg, th.background);
            case 14: return orElse (th.topBarBg, themeTopBarColour (th));
            case 15: return th.rollBottom;
            default: return 0;
        }
    }

    void ThemeSlotEditor::selectSlot (int s)
    {
        // Set before anything else, because getEditedGradient depends on it.
        slot = std::clamp (s, 0, themeSlotCount - 1);
        juce::uint32 colour = 0;
        if (!isGradientSlot (slot))
        {
            target = themeSlotTarget (slot);
            colour = colourForTarget (target);
        }
        else
        {
            const auto stops = getEditedGradient();
            // A gradient needs two stops. With fewer, the slot is edited as a plain colour,
            // starting from the single stop if there is one.
            if (stops.size() < 2)
            {
                target = themeSlotTarget (slot);
                colour = stops.empty() ? colourForTarget (target) : stops.front().colour;
            }
            else
            {
                target = gradientStopTarget;
                // The index may come from a longer gradient: stop 3 of a two-stop gradient becomes
                // stop 1.
                selectedStop = std::clamp (selectedStop, 0, (int)stops.size() - 1);
                colour = stops[(size_t)selectedStop].colour;
            }
        }
        setEditedColourHsb (colour);
    }

    void ThemeSlotEditor::editCustom()
    {
        if (registry.current == ThemeRegistry::getCustomIndex())
            return;
        registry.copyThemeToCustom (registry.current);
        // Switches only when the list has an entry at the custom index.
        if ((int)registry.themes.size() > ThemeRegistry::getCustomIndex())
            registry.setCurrent (ThemeRegistry::getCustomIndex());
    }

    void ThemeSlotEditor::applyPickedColour (juce::uint32 argb)
    {
        if (target == gradientStopTarget)
        {
            auto stops = getEditedGradient();
            // A pick for a stop that does not exist is dropped, leaving the theme unchanged.
            if (selectedStop >= 0 && selectedStop < (int)stops.size())
            {
                stops[(size_t)selectedStop].colour = argb;
                setEditedGradient (std::move (stops));
            }
            return;
        }
        // Must come before the colour is set, or the copy would overwrite it.
        editCustom();
        registry.setCustomColour (target, argb);
    }

    std::vector<ColourStop> ThemeSlotEditor::getEditedGradient() const
    {
        const auto& th = registry.getCurrent();
        // Every slot other than 0 gets the note gradient, so check isGradientSlot first.
        return slot == 0 ? getThemeGradientStops (th) : themeNoteGradientStops (th);
    }

    void ThemeSlotEditor::setEditedGradient (std::vector<ColourStop> stops)
    {
        // The stops are held by value, so copying and switching themes here does not affect them.
        editCustom();
        if (slot == 0)
            registry.setCustomBackgroundGradientStops (std::move (stops));
        else
            registry.setCustomNoteGradientStops (std::move (stops));
    }
} // namespace quillotone
