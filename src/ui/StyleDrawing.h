#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour itself when it stands out from the background by perceived brightness, else a slate
// that does.
juce::Colour ensureReadableTextColour (juce::Colour colour, juce::Colour background);
float perceivedBrightness (juce::Colour colour);

// The outline buttons and panels share: rounded top-left and bottom-right corners (radius r),
// 45-degree cuts of size c at the top-right and bottom-left.
juce::Path chamferedPanelPath (juce::Rectangle<float> r, float cornerRadius, float cut);

// The main window's top bar: a vertical gradient from the theme's top-bar colour, lightened at the
// top and darkened at the bottom, alpha kept. The second form takes the colour and the span the
// gradient runs over (the rectangle itself when empty), for a part of the bar painted again.
void fillTopBarGradient (juce::Graphics& g, juce::Rectangle<float> rect);
void fillTopBarGradient (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 topBarColour, juce::Rectangle<float> span = {});

// Line icons as SVG path data on a 24-unit grid, scaled into the centred square of the area.
void drawSvgIcon (juce::Graphics& g, const char* pathData, juce::Rectangle<float> area, juce::Colour colour,
                  float strokeUnits);
void drawCloseIcon (juce::Graphics& g, juce::Rectangle<float> area, bool hovered);
void drawLinkIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Appends to the path, from its current point (x1, y1), one cubic segment close to the circular
// arc of the radius to (x2, y2), as an SVG arc command (the sweep flag picks the side). A radius
// shorter than half the chord grows to it; two equal end points append nothing.
void appendSvgArc (juce::Path& path, float x1, float y1, float x2, float y2, float radius, bool sweep);

// The settings gear on a 24-unit grid: twelve arcs of radius 2.34 round its teeth (the hub circle
// is drawn beside it). Built once.
const juce::Path& gearOutlinePath();
// That gear and a hub circle of 6 units, both stroked 1.5 units wide, centred in the area with one
// unit = 0.58 x the area's smaller side / 24.
void drawGearGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Boxes and captions the voice, trigger and setup panels share.
namespace VoiceStyle
{
    juce::Colour borderColour();
    juce::Colour borderHoverColour();
    juce::Colour textColour();
    juce::Colour dimTextColour();
    juce::Colour mutedTextColour();

    void drawButtonBox (juce::Graphics& g, juce::Rectangle<float> r, bool active, bool hovered, juce::Colour activeColour);
    void drawFieldBox (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint);
    void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, float scale);
    void drawCentredSectionLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, float scale);
} // namespace VoiceStyle
