#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

class AppSettings;

// The LAYOUT, GRID and OPTIONS tabs of the design panel (OPTIONS ends with the custom playhead
// picture), and the value rules of their sliders. Message thread.
namespace quillotone::designpanel
{
    // The fourteen grid slider rows: 0 beats, 1 all subdivisions, 2 rows, 3 detail, 4..8 one
    // division's share, 9..13 the zoom at which that division appears.
    const char* gridRowLabel (int row);
    float gridRowPosition (const AppSettings&, int row);
    juce::String gridRowText (const AppSettings&, int row);
    // Sets the row's value from a slider position (clamped 0..1); does not save.
    void setGridRowFromSlider (AppSettings&, int row, float position);

    // The LAYOUT sliders: position from value, value from position.
    float thicknessPosition (double widthFactor);
    double thicknessFromPosition (float p);
    float shadingDepthFromPosition (float p);

    // Percent text of a factor: one decimal below 0.1, else the truncated whole percent.
    juce::String formatPercent (double factor);

    float drawLayoutTab (juce::Graphics&, const RollFrame&, HitZones&, float x, float y, float width);
    float drawGridTab (juce::Graphics&, const RollFrame&, HitZones&, float x, float y, float width);
    float drawOptionsTab (juce::Graphics&, const RollFrame&, HitZones&, float x, float y, float width);

    // The playhead picture's area inside the drop box of the last paint (empty without a picture).
    juce::Rectangle<float> pictureAreaRect (const HitZones&);
} // namespace quillotone::designpanel
