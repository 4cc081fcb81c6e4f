#pragma once

#include <juce_core/juce_core.h>

class ToolCatalog;

// The line the editor's status bar shows for the roll, after the roll's timed message: the Hold to
// Erase state, the hover and context hints, the MIDI-input notice, and last the current tool's hint
// naming the keys and modifiers bound right now (so a rebinding shows on the next tick).
// Message thread.
namespace quillotone
{
    // Which of the roll's icons goes with the line: a tool mode 0..7, the export button, or none.
    enum StatusIcon
    {
        statusIconNone = -1,
        statusIconExport = 8
    };

    struct StatusLineInput
    {
        int toolMode = 0; // 0 Pencil, 1 Point, 2 Select, 3 Cut, 4 Brush, 5 Stamp, 6 Perform, 7 Camera
        bool holdEraseActive = false;
        juce::String hoverOverride, contextHint;
        bool exportButtonHovered = false;
        // MIDI-input notes held on the processor, its trigger playback mode and its record dot.
        bool midiInputHeld = false, triggerMode = false, recording = false;
        // Perform tool: the wheel's axis (0 none, 1 pressure, 2 slide, 3 pan) and value 0..1.
        int scrollAxis = 0;
        double scrollValue = 0.0;
        bool performRecording = false;
        // Stamp tool: the chord audition key as text, the chord family's name and the chord's.
        juce::String stampAuditionKey, stampFamilyName, stampChordName;
        // Settings.
        bool holdEraseHover = false;
        int rightClickMode = 0, rightClickPointsMode = 1;
    };

    struct StatusLine
    {
        juce::String text;
        int icon = statusIconNone;
    };

    StatusLine composeStatusLine (const StatusLineInput& in, const ToolCatalog& catalog);
} // namespace quillotone
