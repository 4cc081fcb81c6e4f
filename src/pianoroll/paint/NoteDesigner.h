#pragma once

#include "pianoroll/core/DesignPresets.h"
#include "pianoroll/panels/NoteDesignerState.h"
#include "processor/ProcessorRecords.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

// The note designer's painter: lays the panel out from scratch on every paint and records the
// rectangle of every control it draws (after emptying them all). It only reads, apart from the
// rectangles and the body's scroll, which it bounds. Message thread.
namespace quillotone
{
    struct NoteDesignerView
    {
        int width = 0, height = 0; // the roll's size
        float scale = 1.0f;         // the interface scale
        juce::Colour accent { 0xFF22C55E };
        const NoteData* anchor = nullptr; // the note the panel shows (null: none, default values)
        float globalWidth = 0.35f;        // the roll's note width, for notes that follow it
        bool useDefault = false;
        bool pitchGlobal = false, pitchHz = false;
        double pitchMin = 0.0, pitchMax = 127.0;
        std::function<juce::String (double)> pitchText; // a range end's readout
        const std::vector<SavedDesign>* designs = nullptr;
        const std::vector<SavedExprGradient>* gradients = nullptr;
        const std::vector<GradientPreset>* presets = nullptr;
        std::vector<std::pair<int, juce::String>> ccLanes; // id, name
        bool namingDesign = false, namingGradient = false;
        juce::String nameText;
    };

    // The body's scroll, kept by the roll for the wheel: the viewport, the offset and its maximum.
    struct DesignerScroll
    {
        juce::Rectangle<float>& body;
        float& scroll;
        float& maxScroll;
    };

    namespace designer
    {
        // The panel's place: centred, moved by the user's offset, kept 4 (scaled) inside the roll.
        juce::Rectangle<float> panelBounds (int rollWidth, int rollHeight, float scale, juce::Point<float> offset);
        // The working stops of the expression gradient editor: the note's own, else its preset's.
        std::vector<ExprGradientStop> workingExprStops (const NoteData* anchor, const std::vector<GradientPreset>* presets);
        // "1.5%" below ten percent, "35%" from there up.
        juce::String formatPercent (float width);
    } // namespace designer

    void drawColorPicker (juce::Graphics&, NoteDesignerState&, DesignerScroll, const NoteDesignerView&);
} // namespace quillotone
