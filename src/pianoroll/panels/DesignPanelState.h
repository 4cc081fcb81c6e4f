#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace juce
{
    class FileChooser;
}

namespace quillotone
{
    class ThemeSlotEditor;
    struct RollViewValues;
    struct NameEntry;
}

// What the design panel keeps between paints beside its tab and offset (RollPanels): the scroll,
// the header drag, the theme name entry, the colour editor's drags and the slider drags of the
// LAYOUT, GRID and OPTIONS tabs. Plain state of the roll, message thread.
namespace quillotone::designpanel
{
    // The kinds of control the painter records as panel hit zones (index `themesIndex`, id the
    // kind, sub the item). Their order is the order in which a press tests them.
    enum Control : int
    {
        // THEMES
        themeCard = 0,
        saveTheme,
        savedThemesBox,
        nameOk,
        colourSlot,
        solidButton,
        gradientButton,
        viewSpan,
        fullRangeSpan,
        gradientHandle, // sub: stop index (tested from the last to the first)
        gradientBar,
        hexField,
        eyedropper,
        hueSlider,
        saturationSlider,
        brightnessSlider,
        // OPTIONS, GRID, LAYOUT
        optionSwitch, // sub: 0 Clean UI, 1 Flat Background, 2 Realistic Keys
        advancedHeader,
        gridReset,
        gridRow, // sub: grid row 0..13
        gridOpacitySlider,
        noteShadingSegment, // sub: 0..3
        mpeShadingSegment,  // sub: 0..2
        shadingDepthSlider,
        thicknessSlider,
        pointSizeSlider,
        playheadOpacitySlider,
        playheadSizeSlider,
        // CUSTOM PLAYHEAD
        choosePicture,
        removePicture,
        tintSwitch,
        pictureSizeSlider,
        shapeTile, // sub: 0..7
        dropBox,
        pictureArea,
        controlCount
    };

    // The slider whose drag is in progress (one at a time).
    enum class SliderDrag
    {
        none,
        hue,
        saturation,
        brightness,
        gradientStop,
        gridOpacity,
        gridRow,
        shadingDepth,
        thickness,
        pointSize,
        playheadOpacity,
        playheadSize,
        pictureSize,
        pictureAnchor,
    };

    struct DesignPanelState
    {
        float scroll = 0.0f;        // offset of the tab content, clamped by every paint
        float contentHeight = 0.0f; // of the shown tab in pixels, from the last paint

        bool headerDragging = false;
        juce::Point<float> dragStartMouse, dragStartOffset;

        bool colourLoaded = false; // the colour editor holds the selected slot (else the next paint loads it)
        int draggedStop = -1;
        bool eyedropperArmed = false;

        bool advancedOpen = false;
        juce::Point<float> hoverPoint {-1.0f, -1.0f}; // the pointer as the last move saw it
        SliderDrag drag = SliderDrag::none;
        int dragRow = -1; // the grid row being dragged

        // The roll's colour slot editor and its per-sketch display values (set by the roll).
        ThemeSlotEditor* slots = nullptr;
        RollViewValues* values = nullptr;
        NameEntry* nameEntry = nullptr; // the keys' entry; the theme name while its kind is theme
        // The eight built-in playhead shapes, drawn in their tiles (made on first paint).
        struct ShapeSkins;
        std::shared_ptr<ShapeSkins> shapes;
        std::shared_ptr<juce::FileChooser> pictureChooser; // the open "Choose a playhead picture"
    };
} // namespace quillotone::designpanel
