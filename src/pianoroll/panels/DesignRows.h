#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/panels/DesignPanelState.h"

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

// The row styles every tab of the design panel is built of (section label, slider, toggle,
// segmented row, small button), each drawn at a layout cursor that it advances, and each
// recording its hit rectangle as a panel zone. Message thread.
namespace quillotone::designpanel
{
    constexpr int themesIndex = 22; // the design panel's hit zones: id = Control, sub = item

    struct RowCursor
    {
        juce::Graphics& g;
        HitZones& zones;
        float x = 0.0f, y = 0.0f, width = 0.0f, s = 1.0f;
        juce::Colour accent;

        void record (juce::Rectangle<float> r, Control kind, int sub = -1) const
        {
            zones.add (r, HitRegion::panel, themesIndex, (int) kind, sub);
        }
    };

    // Each channel times 1 / (1 + by), alpha kept.
    juce::Colour darkenedBy (juce::Colour c, float by);

    void sectionLabel (RowCursor&, const juce::String& text);
    // A slider at (x, y, w): label, value text, track and thumb; the 24 s row's rectangle is
    // recorded and returned. The cursor does not move (rows sit two to a line).
    juce::Rectangle<float> slider (RowCursor&, float x, float w, const juce::String& label, const juce::String& value,
                                   float position, Control kind, int sub = -1);
    // A switch at the row's right end; the cursor advances 22 s.
    void toggleRow (RowCursor&, const juce::String& label, const juce::String& description, bool on, Control kind,
                    int sub = -1);
    // Label in the left 96 s, the choices filling the rest; the cursor advances 28 s.
    void segmentedRow (RowCursor&, const juce::String& label, std::initializer_list<const char*> choices, int chosen,
                       Control kind);
    // One segment of the segmented style (rounded at the row's outer ends only).
    void segment (juce::Graphics&, juce::Rectangle<float> r, const juce::String& text, bool active, bool first, bool last,
                  juce::Colour accent);
    void smallButton (juce::Graphics&, juce::Rectangle<float> r, const juce::String& text);

    // Position of a press across a control, 0..1.
    float positionIn (juce::Rectangle<float> r, float x);
} // namespace quillotone::designpanel
