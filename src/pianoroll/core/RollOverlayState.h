#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

// What the roll's late overlays keep between frames: the note strike labels of playback, the header
// tip bubble and the runner figure's switch and frames. Message thread only.
namespace quillotone
{
    // One label over a note the playhead reached.
    struct NoteStrike
    {
        int noteId = -1;
        double startBeat = 0.0, endBeat = 0.0;
        int noteNumber = 60;
        juce::String name;
        double startMs = 0.0, releaseMs = 0.0; // on the roll's high-resolution clock; release 0 while sounding
        double pitch = 60.0;                   // the note number plus its curve, followed while it sounds
        juce::Rectangle<float> lastBox;        // where it was at the last repaint
    };

    struct NoteStrikeState
    {
        static constexpr int maxStrikes = 64;
        std::vector<NoteStrike> strikes; // oldest first
        std::set<int> seenIds;           // the notes of the previous step
        double previousPlayhead = -1.0;
        double typicalStep = 0.05;       // beats the playhead moves in one step, 0.01..0.5
    };

    // The roll's own tooltip bubble for the controls it draws.
    struct HeaderTip
    {
        juce::String title, body, hint; // an empty title: no tip
        juce::Rectangle<float> anchor, placement;
        double showAtMs = 0.0;
        bool visible = false;
    };

    // The figure that runs along the current note's pitch curve during playback.
    struct RunnerState
    {
        bool on = false;
        double resetAt = 0.0;
        std::vector<juce::Image> frames, tinted; // 36 frames of 64 x 64 once loaded
        juce::Colour tint;
        bool loadTried = false;
    };
} // namespace quillotone
