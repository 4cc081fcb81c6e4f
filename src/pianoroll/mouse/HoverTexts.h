#pragma once

#include <juce_core/juce_core.h>

class ToolCatalog;

// The lines the hover writes into the status bar for the roll's own controls: the tool strip, the
// curve-lane buttons, the quick-action bar, the top band, the loop flag and the ruler. Plain
// functions of what the controls show, so the texts are read and tested in one place. Any thread.
namespace quillotone::hovertext
{
    // The catalogue id of a roll tool (0 Pencil, 1 Point, 2 Select, 3 Cut, 4 Brush, 5 Stamp,
    // 6 Perform); the catalogue numbers them 0 Pencil, 1 Point, 2 Perform, 3 Select, 4 Cut, 5 Brush,
    // 6 Stamp. -1 for a tool outside the strip.
    int catalogueIdOfTool (int tool) noexcept;

    struct ToolLineInputs
    {
        int rightClickMode = 0, rightClickPointsMode = 0;
        juce::String stampFamily, stampChord, stampAuditionKey;
    };
    // The line of tool button `tool`, with its key letter from the catalogue.
    juce::String toolStripLine (int tool, const ToolCatalog&, const ToolLineInputs&);

    // Curve-lane button 0..3 (Pitch, Pan, Slide, Pressure); empty outside.
    juce::String curveLaneLine (int button);

    // Quick-action button 0..7, with "  |  (Select notes first)" when nothing is selected.
    juce::String quickActionLine (int button, bool anythingSelected);
    // The name the gear of quick action 0..7 shows (the index is limited to 0..7).
    juce::String gearName (int button);
    // Flip 0 horizontal, 1 vertical.
    juce::String flipLine (int flip, bool anythingSelected);
    juce::String toolbarToggleLine (bool collapsed);

    // The loop flag: host loop in charge, then by bounded length and explicit length.
    juce::String loopFlagLine (bool hostLoopInCharge, bool bounded, bool explicitLength, bool unbounded);
    juce::String rulerSoundLine (bool on);

    juce::String expressionTabLine (bool expanded);
    inline const char* const keyColumnResizeLine = "Drag: resize key column  |  Double-click: auto-fit";
    inline const char* const timeSelectionClearLine = "Time selection  |  Click: clear it";
    inline const char* const timeSelectionEdgeLine = "Time selection  |  Drag: extend or shorten it";
    inline const char* const dragMidiTooltip
        = "Drag MIDI into your DAW - uses your last export settings (or the defaults). Click for all export options.";
    juce::String cueLine (int oneBasedNumber);

    // The groove button: with an active groove its swing (0..1) as a whole percentage.
    juce::String grooveLine (bool active, double swing);
    juce::String tuningLine (bool snapOnWithTuning, const juce::String& tuningName);
    juce::String snappingLine (bool anySnapOn);
    juce::String scaleLine (bool highlight, bool lock);
    juce::String spaceModeLine (bool spaceDrivesHost);
    juce::String playbackGearLine (bool autoMode);
    juce::String gridLine (const juce::String& timeSnapLabel);
} // namespace quillotone::hovertext
