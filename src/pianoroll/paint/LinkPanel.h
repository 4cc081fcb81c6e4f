#pragma once

#include "model/NoteData.h"
#include "pianoroll/paint/RollFrame.h"
#include "processor/instances/InstanceRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <set>
#include <vector>

class QuillotoneAudioProcessor;

// The Link panel: a floating card over the note grid of a plug-in instance listing the other
// instances of the program loaded in the same host process (the process-wide InstanceRegistry),
// with this instance's own card first. Painted immediate-mode; what it draws it records in
// RollPanels::link for the presses (mouse/LinkPanelPress). The other instances are only seen
// through copies the registry hands out; nothing here holds the registry mutex while it draws or
// writes roll members. Message thread.
namespace quillotone::linkpanel
{
    using Key = InstanceRegistry::Key;

    constexpr float panelWidth = 300.0f;
    constexpr float headerHeight = 40.0f;
    constexpr float firstRowOffset = 80.0f, rowPitch = 60.0f;

    // 136 with no other instance, else 96 + 60 per other instance.
    float panelHeight (int otherInstances) noexcept;

    // Where the panel goes on a roll of this view at this interface scale, moved by the user's
    // offset and kept inside the grid area (left edge within max(0, grid right - 300), top at or
    // below the grid top, bottom at or above the roll bottom).
    juce::Rectangle<float> placePanel (const RollView&, float uiScale, juce::Point<float> offset, int otherInstances);

    // A row's areas for the presses, counted from the panel: the eye, dot, name and count, and
    // the thumbnail (its press area, 2 px left of where it is drawn).
    juce::Rectangle<float> rowLeftArea (juce::Rectangle<float> panel, int row) noexcept;
    juce::Rectangle<float> rowThumbnailArea (juce::Rectangle<float> panel, int row) noexcept;

    // The registry key of the processor's instance (0 without one).
    Key keyOf (const QuillotoneAudioProcessor*) noexcept;

    // Brings link.hidden up to date: when the number of other instances changed since the last
    // call, the registry adds every instance this one has not met yet to its hidden set (a newcomer
    // starts hidden); then the registry's hidden set is copied in. Nothing without a processor.
    void refreshLinkVisibility (RollPanels::LinkPanelState&, QuillotoneAudioProcessor*);
    // Writes link.hidden back as this instance's hidden set in the registry.
    void saveLinkVisibility (const RollPanels::LinkPanelState&, QuillotoneAudioProcessor*);
    // Refresh, flip the id in the hidden set, save.
    void toggleHidden (RollPanels::LinkPanelState&, QuillotoneAudioProcessor*, Key id);

    // The refusal line under the panel: shown at full strength, faded by the roll's timer.
    void showWarning (RollPanels::LinkPanelState&, const juce::String& text);
    // One timer step of the fade: true while it needs a repaint.
    bool fadeWarning (RollPanels::LinkPanelState&) noexcept;

    // The same colour with its saturation set to 0.3 (hue, brightness and alpha kept).
    juce::Colour desaturated (juce::Colour) noexcept;

    // An open or closed eye in a square box, drawn on a 24-unit grid scaled to it.
    void drawEye (juce::Graphics&, juce::Rectangle<float> box, bool open, juce::Colour);

    // A miniature of notes in a box: bars for flat notes, polylines for bent ones. minStroke and
    // segmentFactor set the polylines' least width and segments per pixel of note width.
    void drawMiniature (juce::Graphics&, juce::Rectangle<float> box, const std::vector<NoteData>& notes, juce::Colour,
                        float minStroke, float segmentsPerPixel, float barCorner);

    void drawLinkPanel (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::linkpanel
