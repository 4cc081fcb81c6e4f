#pragma once

#include "model/NoteData.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "processor/ProcessorRecords.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The note design editor's data: the stop list of the design being edited, the saved designs the
// processor keeps with the sketch, and the hue, saturation and brightness bars of the colour
// editors. Message thread.
namespace quillotone
{
    // (0, A), the middle stops in order, (1, B).
    std::vector<ColourStop> designGradientStops (juce::uint32 colourA, const std::vector<ColourStop>& middle,
                                                 juce::uint32 colourB);

    // The saved-design list: its size, element i (none outside), a copy appended, element i erased
    // (the later ones move down; outside the list nothing happens).
    int countSavedDesigns (const std::vector<SavedDesign>&);
    const SavedDesign* savedDesignAt (const std::vector<SavedDesign>&, int index);
    void pushBackSavedDesign (std::vector<SavedDesign>&, const SavedDesign&);
    bool eraseSavedDesign (std::vector<SavedDesign>&, int index);

    // The record of the design being edited under a typed name ("Design " and the count plus one
    // when none was typed): the whole stop list only with the gradient on and middle stops.
    SavedDesign makeSavedDesign (const juce::String& typedName, int savedCount, juce::uint32 colourA, juce::uint32 colourB,
                                 bool gradient, const std::vector<ColourStop>& middle);
    // A saved design's middle stops (its stop list without the two ends).
    std::vector<ColourStop> middleStopsOf (const SavedDesign&);

    // One bar row of a colour editor at the layout cursor: the letter, the bar (returned for hit
    // tests), its columns, outline and the marker at the value; the cursor moves down a row.
    struct ColourBarCursor
    {
        float x = 0.0f, y = 0.0f, scale = 1.0f, width = 200.0f, height = 10.0f;
    };
    void drawHueBar (juce::Graphics&, ColourBarCursor&, juce::Rectangle<float>& bar, const EditedHsb&);
    void drawSaturationBar (juce::Graphics&, ColourBarCursor&, juce::Rectangle<float>& bar, const EditedHsb&);
    void drawBrightnessBar (juce::Graphics&, ColourBarCursor&, juce::Rectangle<float>& bar, const EditedHsb&);
} // namespace quillotone
