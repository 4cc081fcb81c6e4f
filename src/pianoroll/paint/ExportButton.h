#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The export button at the top right of the note area, level with the quick-action bar: a square
// with a download arrow. It publishes its rectangle on every paint (all zero while hidden) so the
// press and release test what is on screen. Message thread.
namespace quillotone
{
    // How the button looks for one frame.
    struct ExportButtonLook
    {
        juce::Rectangle<float> rect; // empty: hidden
        float cornerRadius = 0.0f, iconThickness = 0.0f;
        juce::Colour fill, outline, icon;
    };

    struct ExportButtonInputs
    {
        bool hidden = false;      // a covering panel is open or the Perform tool is active
        bool renderable = true;   // some note would render
        bool armed = false, hovered = false;
        float noteAreaRight = 0.0f, quickBarTopY = 0.0f, uiScale = 1.0f;
        juce::uint32 playColour = 0xFF22C55E;
    };

    ExportButtonLook exportButtonLook (const ExportButtonInputs&);

    // True when any note is not ghosted (the export has something to write).
    bool hasRenderableNotes (const NoteSequence::NoteList& notes) noexcept;

    // The export button's inputs as a frame gives them.
    ExportButtonInputs exportButtonInputs (const RollFrame&);

    void paintExportButton (juce::Graphics&, const ExportButtonLook&);

    // The paint pass: paints the button and stores its rectangle in the roll's panels.
    void drawExportButton (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
