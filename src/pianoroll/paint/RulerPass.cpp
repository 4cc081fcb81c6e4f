/*
 * Paints two soft shadows at the edges of the note area and the user's reference image behind a
 * clip of that area. Each function works from the frame alone and records no hit zones. The image
 * is anchored to a beat and a pitch and is resized with the zoom, so it keeps its place against
 * the grid.
 */
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/RollText.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

void drawKeyShadow (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto area = f.view.getNoteArea();
    const float x = (float) f.view.keyColumnWidth;
    // Fades from about 22 percent black (0x38 of 255) to nothing across 7 pixels. Both gradient
    // points share one y, which makes the fade purely horizontal.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x38000000u), x, 0.0f, juce::Colours::transparentBlack, x + 7.0f,
                                             0.0f, false));
    g.fillRect (juce::Rectangle<float> (x, area[1], 7.0f, area[3]));
}

void drawTopBarShadow (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto area = f.view.getNoteArea();
    const float h = 7.0f * f.uiScale;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.2f), 0.0f, area[1],
                                             juce::Colours::transparentBlack, 0.0f, area[1] + h, false));
    g.fillRect (juce::Rectangle<float> (area[0], area[1], area[2], h));
}

void drawReferenceImage (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto* ref = f.referenceImage;
    if (ref == nullptr || !ref->isShown())
        return;
    const auto& v = f.view;
    g.saveState();
    g.reduceClipRegion (juce::Rectangle<int> (v.keyColumnWidth, v.noteAreaTop, v.width - v.keyColumnWidth,
                                              v.height - v.noteAreaTop));
    // Pixels per beat at the zoom the image was placed with, measured in the present window. With
    // 800 pixels, 16 beats and a placement zoom of 2, 8 beats were visible at 100 pixels each; at
    // 200 pixels per beat now, the image is drawn twice as wide. Rows work the same way over 128
    // pitches.
    const float ppbThen = (float) (v.width - v.keyColumnWidth) / ((float) v.canvasLengthBeats / ref->zoomXAtPlacement);
    const float rowThen = (float) (v.height - v.noteAreaTop) / (128.0f / ref->zoomYAtPlacement);
    const float w = (float) ref->image.getWidth() * ref->scaleX * (v.getPixelsPerBeat() / ppbThen);
    const float h = (float) ref->image.getHeight() * ref->scaleY * (v.getRowHeight() / rowThen);
    g.setOpacity (ref->opacity);
    g.drawImage (ref->image, juce::Rectangle<float> (v.beatToX (ref->anchorBeat), v.noteNumberToY ((int) ref->anchorPitch), w, h));
    g.setOpacity (1.0f);
    g.restoreState();
}

} // namespace quillotone
