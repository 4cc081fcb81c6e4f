#pragma once

// The scan panel's family of rows: each paints one row at the running y, hands back the rectangles
// a press will test and moves y on by the row's step. Lengths are logical pixels times the scale;
// font heights are unscaled (the font functions scale them). Message thread.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quillotone::scan
{
    namespace panelcolours
    {
        constexpr juce::uint32 label = 0xFFCBD5E1, value = 0xFFE4EBF5, toggleOnLabel = 0xFFDFE7F2;
        constexpr juce::uint32 chipTop = 0xE0080C14, chipBottom = 0xF0040810, chipOutline = 0xFF475569, chipText = 0xFF94A3B8;
        constexpr juce::uint32 disabledText = 0xFF64748B, warning = 0xFFF59E0B;
    } // namespace panelcolours

    // Selected chip body: the accent darkened from 0.909 at the top to 0.714 at the bottom.
    juce::ColourGradient selectedChipGradient (juce::Colour accent, juce::Rectangle<float> r);
    juce::Colour scaledColour (juce::Colour c, float factor);
    // Each channel moved towards white: 255 - (255 - c) x keep.
    juce::Colour lightened (juce::Colour c, float keep);
    // A chip body, selected (the accent) or not, with its outline.
    void drawChip (juce::Graphics& g, juce::Rectangle<float> r, bool selected, juce::Colour accent, float corner, float scale);

    struct PanelRows
    {
        juce::Graphics& g;
        float x, w, y, s;
        juce::Colour accent;

        // A read-only or click-to-edit value: label left, a box at the right end. Step 24.
        juce::Rectangle<float> valueRow (const juce::String& label, const juce::String& value, float boxWidth);
        // Chips laid from the right edge leftwards; one rectangle per option, in option order. Step 24.
        std::vector<juce::Rectangle<float>> choiceRow (const juce::String& label, const juce::StringArray& options, int selected);
        // A switch at the right end; the rectangle is its track grown a little. Step 26.
        juce::Rectangle<float> toggleRow (const juce::String& label, bool on);
        // A full-width button after a 6 gap; the rectangle only when enabled. Step 34.
        juce::Rectangle<float> panelButton (const juce::String& text, bool enabled, bool highlighted);
        // A slider of value 0..1 with its text at the right; the rectangle a press sets it from. Step 34.
        juce::Rectangle<float> sliderRow (const juce::String& label, float value, const juce::String& valueText);
        // "-", a value box and "+" at the right end; the two buttons' rectangles. Step 24.
        std::pair<juce::Rectangle<float>, juce::Rectangle<float>> stepperRow (const juce::String& label, const juce::String& value,
                                                                              float valueWidth);
        // One left-aligned text line of the given height and colour.
        void textLine (const juce::String& text, juce::Colour colour, float height);

    private:
        void label (const juce::String& text, float rowHeight, float labelWidth, juce::Colour colour);
    };

    // A layer row's small button, centred on the row's middle line; highlighted in the given colour.
    juce::Rectangle<float> drawTagButton (juce::Graphics& g, float x, float centreY, const juce::String& text, float width,
                                          bool highlighted, juce::Colour colour, float scale);

    // A picture of one-pixel columns (a level plot, a colour strip) kept between paints: drawn again
    // only when what it shows (the key) or the device pixels under it change. It covers the whole
    // pixels around the area and is laid 1:1 on the device's pixels.
    struct ColumnPicture
    {
        juce::Image image;
        juce::uint64 key = 0;
        float deviceScale = 0.0f;
        juce::Rectangle<int> covered;

        void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::uint64 contentKey,
                   const std::function<void (juce::Graphics&)>& paint);
    };
    // A running 64-bit FNV-1a hash of raw bytes, for the picture's key.
    juce::uint64 hashBytes (juce::uint64 hash, const void* data, size_t size) noexcept;

    // A slider's value from the pointer: 0..1 across the rectangle.
    float sliderValueAt (juce::Rectangle<float> r, float px);

    void drawFooterChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected, juce::Colour accent,
                         float scale);
} // namespace quillotone::scan
