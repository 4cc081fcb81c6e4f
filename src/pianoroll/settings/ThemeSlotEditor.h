#pragma once

#include "settings/ThemeColours.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// The theme panel's colour editor: one of fourteen colour slots of the current theme at a time,
// with its hue, saturation and brightness, and one stop at a time of the two slots that can hold
// gradients (the background and the notes). Editing a preset first copies it into the Custom theme
// and switches to it, so presets never change. Message thread.
namespace quillotone
{
    inline constexpr int themeSlotCount = 14;
    inline constexpr int gradientStopTarget = 100; // the edit target while a gradient stop is edited

    // Slots 0 (background) and 3 (notes) may hold gradients.
    bool isGradientSlot (int slot);
    // The Custom theme colour (of ThemeRegistry::setCustomColour) a slot edits; a slot below 0
    // counts as 0 and one above 13 as 13.
    int themeSlotTarget (int slot);

    // The hex field's text as a colour: "#" signs and a leading "0x" dropped, then six (opaque) or
    // eight hexadecimal digits; anything else gives nothing.
    std::optional<juce::uint32> parseThemeHexColour (const juce::String& text);

    // The theme's background shaded for panels: each channel times 50/59 on a light background,
    // else 255 - (255 - c) x 50/59; alpha kept.
    juce::uint32 shadedThemeBackground (const ThemeColours& theme);
    // The grid opacity slider's value (0..1) as an opacity: 0.02 + 1.98 s².
    float gridOpacityFromSlider (float slider);

    struct EditedHsb
    {
        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    };
    // Brightness max/255, saturation (max - min)/max, hue only when saturated (grey: 0).
    EditedHsb hsbOfColour (juce::uint32 argb);

    class ThemeSlotEditor
    {
    public:
        explicit ThemeSlotEditor (ThemeRegistry& registry) : registry (registry) {}

        // Loads a slot (clamped to 0..13): its target, colour and, for a gradient of two or more
        // stops, the selected stop (kept inside the list).
        void selectSlot (int slot);
        // Writes the edited colour to the slot's target, or to the selected stop of its gradient.
        void applyPickedColour (juce::uint32 argb);
        // The current theme's stops of the slot's gradient (the notes' for every slot but 0).
        std::vector<ColourStop> getEditedGradient() const;
        void setEditedGradient (std::vector<ColourStop> stops);
        void setEditedColourHsb (juce::uint32 argb) { edited = hsbOfColour (argb); }

        // The colour the current theme shows for a target, with the fallbacks of the colours a theme
        // may leave at 0.
        juce::uint32 colourForTarget (int target) const;

        int slot = 0;
        int target = 0;
        int selectedStop = 0;
        EditedHsb edited;

    private:
        // Copies a preset into the Custom theme and makes it current before the first change.
        void editCustom();

        ThemeRegistry& registry;
    };
} // namespace quillotone
